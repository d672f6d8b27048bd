/*
 * Mounts the browser page in a shown window and drives it through its state object, with pages
 * served by a local server. Profiles, view host, QML engine, window and server are made once for
 * the whole run, while preferences, library, state and page are made anew for each test. A test
 * acts on tabs, navigation or media and then looks at titles, history, cookies or the item tree.
 * Loading goes on in the background, so results are polled with a time limit, and a check that
 * something is absent follows a wait for a sign that the load got far enough.
 */
#include "webview/pageserver.h"
#include "support/browserpageview.h"
#include "support/testbrowserpage.h"
#include "webview/webenginetestmain.h"

#include "browser/browsertab.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "media/mediapill.h"
#include "media/pagedownloadcoordinator.h"
#include "platform/httpclient.h"
#include "platform/lifecycle.h"
#include "platform/memorytrim.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "webview/cookiemirror.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/webprofiles.h"
#include "webview/webviewhost.h"
#include "support/queueservices.h"

#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>


using namespace corvane;
using namespace corvane::browser;

// The browser page over the real engine: tabs load, close, reopen, fail and stay private.
class BrowserPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pushedAddressLoadsAndIsRecorded();
    void newCloseAndReopen();
    void refusedConnectionShowsTheOverlay();
    void privateTabsKeepNothing();
    void mediaLayerFollowsTheCoordinator();
    void popupWithoutInputFollowsTheSwitch_data();
    void popupWithoutInputFollowsTheSwitch();

private:
    // Looked up on each call, because the page is another object in each test.
    QQuickItem *overlay() const { return m_page->findChild<QQuickItem *>(QStringLiteral("pageErrorOverlay")); }

    // Members are destroyed from the last to the first: the view host goes before the lifecycle,
    // the trim and the profiles it was given, and the folder the profiles store in is removed
    // last.
    std::unique_ptr<QTemporaryDir> m_storage;
    std::unique_ptr<webview::WebProfiles> m_profiles;
    // What the views free goes back through this trim, which hands nothing back.
    corvane::platform::MemoryTrim m_trim{[] {}};
    corvane::platform::FakeLifecycle m_lifecycle;
    std::unique_ptr<webview::WebViewHost> m_host;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<BrowsingLibrary> m_library;
    std::unique_ptr<PlatformBrowserPageState> m_state;
    // Held as a plain pointer and deleted in cleanup, ahead of the state it is bound to.
    QQuickItem *m_page = nullptr;
    PageServer m_server;
};

void BrowserPageTest::initTestCase()
{
    m_storage = std::make_unique<QTemporaryDir>();
    m_profiles = std::make_unique<webview::WebProfiles>(m_storage->path());
    m_host = std::make_unique<webview::WebViewHost>(m_profiles.get(), m_trim, testsupport::quietDesktop().launcher, m_lifecycle);
    m_engine = std::make_unique<QQmlEngine>();
    // Lets the engine find QML modules that are built into the program as resources.
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(800, 600);
    m_window->show();
    // Items are only drawn once the window is exposed, so no test starts before that.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(m_server.start());
    m_server.setPage("/a", "<html><head><title>Page A</title></head><body>a</body></html>");
    m_server.setPage("/b", "<html><head><title>Page B</title></head><body>b</body></html>");
    // Opens a window as it loads, with no press or key of the user's.
    m_server.setPage("/opener", "<html><head><title>opener</title><script>"
                                "window.addEventListener('load', () => { window.open('/b'); });"
                                "</script></head><body>o</body></html>");
    // The title is set after the cookie, so a test that sees the title "set" knows the script has
    // already written it.
    m_server.setPage("/cookie", "<html><head><script>document.cookie='private_probe=1; path=/';"
                                "document.title='set';</script></head></html>");
}

// Builds from the bottom up: the library reads the preferences, the state uses the library, and
// the page shows the state.
void BrowserPageTest::init()
{
    m_prefs = std::make_unique<platform::PrefsStore>();
    m_library = std::make_unique<BrowsingLibrary>(*m_prefs);
    m_state = std::make_unique<corvane::testsupport::TestBrowserPage>(m_library.get(),
                                                                      PlatformBrowserPageState::webViewFactory(m_host.get()));
    QString error;
    m_page = testsupport::mountBrowserPage(*m_engine, *m_window, *m_state, error);
    // Mounting gives null on failure, and the text it left in error becomes the test's message.
    QVERIFY2(m_page, qPrintable(error));
}

// Goes the other way round from init. The page is deleted first because its bindings read the
// state, which in turn uses the library. After a failed mount the pointer is null and the delete
// does nothing.
void BrowserPageTest::cleanup()
{
    delete m_page;
    m_page = nullptr;
    m_state.reset();
    m_library.reset();
    m_prefs.reset();
}

