/*
 * Unit tests of the browser page's chrome state over fake web views: what submitted text turns
 * into, the back press, the toolbar's ids, labels and sizes, the text zoom and the count of
 * running downloads. The static functions are called directly; the other tests build a local
 * Fixture and read what the active tab's fake view recorded. The preferences and the clock are
 * process-wide instances that initTestCase points at the suite's own objects, so a preference set
 * in one test is still set in the next unless somebody puts it back.
 */
#include "browser/browsertab.h"
#include "support/testbrowserpage.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "browser/tablistmodel.h"
#include "chrome/browserpagechromestate.h"
#include "downloads/centraldownloadmanager.h"
#include "media/pagedownloadcoordinator.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "webview/fakewebviewcontroller.h"
#include "support/queueservices.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace Qt::StringLiterals;
using chrome::BrowserPageChromeState;

namespace {

// Member order matters: the library holds the store, the page is built over the library, and the
// page's factory appends to views, so each is declared before its user. chromeState comes last and
// is therefore destroyed first, while the page it was given still exists. This store serves the
// library alone; the preferences live in the suite's m_store.
struct Fixture {
    Fixture()
        : library(store)
        , page(&library, [this](browser::BrowserTab *tab) {
            auto *view = new webview::FakeWebViewController(tab->id());
            views.append(view);
            return view;
        })
    {
        chromeState.setPage(&page);
    }
    platform::PrefsStore store;
    browser::BrowsingLibrary library;
    QList<webview::FakeWebViewController *> views;
    corvane::testsupport::TestBrowserPage page;
    BrowserPageChromeState chromeState;
    webview::FakeWebViewController *activeView() const
    {
        // The unchecked cast holds because the page's factory makes nothing but
        // FakeWebViewController. The active tab is dereferenced without a test, so a tab must be
        // open before this is called.
        return static_cast<webview::FakeWebViewController *>(page.activeTab()->controller());
    }
};

} // namespace

class BrowserPageChromeStateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void submissionTarget_data();
    void submissionTarget();
    void aiSearchTakesEveryText();
    void submissionLoadsInTheCurrentTab();
    void refusedSchemesAreSearched();
    void blankTextDoesNothing();
    void withoutATabANewOneLoadsTheTarget();
    void backShowsTheHintThenLeaves();
    void toolbarIds_data();
    void toolbarIds();
    void labelsFallBack();
    void storedZoomRestylesTheActivePage();
    void downloadsInProgressFollowThePageQueue();

private:
    // Both are installed by address as the process-wide instances, so they are members of the
    // suite and not locals of initTestCase.
    platform::PrefsStore m_store;
    platform::FakeClock m_clock;
};

void BrowserPageChromeStateTest::initTestCase()
{
    // The store is installed before initialize() runs, so that the preferences start from the
    // suite's empty store.
    platform::PrefsStore::setInstance(&m_store);
    platform::Clock::setInstance(&m_clock);
    settings::BrowserPrefs::instance().initialize();
}

void BrowserPageChromeStateTest::cleanup()
{
    // Qt Test runs this after each test function and after each data row. submissionTarget leaves
    // its row's engine behind and the AI test leaves AI search on, while refusedSchemesAreSearched
    // expects plain Google addresses.
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    prefs.set(settings::BrowserPrefs::Setting::AiEnabled, false);
    prefs.set(settings::BrowserPrefs::Setting::SearchEngineId, QStringLiteral("google"));
}

