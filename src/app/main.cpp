// The composition root: builds the host window and installs every subsystem of the application
// module into it.
//
// A subsystem joins with one call to its own install function (src/<subsystem>/install.h), made
// below in the order of what it needs: it takes the services it uses as parameters and answers what
// it owns, which main() keeps alive. What must outlive the root element the window holds is
// declared before the window.
#include "host/entryarguments.h"
#include "host/hostwindow.h"
#include "host/logging.h"

#include "app/desktopwiring.h"
#include "app/neighbours.h"
#include "app/startupsteps.h"

#include "accounts/browseraccountservice.h"
#include "accounts/install.h"
#include "accounts/ratingdialogmanager.h"
#include "assistant/install.h"
#include "assistant/osselintentdispatcher.h"
#include "platform/appnavigator.h"
#include "audio/audioextractorservice.h"
#include "audio/install.h"
#include "browser/install.h"
#include "channels/channelnames.h"
#include "chrome/install.h"
#include "desktop/applinks.h"
#include "desktop/libraryrecommendations.h"
#include "desktop/recommendationsservice.h"
#include "desktop/desktopcommanddispatcher.h"
#include "desktop/notificationservice.h"
#include "channels/methodchannel.h"
#include "downloads/backgrounddownloadservice.h"
#include "downloads/downloadservice.h"
#include "downloads/install.h"
#include "downloads/videositedownloads.h"
#include "downloadsui/downloadsrouter.h"
#include "downloadsui/exitcleanup.h"
#include "downloadsui/install.h"
#include "downloadsui/linkstorageservice.h"
#include "downloadsui/storagemanagerpagestate.h"
#include "extensions/install.h"
#include "filtering/install.h"
#include "library/install.h"
#include "library/mediasyncservice.h"
#include "library/recommendationfeed.h"
#include "downloadsui/onlinevideoplaylistservice.h"
#include "library/trackartworkstate.h"
#include "media/install.h"
#include "home/install.h"
#include "i18n/startcatalogs.h"
#include "navigation/browsersession.h"
#include "navigation/faviconservice.h"
#include "navigation/install.h"
#include "navigation/mainnavcontrollerstate.h"
#include "platform/install.h"
#include "platform/logging.h"
#include "platform/paths.h"
#include "quickdl/install.h"
#include "settings/neighbours.h"
#include "chrome/neighbours.h"
#include "settingsui/install.h"
#include "settingsui/safetycenterstate.h"
#include "settingsui/settingspagestate.h"
#include "shell/applockgate.h"
#include "shell/install.h"
#include "shell/screencalls.h"
#include "shell/shellslots.h"
#include "storage/install.h"
#include "storage/lockedfoldercontroller.h"
#include "storage/screens.h"
#include "video/install.h"
#include "webview/install.h"
#include "webview/webprofiles.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickWebEngineProfile>
#include <QWebEngineCookieStore>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>


using namespace corvane;

namespace {

// What the lower layers are handed of the higher ones' work, kept while the program runs.
struct LowerLayerLinks {
    std::unique_ptr<desktop::LibraryRecommendations> recommendations;
};

// The lower layers declare what they call of a higher one; here each is handed the real one: the
// download engine the audio engine's extractor, the locked folder the browser's kept private tabs,
// the audio library the desktop's recommendations, the settings screens the lock's ways to unlock and
// the start-up's default-browser request. Made before any screen.
std::unique_ptr<LowerLayerLinks> linkLowerLayers(browser::Installed &browsing)
{
    auto links = std::make_unique<LowerLayerLinks>();
    downloads::DownloadService::instance().setAudioExtractor(
        [](QString input, audio::AudioExtractorService::Progress progress, QString output, platform::CancelToken cancel) {
            return audio::AudioExtractorService::extractAudio(std::move(input), std::move(progress), std::move(output),
                                                              std::move(cancel));
        });
    storage::LockedFolderController::setPrivateTabs(&browsing.lockedPrivateTabs);
    links->recommendations = std::make_unique<desktop::LibraryRecommendations>(desktop::RecommendationsService::instance());
    library::RecommendationFeed::install(links->recommendations.get());
    settingsui::SafetyCenterPageState::setUnlockSources(
        {.localAuth = [] { return shell::AppLockServices::current().localAuth; },
         .pinGate = [] { return shell::AppLockServices::current().pinGate; }});
    settingsui::SettingsPageState::setDefaultBrowserRequest([] { return shell::requestDefaultBrowser(); });
    return links;
}

} // namespace

