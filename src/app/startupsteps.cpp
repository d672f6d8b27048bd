// The production start-up steps: each step calls the subsystem that does its work.
#include "app/startupsteps.h"

#include "extensions/installmessage.h"
#include "extensions/pageaccess.h"
#include "navigation/customenginestore.h"
#include "navigation/mainnavcontrollerstate.h"

#include "accounts/backendservice.h"
#include "accounts/install.h"
#include "accounts/browseraccountservice.h"
#include "accounts/browsersyncservice.h"
#include "accounts/sitestoreservice.h"
#include "audio/audiomanager.h"
#include "audio/audioservices.h"
#include "audio/audiourlservice.h"
#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "desktop/desktopshortcutservice.h"
#include "desktop/applinks.h"
#include "desktop/notificationservice.h"
#include "desktop/pagesaver.h"
#include "desktop/translatesheetstate.h"
#include "desktop/shareintentcoordinator.h"
#include "desktop/sharehelper.h"
#include "desktop/widgetrouterservice.h"
#include "desktop/windowswindowchrome.h"
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/youtubedownloadservice.h"
#include "filtering/adfilterservice.h"
#include "filtering/userscriptservice.h"
#include "home/homebackgroundnotifier.h"
#include "home/tasks.h"
#include "assistant/osselassistantservice.h"
#include "assistant/osselvoiceservice.h"
#include "downloadsui/linkstorageservice.h"
#include "library/mediasyncservice.h"
#include "library/playhistoryservice.h"
#include "platform/cloudauth.h"
#include "platform/launcher.h"
#include "platform/mediaplayer.h"
#include "platform/paths.h"
#include "platform/videoplayer.h"
#include "platform/prefsstore.h"
#include "platform/sharesheet.h"
#include "navigation/navigationprefs.h"
#include "settings/browserprefs.h"
#include "uikit/accessibilityservice.h"
#include "shell/applockgate.h"
#include "platform/appnavigator.h"
#include "platform/clockwait.h"
#include "shell/logging.h"
#include "platform/messagebarhost.h"
#include "shell/shellslots.h"
#include "navigation/browsersession.h"
#include "uikit/themecolorservice.h"
#include "extensions/extensionthemeservice.h"
#include "uikit/themenotifier.h"
#include "video/videoplaybacksettings.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace corvane::app {

using namespace shell;

