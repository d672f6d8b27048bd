/*
 * Drives the assistant's host bridge and intent dispatcher against real navigation objects with
 * quiet or fake services around them, and checks what comes out: answers, signals, bookmarks and
 * pushed pages. The first test ties a start-screen state to a bridge through the installed
 * neighbours and then ends it; the second lets the start-up steps install the dispatcher and
 * answers the navigator's push requests itself. Both rest on the process-wide preferences store
 * set before the first test. The neighbours and the paths instance are process-wide too, so each
 * is taken down at the end of the test that set it.
 */
#include "audio/audiourlservice.h"
#include "extensions/extensionthemeservice.h"
#include "assistant/install.h"
#include "desktop/translatesheetstate.h"
#include "assistant/osselassistantservice.h"
#include "assistant/osselhostbridge.h"
#include "browser/browsinglibrary.h"
#include "downloadsui/storagemanagerpagestate.h"
#include "navigation/shortcutservice.h"
#include "navigation/customenginestore.h"
#include "navigation/browsersession.h"
#include "navigation/mainnavcontrollerstate.h"
#include "navigation/tabmanagementservice.h"
#include "platform/clipboard.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "platform/appnavigator.h"
#include "app/startupsteps.h"
#include "shell/shellslots.h"
#include "downloads/centraldownloadmanager.h"
#include "library/playhistoryservice.h"
#include "filtering/userscriptservice.h"
#include "audio/audioartworkservice.h"
#include "platform/lifecycle.h"
#include "support/mpvplayers.h"
#include "support/pathffmpeg.h"
#include "support/quiethttp.h"
#include "support/awaittask.h"
#include "support/fakedesktop.h"
#include "support/downloadsrouting.h"
#include "support/mainnavneighbours.h"
#include "support/testsupport.h"
#include "support/queueservices.h"
#include "webview/browsersettingsservice.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using assistant::OsselHostBridge;
using navigation::MainNavControllerState;

// The assistant's actions on the start screen through the host bridge: the answers of adding a
// bookmark, the screens it opens, and nothing once the start screen is gone; a start screen that
// ends leaves a newer one attached.
class MainNavBridgeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void actionsReachTheLivingStartScreen();
    void screensGoOntoTheRootNavigator();
};

void MainNavBridgeTest::initTestCase()
{
    // Static because the instance pointer set below is used by the tests after this function has
    // returned.
    static platform::PrefsStore global;
    platform::PrefsStore::setInstance(&global);
    settings::BrowserPrefs::instance().initialize();
}

