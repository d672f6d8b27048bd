#pragma once

#include "host/framelesswindow.h"
#include "host/windowcontrol.h"

#include <QPointer>
#include <QUrl>

#include <atomic>

#include <memory>

class QQmlEngine;
class QTimer;
class QQuickItem;

namespace corvane::channels {
class ChannelRegistry;
}

namespace corvane::host {

class AcceleratorFilter;
class CaptionBand;
class DefaultsChannel;
class IDefaultBrowser;
class ISpeechRecognizer;
class SnapshotChannel;
class SpeechChannel;
class WindowChromeChannel;

// The host's only window. It serves the host's method channels (snapshot, window chrome, defaults,
// speech) on the registry, sends the accelerator commands on the desktop-commands channel, answers
// the caption band, and shows itself once it has rendered its first frame. The application module
// plugs its root into rootItem() and reaches the window only through the channels.
class HostWindow : public FramelessWindow {
    Q_OBJECT
public:
    static constexpr QPoint kInitialOrigin{10, 10};
    static constexpr QSize kInitialSize{1280, 720};
    // How long an update held back while a start-up frame is drawn waits at most for its swap.
    static constexpr int kHeldUpdateFallbackMs = 1000;

    explicit HostWindow(channels::ChannelRegistry &registry, QWindow *parent = nullptr);
    ~HostWindow() override;

    // Backends for the channels, set before initialize(); the system's own are used otherwise
    // (speech: none on this system).
    void setDefaultBrowser(std::unique_ptr<IDefaultBrowser> browser);
    void setSpeechRecognizer(std::unique_ptr<ISpeechRecognizer> recognizer);
    // The window operations behind the caption band and the window-chrome channel (tests fake them).
    void setWindowControl(std::unique_ptr<IWindowControl> control);

    // Creates the window "Corvane" hidden at (10, 10), 1280 x 720 logical pixels, with its empty
    // root item, opens the channels and shows the window at its first rendered frame. False when
    // the window or its root cannot be created.
    bool initialize();

    // The engine the root QML runs in; the application module may add import paths or types to it.
    QQmlEngine &engine();
    // The empty item that fills the window; the application module's root goes into it.
    QQuickItem *rootItem() const { return m_rootItem; }
    // Creates the QML component at url as the root's content, filling it. False, with the QML errors
    // logged, when it cannot be created or is not an Item.
    bool setRootComponent(const QUrl &url);
    // The root's content, once setRootComponent has put one there.
    QQuickItem *rootContent() const;

    // The window comes back where the last run left it (its rectangle and whether it covered the
    // work area), and keeps its place in the preferences from then on. Called before initialize().
    void keepPlacement();

    bool isShown() const { return m_shown; }
    const PseudoMaximize &pseudoMaximize() const { return m_maximize; }

Q_SIGNALS:
    // The first frame has been rendered and the window is now shown.
    void firstFrameShown();
    // A frame that holds the root's content has been rendered (once for each content set).
    void rootDrawn();

protected:
    bool event(QEvent *event) override;
    bool handleContentMouseEvent(QMouseEvent *event) override;

private:
    void openChannels();
    void closeChannels();
    void sendCommand(QLatin1StringView command);
    void handleFrameSwapped();
    void handleRootFrame();
    void handleFrameDrawn();
    void holdUpdate();
    void startKeepingPlacement();
    void restorePlacement();
    void savePlacement();

    channels::ChannelRegistry &m_registry;
    std::unique_ptr<QQmlEngine> m_engine;
    QQuickItem *m_rootItem = nullptr;
    QPointer<QObject> m_rootObject;
    std::unique_ptr<IWindowControl> m_control;
    PseudoMaximize m_maximize;
    std::unique_ptr<CaptionBand> m_caption;
    std::unique_ptr<IDefaultBrowser> m_defaultBrowser;
    std::unique_ptr<ISpeechRecognizer> m_speechRecognizer;
    std::unique_ptr<SnapshotChannel> m_snapshot;
    std::unique_ptr<WindowChromeChannel> m_chrome;
    std::unique_ptr<DefaultsChannel> m_defaults;
    std::unique_ptr<SpeechChannel> m_speech;
    AcceleratorFilter *m_accelerators = nullptr;
    bool m_channelsOpen = false;
    bool m_shown = false;
    bool m_keepPlacement = false;
    QTimer *m_placementSave = nullptr;
    bool m_fadeIn = false;
    // Frames still to be rendered before the root's content surely is in one.
    int m_rootFramesToGo = 0;
    // Until the root's content is drawn: a frame handed to the render thread and not yet drawn (set
    // and cleared there), and an update held back meanwhile.
    bool m_holdUpdates = true;
    std::atomic<bool> m_frameInFlight = false;
    bool m_updateHeld = false;
    bool m_exposed = false;
    QTimer *m_heldUpdateFallback = nullptr;
};

} // namespace corvane::host
