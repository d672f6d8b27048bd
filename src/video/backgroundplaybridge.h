#pragma once

#include "audio/librarytrack.h"
#include "platform/clockwait.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace corvane::audio {
class AudioManager;
}
namespace corvane::platform {
class VideoPlayer;
}

namespace corvane::video {

// What the video screens hear of the application's lifecycle: a hidden or minimised window is
// Paused, shown again is Resumed. A window that only loses focus is still in front of the user and
// reports nothing.
enum class AppLifecycleState { Resumed,
                               Paused };

// Hands a playing video to the audio engine as a queue of tracks and takes it back: the tracks of
// local files and online pages, the start of a local queue or of one online track, the stop, and
// the keeping of a parked video silent, paused and at the sound's position. No state of its own;
// the media viewer and the online video page call it from their background sessions.
class BackgroundPlayBridge {
public:
    static audio::LibraryTrack trackForLocalFile(const QString &file, const QString &title);
    static audio::LibraryTrack trackForOnlineSource(bool isYouTube, const QString &pageUrl, const QString &streamUrl,
                                                    const QString &title);
    // The video id of a video-site link: the short link's first segment, the "v" parameter or the
    // second segment of a shorts path.
    static std::optional<QString> extractYouTubeId(const QString &url);
    // The file's name without folder and extension, the title of its track.
    static QString titleOf(const QString &file);

    // The files as the audio engine's queue, from startIndex at position (ms; 0: the start): the
    // engine that took them, which the caller keeps for the session; none for an empty list and
    // when the audio engine is missing or refuses.
    static QCoro::Task<QPointer<audio::AudioManager>> startLocalQueue(QStringList files, int startIndex, bool autoAdvance,
                                                                      qint64 positionMs);
    // One online track, from position; the notification opens notificationUrl.
    static QCoro::Task<bool> start(audio::LibraryTrack track, QString notificationUrl, qint64 positionMs);
    // Stops the audio engine; never fails.
    static QCoro::Task<> stop();

    // The parked-video guard: an audible or moving parked video is muted and paused at once.
    static void holdParked(platform::VideoPlayer &player);
    // Brings a parked video to the audio engine's position (within the video's length): muted,
    // paused, sought, paused again; the first failing step ends it, and so does a session that
    // stopped parking while the seek ran.
    static QCoro::Task<> syncToAudioPosition(QPointer<platform::VideoPlayer> player, std::function<bool()> stillParked);
    // The audio engine's transport for the screens' controls while parked.
    static bool audioPlaying();
    static qint64 audioPositionMs();
    static std::optional<qint64> audioDurationMs();
    static int audioQueueIndex();
    static int audioQueueLength();
    static void toggleAudioPlay();
    static QCoro::Task<> seekAudio(qint64 positionMs);
    // What a parked timeline shows: the sound's duration (the video's while the engine knows
    // none) and its position within it.
    static qint64 parkedDurationMs(qint64 videoDurationMs);
    static qint64 parkedPositionMs(qint64 videoDurationMs);
    // The message of the switch, on or off.
    static QString switchMessage(bool on);
};

// The background session each video screen keeps (both screens hold the same fields).
struct BackgroundSession {
    // The user's switch: may the screen hand off when the app leaves the front.
    bool on = true;
    bool toggleBusy = false;
    // The video is parked and the audio engine owns playback.
    bool videoParked = false;
    // A handoff was started and not yet undone (set before the video is muted).
    bool autoStarted = false;
    // The audio engine accepted: its playing state decides whether the video resumes playing.
    bool audioTookOver = false;
    bool playingBeforeHandoff = false;
    double volumeBeforeHandoff = 1.0;
    bool appResumed = true;
    // Bumped by every lifecycle change, switch-off, exit, restore and dispose: a handoff that finds
    // it changed after its wait undoes itself.
    int generation = 0;
    std::optional<platform::SharedCompletion<bool>> restoreInFlight;
    QPointer<platform::VideoPlayer> guardedController;
    QMetaObject::Connection controllerGuard;
    // The audio engine's playing, position, duration and queue index, while the guard stands.
    QList<QMetaObject::Connection> audioSubscriptions;

    bool active() const { return videoParked || autoStarted; }

    // The park guard: the controller's listener that keeps it silent and still while parked, and
    // the engine's play state, position and duration reported through progress.
    void guard(QObject *owner, platform::VideoPlayer *controller, std::function<void()> progress);
    void disconnectGuard();
    // The restore of the screen, or the one under way when there is one. owner: the screen.
    QCoro::Task<> restoreOnce(QPointer<QObject> owner, std::function<QCoro::Task<>()> restore);
    // The switch: flipped; switched off, a session under way is restored. False when the owner
    // went meanwhile.
    QCoro::Task<bool> flipSwitch(QPointer<QObject> owner, std::function<QCoro::Task<>()> restore);
    // Leaving the screen: switched off, the session ended, the audio engine stopped when it had
    // the sound, and a restore under way waited for.
    QCoro::Task<> endOnExit(QPointer<QObject> owner);
};

} // namespace corvane::video