void MainNavBridgeTest::actionsReachTheLivingStartScreen()
{
    // Bookmarks, tabs, engines and shortcuts share this local store; the search engine is read
    // from the process-wide preferences instead.
    platform::PrefsStore store;
    browser::BrowsingLibrary library(store);
    navigation::TabManagementService tabs(&store, testsupport::makeScratchDir(QStringLiteral("bridge")));
    navigation::BrowserSession session(&tabs);
    // The bridge the start screen attaches to, as the program hands it.
    OsselHostBridge bridge;
    navigation::MainNavNeighbours neighbours = testsupport::quietMainNavNeighbours(library);
    neighbours.attachHostBridge = [&bridge](navigation::MainNavControllerState *state) { assistant::attachHostBridge(bridge, state); };
    neighbours.detachHostBridge = [&bridge](navigation::MainNavControllerState *state) { assistant::detachHostBridge(bridge, state); };
    // Installed before the state is built: the state is never handed the bridge itself and reaches
    // it only through these two functions.
    navigation::MainNavNeighbours::install(neighbours);

    platform::FakeLifecycle lifecycle;

    platform::FakeClipboard clipboard;
    navigation::CustomEngineStore engines(&store);
    navigation::ShortcutService shortcuts(&store);
    // Held by a unique pointer so that the test can end the start screen at a chosen moment.
    auto nav = std::make_unique<MainNavControllerState>(&store, &tabs, &session, &lifecycle, &testsupport::quietHttp(), &clipboard, &engines, &shortcuts);
    nav->initState();
    QVERIFY(bridge.attached());
    // An address of spaces only gets the same answer as a bridge with no start screen, and nothing
    // is stored.
    QCOMPARE(testsupport::awaitTask(bridge.addBookmark(QStringLiteral("   "), QString())), QStringLiteral("unavailable"));
    QCOMPARE(testsupport::awaitTask(bridge.addBookmark(QStringLiteral("https://a.test/"), QString())), QStringLiteral("added"));
    // The address alone decides whether a bookmark exists. The second call brings the title "A",
    // yet one entry remains and its title is still the address, which stood in for the empty title
    // of the first call.
    QCOMPARE(testsupport::awaitTask(bridge.addBookmark(QStringLiteral("https://a.test/"), QStringLiteral("A"))), QStringLiteral("exists"));
    QCOMPARE(library.bookmarks().size(), 1);
    QCOMPARE(library.bookmarks().first().toObject().value(QStringLiteral("title")).toString(), QStringLiteral("https://a.test/"));

    QSignalSpy history(nav.get(), &MainNavControllerState::historySheetRequested);
    QSignalSpy home(nav.get(), &MainNavControllerState::homeRequested);
    QSignalSpy opened(nav.get(), &MainNavControllerState::browserRequested);
    QVERIFY(bridge.showHistory());
    QCOMPARE(history.size(), 1);
    QVERIFY(bridge.goHome());
    QVERIFY(bridge.newTab());
    // One request from goHome and one from newTab, which goes through the same signal.
    QCOMPARE(home.size(), 2);
    QVERIFY(bridge.newPrivateTab());
    QCOMPARE(opened.last().at(0).toString(), QStringLiteral("about:blank"));
    // The second argument marks the tab as private.
    QCOMPARE(opened.last().at(1).toBool(), true);
    QVERIFY(bridge.openBrowser());
    QCOMPARE(opened.last().at(0).toString(), settings::BrowserPrefs::instance().searchEngine().homeUrl());
    // Gives closeAllTabs something to close; afterwards both the tab service and the start
    // screen's own count must read 0.
    tabs.openUrl(QStringLiteral("https://t.test/"));
    QVERIFY(testsupport::awaitTask(bridge.closeAllTabs()));
    QCOMPARE(tabs.count(), 0);
    QCOMPARE(nav->tabCount(), 0);

    // A newer start screen takes the bridge; the older one ending leaves it attached.
    auto newer = std::make_unique<MainNavControllerState>(&store, &tabs, &session, &lifecycle, &testsupport::quietHttp(), &clipboard, &engines, &shortcuts);
    // Attaches while the older state is still alive, so from here the bridge belongs to the newer
    // one.
    newer->initState();
    // The older state's end calls the detach function with its own pointer. The bridge must let go
    // only when that is the state it holds, or the newer screen would lose the assistant.
    nav.reset();
    QVERIFY(bridge.attached());
    QSignalSpy newerHistory(newer.get(), &MainNavControllerState::historySheetRequested);
    QVERIFY(bridge.showHistory());
    QCOMPARE(newerHistory.size(), 1);

    // This time the state that ends is the one attached, so the bridge is left with none. Each
    // call must then answer with false or "unavailable", and the two tasks must still finish.
    newer.reset();
    QVERIFY(!bridge.attached());
    QVERIFY(!bridge.showHistory());
    QVERIFY(!bridge.goHome());
    QVERIFY(!testsupport::awaitTask(bridge.closeAllTabs()));
    QCOMPARE(testsupport::awaitTask(bridge.addBookmark(QStringLiteral("https://b.test/"), QString())), QStringLiteral("unavailable"));
    // The installed functions refer to the local bridge, so they are removed before it goes out of
    // scope.
    navigation::MainNavNeighbours::uninstall();
}

