/*
 * Opens browser pages through a BrowserSession and compares the places where their tabs appear:
 * the page's own tab model, the TabManagementService and the text it keeps in a PrefsStore.
 * Several tests first import stored records, then open a page and check which tab is current and
 * which addresses its fake web view was told to load. The others send text commands to the
 * session, or hold requests in it until attachNavigator() collects them. Each test builds its own
 * Fixture, while the preferences store set up at the start and the DataWipe instance are shared by
 * the whole run.
 */
#include "browser/browsertab.h"
#include "support/testbrowserpage.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "browser/tablistmodel.h"
#include "navigation/browsersession.h"
#include "navigation/tabmanagementservice.h"
#include "platform/datawipe.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "support/testsupport.h"
#include "webview/fakewebviewcontroller.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using browser::PlatformBrowserPageState;
using navigation::BrowserSession;
using navigation::TabManagementService;
using navigation::TabRecord;

namespace {

// The order of the members matters. The store comes before the tab service and the library that
// use it, and the service before the session. The owner is last and so is destroyed first: a page
// parented to it goes while everything above still exists.
struct Fixture {
    Fixture()
    {
        // Has to be set before a page is opened. The lambda keeps this and refers to the fixture's
        // library, so a Fixture must stay where it was built. The fake controllers record their
        // loads, which the tests read back.
        session.setPageFactory([this](QObject *parent) {
            return new corvane::testsupport::TestBrowserPage(
                &library, [](browser::BrowserTab *tab) { return new webview::FakeWebViewController(tab->id()); }, parent);
        });
    }
    platform::PrefsStore store;
    QString cacheDir = testsupport::makeScratchDir(QStringLiteral("session"));
    TabManagementService tabs{&store, cacheDir};
    browser::BrowsingLibrary library{store};
    BrowserSession session{&tabs};
    QObject owner;
};

TabRecord record(int n)
{
    TabRecord t;
    t.id = QStringLiteral("tab_%1").arg(n);
    t.url = QStringLiteral("https://s%1.test/").arg(n);
    t.title = QStringLiteral("S%1").arg(n);
    return t;
}

} // namespace

// Browser pages over the tab store, and the requests that reach them.
class BrowserSessionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aPageShowsTheStoredCurrentTab();
    void anAddressOfItsOwnOpensANewTab();
    void aTabOpenedOverTheStoreLeavesItsTabUnloaded_data();
    void aTabOpenedOverTheStoreLeavesItsTabUnloaded();
    void privateTabsStayOutOfTheStore();
    void commandsGoToThePageOnTop();
    void requestsWaitForTheNavigation();
    void theWipeTakesEveryTab();
};

// "Delete all data" takes the tabs: the stored ones with their snapshots, the open page's tabs and
// its recently closed ones; the page keeps one blank tab, and nothing of the old ones is stored.
void BrowserSessionTest::theWipeTakesEveryTab()
{
    Fixture f;
    f.tabs.importTabsFromPlatformBrowser({record(0), record(1)}, 1);
    // The snapshot belongs to the tab that is not current, so the wipe has to reach more than the
    // tab on screen. Its file is named after the tab id.
    f.tabs.updateThumbnail(QStringLiteral("tab_0"), QByteArray("snapshot"));
    PlatformBrowserPageState *page = f.session.openPage(&f.owner, QStringLiteral("https://s1.test/"), false, false);
    page->pageTabs()->addNewTab(QStringLiteral("https://open.test/"));
    page->pageTabs()->addNewTab(QStringLiteral("https://gone.test/"));
    // With the two stored tabs at 0 and 1 and open.test at 2, index 3 is gone.test, which becomes
    // the one recently closed tab.
    page->pageTabs()->closeTab(3);
    // A private tab is now on screen, so the later check that the remaining tab is not incognito
    // shows that it was replaced and not merely emptied.
    page->pageTabs()->addNewTab(QString(), true);
    QCOMPARE(page->pageTabs()->recentlyClosedCount(), 1);
    // Makes sure that the address was stored at all; otherwise its absence after the wipe would
    // prove nothing.
    QVERIFY(f.store.getString(TabManagementService::tabsKey())->contains(QStringLiteral("open.test")));
    const QString snapshot = QDir(f.cacheDir).filePath(QStringLiteral("tab_thumbnails/tab_0.jpg"));
    QVERIFY(QFile::exists(snapshot));

    // The test tells neither the page nor the tab service directly: both react to this
    // announcement. The checks follow without an event loop in between, so the work must be done
    // when the call returns.
    platform::DataWipe::instance().announce();
    QCOMPARE(page->tabs()->count(), 1);
    QCOMPARE(page->activeTab()->url(), QStringLiteral("about:blank"));
    QVERIFY(!page->activeTab()->isIncognito());
    QCOMPARE(page->currentIndex(), 0);
    QCOMPARE(page->pageTabs()->recentlyClosedCount(), 0);
    QVERIFY(!page->pageTabs()->reopenClosedTab());
    QVERIFY(f.tabs.tabThumbnails().isEmpty());
    QVERIFY(!QFile::exists(snapshot));
    // The key may be gone after the wipe or may hold the blank tab. Both are accepted here and in
    // the count below.
    const QString stored = f.store.getString(TabManagementService::tabsKey()).value_or(QString());
    // The ids are searched with their quotes, so that "tab_1" does not also match inside a longer
    // id such as tab_12.
    for (const char *old : {"s0.test", "s1.test", "open.test", "gone.test", "\"tab_0\"", "\"tab_1\""})
        QVERIFY2(!stored.contains(QLatin1StringView(old)), qPrintable(stored));
    QVERIFY(f.tabs.count() <= 1);
    // The page goes on as before: a tab opened now is stored.
    page->pageTabs()->addNewTab(QStringLiteral("https://after.test/"));
    QVERIFY(f.store.getString(TabManagementService::tabsKey())->contains(QStringLiteral("after.test")));
}

