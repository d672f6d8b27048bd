#pragma once

#include "shell/applockgate.h"
#include "shell/shellslots.h"
#include "shell/windowmanager.h"
#include "shell/windowstartup.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace corvane::channels {
class ChannelRegistry;
struct MethodCall;
class Responder;
} // namespace corvane::channels

namespace corvane::platform {
class PinGate;
}

namespace corvane::uikit {
class ThemeNotifier;
}

namespace corvane::shell {

// What the shell needs of the host: its window, the engine inside it, and the channels.
struct InstallServices {
    QQuickWindow *window = nullptr;
    QQmlEngine *engine = nullptr;
    channels::ChannelRegistry *channels = nullptr;
    // Puts the root QML into the window; false when it does not load.
    std::function<bool(const QUrl &)> mountRoot;
    // Whether the window's frame follows the dark app mode.
    std::function<bool()> darkFrame;
    // The main navigation's view, shown once the onboarding is done or skipped.
    QUrl mainNavigation;
    // The browser page's view, read ahead with the root and the main navigation.
    QUrl browserPage;
    // A tab's web view, read ahead first of all: a launch's page has one made before the screens.
    QUrl tabView;
    // The start-up steps the window runs, made by the composition root.
    std::unique_ptr<WindowStartupSteps> startup;
    // The desktop-commands channel's server, reached only while no lock screen shows.
    std::function<void(const channels::MethodCall &, const channels::Responder &)> desktopCommands;
    QStringList entryArguments;
    // The PIN the lock screen checks: the program's one gate, the locked folder's.
    platform::PinGate &pinGate;
    // What the root element shows in the places other subsystems fill (the composition root's).
    ShellSlots &shellSlots;
};

// The application shell over the host window: its start-up sequence and window manager. Both must
// outlive the root element the window holds, so the composition root keeps this longer than the
// window.
class Installed : public QObject {
public:
    QWindowManager windowManager;
    std::unique_ptr<WindowStartupSteps> startup;
    // Whether a lock screen shows (the engine's lock screens set it), and the desktop commands kept
    // away while one does.
    AppLockStatus lockStatus{nullptr};
    DesktopCommandGate desktopCommands{lockStatus};

    // The window's frame changed between light and dark: "follow the system" follows it.
    void followFrameMode();

private:
    friend std::unique_ptr<Installed> install(InstallServices services);
    QPointer<uikit::ThemeNotifier> m_theme;
    std::function<bool()> m_darkFrame;
    // The first screens' components, loading ahead of the root's mount.
    QList<QObject *> m_preloads;
    // The program has begun to quit: a start-up step still waiting mounts and schedules nothing.
    bool m_quitting = false;
};

// The look of every control: Material, whose colours the themes set, unless the environment names
// a style of its own (QT_QUICK_CONTROLS_STYLE). It must come before the engine loads any QML.
void useControlsStyle();

// Accelerator commands reach desktopCommands only while no lock screen shows; the start-up sequence
// runs with the entry arguments and mounts the root element into the window.
std::unique_ptr<Installed> install(InstallServices services);

} // namespace corvane::shell