void BrowserPageChromeStateTest::submissionTarget_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("target");
    // The outer blanks are cut before the text is encoded, and the inner one becomes %20, not a
    // plus sign.
    QTest::addRow("two words") << "duckduckgo"
                               << "  red fox "
                               << "https://duckduckgo.com/?q=red%20fox";
    // A script address becomes a query: its colon is encoded as %3A, the parentheses stay as
    // typed.
    QTest::addRow("script address") << "google"
                                    << "javascript:alert(1)"
                                    << "https://www.google.com/search?q=javascript%3Aalert(1)";
    QTest::addRow("bare host") << "google"
                               << "example.com"
                               << "https://example.com";
    QTest::addRow("loopback address over http") << "google"
                                                << "127.0.0.1/page"
                                                << "http://127.0.0.1/page";
    QTest::addRow("public address over https") << "google"
                                               << "93.184.216.34/page"
                                               << "https://93.184.216.34/page";
    // By URL grammar "example.com" before the colon could pass for a scheme. The row holds that it
    // is read as a host with a port.
    QTest::addRow("host and port") << "google"
                                   << "example.com:8080"
                                   << "https://example.com:8080";
    // The scheme is recognised whatever its case, and the typed text comes back unchanged, not in
    // lower case.
    QTest::addRow("typed http") << "google"
                                << "HTTP://Example.COM/x"
                                << "HTTP://Example.COM/x";
    // One word without a dot is taken for a query, not for a host.
    QTest::addRow("single label") << "google"
                                  << "intranet"
                                  << "https://www.google.com/search?q=intranet";
    // The internal new tab address is neither loaded nor searched for: it gives the start page of
    // the engine in the row, here Bing.
    QTest::addRow("new tab page") << "bing"
                                  << "corvane://newtab"
                                  << "https://www.bing.com/";
}

void BrowserPageChromeStateTest::submissionTarget()
{
    QFETCH(QString, engine);
    QFETCH(QString, text);
    QFETCH(QString, target);
    // submissionTarget() is static and takes only the text, so the engine has to be in the
    // preferences before the call.
    settings::BrowserPrefs::instance().set(settings::BrowserPrefs::Setting::SearchEngineId, engine);
    QCOMPARE(BrowserPageChromeState::submissionTarget(text), target);
}

void BrowserPageChromeStateTest::aiSearchTakesEveryText()
{
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    prefs.set(settings::BrowserPrefs::Setting::AiEnabled, true);
    const QString target = BrowserPageChromeState::submissionTarget(QStringLiteral("example.com"));
    QVERIFY(target.startsWith(prefs.aiProvider().searchUrl));
    QVERIFY(target.endsWith(QStringLiteral("example.com")));
}

void BrowserPageChromeStateTest::submissionLoadsInTheCurrentTab()
{
    Fixture f;
    f.page.pageTabs()->addNewTab(QStringLiteral("https://start.test/"));
    f.chromeState.onTitleSubmitted(QStringLiteral("  http://127.0.0.1:8080/page "));
    // last() is the submitted load whether or not the view also recorded the start address before
    // it.
    QCOMPARE(f.activeView()->loads.last(), QUrl(QStringLiteral("http://127.0.0.1:8080/page")));
    QVERIFY(f.activeView()->loadHeaders.last().contains("Accept-Language"));
    QCOMPARE(f.page.activeTab()->url(), QStringLiteral("http://127.0.0.1:8080/page"));
}

void BrowserPageChromeStateTest::refusedSchemesAreSearched()
{
    Fixture f;
    f.page.pageTabs()->addNewTab(QStringLiteral("https://start.test/"));
    // With a tab open, about:blank is a query. withoutATabANewOneLoadsTheTarget submits the same
    // text with no tab and expects the address itself.
    f.chromeState.onTitleSubmitted(QStringLiteral("about:blank"));
    QCOMPARE(f.activeView()->loads.last(), QUrl(QStringLiteral("https://www.google.com/search?q=about%3Ablank")));
    // A typed local file opens as a file: its path never goes to the search engine.
    f.chromeState.onTitleSubmitted(QStringLiteral("file:///etc/passwd"));
    QCOMPARE(f.activeView()->loads.last(), QUrl(QStringLiteral("file:///etc/passwd")));
    // A file load goes without extra headers, whereas a typed http address carries
    // Accept-Language.
    QVERIFY(f.activeView()->loadHeaders.last().isEmpty());
    f.chromeState.onTitleSubmitted(QStringLiteral("javascript:alert(1)"));
    // The scheme is enough here, because the "script address" row already fixes the full search
    // address.
    QCOMPARE(f.activeView()->loads.last().scheme(), QStringLiteral("https"));
    // The page runs its own page-side scripts at page start; the typed code is never among them.
    for (const QString &script : std::as_const(f.activeView()->scripts))
        QVERIFY(!script.contains(QStringLiteral("alert(1)")));
}

