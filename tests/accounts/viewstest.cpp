/*
 * Checks that QML screens and singletons take their data from the services attached to the engine
 * that makes them, so that two windows never mix. Most tests build two engines, each with its own
 * services, change or name something in one, and compare what objects made by each engine report.
 * The last test goes the other way: it starts this same executable again as a child whose engine
 * has nothing attached, and expects that child to die with a message naming the type. The entry
 * point therefore chooses between the child's part and the normal test run.
 */
#include "accounts/accountscreens.h"
#include "accounts/browseraccountpagestate.h"
#include "accounts/cardeditorsheetstate.h"
#include "accounts/paymentmethodspagestate.h"
#include "accounts/savedpasswordspagestate.h"
#include "platform/filepicker.h"
#include "platform/sharesheet.h"
#include "platform/clock.h"
#include "support/accountscreens.h"
#include "support/awaittask.h"
#include "support/gatedialogs.h"
#include "support/signedinaccount.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace corvane;
using namespace Qt::StringLiterals;
using testsupport::awaitTask;

namespace {

// One engine and the services attached to it, as one window of the program has them.
struct EngineOver {
    // Members are built top to bottom and destroyed bottom to top, so the order matters: the
    // services that take secrets, prefs, picker or sheet by reference must follow them.
    testsupport::OwnGateDialogs dialogs;
    platform::FakeSecureStore secrets;
    platform::PrefsStore prefs;
    accounts::PaymentMethodsService cards{secrets};
    platform::FakeFilePicker picker;
    platform::UnavailableShareSheet sheet;
    accounts::DataTransferService logins{secrets, prefs, picker, sheet};
    testsupport::OwnAccountScreens screens{{.paymentMethods = &cards, .dataTransfer = &logins}};
    accounts::BrowserSyncService sync{nullptr};
    accounts::BrowserAccountService account{sync, nullptr, secrets, testsupport::quietAccountServices(prefs)};
    testsupport::OwnSignedInAccount signedIn{account, sync};
    // Declared last so that it is destroyed first, while the services attached to it still exist.
    QQmlEngine engine;

    // Everything is attached before make() can run, because a type that looks for its table on an
    // engine without one ends the program.
    EngineOver()
    {
        dialogs.attachTo(engine);
        screens.attachTo(engine);
        signedIn.attachTo(engine);
        engine.addImportPath(u"qrc:/"_s);
    }

    // An object the engine makes from this text, under the accounts' import.
    std::unique_ptr<QObject> make(const QString &text)
    {
        // The text is compiled in place, with no file behind it; the URL only gives the component
        // a name for error messages and a base for relative paths. The caller owns the result and
        // must let go of it before this engine, which holds in the tests because views are
        // declared after their engines. A text that fails to compile or create gives null and a
        // warning with the reason, so callers check the pointer.
        QQmlComponent component(&engine);
        component.setData((u"import QtQml\nimport Corvane.Accounts\n"_s + text + u"\n"_s).toUtf8(), QUrl(u"qrc:/viewstest.qml"_s));
        std::unique_ptr<QObject> made(component.create());
        if (!made)
            qWarning().noquote() << component.errorString();
        return made;
    }
};

// Shared by the parent, which passes it, and main(), which looks for it; both must use the same
// spelling.
constexpr const char *kUntabledArg = "--make-without-tables";

// The child's part: an engine with no tables attached makes the object of this text.
int makeWithoutTables(const QString &text)
{
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    QQmlComponent component(&engine);
    component.setData((u"import QtQml\nimport Corvane.Accounts\n"_s + text + u"\n"_s).toUtf8(), QUrl(u"qrc:/untabled.qml"_s));
    const std::unique_ptr<QObject> made(component.create());
    // Both codes are normal exits, so the parent's check for a crash fails whether the object was
    // made (0) or merely refused (2).
    return made ? 0 : 2;
}

} // namespace

class ViewsTest : public QObject {
    Q_OBJECT

private slots:
    void dialogSingletonsAreTheirEnginesOwn_data();
    void dialogSingletonsAreTheirEnginesOwn();
    void cardScreensReadTheCardsOfTheirEngine();
    void passwordsScreenReadsTheLoginsOfItsEngine();
    void accountSingletonIsItsEnginesOwn();
    void accountPageFollowsTheAccountOfItsEngine();
    void anEngineWithoutItsTablesEndsTheProgram_data();
    void anEngineWithoutItsTablesEndsTheProgram();
};

void ViewsTest::dialogSingletonsAreTheirEnginesOwn_data()
{
    // The name serves twice: it is pasted into the QML text and it selects the expected object in
    // the test.
    QTest::addColumn<QString>("type");
    QTest::addRow("gate") << u"SensitiveActionGate"_s;
    QTest::addRow("card picker") << u"PaymentAutofill"_s;
    QTest::addRow("rating prompt") << u"RatingDialogManager"_s;
}

