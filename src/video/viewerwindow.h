#pragma once

#include "platform/videoplayer.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace corvane::video {

class PipController;

// The media viewer's place on the screen: its own full-screen mode (the window asked to follow
// over the host's window-chrome channel), the automatic turn to full screen when the window is
// wider than high, and picture-in-picture where the host has it (PipController). The view reads
// the modes here and asks for the changes.
class ViewerWindow : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool inPip READ inPip NOTIFY pipChanged)
    Q_PROPERTY(bool pipSupported READ pipSupported NOTIFY pipChanged)
public:
    // What it asks of the viewer.
    struct Viewer {
        std::function<bool()> shown;
        // The controls' lock: while locked the window's shape changes nothing.
        std::function<bool()> locked;
        std::function<platform::VideoPlayer *()> currentPlayer;
        // The file on screen; none without pages.
        std::function<std::optional<QString>()> currentFile;
        std::function<double()> speed;
        // A touch of the controls (they show and start their hide timer again).
        std::function<void()> touched;
        // Full screen for the window (empty: the host's window-chrome channel).
        std::function<void(bool on)> setWindowFullScreen;
        // The program's picture-in-picture (outliving this); null: none, the feature is unsupported.
        std::function<PipController *()> pip;
    };

    explicit ViewerWindow(Viewer viewer, QObject *parent = nullptr);

    bool fullScreen() const { return m_fullScreen; }
    bool inPip() const { return m_inPip; }
    bool pipSupported() const { return m_pipSupported; }

    // The viewer opens: whether the window's shape may turn full screen on, and the host asked
    // whether it has picture-in-picture and told to report its mode here.
    void begin(bool autoRotate);
    // The app came back to the front: picture-in-picture ends, and full screen with it.
    void resumed();
    // The viewer goes: the window leaves full screen and picture-in-picture ends.
    void end();

    Q_INVOKABLE void toggleFullScreen();
    // The window's size changed (and once after the first frame).
    Q_INVOKABLE void maybeAutoRotate(double width, double height);
    Q_INVOKABLE void enterPiP();
    void exitFullScreen();

signals:
    void fullScreenChanged();
    void pipChanged();

private:
    void setFullScreen(bool on);
    void setInPip(bool on);
    void askWindowFullScreen(bool on);

    Viewer m_viewer;
    bool m_fullScreen = false;
    bool m_inPip = false;
    bool m_pipSupported = false;
    bool m_autoRotate = true;
};

} // namespace corvane::video
