/*
 * Moves playback through the queue, on request and at the end of an item. A start takes a
 * snapshot, has the engine stop the players, writes the new list or index into the queue and calls
 * loadSelection, which reports the new index or rolls the queue back and passes the failure on.
 * Next, previous and auto-advance choose an index and go through skipToIndex, so they share that
 * rollback. Edits change the lists and publish them without a load, unless the item has to start
 * alone. Session flags decide whether the end of an item still counts.
 */
#include "audio/queuerunner.h"

#include "audio/audiomanagerinternal.h"
#include "audio/nowplayingfeed.h"

namespace corvane::audio {

using detail::describe;
using detail::detach;
using detail::isStale;
using platform::ProcessingState;

QueueRunner::QueueRunner(const platform::MediaPlayer &player, PlayQueue &queue, NowPlayingFeed &feed, PlaybackSession &session,
                         Engine engine)
    : m_player(player)
    , m_queue(queue)
    , m_feed(feed)
    , m_session(session)
    , m_engine(std::move(engine))
{
}

// --- Starting a queue and moving through it ---

void QueueRunner::restorePlaybackSnapshot(int index, const QStringList &files, const QList<LibraryTrack> &tracks)
{
    if (!m_queue.restore(index, files, tracks))
        return;
    // The lists go out before the entry and the index, so that whoever receives the index can
    // already look it up in the restored queue.
    m_feed.publishQueue();
    m_feed.publishCurrentEntry();
    m_feed.publishQueueIndex(m_queue.currentIndex());
    m_engine.indexChanged();
}

QueueRunner::PreviewTarget QueueRunner::previewTarget() const
{
    return PreviewTarget{m_session.mediaPreviewPlaylist, m_session.mediaPreviewUrl, m_session.autoAdvanceEnabled};
}

void QueueRunner::rollBack(std::exception_ptr failure, int failedIndex, const Snapshot &snap,
                           const std::optional<PreviewTarget> &target)
{
    // A stale failure comes from a start that a newer one has replaced, and after a stop nothing
    // should play. Putting the old lists back could overwrite newer state, so just the resolving
    // flag is cleared.
    if (isStale(failure) || m_session.stopRequested) {
        m_engine.setResolving(false);
        return;
    }
    qCDebug(lcAudio).noquote() << "start of index" << failedIndex << "failed:" << describe(failure);
    // A start out of an empty queue has nothing to return to: its new list stays and the failed
    // item remains the current one.
    if (!snap.files.isEmpty())
        restorePlaybackSnapshot(snap.index, snap.files, snap.tracks);
    if (target) {
        m_session.mediaPreviewPlaylist = target->playlist;
        m_session.mediaPreviewUrl = target->url;
        m_session.autoAdvanceEnabled = target->autoAdvance;
    }
    m_engine.setResolving(false);
    // Reports the index that failed, not the restored one: when a jump from 2 to 5 fails, the
    // queue is back at 2 and the engine is told 5.
    m_engine.advanceFailed(failedIndex);
}

// Expects the queue to hold the new choice already. The exception is kept in a variable, so that
// the rollback and the reset of the switching flag are done before the caller sees it.
QCoro::Task<void> QueueRunner::loadSelection(int index, Snapshot snap, std::optional<PreviewTarget> target,
                                             std::optional<qint64> initialPositionMs)
{
    std::exception_ptr failure;
    try {
        QCoro::Task<void> loading = m_engine.loadAndPlay(initialPositionMs);
        co_await loading;
        m_engine.indexChanged();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        rollBack(failure, index, snap, target);
    // onComplete ignores the end of an item while this flag is set, so it has to be cleared after
    // a failure too, or auto-advance would stay off.
    m_session.explicitSelectionSwitching = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> QueueRunner::playPlaylist(QStringList files, int startIndex)
{
    if (files.isEmpty())
        co_return;
    // Read before the next call clears it, or a rollback would put back an empty target.
    const PreviewTarget target = previewTarget();
    m_session.clearMediaPreviewTarget();
    m_session.autoAdvanceEnabled = true;
    // A start outside the list moves to the nearest entry: with 3 files, -1 becomes 0 and 7
    // becomes 2.
    const int start = qBound(0, startIndex, int(files.size()) - 1);
    const Snapshot snap = m_queue.snapshot();
    // The players stop while the queue still describes what they were playing; the new list goes
    // in afterwards.
    QCoro::Task<void> switching = m_engine.beginSwitch();
    co_await switching;
    m_queue.setFiles(files);
    m_queue.setStrictOrder(false);
    m_queue.setCurrentIndex(start);
    m_feed.publishQueue();
    co_await loadSelection(start, snap, target, std::nullopt);
}

QCoro::Task<void> QueueRunner::playTracks(QList<LibraryTrack> tracks, int startIndex)
{
    const TrackOptions defaults;
    co_await playTracks(std::move(tracks), startIndex, defaults);
}

QCoro::Task<void> QueueRunner::playTracks(QList<LibraryTrack> tracks, int startIndex, TrackOptions options)
{
    if (tracks.isEmpty())
        co_return;
    const PreviewTarget target = previewTarget();
    m_session.clearMediaPreviewTarget();
    m_session.autoAdvanceEnabled = options.autoAdvance;
    const int start = qBound(0, startIndex, int(tracks.size()) - 1);

    // This branch leaves the queue's lists as they are, so the other tracks of the request are not
    // taken over. A caller that needs them in the queue sets forceQueueReload.
    if (!options.forceQueueReload && isAlreadyCurrentTrackRequest(tracks.at(start))) {
        // The same track already plays: only make sure it runs, where asked.
        if (options.strictOrder)
            m_queue.setStrictOrder(true);
        m_engine.indexChanged();
        // A position of 0, like none, leaves the track where it is instead of rewinding it.
        if (options.initialPositionMs && *options.initialPositionMs > 0) {
            QCoro::Task<platform::Status> seeking = m_engine.seek(*options.initialPositionMs);
            co_await seeking;
        }
        if (!m_player.playing()) {
            QCoro::Task<void> playing = m_engine.play();
            co_await playing;
        }
        co_return;
    }
    const Snapshot snap = m_queue.snapshot();
    QCoro::Task<void> switching = m_engine.beginSwitch();
    co_await switching;
    m_queue.setTracks(tracks);
    m_queue.setStrictOrder(options.strictOrder);
    m_queue.setCurrentIndex(start);
    m_feed.publishQueue();
    co_await loadSelection(start, snap, target, options.initialPositionMs);
}

bool QueueRunner::isAlreadyCurrentTrackRequest(const LibraryTrack &track) const
{
    const ProcessingState state = m_player.processingState();
    // Ready and Buffering count even while paused, so choosing a paused track again resumes it. In
    // another state the track is loaded anew unless playing() is true.
    const bool running = m_player.playing() || state == ProcessingState::Ready || state == ProcessingState::Buffering;
    return m_queue.isCurrentRequest(track, running);
}

QCoro::Task<void> QueueRunner::skipToIndex(int index)
{
    // An index outside the queue is ignored without an error, for example 5 in a queue of 5.
    if (index < 0 || index >= m_queue.length())
        co_return;
    const Snapshot snap = m_queue.snapshot();
    QCoro::Task<void> switching = m_engine.beginSwitch();
    co_await switching;
    m_engine.clearHandoff();
    m_queue.setCurrentIndex(index);
    // A jump stays in the same queue and has not touched the preview target, so there is none to
    // put back.
    co_await loadSelection(index, snap, std::nullopt, std::nullopt);
}

QCoro::Task<void> QueueRunner::skipToNext()
{
    if (m_queue.length() == 0)
        co_return;
    const std::optional<int> next = m_queue.nextIndexFrom(m_queue.currentIndex());
    if (!next)
        co_return;
    // The index being left is remembered after the next one is picked, so that skipToPrevious can
    // return to it.
    m_queue.rememberShuffleHistory(m_queue.currentIndex());
    co_await skipToIndex(*next);
}

QCoro::Task<void> QueueRunner::skipToPrevious()
{
    // From 4 s on, previous means the start of the current item; at 3999 ms it still goes to the
    // item before.
    if (m_player.positionMs() >= 4000) {
        QCoro::Task<platform::Status> seeking = m_engine.seek(0);
        co_await seeking;
        co_return;
    }
    if (m_queue.shuffleEnabled() && !m_queue.shuffleHistory().isEmpty()) {
        // The entry is taken off the history, and skipToIndex adds none, so repeated calls walk
        // further back. With an empty history shuffle falls through to the list order below.
        co_await skipToIndex(m_queue.takeLastShuffleHistory());
    } else if (m_queue.currentIndex() > 0) {
        co_await skipToIndex(m_queue.currentIndex() - 1);
    } else if (m_queue.repeatMode() == AudioRepeatMode::All && m_queue.length() > 0) {
        // Repeat-all wraps backwards: from index 0 of 5 entries to index 4.
        co_await skipToIndex(m_queue.length() - 1);
    }
}

void QueueRunner::onComplete()
{
    if (m_session.stopRequested || m_engine.crossfadeBusy() || m_session.explicitSelectionSwitching
        || !m_session.autoAdvanceEnabled)
        return;
    if (m_queue.repeatMode() == AudioRepeatMode::One) {
        // The item is still loaded, so a seek and a play restart it. A failed seek is logged and
        // play is called all the same.
        detach(
            [this]() -> QCoro::Task<void> {
                QCoro::Task<platform::Status> seeking = m_engine.seek(0);
                const platform::Status sought = co_await seeking;
                if (!sought.ok())
                    qCWarning(lcAudio).noquote() << "repeat-one restart failed:" << sought.error().message;
                QCoro::Task<void> playing = m_engine.play();
                co_await playing;
            },
            "the repeat-one restart");
        return;
    }
    if (m_queue.length() > 0)
        detach([this] { return advanceToNextPlayable(); }, "the auto-advance");
}

QCoro::Task<void> QueueRunner::advanceToNextPlayable()
{
    const int n = m_queue.length();
    if (n == 0)
        co_return;
    // One try for each entry at most, and no more than the limit: 3 entries give 3 tries, 50 give
    // 10.
    const int attempts = qMin(n, kMaxAdvanceAttempts);
    // A failed skipToIndex may put the queue's index back to where it was, so the walk keeps its
    // own position. Otherwise it would try the same broken item again.
    int from = m_queue.currentIndex();
    int lastCandidate = -1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (m_session.stopRequested)
            co_return;
        const std::optional<int> candidate = m_queue.nextIndexFrom(from);
        if (!candidate)
            co_return; // the end of a queue without repeat
        m_queue.rememberShuffleHistory(from);
        lastCandidate = *candidate;
        std::exception_ptr failure;
        try {
            co_await skipToIndex(*candidate);
        } catch (...) {
            failure = std::current_exception();
        }
        // Success ends the walk, and so does a stale failure, because a newer start then owns the
        // player.
        if (!failure || isStale(failure))
            co_return;
        qCWarning(lcAudio).noquote() << QStringLiteral("auto-advance to index %1 failed (%2); trying next").arg(*candidate).arg(describe(failure));
        from = *candidate;
    }
    qCWarning(lcAudio) << "auto-advance gave up after" << attempts << "failed attempts";
    // At least one try has run when the loop ends by itself, so lastCandidate holds a real index
    // here.
    m_engine.advanceFailed(lastCandidate);
}

// --- Editing the playing queue ---
// None of these loads or stops a player unless the queue was empty.

QCoro::Task<void> QueueRunner::moveQueueItem(int from, int to)
{
    const std::optional<int> index = m_queue.move(from, to);
    if (!index)
        co_return;
    m_feed.publishQueue();
    m_queue.setCurrentIndex(*index);
    m_feed.publishQueueIndex(m_queue.currentIndex());
    m_engine.indexChanged();
}

QCoro::Task<bool> QueueRunner::appendTracksToCurrentQueue(QList<LibraryTrack> tracks, QString forTrackId)
{
    if (!m_queue.appendTracksFor(tracks, forTrackId))
        co_return false;
    m_feed.publishQueue();
    co_return true;
}

QCoro::Task<bool> QueueRunner::addTrackToQueue(LibraryTrack track)
{
    // A refused edit goes to the feed as well; the returned flag tells the caller whether the item
    // went in.
    const PlayQueue::Edit edit = m_queue.addTrack(track);
    m_feed.publishEdit(edit);
    co_return edit != PlayQueue::Edit::Refused;
}

QCoro::Task<bool> QueueRunner::addFileToQueue(QString file)
{
    const PlayQueue::Edit edit = m_queue.addFile(file);
    m_feed.publishEdit(edit);
    co_return edit != PlayQueue::Edit::Refused;
}

QCoro::Task<bool> QueueRunner::playNextTrack(LibraryTrack track)
{
    const PlayQueue::Edit edit = m_queue.insertNextTrack(track);
    // With an empty queue there is no current item to insert after, so the track becomes a queue
    // of its own. A failed start then reaches the caller as an exception, not as false.
    if (edit == PlayQueue::Edit::StartAlone) {
        QList<LibraryTrack> alone;
        alone.append(track);
        const TrackOptions defaults;
        co_await playTracks(std::move(alone), 0, defaults);
        co_return true;
    }
    m_feed.publishEdit(edit);
    co_return edit != PlayQueue::Edit::Refused;
}

QCoro::Task<bool> QueueRunner::playNextFile(QString file)
{
    const PlayQueue::Edit edit = m_queue.insertNextFile(file);
    // playPlaylist turns auto-advance on and strict order off, which matches the default options
    // used for a single track.
    if (edit == PlayQueue::Edit::StartAlone) {
        QStringList alone;
        alone.append(file);
        co_await playPlaylist(std::move(alone), 0);
        co_return true;
    }
    m_feed.publishEdit(edit);
    co_return edit != PlayQueue::Edit::Refused;
}

} // namespace corvane::audio
