#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::shell {

// Platform facts the app reads; on this platform the first two flags stay false. The start-up's
// steps hold the program's one.
class AppPlatform {
public:
    QCoro::Task<> init();
    bool isMobile() const { return m_mobile; }
    bool isApple() const { return m_apple; }
    bool initialized() const { return m_initialized; }

private:
    bool m_mobile = false;
    bool m_apple = false;
    bool m_initialized = false;
};

// The folder below LOCALAPPDATA where the web engine keeps its data; empty when the variable is
// unset or empty (the engine then keeps its default folder).
QString webEngineUserDataFolder(const QString &localAppData);
inline constexpr const char *kWebEngineExtraArgs = "--disable-quic --ssl-version-max=tls1.2";

// The steps of the start-up sequence. The sequence fixes their order and which are awaited; each
// step's body is the composition root's (app/startupsteps.cpp), where steps of subsystems still to
// come stand in, and tests can record the order.
class StartupSteps {
public:
    virtual ~StartupSteps() = default;

    virtual void ensureUiBinding() = 0;                                                            // 1
    virtual QCoro::Task<> handleBackActionInApp() = 0;                                             // 2
    virtual void registerMediaBackends() = 0;                                                      // 3
    virtual QCoro::Task<> initWebEngineEnvironment(QString userDataFolder, QString extraArgs) = 0; // 4
    virtual void installFrameworkErrorHook() = 0;                                                  // 5
    virtual QCoro::Task<> initAppPlatform() = 0;                                                   // 6
    virtual QCoro::Task<platform::PrefsStore *> obtainPrefs() = 0;                                 // 7
    virtual void applyThemeColorPrefs(platform::PrefsStore &prefs) = 0;                            // 8
    virtual QCoro::Task<> loadExtensionTheme() = 0;                                                // 9
    virtual void applyAccessibilityPrefs(platform::PrefsStore &prefs) = 0;                         // 10
    virtual void applyAssistantPrefs(platform::PrefsStore &prefs) = 0;                             // 11
    virtual void applyVoicePrefs(platform::PrefsStore &prefs) = 0;                                 // 11
    virtual QCoro::Task<> bootstrapRecommendations() = 0;                                          // 12, not awaited
    virtual void installIntentDispatcher() = 0;                                                    // 13
    virtual bool cloudAppInitialized() = 0;                                                        // 14
    virtual QCoro::Task<> initCloudApp() = 0;                                                      // 14, awaited after the mount
    virtual QCoro::Task<> initNavigationPrefs() = 0;                                               // 15, together
    virtual QCoro::Task<> initBrowserPrefs() = 0;                                                  // 15, together
    virtual QCoro::Task<> initAdFilter() = 0;                                                      // 16, not awaited
    virtual QCoro::Task<> initAudioService() = 0;                                                  // 17
    virtual QCoro::Task<> bootstrapPlayHistory() = 0;                                              // 18, not awaited
    virtual QCoro::Task<> loadVideoPlaybackSettings() = 0;                                         // 19
    virtual QCoro::Task<> startWidgetRouter() = 0;                                                 // 20
    virtual QCoro::Task<> initDesktopShortcuts() = 0;                                              // 21
    // Done once the window's first frame is made, which the root's mount waits for: the UI thread
    // waits for that frame in full while it is drawn (the window's first showing), so it is the
    // empty window's, not the whole root's with its page. At once where no window shows.
    virtual QCoro::Task<> windowFirstFrame() { co_return; }
    virtual void mountRoot(platform::PrefsStore &prefs, const QStringList &launchArgs) = 0; // 22
    virtual void whenFirstFrameRendered(std::function<void()> callback) = 0;                // 23
    virtual void ensureNavigatorAndMenuBridge() = 0;                                        // 23
};

// The sequence itself; an error of an awaited step propagates and ends it there.
QCoro::Task<> runStartupSequence(StartupSteps &steps, QStringList launchArgs);

// The entry: runs the sequence inside the guarded zone and returns at once.
void runCorvane(const QStringList &launchArgs, StartupSteps &steps);

// Step 5: a message handler that keeps the one installed before it and forwards every message.
void installChainedMessageHandler();

} // namespace corvane::shell