void BrowserPageChromeStateTest::blankTextDoesNothing()
{
    Fixture f;
    f.page.pageTabs()->addNewTab(QStringLiteral("https://start.test/"));
    // Counted once the tab is open, so that loads made by opening it do not matter.
    const qsizetype loads = f.activeView()->loads.size();
    f.chromeState.onTitleSubmitted(QStringLiteral("   "));
    QCOMPARE(f.activeView()->loads.size(), loads);
}

void BrowserPageChromeStateTest::withoutATabANewOneLoadsTheTarget()
{
    Fixture f;
    // The fixture opens no tab of its own, so this submission has to create one. The new tab takes
    // about:blank as it is and does not turn it into a search.
    f.chromeState.onTitleSubmitted(QStringLiteral("about:blank"));
    QCOMPARE(f.page.tabs()->count(), 1);
    QCOMPARE(f.activeView()->loads.last(), QUrl(QStringLiteral("about:blank")));
}

void BrowserPageChromeStateTest::backShowsTheHintThenLeaves()
{
    Fixture f;
    f.page.pageTabs()->addNewTab(QStringLiteral("https://start.test/"));
    QSignalSpy messages(&f.chromeState, &BrowserPageChromeState::messageRequested);
    QSignalSpy leave(&f.chromeState, &BrowserPageChromeState::leaveRequested);

    // While the view has history, a press goes to the view and asks for no hint.
    f.activeView()->setHistory(true, false);
    f.chromeState.handleBack();
    QCOMPARE(f.activeView()->backs, 1);
    QCOMPARE(messages.size(), 0);

    f.activeView()->setHistory(false, false);
    f.chromeState.handleBack();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().at(1).toInt(), 1400);
    // Counted from the first press at 0, the second falls at 1600 and the third at 2100. The
    // second is too late to leave but starts a new wait, and the third comes only 500 after it, so
    // it leaves. A wait still measured from the first press would fail the last check.
    m_clock.advance(1600);
    f.chromeState.handleBack(); // too late: a new first press
    QCOMPARE(messages.size(), 2);
    QCOMPARE(leave.size(), 0);
    m_clock.advance(500);
    f.chromeState.handleBack();
    QCOMPARE(leave.size(), 1);
}

void BrowserPageChromeStateTest::toolbarIds_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("shown");
    QTest::addRow("default") << settings::BrowserPrefs::defaultTopBarActions()
                             << QStringList{QStringLiteral("back"), QStringLiteral("forward"), QStringLiteral("app_home"), QStringLiteral("url_bar"), QStringLiteral("tabs"), QStringLiteral("downloads")};
    // "home" is renamed to "app_home", the unknown id, the second "tabs" and "incognito" are
    // dropped, and the missing "url_bar" is added at the end. The order of what remains is kept.
    QTest::addRow("home read as app_home") << QStringList{QStringLiteral("tabs"), QStringLiteral("home"), QStringLiteral("nonsense"), QStringLiteral("tabs"), QStringLiteral("incognito")}
                                           << QStringList{QStringLiteral("tabs"), QStringLiteral("app_home"), QStringLiteral("url_bar")};
    // Neither stored id is shown, yet the toolbar never comes out empty: "app_home" and "url_bar"
    // are put in.
    QTest::addRow("nothing usable") << QStringList{QStringLiteral("menu"), QStringLiteral("new_tab")} << QStringList{QStringLiteral("app_home"), QStringLiteral("url_bar")};
}

void BrowserPageChromeStateTest::toolbarIds()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, shown);
    QCOMPARE(BrowserPageChromeState::toolbarIds(stored), shown);
}

