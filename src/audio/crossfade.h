#pragma once

#include "audio/playbackhooks.h"
#include "audio/playqueue.h"
#include "platform/clock.h"
#include "platform/mediaplayer.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class QObject;

namespace corvane::audio {

class RemoteStart;

// The auto-mix of the audio engine: in the last 10 s of an item the next one in queue order starts
// silently on the second player, the two cross over on a sine/cosine ramp, and the main player then
// takes over from where the second one got to, aligned so that the swap is not heard. AudioManager
// owns it, hands it the main player, the queue and the online start, and hands it out as crossfade().
class Crossfade {
public:
    static constexpr qint64 kCrossfadeWindowMs = 10000;

    struct RampPlan {
        int steps = 1;
        qint64 intervalMs = 1;
        bool operator==(const RampPlan &) const = default;
    };
    static RampPlan crossfadeRamp(qint64 remainingMs);
    // The lead the alignment tries next after a measured difference and a seek that took seekMs.
    static qint64 nextAlignmentLead(qint64 leadMs, qint64 differenceMs, qint64 seekMs);
    // Seeks main so that it runs 8 to 75 ms ahead of fade, else gives it the final nudge; answers
    // main's lead over fade at the end. Never throws.
    static QCoro::Task<qint64> alignPlayers(platform::MediaPlayer &main, platform::MediaPlayer &fade, qint64 targetMs,
                                            QObject *context);

    // What the engine decides for a crossfade.
    struct Gate {
        // Whether an item may fade into the next now (auto-advance on, no preview target, no switch
        // of the user's under way).
        std::function<bool()> mayStart;
        // The ordinary start of the current item from a position, when the handoff fails.
        std::function<QCoro::Task<void>(qint64 positionMs)> loadAndPlay;
    };

    // Timers and waits run with context; the main player, the queue and the online start outlive
    // this object.
    Crossfade(platform::MediaPlayer &main, std::unique_ptr<platform::MediaPlayer> fade, PlayQueue &queue, RemoteStart &remote,
              PlaybackHooks hooks, Gate gate, QObject *context);
    ~Crossfade();

    platform::MediaPlayer &fadePlayer() const { return *m_fadePlayer; }
    bool enabled() const { return m_enabled; }
    // Answers whether the value changed.
    bool setEnabled(bool enabled);
    // After switching off: no ramp, the main player loud and the second one stopped.
    void endForSwitchOff();
    bool running() const { return m_timer.isActive(); }
    bool handoffActive() const { return m_handoffActive; }
    int startedForIndex() const { return m_startedForIndex; }

    // The state a stop, a switch of the user's or a new load starts from: no ramp, no handoff.
    void cancel();
    void clearHandoff() { m_handoffActive = false; }
    // A new item: no override, no ramp, the main player loud and the second one stopped.
    void resetForNewTrack();
    QCoro::Task<void> abortAndRestore();
    // The transport follows the main player: a ramp pauses and goes on with it.
    void resumeWithMain();
    void pauseWithMain();
    // On each position or duration of the main player: starts the fade in the window.
    void maybeStart();
    // The main player's end during a ramp hands over at once.
    void mainCompleted() { tick(); }

private:
    QCoro::Task<void> startPrepared(qint64 durationMs, int generation, int index);
    QCoro::Task<bool> primeForNextTrack();
    QCoro::Task<void> openOnFadePlayer(QString file);
    QCoro::Task<QString> resolveTrackStreamUrl(LibraryTrack track);
    void runTimer(qint64 remainingMs, int generation, int index, qint64 durationMs);
    void tick();
    QCoro::Task<void> finish(int generation, int index, qint64 durationMs);
    QCoro::Task<void> completeToExistingQueueIndex(int index, qint64 fadePositionMs);
    QCoro::Task<void> handoffToMainPlayer(qint64 fadePositionMs);
    // What the handoff opened on the main player: a local file, or an online track (from its
    // prebuffered file, or streamed from the link).
    struct OnMain {
        std::optional<LibraryTrack> online;
        QString localFile;
        QString streamUrl;
    };
    QCoro::Task<OnMain> openCurrentOnMain(int generation, qint64 at);
    QCoro::Task<void> openFileOnMain(int generation, QString file, qint64 at);
    QCoro::Task<QString> openStreamOnMain(int generation, LibraryTrack track, qint64 at);
    void followUp(const OnMain &opened);
    QCoro::Task<void> stopFadePlayer();
    void throwIfStale(int generation) const;
    void consumePrebufferedFile(const QString &trackId);

    platform::MediaPlayer &m_player;
    std::unique_ptr<platform::MediaPlayer> m_fadePlayer;
    PlayQueue &m_queue;
    RemoteStart &m_remote;
    PlaybackHooks m_hooks;
    Gate m_gate;
    QObject *m_context;
    bool m_enabled = true;
    int m_startedForIndex = -1;
    bool m_handoffActive = false;
    platform::TimerHandle m_timer;
    // The running ramp: its trigger's generation, index and duration, its steps and those done.
    struct Ramp {
        int generation = 0;
        int index = 0;
        qint64 durationMs = 0;
        RampPlan plan;
        int done = 0;
    };
    Ramp m_ramp;
    QHash<QString, QString> m_prebufferedFiles;
    QSet<QString> m_prebufferInFlight;
};

} // namespace corvane::audio
