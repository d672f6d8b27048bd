#include "platform/filepicker.h"
#include "platform/ffmpegrunner.h"
#include "platform/notifier.h"
#include "platform/sharesheet.h"
#include "platform/httpclient.h"
#include "audio/audiourlservice.h"
#include "extensions/extensionthemeservice.h"
#include "downloads/downloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/backgrounddownloadservice.h"
#include "accounts/credentialautofill.h"
#include "accounts/datatransferservice.h"
#include "app/startupsteps.h"
#include "library/playhistoryservice.h"
#include "audio/audioartworkservice.h"
#include "audio/install.h"
#include "audio/musiclookups.h"
#include "browser/browsinglibrary.h"
#include "browser/install.h"
#include "accounts/browsersyncservice.h"
#include "chrome/browsermenu.h"
#include "chrome/browserpagechromestate.h"
#include "chrome/extensionspagestate.h"
#include "chrome/modernsearchbarstate.h"
#include "downloads/failures.h"
#include "downloads/install.h"
#include "downloads/services.h"
#include "downloadsui/exitcleanup.h"
#include "downloadsui/linkstoragepagestate.h"
#include "downloadsui/storagemanagerpagestate.h"
#include "extensionfixture.h"
#include "filtering/adfilterservice.h"
#include "filtering/userscriptservice.h"
#include "media/install.h"
#include "navigation/browsersession.h"
#include "platform/appnavigator.h"
#include "platform/fakemediaplayer.h"
#include "platform/launcher.h"
#include "platform/lifecycle.h"
#include "platform/memorytrim.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "quickdl/install.h"
#include "support/fakedesktop.h"
#include "support/mpvplayers.h"
#include "support/pathffmpeg.h"
#include "support/quiethttp.h"
#include "support/programquickdownload.h"
#include "settings/browserprefs.h"
#include "settings/searchengine.h"
#include "shell/applockgate.h"
#include "shell/bootstrapservices.h"
#include "storage/storageservice.h"
#include "video/mediapreviewscreenstate.h"
#include "video/subtitlestyle.h"
#include "video/videoplaybacksettings.h"
#include "webview/install.h"
#include "webview/privacyscripts.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/webprofiles.h"
#include "webview/webviewhost.h"
#include "support/queueservices.h"
#include "webview/browsersettingsservice.h"

#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFutureWatcher>
#include <QHash>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QQuickWebEngineProfile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineNavigationRequest>
#include <QWebEngineScript>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

using namespace corvane;
using settings::BrowserPrefs;

namespace {

const QString keptBookmark = QStringLiteral("https://kept.example/page");

// The program's own parts over a folder of this test, installed as the composition root installs
// them and following the record as the program's do: the two profiles, the host of the tabs' views
// with one tab open, the login autofill on the tabs, the browser's kept private tabs, the
// download queue, the media downloads of pages, the ad filters, the saved-links screen, the
// browser menu, the browser page's bars, the extensions screen, the media viewer and the
// quick-download screen's route; a tab's real view once a row needs a page shown.
struct Rig {
    explicit Rig(const QString &folder, platform::Paths &paths, platform::PrefsStore &prefs)
        : root(folder)
        , profiles(folder + QStringLiteral("/web"))
        , logins(secrets, prefs, picker, sheet)
        , browser(browser::install(prefs, secrets))
        , storage(paths, prefs)
        , downloads(downloads::install(prefs, launcher, storage, paths, settings::BrowserPrefs::instance(), http, downloads::ProgramRole::Detached, [this] {
            return linkMedium ? linkMedium : downloads::NetworkInformationConnectivity::systemMedium();
        }))
        , media(media::install(storage, *downloads->queue, http, ffmpeg, profiles, notifier, downloads::TempFolder::privateRootOf(paths)))
    {
        webview::followBrowserPreferences(profiles);
        webview::followProtectionPreferences(profiles);
        openView.reset(views.createController(QStringLiteral("open"), false));
        autofill.attach(openView.get(), false);
        QCoro::waitFor(filters.initialize());
        prefs.setString(browser::BrowsingLibrary::bookmarksKey,
                        QStringLiteral("[{\"title\":\"Kept\",\"url\":\"%1\",\"added\":\"2026-05-01T10:00:00.000Z\"}]").arg(keptBookmark));
        savedLinks = std::make_unique<downloadsui::LinkStoragePageState>();
        QQmlComponent sheet(&qml);
        sheet.setData("import QtQml\nQtObject {\n    property var menu\n"
                      "    readonly property string strip: menu.quickActions.map(function (a) { return a.id; }).join(',')\n"
                      "    readonly property string tiles: menu.shownTiles.map(function (t) { return t.id; }).join(',')\n"
                      "    readonly property int zoom: menu.zoomPercent\n}\n",
                      QUrl(QStringLiteral("qrc:/test/MenuSheet.qml")));
        menuSheet.reset(sheet.createWithInitialProperties({{QStringLiteral("menu"), QVariant::fromValue<QObject *>(&menu)}}));
        if (!menuSheet)
            qWarning() << sheet.errors();
        QQmlComponent barsView(&qml);
        barsView.setData("import QtQml\nQtObject {\n    property var chrome\n    property var bar\n"
                         "    readonly property string toolbar: chrome.toolbarActions.join(',')\n"
                         "    readonly property string bottom: chrome.bottomNavActions.join(',')\n"
                         "    readonly property string logo: chrome.searchLogoUrl\n"
                         "    readonly property string address: bar.formatUrl('https://www.example.org/path?q=1', bar.showFullUrl)\n}\n",
                         QUrl(QStringLiteral("qrc:/test/Bars.qml")));
        bars.reset(barsView.createWithInitialProperties({{QStringLiteral("chrome"), QVariant::fromValue<QObject *>(&pageChrome)},
                                                         {QStringLiteral("bar"), QVariant::fromValue<QObject *>(&addressBar)}}));
        if (!bars)
            qWarning() << barsView.errors();
        QQmlComponent viewerView(&qml);
        viewerView.setData("import QtQml\nQtObject {\n    property var viewer\n    readonly property bool autoNext: viewer.autoNext\n}\n",
                           QUrl(QStringLiteral("qrc:/test/Viewer.qml")));
        viewerScreen.reset(viewerView.createWithInitialProperties({{QStringLiteral("viewer"), QVariant::fromValue<QObject *>(&viewer)}}));
        if (!viewerScreen)
            qWarning() << viewerView.errors();
        QQmlComponent extensionsView(&qml);
        extensionsView.setData("import QtQml\nQtObject {\n    property var page\n    readonly property bool developer: page.developerMode\n}\n",
                               QUrl(QStringLiteral("qrc:/test/Extensions.qml")));
        extensionsScreen.reset(
            extensionsView.createWithInitialProperties({{QStringLiteral("page"), QVariant::fromValue<QObject *>(&extensions)}}));
        if (!extensionsScreen)
            qWarning() << extensionsView.errors();
        quickDownload = testsupport::installProgramQuickDownload(media->streams, *downloads->queue, storage);
        QCoro::waitFor(steps.initBrowserPrefs());
        shareCoordinator.reset(bootstrap->createShareCoordinator(nullptr, {}));
        filtersSettled = {filters.revision(), filters.rebuildPasses()};
    }

    // Once the rebuild of the filters a change started (if any) is done: each pass ends in a new
    // revision.
    bool filtersRebuilt()
    {
        return QTest::qWaitFor([this] {
            return filters.revision() - filtersSettled.first >= filters.rebuildPasses() - filtersSettled.second;
        });
    }

