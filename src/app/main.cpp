// The composition root: builds the host window and installs every subsystem of the application
// module into it.
//
// A subsystem joins with one call to its own install function (src/<subsystem>/install.h), made
// below in the order of what it needs: it takes the services it uses as parameters and answers what
// it owns, which main() keeps alive. What must outlive the root element the window holds is
// declared before the window.
#include "host/defaultbrowser.h"
#include "host/entryarguments.h"
#include "host/hostwindow.h"
#include "host/logging.h"
#include "host/testhook.h"

#include "app/desktopwiring.h"
#include "app/neighbours.h"
#include "app/startupsteps.h"

#include "accounts/browseraccountservice.h"
#include "accounts/install.h"
#include "accounts/ratingdialogmanager.h"
#include "assistant/assistantviews.h"
#include "assistant/install.h"
#include "assistant/osselintentdispatcher.h"
#include "platform/appnavigator.h"
#include "platform/cloudclients.h"
#include "audio/audioextractorservice.h"
#include "audio/install.h"
#include "audio/videositeclient.h"
#include "browser/install.h"
#include "browser/tabgroup.h"
#include "channels/channelnames.h"
#include "chrome/install.h"
#include "desktop/applinks.h"
#include "desktop/libraryrecommendations.h"
#include "desktop/recommendationsservice.h"
#include "desktop/sharehelper.h"
#include "desktop/desktopcommands.h"
#include "desktop/notificationservice.h"
#include "channels/methodchannel.h"
#include "downloads/backgrounddownloadservice.h"
#include "downloads/downloadservice.h"
#include "downloads/install.h"
#include "downloads/videositedownloads.h"
#include "downloadsui/downloadsrouter.h"
#include "downloadsui/downloadsviews.h"
#include "downloadsui/exitcleanup.h"
#include "downloadsui/install.h"
#include "downloadsui/linkstorageservice.h"
#include "downloadsui/storagemanagerpagestate.h"
#include "extensions/runtime/extensionruntime.h"
#include "extensions/install.h"
#include "filtering/adfilterservice.h"
#include "filtering/adfilterviews.h"
#include "filtering/adrequestfilter.h"
#include "filtering/install.h"
#include "filtering/userscriptservice.h"
#include "filtering/userscriptviews.h"
#include "library/install.h"
#include "library/mediasyncservice.h"
#include "library/recommendationfeed.h"
#include "downloadsui/onlinevideoplaylistservice.h"
#include "downloadsui/onlinevideoplaylistspagestate.h"
#include "library/trackartprovider.h"
#include "library/trackartworkstate.h"
#include "uikit/pictureprovider.h"
#include "uikit/qmltables.h"
#include "media/install.h"
#include "home/install.h"
#include "i18n/startcatalogs.h"
#include "navigation/browsersession.h"
#include "navigation/customenginestore.h"
#include "navigation/faviconservice.h"
#include "navigation/install.h"
#include "navigation/mainnavcontrollerstate.h"
#include "navigation/navigatorrequests.h"
#include "navigation/shortcutservice.h"
#include "navigation/tabmanagementservice.h"
#include "platform/install.h"
#include "platform/logging.h"
#include "platform/memorytrim.h"
#include "platform/paths.h"
#include "quickdl/install.h"
#include "quickdl/quickdownloaderservice.h"
#include "settings/browserprefs.h"
#include "settings/neighbours.h"
#include "chrome/neighbours.h"
#include "settingsui/install.h"
#include "settingsui/settingspagestate.h"
#include "shell/applockgate.h"
#include "shell/install.h"
#include "shell/screencalls.h"
#include "shell/shellslots.h"
#include "storage/install.h"
#include "storage/screens.h"
#include "video/install.h"
#include "video/pipcontroller.h"
#include "video/subtitlestyle.h"
#include "video/videoplaybacksettings.h"
#include "video/videoviews.h"
#include "webview/focusedediting.h"
#include "webview/install.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/webprofiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickWebEngineProfile>
#include <QWebEngineCookieStore>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif


using namespace corvane;

