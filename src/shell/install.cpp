#include "shell/install.h"

#include "channels/methodchannel.h"
#include "shell/applockgate.h"
#include "shell/bootstrapstate.h"
#include "shell/logging.h"
#include "shell/shellslots.h"
#include "shell/startup.h"
#include "uikit/themenotifier.h"
#include "platform/appnavigator.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>

namespace corvane::shell {

namespace {
const QUrl kRoot(QStringLiteral("qrc:/Corvane/Shell/Main.qml"));
// How long the root's mount waits at most for a shown window's first frame.
constexpr int kShownFallbackMs = 1000;
// How long the screens wait at most for the request of a launch's page made ahead of them.
constexpr int kLaunchRequestWaitMs = 400;
} // namespace

void useControlsStyle()
{
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE"))
        QQuickStyle::setStyle(QStringLiteral("Material"));
}

void Installed::followFrameMode()
{
    if (m_theme && m_darkFrame)
        m_theme->setSystemDark(m_darkFrame());
}

namespace {

// A frame is made once its scene has gone over to the render thread. What waits for it runs on
// the UI thread from there, while the render thread draws (on a software renderer the first
// frames spend long building shaders), instead of after the picture is on screen.
WindowStartupSteps::FrameHook frameHook(QQuickWindow *window)
{
    return [window](std::function<void()> callback) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(
            window, &QQuickWindow::afterSynchronizing, window,
            [connection, callback] {
                if (!*connection)
                    return; // a second frame queued before the first one's call ran
                QObject::disconnect(*connection);
                *connection = {};
                callback();
            },
            Qt::QueuedConnection);
        // A frame is asked for: with nothing changing on screen none would come.
        window->update();
    };
}

WindowStartupSteps::FrameHook shownHook(QQuickWindow *window)
{
    // The window's first showing: its first frame is drawn while the UI thread waits for it in full.
    // Noted on the render thread, where the frame is drawn.
    auto shown = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [shown] { *shown = true; }, Qt::DirectConnection);
    // A window not shown draws nothing: the call comes at once. Should a shown one draw no frame
    // (not exposed), it comes a while after.
    return [window, shown](std::function<void()> callback) {
        if (*shown || !window->isVisible()) {
            QTimer::singleShot(0, window, std::move(callback));
            return;
        }
        auto connection = std::make_shared<QMetaObject::Connection>();
        const auto once = [connection, callback] {
            if (!*connection)
                return;
            QObject::disconnect(*connection);
            *connection = {};
            callback();
        };
        *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, once, Qt::QueuedConnection);
        QTimer::singleShot(kShownFallbackMs, window, once);
        // Should the first frame have been drawn just now, the next one calls back.
        if (*shown)
            window->update();
    };
}

} // namespace

std::unique_ptr<Installed> install(InstallServices services)
{
    auto installed = std::make_unique<Installed>();
    Installed *shell = installed.get();
    shell->m_darkFrame = services.darkFrame;
    services.shellSlots.setMainNavigation(services.mainNavigation);
    platform::AppNavigator::instance().registerRoute(platform::Routes::languageSelection,
                                                     QUrl(QStringLiteral("qrc:/Corvane/Shell/LanguageSelectionScreen.qml")));
    // A tab's view, the root, the main navigation and the browser page are read from here on by the
    // engine's loader thread (their compiled files, imports and plug-ins) while the start-up sequence
    // runs on this one; the root's mount then finds them loaded instead of waiting for that thread.
    if (services.engine) {
        attachAppLock(*services.engine, {.pins = services.pinGate, .status = shell->lockStatus});
        attachShellSlots(*services.engine, {.shellSlots = services.shellSlots});
        services.engine->addImportPath(QStringLiteral("qrc:/"));
        for (const QUrl &url : {services.tabView, kRoot, services.mainNavigation, services.browserPage})
            if (!url.isEmpty())
                shell->m_preloads.append(new QQmlComponent(services.engine, url, QQmlComponent::Asynchronous, shell));
    }

    shell->desktopCommands.install(*services.channels);
    shell->desktopCommands.setDownstream(services.desktopCommands);

    shell->startup = std::move(services.startup);
    QQuickWindow *window = services.window;
    shell->windowManager.setWindow(window);
    shell->startup->setWindowManager(&shell->windowManager);
    shell->startup->setFrameHook(frameHook(window));
    shell->startup->setShownHook(shownHook(window));
    // The first frame's hook: the frame hook until the first frame with the root element in it is
    // made, a call on the next turn of the event loop after.
    auto firstFrameMade = std::make_shared<bool>(false);
    // Once the event loop has ended, the window and its engine go; what they tear down can still
    // wake a start-up step, which then finds nothing to do.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, shell,
                     [shell] { shell->m_quitting = true; });
    shell->startup->setFirstFrameHook([window, firstFrameMade, shell](std::function<void()> callback) {
        if (shell->m_quitting)
            return;
        if (*firstFrameMade)
            QTimer::singleShot(0, window, std::move(callback));
        else
            shell->startup->whenFirstFrameRendered(std::move(callback));
    });
    shell->startup->setMounter([shell, firstFrameMade, window, engine = services.engine,
                                mountRoot = services.mountRoot](BootstrapState &launching) {
        if (shell->m_quitting)
            return;
        auto mounted = std::make_shared<bool>(false);
        auto mount = [shell, firstFrameMade, engine, mountRoot, mounted, state = QPointer<BootstrapState>(&launching)] {
            if (std::exchange(*mounted, true) || !state || shell->m_quitting)
                return;
            // "Follow the system" follows the app mode the window's frame already follows.
            shell->m_theme = state->theme();
            shell->followFrameMode();
            engine->addImportPath(QStringLiteral("qrc:/"));
            if (!mountRoot(kRoot)) {
                qCCritical(lcShell) << "the root element did not load; the program ends";
                // The sequence may run before the event loop does, where exit() alone would be lost:
                // queued, it ends the loop as soon as it runs.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
                return;
            }
            // The loader keeps what it read; the early components have done their part.
            qDeleteAll(std::exchange(shell->m_preloads, {}));
            shell->startup->whenFirstFrameRendered([firstFrameMade] { *firstFrameMade = true; });
        };
        // A launch's page goes first: its view is made now, and the screens, which would hold up its
        // request on this thread while they are made, are mounted once it has gone out (or, should
        // it never go, a moment later).
        QTimer::singleShot(kLaunchRequestWaitMs, shell, mount);
        launching.prepareLaunchPage(*engine, window ? QSizeF(window->size()) : QSizeF(), mount);
    });
    runCorvane(services.entryArguments, *shell->startup);
    return installed;
}

} // namespace corvane::shell
