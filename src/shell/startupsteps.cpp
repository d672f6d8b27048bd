// The one place where start-up calls into subsystems that are not built yet. Each stand-in is named
// after the operation it replaces and is swapped for the real call when that subsystem lands.
#include "shell/startupsteps.h"

#include "accounts/browseraccountservice.h"
#include "accounts/browsersyncservice.h"
#include "accounts/sitestoreservice.h"
#include "audio/audiomanager.h"
#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "filtering/adfilterservice.h"
#include "filtering/userscriptservice.h"
#include "platform/cloudauth.h"
#include "platform/mediaplayer.h"
#include "platform/prefsstore.h"
#include "navigation/navigationprefs.h"
#include "settings/browserprefs.h"
#include "shell/accessibilityservice.h"
#include "shell/applockgate.h"
#include "shell/appnavigator.h"
#include "shell/bootstrapstate.h"
#include "shell/logging.h"
#include "shell/themecolorservice.h"

#include <QTimer>

namespace corvane::shell {

namespace {

// Logs at debug level only, so the start-up order can be followed in the log even for steps that
// do nothing else.
void standIn(const char *operation) { qCDebug(lcShell) << "stand-in:" << operation; }

// QCoro tasks start when called, so the line is logged at the call and the returned task is
// already complete; awaiting it does not suspend the caller.
QCoro::Task<> standInTask(const char *operation)
{
    standIn(operation);
    co_return;
}

// Cloud sync's calls into the user-script store.
QCoro::Task<bool> pushExtensions(QString uid)
{
    // The store answers with a status, while the sync peer needs a bool, so the status is reduced
    // to ok() once the push has ended.
    const platform::CloudDocsStatus pushed = co_await filtering::UserScriptService::instance().pushToFirestore(uid);
    co_return pushed.ok();
}
QCoro::Task<bool> pullExtensions(QString uid) { return filtering::UserScriptService::instance().syncFromFirestore(uid); }
// An empty uid is turned into nullopt, so the service gets either a non-empty uid or no value at
// all.
void setExtensionSyncUid(QString uid)
{
    filtering::UserScriptService::instance().setSyncUid(uid.isEmpty() ? std::nullopt : std::optional<QString>(uid));
}
// Cloud sync's calls into the stores of later subsystems; each answers success.
QCoro::Task<> syncSavedLinksStandIn(QString) { return standInTask("LinkStorageService::syncFromFirestore"); }
// This one is a coroutine of its own, since standInTask() returns a task without a value and the
// peer must answer a bool.
QCoro::Task<bool> mediaPullAllStandIn() { standIn("MediaSyncService::pullAll"); co_return true; }
QCoro::Task<bool> mediaPushAllStandIn() { standIn("MediaSyncService::pushAll"); co_return true; }
QCoro::Task<> mediaPushLibraryStandIn() { return standInTask("MediaSyncService::pushLibrary"); }
QCoro::Task<> mediaPushPlayHistoryStandIn() { return standInTask("MediaSyncService::pushPlayHistory"); }
// The entries are matched by position. Push and pull of the extensions have the same signature, as
// have the two media calls, so swapping either pair would still compile and reverse the direction
// of the sync.
accounts::CloudSyncPeers cloudSyncPeers()
{
    return {pushExtensions, pullExtensions, setExtensionSyncUid, syncSavedLinksStandIn,
            mediaPullAllStandIn, mediaPushAllStandIn, mediaPushLibraryStandIn, mediaPushPlayHistoryStandIn};
}

// Holders without a subsystem behind them are null, and the steps that take such an object ignore
// it, so null may be passed through them. Downloads, accounts and the site store push go to the
// real services.
class DefaultBootstrapServices : public BootstrapServices {
public:
    // Keeps the hook's address instead of a copy, because setFrameHook() can be called only after
    // the steps object, and with it this one, has been constructed.
    explicit DefaultBootstrapServices(DefaultStartupSteps::FrameHook *frameHook)
        : m_frameHook(frameHook)
    {
    }

