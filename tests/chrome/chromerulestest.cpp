/*
 * Qt Test runs each private slot as a test and feeds it rows from the slot of the same name ending
 * in _data. The shared fixture is filled once in initTestCase, which publishes the paths and
 * preferences as process-wide instances, seeds the installed entries and only then loads the
 * script store. The address rows read that store to turn extension ids into names. The other tests
 * build their own state object or call static and free functions, and the pill test also changes
 * the global interface language and puts it back.
 */
#include "chrome/betatag.h"
#include "chrome/browserloadingindicatorstate.h"
#include "chrome/findinpagebarstate.h"
#include "chrome/modernsearchbarstate.h"
#include "filtering/userscriptservice.h"
#include "i18n/applocale.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "support/quiethttp.h"
#include "support/testsupport.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <limits>

using namespace corvane::chrome;

// The address bar's text at rest, the loading line's width and the find bar's scripts and counter.
class ChromeRulesTest : public QObject {
    Q_OBJECT
    corvane::platform::Paths m_paths{corvane::testsupport::makeScratchDir(QStringLiteral("chrome"))};
    // Members are destroyed in reverse order, so the script store goes before the preferences and
    // the paths declared ahead of it. Keep that order when adding a member that relies on an
    // earlier one.
    corvane::platform::PrefsStore m_prefs;
    corvane::filtering::UserScriptService m_store{corvane::testsupport::quietHttp()};
private slots:
    void initTestCase();
    void formatUrl_data();
    void formatUrl();
    void loadingLineWidth_data();
    void loadingLineWidth();
    void findScriptsCarryTheQueryAsJson();
    void findCounterFollowsThePage();
    void findCounterIgnoresHostileCounts_data();
    void findCounterIgnoresHostileCounts();
    void betaTag_data();
    void betaTag();
    void pillNamesWhatIsNoSite_data();
    void pillNamesWhatIsNoSite();
};

void ChromeRulesTest::initTestCase()
{
    // Test mode points QStandardPaths at separate test locations, so a run doesn't touch the
    // user's real settings and data.
    QStandardPaths::setTestModeEnabled(true);
    corvane::platform::Paths::setInstance(&m_paths);
    corvane::platform::PrefsStore::setInstance(&m_prefs);
    // One installed extension of two entries, and a user script.
    m_prefs.setString(QStringLiteral("corvane_userscripts_v1"),
                      QStringLiteral(R"([{"id":"crx_bcdefghijklmnopabcdefghijklmnopa_0","name":"Reader","sourceType":"crx"},)"
                                     R"({"id":"crx_bcdefghijklmnopabcdefghijklmnopa_1","name":"Reader [1]","sourceType":"crx"},)"
                                     R"({"id":"script_1","name":"Script"}])"));
    // Loading comes last because the entries must already be in the preferences; with an empty
    // store the rows that expect "Reader" would have no name to find.
    m_store.load();
}

void ChromeRulesTest::formatUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("shown");
    // A plain literal streamed into a row is stored as a QString, decoded as UTF-8, which is why
    // it fits a QString column. Values must follow the order and types of the columns above.
    QTest::addRow("blank") << "about:blank" << false << "";
    QTest::addRow("empty") << "" << true << "";
    QTest::addRow("host without www") << "https://www.example.com/a?b" << false << "example.com";
    QTest::addRow("www inside the host stays") << "https://pwww.aypal.com/" << false << "pwww.aypal.com";
    QTest::addRow("full address") << "https://www.example.com/a?b" << true << "https://www.example.com/a?b";
    QTest::addRow("look-alike host stays in A-labels") << "https://xn--80ak6aa92e.com/" << false << "xn--80ak6aa92e.com";
    QTest::addRow("look-alike host in the full address") << "https://xn--80ak6aa92e.com/x" << true << "https://xn--80ak6aa92e.com/x";
    // These are Cyrillic letters that look like Latin ones. The address is expected back in its
    // xn-- form, just as when it was already given that way, while the German host below is shown
    // in Unicode.
    QTest::addRow("look-alike typed in Unicode") << QStringLiteral("https://\u0430\u0440\u0440\u04CF\u0435.com/x") << true
                                                 << "https://xn--80ak6aa92e.com/x";
    QTest::addRow("trustworthy international host") << "https://xn--bcher-kva.de/" << false << QStringLiteral("b\u00FCcher.de");
    QTest::addRow("extension page") << "chrome-extension://abcdefghijklmnopabcdefghijklmnop/popup.html" << false << "Extension";
    // A folder named with 32 letters from a to p counts as an extension id, even under file:. The
    // plain file in the next row has no such folder and keeps its full address.
    QTest::addRow("file in an extension folder") << "file:///x/abcdefghijklmnopabcdefghijklmnop/a.html" << false << "Extension";
    QTest::addRow("plain file") << "file:///home/u/page.html" << false << "file:///home/u/page.html";
    // The id is stored with the suffixes _0 and _1, and the expected name is that of entry _0,
    // "Reader", not "Reader [1]". The name replaces the address even when the full form is asked
    // for.
    QTest::addRow("installed extension's page")
        << "chrome-extension://bcdefghijklmnopabcdefghijklmnopa/popup.html" << true << "Reader";
    QTest::addRow("installed extension's host in capitals")
        << "chrome-extension://BCDEFGHIJKLMNOPABCDEFGHIJKLMNOPA/popup.html" << false << "Reader";
    QTest::addRow("its file in the extensions folder")
        << "file:///home/u/Documents/corvane_extensions/bcdefghijklmnopabcdefghijklmnopa/options.html" << false << "Reader";
    QTest::addRow("an id no extension has") << "chrome-extension://ponmlkjihgfedcbaponmlkjihgfedcba/popup.html" << false
                                            << "Extension";
    QTest::addRow("a folder id no extension has")
        << "file:///home/u/Documents/corvane_extensions/ponmlkjihgfedcbaponmlkjihgfedcba/a.html" << false << "Extension";
}

