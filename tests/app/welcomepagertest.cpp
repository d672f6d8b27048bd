#include "programhome.h"
#include "programhook.h"
#include "support/localerows.h"
#include "support/programprocess.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

// The built program's first launch on a new home, in a language read left to right and in one read
// right to left: the welcome shows its first page in the window, and the next page once asked.
class WelcomePagerTest : public QObject {
    Q_OBJECT
private slots:
    void welcomeShowsItsPagesInTheSystemLanguage_data();
    void welcomeShowsItsPagesInTheSystemLanguage();
};

namespace {

// The page of the welcome the window shows (its middle inside the window), of the first three.
QByteArray shownPage(ProgramHook &hook)
{
    QByteArray shown;
    for (const char *page : {"onboardingPage0", "onboardingPage1", "onboardingPage2"})
        if (hook.shows(page))
            shown += shown.isEmpty() ? QByteArray(page) : ' ' + QByteArray(page);
    return shown.isEmpty() ? QByteArrayLiteral("none") : shown;
}

} // namespace

void WelcomePagerTest::welcomeShowsItsPagesInTheSystemLanguage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("language");
    for (const corvane::testsupport::LocaleRow &row : corvane::testsupport::localeRows())
        QTest::newRow(row.name) << row.systemLocale << row.code;
}

// The welcome's pages lie where the window shows them, in either reading direction: the first one
// once the screen has faded in (the window and the screen's rows have then taken their sizes), and
// the second one after the main button.
void WelcomePagerTest::welcomeShowsItsPagesInTheSystemLanguage()
{
    QFETCH(QString, lang);
    QFETCH(QString, language);
    ProgramHome home;
    QVERIFY(home.isValid());
    // The system language the one given.
    QProcessEnvironment env = home.withHook();
    env.remove(u"LC_ALL"_s);
    env.remove(u"LC_MESSAGES"_s);
    env.insert(u"LANG"_s, lang);
    env.insert(u"LANGUAGE"_s, language);
    corvane::testsupport::ProgramProcess program;
    QVERIFY(program.start(QStringLiteral(CORVANE_PROGRAM), env));
    ProgramHook hook(home);
    QTRY_VERIFY_WITH_TIMEOUT(hook.shows("splashScreen"), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(hook.ask("property welcomeContent opacity"), QByteArray("ok 1"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(shownPage(hook), QByteArray("onboardingPage0"), 10000);
    QVERIFY2(hook.shows("pageTitle"), "no page's title shows");
    QVERIFY2(hook.clickOnceReady("ctaButton", 30000), hook.lastAnswer().constData());
    QTRY_COMPARE_WITH_TIMEOUT(shownPage(hook), QByteArray("onboardingPage1"), 10000);
    QVERIFY2(hook.shows("pageTitle"), "no page's title shows");
}

QTEST_MAIN(WelcomePagerTest)
#include "welcomepagertest.moc"