    QObject *assistant() override { return nullptr; }             // OsselAssistantService::instance
    QObject *assistantPageContext() override { return nullptr; }  // OsselPageContext::instance
    QObject *assistantDiagnostics() override { return nullptr; }  // OsselDiagnosticsService::instance
    QObject *downloadManager() override { return &downloads::CentralDownloadManager::instance(); }
    QObject *createQuickDownloader() override { return nullptr; } // new QuickDownloaderService
    QObject *createHomeBackground() override { return nullptr; }  // new HomeBackgroundNotifier
    void installSiteStorePushHook() override
    {
        // Only stores the function pointer; nothing is pushed here. Through it the site store
        // reaches cloud sync.
        accounts::SiteStoreService::cloudPushHook = &accounts::BrowserSyncService::pushSiteStore;
    }
    QCoro::Task<> initQuickDownloader(QObject *) override { return standInTask("QuickDownloaderService::initialize"); }
    QCoro::Task<> initBackgroundDownloads() override
    {
        // Nothing here suspends, so both calls have run, service first and then the queue's
        // restore, by the time the caller gets the task.
        downloads::BackgroundDownloadService::instance().initialize();
        downloads::CentralDownloadManager::instance().restore();
        co_return;
    }
    QObject *createShareCoordinator(QObject *, std::function<void()>) override
    {
        // The callback passed in is dropped and never run, and the null result goes on to
        // startShareCoordinator() and handleLaunchArguments(), which do not use it.
        standIn("new ShareIntentCoordinator");
        return nullptr;
    }
    void whenNextFrame(std::function<void()> callback) override
    {
        // Checks both the pointer and the function behind it, as calling an empty std::function
        // throws. The hook is looked up at each call, so one set later is used from then on.
        // Without one, the next turn of the event loop stands for the next frame.
        if (m_frameHook && *m_frameHook)
            (*m_frameHook)(std::move(callback));
        else
            QTimer::singleShot(0, std::move(callback));
    }
    QCoro::Task<> startShareCoordinator(QObject *) override { return standInTask("ShareIntentCoordinator::start"); }
    QCoro::Task<> handleLaunchArguments(QObject *, QStringList) override
    {
        return standInTask("ShareIntentCoordinator::handleLaunchArguments");
    }
    QObject *createBackend() override { return nullptr; } // new BackendService
    QCoro::Task<> initAccounts() override { return accounts::BrowserAccountService::instance().initialize(); }
    QObject *notificationService() override
    {
        // No notification service yet: the holder stays none, as after a failed start.
        throw std::runtime_error("NotificationService is not part of this build");
    }
    QCoro::Task<> loadNotificationsEnabled(QObject *) override { return standInTask("NotificationService::loadEnabledFromPrefs"); }
    QCoro::Task<> initializeNotifications(QObject *) override { return standInTask("NotificationService::initialize"); }
    QCoro::Task<> setNotificationLanguage(QObject *, QString) override
    {
        return standInTask("NotificationService::setLanguage");
    }

private:
    // Not owned; it points into the object that requested these services and must stay valid for
    // as long as whenNextFrame() can be called.
    DefaultStartupSteps::FrameHook *m_frameHook;
};

} // namespace

std::unique_ptr<BootstrapServices> makeDefaultBootstrapServices(DefaultStartupSteps::FrameHook *frameHook)
{
    return std::make_unique<DefaultBootstrapServices>(frameHook);
}

// m_services is declared before m_frameHook and so is initialized first. At this point the hook is
// not yet constructed: its address may be stored, but it must not be called or read.
DefaultStartupSteps::DefaultStartupSteps()
    : m_services(makeDefaultBootstrapServices(&m_frameHook))
{
}

// Defined here because the header only forward-declares BootstrapState, and destroying a
// unique_ptr needs the complete type.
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

// The audio back-end on libmpv (the numeric locale back to "C" first); the video back-end joins it here.
void DefaultStartupSteps::registerMediaBackends() { platform::MediaBackends::registerDefault(); }

QCoro::Task<> DefaultStartupSteps::initWebEngineEnvironment(QString userDataFolder, QString extraArgs)
{
    qCDebug(lcShell) << "stand-in: web engine environment" << userDataFolder << extraArgs;
    co_return;
}

// Calling it again has no effect. Without that guard the handler would record itself as the
// previous one and call itself without end.
void DefaultStartupSteps::installFrameworkErrorHook() { installChainedMessageHandler(); }

QCoro::Task<> DefaultStartupSteps::initAppPlatform() { return AppPlatform::instance().init(); }

// The address of a singleton is never null, so the sequence's check for a missing store does not
// fire with these steps.
QCoro::Task<platform::PrefsStore *> DefaultStartupSteps::obtainPrefs() { co_return &platform::PrefsStore::instance(); }

void DefaultStartupSteps::applyThemeColorPrefs(platform::PrefsStore &prefs) { ThemeColorService::instance().applyPrefs(prefs); }

QCoro::Task<> DefaultStartupSteps::loadExtensionTheme() { return standInTask("ExtensionThemeService::load"); }

void DefaultStartupSteps::applyAccessibilityPrefs(platform::PrefsStore &prefs)
{
    AccessibilityService::instance().applyPrefs(prefs);
}

void DefaultStartupSteps::applyAssistantPrefs(platform::PrefsStore &) { standIn("OsselAssistantService::applyPrefs"); }

void DefaultStartupSteps::applyVoicePrefs(platform::PrefsStore &) { standIn("OsselVoiceService::applyPrefs"); }

QCoro::Task<> DefaultStartupSteps::bootstrapRecommendations() { return standInTask("RecommendationsService::bootstrap"); }

void DefaultStartupSteps::installIntentDispatcher()
{
    AppNavigator::instance(); // the navigator the dispatcher is bound to exists from here on
    standIn("OsselAssistantService intent dispatcher = OsselIntentDispatcherImpl(appNavigatorKey)");
}

// Without an auth object the answer is false, so the sequence still runs initCloudApp() and the
// sync peers get set. A true answer skips that step as a whole, setPeers() included.
bool DefaultStartupSteps::cloudAppInitialized()
{
    const platform::CloudAuth *auth = platform::CloudAuth::instance();
    return auth && auth->isInitialized();
}

QCoro::Task<> DefaultStartupSteps::initCloudApp()
{
    // Runs as soon as the sequence starts this step, before the session read, so the peers are in
    // place when a restored user is reported. The sequence awaits the rest only after the root is
    // mounted.
    accounts::BrowserSyncService::setPeers(cloudSyncPeers());
    // The stored session: the account service's first state event is the user signed in last time.
    if (platform::CloudAuth *auth = platform::CloudAuth::instance())
        co_await auth->initialize();
}

QCoro::Task<> DefaultStartupSteps::initNavigationPrefs()
{
    // Finishes without suspending, so although the sequence starts this step together with
    // initBrowserPrefs(), the navigation preferences are complete before the browser ones begin.
    navigation::NavigationPrefs::instance().initialize();
    co_return;
}

QCoro::Task<> DefaultStartupSteps::initBrowserPrefs()
{
    auto &prefs = settings::BrowserPrefs::instance();
    // Must come before appLockEnabled() is read below, so that the lock gets the loaded
    // preference.
    prefs.initialize();
    // The app lock follows the browser preference.
    AppLockSetting *lockSetting = AppLockServices::current().setting;
    // The connection below reports later changes only, so the present value is copied by hand.
    // This happens before mountRoot(), so the lock setting is known when the first screen is
    // built.
    lockSetting->setEnabled(prefs.appLockEnabled());
    // With lockSetting as the context object the connection ends when it is destroyed. The pointer
    // is taken once, so a setting that replaces it in the services later would not be followed.
    QObject::connect(&prefs, &settings::BrowserPrefs::appLockEnabledChanged, lockSetting,
                     [lockSetting, &prefs] { lockSetting->setEnabled(prefs.appLockEnabled()); });
    co_return;
}

// The sequence spawns this task without awaiting it, so the root may be mounted before the filter
// is ready.
QCoro::Task<> DefaultStartupSteps::initAdFilter() { return filtering::AdFilterService::instance().initialize(); }

QCoro::Task<> DefaultStartupSteps::initAudioService()
{
    // Without an engine the app still starts; the audio screens then show that it failed.
    try {
        // The audio:: qualifier is needed: the plain name would find this member function and call
        // it again without end. The await stays inside the try because a task's exception is
        // rethrown there; let through, it would end the sequence before the root is mounted.
        // Exceptions not derived from std::exception still do so.
        co_await audio::initAudioService();
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "the audio engine could not start:" << e.what();
    }
}

QCoro::Task<> DefaultStartupSteps::bootstrapPlayHistory() { return standInTask("PlayHistoryService::bootstrap"); }

QCoro::Task<> DefaultStartupSteps::loadVideoPlaybackSettings() { return standInTask("VideoPlaybackSettings::load"); }

QCoro::Task<> DefaultStartupSteps::startWidgetRouter() { return standInTask("WidgetRouterService::start"); }

QCoro::Task<> DefaultStartupSteps::initDesktopShortcuts() { return standInTask("DesktopShortcutService::initialize"); }

void DefaultStartupSteps::mountRoot(platform::PrefsStore &prefs, const QStringList &launchArgs)
{
    // bootstrapState() is null until this line has run.
    m_state = std::make_unique<BootstrapState>(prefs, launchArgs, *m_services);
    // The window manager is read once, so setWindowManager() must be called before the root is
    // mounted; a later call does not reach this state.
    m_state->setWindowManager(m_windowManager);
    // Started before the mounter runs, so the root element is loaded on a state that is already
    // under way. Without a mounter the state still exists and runs, but nothing is shown.
    m_state->start();
    if (m_mounter)
        m_mounter(*m_state);
}

void DefaultStartupSteps::whenFirstFrameRendered(std::function<void()> callback)
{
    // Either way the callback is handed over for later. The sequence's callback refers to this
    // object, so it has to live until that frame has come.
    if (m_frameHook)
        m_frameHook(std::move(callback));
    else
        QTimer::singleShot(0, std::move(callback));
}

void DefaultStartupSteps::ensureNavigatorAndMenuBridge()
{
    // installIntentDispatcher() has already asked for the navigator in step 13; asking again keeps
    // this step independent of that one.
    AppNavigator::instance();
    standIn("MacOsAppMenuBridge::instance");
}

} // namespace corvane::shell

namespace corvane::shell {

QCoro::Task<> requestDefaultBrowser()
{
    try {
        // The call is awaited inside the try, so an exception thrown at once and one delivered
        // with the answer are both caught. Returning the task instead would let the second kind
        // through to the caller.
        co_await channels::ChannelRegistry::instance().call(channels::kDefaultsChannel,
                                                            QStringLiteral("requestDefaultBrowser"));
    } catch (...) {
        // The answer is not used; a failure changes nothing for the caller.
    }
}

// Already complete when returned, so finish() goes straight on to store its flag and no prompt
// appears.
QCoro::Task<> requestNotificationPermission() { return standInTask("NotificationService::requestOsPermission"); }

QCoro::Task<> setNotificationLanguage(QObject *notificationService, QString code)
{
    Q_UNUSED(code)
    if (!notificationService)
        co_return;
    // Reached only with a service among the holders; while notificationService() throws there is
    // none, and the coroutine has ended before this.
    standIn("NotificationService::setLanguage");
}

void setDownloadNoticeLanguage(const QString &code) { downloads::BackgroundDownloadService::instance().setLanguage(code); }

} // namespace corvane::shell