namespace {

// Cloud sync's calls into the user-script store (false, or nothing, once the store is gone).
using ScriptStore = QPointer<filtering::UserScriptService>;
QCoro::Task<bool> pushExtensions(ScriptStore scripts, QString uid)
{
    if (!scripts)
        co_return false;
    const platform::CloudDocsStatus pushed = co_await scripts->pushToFirestore(uid);
    co_return pushed.ok();
}
QCoro::Task<bool> pullExtensions(ScriptStore scripts, QString uid)
{
    if (!scripts)
        co_return false;
    QCoro::Task<bool> pull = scripts->syncFromFirestore(uid);
    co_return co_await std::move(pull);
}
void setExtensionSyncUid(const ScriptStore &scripts, const QString &uid)
{
    if (scripts)
        scripts->setSyncUid(uid.isEmpty() ? std::nullopt : std::optional<QString>(uid));
}
// The media sync's pushes that the account service's switches start; it waits for them, not for
// their outcome.
QCoro::Task<> pushQuietly(QCoro::Task<bool> push) { co_await std::move(push); }

// How long a shared file's question waits for the browser page it opened to be on screen.
constexpr int kAskPageWaitMs = 60000;

// The browser page a shared file's question shows over: the one on screen, else a browser page
// opened for it, once it is mounted (nothing when none is by then).
QCoro::Task<browser::PlatformBrowserPageState *> pageToAskOver()
{
    const auto shown = []() -> browser::PlatformBrowserPageState * {
        browser::PlatformBrowserPageState *page = navigation::BrowserSession::instance().activePage();
        return page && page->isMounted() ? page : nullptr;
    };
    if (browser::PlatformBrowserPageState *page = shown())
        co_return page;
    navigation::BrowserSession &session = navigation::BrowserSession::instance();
    platform::SharedCompletion<bool> mounted;
    auto *watch = new QObject;
    auto follow = [watch, mounted, shown]() mutable {
        if (browser::PlatformBrowserPageState *page = navigation::BrowserSession::instance().activePage())
            QObject::connect(page, &browser::PlatformBrowserPageState::mountedChanged, watch, [mounted, shown]() mutable {
                if (shown())
                    mounted.complete(true);
            });
        if (shown())
            mounted.complete(true);
    };
    QObject::connect(&session, &navigation::BrowserSession::activePageChanged, watch, follow);
    QTimer::singleShot(kAskPageWaitMs, watch, [mounted]() mutable { mounted.complete(false); });
    follow();
    if (!mounted.isComplete())
        session.openBrowserPage(QString(), false);
    co_await mounted.wait();
    watch->deleteLater();
    browser::PlatformBrowserPageState *page = shown();
    if (!page)
        qCWarning(lcShell) << "no browser page came to ask about the shared file over; nothing is installed";
    co_return page;
}

// Installs from a shared file through the user-script store; packages after the permission review
// of the browser page on screen, user scripts after its user-script install sheet.
QCoro::Task<desktop::ShareIntentCoordinator::InstallOutcome> installPackage(ScriptStore scripts, QByteArray bytes, QString name,
                                                                            QString source, bool isXpi)
{
    using Outcome = desktop::ShareIntentCoordinator::InstallOutcome;
    if (!scripts)
        co_return Outcome{false, QString()};
    // Started first and awaited by name: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<filtering::InstallResult> install = isXpi ? scripts->installFromXpiBytes(bytes, name, source)
                                                          : scripts->installFromCrxBytes(bytes, name, source);
    const filtering::InstallResult r = co_await install;
    co_return r.ok() ? Outcome{true, r.value().name} : Outcome{false, extensions::shownInstallMessage(r.error())};
}
QCoro::Task<desktop::ShareIntentCoordinator::InstallOutcome> installUserScript(ScriptStore scripts, QString text)
{
    using Outcome = desktop::ShareIntentCoordinator::InstallOutcome;
    if (!scripts)
        co_return Outcome{false, QString()};
    QCoro::Task<filtering::InstallResult> install = scripts->installFromText(text);
    const filtering::InstallResult r = co_await install;
    co_return r.ok() ? Outcome{true, r.value().name} : Outcome{false, extensions::shownInstallMessage(r.error())};
}
desktop::ShareIntentCoordinator::Installer extensionInstaller(const ScriptStore &scripts)
{
    desktop::ShareIntentCoordinator::Installer in;
    in.inspect = [](const QByteArray &bytes, const QString &name) {
        using Preview = platform::Result<filtering::ExtensionPermissionPreview, QString>;
        platform::Result<filtering::ExtensionPermissionPreview, filtering::ExtensionInstallError> read =
            filtering::UserScriptService::inspectCrxBytes(bytes, name);
        return read ? Preview(std::move(read).value()) : Preview(extensions::shownInstallMessage(read.error()));
    };
    // The review shows over the browser page on screen; with none, over the browser page opened
    // for it.
    in.review = [](QString name, filtering::ExtensionPermissionPreview preview) -> QCoro::Task<bool> {
        QCoro::Task<browser::PlatformBrowserPageState *> finding = pageToAskOver();
        browser::PlatformBrowserPageState *page = co_await finding;
        if (!page)
            co_return false;
        QCoro::Task<bool> review = extensions::extensionInstallsOf(page)->showExtensionPermissionReview(name, preview);
        co_return co_await review;
    };
    in.confirmUserScript = [](QString fileName, QString scriptName) -> QCoro::Task<bool> {
        QCoro::Task<browser::PlatformBrowserPageState *> finding = pageToAskOver();
        browser::PlatformBrowserPageState *page = co_await finding;
        if (!page)
            co_return false;
        QCoro::Task<bool> sheet = extensions::extensionInstallsOf(page)->confirmUserScriptInstall(fileName, scriptName);
        co_return co_await sheet;
    };
    in.installPackage = [scripts](QByteArray bytes, QString name, QString source, bool isXpi) {
        return installPackage(scripts, std::move(bytes), std::move(name), std::move(source), isXpi);
    };
    in.installUserScript = [scripts](QString text) { return installUserScript(scripts, std::move(text)); };
    return in;
}

class DefaultBootstrapServices : public BootstrapServices {
public:
    DefaultBootstrapServices(filtering::UserScriptService &scripts, downloads::CentralDownloadManager &downloads,
                             platform::HttpClient &http, const StartupParts &parts, platform::Lifecycle &lifecycle,
                             DefaultStartupSteps::FrameHook *frameHook, DefaultStartupSteps::FrameHook *firstFrameHook)
        : m_scripts(&scripts)
        , m_downloads(downloads)
        , m_http(http)
        , m_parts(parts)
        , m_lifecycle(lifecycle)
        , m_frameHook(frameHook)
        , m_firstFrameHook(firstFrameHook)
    {
    }