// Two windows' engines, each over its own dialog services: each engine's singleton is the one
// attached to it.
void ViewsTest::dialogSingletonsAreTheirEnginesOwn()
{
    QFETCH(QString, type);
    EngineOver first;
    EngineOver second;
    // Any name other than the first two falls through to the rating object, so a new row needs its
    // own branch here. The cast gives both arms of the conditional a common pointer type.
    const auto attached = [&type](const EngineOver &over) -> QObject * {
        const accounts::GateDialogs &d = over.dialogs.dialogs();
        if (type == u"SensitiveActionGate")
            return &d.gate;
        return type == u"PaymentAutofill" ? static_cast<QObject *>(&d.cards) : &d.rating;
    };
    // What a view of each engine reads under the singleton's name.
    const QString reader = u"QtObject { property QtObject singleton: "_s + type + u" }"_s;
    const std::unique_ptr<QObject> firstView = first.make(reader);
    const std::unique_ptr<QObject> secondView = second.make(reader);
    QVERIFY(firstView && secondView);
    QObject *firsts = firstView->property("singleton").value<QObject *>();
    QObject *seconds = secondView->property("singleton").value<QObject *>();
    QCOMPARE(firsts, attached(first));
    QCOMPARE(seconds, attached(second));
    // The two comparisons above would also hold if both engines had been given one shared object;
    // this rules that out.
    QVERIFY(firsts != seconds);
}

// The saved cards screen and the card editor an engine makes read and write the cards attached
// to that engine, not another window's.
void ViewsTest::cardScreensReadTheCardsOfTheirEngine()
{
    platform::FakeClock clock;
    // The fixed day, 4 March 2025, lies before both expiries used below, April 2030 and May 2031.
    clock.setWallTime(QDateTime(QDate(2025, 3, 4), QTime(10, 0)));
    EngineOver first;
    EngineOver second;
    QVERIFY(awaitTask(first.cards.add(accounts::PaymentCard{.holderName = u"Ann"_s, .number = u"4111 1111 1111 1111"_s, .expMonth = u"4"_s, .expYear = u"2030"_s}))
                .ok());
    // The pages are made after the card is added, and their lists are read at once with no reload.
    const std::unique_ptr<QObject> firstPage = first.make(u"PaymentMethodsPageState {}"_s);
    const std::unique_ptr<QObject> secondPage = second.make(u"PaymentMethodsPageState {}"_s);
    QVERIFY(firstPage && secondPage);
    QCOMPARE(firstPage->property("cards").toList().size(), 1);
    QCOMPARE(secondPage->property("cards").toList().size(), 0);

    const std::unique_ptr<QObject> editor = second.make(u"CardEditorSheetState {}"_s);
    // The cast gives null for a missing object as well as for one of another type, so the single
    // check below covers both.
    auto *sheet = qobject_cast<accounts::CardEditorSheetState *>(editor.get());
    QVERIFY(sheet);
    QVERIFY(awaitTask(sheet->saveTask(QString(), u"Bo"_s, u"5555 5555 5555 4444"_s, u"5"_s, u"2031"_s, QString())));
    // The save went to the second engine alone: its count goes from 0 to 1, while the first stays
    // at 1 where a misdirected save would make it 2. The second page was made before the save, so
    // its list must also have followed the change.
    QCOMPARE(second.cards.cards().size(), 1);
    QCOMPARE(first.cards.cards().size(), 1);
    QCOMPARE(secondPage->property("cards").toList().size(), 1);
}

// The saved passwords screen an engine makes lists the logins attached to that engine.
void ViewsTest::passwordsScreenReadsTheLoginsOfItsEngine()
{
    EngineOver first;
    EngineOver second;
    QVERIFY(awaitTask(first.logins.saveCredential(u"a.example"_s, u"ann"_s, u"secret"_s)).ok());
    const std::unique_ptr<QObject> firstMade = first.make(u"SavedPasswordsPageState {}"_s);
    const std::unique_ptr<QObject> secondMade = second.make(u"SavedPasswordsPageState {}"_s);
    auto *firstPage = qobject_cast<accounts::SavedPasswordsPageState *>(firstMade.get());
    auto *secondPage = qobject_cast<accounts::SavedPasswordsPageState *>(secondMade.get());
    QVERIFY(firstPage && secondPage);
    // Both reloads are awaited before the rows are read, so the empty second list means no logins
    // rather than a list not yet loaded.
    awaitTask(firstPage->reload());
    awaitTask(secondPage->reload());
    QCOMPARE(firstPage->rows().size(), 1);
    QCOMPARE(secondPage->rows().size(), 0);
}

