/*
 * Tracks the viewer's full-screen and picture-in-picture states and passes requests on to the
 * window and the picture-in-picture controller. setFullScreen and setInPip change the state and
 * notify, while askWindowFullScreen acts on the real window, so the two can differ on purpose.
 * begin() comes first, as it registers the listener through which picture-in-picture changes
 * arrive; resumed() and end() undo what is still active. Answers that come later are dropped once
 * this object is gone or the viewer is no longer shown.
 */
#include "video/viewerwindow.h"

#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "video/pipcontroller.h"

#include <QPointer>
#include <QVariantMap>

namespace corvane::video {

ViewerWindow::ViewerWindow(Viewer viewer, QObject *parent)
    : QObject(parent)
    , m_viewer(std::move(viewer))
{
}

void ViewerWindow::begin(bool autoRotate)
{
    m_autoRotate = autoRotate;
    // Picture-in-picture only where the host says it has it (this program's host does not).
    PipController *pip = m_viewer.pip();
    if (!pip)
        return;
    QPointer<ViewerWindow> self(this);
    pip->isSupported().then([self](bool supported) {
        // The answer may arrive after the viewer has closed, so the object is tested before its
        // members. An answer equal to the known value emits nothing.
        if (!self || !self->m_viewer.shown() || supported == self->m_pipSupported)
            return;
        self->m_pipSupported = supported;
        emit self->pipChanged();
    });
    pip->listenPipMode([self](bool inPip) {
        if (!self || !self->m_viewer.shown())
            return;
        self->setInPip(inPip);
        if (!inPip) {
            // On leaving picture-in-picture a paused player is started again, provided it has
            // finished initializing.
            if (platform::VideoPlayer *player = self->m_viewer.currentPlayer(); player && player->initialized() && !player->playing())
                player->play();
        }
    });
}

void ViewerWindow::resumed()
{
    // Does something only if picture-in-picture is still recorded as on; an ordinary resume leaves
    // full screen alone.
    if (!m_inPip)
        return;
    setInPip(false);
    // The state and the window are reset separately, because setFullScreen does not touch the
    // window.
    if (m_fullScreen) {
        setFullScreen(false);
        exitFullScreen();
    }
    if (PipController *pip = m_viewer.pip())
        pip->setPipActive(false);
}

void ViewerWindow::end()
{
    // Gives the window back without changing the state or emitting, unlike resumed().
    if (m_fullScreen)
        exitFullScreen();
    if (PipController *pip = m_viewer.pip())
        pip->setPipActive(false);
}

void ViewerWindow::setFullScreen(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    emit fullScreenChanged();
}

void ViewerWindow::setInPip(bool on)
{
    if (on == m_inPip)
        return;
    m_inPip = on;
    emit pipChanged();
}

void ViewerWindow::askWindowFullScreen(bool on)
{
    // The viewer's own hook takes precedence; without one the request goes over the window channel
    // and its reply is ignored.
    if (m_viewer.setWindowFullScreen)
        m_viewer.setWindowFullScreen(on);
    else
        channels::ChannelRegistry::instance().invoke(channels::kWindowChromeChannel, QStringLiteral("setFullScreen"),
                                                     QVariantMap{{QStringLiteral("fullScreen"), on}}, [](const channels::MethodReply &) {});
}

void ViewerWindow::toggleFullScreen()
{
    // Flipped first, so the test below reads the new state.
    setFullScreen(!m_fullScreen);
    // Orientation requests mean nothing on the desktop; the window itself enters full screen.
    if (m_fullScreen)
        askWindowFullScreen(true);
    else
        exitFullScreen();
    m_viewer.touched();
}

void ViewerWindow::exitFullScreen() { askWindowFullScreen(false); }

// Given 1920 by 1080 the mode goes on, given 1080 by 1920 it goes off, and a square keeps what it
// was. A size of zero or less is ignored, as are all sizes while the viewer is locked or in
// picture-in-picture.
void ViewerWindow::maybeAutoRotate(double width, double height)
{
    if (!m_viewer.shown() || !m_autoRotate || m_viewer.locked() || m_inPip || width <= 0 || height <= 0)
        return;
    // Only the screen's own mode follows the window's shape; the window is left as it is.
    if (width > height && !m_fullScreen)
        setFullScreen(true);
    else if (width < height && m_fullScreen)
        setFullScreen(false);
}

void ViewerWindow::enterPiP()
{
    const std::optional<QString> file = m_viewer.currentFile();
    PipController *pip = m_viewer.pip();
    if (!m_viewer.shown() || !file || !pip)
        return;
    platform::VideoPlayer *player = m_viewer.currentPlayer();
    // Without an initialized player its size, position and play state are not asked for: the ratio
    // is worked out from 0 by 0, and playback is requested from position 0 as playing.
    const bool ready = player && player->initialized();
    const auto [width, height] = ready ? PipController::aspectRatio(player->pictureSize().width(), player->pictureSize().height())
                                       : PipController::aspectRatio(0, 0);
    QPointer<ViewerWindow> self(this);
    pip->enterPiP(width, height, *file, ready ? player->positionMs() : 0, m_viewer.speed(), ready ? player->playing() : true)
        .then([self](bool entered) {
            // Success changes nothing here, since the listener set in begin() reports the mode. A
            // refusal takes the state back if it was already on.
            if (entered || !self || !self->m_viewer.shown() || !self->m_inPip)
                return;
            self->setInPip(false);
        });
}

} // namespace corvane::video
