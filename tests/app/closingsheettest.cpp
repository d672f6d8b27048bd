#include "programhome.h"
#include "programhook.h"
#include "support/programprocess.h"

#include <QTest>

// The built program's more sheet, closed by its Settings: the hub it opens takes a click the moment
// the hub is in place, as a quick user clicks it; no closing sheet is left over the hub to take it.
class ClosingSheetTest : public QObject {
    Q_OBJECT
private slots:
    void hubTakesAClickRightAfterTheSheet();
};

void ClosingSheetTest::hubTakesAClickRightAfterTheSheet()
{
    ProgramHome home;
    QVERIFY(home.isValid());
    QVERIFY(home.writePrefs(R"("corvane_first_launch_v1":{"type":"bool","value":false})"));
    corvane::testsupport::ProgramProcess program;
    QVERIFY(program.start(QStringLiteral(CORVANE_PROGRAM), home.withHook()));
    ProgramHook hook(home);
    QTRY_VERIFY_WITH_TIMEOUT(hook.shows("startPage"), 60000);
    QVERIFY2(hook.clickOnceReady("moreButton", 30000), hook.why(program.process).constData());
    QTRY_COMPARE_WITH_TIMEOUT(hook.ask("property moreSheet opened"), QByteArray("ok true"), 30000);
    QVERIFY2(hook.clickOnceReady("moreSettings", 30000), hook.why(program.process).constData());
    // The hub's tile clicked the moment it takes input (its page in place), not once the sheet is
    // seen gone: the sheet is not in the way by then.
    QVERIFY2(hook.clickOnceReady("appearanceTile", 30000), hook.why(program.process).constData());
    const QByteArray sheetShown = hook.ask("property moreSheet visible");
    QTRY_VERIFY2_WITH_TIMEOUT(hook.shows("appearancePage"), ("the hub's click was lost; the more sheet after it: " + sheetShown).constData(), 10000);
    QCOMPARE(sheetShown, QByteArray("ok false"));
}

QTEST_MAIN(ClosingSheetTest)
#include "closingsheettest.moc"