    QObject *createQuickDownloader() override
    {
        return m_parts.quickDownloader.create ? m_parts.quickDownloader.create() : nullptr;
    }
    QObject *createHomeBackground() override
    {
        home::HomeBackgroundNotifier::Services services{.http = m_http};
        services.documentsDir = platform::Paths::instance().appDataDir();
        services.platformDark = &uikit::ThemeNotifier::platformPrefersDark;
        auto *background = new home::HomeBackgroundNotifier(std::move(services));
        home::detach(background->load(), "loading the home background");
        // The views and the settings read it from the home page's own offer.
        home::HomeBackgroundOffer::instance().offer(background);
        return background;
    }
    void installSiteStorePushHook() override
    {
        // The sync outlives the account service: while the service is there the sync is too, and
        // once it is gone a change of the site store pushes nothing.
        accounts::BrowserSyncService *sync = m_parts.accounts.sync;
        accounts::SiteStoreService *store = m_parts.accounts.siteStore;
        if (!sync || !m_parts.accounts.account || !store)
            return;
        store->setCloudPush([account = m_parts.accounts.account, sync]() -> QCoro::Task<bool> {
            if (!account)
                return []() -> QCoro::Task<bool> { co_return false; }();
            return sync->pushSiteStore();
        });
    }
    QCoro::Task<> initQuickDownloader(QObject *service) override
    {
        // Without a quick downloader (a build that leaves it out) there is nothing to start.
        if (m_parts.quickDownloader.initialize && service)
            m_parts.quickDownloader.initialize(service);
        return []() -> QCoro::Task<> { co_return; }();
    }
    QCoro::Task<> initBackgroundDownloads() override
    {
        m_downloads.notices().initialize();
        // The page download records left running follow their restored tasks again once it says so.
        m_downloads.restore();
        co_return;
    }
    QObject *createShareCoordinator(QObject *quickDownloader, std::function<void()> openHome) override
    {
        desktop::ShareIntentCoordinator::Services services;
        // The quick downloader takes the shared links in; without one they are not taken.
        if (m_parts.quickDownloader.shareIntake && quickDownloader)
            services.quick = m_parts.quickDownloader.shareIntake(quickDownloader);
        else
            qCInfo(lcShell) << "no quick downloader: shared links are not taken in";
        services.installer = extensionInstaller(m_scripts);
        services.openHome = std::move(openHome);
        // The coordinator starts after the first frame, when the root's navigator is there.
        services.navigatorReady = [] { return true; };
        services.openBrowserPage = [](const QString &url, bool isPrivate) {
            if (isPrivate)
                navigation::BrowserSession::instance().openInNewPrivateTab(url);
            else
                navigation::BrowserSession::instance().openInNewTab(url);
            return true;
        };
        services.popToFirstScreen = [] { platform::AppNavigator::instance().popToRoot(); };
        services.openMediaScreen = [](const QString &path, bool isAudio) {
            if (isAudio)
                platform::AppNavigator::instance().pushRoute(platform::Routes::audioPlayer, {{QStringLiteral("file"), path}, {QStringLiteral("initialIndex"), 0}});
            else
                platform::AppNavigator::instance().pushRoute(platform::Routes::mediaViewer, {{QStringLiteral("file"), path}});
        };
        services.afterFrame = [this](std::function<void()> callback) { whenNextFrame(std::move(callback)); };
        services.openSharedUrlsDirectly = [] { return settings::BrowserPrefs::instance().openSharedUrlsDirectly(); };
        services.showMessage = [](const QString &text, bool) {
            platform::MessageBarHost::instance().dismiss();
            platform::MessageBarHost::instance().show(text, 4000);
        };
        services.initialLink = [] { return desktop::AppLinks::instance().initialLink(); };
        auto *coordinator = new desktop::ShareIntentCoordinator(std::move(services), m_lifecycle);
        QObject::connect(&desktop::AppLinks::instance(), &desktop::AppLinks::linkReceived, coordinator,
                         [coordinator](const QString &link) { coordinator->handleIncomingLink(link); });
        QObject::connect(&desktop::AppLinks::instance(), &desktop::AppLinks::argumentsReceived, coordinator,
                         [coordinator](const QStringList &arguments) {
                             home::detach(coordinator->handleLaunchArguments(arguments), "handed-over arguments");
                         });
        return coordinator;
    }
    void whenNextFrame(std::function<void()> callback) override
    {
        if (m_frameHook && *m_frameHook)
            (*m_frameHook)(std::move(callback));
        else
            QTimer::singleShot(0, std::move(callback));
    }
    void whenFirstFrame(std::function<void()> callback) override
    {
        if (m_firstFrameHook && *m_firstFrameHook)
            (*m_firstFrameHook)(std::move(callback));
        else
            whenNextFrame(std::move(callback));
    }
    QCoro::Task<> startShareCoordinator(QObject *coordinator) override
    {
        if (auto *c = qobject_cast<desktop::ShareIntentCoordinator *>(coordinator)) {
            QCoro::Task<> started = c->start();
            co_await started;
        }
        // Links that later starts handed over while this one was being made reach the intake now.
        desktop::AppLinks::instance().startDelivering();
    }
    QCoro::Task<> handleLaunchArguments(QObject *coordinator, QStringList arguments) override
    {
        // createShareCoordinator() always makes one; without it there is nobody to hand them to.
        if (auto *c = qobject_cast<desktop::ShareIntentCoordinator *>(coordinator))
            return c->handleLaunchArguments(std::move(arguments));
        return []() -> QCoro::Task<> { co_return; }();
    }
    bool launchOpensWebPage(const QStringList &arguments) override
    {
        return desktop::ShareIntentCoordinator::launchOpensWebPage(arguments);
    }
    bool openLaunchPage(QObject *coordinator, const QStringList &arguments) override
    {
        auto *c = qobject_cast<desktop::ShareIntentCoordinator *>(coordinator);
        return c && c->openLaunchPage(arguments);
    }
    void prepareLaunchPage(QQmlEngine &engine, const QSizeF &size, std::function<void()> requested) override
    {
        navigation::BrowserSession::instance().prepareLaunchPage(engine, size, std::move(requested));
    }
    QObject *createBackend() override { return new accounts::BackendService; } // the bootstrap owns it
    QCoro::Task<> initAccounts() override
    {
        if (accounts::BrowserAccountService *account = m_parts.accounts.account)
            return account->initialize();
        return []() -> QCoro::Task<> { co_return; }();
    }
    QObject *notificationService() override
    {
        auto &service = desktop::NotificationService::instance();
        // One notification plug-in per process: the app's toasts are shown where the download
        // notices are, and their taps reach those notices, whose tap signal hands every payload
        // to the service.
        if (!service.hasPluginStarter())
            service.setPlugin({&m_downloads.notices().notifier(), [notices = QPointer(&m_downloads.notices())] {
                                   if (!notices)
                                       return platform::Status();
                                   notices->initialize();
                                   QObject::connect(notices, &downloads::BackgroundDownloadService::notificationTapped,
                                                    &desktop::NotificationService::instance(),
                                                    &desktop::NotificationService::handleNotificationPayload, Qt::UniqueConnection);
                                   return platform::Status();
                               }});
        return &service;
    }
    QCoro::Task<> loadNotificationsEnabled(QObject *service) override
    {
        if (auto *s = qobject_cast<desktop::NotificationService *>(service))
            s->loadEnabledFromPrefs();
        co_return;
    }
    QCoro::Task<> initializeNotifications(QObject *service) override
    {
        auto *s = qobject_cast<desktop::NotificationService *>(service);
        if (!s)
            throw std::runtime_error("no notification service");
        const platform::Status up = co_await s->initialize();
        if (!up.ok())
            throw std::runtime_error(up.error().message.toStdString());
    }
    QCoro::Task<> setNotificationLanguage(QObject *service, QString code) override
    {
        if (auto *s = qobject_cast<desktop::NotificationService *>(service))
            s->setLanguage(code);
        // The download notices speak the app's language from the start too.
        m_downloads.notices().setLanguage(code);
        co_return;
    }

private:
    const ScriptStore m_scripts;
    downloads::CentralDownloadManager &m_downloads;
    platform::HttpClient &m_http;
    const StartupParts &m_parts;
    platform::Lifecycle &m_lifecycle;
    DefaultStartupSteps::FrameHook *m_frameHook;
    DefaultStartupSteps::FrameHook *m_firstFrameHook;
};

} // namespace