void BrowserSessionTest::initTestCase()
{
    // Static because its address stays registered after this function returns. It is registered
    // before the preferences are initialized, so that a store is in place by then.
    static platform::PrefsStore global;
    platform::PrefsStore::setInstance(&global);
    settings::BrowserPrefs::instance().initialize();
}

void BrowserSessionTest::aPageShowsTheStoredCurrentTab()
{
    Fixture f;
    f.tabs.importTabsFromPlatformBrowser({record(0), record(1), record(2)}, 1);
    PlatformBrowserPageState *page = f.session.openPage(&f.owner, QStringLiteral("https://s1.test/"), false, false);
    QVERIFY(page);
    QCOMPARE(page->tabs()->count(), 3);
    // The address asked for is that of the stored current tab, so the page shows this tab and adds
    // none.
    QCOMPARE(page->currentIndex(), 1);
    QCOMPARE(page->activeTab()->id(), QStringLiteral("tab_1"));
    auto *view = qobject_cast<webview::FakeWebViewController *>(page->activeTab()->controller());
    QVERIFY(view);
    // Exactly one load, although the page has three tabs.
    QCOMPARE(view->loads, (QList<QUrl>{QUrl(QStringLiteral("https://s1.test/"))}));
    QCOMPARE(f.session.activePage(), page);
    f.session.closePage(page);
    QCOMPARE(f.session.activePage(), nullptr);
    // Closing the page is not closing its tabs: the stored list and the current index stay as they
    // were.
    QCOMPARE(f.tabs.count(), 3);
    QCOMPARE(f.tabs.currentIndex(), 1);
}

void BrowserSessionTest::anAddressOfItsOwnOpensANewTab()
{
    Fixture f;
    f.tabs.importTabsFromPlatformBrowser({record(0)}, 0);
    PlatformBrowserPageState *page = f.session.openPage(&f.owner, QStringLiteral("https://other.test/"), false, false);
    QCOMPARE(page->tabs()->count(), 2);
    QCOMPARE(page->activeTab()->url(), QStringLiteral("https://other.test/"));
    // The address matches no stored tab, so a tab is added after it and made current, and the
    // store follows at once.
    QCOMPARE(f.tabs.count(), 2);
    QCOMPARE(f.tabs.currentIndex(), 1);
}

void BrowserSessionTest::aTabOpenedOverTheStoreLeavesItsTabUnloaded_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("isPrivate");
    QTest::addColumn<bool>("asNewTab");
    // This row opens a new tab because its address differs from the stored current one; the other
    // two ask for a new tab explicitly.
    QTest::addRow("another address") << QStringLiteral("https://other.test/") << false << false;
    QTest::addRow("a new tab") << QString() << false << true;
    QTest::addRow("a private tab") << QString() << true << true;
}