void BrowserPageTest::pushedAddressLoadsAndIsRecorded()
{
    PlatformBrowserPageState::PageArgs args;
    args.initialUrl = m_server.url("/a").toString();
    m_state->open(args);
    BrowserTab *tab = m_state->activeTab();
    // The tab and its controller exist as soon as open returns, before anything has loaded.
    QVERIFY(tab && tab->controller());
    QTRY_COMPARE_WITH_TIMEOUT(tab->title(), QStringLiteral("Page A"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_state->isLoading(), 10000);
    QCOMPARE(m_state->progress(), 1.0);
    // The visit is recorded some time after the title appears, hence the wait. The library is new
    // for this test, so a size of 1 means the load was recorded once.
    QTRY_COMPARE_WITH_TIMEOUT(m_library->history().size(), 1, 10000);
    QCOMPARE(m_library->history().at(0).toObject().value(QStringLiteral("url")).toString(), m_server.url("/a").toString());
    QVERIFY(!overlay()->isVisible());
}

void BrowserPageTest::newCloseAndReopen()
{
    m_state->pageTabs()->addNewTab(m_server.url("/a").toString());
    BrowserTab *b = m_state->pageTabs()->addNewTab(m_server.url("/b").toString());
    QTRY_COMPARE_WITH_TIMEOUT(b->title(), QStringLiteral("Page B"), 20000);
    // A new tab becomes the current one: the second tab is index 1.
    QCOMPARE(m_state->currentIndex(), 1);
    m_state->pageTabs()->closeTab(1);
    QCOMPARE(m_state->tabs()->count(), 1);
    // Nothing has waited for the first tab until now, so its page may still be loading when it
    // becomes active.
    QTRY_COMPARE_WITH_TIMEOUT(m_state->activeTab()->title(), QStringLiteral("Page A"), 20000);
    BrowserTab *again = m_state->pageTabs()->reopenClosedTab();
    QVERIFY(again);
    QTRY_COMPARE_WITH_TIMEOUT(again->title(), QStringLiteral("Page B"), 20000);
    // The reopened tab does not just come back in the list, it is also made the active one.
    QCOMPARE(m_state->activeTab(), again);
}

void BrowserPageTest::refusedConnectionShowsTheOverlay()
{
    // The probe takes a port and gives it up again, which leaves an address where nothing listens,
    // so the connection is refused at once rather than timing out.
    PageServer probe;
    QVERIFY(probe.start());
    const QString dead = probe.url("/gone").toString();
    probe.close();
    m_state->pageTabs()->addNewTab(m_server.url("/a").toString());
    m_state->navigation()->navigateCurrentTab(dead);
    // The controller learns of the failure first and the overlay follows it, so the two are waited
    // for in turn.
    QTRY_VERIFY_WITH_TIMEOUT(m_state->activeTab()->controller()->hasPageError(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(overlay()->isVisible(), 5000);
    // A failed load counts as finished, so the progress must not stay part way.
    QCOMPARE(m_state->progress(), 1.0);
    m_state->pageTabs()->switchTab(0);
    // The overlay belongs to the active tab: opening a second tab hides it although the first tab
    // still holds its error.
    m_state->pageTabs()->addNewTab(m_server.url("/b").toString());
    QTRY_VERIFY_WITH_TIMEOUT(!overlay()->isVisible(), 5000);
}

void BrowserPageTest::privateTabsKeepNothing()
{
    BrowserTab *tab = m_state->pageTabs()->addNewTab(m_server.url("/cookie").toString(), true);
    // The cast reaches the web engine controller, the type that can say which profile the tab
    // uses.
    auto *controller = qobject_cast<webview::QuickWebViewController *>(tab->controller());
    QVERIFY(controller && controller->webProfile()->isOffTheRecord());
    QTRY_COMPARE_WITH_TIMEOUT(tab->title(), QStringLiteral("set"), 20000);
    // Cookies arrive in the mirror with a delay. Waiting for the private one first gives the next
    // check its meaning: the ordinary profile is empty because the cookie went elsewhere, not
    // because it was read too early.
    QTRY_VERIFY_WITH_TIMEOUT(!m_profiles->offTheRecord()->cookies()->cookiesForUrl(m_server.url("/")).isEmpty(), 10000);
    QVERIFY(m_profiles->ordinary()->cookies()->cookiesForUrl(m_server.url("/")).isEmpty());
    QCOMPARE(m_library->history().size(), 0);
    m_state->pageTabs()->closeTab(0);
    // A closed private tab leaves nothing behind that could be reopened.
    QCOMPARE(m_state->pageTabs()->recentlyClosedCount(), 0);
    QVERIFY(m_state->pageTabs()->ordinaryTabs().isEmpty());
}

namespace {

// Items a repeater made are in the item tree only, not among the page's object children.
QQuickItem *visualChild(QQuickItem *item, const QString &name)
{
    // Searches depth first and gives the first match, or null. The item passed in is not itself
    // compared, only what lies below it.
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = visualChild(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

// The pill and the download sheet are placed over the web area only while the page has media
// downloads, and they act on the page's own coordinator.
void BrowserPageTest::mediaLayerFollowsTheCoordinator()
{
    auto *layer = visualChild(m_page, QStringLiteral("mediaLayer"));
    QVERIFY(layer);
    QVERIFY(!visualChild(m_page, QStringLiteral("mediaPill")));
    // Where the page's downloads would go: a queue kept in memory.
    downloads::CentralDownloadManager queue{corvane::testsupport::queueServices()};
    platform::HttpClient http;
    // Declared after the queue and the client it refers to, so it is destroyed before them.
    media::PageDownloadCoordinator coordinator({.queue = queue, .http = http});
    m_state->media()->setCoordinator(&coordinator);
    // The pill is made by the page in answer to the coordinator, not within the call, so it has to
    // be waited for.
    QTRY_VERIFY(visualChild(m_page, QStringLiteral("mediaPill")));
    auto *pill = visualChild(m_page, QStringLiteral("mediaPill"));
    QCOMPARE(pill->property("controller").value<media::MediaPillController *>(), coordinator.pill());
    QCOMPARE(pill->width(), m_page->width());
    auto *sheet = visualChild(m_page, QStringLiteral("directDownloadSheet"));
    QVERIFY(sheet);
    // The sheet must hold this very coordinator, which is why addresses are compared.
    QCOMPARE(sheet->property("coordinator").value<media::PageDownloadCoordinator *>(), &coordinator);
    // Its popups, and the page's playlist dialogs, are made when they are first asked for, not with
    // the page.
    QVERIFY(!sheet->findChild<QObject *>(QStringLiteral("strictDownloadDialog")));
    QVERIFY(!m_page->findChild<QObject *>(QStringLiteral("playlistChooser")));
    QVERIFY(!m_page->findChild<QObject *>(QStringLiteral("playlistNamer")));
    // Taken away while the coordinator still exists, so the page holds no pointer to it when this
    // function ends. The pill has to go with it.
    m_state->media()->setCoordinator(nullptr);
    QTRY_VERIFY(!visualChild(m_page, QStringLiteral("mediaPill")));
}

void BrowserPageTest::popupWithoutInputFollowsTheSwitch_data()
{
    QTest::addColumn<bool>("blockPopups");
    QTest::addColumn<bool>("privateTab");
    QTest::addRow("allowed") << false << false;
    QTest::addRow("allowed, private tab") << false << true;
    QTest::addRow("blocked") << true << false;
    QTest::addRow("blocked, private tab") << true << true;
}

void BrowserPageTest::popupWithoutInputFollowsTheSwitch()
{
    QFETCH(bool, blockPopups);
    QFETCH(bool, privateTab);
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    // Set before the tab is opened, since the page opens its window as soon as it has loaded.
    prefs.set(settings::BrowserPrefs::Setting::BlockPopups, blockPopups);
    // Also made before the tab, so that no signal can come ahead of it.
    QSignalSpy blocked(m_state.get(), &PlatformBrowserPageState::popupBlocked);
    BrowserTab *opener = m_state->pageTabs()->addNewTab(m_server.url("/opener").toString(), privateTab);
    QVERIFY(opener);
    if (blockPopups) {
        QVERIFY(blocked.wait(20000));
        // The signal carries the host of the page alone, without port or path.
        QCOMPARE(blocked.first().first().toString(), QStringLiteral("127.0.0.1"));
        // Checked after the signal, when the decision has been made: the opener is still the only
        // tab.
        QCOMPARE(m_state->tabs()->count(), 1);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(m_state->tabs()->count(), 2, 20000);
        BrowserTab *child = m_state->activeTab();
        // The new tab remembers which tab opened it, and it has become the active one.
        QCOMPARE(child->openerTabId(), opener->id());
        QTRY_COMPARE_WITH_TIMEOUT(child->title(), QStringLiteral("Page B"), 20000);
        QCOMPARE(blocked.size(), 0);
    }
    // This setting is reached through instance() and not through the preferences made in init, so
    // it is set back here for the next row or test.
    prefs.set(settings::BrowserPrefs::Setting::BlockPopups, true);
}

CORVANE_WEBENGINE_TEST_MAIN(BrowserPageTest)
#include "browserpagetest.moc"