int main(int argc, char *argv[])
{
    // The launch arguments belong to the application module. Qt (and through it the web engine) is
    // built with the program name alone, so an argument such as a URL starting with "--" can never
    // act as a Qt or Chromium switch.
    platform::installMessagePattern();
    QStringList entryArguments = host::collectEntryArguments(argc, argv);
    const bool selfTest = entryArguments == QStringList{QStringLiteral("--self-test")};
    if (selfTest)
        entryArguments.clear();
    host::QtArguments qtArguments(argc, argv);
    // The web engine's scheme and start-up come before the application object.
    webview::WebProfiles::registerSchemes();
    webview::WebProfiles::prepareEngine();
    // Video surfaces draw through libmpv's OpenGL render API: the scene graph runs on OpenGL.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(qtArguments.argc(), qtArguments.argv());
    // One program per profile: a later start with the same app-data folder hands its arguments to
    // the running one and ends. A detached tab window runs on its own.
    std::unique_ptr<desktop::AppInstanceChannel> instanceChannel;
    if (!selfTest && !entryArguments.contains(QStringLiteral("--isolated-window"))) {
        const QString socketPath = desktop::AppInstanceChannel::defaultPath();
        if (desktop::AppInstanceChannel::handOver(socketPath, entryArguments))
            return 0;
        instanceChannel = std::make_unique<desktop::AppInstanceChannel>();
        instanceChannel->listen(socketPath);
    }
    desktop::AppLinks::instance().setLaunchArguments(entryArguments);
    // The first screens' catalogs are read on a worker while the subsystems install, for the locale
    // the start-up begins with; the application object waits for the pool when it ends.
    i18n::prefetchStartCatalogs(i18n::normalizeAppLocale(i18n::deviceLocale()));
    shell::useControlsStyle();

    const QString appData = platform::Paths::instance().appDataDir();
    const auto platformLayers = platform::install(appData);
    const auto storageParts = storage::install(platform::Paths::instance(), platformLayers->prefs, platformLayers->secureStore);
    storage::registerScreens();
    // Failed downloads are reported to the product's backend.
    const auto failureReports = accounts::installFailureReports(platformLayers->http);
    // A detached tab window shares the temporary folder with the running program: only the program
    // that owns the profile sweeps it.
    const bool detachedWindow = entryArguments.contains(QStringLiteral("--isolated-window"));
    const auto downloadQueue = downloads::install(
        platformLayers->prefs, platformLayers->launcher, storageParts->service, platform::Paths::instance(),
        detachedWindow ? downloads::ProgramRole::Detached : downloads::ProgramRole::Primary, failureReports.get());
    downloadsui::install({.queue = downloadQueue->queue.get(),
                          .notices = &downloads::BackgroundDownloadService::instance(),
                          .storage = &storageParts->service,
                          .launcher = &platformLayers->launcher,
                          .shareSheet = &platformLayers->shareSheet,
                          .quickDownload = [](const QString &url) { quickdl::openQuickDownload(url); },
                          // The notification service routes every tapped notice (start-up connects it).
                          .routeNoticeTaps = false});
    // A site-data clear asked for in the last run: done before any profile uses the folders.
    const QString webStorage = appData + QStringLiteral("/web/storage");
    downloadsui::StorageManagerPageState::applyPendingSiteDataClear({webStorage});
    // "Clear data on exit" and "Auto-clean on exit" on the quit; after a run that never quit, the
    // switch's clear happens here, before any profile uses the folders.
    // A detached tab window shares the folders with the running program: it leaves them alone.
    std::unique_ptr<downloadsui::ExitCleanUp> exitCleanUp;
    if (instanceChannel)
        exitCleanUp = std::make_unique<downloadsui::ExitCleanUp>(
            platformLayers->prefs,
            downloadsui::ProfileFolders{.siteData = {webStorage}, .cache = {appData + QStringLiteral("/web/cache")}});
    const auto web = webview::install(appData);
    filtering::install(web->profiles);
    extensions::install(web->profiles);
    const auto browsing = browser::install(platformLayers->prefs, platformLayers->secureStore);
    const auto pageMedia = media::install(storageParts->service, web->profiles);
    // A file a page made (a blob or data download) announces itself with the download-complete toast.
    pageMedia->pageServices.pageFileSaved = &desktop::NotificationService::announceDownloadComplete;
    const auto audioServices = audio::install(platformLayers->http, platformLayers->prefs, platform::Paths::instance());
    // Cloud sync copies the online-video playlists both ways, with the audio library and the play history.
    const auto audioLibrary =
        library::install(platformLayers->prefs, downloadsui::videoPlaylistSync(), &platformLayers->http, failureReports.get());
    const auto lowerLayerLinks = linkLowerLayers(*browsing);
    // The online-video playlists: the browser pill adds to them, and each save pushes them to the cloud.
    downloadsui::installVideoPlaylists(&library::MediaSyncService::startVideoPlaylistsPush);
    // Online tracks without catalogue art show their site's icon.
    library::TrackArtworkState::setSiteIconLookup(
        [](QString url) { return navigation::FaviconService::instance().fetchFavicon(std::move(url)); });
    const auto videoSite = downloads::installVideoSite(*downloadQueue->queue, storageParts->service);
    const home::HomeScreens homeScreens = app::homeScreens(videoSite->downloads.get());
    home::install({.screens = homeScreens});
    // The online page's download action: the browser for a page of the web, the quick downloader
    // for a known platform.
    video::install([](const QString &url) { navigation::BrowserSession::instance().openInNewTab(url); },
                   [](const QString &url) { quickdl::openQuickDownload(url); });
    // The browser pages' floating download button follows the quick downloader's switch, and on a
    // page the quick downloader serves it opens the quick-download screen.
    pageMedia->pageServices.isQuickDownloaderSite = &quickdl::isQuickDownloaderPage;
    pageMedia->pageServices.openQuickDownloader = &quickdl::openQuickDownloadForPage;
    pageMedia->pageServices.followFloatingButton = &quickdl::followFloatingButton;
    navigation::MainNavNeighbours::install(app::mainNavNeighbours(&browsing->library, homeScreens));
    navigation::install({.library = &browsing->library,
                         .extensions = &browsing->extensions,
                         .profiles = &web->profiles,
                         .webViews = &web->views,
                         .pageDownloads = &pageMedia->pageServices,
                         .pageView = QUrl(QStringLiteral("qrc:/Corvane/Chrome/qml/BrowserPage.qml"))});
    const auto accountParts = accounts::install({.http = &platformLayers->http,
                                                 .secrets = &platformLayers->secureStore,
                                                 .prefs = &platformLayers->prefs,
                                                 .library = &browsing->library,
                                                 .launcher = &platformLayers->launcher,
                                                 .localAuth = shell::AppLockServices::current().localAuth});
    // Google sign-in pages that pages open are given the account's e-mail as their login hint.
    navigation::BrowserSession::instance().setSignInHintSource(
        [] { return accounts::BrowserAccountService::instance().webSignInHintEmail().value_or(QString()); });
    settingsui::install({.library = &browsing->library, .neighbours = app::settingsNeighbours()});
    downloadsui::serveSettingsScreens();
    if (accountParts->rating)
        accountParts->rating->setProductPage(settingsui::SettingsPageState::productPageUrl());
    accounts::installPersonalData(*accountParts);
    app::useAccounts(*accountParts);
    // The quick downloader service and its floating overlay, made by the start-up sequence.
    app::useQuickDownloader(quickdl::installService());
    {
        // The quick downloader reports failed runs, and counts saved ones towards the rating prompt.
        accounts::RatingDialogManager *rating = accountParts->rating.get();
        quickdl::install({.streams = &pageMedia->streams,
                          .reporter = failureReports.get(),
                          .downloadSucceeded =
                              [rating] {
                                  if (!rating)
                                      return;
                                  rating->recordSuccessfulDownload();
                                  QCoro::connect(rating->checkAndShowRatingDialog(), rating, [] {});
                              },
                          .sessionStarted =
                              [rating] {
                                  if (rating)
                                      rating->resetSessionDownloads();
                              }});
    }
    {
        webview::WebProfiles *profiles = &web->profiles;
        const auto both = [profiles] {
            return QList<QQuickWebEngineProfile *>{profiles->ordinary()->engineProfile(),
                                                   profiles->offTheRecord()->engineProfile()};
        };
        downloadsui::StorageManagerPageState::setServices(
            {.storage = &storageParts->service,
             .engineCacheFolders = [profiles] { return QStringList{profiles->ordinary()->engineProfile()->cachePath()}; },
             .clearHttpCache = [both] { for (QQuickWebEngineProfile *p : both()) p->clearHttpCache(); },
             .cookieFiles = [webStorage] { return QStringList{webStorage + QStringLiteral("/Cookies"),
                                                               webStorage + QStringLiteral("/Cookies-journal")}; },
             .deleteAllCookies = [both] { for (QQuickWebEngineProfile *p : both()) p->cookieStore()->deleteAllCookies(); },
             .siteDataFolders = [webStorage] { return QStringList{webStorage}; },
             .clearHistory = [library = &browsing->library] { library->clearHistory(); },
             // The queue's partial files are not cache: a paused download must still resume.
             .temporaryNamesInUse = [queue = downloadQueue->queue.get()] { return queue->temporaryNamesInUse(); }});
    }
    chrome::install(app::chromeNeighbours());
    app::useAssistant(assistant::install());
    // A private tab kept behind the locked folder reopens in a private tab of the browser.
    storage::LockedFolderController::setPrivateTabOpener(
        [](const QString &url) { navigation::BrowserSession::instance().openInNewPrivateTab(url); });
    // Installed once the window exists, declared before it so that it outlives the root element.
    std::unique_ptr<shell::Installed> shellParts;

    host::HostWindow window(channels::ChannelRegistry::instance());
    // Desktop commands, key bindings and launcher links, with the screens they open.
    installDesktop(window);
    QObject::connect(&window, &QQuickWindow::sceneGraphError, &app, [](QQuickWindow::SceneGraphError, const QString &message) {
        qCCritical(lcHost).noquote() << "the window cannot render:" << message;
        QCoreApplication::exit(1);
    });
    if (!window.initialize())
        return 1;
    platformLayers->attachWindow(window.engine(), window);
    qCDebug(lcHost) << "entry arguments:" << entryArguments.size();

    // The start-up screens' calls into the desktop services.
    shell::setScreenCalls(app::screenCalls());
    shellParts = shell::install({
        .window = &window,
        .engine = &window.engine(),
        .channels = &channels::ChannelRegistry::instance(),
        .mountRoot = [&window](const QUrl &url) { return window.setRootComponent(url); },
        .darkFrame = [&window] { return window.darkFrame(); },
        .mainNavigation = QUrl(QStringLiteral("qrc:/Corvane/Navigation/qml/MainNavigation.qml")),
        .browserPage = navigation::BrowserSession::instance().pageView(),
        .startup = std::make_unique<app::DefaultStartupSteps>(),
        .desktopCommands = [](const channels::MethodCall &call, const channels::Responder &responder) {
            desktop::DesktopCommandDispatcher::instance().handleMethodCall(call, responder);
        },
        .entryArguments = entryArguments,
    });
    QObject::connect(&window, &host::FramelessWindow::darkFrameChanged, shellParts.get(), &shell::Installed::followFrameMode);
    // A later start with nothing to hand over brings the window forward.
    QObject::connect(&desktop::AppLinks::instance(), &desktop::AppLinks::activationRequested, &window, [&window] {
        window.showNormal();
        window.raise();
        window.requestActivate();
    });

    if (selfTest) {
        // A smoke test: the window is built and draws a frame with the root element in it, then
        // closes the way the caption bar closes it, which ends the program with 0. A root that did
        // not load has ended it with 1 before that.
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
    return app.exec();
}
