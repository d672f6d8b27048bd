#include "shell/startup.h"

#include "platform/logging.h"
#include "platform/zone.h"
#include "shell/logging.h"

#include <optional>

namespace corvane::shell {

QCoro::Task<> AppPlatform::init()
{
    m_initialized = true;
    co_return;
}

QString webEngineUserDataFolder(const QString &localAppData)
{
    if (localAppData.isEmpty())
        return {};
    return localAppData + QStringLiteral("\\corvane_webview\\corvane_compat_v1\\EBWebView");
}

QCoro::Task<> runStartupSequence(StartupSteps &steps, QStringList launchArgs)
{
    steps.ensureUiBinding();
    co_await steps.handleBackActionInApp();
    steps.registerMediaBackends();
    const QString userData = webEngineUserDataFolder(qEnvironmentVariable("LOCALAPPDATA"));
    if (!userData.isEmpty())
        co_await steps.initWebEngineEnvironment(userData, QString::fromLatin1(kWebEngineExtraArgs));
    steps.installFrameworkErrorHook();
    co_await steps.initAppPlatform();
    platform::PrefsStore *prefs = co_await steps.obtainPrefs();
    if (!prefs)
        throw platform::ShellError(QStringLiteral("the preferences store is not available"));
    steps.applyThemeColorPrefs(*prefs);
    co_await steps.loadExtensionTheme();
    steps.applyAccessibilityPrefs(*prefs);
    steps.applyAssistantPrefs(*prefs);
    steps.applyVoicePrefs(*prefs);
    platform::Zone::spawn(steps.bootstrapRecommendations());
    steps.installIntentDispatcher();
    // The stored session is read (from the secure store, over the session bus) while the next steps
    // run and the root is mounted: no first screen needs it, and what follows the signed-in user
    // waits for the read itself (CloudAuth::listen), not for this sequence.
    std::optional<QCoro::Task<>> cloud;
    if (!steps.cloudAppInitialized())
        cloud.emplace(steps.initCloudApp());
    {
        // Both start before either is awaited.
        auto navigation = steps.initNavigationPrefs();
        auto browser = steps.initBrowserPrefs();
        co_await std::move(navigation);
        co_await std::move(browser);
    }
    platform::Zone::spawn(steps.initAdFilter());
    co_await steps.initAudioService();
    platform::Zone::spawn(steps.bootstrapPlayHistory());
    co_await steps.loadVideoPlaybackSettings();
    co_await steps.startWidgetRouter();
    co_await steps.initDesktopShortcuts();
    {
        auto frame = steps.windowFirstFrame();
        co_await std::move(frame);
    }
    steps.mountRoot(*prefs, launchArgs);
    steps.whenFirstFrameRendered([&steps] { steps.ensureNavigatorAndMenuBridge(); });
    if (cloud)
        co_await std::move(*cloud);
}

void runCorvane(const QStringList &launchArgs, StartupSteps &steps)
{
    platform::Zone::spawn(runStartupSequence(steps, launchArgs));
}

namespace {
QtMessageHandler g_previousHandler = nullptr;

void chainedHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Qt's own warnings quote the address of what failed to load; a data: URL is the whole file.
    if (g_previousHandler)
        g_previousHandler(type, context, platform::withoutInlineData(message));
}
} // namespace

void installChainedMessageHandler()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    g_previousHandler = qInstallMessageHandler(chainedHandler);
}

} // namespace corvane::shell
