#pragma once

#include "platform/mediaplayer.h"
#include "platform/result.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace corvane::platform {

// What a video surface draws a player's pictures with. attach, render and detach run on the scene
// graph's render thread with its OpenGL context current; releaseOutput and the notice that a frame
// is ready come from other threads (releaseOutput from the UI thread, before the surface goes).
class VideoFrameSource {
public:
    using ProcAddress = void *(*)(void *context, const char *name);

    virtual ~VideoFrameSource();

    // Makes the renderer in the current context; frameReady (any thread) asks for a redraw. False
    // when another surface already draws this player, or the renderer cannot be made.
    virtual bool attach(ProcAddress resolve, void *resolveContext, std::function<void()> frameReady) = 0;
    // Draws the current picture into the framebuffer, stretched to size.
    virtual void render(quint32 framebuffer, QSize size) = 0;
    virtual void detach() = 0;
    // UI thread: the surface is about to go; pictures are dropped again until the next attach.
    virtual void releaseOutput() = 0;
};

// A video player over one source: created for a local file or an http(s) URL, initialised once,
// then played, paused, sought and dropped. Its value (initialised, playing, buffering, position,
// duration, buffered part, picture size, volume, speed, error) changes with one signal, changed(),
// the listener of both video screens and the inline player. All calls are on the UI thread.
class VideoPlayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool initialized READ initialized NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool buffering READ buffering NOTIFY changed)
    Q_PROPERTY(bool completed READ completed NOTIFY changed)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY changed)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY changed)
    Q_PROPERTY(qint64 bufferedMs READ bufferedMs NOTIFY changed)
    Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY changed)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY changed)
    Q_PROPERTY(double volume READ volume NOTIFY changed)
    Q_PROPERTY(double speed READ speed NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
public:
    // frames: the pictures of a real back-end; none for a player that only plays (a fake).
    VideoPlayer(std::unique_ptr<MediaPlayer> engine, MediaSource source,
                std::shared_ptr<VideoFrameSource> frames = {}, QObject *parent = nullptr);
    ~VideoPlayer() override;

    const MediaSource &source() const { return m_source; }
    MediaPlayer &engine() const { return *m_engine; }
    std::shared_ptr<VideoFrameSource> frameSource() const { return m_frames; }

    // Opens the source, paused at its start. Fails when it cannot be opened (also when it was
    // refused: only absolute file paths and http(s) URLs are played); called once.
    QCoro::Task<Status> initialize();

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    // Seeks to the position clamped to 0 … the duration, without waiting.
    Q_INVOKABLE void seekTo(qint64 positionMs);
    QCoro::Task<Status> seek(qint64 positionMs);
    Q_INVOKABLE void setVolume(double volume);
    // A positive speed; others are ignored.
    Q_INVOKABLE void setSpeed(double speed);
    // A looping player that reaches its end starts again from its beginning (the engines stop
    // there, paused, with the source still loaded). Off at first.
    void setLooping(bool looping) { m_looping = looping; }

    bool initialized() const { return m_initialized; }
    bool playing() const { return m_engine->playing(); }
    bool buffering() const;
    bool completed() const { return m_engine->processingState() == ProcessingState::Completed; }
    qint64 positionMs() const;
    // 0 while unknown.
    qint64 durationMs() const { return m_engine->durationMs().value_or(0); }
    qint64 bufferedMs() const { return m_engine->bufferedPositionMs(); }
    QSize pictureSize() const { return m_engine->videoSize(); }
    // Width over height of the picture; 0 while unknown.
    double aspectRatio() const;
    double volume() const { return m_engine->volume(); }
    double speed() const { return m_engine->speed(); }
    bool hasError() const { return m_failed; }
    // The engine's own words for what failed; empty when it gave none, which the view says in the
    // app's language.
    QString errorMessage() const { return m_errorMessage; }

signals:
    void changed();
    // Playback failed after the player was initialised.
    void errorOccurred(const QString &message);

private:
    void fail(const QString &message);

    std::unique_ptr<MediaPlayer> m_engine;
    MediaSource m_source;
    std::shared_ptr<VideoFrameSource> m_frames;
    bool m_initialized = false;
    bool m_initializing = false;
    bool m_looping = false;
    bool m_failed = false;
    QString m_errorMessage;
};

using VideoPlayerFactory = std::function<std::unique_ptr<VideoPlayer>(const MediaSource &source)>;

// The players of this build: the composition root makes one table (platform::Installed) and hands
// it to what makes players (the audio engine, the viewers, the inline, preview and background
// players); a test hands its fakes the same way. Each factory answers null when it cannot start a
// player.
struct PlayerBackends {
    MediaPlayerFactory audio;
    VideoPlayerFactory video;

    // Factories that make no player, as a build without a back-end.
    static PlayerBackends none();
};

// libmpv's players: audio without a video output, video drawn through its render API. They start
// their core at the first load, under the "C" numeric locale (useCNumericLocale).
PlayerBackends mpvPlayerBackends();

} // namespace corvane::platform
