#pragma once

#include "audio/librarytrack.h"
#include "audio/playbacksession.h"
#include "audio/playqueue.h"
#include "platform/mediaplayer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace corvane::audio {

class NowPlayingFeed;

// Starting a queue, moving through it and editing it while it plays: the user's choice of a list and
// an index, the jumps, next and previous, the end of an item (repeat one, auto-advance past items that
// fail), the rollback of a start that failed, and the additions and moves that leave the players
// alone. AudioManager owns it and hands it out as runner(); the loading itself stays with the
// engine, which the runner reaches through its Engine table.
class QueueRunner {
public:
    static constexpr int kMaxAdvanceAttempts = 10;

    // What the runner asks of the engine that holds it.
    struct Engine {
        // Stops both players for a choice of the user's (the session notes the switch).
        std::function<QCoro::Task<void>()> beginSwitch;
        // Loads and plays the queue's current entry; fails with the start's error.
        std::function<QCoro::Task<void>(std::optional<qint64> initialPositionMs)> loadAndPlay;
        std::function<QCoro::Task<platform::Status>(qint64 positionMs)> seek;
        std::function<QCoro::Task<void>()> play;
        std::function<void(bool resolving)> setResolving;
        std::function<void()> indexChanged;
        // The index of an item that failed to start.
        std::function<void(int index)> advanceFailed;
        // A crossfade runs or hands over (the end of an item is then its business), and the end of
        // a handoff for a jump.
        std::function<bool()> crossfadeBusy;
        std::function<void()> clearHandoff;
    };

    // The player, the queue, the feed and the session outlive this object.
    QueueRunner(const platform::MediaPlayer &player, PlayQueue &queue, NowPlayingFeed &feed, PlaybackSession &session,
                Engine engine);

    struct TrackOptions {
        bool autoAdvance = true;
        bool forceQueueReload = false;
        std::optional<qint64> initialPositionMs{};
        bool strictOrder = false;
    };
    QCoro::Task<void> playPlaylist(QStringList files, int startIndex);
    QCoro::Task<void> playTracks(QList<LibraryTrack> tracks, int startIndex, TrackOptions options);
    // With the default options.
    QCoro::Task<void> playTracks(QList<LibraryTrack> tracks, int startIndex);
    QCoro::Task<void> skipToIndex(int index);
    QCoro::Task<void> skipToNext();
    QCoro::Task<void> skipToPrevious();
    // The end of the current item.
    void onComplete();

    QCoro::Task<void> moveQueueItem(int from, int to);
    QCoro::Task<bool> appendTracksToCurrentQueue(QList<LibraryTrack> tracks, QString forTrackId);
    QCoro::Task<bool> addTrackToQueue(LibraryTrack track);
    QCoro::Task<bool> addFileToQueue(QString file);
    QCoro::Task<bool> playNextTrack(LibraryTrack track);
    QCoro::Task<bool> playNextFile(QString file);

    // The lists and the index put back, published as current (nothing for an index out of range).
    void restorePlaybackSnapshot(int index, const QStringList &files, const QList<LibraryTrack> &tracks);

private:
    using Snapshot = PlayQueue::Snapshot;
    // The media-preview target and auto-advance that a start replaces and its rollback puts back.
    struct PreviewTarget {
        QStringList playlist;
        std::optional<QString> url;
        bool autoAdvance = true;
    };
    PreviewTarget previewTarget() const;
    // The rollback of a failed start (the target put back when given).
    void rollBack(std::exception_ptr failure, int failedIndex, const Snapshot &snap, const std::optional<PreviewTarget> &target);
    // Loads the user's choice now current; after a failure the rollback, then the failure passed on.
    QCoro::Task<void> loadSelection(int index, Snapshot snap, std::optional<PreviewTarget> target,
                                    std::optional<qint64> initialPositionMs);
    bool isAlreadyCurrentTrackRequest(const LibraryTrack &track) const;
    QCoro::Task<void> advanceToNextPlayable();

    const platform::MediaPlayer &m_player;
    PlayQueue &m_queue;
    NowPlayingFeed &m_feed;
    PlaybackSession &m_session;
    Engine m_engine;
};

} // namespace corvane::audio