void useAssistant(const AssistantStartup &startup, ShellSlots &shellSlots) { shellSlots.setFloatingAssistant(startup.floatingLauncher); }

AccountsStartup useAccounts(const accounts::Installed &installed, ShellSlots &shellSlots)
{
    shellSlots.setDialogHost(installed.dialogHost);
    return {.account = installed.account.get(), .sync = installed.sync.get(), .auth = installed.auth, .siteStore = installed.siteStore.get()};
}

accounts::CloudSyncPeers cloudSyncPeers(filtering::UserScriptService &store, library::MediaSyncService &media,
                                        downloadsui::LinkStorageService &links)
{
    const ScriptStore scripts(&store);
    return {[scripts](QString uid) { return pushExtensions(scripts, std::move(uid)); },
            [scripts](QString uid) { return pullExtensions(scripts, std::move(uid)); },
            [scripts](QString uid) { setExtensionSyncUid(scripts, uid); },
            [&links](QString uid) { return links.syncFromFirestore(std::move(uid)); },
            [&media] { return media.pullAll(); },
            [&media] { return media.pushAll(); },
            [&media] { return pushQuietly(media.pushLibrary()); },
            [&media] { return pushQuietly(media.pushPlayHistory()); }};
}

void useQuickDownloader(const QuickDownloaderStartup &startup, ShellSlots &shellSlots)
{
    shellSlots.setFloatingQuickDownloader(startup.floatingOverlay);
}

