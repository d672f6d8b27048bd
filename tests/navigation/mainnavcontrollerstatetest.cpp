/*
 * Checks how the controller turns page movement, internal addresses and stored preferences into
 * signals and list contents. Each test builds its own PrefsStore, tab service and session, so tabs
 * and lists do not carry over between tests, while the search engine comes from the shared
 * BrowserPrefs. Stored values are read by initState and again by loadPrefs, so a test writes to
 * the store first and then calls one of them. Signal spies count what the controller announces.
 */
#include "navigation/shortcutservice.h"
#include "navigation/customenginestore.h"
#include "navigation/browsersession.h"
#include "navigation/mainnavcontrollerstate.h"
#include "navigation/tabmanagementservice.h"
#include "platform/clipboard.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "platform/lifecycle.h"
#include "support/quiethttp.h"
#include "support/testsupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using navigation::MainNavControllerState;
using navigation::TabManagementService;

// The start screen's page movement and stored values.
class MainNavControllerStateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void swipeOpensTheCurrentStoredTabOnce();
    void swipeWithoutTabsOpensTheEngineHome();
    void storedStateLoadsTogetherOrNotAtAll();
    void internalPagesAreRouted();
    void eachStoredListTellsItsOwnReaders();

private:
    platform::PrefsStore m_global;
};

void MainNavControllerStateTest::initTestCase()
{
    // This store serves the process-wide settings; the controllers below get separate local ones.
    platform::PrefsStore::setInstance(&m_global);
    settings::BrowserPrefs::instance().initialize();
}

// A swipe reports many positions, and several of them may qualify for a launch. The test feeds
// such a series and expects a single browser request.
void MainNavControllerStateTest::swipeOpensTheCurrentStoredTabOnce()
{
    platform::PrefsStore store;
    TabManagementService tabs(&store, testsupport::makeScratchDir(QStringLiteral("mainnav")));
    navigation::BrowserSession session(&tabs);
    // Opens t0, t1 and t2 in turn; the last one opened is the current tab, so the swipe must lead
    // to t2.
    for (int i = 0; i < 3; ++i)
        tabs.openUrl(QStringLiteral("https://t%1.test/").arg(i));
    platform::FakeLifecycle lifecycle;
    platform::FakeClipboard clipboard;
    navigation::CustomEngineStore engines(&store);
    navigation::ShortcutService shortcuts(&store);
    MainNavControllerState nav(&store, &tabs, &session, &lifecycle, &testsupport::quietHttp(), &clipboard, &engines, &shortcuts);
    nav.initState();
    QCOMPARE(nav.tabCount(), 3);

    QSignalSpy opened(&nav, &MainNavControllerState::browserRequested);
    QSignalSpy back(&nav, &MainNavControllerState::startPageRequested);
    nav.pagePositionChanged(1.4, true);
    nav.pagePositionChanged(1.8, false); // under the finger, not yet at 1.92
    // Neither 1.4 with true nor 1.8 with false has started a launch. The two positions that follow
    // may cause one launch between them.
    QVERIFY(!nav.launchingBrowser());
    nav.pagePositionChanged(1.6, true);
    nav.pagePositionChanged(1.95, false); // the same swipe: one page only
    // QSignalSpy::wait needs a signal that arrives after it is called, so the request has to come
    // through the event loop. One sent during pagePositionChanged would let this time out.
    QVERIFY(opened.wait());
    QCOMPARE(opened.size(), 1);
    QCOMPARE(back.size(), 1);
    QCOMPARE(opened.first().at(0).toString(), QStringLiteral("https://t2.test/"));
    QCOMPARE(opened.first().at(1).toBool(), false);
    // Closing the browser is what ends the launching state.
    nav.browserClosed();
    QVERIFY(!nav.launchingBrowser());
}

void MainNavControllerStateTest::swipeWithoutTabsOpensTheEngineHome()
{
    platform::PrefsStore store;
    TabManagementService tabs(&store, testsupport::makeScratchDir(QStringLiteral("mainnav2")));
    navigation::BrowserSession session(&tabs);
    platform::FakeLifecycle lifecycle;
    platform::FakeClipboard clipboard;
    navigation::CustomEngineStore engines(&store);
    navigation::ShortcutService shortcuts(&store);
    MainNavControllerState nav(&store, &tabs, &session, &lifecycle, &testsupport::quietHttp(), &clipboard, &engines, &shortcuts);
    nav.initState();
    QSignalSpy opened(&nav, &MainNavControllerState::browserRequested);
    // Calls the launch directly, without page positions, because only the choice of address
    // matters here.
    nav.launchBrowserFromSwipe();
    QVERIFY(opened.wait());
    // Compared with the current engine's own home address, so the test holds for whichever engine
    // is set.
    QCOMPARE(opened.first().at(0).toString(), settings::BrowserPrefs::instance().searchEngine().homeUrl());
}

