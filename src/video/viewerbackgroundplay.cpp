/*
 * Keeps copies of three session fields as last announced, so that each signal goes out only on a
 * real change; the getters read the session itself.
 */
#include "video/viewerbackgroundplay.h"

namespace corvane::video {

// The session is held by reference and must outlive this object.
ViewerBackgroundPlay::ViewerBackgroundPlay(const BackgroundSession &session, Viewer viewer, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_viewer(std::move(viewer))
    , m_on(session.on)
    , m_toggleBusy(session.toggleBusy)
    , m_videoParked(session.videoParked)
{
}

void ViewerBackgroundPlay::refresh()
{
    if (m_on != m_session.on) {
        m_on = m_session.on;
        emit onChanged();
    }
    if (m_toggleBusy != m_session.toggleBusy) {
        m_toggleBusy = m_session.toggleBusy;
        emit toggleBusyChanged();
    }
    if (m_videoParked != m_session.videoParked) {
        m_videoParked = m_session.videoParked;
        emit videoParkedChanged();
    }
}

} // namespace corvane::video