void ChromeRulesTest::formatUrl()
{
    QFETCH(QString, address);
    QFETCH(bool, full);
    QFETCH(QString, shown);
    const ModernSearchBarState bar(m_store);
    QCOMPARE(bar.formatUrl(address, full), shown);
}

void ChromeRulesTest::loadingLineWidth_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("spoken");
    QTest::addRow("nothing yet") << 0.0 << 0.08 << "0%";
    // The drawn width has a floor of 0.08 but the spoken value doesn't: 0.05 draws 0.08 and still
    // reads "5%".
    QTest::addRow("under the floor") << 0.05 << 0.08 << "5%";
    QTest::addRow("half") << 0.5 << 0.5 << "50%";
    QTest::addRow("done") << 1.0 << 1.0 << "100%";
    // NaN compares false with everything, so a simple clamp can let it through. It has to end as
    // no progress: the floor width and "0%".
    QTest::addRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.08 << "0%";
    QTest::addRow("over") << 3.0 << 1.0 << "100%";
}

void ChromeRulesTest::loadingLineWidth()
{
    QFETCH(double, progress);
    QFETCH(double, fraction);
    QFETCH(QString, spoken);
    QCOMPARE(BrowserLoadingIndicatorState::shownFractionFor(progress), fraction);
    QCOMPARE(BrowserLoadingIndicatorState::accessibleValueFor(progress), spoken);
    BrowserLoadingIndicatorState state;
    state.setLargeScreen(true);
    // The sheen needs a large screen and is switched off by reduced motion. These checks don't use
    // the row's values and simply repeat for each row.
    QVERIFY(state.sheenOn());
    state.setReduceMotion(true);
    QVERIFY(!state.sheenOn());
}

void ChromeRulesTest::findScriptsCarryTheQueryAsJson()
{
    // The quote and the backslash are escaped so the query can't end the string literal early,
    // while "</script>" passes unchanged. The && guard makes the call do nothing on a page where
    // the helper isn't defined.
    QCOMPARE(FindInPageBarState::searchScript(QStringLiteral("a\"b\\c</script>")),
             QStringLiteral("window._fipSearch&&window._fipSearch(\"a\\\"b\\\\c</script>\");"));
    QVERIFY(FindInPageBarState::helperScript().contains(QStringLiteral("window._fipSearch")));
}

void ChromeRulesTest::findCounterFollowsThePage()
{
    FindInPageBarState bar;
    QSignalSpy spy(&bar, &FindInPageBarState::countsChanged);
    bar.handleMessage(QStringLiteral("{\"current\":2,\"total\":3}"));
    QCOMPARE(bar.current(), 2);
    QCOMPARE(bar.total(), 3);
    QCOMPARE(bar.counterText(), QStringLiteral("2/3"));
    bar.handleMessage(QStringLiteral("not json"));
    bar.handleMessage(QStringLiteral("[1,2]"));
    // Only the first message signalled. Text that isn't JSON and JSON that isn't an object are
    // both dropped without a change.
    QCOMPARE(spy.size(), 1);
    // A missing "current" reads as 0, unlike a value of the wrong type, which rejects the message.
    // With no matches the counter must show some text other than "0/0".
    bar.handleMessage(QStringLiteral("{\"total\":0}"));
    QCOMPARE(bar.current(), 0);
    QVERIFY(!bar.counterText().isEmpty());
    QVERIFY(bar.counterText() != QStringLiteral("0/0"));
}