    QString root;
    // The program's lifecycle, which a row sends to the background and back.
    platform::FakeLifecycle lifecycle;
    webview::WebProfiles profiles;
    platform::MemoryTrim trim{[] {}};
    webview::WebViewHost views{&profiles, trim, testsupport::quietDesktop().launcher, lifecycle};
    std::unique_ptr<webview::QuickWebViewController> openView;
    platform::FakeSecureStore secrets;
    platform::FakeFilePicker picker;
    platform::UnavailableShareSheet sheet;
    platform::FakeNotifier notifier;
    accounts::DataTransferService logins;
    accounts::CredentialAutofill autofill{logins};
    std::unique_ptr<browser::Installed> browser;
    platform::FakeLauncher launcher;
    storage::StorageService storage;
    // The medium of the machine's link as the queue reads it: the system's, unless a row sets one.
    std::optional<QNetworkInformation::TransportMedium> linkMedium;
    // The one client the downloads and the pages' media fetch through.
    platform::HttpClient http;
    const platform::FfmpegRunner ffmpeg;
    std::unique_ptr<downloads::Installed> downloads;
    std::unique_ptr<media::Installed> media;
    std::unique_ptr<testsupport::ProgramQuickDownload> quickDownload;
    filtering::AdFilterService filters{testsupport::quietHttp()};
    std::pair<int, int> filtersSettled; // revision, passes
    // The program's one store of scripts and extensions, which the bars, the menu, the extensions
    // screen and the start-up steps read.
    filtering::UserScriptService scripts{testsupport::quietHttp()};
    // The browser menu, open, as its sheet reads it (bound to its properties).
    chrome::BrowserMenu menu{scripts};
    QQmlEngine qml;
    std::unique_ptr<QObject> menuSheet;
    // The browser page's bars, as their views read them: the page chrome and the address bar.
    chrome::BrowserPageChromeState pageChrome{scripts};
    chrome::ModernSearchBarState addressBar{scripts};
    std::unique_ptr<QObject> bars;
    // The extensions screen, open, as it reads its state.
    accounts::BrowserSyncService sync{nullptr};
    chrome::ExtensionsPageState extensions{scripts, sync, picker};
    std::unique_ptr<QObject> extensionsScreen;
    // The pin key of the package installed into the extensions (on the first call of installedPackage).
    QString packagePinKey;
    // The media viewer, open, as its screen reads it.
    video::MediaPreviewScreenState viewer;
    // The playback options and subtitle style a viewer the rows open plays with.
    video::VideoPlaybackSettings playback;
    video::SubtitleStyleService subtitleStyle;
    std::unique_ptr<QObject> viewerScreen;
    // The start-up steps the composition root runs: the browser preferences' step over the lock
    // gate's switch, and the coordinator of links handed in from outside.
    shell::AppLockSetting lockSetting;
    shell::AppLockSetting *const programLock = std::exchange(shell::AppLockServices::current().setting, &lockSetting);
    const QScopeGuard<std::function<void()>> lockBack{[this] { shell::AppLockServices::current().setting = programLock; }};
    extensions::ExtensionThemeService extensionThemes;
    audio::AudioArtworkService catalogue{testsupport::quietHttp()};
    audio::AudioUrlService links;
    library::PlayHistoryService history{platform::PrefsStore::instance(), [] {}};
    downloads::CentralDownloadManager downloadQueue{corvane::testsupport::queueServices()};
    const app::StartupParts startParts{};
    webview::BrowserSettingsService browserSettings{platform::PrefsStore::instance()};
    app::DefaultStartupSteps steps{extensionThemes, catalogue, links, scripts, history, downloadQueue, browserSettings, testsupport::quietHttp(), testsupport::pathFfmpeg(), startParts, testsupport::quietDesktop().lifecycle, testsupport::mpvPlayers()};
    app::DefaultStartupSteps::FrameHook frames = [](std::function<void()> callback) { callback(); };
    std::unique_ptr<shell::BootstrapServices> bootstrap = app::makeDefaultBootstrapServices(scripts, downloadQueue, testsupport::quietHttp(), startParts, testsupport::quietDesktop().lifecycle, &frames);
    std::unique_ptr<QObject> shareCoordinator;
    // A tab's real view in a window, made when a row first needs a page loaded.
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<webview::QuickWebViewController> pageView;
    std::unique_ptr<QQuickItem> pageItem;
    // The saved-links screen, open over the user's one bookmark (keptBookmark).
    std::unique_ptr<downloadsui::LinkStoragePageState> savedLinks;
    int files = 0;
};

} // namespace

// Who reads each key of the preferences record outside the settings, and what it does there: each
// key with readers is set as its screen sets it and the program's own parts, installed as the
// program installs them, are looked at with it off and on (the effect tables: privacy, pages,
// downloads, menu, media). A key the record keeps only for backup and the settings screens has no
// readers and no effect row.
class PrefReadersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyKeyHasARow();
    void readersAndEffects_data();
    void readersAndEffects();
    void readersShowTheirEffect_data();
    void readersShowTheirEffect();
    void pageReadersShowTheirEffect_data();
    void pageReadersShowTheirEffect();
    void downloadReadersShowTheirEffect_data();
    void downloadReadersShowTheirEffect();
    void menuReadersShowTheirEffect_data();
    void menuReadersShowTheirEffect();
    void mediaReadersShowTheirEffect_data();
    void mediaReadersShowTheirEffect();

private:
    void showEffect();

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<platform::Paths> m_paths;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<Rig> m_rig;
};