// The dispatcher the program installs at start-up puts the screens with a back button of their
// own straight onto the root navigator, the quick downloader by its route; an address the
// extensions page closes with opens in a tab.
void MainNavBridgeTest::screensGoOntoTheRootNavigator()
{
    using namespace Qt::StringLiterals;
    using assistant::OsselIntent;
    // What the storage manager's cleaner was asked to clear.
    QStringList cleared;
    // Each callback only notes its name, so the list shows which stores were cleared and how
    // often.
    const downloadsui::StorageCleaner cleaner({.storage = testsupport::quietStorage(), .clearHttpCache = [&] { cleared << u"cache"_s; }, .deleteAllCookies = [&] { cleared << u"cookies"_s; }, .clearHistory = [&] { cleared << u"history"_s; }});
    desktop::TranslateSheetHost translateSheets{nullptr};
    const app::StartupParts startParts{.assistant = assistant::install(cleaner, testsupport::quietSavedLinks(), testsupport::quietDesktop().clipboard, testsupport::quietHttp(), testsupport::quietDesktop().secrets, translateSheets)};
    shell::ShellSlots shellSlots{nullptr};
    app::useAssistant(startParts.assistant, shellSlots);
    extensions::ExtensionThemeService extensionThemes;
    audio::AudioArtworkService catalogue{testsupport::quietHttp()};
    audio::AudioUrlService links;
    library::PlayHistoryService history(platform::PrefsStore::instance(), [] {});
    filtering::UserScriptService scripts{testsupport::quietHttp()};
    downloads::CentralDownloadManager downloadQueue{corvane::testsupport::queueServices()};
    // The switches outlive the dispatcher this installs, which stays with the assistant.
    static webview::BrowserSettingsService browserSettings(platform::PrefsStore::instance());
    // The steps object is a temporary that is gone after this statement; the dispatcher it
    // installs stays with the assistant service, where the next line fetches it.
    app::DefaultStartupSteps(extensionThemes, catalogue, links, scripts, history, downloadQueue, browserSettings, testsupport::quietHttp(), testsupport::pathFfmpeg(), startParts, testsupport::quietDesktop().lifecycle, testsupport::mpvPlayers())
        .installIntentDispatcher();
    assistant::OsselIntentDispatcher *dispatcher = assistant::OsselAssistantService::instance().dispatcher();
    QVERIFY(dispatcher);

    auto &navigator = platform::AppNavigator::instance();
    // These addresses are only compared, never loaded: the push handler below supplies a plain
    // object for each page.
    const QUrl quickPage(u"qrc:/test/QuickDownloadPage.qml"_s);
    navigator.registerRoute(QString(platform::Routes::quickDownload), quickPage);
    const QUrl helpPage(u"qrc:/test/Help.qml"_s);
    const QUrl libraryPage(u"qrc:/test/AudioLibrary.qml"_s);
    navigator.registerRoute(platform::Routes::help, helpPage);
    navigator.registerRoute(platform::Routes::audioLibrary, libraryPage);
    QList<QUrl> shown;
    QList<QVariantMap> properties;
    std::vector<std::unique_ptr<QObject>> pages;
    // Declared after the lists the handler fills, so it is destroyed before them and takes the
    // connection with it.
    QObject context;
    connect(&navigator, &platform::AppNavigator::pushRequested, &context, [&](const QVariant &page, const QVariantMap &props) {
        shown.append(page.toUrl());
        properties.append(props);
        pages.push_back(std::make_unique<QObject>());
        // Tells the navigator which object stands for the pushed page; the same pointer names the
        // page when it is closed further down.
        navigator.reportPushed(pages.back().get());
    });
    const auto run = [&](OsselIntent intent) {
        const assistant::OsselIntentResult result = testsupport::awaitTask(dispatcher->dispatch(intent, {}));
        return result.success;
    };
    QVERIFY(run(OsselIntent::openFaq));
    QVERIFY(run(OsselIntent::openAudioLibrary));
    QVERIFY(run(OsselIntent::openQuickDownloader));
    QVERIFY(run(OsselIntent::openExtensions));
    // The order is that of the four calls above, so index 2 in the properties is the quick
    // downloader and index 3 the extensions page.
    QCOMPARE(shown, (QList<QUrl>{helpPage, libraryPage, quickPage, QUrl(u"qrc:/Corvane/Chrome/qml/ExtensionsPage.qml"_s)}));
    // Holds for an empty address as well as for no address at all.
    QCOMPARE(properties.at(2).value(u"url"_s).toString(), QString());
    QCOMPARE(properties.at(3).value(u"closesItself"_s).toBool(), true);

    navigation::BrowserSession &browser = navigation::BrowserSession::instance();
    browser.attachNavigator(); // as the main navigation does: a request now reaches it at once
    QSignalSpy opened(&browser, &navigation::BrowserSession::browserRequested);
    // The last page pushed is the extensions page. Its object must still exist during this call,
    // so it is released only afterwards.
    navigator.closeWithResult(pages.back().get(), u"https://addon.test/options.html"_s);
    pages.back().reset();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first().toString(), u"https://addon.test/options.html"_s);
    // The session is process-wide, so the attachment made above is undone here.
    browser.detachNavigator();

    // Clearing the browsing data asks first; accepted, it empties the history, the cache and the
    // cookies, not the downloads.
    platform::Paths paths(testsupport::makeScratchDir(QStringLiteral("bridge-paths")));
    platform::Paths::setInstance(&paths);
    const assistant::OsselIntentResult asked = testsupport::awaitTask(dispatcher->dispatch(OsselIntent::clearBrowsingData, {}));
    QVERIFY(asked.awaitsConfirmation());
    // Asking alone must clear nothing; the work is done by the confirmation's own task, run on the
    // next line.
    QVERIFY(cleared.isEmpty());
    QVERIFY(testsupport::awaitTask(asked.confirmation->run()).success);
    // Sorted because the order of clearing does not matter. The exact comparison still fails if a
    // store is missed or cleared twice.
    cleared.sort();
    QCOMPARE(cleared, (QStringList{u"cache"_s, u"cookies"_s, u"history"_s}));
    // The instance points at a local object, so it is reset before that object goes.
    platform::Paths::setInstance(nullptr);
}

QTEST_GUILESS_MAIN(MainNavBridgeTest)
#include "mainnavbridgetest.moc"