// A page script can send any JSON: a count that is no count leaves the counter as it was.
void ChromeRulesTest::findCounterIgnoresHostileCounts_data()
{
    QTest::addColumn<QString>("message");
    QTest::addRow("current 1e300") << QStringLiteral("{\"current\":1e300,\"total\":3}");
    QTest::addRow("total 1e300") << QStringLiteral("{\"current\":1,\"total\":1e300}");
    QTest::addRow("current -1") << QStringLiteral("{\"current\":-1,\"total\":3}");
    // 2147483648 is one more than a 32-bit int can hold, so it must be refused before any
    // narrowing.
    QTest::addRow("total 2^31") << QStringLiteral("{\"current\":1,\"total\":2147483648}");
    QTest::addRow("total -2^63") << QStringLiteral("{\"current\":1,\"total\":-9223372036854775808}");
    QTest::addRow("current 1.5") << QStringLiteral("{\"current\":1.5,\"total\":3}");
    QTest::addRow("current as text") << QStringLiteral("{\"current\":\"1\",\"total\":3}");
    QTest::addRow("total null") << QStringLiteral("{\"current\":1,\"total\":null}");
}

void ChromeRulesTest::findCounterIgnoresHostileCounts()
{
    QFETCH(QString, message);
    FindInPageBarState bar;
    bar.handleMessage(QStringLiteral("{\"current\":2,\"total\":3}"));
    // The spy is attached after the valid message, so it counts only signals caused by the row's
    // message.
    QSignalSpy spy(&bar, &FindInPageBarState::countsChanged);
    bar.handleMessage(message);
    QCOMPARE(spy.size(), 0);
    // A bad field rejects the whole message: in the rows with a bad total, "current" is a valid 1,
    // yet 2 must remain.
    QCOMPARE(bar.current(), 2);
    QCOMPARE(bar.total(), 3);
}

void ChromeRulesTest::betaTag_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("word");
    QTest::addRow("own word") << "fr"
                              << "Bêta";
    QTest::addRow("region ignored") << "zh_TW"
                                    << "测试版";
    // "iw" is the old code for Hebrew and must still find the Hebrew word.
    QTest::addRow("deprecated code") << "iw"
                                     << "בטא";
    QTest::addRow("none of its own") << "pt_BR"
                                     << "Beta";
    QTest::addRow("English") << "en"
                             << "Beta";
}

void ChromeRulesTest::betaTag()
{
    QFETCH(QString, language);
    QFETCH(QString, word);
    // The full qualification is needed: inside this class plain betaTag would name the test slot
    // itself.
    QCOMPARE(corvane::chrome::betaTag(language), word);
}

void ChromeRulesTest::pillNamesWhatIsNoSite_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("label");
    // The id "abc" is no real extension id, so the label here follows from the scheme alone. The
    // call is static and takes no store, hence the general word instead of an extension's name.
    QTest::addRow("extension page") << "en"
                                    << "chrome-extension://abc/popup.html"
                                    << "Extension";
    QTest::addRow("local file") << "en"
                                << "file:///home/u/a.html"
                                << "Local file";
    QTest::addRow("extension page, German") << "de"
                                            << "chrome-extension://abc/popup.html"
                                            << "Erweiterung";
    QTest::addRow("local file, German") << "de"
                                        << "file:///home/u/a.html"
                                        << "Lokale Datei";
    QTest::addRow("about page") << "de"
                                << "about:blank"
                                << "";
}

// The search field's pill names an extension's page or a local file in the interface's language.
void ChromeRulesTest::pillNamesWhatIsNoSite()
{
    QFETCH(QString, locale);
    QFETCH(QString, address);
    QFETCH(QString, label);
    corvane::i18n::AppLocaleSource::instance().setLocaleTag(locale);
    // A failing QCOMPARE returns from the function at once, so the guard is set up before it.
    // Otherwise a failed German row would leave German on for whatever runs next.
    const auto english = qScopeGuard([] { corvane::i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("en")); });
    QCOMPARE(corvane::chrome::ModernSearchBarState::pillLabel(address), label);
}

// The guiless main creates a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is declared in a source file, not a header.
QTEST_GUILESS_MAIN(ChromeRulesTest)
#include "chromerulestest.moc"