// Two windows' engines, each over its own account service: each engine's BrowserAccountService
// singleton is the account attached to it.
void ViewsTest::accountSingletonIsItsEnginesOwn()
{
    EngineOver first;
    EngineOver second;
    const QString reader = u"QtObject { property QtObject singleton: BrowserAccountService }"_s;
    const std::unique_ptr<QObject> firstView = first.make(reader);
    const std::unique_ptr<QObject> secondView = second.make(reader);
    QVERIFY(firstView && secondView);
    // Identity is compared, not content: two fresh accounts could look alike, but their addresses
    // differ.
    QCOMPARE(firstView->property("singleton").value<QObject *>(), &first.account);
    QCOMPARE(secondView->property("singleton").value<QObject *>(), &second.account);
}

// The account page an engine makes redraws at the changes of its engine's account, not at another
// window's.
void ViewsTest::accountPageFollowsTheAccountOfItsEngine()
{
    EngineOver first;
    EngineOver second;
    const std::unique_ptr<QObject> firstMade = first.make(u"BrowserAccountPageState {}"_s);
    const std::unique_ptr<QObject> secondMade = second.make(u"BrowserAccountPageState {}"_s);
    auto *firstPage = qobject_cast<accounts::BrowserAccountPageState *>(firstMade.get());
    auto *secondPage = qobject_cast<accounts::BrowserAccountPageState *>(secondMade.get());
    QVERIFY(firstPage && secondPage);
    // The spies start after both pages exist, so signals sent while the pages were being made are
    // not counted.
    QSignalSpy firstRedrawn(firstPage, &accounts::BrowserAccountPageState::accountChanged);
    QSignalSpy secondRedrawn(secondPage, &accounts::BrowserAccountPageState::accountChanged);
    // The signal is emitted by hand, with no real change of account. The counts are read straight
    // after without spinning the event loop, so the page has to pass it on synchronously, and
    // exactly once.
    emit second.account.changed();
    QCOMPARE(firstRedrawn.size(), 0);
    QCOMPARE(secondRedrawn.size(), 1);
}

void ViewsTest::anEngineWithoutItsTablesEndsTheProgram_data()
{
    // The message does not always use the name in the text: SavedPasswordsPageState is reported as
    // SavedPasswordsPageView, while the singletons are reported under their own names.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named");
    QTest::addRow("a screen's state") << u"SavedPasswordsPageState {}"_s << u"SavedPasswordsPageView"_s;
    QTest::addRow("the card editor") << u"CardEditorSheetState {}"_s << u"CardEditorSheetView"_s;
    QTest::addRow("the account page") << u"BrowserAccountPageState {}"_s << u"BrowserAccountPageView"_s;
    QTest::addRow("the anonymous set-up") << u"AnonSetupState {}"_s << u"AnonSetupView"_s;
    QTest::addRow("the restore sheet") << u"RestoreSheetState {}"_s << u"RestoreSheetView"_s;
    QTest::addRow("the account switcher") << u"SwitcherCardState {}"_s << u"SwitcherCardView"_s;
    QTest::addRow("the site store section") << u"SiteStoreSectionState {}"_s << u"SiteStoreSectionView"_s;
    QTest::addRow("the account singleton") << u"QtObject { property QtObject singleton: BrowserAccountService }"_s
                                           << u"BrowserAccountService"_s;
    QTest::addRow("a dialog singleton") << u"QtObject { property QtObject singleton: SensitiveActionGate }"_s
                                        << u"SensitiveActionGate"_s;
}

// A window whose engine was not given the accounts' tables is a wiring fault: the program ends at
// the first state the engine makes, naming it, rather than showing a screen over nothing.
void ViewsTest::anEngineWithoutItsTablesEndsTheProgram()
{
    QFETCH(QString, text);
    QFETCH(QString, named);
    // The expected end takes the whole process with it, so it has to happen in a child for the
    // remaining rows to run.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kUntabledArg), text});
    // False if the child could not start or is still running after a minute, so the checks below
    // only see a finished process.
    QVERIFY(child.waitForFinished(60000));
    const QString err = QString::fromUtf8(child.readAllStandardError());
    // An abnormal end is required; the message alone would not do, since a child could print it
    // and carry on.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY2(err.contains(named + u" was made by a QML engine without its table"_s), qPrintable(err));
}

int main(int argc, char **argv)
{
    // Created before the branch because the child's QML engine needs an application object too.
    QGuiApplication app(argc, argv);
    // Three arguments are the program, the flag and the QML text. Any other command line goes to
    // the test runner, so its usual options keep working.
    if (argc == 3 && qstrcmp(argv[1], kUntabledArg) == 0)
        return makeWithoutTables(QString::fromLocal8Bit(argv[2]));
    ViewsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "viewstest.moc"