void BrowserPageChromeStateTest::labelsFallBack()
{
    // A key without a text gives the caller's fallback; a known key gives its own text and the "x"
    // passed below is ignored.
    QCOMPARE(BrowserPageChromeState::browserChromeLabel(QStringLiteral("no_such_key_here"), QStringLiteral("Fallback")),
             QStringLiteral("Fallback"));
    QCOMPARE(BrowserPageChromeState::browserChromeLabel(QStringLiteral("browser_back_exit_hint"), QStringLiteral("x")),
             QStringLiteral("Press back again to exit"));
    // With the flag set, 14 grows to 16; without it, 20 comes back as it was.
    QCOMPARE(BrowserPageChromeState::chromeFontSize(14, true), 16.0);
    QCOMPARE(BrowserPageChromeState::chromeIconSize(20, false), 20.0);
}

// A change of the stored text zoom restyles the active page at once.
void BrowserPageChromeStateTest::storedZoomRestylesTheActivePage()
{
    Fixture f;
    QVERIFY(f.page.pageTabs()->addNewTab(QStringLiteral("https://example.com/")));
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    prefs.set(settings::BrowserPrefs::Setting::TextZoomPercent, 150);
    // The tab was open before the setting changed and no event loop runs in between, so the script
    // must have been sent within set(). 150 percent arrives as the factor 1.5.
    const QStringList scripts = f.activeView()->scripts;
    QVERIFY(!scripts.isEmpty());
    QVERIFY2(scripts.last().contains(QStringLiteral("document.body.style.zoom='1.5'")), qPrintable(scripts.last()));
    // cleanup() does not reset the zoom, so the test puts 100 back itself for those that follow.
    prefs.set(settings::BrowserPrefs::Setting::TextZoomPercent, 100);
}

// The toolbar's download count is the running downloads of the queue the page's downloads go to,
// and changes with it; a page without its coordinator counts none.
void BrowserPageChromeStateTest::downloadsInProgressFollowThePageQueue()
{
    Fixture f;
    QCOMPARE(f.chromeState.downloadsInProgress(), 0);
    downloads::CentralDownloadManager queue{corvane::testsupport::queueServices()};
    // A finished download is in the queue from the start, so the later count of 1 proves that only
    // running ones are counted.
    const QString done = queue.recordCompleted(u"old.mp4"_s, u"video"_s, u"/nowhere/old.mp4"_s);
    QVERIFY(!done.isEmpty());
    const QString running = queue.trackExternalDownload(u"one.mp4"_s, u"video"_s, true);
    platform::HttpClient http;
    // The coordinator refers to the queue and the client, so it is declared after both and
    // destroyed before them.
    media::PageDownloadCoordinator coordinator({.queue = queue, .http = http});
    QSignalSpy changed(&f.chromeState, &BrowserPageChromeState::downloadsInProgressChanged);
    // Attaching alone must announce a change, because the queue already has a running download:
    // the count goes from 0 to 1.
    f.page.media()->setCoordinator(&coordinator);
    QVERIFY(!changed.isEmpty());
    QCOMPARE(f.chromeState.downloadsInProgress(), 1);
    // Emptied so that the next check can only be met by a signal from the second download.
    changed.clear();
    queue.trackExternalDownload(u"two.mp4"_s, u"video"_s, true);
    QVERIFY(!changed.isEmpty());
    QCOMPARE(f.chromeState.downloadsInProgress(), 2);
    // A failed download stops counting although its task is still in the queue: 2 becomes 1.
    queue.updateTrackedTask(running, 100, downloads::DownloadStatus::Failed, std::nullopt, u"gone"_s);
    QCOMPARE(f.chromeState.downloadsInProgress(), 1);
    // Besides checking the count without a coordinator, this detaches it before the end of the
    // scope, where it is destroyed earlier than the fixture's page.
    f.page.media()->setCoordinator(nullptr);
    QCOMPARE(f.chromeState.downloadsInProgress(), 0);
}

// No window system is needed, since the views are fakes.
QTEST_GUILESS_MAIN(BrowserPageChromeStateTest)
#include "browserpagechromestatetest.moc"
#include "platform/httpclient.h"
