#pragma once

#include "platform/videoplayer.h"
#include "video/backgroundplaybridge.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace corvane::video {

class ViewerPages;
class ViewerPlayers;

// The media viewer's background session: the playing video handed to the audio engine as the
// queue of the viewer's playable files when the app leaves the front, the parked video kept silent
// and still at the sound's place while the pages follow the queue, the switch, and the video taken
// back where the sound has got to.
class ViewerHandoff : public QObject {
    Q_OBJECT
public:
    // What it asks of the viewer.
    struct Viewer {
        std::function<bool()> shown;
        std::function<bool()> autoNext;
        std::function<void(bool on)> wakeLock;
        std::function<void(const QString &text, int durationMs)> showMessage;
        // The page on screen from now on, the page view turned there at once (the queue moved on
        // while the app was away).
        std::function<void(int index)> turnTo;
        // The page view follows the queue to this page, as a page change of its own.
        std::function<void(int index)> follow;
        // Opens the video page's player (done at once when it has one).
        std::function<QCoro::Task<>(int index)> openVideo;
    };

    ViewerHandoff(const ViewerPages &pages, const ViewerPlayers &players, Viewer viewer, QObject *parent = nullptr);

    const BackgroundSession &session() const { return m_bg; }
    bool parked() const { return m_bg.videoParked; }
    // A page change made to follow the queue: it must not move the queue in turn.
    bool followingAudio() const { return m_pageJumpFromAudio; }
    // The viewer opens: the switch as the preferences say, and whether the app is in front.
    void begin(bool on, bool appInFront);
    // The viewer closes: a session under way ends without a restore.
    void dispose();

    // The app left the front (in picture-in-picture nothing is handed over) or came back.
    void appPaused(bool inPip);
    void appResumed();
    // A video page opened while parked: it joins the parked state at once.
    void parkOpened(platform::VideoPlayer *player);
    // A page turned while parked: the queue moves there when the user turned it, and the video is
    // brought to the sound's place.
    void turnedWhileParked(int index);

    QCoro::Task<> autoStart();
    QCoro::Task<> restore();
    // The app bar's switch: allows the next handoff, or ends the one under way.
    void toggle();
    QCoro::Task<> toggleSession();
    // Leaving the viewer: the switch off for now, the audio engine stopped.
    QCoro::Task<> endOnExit();
    // The background audio page's controls (the audio engine's queue).
    void skip(int step);
    // The viewer's auto-next switch changed: while parked, the audio engine that took the queue
    // advances, or not, as it says.
    void followAutoNext(bool on);
    // A drag of a parked timeline: the audio engine only.
    void seekAudio(qint64 positionMs);
    // A seek while parked: the audio engine, then the video to the sound's place.
    QCoro::Task<> seekAndSync(qint64 positionMs);
    QCoro::Task<> syncParked();

signals:
    // The session's fields changed (the switch, the busy flag, parked).
    void changed();
    // The audio engine's play state, position, duration or queue place moved while parked.
    void progressChanged();

private:
    platform::VideoPlayer *current() const;
    QString currentFile() const;
    QCoro::Task<> runRestore();
    QCoro::Task<> skipQueueTo(int pageIndex, int queueIndex);
    void installGuard();
    void removeGuard() { m_bg.disconnectGuard(); }
    void followQueue(int queueIndex);

    const ViewerPages &m_pages;
    const ViewerPlayers &m_players;
    Viewer m_viewer;
    BackgroundSession m_bg;
    // The audio engine the parked video's queue was handed to.
    QPointer<audio::AudioManager> m_audio;
    bool m_pageJumpFromAudio = false;
};

} // namespace corvane::video