namespace {

struct Effect;
const QHash<QString, Effect> &effects();

struct Row {
    const char *key;
    // "folder" (the key's getter is called there) or "folder:symbol" (a reader of another name), under src/.
    QList<const char *> readers;
    // "tests/settings/prefreaderstest.cpp:<the effect table's test function>"; empty for a key
    // without readers.
    const char *effect;
    // Without readers: why a key that should be read has none in this program (nothing may read it
    // while the note stands). Empty otherwise.
    const char *note = "";
};

const QList<Row> &rows()
{
    static const QList<Row> table{
        {"searchEngineId", {"navigation", "chrome"}, "tests/settings/prefreaderstest.cpp:menuReadersShowTheirEffect"},
        {"aiEnabled", {"navigation", "chrome"}, "tests/settings/prefreaderstest.cpp:menuReadersShowTheirEffect"},
        {"aiProviderId", {"assistant", "chrome:aiProvider"}, "tests/settings/prefreaderstest.cpp:menuReadersShowTheirEffect"},
        {"adBlockEnabled", {"navigation", "filtering", "chrome", "assistant"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
        {"backgroundAudioEnabled", {"webview"}, "tests/settings/prefreaderstest.cpp:mediaReadersShowTheirEffect"},
        {"pipAllSites", {}, ""},
        {"preferAudioOnly", {"quickdl"}, "tests/settings/prefreaderstest.cpp:mediaReadersShowTheirEffect"},
        {"videoAutoplayNext", {"video"}, "tests/settings/prefreaderstest.cpp:mediaReadersShowTheirEffect"},
        {"youtubeAutoplayNext", {"webview"}, "tests/settings/prefreaderstest.cpp:pageReadersShowTheirEffect"},
        {"videoBackgroundContinue", {"video"}, "tests/settings/prefreaderstest.cpp:mediaReadersShowTheirEffect"},
        {"showVideoMenu", {}, "", "the video long-press sheet it switches is not part of this program"},
        {"ytRemoveRecommendations", {"webview"}, "tests/settings/prefreaderstest.cpp:pageReadersShowTheirEffect"},
        {"ytRemoveShorts", {"webview"}, "tests/settings/prefreaderstest.cpp:pageReadersShowTheirEffect"},
        {"customAdBlockFilters", {"filtering"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
        {"adBlockFilterSubscriptions", {"filtering"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
        {"httpsOnly", {"webview"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
        {"doNotTrack", {"webview"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
        {"clearOnExit", {"downloadsui"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
        {"safeBrowsing", {}, ""},
        {"blockPopups", {"browser", "chrome", "webview"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
        {"blockMixedContent", {"webview"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
        {"lockIncognitoTabs", {"browser"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
        {"blockNotificationPrompts", {"webview"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
        {"appLockEnabled", {"app"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
        {"textZoomPercent", {"webview", "chrome", "assistant"}, "tests/settings/prefreaderstest.cpp:menuReadersShowTheirEffect"},
        {"forceDesktop", {"chrome", "webview"}, "tests/settings/prefreaderstest.cpp:pageReadersShowTheirEffect"},
        {"showFullUrl", {"chrome"}, "tests/settings/prefreaderstest.cpp:menuReadersShowTheirEffect"},
        {"forceDark", {"chrome", "webview"}, "tests/settings/prefreaderstest.cpp:pageReadersShowTheirEffect"},
        {"forceDarkMode", {"webview"}, "tests/settings/prefreaderstest.cpp:pageReadersShowTheirEffect"},
        {"forceDarkDimMedia", {"webview"}, "tests/settings/prefreaderstest.cpp:pageReadersShowTheirEffect"},
        {"forceDarkExcludedSites", {"webview:isForceDarkExcluded"}, "tests/settings/prefreaderstest.cpp:pageReadersShowTheirEffect"},
        {"showImages", {"webview"}, "tests/settings/prefreaderstest.cpp:pageReadersShowTheirEffect"},
        {"smoothScrolling", {"webview"}, "tests/settings/prefreaderstest.cpp:pageReadersShowTheirEffect"},
        {"openSharedUrlsDirectly", {"desktop", "app"}, "tests/settings/prefreaderstest.cpp:pageReadersShowTheirEffect"},
        {"includeBookmarksInSavedLinks", {"downloadsui"}, "tests/settings/prefreaderstest.cpp:downloadReadersShowTheirEffect"},
        {"savedLinksBookmarkUrls", {"downloadsui"}, "tests/settings/prefreaderstest.cpp:downloadReadersShowTheirEffect"},
        {"autoOpenDownloads", {"downloads"}, "tests/settings/prefreaderstest.cpp:downloadReadersShowTheirEffect"},
        {"askDownloadPath", {}, ""},
        {"downloadOnWifiOnly", {"downloads"}, "tests/settings/prefreaderstest.cpp:downloadReadersShowTheirEffect"},
        {"saveMediaToPhotos", {}, ""},
        {"strictDownloadsEnabled", {"media"}, "tests/settings/prefreaderstest.cpp:downloadReadersShowTheirEffect"},
        {"imageLongPressAutoSave", {}, ""},
        {"passwordManager", {"accounts"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
        {"savePasswords", {"accounts"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
        {"bottomNavEnabled", {}, ""},
        {"translateEngine", {}, ""},
        {"quickActionIds", {"chrome"}, "tests/settings/prefreaderstest.cpp:menuReadersShowTheirEffect"},
        {"menuTileIds", {"chrome"}, "tests/settings/prefreaderstest.cpp:menuReadersShowTheirEffect"},
        {"topBarActions", {"chrome"}, "tests/settings/prefreaderstest.cpp:menuReadersShowTheirEffect"},
        {"bottomNavActions", {"chrome"}, "tests/settings/prefreaderstest.cpp:menuReadersShowTheirEffect"},
        {"pinnedExtensionIds", {"chrome"}, "tests/settings/prefreaderstest.cpp:menuReadersShowTheirEffect"},
        {"urlPillFlex", {}, ""},
        {"compactUrlBar", {}, ""},
        {"menuPlacement", {"chrome"}, "tests/settings/prefreaderstest.cpp:menuReadersShowTheirEffect"},
        {"developerExtensionsEnabled", {"chrome"}, "tests/settings/prefreaderstest.cpp:menuReadersShowTheirEffect"},
        {"bottomNavSearchField", {}, ""},
        {"musicLookups", {"audio"}, "tests/settings/prefreaderstest.cpp:readersShowTheirEffect"},
    };
    return table;
}

QString sourceRoot()
{
    return QStringLiteral(CORVANE_SOURCE_DIR);
}

// The program's sources by folder under src/ (C++ and QML), line comments taken out.
const QHash<QString, QStringList> &sourcesByFolder()
{
    static const QHash<QString, QStringList> sources = [] {
        QHash<QString, QStringList> byFolder;
        const QString src = sourceRoot() + QStringLiteral("/src/");
        static const QRegularExpression lineComment(QStringLiteral("(^|\\s)//[^\\n]*"));
        QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString folder = path.mid(src.size()).section(QLatin1Char('/'), 0, 0);
            byFolder[folder].append(QString::fromUtf8(file.readAll()).remove(lineComment));
        }
        return byFolder;
    }();
    return sources;
}

bool folderReads(const QString &folder, const QRegularExpression &reader)
{
    const QStringList files = sourcesByFolder().value(folder);
    return std::any_of(files.cbegin(), files.cend(), [&reader](const QString &text) { return text.contains(reader); });
}

QRegularExpression getterCall(const QString &key)
{
    // A C++ call of the getter or a QML read of the property.
    return QRegularExpression(QStringLiteral("(\\.|->)%1\\s*\\(\\s*\\)|\\.%1\\b(?!\\s*[:(])").arg(key));
}

} // namespace

void PrefReadersTest::initTestCase()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_paths = std::make_unique<platform::Paths>(m_root->path());
    platform::Paths::setInstance(m_paths.get());
    m_prefs = std::make_unique<platform::PrefsStore>();
    platform::PrefsStore::setInstance(m_prefs.get());
    BrowserPrefs::instance().initialize();
    m_rig = std::make_unique<Rig>(m_root->path(), *m_paths, *m_prefs);
}

namespace {

// What a reader does with the stored value, read where the program reads it.
using Observe = std::function<QString(Rig &rig)>;

QString yesNo(bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); }

// Whether the page script the program runs at document creation holds piece.
QString privacyScriptHolds(const QString &piece)
{
    webview::PrivacyScriptsService scripts(webview::PrivacyScriptsService::browserPrefsRecord());
    const QString script = QCoro::waitFor(scripts.buildEarlyScript());
    return QStringLiteral("in the page script %1").arg(yesNo(script.contains(piece)));
}

// Whether one of the scripts a view gives each new document holds piece.
bool viewScriptsHold(const webview::QuickWebViewController &view, const QString &piece)
{
    for (int i = 0; i < view.scriptCount(); ++i) {
        if (view.scriptAt(i).sourceCode().contains(piece))
            return true;
    }
    return false;
}

// What a view answers, for the tab open since before the switch changed and for a tab made after it
// (and given what every tab gets beside the host's own, the login autofill, as the browser page does).
QString openAndNewView(Rig &rig, const std::function<QString(webview::QuickWebViewController &)> &read)
{
    const std::unique_ptr<webview::QuickWebViewController> fresh(rig.views.createController(QStringLiteral("new"), false));
    rig.autofill.attach(fresh.get(), false);
    return QStringLiteral("open tab ") + read(*rig.openView) + QStringLiteral(", new tab ") + read(*fresh);
}

// Whether the tabs' pages catch the sign-ins the user submits there (to offer to save them).
QString signInsCaught(Rig &rig)
{
    return openAndNewView(rig, [](webview::QuickWebViewController &view) {
        return QStringLiteral("sign-ins caught %1").arg(yesNo(viewScriptsHold(view, QStringLiteral("__cvCredentialCaptureV1"))));
    });
}

// The style the next page of a new tab gets at a site address, as its view is told before it loads.
QString forcedStyleOfTheNextPage(Rig &rig, const QString &piece)
{
    const std::unique_ptr<webview::QuickWebViewController> view(rig.views.createController(QStringLiteral("dark"), false));
    if (!view->handleNavigationRequest(QUrl(QStringLiteral("https://example.org/")), true,
                                       int(QWebEngineNavigationRequest::TypedNavigation)))
        return QStringLiteral("navigation refused");
    const bool styled = viewScriptsHold(*view, QStringLiteral("corvane-force-dark"));
    return QStringLiteral("styled %1, %2 %3").arg(yesNo(styled), piece, yesNo(styled && viewScriptsHold(*view, piece)));
}

// A run of the program's end: the ordinary profile's folders hold site data, the session its tabs;
// the quit is the one the program makes.
QString endOfRun(Rig &rig)
{
    const QQuickWebEngineProfile *engine = rig.profiles.ordinary()->engineProfile();
    const QString storage = engine->persistentStoragePath();
    const bool onDisk = !engine->isOffTheRecord() && storage.startsWith(rig.root);
    QDir().mkpath(storage + QStringLiteral("/Local Storage"));
    QFile site(storage + QStringLiteral("/Local Storage/000003.log"));
    if (!site.open(QIODevice::WriteOnly) || site.write("value") != 5)
        return QStringLiteral("site data not writable");
    site.close();
    platform::PrefsStore &prefs = platform::PrefsStore::instance();
    prefs.setString(QStringLiteral("browser_tabs"), QStringLiteral("[{\"url\":\"https://example.org/\"}]"));
    const downloadsui::StorageCleaner cleaner({.storage = rig.storage, .deleteAllCookies = [] {}, .clearHistory = [] {}});
    bool tabsKept = false;
    {
        const downloadsui::ProfileFolders folders{.siteData = {storage},
                                                  .cache = {engine->cachePath()},
                                                  .sessionFolders = {},
                                                  .sessionKeys = {QStringLiteral("browser_tabs")}};
        downloadsui::ExitCleanUp::beginRun(prefs, folders);
        downloadsui::ExitCleanUp run(prefs, folders, cleaner);
        run.quit();
        tabsKept = prefs.contains(QStringLiteral("browser_tabs"));
    }
    return QStringLiteral("profile on disk %1, site data kept %2, tabs kept at the quit %3 and after it %4")
        .arg(yesNo(onDisk), yesNo(QFileInfo::exists(site.fileName())), yesNo(tabsKept),
             yesNo(prefs.contains(QStringLiteral("browser_tabs"))));
}

// Whether the saved-links screen lists the user's bookmark among the saved links, on the screen
// open since before the setting changed and on one opened after it.
QString savedLinksListTheBookmark(Rig &rig)
{
    const auto lists = [](const downloadsui::LinkStoragePageState &screen) {
        const QVariantList links = screen.visibleLinks();
        return yesNo(std::any_of(links.cbegin(), links.cend(), [](const QVariant &link) {
            return link.toMap().value(QStringLiteral("url")).toString() == keptBookmark;
        }));
    };
    const downloadsui::LinkStoragePageState opened;
    return QStringLiteral("open screen %1, new screen %2").arg(lists(*rig.savedLinks), lists(opened));
}

// What the open menu's sheet shows, read through its bindings.
QString menuSheetShows(Rig &rig, const char *property)
{
    if (!rig.menuSheet)
        return QStringLiteral("no menu sheet");
    return QStringLiteral("%1 %2").arg(QLatin1StringView(property), rig.menuSheet->property(property).toString());
}

// The JSON of expression run in the page of view, or "<no answer>" when none comes within 10 s.
QString evaluate(webview::QuickWebViewController &view, const QString &expression)
{
    QFuture<webview::ScriptResult> result = view.runScript(expression);
    QFutureWatcher<webview::ScriptResult> watcher;
    QSignalSpy done(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(result);
    if (!result.isFinished())
        done.wait(10000);
    return result.isFinished() && result.result().ok ? result.result().json : QStringLiteral("<no answer>");
}

// A site's page shown in a tab's real view since before the setting changed (loaded once, on the
// first call); null when it cannot be shown.
webview::QuickWebViewController *shownPage(Rig &rig)
{
    if (rig.pageView)
        return rig.pageView.get();
    rig.qml.addImportPath(QStringLiteral("qrc:/"));
    rig.window = std::make_unique<QQuickWindow>();
    rig.window->resize(800, 600);
    rig.window->show();
    if (!QTest::qWaitForWindowExposed(rig.window.get()))
        return nullptr;
    rig.pageView.reset(rig.views.createController(QStringLiteral("page"), false));
    QQmlComponent component(&rig.qml);
    component.setData("import QtQuick\nimport Corvane.Webview\nTabWebView { width: 800; height: 600 }\n",
                      QUrl(QStringLiteral("qrc:/test/TabWebView.qml")));
    rig.pageItem.reset(qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{QStringLiteral("controller"), QVariant::fromValue<QObject *>(rig.pageView.get())}})));
    if (!rig.pageItem) {
        qWarning() << component.errors();
        return nullptr;
    }
    rig.pageItem->setParentItem(rig.window->contentItem());
    QSignalSpy finished(rig.pageView.get(), &webview::IWebViewController::pageFinished);
    rig.pageView->loadHtml(QStringLiteral("<html><body>site</body></html>"), QUrl(QStringLiteral("https://example.org/")));
    return finished.wait(20000) ? rig.pageView.get() : nullptr;
}

// Whether a page of the video site playing sound goes on playing once the program goes to the
// background (its own player, started by the page; in a tab's real view beside the shown page).
QString videoSiteSoundInTheBackground(Rig &rig)
{
    if (!shownPage(rig))
        return QStringLiteral("no window");
    // Ten seconds of 8 kHz silence, looping.
    const int samples = 80000;
    QByteArray wav("RIFF");
    const auto le32 = [&wav](quint32 v) { for (int i = 0; i < 4; ++i) wav.append(char((v >> (8 * i)) & 0xff)); };
    const auto le16 = [&wav](quint16 v) { wav.append(char(v & 0xff)).append(char(v >> 8)); };
    le32(36 + samples);
    wav.append("WAVEfmt ");
    le32(16);
    le16(1);
    le16(1);
    le32(8000);
    le32(8000);
    le16(1);
    le16(8);
    wav.append("data");
    le32(samples);
    wav.append(QByteArray(samples, char(0x80)));
    const std::unique_ptr<webview::QuickWebViewController> view(rig.views.createController(QStringLiteral("site"), false));
    QQmlComponent component(&rig.qml);
    component.setData("import QtQuick\nimport Corvane.Webview\nTabWebView { width: 400; height: 300 }\n",
                      QUrl(QStringLiteral("qrc:/test/SiteView.qml")));
    const std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{QStringLiteral("controller"), QVariant::fromValue<QObject *>(view.get())}})));
    if (!item || !view->viewItem())
        return QStringLiteral("no view");
    item->setParentItem(rig.window->contentItem());
    // The page starts its own player without a press.
    view->viewItem()->property("settings").value<QObject *>()->setProperty("playbackRequiresUserGesture", false);
    QSignalSpy finished(view.get(), &webview::IWebViewController::pageFinished);
    view->loadHtml(QStringLiteral("<html><body><audio id=\"a\" src=\"data:audio/wav;base64,%1\" loop></audio>"
                                  "<script>document.getElementById('a').play();</script></body></html>")
                       .arg(QString::fromLatin1(wav.toBase64())),
                   QUrl(QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk")));
    if (!finished.wait(20000))
        return QStringLiteral("page not loaded");
    const QString playing = QStringLiteral("(function(){var a=document.getElementById('a');return !a.paused&&a.currentTime>0;})()");
    if (!QTest::qWaitFor([&] { return evaluate(*view, playing) == QLatin1StringView("true"); }, 15000))
        return QStringLiteral("never played");
    rig.lifecycle.setState(false, true);
    // A pause would be sent before this question, so a page that keeps playing had its chance to stop.
    const QString paused = evaluate(*view, QStringLiteral("document.getElementById('a').paused"));
    rig.lifecycle.setState(true, false);
    return QStringLiteral("plays on in the background %1").arg(yesNo(paused == QLatin1StringView("false")));
}

// What the browser page's bars show, read through their bindings; the search logo by the names of
// the engines and answer providers whose picture it is (one letter's tile may stand for two).
QString barsShow(Rig &rig, const char *property)
{
    if (!rig.bars)
        return QStringLiteral("no bars");
    QString value = rig.bars->property(property).toString();
    if (QLatin1StringView(property) == QLatin1StringView("logo")) {
        QStringList names;
        for (const settings::SearchEngine &engine : settings::SearchEngine::builtIn()) {
            if (engine.faviconUrl == value)
                names.append(engine.name);
        }
        for (const settings::AiProvider &provider : settings::AiProvider::builtIn()) {
            if (provider.faviconUrl == value)
                names.append(provider.name);
        }
        value = names.join(QLatin1Char('|'));
    }
    return QStringLiteral("%1 %2").arg(QLatin1StringView(property), value);
}

// A small signed package installed into the extensions as the store installs one (once); the pin
// key of its card on the open extensions screen, empty when it did not install.
QString installedPackage(Rig &rig)
{
    if (!rig.packagePinKey.isEmpty())
        return rig.packagePinKey;
    const filteringtest::SigningKey key = filteringtest::makeSigningKey();
    const QJsonObject manifest{{QStringLiteral("manifest_version"), 3},
                               {QStringLiteral("name"), QStringLiteral("Pinned")},
                               {QStringLiteral("version"), QStringLiteral("1.0")},
                               {QStringLiteral("content_scripts"),
                                QJsonArray{QJsonObject{{QStringLiteral("matches"), QJsonArray{QStringLiteral("https://example.org/*")}},
                                                       {QStringLiteral("js"), QJsonArray{QStringLiteral("c.js")}}}}}};
    const filtering::InstallResult result = QCoro::waitFor(rig.scripts.installFromCrxBytes(
        filteringtest::crx3Of(filteringtest::packageOf(manifest, {{QStringLiteral("c.js"), QByteArrayLiteral("void 0;")}}), key), std::nullopt,
        QStringLiteral("https://store.test/detail/") + key.extensionId));
    if (!result) {
        qWarning() << "package not installed:" << result.error().key << result.error().detail;
        return {};
    }
    for (const QVariant &card : rig.extensions.cards()) {
        if (card.toMap().value(QStringLiteral("name")) == QLatin1StringView("Pinned"))
            rig.packagePinKey = card.toMap().value(QStringLiteral("pinKey")).toString();
    }
    return rig.packagePinKey;
}

// Which table of readersShowTheirEffect's kind shows a key.
enum class Group { Privacy,
                   Pages,
                   Downloads,
                   Menu,
                   Media };

struct Effect {
    Group group;
    BrowserPrefs::Setting setting;
    Observe observe;
    const char *whenOff;
    const char *whenOn;
    // The two values the row sets in turn (first, second, first); a switch is off then on.
    QVariant off = false;
    QVariant on = true;
    // A setting the row's setting works under, held at the given value for the row.
    std::optional<std::pair<BrowserPrefs::Setting, QVariant>> under = std::nullopt;
    // The second value when it is known only once the rig holds it (over on).
    std::function<QVariant(Rig &)> onOf = {};
};

QString bothProfiles(Rig &rig, const std::function<QString(const webview::WebProfile &)> &read)
{
    return read(*rig.profiles.ordinary()) + QStringLiteral(" / ") + read(*rig.profiles.offTheRecord());
}

const QHash<QString, Effect> &effects()
{
    using S = BrowserPrefs::Setting;
    static const QHash<QString, Effect> table{
        // What the safety and privacy screens switch.
        {QStringLiteral("clearOnExit"),
         {Group::Privacy, S::ClearOnExit, endOfRun,
          "profile on disk yes, site data kept yes, tabs kept at the quit yes and after it yes",
          "profile on disk yes, site data kept no, tabs kept at the quit no and after it no"}},
        {QStringLiteral("doNotTrack"),
         {Group::Privacy, S::DoNotTrack,
          [](Rig &) { return privacyScriptHolds(webview::PrivacyScriptsService::privacySignalPiece()); },
          "in the page script no", "in the page script yes"}},
        {QStringLiteral("blockNotificationPrompts"),
         {Group::Privacy, S::BlockNotificationPrompts,
          [](Rig &) { return privacyScriptHolds(webview::PrivacyScriptsService::quietPromptsPiece()); },
          "in the page script no", "in the page script yes"}},
        {QStringLiteral("httpsOnly"),
         {Group::Privacy, S::HttpsOnly,
          [](Rig &rig) { return bothProfiles(rig, [](const webview::WebProfile &w) { return yesNo(w.interceptor()->httpsOnly()); }); },
          "no / no", "yes / yes"}},
        {QStringLiteral("blockMixedContent"),
         {Group::Privacy, S::BlockMixedContent,
          [](Rig &rig) { return bothProfiles(rig, [](const webview::WebProfile &w) { return yesNo(w.insecureContentAllowed()); }); },
          "yes / yes", "no / no"}},
        {QStringLiteral("passwordManager"),
         {Group::Privacy, S::PasswordManager,
          signInsCaught,
          "open tab sign-ins caught no, new tab sign-ins caught no", "open tab sign-ins caught yes, new tab sign-ins caught yes"}},
        {QStringLiteral("savePasswords"),
         {Group::Privacy, S::SavePasswords,
          signInsCaught,
          "open tab sign-ins caught no, new tab sign-ins caught no", "open tab sign-ins caught yes, new tab sign-ins caught yes"}},
        {QStringLiteral("blockPopups"),
         {Group::Privacy, S::BlockPopups,
          [](Rig &rig) {
              // What the shown page's window.open is told of the rules (the page's own shim reads it).
              webview::QuickWebViewController *page = shownPage(rig);
              return page ? QStringLiteral("the page's pop-ups %1").arg(evaluate(*page, QStringLiteral("window.__cvSitePermPopups")))
                          : QStringLiteral("no page shown");
          },
          "the page's pop-ups \"allow\"", "the page's pop-ups \"ask\""}},
        {QStringLiteral("lockIncognitoTabs"),
         {Group::Privacy, S::LockIncognitoTabs,
          [](Rig &rig) {
              // A browser page reports its private tab, as it does at every change of its tabs.
              const QObject page;
              rig.browser->lockedPrivateTabs.setOpenTabs(&page, {{QStringLiteral("https://example.org/private"), QStringLiteral("Private")}});
              const QString inFolder = yesNo(!rig.browser->lockedPrivateTabs.tabs().isEmpty());
              const QString stored = yesNo(rig.secrets.entries().value(QString(browser::LockedPrivateTabs::kKey)).contains(QStringLiteral("/private")));
              rig.browser->lockedPrivateTabs.pageClosed(&page);
              return QStringLiteral("in the locked folder %1, stored %2").arg(inFolder, stored);
          },
          "in the locked folder no, stored no", "in the locked folder yes, stored yes"}},
        {QStringLiteral("adBlockEnabled"),
         {Group::Privacy, S::AdBlockEnabled,
          [](Rig &) {
              const filtering::AdFilterService filters{testsupport::quietHttp()};
              return QStringLiteral("blocking %1").arg(yesNo(filters.blockingEnabled()));
          },
          "blocking no", "blocking yes"}},
        {QStringLiteral("customAdBlockFilters"),
         {Group::Privacy, S::CustomAdBlockFilters,
          [](Rig &rig) {
              if (!rig.filtersRebuilt())
                  return QStringLiteral("filters not rebuilt");
              return QStringLiteral("hidden on the site %1")
                  .arg(yesNo(rig.filters.cosmeticHostCssFor(QStringLiteral("example.org")).contains(QStringLiteral(".sponsored-box"))));
          },
          "hidden on the site no", "hidden on the site yes", QStringList{},
          QStringList{QStringLiteral("example.org##.sponsored-box")}}},
        {QStringLiteral("adBlockFilterSubscriptions"),
         {Group::Privacy, S::AdBlockFilterSubscriptions,
          [](Rig &) {
              // The filters of the next start, which read the stored lists once.
              filtering::AdFilterService next{testsupport::quietHttp()};
              QCoro::waitFor(next.initialize());
              const QList<filtering::FilterSubscription> lists = next.subscriptions();
              return QStringLiteral("the next start filters with it %1").arg(yesNo(std::any_of(lists.cbegin(), lists.cend(), [](const auto &list) {
                  return list.url == QLatin1StringView("https://lists.example/extra.txt") && list.enabled;
              })));
          },
          "the next start filters with it no", "the next start filters with it yes", QStringList{},
          QStringList{QStringLiteral("https://lists.example/extra.txt")}}},
        {QStringLiteral("musicLookups"),
         {Group::Privacy, S::MusicLookups,
          [](Rig &) {
              audio::followMusicLookupsSetting();
              return QStringLiteral("song lookups %1").arg(yesNo(audio::MusicLookups::allowed()));
          },
          "song lookups no", "song lookups yes"}},
        // What the pages look like and do: the views the program makes for its tabs.
        {QStringLiteral("forceDesktop"),
         {Group::Pages, S::ForceDesktop,
          [](Rig &rig) {
              return bothProfiles(rig, [](const webview::WebProfile &w) {
                  const QString agent = w.engineProfile()->httpUserAgent();
                  return QStringLiteral("desktop agent %1").arg(yesNo(agent.contains(QStringLiteral("Windows NT 10.0"))));
              });
          },
          "desktop agent no / desktop agent no", "desktop agent yes / desktop agent yes"}},
        {QStringLiteral("showImages"),
         {Group::Pages, S::ShowImages,
          [](Rig &rig) {
              return openAndNewView(rig, [](webview::QuickWebViewController &view) {
                  return QStringLiteral("pictures %1").arg(yesNo(view.autoLoadImages()));
              });
          },
          "open tab pictures no, new tab pictures no", "open tab pictures yes, new tab pictures yes"}},
        {QStringLiteral("smoothScrolling"),
         {Group::Pages, S::SmoothScrolling,
          [](Rig &rig) {
              return openAndNewView(rig, [](webview::QuickWebViewController &view) {
                  return QStringLiteral("glides %1").arg(yesNo(viewScriptsHold(view, QStringLiteral("scroll-behavior:smooth"))));
              });
          },
          "open tab glides no, new tab glides no", "open tab glides yes, new tab glides yes"}},
        {QStringLiteral("ytRemoveShorts"),
         {Group::Pages, S::YtRemoveShorts,
          [](Rig &rig) {
              return openAndNewView(rig, [](webview::QuickWebViewController &view) {
                  return QStringLiteral("shorts removed %1").arg(yesNo(viewScriptsHold(view, QStringLiteral("\"removeShorts\":true"))));
              });
          },
          "open tab shorts removed no, new tab shorts removed no", "open tab shorts removed yes, new tab shorts removed yes"}},
        {QStringLiteral("ytRemoveRecommendations"),
         {Group::Pages, S::YtRemoveRecommendations,
          [](Rig &rig) {
              return openAndNewView(rig, [](webview::QuickWebViewController &view) {
                  return QStringLiteral("up next removed %1")
                      .arg(yesNo(viewScriptsHold(view, QStringLiteral("\"removeRecommendations\":true"))));
              });
          },
          "open tab up next removed no, new tab up next removed no", "open tab up next removed yes, new tab up next removed yes"}},
        {QStringLiteral("youtubeAutoplayNext"),
         {Group::Pages, S::YoutubeAutoplayNext,
          [](Rig &rig) {
              return openAndNewView(rig, [](webview::QuickWebViewController &view) {
                  return QStringLiteral("site autoplay %1").arg(yesNo(viewScriptsHold(view, QStringLiteral("\"autoplayNext\":true"))));
              });
          },
          "open tab site autoplay no, new tab site autoplay no", "open tab site autoplay yes, new tab site autoplay yes"}},
        {QStringLiteral("forceDark"),
         {Group::Pages, S::ForceDark, [](Rig &rig) { return forcedStyleOfTheNextPage(rig, QStringLiteral("invert(1)")); },
          "styled no, invert(1) no", "styled yes, invert(1) yes"}},
        {QStringLiteral("forceDarkDimMedia"),
         {Group::Pages, S::ForceDarkDimMedia, [](Rig &rig) { return forcedStyleOfTheNextPage(rig, QStringLiteral("brightness(0.7)")); },
          "styled yes, brightness(0.7) no", "styled yes, brightness(0.7) yes", false, true, std::pair{S::ForceDark, QVariant(true)}}},
        {QStringLiteral("forceDarkMode"),
         {Group::Pages, S::ForceDarkMode, [](Rig &rig) { return forcedStyleOfTheNextPage(rig, QStringLiteral("background-color:#000")); },
          "styled yes, background-color:#000 no", "styled yes, background-color:#000 yes", QStringLiteral("balanced"),
          QStringLiteral("deep"), std::pair{S::ForceDark, QVariant(true)}}},
        {QStringLiteral("forceDarkExcludedSites"),
         {Group::Pages, S::ForceDarkExcludedSites, [](Rig &rig) { return forcedStyleOfTheNextPage(rig, QStringLiteral("invert(1)")); },
          "styled yes, invert(1) yes", "styled no, invert(1) no", QStringList{}, QStringList{QStringLiteral("example.org")}, std::pair{S::ForceDark, QVariant(true)}}},
        // What the program's start-up steps wire to the record.
        {QStringLiteral("appLockEnabled"),
         {Group::Privacy, S::AppLockEnabled,
          [](Rig &rig) { return QStringLiteral("the lock gate's switch %1").arg(yesNo(rig.lockSetting.enabled())); },
          "the lock gate's switch no", "the lock gate's switch yes"}},
        {QStringLiteral("openSharedUrlsDirectly"),
         {Group::Pages, S::OpenSharedUrlsDirectly,
          [](Rig &rig) {
              // The program started with an address, while the browser's navigator is there: the
              // start-up step that hands it to the coordinator.
              if (!rig.shareCoordinator)
                  return QStringLiteral("no coordinator");
              navigation::BrowserSession &session = navigation::BrowserSession::instance();
              session.attachNavigator();
              QSignalSpy pages(&session, &navigation::BrowserSession::browserRequested);
              rig.bootstrap->openLaunchPage(rig.shareCoordinator.get(), {QStringLiteral("https://shared.example/page-%1").arg(rig.files++)});
              session.detachNavigator();
              return QStringLiteral("the start address opens as a page %1").arg(yesNo(!pages.isEmpty()));
          },
          "the start address opens as a page no", "the start address opens as a page yes"}},
        // What happens to the user's files and saved links.
        {QStringLiteral("autoOpenDownloads"),
         {Group::Downloads, S::AutoOpenDownloads,
          [](Rig &rig) {
              // A finished file handed to the queue, as a saved export is.
              const QString path = rig.root + QStringLiteral("/finished-%1.txt").arg(rig.files++);
              QFile file(path);
              if (!file.open(QIODevice::WriteOnly) || file.write("text") != 4)
                  return QStringLiteral("file not writable");
              file.close();
              const qsizetype before = rig.launcher.launched.size();
              rig.downloads->queue->recordCompleted(QFileInfo(path).fileName(), QStringLiteral("document"), path);
              return QStringLiteral("opened %1").arg(yesNo(rig.launcher.launched.size() > before));
          },
          "opened no", "opened yes"}},
        {QStringLiteral("downloadOnWifiOnly"),
         {Group::Downloads, S::DownloadOnWifiOnly,
          [](Rig &rig) {
              // A file asked for while the machine's link is a cellular one.
              rig.linkMedium = QNetworkInformation::TransportMedium::Cellular;
              const auto systemLink = qScopeGuard([&rig] { rig.linkMedium.reset(); });
              const QString id = rig.downloads->queue->startDownload(QStringLiteral("held-%1.bin").arg(rig.files++), QStringLiteral("file"),
                                                                     QStringLiteral("http://127.0.0.1:9/held.bin"));
              const auto status = [&rig, &id] {
                  const std::optional<downloads::DownloadTask> task = rig.downloads->queue->taskById(id);
                  return task ? task->status : downloads::DownloadStatus::Queued;
              };
              if (!QTest::qWaitFor([&status] { return status() != downloads::DownloadStatus::Queued; }))
                  return QStringLiteral("never left the queue");
              const std::optional<downloads::DownloadTask> task = rig.downloads->queue->taskById(id);
              const bool held = task && task->status == downloads::DownloadStatus::Paused
                                && task->errorMessage.value_or(QString()) == downloads::Failures::kWaitingForWifi;
              rig.downloads->queue->removeTask(id);
              return QStringLiteral("held for Wi-Fi %1").arg(yesNo(held));
          },
          "held for Wi-Fi no", "held for Wi-Fi yes"}},
        {QStringLiteral("includeBookmarksInSavedLinks"),
         {Group::Downloads, S::IncludeBookmarksInSavedLinks, savedLinksListTheBookmark, "open screen no, new screen no",
          "open screen yes, new screen yes", false, true, std::pair{S::SavedLinksBookmarkUrls, QVariant(QStringList{keptBookmark})}}},
        {QStringLiteral("savedLinksBookmarkUrls"),
         {Group::Downloads, S::SavedLinksBookmarkUrls, savedLinksListTheBookmark, "open screen no, new screen no",
          "open screen yes, new screen yes", QStringList{}, QStringList{keptBookmark},
          std::pair{S::IncludeBookmarksInSavedLinks, QVariant(true)}}},
        {QStringLiteral("strictDownloadsEnabled"),
         {Group::Downloads, S::StrictDownloadsEnabled,
          [](Rig &rig) {
              // A site starts a download by itself (no press of the user's reached the tab).
              media::PageDownloadCoordinator page(rig.media->pageServices);
              page.requestSiteDownload(QUrl(QStringLiteral("http://127.0.0.1:9/file.bin")), QStringLiteral("file.bin"),
                                       {.view = nullptr, .tabId = QStringLiteral("open"), .pageUrl = QUrl(QStringLiteral("https://files.example/")), .isPrivate = false});
              const bool asked = page.strictPromptShown() && page.strictHost() == QLatin1StringView("files.example");
              if (page.strictPromptShown())
                  page.answerStrictPrompt(false, false);
              return QStringLiteral("the user asked %1").arg(yesNo(asked));
          },
          "the user asked no", "the user asked yes"}},
        // The browser's menu, as its open sheet shows it.
        {QStringLiteral("quickActionIds"),
         {Group::Menu, S::QuickActionIds, [](Rig &rig) { return menuSheetShows(rig, "strip"); }, "strip back,forward",
          "strip back,forward,reload", QStringList{QStringLiteral("back"), QStringLiteral("forward")},
          QStringList{QStringLiteral("back"), QStringLiteral("forward"), QStringLiteral("reload")}}},
        {QStringLiteral("menuTileIds"),
         {Group::Menu, S::MenuTileIds, [](Rig &rig) { return menuSheetShows(rig, "tiles"); }, "tiles history,settings",
          "tiles bookmarks,history,settings", QStringList{QStringLiteral("history"), QStringLiteral("settings")},
          QStringList{QStringLiteral("bookmarks"), QStringLiteral("history"), QStringLiteral("settings")}}},
        {QStringLiteral("textZoomPercent"),
         {Group::Menu, S::TextZoomPercent, [](Rig &rig) { return menuSheetShows(rig, "zoom"); }, "zoom 100", "zoom 130", 100, 130}},
        {QStringLiteral("menuPlacement"),
         {Group::Menu, S::MenuPlacement,
          [](Rig &) { return QStringLiteral("side drawer in a narrow window %1").arg(yesNo(chrome::BrowserMenu::usesSidePanel(400, 800))); },
          "side drawer in a narrow window no", "side drawer in a narrow window yes", QStringLiteral("bottom_sheet"),
          QStringLiteral("side_drawer")}},
        // The browser page's bars.
        {QStringLiteral("topBarActions"),
         {Group::Menu, S::TopBarActions, [](Rig &rig) { return barsShow(rig, "toolbar"); }, "toolbar app_home,url_bar,tabs",
          "toolbar app_home,url_bar,tabs,downloads", QStringList{QStringLiteral("app_home"), QStringLiteral("url_bar"), QStringLiteral("tabs")},
          QStringList{QStringLiteral("app_home"), QStringLiteral("url_bar"), QStringLiteral("tabs"), QStringLiteral("downloads")}}},
        {QStringLiteral("bottomNavActions"),
         {Group::Menu, S::BottomNavActions, [](Rig &rig) { return barsShow(rig, "bottom"); }, "bottom back,menu", "bottom back,tabs,menu",
          QStringList{QStringLiteral("back"), QStringLiteral("menu")},
          QStringList{QStringLiteral("back"), QStringLiteral("tabs"), QStringLiteral("menu")}}},
        {QStringLiteral("searchEngineId"),
         {Group::Menu, S::SearchEngineId, [](Rig &rig) { return barsShow(rig, "logo"); }, "logo Google|Gemini", "logo DuckDuckGo",
          QStringLiteral("google"), QStringLiteral("duckduckgo")}},
        {QStringLiteral("aiEnabled"),
         {Group::Menu, S::AiEnabled, [](Rig &rig) { return barsShow(rig, "logo"); }, "logo Google|Gemini", "logo Perplexity|Phind"}},
        {QStringLiteral("aiProviderId"),
         {Group::Menu, S::AiProviderId, [](Rig &rig) { return barsShow(rig, "logo"); }, "logo Perplexity|Phind", "logo ChatGPT|Claude|Copilot",
          QStringLiteral("perplexity"), QStringLiteral("chatgpt"), std::pair{S::AiEnabled, QVariant(true)}}},
        {QStringLiteral("showFullUrl"),
         {Group::Menu, S::ShowFullUrl, [](Rig &rig) { return barsShow(rig, "address"); }, "address example.org",
          "address https://www.example.org/path?q=1"}},
        {QStringLiteral("developerExtensionsEnabled"),
         {Group::Menu, S::DeveloperExtensionsEnabled,
          [](Rig &rig) {
              return rig.extensionsScreen
                         ? QStringLiteral("developer mode %1").arg(yesNo(rig.extensionsScreen->property("developer").toBool()))
                         : QStringLiteral("no extensions screen");
          },
          "developer mode no", "developer mode yes"}},
        {QStringLiteral("pinnedExtensionIds"),
         {Group::Menu, S::PinnedExtensionIds,
          [](Rig &rig) {
              const QString key = installedPackage(rig);
              if (key.isEmpty() || !rig.extensionsScreen)
                  return QStringLiteral("no package installed");
              // The package's card on the open extensions screen.
              bool pinned = false;
              for (const QVariant &card : rig.extensions.cards()) {
                  if (card.toMap().value(QStringLiteral("pinKey")) == key)
                      pinned = card.toMap().value(QStringLiteral("pinned")).toBool();
              }
              return QStringLiteral("the package's card pinned %1").arg(yesNo(pinned));
          },
          "the package's card pinned no", "the package's card pinned yes", QStringList{}, QVariant(), std::nullopt,
          [](Rig &rig) { return QVariant(QStringList{installedPackage(rig)}); }}},
        // The media viewer.
        {QStringLiteral("videoAutoplayNext"),
         {Group::Media, S::VideoAutoplayNext,
          [](Rig &rig) {
              return rig.viewerScreen ? QStringLiteral("goes on to the next %1").arg(yesNo(rig.viewerScreen->property("autoNext").toBool()))
                                      : QStringLiteral("no viewer");
          },
          "goes on to the next no", "goes on to the next yes"}},
        {QStringLiteral("backgroundAudioEnabled"),
         {Group::Media, S::BackgroundAudioEnabled, videoSiteSoundInTheBackground, "plays on in the background no",
          "plays on in the background yes"}},
        {QStringLiteral("videoBackgroundContinue"),
         {Group::Media, S::VideoBackgroundContinue,
          [](Rig &rig) {
              // A video opened in the media viewer, played by the program's stand-in player.
              const QString path = rig.root + QStringLiteral("/clip-%1.mp4").arg(rig.files++);
              QFile clip(path);
              if (!clip.open(QIODevice::WriteOnly) || clip.write("clip") != 4)
                  return QStringLiteral("file not writable");
              clip.close();
              video::MediaPreviewScreenState::Services services;
              services.createPlayer = platform::FakeMediaPlayer::videoFactory(std::make_shared<platform::FakeMediaPlayer::Script>(), nullptr);
              services.showMessage = [](const QString &, int) {};
              services.setWindowFullScreen = [](bool) {};
              services.lifecycle = &rig.lifecycle;
              services.playback = &rig.playback;
              services.subtitleStyle = &rig.subtitleStyle;
              video::MediaPreviewScreenState opened(services);
              opened.setFile(path);
              opened.setFiles({path});
              opened.start();
              return QStringLiteral("plays on in the background %1").arg(yesNo(opened.backgroundPlayOn()));
          },
          "plays on in the background no", "plays on in the background yes"}},
        {QStringLiteral("preferAudioOnly"),
         {Group::Media, S::PreferAudioOnly,
          [](Rig &) {
              // The page's quick-download pill pressed on a video page: the screen it opens.
              QSignalSpy pushed(&platform::AppNavigator::instance(), &platform::AppNavigator::pushRequested);
              quickdl::openQuickDownloadForPage(QUrl(QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk")));
              if (pushed.size() != 1)
                  return QStringLiteral("no screen opened");
              return QStringLiteral("opens for sound only %1").arg(yesNo(pushed.at(0).at(1).toMap().value(QStringLiteral("startInAudioMode")).toBool()));
          },
          "opens for sound only no", "opens for sound only yes"}},
    };
    return table;
}

const char *functionOf(Group group)
{
    switch (group) {
    case Group::Privacy:
        return "readersShowTheirEffect";
    case Group::Pages:
        return "pageReadersShowTheirEffect";
    case Group::Downloads:
        return "downloadReadersShowTheirEffect";
    case Group::Menu:
        return "menuReadersShowTheirEffect";
    case Group::Media:
        return "mediaReadersShowTheirEffect";
    }
    return "";
}

void addEffectRows(Group group)
{
    QTest::addColumn<QString>("key");
    QStringList keys;
    for (auto it = effects().cbegin(); it != effects().cend(); ++it) {
        if (it->group == group)
            keys.append(it.key());
    }
    keys.sort();
    for (const QString &key : std::as_const(keys))
        QTest::addRow("%s", qPrintable(key)) << key;
}

} // namespace

// Each setting set through the record as its screen sets it, first value then second then first
// again, and its reader's output looked at where the program reads it.
void PrefReadersTest::showEffect()
{
    QFETCH(QString, key);
    const Effect &effect = effects()[key];
    BrowserPrefs &prefs = BrowserPrefs::instance();
    const QVariant before = prefs.value(effect.setting);
    const QVariant underBefore = effect.under ? prefs.value(effect.under->first) : QVariant();
    const auto restore = qScopeGuard([&] {
        prefs.set(effect.setting, before);
        if (effect.under)
            prefs.set(effect.under->first, underBefore);
    });
    if (effect.under)
        QVERIFY(prefs.set(effect.under->first, effect.under->second));
    for (const bool second : {false, true, false}) {
        QVERIFY(prefs.set(effect.setting, second ? (effect.onOf ? effect.onOf(*m_rig) : effect.on) : effect.off));
        QCOMPARE(effect.observe(*m_rig), QString::fromLatin1(second ? effect.whenOn : effect.whenOff));
    }
}

void PrefReadersTest::readersShowTheirEffect_data() { addEffectRows(Group::Privacy); }
void PrefReadersTest::readersShowTheirEffect() { showEffect(); }
void PrefReadersTest::pageReadersShowTheirEffect_data() { addEffectRows(Group::Pages); }
void PrefReadersTest::pageReadersShowTheirEffect() { showEffect(); }
void PrefReadersTest::downloadReadersShowTheirEffect_data() { addEffectRows(Group::Downloads); }
void PrefReadersTest::downloadReadersShowTheirEffect() { showEffect(); }
void PrefReadersTest::menuReadersShowTheirEffect_data() { addEffectRows(Group::Menu); }
void PrefReadersTest::menuReadersShowTheirEffect() { showEffect(); }
void PrefReadersTest::mediaReadersShowTheirEffect_data() { addEffectRows(Group::Media); }
void PrefReadersTest::mediaReadersShowTheirEffect() { showEffect(); }

void PrefReadersTest::everyKeyHasARow()
{
    QStringList inTable;
    for (const Row &row : rows())
        inTable.append(QString::fromLatin1(row.key));
    QStringList keys;
    for (int i = 0; i < BrowserPrefs::SettingCount; ++i)
        keys.append(BrowserPrefs::keyOf(BrowserPrefs::Setting(i)));
    QCOMPARE(inTable, keys);
}

void PrefReadersTest::readersAndEffects_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("readers");
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QString>("note");
    for (const Row &row : rows()) {
        QStringList readers;
        for (const char *reader : row.readers)
            readers.append(QString::fromLatin1(reader));
        QTest::addRow("%s", row.key) << QString::fromLatin1(row.key) << readers << QString::fromLatin1(row.effect)
                                     << QString::fromLatin1(row.note);
    }
}

void PrefReadersTest::readersAndEffects()
{
    QFETCH(QString, key);
    QFETCH(QStringList, readers);
    QFETCH(QString, effect);
    QFETCH(QString, note);

    if (readers.isEmpty()) {
        // Nothing reads it yet: it has no effect to show, and a note, where there is one, stays
        // true until a reader comes (then the row names it and its effect).
        QVERIFY(effect.isEmpty());
        QVERIFY2(!effects().contains(key), qPrintable(key));
        if (!note.isEmpty()) {
            QVERIFY2(sourcesByFolder().contains(QStringLiteral("webview")), qPrintable(sourceRoot()));
            const auto &all = sourcesByFolder();
            for (auto it = all.cbegin(); it != all.cend(); ++it) {
                if (it.key() == QLatin1StringView("settings") || it.key() == QLatin1StringView("settingsui"))
                    continue;
                QVERIFY2(!folderReads(it.key(), getterCall(key)), qPrintable(QStringLiteral("%1 is read in src/%2").arg(key, it.key())));
            }
        }
        return;
    }

    // A key with readers shows what they do in one of the effect tables here, and its row names
    // that table.
    for (const QString &reader : std::as_const(readers))
        QVERIFY2(reader.section(QLatin1Char(':'), 0, 0) != QLatin1StringView("settings")
                     && reader.section(QLatin1Char(':'), 0, 0) != QLatin1StringView("settingsui"),
                 qPrintable(reader));
    QVERIFY2(effects().contains(key), qPrintable(QStringLiteral("%1 has readers but no effect row").arg(key)));
    QCOMPARE(effect, QStringLiteral("tests/settings/prefreaderstest.cpp:") + QString::fromLatin1(functionOf(effects()[key].group)));
}

// The engine needs its schemes before the application object.
int main(int argc, char *argv[])
{
    webview::WebProfiles::registerSchemes();
    webview::WebProfiles::prepareEngine();
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    PrefReadersTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "prefreaderstest.moc"
