#pragma once

#include <QObject>
#include <QPointer>

class QWindow;

namespace corvane::platform {

// Where the app stands with the user: focused or not, in the background or not, and the end of the
// process. Only a hidden or minimised window puts the app in the background; a window that merely
// loses focus is still in front of the user. Subsystems that react to these (the app lock, players,
// the share intake) listen to the lifecycle they are handed: the composition root makes one
// GuiLifecycle (platform::Installed) and hands it to them, by reference or as the views' engine's
// desktop layers (platform::DesktopLayers); tests hand a FakeLifecycle. Signals go out only on a
// change.
class Lifecycle : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Lifecycle() override;

    bool focused() const { return m_focused; }
    bool inBackground() const { return m_background; }

signals:
    void focusChanged(bool focused);
    // Hidden or minimised; resumed when shown again.
    void suspended();
    void resumed();
    void aboutToQuit();

protected:
    // What the backend sees now. Leaving the front reports the focus loss first; coming back
    // reports resumed first.
    void report(bool focused, bool inBackground);
    void reportQuit();

private:
    bool m_focused = true;
    bool m_background = false;
    bool m_quitting = false;
};

// QGuiApplication's state (focus; hidden or suspended where the platform says so) and the main
// window's visibility, which on X11 and Wayland is the only sign of minimising.
class GuiLifecycle : public Lifecycle {
    Q_OBJECT
public:
    explicit GuiLifecycle(QObject *parent = nullptr);

    // The main window: hidden or minimised after it was first shown counts as the background.
    void watch(QWindow *window);

private:
    void update();

    QPointer<QWindow> m_window;
    bool m_windowShown = false;
};

// Driven by hand, for tests.
class FakeLifecycle : public Lifecycle {
    Q_OBJECT
public:
    using Lifecycle::Lifecycle;

    void setState(bool focused, bool inBackground) { report(focused, inBackground); }
    void quit() { reportQuit(); }
};

} // namespace corvane::platform