namespace {

// What the lower layers are handed of the higher ones' work, kept while the program runs.
struct LowerLayerLinks {
    std::unique_ptr<desktop::RecommendationsService> recommendationsService;
    std::unique_ptr<desktop::LibraryRecommendations> recommendations;
};

// The lower layers declare what they call of a higher one; here each is handed the real one: the
// download engine the audio engine's extractor, the audio library the desktop's recommendations
// (its views' feed, attached with them). Made before any screen.
std::unique_ptr<LowerLayerLinks> linkLowerLayers(downloads::DownloadService &transfers, const platform::FfmpegRunner &ffmpeg,
                                                 platform::HttpClient &http)
{
    auto links = std::make_unique<LowerLayerLinks>();
    transfers.setAudioExtractor(
        [&ffmpeg](QString input, audio::AudioExtractorService::Progress progress, QString output, platform::CancelToken cancel) {
            return audio::AudioExtractorService::extractAudio(std::move(input), std::move(progress), std::move(output), ffmpeg,
                                                              std::move(cancel));
        });
    links->recommendationsService = std::make_unique<desktop::RecommendationsService>(nullptr, http);
    links->recommendations = std::make_unique<desktop::LibraryRecommendations>(*links->recommendationsService);
    return links;
}

// What the launch asked for: the arguments that belong to the application module, and the two
// ways of running they name.
struct Launch {
    QStringList arguments;
    // A smoke test of the window (the one argument "--self-test", which the screens are not handed).
    bool selfTest = false;
    // A detached tab window, which shares the profile with the running program.
    bool detachedWindow = false;
};

// The launch arguments belong to the application module. Qt (and through it the web engine) is
// built with the program name alone, so an argument such as a URL starting with "--" can never act
// as a Qt or Chromium switch.
Launch readLaunch(int argc, char *argv[])
{
    Launch launch;
    launch.arguments = host::collectEntryArguments(argc, argv);
    launch.selfTest = launch.arguments == QStringList{QStringLiteral("--self-test")};
    if (launch.selfTest)
        launch.arguments.clear();
    launch.detachedWindow = launch.arguments.contains(QStringLiteral("--isolated-window"));
    return launch;
}

// What comes before the application object: the web engine's scheme and start-up, and the scene
// graph's API (video surfaces draw through libmpv's OpenGL render API, so it runs on OpenGL).
void prepareEnvironment()
{
    webview::WebProfiles::registerSchemes();
    webview::WebProfiles::prepareEngine();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

#ifdef Q_OS_UNIX
int terminationPipe[2] = {-1, -1};

void noteTermination(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(terminationPipe[0], &byte, 1);
}
#endif

// The desktop's end of a session (and a plain kill) asks the program to end with SIGTERM, a
// terminal with SIGINT and SIGHUP: each ends the event loop as the window's close does, so the
// quit's clean-ups run and the web profile closes its stores on disk. The handler only writes a
// byte; the event loop reads it. The handler is set first thing, so a signal that comes while the
// program starts is kept and ends it as soon as its event loop runs, as a later one would.
void catchTerminationSignals()
{
#ifdef Q_OS_UNIX
    // Non-blocking: a burst of signals that fills the pair drops bytes instead of stopping the handler.
    if (terminationPipe[0] < 0
        && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, terminationPipe) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = noteTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
#endif
}

// Once the application object exists: the event loop reads the byte (one written before it ran
// is read at its first turn). The handlers are set again, in case the web engine's start replaced
// them.
void quitOnTerminationSignals(QCoreApplication &app)
{
#ifdef Q_OS_UNIX
    catchTerminationSignals();
    if (terminationPipe[1] < 0)
        return;
    auto *notifier = new QSocketNotifier(terminationPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(terminationPipe[1], &byte, 1);
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
#else
    Q_UNUSED(app);
#endif
}

// One program per profile: a later start with the same app-data folder hands its arguments to the
// running one, and true says this one ends. Otherwise channel listens for the later starts. A
// detached tab window (and the self-test) runs on its own.
bool handOverToRunning(const Launch &launch, std::unique_ptr<desktop::AppInstanceChannel> &channel)
{
    if (launch.selfTest || launch.detachedWindow)
        return false;
    const QString socketPath = desktop::AppInstanceChannel::defaultPath();
    if (desktop::AppInstanceChannel::handOver(socketPath, launch.arguments))
        return true;
    channel = std::make_unique<desktop::AppInstanceChannel>();
    channel->listen(socketPath);
    return false;
}

// The launch's links for the screens, and what the first screens read: their catalogs (read on a
// worker while the subsystems install, for the locale the start-up begins with; the application
// object waits for the pool when it ends) and the controls' style.
void prepareFirstScreens(const Launch &launch)
{
    desktop::AppLinks::instance().setLaunchArguments(launch.arguments);
    i18n::prefetchStartCatalogs(i18n::normalizeAppLocale(i18n::deviceLocale()));
    shell::useControlsStyle();
}

// Everything the subsystems' install functions answer, kept while the program runs. The members
// are made in this order (but where one says otherwise) and let go in the reverse one.
struct Composition {
    QString appData;
    QString webStorage;
    std::unique_ptr<platform::Installed> platformLayers;
    // The desktop's one command road, which every browser page registers with and the host's
    // channel, the menu and the key layer run commands through; let go after all of them.
    std::unique_ptr<desktop::DesktopCommands> desktopCommands;
    // The one way to the share sheet, which the chrome, the start screen, the settings and the
    // window's views share through.
    std::unique_ptr<desktop::ShareHelper> share;
    // The places of the shell's root element that the overlays, the dialogs, the shortcut layer and
    // the main navigation fill.
    shell::ShellSlots shellSlots{nullptr};
    // The browser's icon cache, which the views' engine and the audio library's views read.
    std::unique_ptr<navigation::FaviconCacheService> siteIcons;
    // The user's search engines (the settings' search page and the start screen's field) and the
    // writer of the start page's shortcuts (the start screen, the add-to-home sheet and the quick
    // screens), over the platform's preferences.
    std::unique_ptr<navigation::CustomEngineStore> customEngines;
    std::unique_ptr<navigation::ShortcutService> shortcuts;
    // The cloud's authentication and documents, made once over the platform's HTTP client and
    // secure store and handed to the accounts, the sync paths and the start-up.
    std::unique_ptr<platform::CloudClients> cloud;
    // The saved links over the cloud's documents, handed to their screen, the quick downloader, the
    // assistant and the account's sync.
    std::unique_ptr<downloadsui::LinkStorageService> savedLinks;
    // The settings screens' sharing, over the platform's sheet.
    std::unique_ptr<app::SheetShareActions> settingsShare;
    // The settings screens' notification switch, which opens the system's settings through the
    // platform's launcher.
    std::unique_ptr<app::LauncherNotificationSwitch> settingsNotifications;
    std::unique_ptr<storage::Installed> storageParts;
    // The online-video playlists the pages add to, the sync copies and their screen shows.
    std::unique_ptr<downloadsui::OnlineVideoPlaylistService> videoPlaylists;
    std::unique_ptr<accounts::FailureReportService> failureReports;
    // The system notices of running downloads, which the queue, the quick downloader, the
    // downloads screens and the start-up steps share; let go after all of them.
    std::unique_ptr<downloads::BackgroundDownloadService> downloadNotices;
    std::unique_ptr<downloads::Installed> downloadQueue;
    // What the router asks of the window's main navigation and what that reports back.
    navigation::NavigatorRequests navigatorRequests{nullptr};
    // The one router of the download surfaces (tapped notices, the download-complete pop-up, the
    // saved links and the quick downloader opened from outside), handed to each of its users.
    std::unique_ptr<downloadsui::DownloadsRouter> downloadsRouter;
    // The page-link downloads (the extraction service) and the video-site service, which the audio
    // library's playlists and the quick downloader use.
    std::unique_ptr<downloads::DownloadService> transfers;
    std::unique_ptr<downloads::VideoSiteInstalled> videoSite;
    // The storage manager's measure and clear, made once the profiles and the history exist
    // (composeTools), and the quit's clean-up over it, held ahead of the profiles to go after them.
    std::optional<downloadsui::StorageCleaner> storageCleaner;
    std::optional<downloadsui::ProfileFolders> profileFolders;
    std::unique_ptr<downloadsui::ExitCleanUp> exitCleanUp;
    // The ad filter and the request filter of the profiles' request hooks, and the installed user
    // scripts and extensions, made once with the page rules and handed to their users; let go after
    // every one of them.
    std::unique_ptr<filtering::AdFilterService> adFilters;
    std::unique_ptr<filtering::AdRequestFilter> adRequests;
    std::unique_ptr<filtering::UserScriptService> userScripts;
    // Made after the profiles, whose request hook reads its server, and let go after them.
    std::unique_ptr<extensions::Installed> extensionParts;
    std::unique_ptr<webview::Installed> web;
    std::unique_ptr<webview::FocusedEditing> focusedEditing;
    std::unique_ptr<browser::Installed> browsing;
    // The profile's one extension runtime, which every browser page attaches to.
    std::unique_ptr<extensions::ExtensionRuntime> extensionRuntime;
    std::unique_ptr<media::Installed> pageMedia;
    // The audio library's playlists, which the audio services list through.
    std::unique_ptr<audio::IPlaylistService> playlists;
    std::unique_ptr<audio::Installed> audioServices;
    std::unique_ptr<library::Installed> audioLibrary;
    std::unique_ptr<LowerLayerLinks> lowerLayerLinks;
    std::unique_ptr<accounts::Installed> accountParts;
    std::unique_ptr<quickdl::Installed> quickDownload;
    // The video playback options and subtitle style, which the start-up loads, the settings' video
    // quality shows and the viewers, their online pages and the style sheet read through their
    // engine's table.
    video::VideoPlaybackSettings videoPlayback;
    video::SubtitleStyleService subtitleStyle;
    std::unique_ptr<app::PlaybackQualitySetting> videoQuality;
    // What the assistant's, the quick downloader's and the accounts' installs answered, which the
    // start-up steps start.
    app::StartupParts startupParts;
    // The tables the views' engine is handed once the window makes it.
    std::optional<home::HomeScreens> homeScreens;
    // The video screens' picture-in-picture, handed to the viewers through their engine's table.
    video::PipController pip;
};

// The filtering parts, made once over the profiles: the start-up builds the ad filter's rules.
void composeFiltering(Composition &c)
{
    filtering::Installed made = filtering::install(c.web->profiles, c.platformLayers->http, c.cloud->docs.get(), c.platformLayers->lifecycle);
    c.adFilters = std::move(made.adFilters);
    c.adRequests = std::move(made.requests);
    c.userScripts = std::move(made.scripts);
    c.startupParts.adFilters = c.adFilters.get();
    c.startupParts.videoPlayback = &c.videoPlayback;
}

// The profile's one extension runtime, over the parts made before it.
std::unique_ptr<extensions::ExtensionRuntime> madeExtensionRuntime(Composition &c)
{
    return std::make_unique<extensions::ExtensionRuntime>(extensions::RuntimeServices{.containers = c.browsing->containers,
                                                                                      .themes = c.extensionParts->themes,
                                                                                      .server = c.extensionParts->server,
                                                                                      .scripts = *c.userScripts,
                                                                                      .downloads = *c.downloadQueue->queue,
                                                                                      .adFilters = *c.adFilters});
}

// The platform, storage, the download engine and its screens, the web engine's profiles with what
// serves their pages, and the players' engines; the site-data clears happen before any profile uses
// the folders. primary: this program owns the profile (not a detached tab window).
void composeEngines(Composition &c, const Launch &launch, bool primary)
{
    c.appData = platform::Paths::instance().appDataDir();
    c.platformLayers = platform::install(c.appData);
    c.desktopCommands = std::make_unique<desktop::DesktopCommands>();
    c.share = std::make_unique<desktop::ShareHelper>(c.platformLayers->prefs);
    c.cloud = std::make_unique<platform::CloudClients>(c.platformLayers->http, c.platformLayers->secureStore, platform::CloudConfig::fromBuild());
    c.savedLinks = std::make_unique<downloadsui::LinkStorageService>(c.cloud->docs.get());
    // The tab list and its groups are the primary's: a detached window's own tabs are never saved
    // over them.
    if (launch.detachedWindow)
        c.platformLayers->prefs.setKeysOwnedElsewhere({navigation::TabManagementService::tabsKey(),
                                                       navigation::TabManagementService::currentIndexKey(),
                                                       browser::TabGroup::prefsKey});
    c.storageParts = storage::install(platform::Paths::instance(), c.platformLayers->prefs, c.platformLayers->secureStore);
    c.videoPlaylists = std::make_unique<downloadsui::OnlineVideoPlaylistService>(&c.platformLayers->prefs);
    storage::registerScreens();
    // Failed downloads are reported to the product's backend.
    c.failureReports = accounts::installFailureReports(c.platformLayers->http);
    // A detached tab window shares the temporary folder with the running program: only the program
    // that owns the profile sweeps it.
    c.downloadNotices = std::make_unique<downloads::BackgroundDownloadService>(c.platformLayers->notifier);
    c.downloadQueue = downloads::install(c.platformLayers->prefs, c.platformLayers->launcher, c.storageParts->service,
                                         platform::Paths::instance(), settings::BrowserPrefs::instance(), c.platformLayers->http,
                                         launch.detachedWindow ? downloads::ProgramRole::Detached : downloads::ProgramRole::Primary,
                                         &downloads::NetworkInformationConnectivity::systemMedium, c.failureReports.get(),
                                         c.downloadNotices.get());
    // The page streams' and the video site's working files go where the queue's partial files do.
    const downloads::TempFolder temporaries = downloads::TempFolder::privateRootOf(platform::Paths::instance());
    c.transfers = std::make_unique<downloads::DownloadService>(downloads::DownloadService::Options{.saver = c.downloadQueue->saver});
    // The video-site service and its downloads into the queue, before the audio library's
    // playlists that list through it.
    c.videoSite = downloads::installVideoSite(*c.downloadQueue->queue, c.storageParts->service, temporaries, c.platformLayers->ffmpeg,
                                              &downloads::NetworkInformationConnectivity::systemMedium);
    c.downloadsRouter = std::make_unique<downloadsui::DownloadsRouter>(c.storageParts->service, c.platformLayers->launcher,
                                                                       c.platformLayers->shareSheet);
    downloadsui::install({.router = *c.downloadsRouter,
                          .queue = c.downloadQueue->queue.get(),
                          .notices = c.downloadNotices.get(),
                          .navigator = c.navigatorRequests,
                          .quickDownload = [](const QString &url) { quickdl::openQuickDownload(url); },
                          // The notification service routes every tapped notice (start-up connects it).
                          .routeNoticeTaps = false});
    // A site-data clear asked for in the last run: done before any profile uses the folders.
    c.webStorage = c.appData + QStringLiteral("/web/storage");
    downloadsui::StorageManagerPageState::applyPendingSiteDataClear({c.webStorage});
    // "Clear data on exit" and "Auto-clean on exit" on the quit; after a run that never quit, the
    // switch's clear happens here, before any profile uses the folders.
    // A detached tab window shares the folders with the running program: it leaves them alone.
    if (primary) {
        c.profileFolders.emplace(downloadsui::ProfileFolders{
            .siteData = {c.webStorage},
            .cache = {c.appData + QStringLiteral("/web/cache")},
            // The icon folder in the app data is where earlier versions kept the library's site icons.
            .sessionFolders = {c.appData + QStringLiteral("/favicons"), navigation::FaviconCacheService::defaultFolder(),
                               navigation::TabManagementService::thumbnailFolder()},
            .sessionKeys = {navigation::TabManagementService::tabsKey(), navigation::TabManagementService::currentIndexKey(),
                            quickdl::QuickDownloaderService::lastShareKey, quickdl::QuickDownloaderService::lastShareTimeKey,
                            quickdl::QuickDownloaderService::pendingShareKey,
                            quickdl::QuickDownloaderService::pendingShareTimeKey}});
        downloadsui::ExitCleanUp::beginRun(c.platformLayers->prefs, *c.profileFolders);
    }
    c.web = webview::install(c.appData, c.platformLayers->prefs, c.platformLayers->memoryTrim, c.platformLayers->launcher, c.platformLayers->lifecycle);
    composeFiltering(c);
    c.extensionParts = extensions::install(c.web->profiles);
    c.browsing = browser::install(c.platformLayers->prefs, c.platformLayers->secureStore);
    c.extensionRuntime = madeExtensionRuntime(c);
    c.pageMedia = media::install(c.storageParts->service, *c.downloadQueue->queue, c.platformLayers->http, c.platformLayers->ffmpeg, c.web->profiles, c.platformLayers->notifier, temporaries,
                                 launch.detachedWindow ? downloads::ProgramRole::Detached : downloads::ProgramRole::Primary);
    // A file a page made (a blob or data download) announces itself with the download-complete toast.
    c.pageMedia->pageServices.pageFileSaved = &desktop::NotificationService::announceDownloadComplete;
    c.playlists = app::videoSitePlaylists(*c.videoSite->service);
    c.audioServices = audio::install(c.platformLayers->http, c.platformLayers->prefs, platform::Paths::instance(), *c.playlists);
    c.startupParts.tags = &c.audioServices->tags;
    // Cloud sync copies the online-video playlists both ways, with the audio library and the play history.
    c.audioLibrary = library::install(c.platformLayers->prefs, downloadsui::videoPlaylistSync(*c.videoPlaylists), {.auth = &c.cloud->auth, .docs = c.cloud->docs.get(), .policy = &c.cloud->policy},
                                      library::OfflineFetch{.http = c.platformLayers->http, .links = c.audioServices->urls, .storage = c.storageParts->service},
                                      c.failureReports.get());
    c.lowerLayerLinks = linkLowerLayers(*c.transfers, c.platformLayers->ffmpeg, c.platformLayers->http);
}

// The quick downloader: it reports failed runs, and counts saved ones towards the rating prompt.
void composeQuickDownloader(Composition &c)
{
    // The quick downloader service and its floating overlay, made by the start-up sequence.
    c.startupParts.quickDownloader = quickdl::installService(*c.downloadsRouter, c.platformLayers->clipboard);
    app::useQuickDownloader(c.startupParts.quickDownloader, c.shellSlots);
    accounts::RatingDialogManager *rating = c.accountParts->rating.get();
    c.quickDownload = quickdl::install({.streams = c.pageMedia->streams,
                                        .reporter = *c.failureReports,
                                        .videoSite = *c.videoSite->service,
                                        .transfers = *c.transfers,
                                        .queue = *c.downloadQueue->queue,
                                        .notices = *c.downloadNotices,
                                        .storage = c.storageParts->service,
                                        .savedLinks = *c.savedLinks,
                                        .launcher = c.platformLayers->launcher,
                                        .http = c.platformLayers->http,
                                        .ffmpeg = c.platformLayers->ffmpeg,
                                        .downloadSucceeded =
                                            [rating] {
                                                rating->recordSuccessfulDownload();
                                                QCoro::connect(rating->checkAndShowRatingDialog(), rating, [] {});
                                            },
                                        .sessionStarted =
                                            [rating] {
                                                rating->resetSessionDownloads();
                                            },
                                        .players = c.platformLayers->players,
                                        .clipboard = c.platformLayers->clipboard,
                                        .secrets = c.platformLayers->secureStore});
}

// The screens over the engines: the players' and the home page's, the browser's navigation, the
// accounts and the settings screens, the quick downloader.
void composeScreens(Composition &c)
{
    // The online-video playlists: the browser pill adds to them, and each save pushes them to the cloud.
    // The store outlives the library's part: a save after it went pushes nothing.
    downloadsui::installVideoPlaylists(*c.videoPlaylists, [&c] {
        if (c.audioLibrary)
            c.audioLibrary->sync.startVideoPlaylistsPush();
    });
    c.homeScreens.emplace(app::homeScreens(*c.downloadsRouter, c.videoSite->downloads.get()));
    c.siteIcons = navigation::makeSiteIconCache(c.platformLayers->http);
    c.customEngines = std::make_unique<navigation::CustomEngineStore>(&c.platformLayers->prefs);
    c.shortcuts = std::make_unique<navigation::ShortcutService>(&c.platformLayers->prefs);
    home::install();
    video::install();
    // The browser pages' floating download button follows the quick downloader's switch, and on a
    // page the quick downloader serves it opens the quick-download screen.
    c.pageMedia->pageServices.isQuickDownloaderSite = &quickdl::isQuickDownloaderPage;
    c.pageMedia->pageServices.openQuickDownloader = &quickdl::openQuickDownloadForPage;
    c.pageMedia->pageServices.followFloatingButton = &quickdl::followFloatingButton;
    navigation::install({.library = &c.browsing->library,
                         .extensions = c.extensionRuntime.get(),
                         .profiles = &c.web->profiles,
                         .webViews = &c.web->views,
                         .pageDownloads = &c.pageMedia->pageServices,
                         .pageView = QUrl(QStringLiteral("qrc:/Corvane/Chrome/qml/BrowserPage.qml")),
                         .pages = app::pageNeighbours(c.browsing->lockedPrivateTabs, *c.videoPlaylists, c.platformLayers->launcher, c.platformLayers->clipboard, c.platformLayers->secureStore, *c.adFilters, *c.adRequests, c.desktopCommands->commands)});
    c.accountParts = accounts::install({.cloud = *c.cloud,
                                        .secrets = c.platformLayers->secureStore,
                                        .prefs = &c.platformLayers->prefs,
                                        .library = &c.browsing->library,
                                        .launcher = c.platformLayers->launcher,
                                        .filePicker = c.platformLayers->filePicker,
                                        .shareSheet = c.platformLayers->shareSheet,
                                        .localAuth = shell::AppLockServices::current().localAuth,
                                        .scripts = c.userScripts.get(),
                                        .downloads = *c.downloadQueue->queue,
                                        .pinGate = c.storageParts->pinGate,
                                        .syncPeers = app::cloudSyncPeers(*c.userScripts, c.audioLibrary->sync, *c.savedLinks)});
    // Google sign-in pages that pages open are given the account's e-mail as their login hint.
    navigation::BrowserSession::instance().setSignInHintSource(
        [account = c.accountParts->account.get()] { return account->webSignInHintEmail().value_or(QString()); });
    settingsui::install();
    c.accountParts->rating->setProductPage(settingsui::SettingsPageState::productPageUrl());
    accounts::installPersonalData(*c.accountParts);
    c.startupParts.accounts = app::useAccounts(*c.accountParts, c.shellSlots);
    composeQuickDownloader(c);
}

// What the ordinary profile keeps in its storage folder: the cookie database (cookies), or all else
// it wrote there (local storage, IndexedDB, service workers and the rest: site data).
QStringList profileEntries(const QString &storage, bool cookies)
{
    QStringList out;
    const QFileInfoList entries = QDir(storage).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const bool cookieFile = entry.fileName() == QLatin1StringView("Cookies") || entry.fileName() == QLatin1StringView("Cookies-journal");
        if (cookieFile == cookies)
            out << entry.absoluteFilePath();
    }
    return out;
}

// The storage screen's calls into the web engine's profiles and the browsing data, the browser's
// chrome, the assistant, and the locked folder's private tabs.
void composeTools(Composition &c)
{
    webview::WebProfiles *profiles = &c.web->profiles;
    const auto both = [profiles] {
        return QList<QQuickWebEngineProfile *>{profiles->ordinary()->engineProfile(), profiles->offTheRecord()->engineProfile()};
    };
    const QString webStorage = c.webStorage;
    c.storageCleaner.emplace(downloadsui::StorageManagerServices{
        .storage = &c.storageParts->service,
        .engineCacheFolders = [profiles] { return QStringList{profiles->ordinary()->engineProfile()->cachePath()}; },
        .clearHttpCache = [both] { for (QQuickWebEngineProfile *p : both()) p->clearHttpCache(); },
        .cookieFiles = [webStorage] { return profileEntries(webStorage, true); },
        .deleteAllCookies = [both] { for (QQuickWebEngineProfile *p : both()) p->cookieStore()->deleteAllCookies(); },
        .siteDataFolders = [webStorage] { return profileEntries(webStorage, false); },
        .clearHistory = [library = &c.browsing->library] { library->clearHistory(); },
        // The queue's partial files are not cache: a paused download must still resume.
        .temporaryNamesInUse = [queue = c.downloadQueue->queue.get()] { return queue->temporaryNamesInUse(); }});
    if (c.profileFolders)
        c.exitCleanUp = std::make_unique<downloadsui::ExitCleanUp>(c.platformLayers->prefs, *c.profileFolders, *c.storageCleaner);
    chrome::install(app::chromeNeighbours(c.platformLayers->camera, c.platformLayers->shareSheet, c.platformLayers->http, *c.desktopCommands, *c.share));
    c.startupParts.assistant = assistant::install(*c.storageCleaner, *c.savedLinks, c.platformLayers->clipboard, c.platformLayers->http,
                                                  c.platformLayers->secureStore, c.desktopCommands->translateSheets);
    app::useAssistant(c.startupParts.assistant, c.shellSlots);
}

// The settings screens' table of their neighbours, made whole once every subsystem in it is: the
// accounts' data service and gate (composeScreens), the assistant's switch and screens (composeTools).
void composeSettings(Composition &c)
{
    c.settingsShare = std::make_unique<app::SheetShareActions>(c.platformLayers->shareSheet, *c.share);
    c.settingsNotifications = std::make_unique<app::LauncherNotificationSwitch>(c.platformLayers->launcher);
    c.videoQuality = std::make_unique<app::PlaybackQualitySetting>(c.videoPlayback);
    settings::SettingsNeighbours::install(app::settingsNeighbours({.dataTransfer = *c.accountParts->dataTransfer, .sensitiveCheck = *c.accountParts->gate},
                                                                  *c.settingsShare, *c.settingsNotifications, *c.videoQuality,
                                                                  *c.customEngines));
}

// The start screen's table of its neighbours, made whole once every subsystem in it is: the home
// page's screens and the quick downloader (composeScreens), the assistant's host bridge (composeTools).
void composeMainNavigation(Composition &c)
{
    navigation::MainNavNeighbours::install(app::mainNavNeighbours(c.browsing->library, *c.homeScreens, *c.downloadQueue->queue,
                                                                  c.platformLayers->shareSheet, *c.startupParts.assistant.hostBridge, *c.share));
}

// Every subsystem, in the order of what each needs.
std::unique_ptr<Composition> compose(const Launch &launch, bool primary)
{
    auto c = std::make_unique<Composition>();
    composeEngines(*c, launch, primary);
    composeScreens(*c);
    composeTools(*c);
    composeSettings(*c);
    composeMainNavigation(*c);
    return c;
}

// The window with the desktop's commands, key bindings and launcher links; false when it cannot
// be made (the program then ends with 1).
bool openWindow(host::HostWindow &window, QGuiApplication &app, Composition &c)
{
    // The field or page the user was in before a menu took the focus, remembered from before the
    // window is shown.
    c.focusedEditing = std::make_unique<webview::FocusedEditing>();
    installDesktop(window, *c.downloadQueue->queue, *c.downloadsRouter, c.storageParts->service, *c.desktopCommands,
                   c.shellSlots, *c.shortcuts, *c.focusedEditing);
    QObject::connect(&window, &QQuickWindow::sceneGraphError, &app, [](QQuickWindow::SceneGraphError, const QString &message) {
        qCCritical(lcHost).noquote() << "the window cannot render:" << message;
        QCoreApplication::exit(1);
    });
    if (!window.initialize())
        return false;
    c.platformLayers->attachWindow(window.engine(), window);
    attachDesktopLayers(window.engine(), *c.platformLayers);
    uikit::attachTable(window.engine(), desktop::ShareViews{.share = *c.share});
    home::attachViews(window.engine(), *c.homeScreens);
    navigation::attachSiteIcons(window.engine(), {.cache = *c.siteIcons});
    navigation::attachStartPageStores(window.engine(), {.engines = *c.customEngines, .shortcuts = *c.shortcuts});
    filtering::attachUserScripts(window.engine(), {.scripts = *c.userScripts});
    filtering::attachAdFilters(window.engine(), {.filters = *c.adFilters});
    home::attachBackgroundVideo(window.engine(), home::backgroundVideoOn(c.platformLayers->players));
    storage::attachViews(window.engine(), app::lockedFolderNeighbours(c.browsing->lockedPrivateTabs));
    storage::attachStores(window.engine(), {.storage = c.storageParts->service, .vault = c.storageParts->vault});
    settingsui::attachViews(window.engine(), app::settingsScreens(c.browsing->library, c.web->browserSettings, c.storageParts->pinGate));
    library::attachViews(window.engine(), app::libraryViews(c.audioServices->urls, c.audioServices->lyrics, c.audioServices->artwork, *c.siteIcons,
                                                            *c.lowerLayerLinks->recommendations, c.audioServices->tags));
    library::attachStores(window.engine(), {.library = c.audioLibrary->library, .history = c.audioLibrary->history, .downloader = *c.audioLibrary->downloader, .sleepTimer = c.audioServices->sleepTimer});
    downloadsui::attachVideoPlaylists(window.engine(), {.playlists = *c.videoPlaylists});
    downloadsui::attachStorageManagerViews(window.engine(), {.cleaner = *c.storageCleaner});
    downloadsui::attachDownloadsViews(window.engine(), {.queue = *c.downloadQueue->queue, .router = *c.downloadsRouter});
    downloadsui::attachSavedLinksViews(window.engine(), {.links = *c.savedLinks});
    navigation::attachNavigatorRequests(window.engine(), c.navigatorRequests);
    assistant::attachViews(window.engine(), assistant::viewsOf(c.startupParts.assistant));
    // The online page's download action: the browser for a page of the web, the quick downloader
    // for a known platform.
    video::attachViews(window.engine(), {.openInBrowser = [](const QString &url) { navigation::BrowserSession::instance().openInNewTab(url); },
                                         .openQuickDownload = [](const QString &url) { quickdl::openQuickDownload(url); },
                                         .pip = c.pip,
                                         .playback = c.videoPlayback,
                                         .subtitleStyle = c.subtitleStyle});
    accounts::attachDialogs(window.engine(), accounts::gateDialogs(*c.accountParts));
    accounts::attachScreens(window.engine(), accounts::accountScreens(*c.accountParts));
    accounts::attachAccount(window.engine(), accounts::signedInAccount(*c.accountParts));
    accounts::attachSiteStore(window.engine(), accounts::siteStoreViews(*c.accountParts));
    library::TrackArtProvider::attach(window.engine(), c.audioServices->tags);
    uikit::PictureProvider::attach(window.engine());
    return true;
}

// The shell in the window: the start-up screens (and their calls into the desktop services), the
// caption band's frame and a later start's wish to see the window.
std::unique_ptr<shell::Installed> installShell(host::HostWindow &window, const Launch &launch, Composition &c)
{
    qCDebug(lcHost) << "entry arguments:" << launch.arguments.size();
    shell::setScreenCalls(app::screenCalls(*c.downloadNotices));
    auto shellParts = shell::install({
        .window = &window,
        .engine = &window.engine(),
        .channels = &channels::ChannelRegistry::instance(),
        .mountRoot = [&window](const QUrl &url) { return window.setRootComponent(url); },
        .darkFrame = [&window] { return window.darkFrame(); },
        .mainNavigation = QUrl(QStringLiteral("qrc:/Corvane/Navigation/qml/MainNavigation.qml")),
        .browserPage = navigation::BrowserSession::instance().pageView(),
        .tabView = webview::QuickWebViewController::viewComponent(),
        .startup = std::make_unique<app::DefaultStartupSteps>(c.extensionParts->themes, c.audioServices->artwork, c.audioServices->urls, *c.userScripts,
                                                              c.audioLibrary->history, *c.downloadQueue->queue, c.web->browserSettings,
                                                              c.platformLayers->http, c.platformLayers->ffmpeg, c.startupParts,
                                                              c.platformLayers->lifecycle, c.platformLayers->players),
        .desktopCommands = [commands = &c.desktopCommands->commands](const channels::MethodCall &call, const channels::Responder &responder) { commands->handleMethodCall(call, responder); },
        .entryArguments = launch.arguments,
        .pinGate = c.storageParts->pinGate,
        .shellSlots = c.shellSlots,
    });
    QObject::connect(&window, &host::FramelessWindow::darkFrameChanged, shellParts.get(), &shell::Installed::followFrameMode);
    // A later start with nothing to hand over brings the window forward.
    QObject::connect(&desktop::AppLinks::instance(), &desktop::AppLinks::activationRequested, &window, [&window] {
        window.showNormal();
        window.raise();
        window.requestActivate();
    });
    return shellParts;
}

// A smoke test: the window is built and draws a frame with the root element in it, then closes the
// way the caption bar closes it, which ends the program with 0. A root that did not load has ended
// it with 1 before that.
void armSelfTest(host::HostWindow &window, QGuiApplication &app)
{
    QObject::connect(&window, &host::HostWindow::rootDrawn, &app, [] {
        // Every screen the assistant opens by name has a page registered under that name.
        for (const QString &route : assistant::OsselIntentDispatcherImpl::screenRoutes()) {
            const QUrl page = platform::AppNavigator::instance().route(route);
            if (page.scheme() != u"qrc" || !QFile::exists(u':' + page.path())) {
                qCCritical(lcHost).noquote() << "self-test: no screen is registered under" << route;
                QCoreApplication::exit(1);
                return;
            }
        }
        channels::ChannelRegistry::instance().invoke(channels::kWindowChromeChannel, QStringLiteral("close"), {},
                                                     [](const channels::MethodReply &) {});
    });
    QTimer::singleShot(60000, &app, [] {
        qCCritical(lcHost) << "self-test: the root element was never drawn";
        QCoreApplication::exit(1);
    });
}

// The desktop learns the program's launcher links and icon, so that a launcher link opened anywhere
// on the desktop reaches this program. After the first frame: a few small files, off the start's path.
void registerWithTheDesktop(host::HostWindow &window)
{
    QObject::connect(
        &window, &host::HostWindow::rootDrawn, &window, [] {
            QFile icon(QStringLiteral(":/Corvane/Ui/assets/images/app_logo.png"));
            const QByteArray png = icon.open(QIODevice::ReadOnly) ? icon.readAll() : QByteArray();
            host::XdgDefaultBrowser(QCoreApplication::applicationFilePath()).registerLauncherLinks(png);
        },
        Qt::SingleShotConnection);
}

} // namespace

int main(int argc, char *argv[])
{
    catchTerminationSignals();
    platform::MemoryTrim::configureSystemAllocator();
    platform::installMessagePattern();
    const Launch launch = readLaunch(argc, argv);
    host::QtArguments qtArguments(argc, argv);
    prepareEnvironment();
    QGuiApplication app(qtArguments.argc(), qtArguments.argv());
    QGuiApplication::setDesktopFileName(QStringLiteral("corvane"));
    std::unique_ptr<desktop::AppInstanceChannel> instanceChannel;
    if (handOverToRunning(launch, instanceChannel))
        return 0;
    prepareFirstScreens(launch);
    const std::unique_ptr<Composition> composition = compose(launch, instanceChannel != nullptr);
    // Once the profiles exist, so that nothing the engine's start sets up replaces the handlers.
    quitOnTerminationSignals(app);
    // Installed once the window exists, declared before it so that it outlives the root element.
    std::unique_ptr<shell::Installed> shellParts;
    host::HostWindow window(channels::ChannelRegistry::instance());
    // A detached tab window and the self-test leave the main window's place alone.
    if (!launch.selfTest && !launch.detachedWindow)
        window.keepPlacement();
    if (!openWindow(window, app, *composition))
        return 1;
    shellParts = installShell(window, launch, *composition);
    // A test that runs the built program names a socket to drive its windows through; nothing
    // listens otherwise.
    const std::unique_ptr<host::TestHook> testHook = host::TestHook::fromEnvironment();
    if (launch.selfTest)
        armSelfTest(window, app);
    else if (!launch.detachedWindow)
        registerWithTheDesktop(window);
    return app.exec();
}
