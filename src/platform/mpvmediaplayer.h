#pragma once

#include "platform/mediaplayer.h"

#include <QHash>
#include <QSize>
#include <QString>

#include <memory>

struct mpv_handle;
struct mpv_event;

namespace corvane::platform {

// A media player on libmpv: one mpv handle per player, no video output, no configuration files,
// scripts or youtube-dl, exact seeks. libmpv reports from its own threads; its events are drained
// on the UI thread, where every signal is sent. An audio player makes its mpv handle on first use (a
// load, or a question about an option); a video player at once. Create players only after
// the start-up has put the numeric locale back to "C" (useCNumericLocale).
class MpvMediaPlayer : public MediaPlayer {
    Q_OBJECT
public:
    struct Options {
        PlayerBuffering buffering;
        // mpv's audio output ("null" plays silently; empty: the system's, else silence).
        QString audioOutput;
        // A video player: pictures are decoded and go to the surface attached through the render
        // API (MpvFrameSource); until one is attached they are decoded and dropped.
        bool video = false;
    };

    // A player whose handle could not be made reports that through isValid().
    explicit MpvMediaPlayer(Options options, QObject *parent = nullptr);
    ~MpvMediaPlayer() override;

    bool isValid() const { return ensureCore(); }
    // Whether the mpv handle has been made (for tests and diagnostics); asks nothing of mpv.
    bool hasCore() const { return m_handle != nullptr; }
    // The mpv option or property as mpv reports it (for tests and diagnostics); empty when unknown.
    QString option(const QString &name) const;

    // The mpv core, shared with the render glue of a video player: the core is destroyed only once
    // every holder has let go (a render context must be freed before its core).
    std::shared_ptr<mpv_handle> core() const { return m_core; }
    // A video player: the pictures go to an attached surface (true) or are dropped (false).
    void setVideoOutputAttached(bool attached);

    // The mpv options the buffering table turns into, in the order they are set.
    static QList<std::pair<QString, QString>> bufferingOptions(const PlayerBuffering &buffering);
    // Empty when a local file may be handed to the engine, else why not: it is not a regular file,
    // or it is a playlist or manifest (whatever its name) that names an address on the network.
    static QString localRefusal(const QString &path);

    QCoro::Task<Status> load(MediaSource source, qint64 startMs = 0) override;
    QCoro::Task<void> stop() override;
    void play() override;
    void pause() override;
    QCoro::Task<Status> seek(qint64 positionMs) override;
    void setVolume(double volume) override;
    void setSpeed(double speed) override;

    bool playing() const override { return m_playing; }
    ProcessingState processingState() const override;
    qint64 positionMs() const override { return m_positionMs; }
    qint64 livePositionMs() const override;
    std::optional<qint64> durationMs() const override { return m_durationMs; }
    qint64 bufferedPositionMs() const override { return m_bufferedMs; }
    double speed() const override { return m_speed; }
    double volume() const override { return m_volume; }
    QSize videoSize() const override { return m_videoSize; }

signals:
    // Internal: a load or a command reply settled (seq, ok, message).
    void loadSettled(quint64 seq, bool ok, const QString &message);
    void commandSettled(quint64 id, bool ok, const QString &message);

private:
    bool ensureCore() const;
    bool startCore();
    // The options a new core starts with: safe defaults, the audio output, video and buffering.
    QList<std::pair<QString, QString>> coreOptions() const;
    void applyCoreOptions();
    // The properties whose changes reach the player's state.
    void observeCoreProperties();
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void handleProperty(const char *name, int format, void *data);
    // Refuses a local file that must not reach the engine (off the UI thread); a later load or a
    // stop while it checks cancels it.
    QCoro::Task<Status> checkLocalSource(MediaSource source);
    void settleLoad(bool ok, const QString &message);
    void readContainerVideoSize();
    void setLoading(bool loading);
    void refreshState();
    bool setProperty(const char *name, const QString &value);
    quint64 sendCommand(const QStringList &args);

    Options m_options;
    // Made on first use (see ensureCore), hence mutable: a question about an option may make it.
    mutable std::shared_ptr<mpv_handle> m_core;
    mutable mpv_handle *m_handle = nullptr;
    mutable bool m_coreFailed = false;
    QSize m_videoSize;

    bool m_playing = false;
    bool m_idle = true;
    bool m_loading = false;
    bool m_eof = false;
    bool m_pausedForCache = false;
    bool m_network = false;
    bool m_startedOnce = false;
    qint64 m_positionMs = 0;
    std::optional<qint64> m_durationMs;
    qint64 m_bufferedMs = 0;
    double m_speed = 1.0;
    double m_volume = 1.0;
    ProcessingState m_lastState = ProcessingState::Idle;

    // The load under way: its number, and mpv's playlist entry once the file started.
    quint64 m_loadSeq = 0;
    // Counts load and stop calls, so that a load still checking its file knows it was overtaken.
    quint64 m_loadRequests = 0;
    bool m_loadPending = false;
    qint64 m_loadEntry = -1;
    qint64 m_currentEntry = -1;
    quint64 m_nextCommandId = 1;
};

} // namespace corvane::platform
