#pragma once

#include "audio/playbackhooks.h"
#include "audio/playqueue.h"
#include "platform/mediaplayer.h"

#include <QString>

#include <QCoro/QCoroTask>

class QObject;

namespace corvane::audio {

// Playing a file on the disk on the main player: three ways of opening it (path, file URL, the
// demuxer), with a pause between attempts, and the reload of a file at its position after a player
// error. AudioManager owns it, hands it the main player and the queue, and publishes what the hooks
// report.
class LocalStart {
public:
    // Waits run with context; the player and the queue outlive this object.
    LocalStart(platform::MediaPlayer &player, const PlayQueue &queue, PlaybackHooks hooks, QObject *context);

    // The source of the attempt (1: the path, 2: the file URL, 3 and on: the demuxer).
    static platform::MediaSource sourceForAttempt(int attempt, const QString &file);

    // Starts the file at startMs for the load of that generation; fails with the last attempt's error
    // (or at once for a missing file), and with StaleAudioLoadException once a newer load began.
    QCoro::Task<void> start(QString file, int generation, qint64 startMs);
    // Stops the player, waits a moment and opens the file again at positionMs, unless a stop or a
    // newer load came in between; fails when the file does not open within 6 s.
    QCoro::Task<void> reload(QString file, qint64 positionMs, int generation);

private:
    void throwIfStale(int generation) const;

    platform::MediaPlayer &m_player;
    const PlayQueue &m_queue;
    PlaybackHooks m_hooks;
    QObject *m_context;
};

} // namespace corvane::audio
