#pragma once

#include "platform/httpclient.h"
#include "platform/result.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::platform {

// Where a player is in its work on the current source, in the terms the audio engine uses.
enum class ProcessingState { Idle,
                             Loading,
                             Buffering,
                             Ready,
                             Completed };

QString processingStateName(ProcessingState state);

// How much a player buffers ahead; each backend maps what it can onto its own controls.
struct PlayerBuffering {
    qint64 minBufferMs = 15000;
    qint64 maxBufferMs = 30000;
    qint64 bufferForPlaybackMs = 800;
    qint64 bufferForPlaybackAfterRebufferMs = 2000;
    bool preferTimeOverSizeThresholds = false;
    qint64 backBufferMs = 0;
    bool waitToMinimizeStalls = true;
    qint64 preferredForwardBufferMs = 20000;
    bool canUseNetworkWhilePaused = false;

    bool operator==(const PlayerBuffering &) const = default;
};

// What a player opens. Only local files and http(s) URLs are taken; a network source also carries
// the request headers to send.
struct MediaSource {
    // The three ways of opening a local file: its path, its file: URL, or the file handed to the
    // generic demuxer. A network source is always Url.
    enum class Kind { FilePath,
                      FileUrl,
                      FileDemuxer,
                      Url };
    Kind kind = Kind::FilePath;
    QString path;        // FilePath, FileDemuxer
    QUrl url;            // FileUrl, Url
    HttpHeaders headers; // Url
    bool preload = true; // Url: read ahead before the load counts as done

    static MediaSource file(const QString &path, Kind kind = Kind::FilePath);
    static MediaSource network(const QUrl &url, HttpHeaders headers = {}, bool preload = true);
    // The local path or URL as text, for logs (a network URL without its query).
    QString describe() const;
    // Empty when the player may open it, else why not (a scheme other than http, https or file).
    QString refusal() const;
};

// One media player: loads a source paused, plays, pauses, seeks, and reports its state. The audio
// engine keeps two; the media viewer adds video to the same kind of player. All calls and signals
// are on the UI thread.
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    explicit MediaPlayer(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    ~MediaPlayer() override;

    // Replaces the current source, paused at startMs. Done when the source is ready to play (its
    // duration known where the source has one), or failed: it cannot be opened, it was refused, or
    // a later load or stop replaced it first.
    virtual QCoro::Task<Status> load(MediaSource source, qint64 startMs = 0) = 0;
    // Drops the source; the player is idle afterwards.
    virtual QCoro::Task<void> stop() = 0;
    // Starts or resumes playback; returns at once.
    virtual void play() = 0;
    virtual void pause() = 0;
    // Done when playback continues from the new position; fails without a source.
    virtual QCoro::Task<Status> seek(qint64 positionMs) = 0;
    // 0 (silent) to 1 (full).
    virtual void setVolume(double volume) = 0;
    virtual void setSpeed(double speed) = 0;

    // Whether playback was asked for (true while buffering); false after pause, stop and the end.
    virtual bool playing() const = 0;
    virtual ProcessingState processingState() const = 0;
    virtual qint64 positionMs() const = 0;
    // The position read from the engine at this moment, where it can say (the reported position
    // lags it by up to one update); for aligning two players to a few milliseconds.
    virtual qint64 livePositionMs() const { return positionMs(); }
    // The source's length when known.
    virtual std::optional<qint64> durationMs() const = 0;
    virtual qint64 bufferedPositionMs() const = 0;
    virtual double speed() const = 0;
    virtual double volume() const = 0;
    // The picture's display size (aspect and rotation applied); empty for audio and until known.
    virtual QSize videoSize() const { return {}; }

signals:
    void playingChanged(bool playing);
    void processingStateChanged(corvane::platform::ProcessingState state);
    // While playing, several times a second; after a seek or load, once.
    void positionChanged(qint64 positionMs);
    // -1 when the length became unknown.
    void durationChanged(qint64 durationMs);
    // Any change of what the player reports (state, position, buffering, speed).
    void playbackEvent();
    // Playback of a loaded source failed (a decoding or network error after the load).
    void errorOccurred(const QString &message);
};

using MediaPlayerFactory = std::function<std::unique_ptr<MediaPlayer>(const PlayerBuffering &buffering)>;

// Puts the numeric locale back to "C": the application object resets it from the environment,
// and libmpv parses numbers with the C library and will not start under any other. The start-up
// calls it before the first player starts.
void useCNumericLocale();

} // namespace corvane::platform

Q_DECLARE_METATYPE(corvane::platform::ProcessingState)
