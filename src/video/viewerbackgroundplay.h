#pragma once

#include "video/backgroundplaybridge.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace corvane::video {

// What the media viewer's view reads of background play: the user's switch and whether it is
// being turned, whether the video is parked, and while it is, the audio engine's side (play state,
// position, duration and queue place); the switch, the queue's skip and a parked drag go back to
// the viewer. The viewer runs the handoff and tells this of each change (refresh); each property
// tells its own readers.
class ViewerBackgroundPlay : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool on READ on NOTIFY onChanged)
    Q_PROPERTY(bool toggleBusy READ toggleBusy NOTIFY toggleBusyChanged)
    Q_PROPERTY(bool videoParked READ videoParked NOTIFY videoParkedChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY progressChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY progressChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY progressChanged)
    Q_PROPERTY(int queueIndex READ queueIndex NOTIFY progressChanged)
    Q_PROPERTY(int queueLength READ queueLength NOTIFY progressChanged)
public:
    // What it asks of the viewer.
    struct Viewer {
        // The duration of the video on screen (0 without a player).
        std::function<qint64()> videoDurationMs;
        std::function<void()> toggle;
        std::function<void(int step)> skip;
        std::function<void(qint64 positionMs)> seek;
    };
    ViewerBackgroundPlay(const BackgroundSession &session, Viewer viewer, QObject *parent = nullptr);

    bool on() const { return m_session.on; }
    bool toggleBusy() const { return m_session.toggleBusy; }
    bool videoParked() const { return m_session.videoParked; }
    bool playing() const { return BackgroundPlayBridge::audioPlaying(); }
    qint64 positionMs() const { return BackgroundPlayBridge::parkedPositionMs(m_viewer.videoDurationMs()); }
    qint64 durationMs() const { return BackgroundPlayBridge::parkedDurationMs(m_viewer.videoDurationMs()); }
    int queueIndex() const { return BackgroundPlayBridge::audioQueueIndex(); }
    int queueLength() const { return BackgroundPlayBridge::audioQueueLength(); }

    // The session changed: each field that moved tells its readers.
    void refresh();

    // The app bar's switch: allows the next handoff, or ends the one under way.
    Q_INVOKABLE void toggle() { m_viewer.toggle(); }
    // The background audio page's controls (the audio engine's queue).
    Q_INVOKABLE void skip(int step) { m_viewer.skip(step); }
    // A drag of a parked timeline: the audio engine only; the release goes through the viewer's seek.
    Q_INVOKABLE void seek(qint64 positionMs) { m_viewer.seek(positionMs); }
    Q_INVOKABLE static QString fileTitle(const QString &path) { return BackgroundPlayBridge::titleOf(path); }

signals:
    void onChanged();
    void toggleBusyChanged();
    void videoParkedChanged();
    void progressChanged();

private:
    const BackgroundSession &m_session;
    Viewer m_viewer;
    bool m_on;
    bool m_toggleBusy;
    bool m_videoParked;
};

} // namespace corvane::video