// The stored tab that was on screen waits under the new one without a page of its own, and loads
// its address once it is on screen again, here when the new tab is closed.
void BrowserSessionTest::aTabOpenedOverTheStoreLeavesItsTabUnloaded()
{
    QFETCH(QString, url);
    QFETCH(bool, isPrivate);
    QFETCH(bool, asNewTab);
    Fixture f;
    f.tabs.importTabsFromPlatformBrowser({record(0), record(1)}, 1);
    PlatformBrowserPageState *page = f.session.openPage(&f.owner, url, isPrivate, asNewTab);
    QCOMPARE(page->tabs()->count(), 3);
    QCOMPARE(page->currentIndex(), 2);
    QCOMPARE(page->activeTab()->isIncognito(), isPrivate);
    QVERIFY(!page->tabs()->at(0)->controller());
    QVERIFY(!page->tabs()->at(1)->controller());
    // Closing the last tab puts index 1 back on screen. Only now does it get a controller and load
    // its address, once, while tab 0, which was not shown, still has none.
    page->pageTabs()->closeTab(2);
    QCOMPARE(page->currentIndex(), 1);
    auto *view = qobject_cast<webview::FakeWebViewController *>(page->activeTab()->controller());
    QVERIFY(view);
    QCOMPARE(view->loads, (QList<QUrl>{QUrl(QStringLiteral("https://s1.test/"))}));
    QVERIFY(!page->tabs()->at(0)->controller());
}

void BrowserSessionTest::privateTabsStayOutOfTheStore()
{
    Fixture f;
    PlatformBrowserPageState *page = f.session.openPage(&f.owner, QString(), true, true);
    QVERIFY(page->activeTab()->isIncognito());
    QCOMPARE(page->activeTab()->url(), QStringLiteral("about:blank"));
    page->pageTabs()->addNewTab(QStringLiteral("https://open.test/"));
    // Makes the private tab current again. The page then has two tabs but the store one, so the
    // service must cope with a current tab that it does not hold.
    page->pageTabs()->switchTab(0);
    QCOMPARE(f.tabs.count(), 1);
    QCOMPARE(f.tabs.tabs().first().url, QStringLiteral("https://open.test/"));
    // The private tab is at about:blank, so this text would turn up if it had been stored.
    QVERIFY(!f.store.getString(TabManagementService::tabsKey())->contains(QStringLiteral("about:blank")));
}

void BrowserSessionTest::commandsGoToThePageOnTop()
{
    Fixture f;
    PlatformBrowserPageState *page = f.session.openPage(&f.owner, QStringLiteral("https://a.test/"), false, true);
    f.session.handleDesktopCommand(QStringLiteral("new_tab"));
    QCOMPARE(page->tabs()->count(), 2);
    f.session.handleDesktopCommand(QStringLiteral("previous_tab"));
    QCOMPARE(page->currentIndex(), 0);
    f.session.handleDesktopCommand(QStringLiteral("close_tab"));
    QCOMPARE(page->tabs()->count(), 1);
    // The closed tab was a.test at index 0, so the active address shows that it came back and was
    // put on screen.
    f.session.handleDesktopCommand(QStringLiteral("reopen_closed_tab"));
    QCOMPARE(page->activeTab()->url(), QStringLiteral("https://a.test/"));
    f.session.handleDesktopCommand(QStringLiteral("find_in_page"));
    QVERIFY(page->navigation()->findBarVisible());
    QSignalSpy focus(page, &PlatformBrowserPageState::focusAddressRequested);
    f.session.handleDesktopCommand(QStringLiteral("focus_address"));
    QCOMPARE(focus.size(), 1);
    f.session.closePage(page);

    // Without a page only the new-tab commands do something: they ask for one.
    QSignalSpy requests(&f.session, &BrowserSession::browserRequested);
    // Once a navigator is attached, requests go out as signals at once; until then they are held
    // back, as requestsWaitForTheNavigation shows.
    f.session.attachNavigator();
    f.session.handleDesktopCommand(QStringLiteral("reload_page"));
    f.session.handleDesktopCommand(QStringLiteral("new_incognito_tab"));
    // Two commands but one request: reload_page has no page to act on and asks for none. The
    // second signal argument is the private flag.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().at(1).toBool(), true);
}

void BrowserSessionTest::requestsWaitForTheNavigation()
{
    Fixture f;
    QSignalSpy requests(&f.session, &BrowserSession::browserRequested);
    f.session.openInNewTab(QStringLiteral("http://127.0.0.1:9/launch"));
    QCOMPARE(requests.size(), 0);
    const auto pending = f.session.attachNavigator();
    QCOMPARE(pending.size(), 1);
    QCOMPARE(pending.first().url, QStringLiteral("http://127.0.0.1:9/launch"));
    QVERIFY(pending.first().asNewTab);
    // Pending requests are handed over once. A second call finds nothing, so the same address is
    // not opened twice.
    QVERIFY(f.session.attachNavigator().isEmpty());
}

// The web views are fakes, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(BrowserSessionTest)
#include "browsersessiontest.moc"