std::unique_ptr<BootstrapServices> makeDefaultBootstrapServices(filtering::UserScriptService &scripts,
                                                                downloads::CentralDownloadManager &downloads,
                                                                platform::HttpClient &http, const StartupParts &parts,
                                                                platform::Lifecycle &lifecycle,
                                                                DefaultStartupSteps::FrameHook *frameHook,
                                                                DefaultStartupSteps::FrameHook *firstFrameHook)
{
    return std::make_unique<DefaultBootstrapServices>(scripts, downloads, http, parts, lifecycle, frameHook, firstFrameHook);
}

DefaultStartupSteps::DefaultStartupSteps(extensions::ExtensionThemeService &extensionThemes, audio::AudioArtworkService &catalogue,
                                         audio::AudioUrlService &links, filtering::UserScriptService &scripts,
                                         library::PlayHistoryService &history, downloads::CentralDownloadManager &downloads,
                                         webview::BrowserSettingsService &browserSettings, platform::HttpClient &http,
                                         const platform::FfmpegRunner &ffmpeg, const StartupParts &parts,
                                         platform::Lifecycle &lifecycle, const platform::PlayerBackends &players)
    : m_extensionThemes(extensionThemes)
    , m_catalogue(catalogue)
    , m_links(links)
    , m_scripts(scripts)
    , m_history(history)
    , m_browserSettings(browserSettings)
    , m_http(http)
    , m_ffmpeg(ffmpeg)
    , m_parts(parts)
    , m_players(players)
{
    setBootstrapServices(makeDefaultBootstrapServices(m_scripts, downloads, m_http, m_parts, lifecycle, frameHook(), firstFrameHook()));
}