// First loads a good state, then a half-broken one, to show that one unreadable value keeps the
// other from being taken over.
void MainNavControllerStateTest::storedStateLoadsTogetherOrNotAtAll()
{
    platform::PrefsStore store;
    TabManagementService tabs(&store, testsupport::makeScratchDir(QStringLiteral("mainnav3")));
    navigation::BrowserSession session(&tabs);
    QStringList entries;
    // More entries than the list keeps: 45 are stored and 30 remain after loading.
    for (int i = 0; i < 45; ++i)
        entries.append(QStringLiteral("{\"url\":\"https://h%1.test/\",\"title\":\"H\"}").arg(i));
    store.setString(QStringLiteral("history"), QLatin1Char('[') + entries.join(QLatin1Char(',')) + QLatin1Char(']'));
    store.setBool(QStringLiteral("bottom_navigation_enabled"), true);
    platform::FakeLifecycle lifecycle;
    platform::FakeClipboard clipboard;
    navigation::CustomEngineStore engines(&store);
    navigation::ShortcutService shortcuts(&store);
    MainNavControllerState nav(&store, &tabs, &session, &lifecycle, &testsupport::quietHttp(), &clipboard, &engines, &shortcuts);
    nav.initState();
    QCOMPARE(nav.lists()->history().size(), 30);
    QVERIFY(nav.lists()->bottomLayout());

    // The history written next is valid and empty. If values were taken one at a time, the history
    // would drop from 30 to 0; it stays at 30 because the bookmarks cannot be read.
    store.setString(QStringLiteral("bookmarks"), QStringLiteral("not a list"));
    store.setString(QStringLiteral("history"), QStringLiteral("[]"));
    nav.loadPrefs();
    QCOMPARE(nav.lists()->history().size(), 30);
}

// The same address can lead to different places: handleNavUrl turns the history page into a sheet,
// while openBrowser passes it to the browser. The extension store gets its own signal even through
// openBrowser.
void MainNavControllerStateTest::internalPagesAreRouted()
{
    platform::PrefsStore store;
    TabManagementService tabs(&store, testsupport::makeScratchDir(QStringLiteral("mainnav4")));
    navigation::BrowserSession session(&tabs);
    platform::FakeLifecycle lifecycle;
    platform::FakeClipboard clipboard;
    navigation::CustomEngineStore engines(&store);
    navigation::ShortcutService shortcuts(&store);
    MainNavControllerState nav(&store, &tabs, &session, &lifecycle, &testsupport::quietHttp(), &clipboard, &engines, &shortcuts);
    QSignalSpy history(&nav, &MainNavControllerState::historySheetRequested);
    QSignalSpy store_(&nav, &MainNavControllerState::extensionStoreRequested);
    QSignalSpy opened(&nav, &MainNavControllerState::browserRequested);
    nav.handleNavUrl(QStringLiteral("corvane://history"));
    nav.openBrowser(QStringLiteral("corvane://extension-store"));
    nav.openBrowser(QStringLiteral("corvane://history"));
    // The counts are read without waiting, so these signals must be sent during the calls
    // themselves.
    QCOMPARE(history.size(), 1);
    QCOMPARE(store_.size(), 1);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().at(0).toString(), QStringLiteral("corvane://history"));
}

// A list read again tells only the readers of what changed: new bookmarks leave the history's
// blocks alone, and a read that changes nothing tells no one.
void MainNavControllerStateTest::eachStoredListTellsItsOwnReaders()
{
    platform::PrefsStore store;
    TabManagementService tabs(&store, testsupport::makeScratchDir(QStringLiteral("mainnav5")));
    navigation::BrowserSession session(&tabs);
    // Stored before initState, so this entry is the starting point later reads are compared with.
    store.setString(QStringLiteral("history"), QStringLiteral("[{\"url\":\"https://h.test/\",\"title\":\"H\"}]"));
    platform::FakeLifecycle lifecycle;
    platform::FakeClipboard clipboard;
    navigation::CustomEngineStore engines(&store);
    navigation::ShortcutService shortcuts(&store);
    MainNavControllerState nav(&store, &tabs, &session, &lifecycle, &testsupport::quietHttp(), &clipboard, &engines, &shortcuts);
    nav.initState();
    // The spies are attached after the first load, so its signals are not counted.
    QSignalSpy history(nav.lists(), &navigation::StartLists::historyChanged);
    QSignalSpy bookmarks(nav.lists(), &navigation::StartLists::bookmarksChanged);
    QSignalSpy bottom(nav.lists(), &navigation::StartLists::bottomLayoutChanged);

    store.setString(QStringLiteral("bookmarks"), QStringLiteral("[{\"url\":\"https://b.test/\",\"title\":\"B\"}]"));
    nav.loadPrefs();
    QCOMPARE(bookmarks.size(), 1);
    QCOMPARE(nav.lists()->bookmarkRows().size(), 1);
    // The history was read again with the same content, which must not count as a change.
    QCOMPARE(history.size(), 0);

    store.setString(QStringLiteral("history"), QStringLiteral("[]"));
    nav.loadPrefs();
    // The counts run on through the test: the history reaches one here, and the bookmarks stay at
    // the one from the previous read.
    QCOMPARE(history.size(), 1);
    QCOMPARE(bookmarks.size(), 1);

    // Nothing was written since the last read, so no count may move.
    nav.loadPrefs();
    QCOMPARE(history.size(), 1);
    QCOMPARE(bookmarks.size(), 1);
    QCOMPARE(bottom.size(), 0);
}

// Needs no window system: the test runs on a QCoreApplication.
QTEST_GUILESS_MAIN(MainNavControllerStateTest)
#include "mainnavcontrollerstatetest.moc"