DefaultStartupSteps::~DefaultStartupSteps() = default;

void DefaultStartupSteps::ensureUiBinding()
{
    // The host owns the application object and the engine; nothing to create here.
}

QCoro::Task<> DefaultStartupSteps::handleBackActionInApp()
{
    // A desktop window has no system back action to take over.
    co_return;
}

// The players themselves are handed in (players); what libmpv needs of the process before the first
// one starts is the "C" numeric locale.
void DefaultStartupSteps::registerMediaBackends() { platform::useCNumericLocale(); }

// The web engine is set up before the application object exists (WebProfiles::prepareEngine in
// main, with the flags the program fixes), and its profiles keep their data under the app-data
// folder: the data folder and switches this step is handed have nothing left to change.
QCoro::Task<> DefaultStartupSteps::initWebEngineEnvironment(QString, QString) { co_return; }

void DefaultStartupSteps::installFrameworkErrorHook() { installChainedMessageHandler(); }

QCoro::Task<> DefaultStartupSteps::initAppPlatform() { return m_platform.init(); }

QCoro::Task<platform::PrefsStore *> DefaultStartupSteps::obtainPrefs() { co_return &platform::PrefsStore::instance(); }

void DefaultStartupSteps::applyThemeColorPrefs(platform::PrefsStore &prefs) { uikit::ThemeColorService::instance().applyPrefs(prefs); }

QCoro::Task<> DefaultStartupSteps::loadExtensionTheme()
{
    // The app's accent follows the extension theme from here on, starting with the stored one.
    extensions::ExtensionThemeService &themes = m_extensionThemes;
    const auto feed = [&themes] { uikit::ThemeColorService::instance().setExtensionOverride(themes.accent(), themes.onAccent()); };
    QObject::connect(&themes, &extensions::ExtensionThemeService::changed, &uikit::ThemeColorService::instance(), feed);
    themes.load();
    feed();
    co_return;
}

void DefaultStartupSteps::applyAccessibilityPrefs(platform::PrefsStore &prefs)
{
    uikit::AccessibilityService::instance().applyPrefs(prefs);
}

void DefaultStartupSteps::applyAssistantPrefs(platform::PrefsStore &prefs)
{
    assistant::OsselAssistantService::instance().applyPrefs(prefs);
}

void DefaultStartupSteps::applyVoicePrefs(platform::PrefsStore &prefs) { assistant::OsselVoiceService::instance().applyPrefs(prefs); }

// The feed is for the music screens, never the first one: it starts when one of them first asks
// for it (desktop::LibraryRecommendations), so start-up itself sends nothing to the chart.
QCoro::Task<> DefaultStartupSteps::bootstrapRecommendations() { co_return; }

void DefaultStartupSteps::installIntentDispatcher()
{
    platform::AppNavigator::instance(); // the navigator the dispatcher is bound to exists from here on
    assistant::installIntentDispatcher(m_parts.assistant, m_browserSettings);
}

bool DefaultStartupSteps::cloudAppInitialized()
{
    const platform::CloudAuth *auth = m_parts.accounts.auth;
    return auth && auth->isInitialized();
}

QCoro::Task<> DefaultStartupSteps::initCloudApp()
{
    // The stored session: the account service's first state event is the user signed in last time.
    if (platform::CloudAuth *auth = m_parts.accounts.auth)
        co_await auth->initialize();
}

QCoro::Task<> DefaultStartupSteps::initNavigationPrefs()
{
    navigation::NavigationPrefs::instance().initialize();
    co_return;
}

QCoro::Task<> DefaultStartupSteps::initBrowserPrefs()
{
    auto &prefs = settings::BrowserPrefs::instance();
    prefs.initialize();
    // The app lock follows the browser preference.
    AppLockSetting *lockSetting = AppLockServices::current().setting;
    lockSetting->setEnabled(prefs.appLockEnabled());
    QObject::connect(&prefs, &settings::BrowserPrefs::appLockEnabledChanged, lockSetting,
                     [lockSetting, &prefs] { lockSetting->setEnabled(prefs.appLockEnabled()); });
    co_return;
}

QCoro::Task<> DefaultStartupSteps::initAdFilter()
{
    filtering::AdFilterService *filters = m_parts.adFilters;
    if (!filters)
        co_return;
    QCoro::Task<> initializing = filters->initialize();
    co_await initializing;
}

QCoro::Task<> DefaultStartupSteps::initAudioService()
{
    // Without an engine the app still starts; the audio screens then show that it failed.
    try {
        audio::AudioManager::Services services{.http = m_http};
        services.ffmpeg = &m_ffmpeg;
        services.createPlayer = m_players.audio;
        audio::askCatalogue(services, m_catalogue);
        audio::askLinks(services, m_links);
        if (m_parts.tags)
            audio::askTags(services, *m_parts.tags);
        co_await audio::initAudioService(std::move(services));
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "the audio engine could not start:" << e.what();
    }
}

// The history attaches to the audio engine once it runs.
QCoro::Task<> DefaultStartupSteps::bootstrapPlayHistory() { return m_history.bootstrap(); }

QCoro::Task<> DefaultStartupSteps::loadVideoPlaybackSettings()
{
    video::VideoPlaybackSettings *playback = m_parts.videoPlayback;
    if (!playback)
        co_return;
    auto loading = playback->load();
    co_await std::move(loading);
}

QCoro::Task<> DefaultStartupSteps::startWidgetRouter()
{
    desktop::WidgetRouterService::instance().start();
    co_return;
}

QCoro::Task<> DefaultStartupSteps::initDesktopShortcuts()
{
    desktop::DesktopShortcutService::instance().initialize();
    co_return;
}

void DefaultStartupSteps::ensureNavigatorAndMenuBridge()
{
    platform::AppNavigator::instance();
}


namespace {

// The notification service takes the language once it has started; before, nothing (its start
// gives it the app's language).
QCoro::Task<> setStartedNotificationLanguage(QString code)
{
    desktop::NotificationService &service = desktop::NotificationService::instance();
    if (service.isInitialized())
        service.setLanguage(code);
    co_return;
}

} // namespace

shell::ScreenCalls screenCalls(downloads::BackgroundDownloadService &notices)
{
    return {.requestDefaultBrowser = &desktop::DefaultBrowserService::requestDefault,
            .requestNotificationPermission = [] { return desktop::NotificationService::instance().requestOsPermission(); },
            .setNotificationLanguage = &setStartedNotificationLanguage,
            .setDownloadNoticeLanguage =
                [notices = QPointer(&notices)](const QString &code) {
                    if (notices)
                        notices->setLanguage(code);
                }};
}


} // namespace corvane::app
