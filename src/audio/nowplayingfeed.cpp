/*
 * Turns the player, the play queue and the art service into the three things listeners read: a
 * playback state, a list of queue records and a current record. The publish methods change one of
 * these and then emit its signal, so a slot reading back finds the new value. Records appear in
 * two steps: a minimal one at once through publishCurrentEntry, showFile or showTrack, then the
 * full one from enhanceFile or enhanceTrack after an asynchronous read. Those two check after the
 * wait that their entry is still current, and drop the result if it is not.
 */
#include "audio/nowplayingfeed.h"

#include <QPointer>

namespace corvane::audio {

NowPlayingFeed::NowPlayingFeed(const platform::MediaPlayer &player, const PlayQueue &queue, NowPlayingArt &art,
                               std::function<std::optional<qint64>()> currentDuration)
    : m_player(player)
    , m_playQueue(queue)
    , m_art(art)
    , m_currentDuration(std::move(currentDuration))
{
}

void NowPlayingFeed::publishPlaybackState()
{
    const bool playing = m_player.playing();
    const int len = m_playQueue.length();
    PlaybackState state;
    state.controls = {PlaybackControl::Rewind, playing ? PlaybackControl::Pause : PlaybackControl::Play,
                      PlaybackControl::FastForward};
    // Under shuffle the history can lead back even from index 0, and repeat-all leaves the control
    // in place at the first entry.
    if (m_playQueue.currentIndex() > 0 || !m_playQueue.shuffleHistory().isEmpty() || m_playQueue.repeatMode() == AudioRepeatMode::All)
        state.controls.append(PlaybackControl::Previous);
    // With shuffle off and repeat off, index 2 of 3 entries gives 2 < 2, so there is no Next. With
    // shuffle on, the same position has one, because len > 1: the draw can go to any other index.
    const bool hasNext = m_playQueue.currentIndex() < len - 1
                         || (m_playQueue.shuffleEnabled() ? (len > 1 || m_playQueue.repeatMode() == AudioRepeatMode::All)
                                                          : m_playQueue.repeatMode() == AudioRepeatMode::All);
    if (hasNext)
        state.controls.append(PlaybackControl::Next);
    state.processingState = m_player.processingState();
    state.playing = playing;
    state.positionMs = m_player.positionMs();
    state.bufferedPositionMs = m_player.bufferedPositionMs();
    state.speed = m_player.speed();
    state.queueIndex = m_playQueue.currentIndex();
    state.repeatMode = m_playQueue.repeatMode();
    state.shuffleAll = m_playQueue.shuffleEnabled();
    m_playbackState = state;
    emit playbackStateChanged();
}

void NowPlayingFeed::publishShuffle(bool enabled)
{
    m_playbackState.shuffleAll = enabled;
    emit playbackStateChanged();
}

void NowPlayingFeed::publishRepeatMode(AudioRepeatMode mode)
{
    m_playbackState.repeatMode = mode;
    emit playbackStateChanged();
}

void NowPlayingFeed::publishModes(AudioRepeatMode mode, bool shuffleAll)
{
    m_playbackState.repeatMode = mode;
    m_playbackState.shuffleAll = shuffleAll;
    emit playbackStateChanged();
}

void NowPlayingFeed::publishQueueIndex(int index)
{
    m_playbackState.queueIndex = index;
    emit playbackStateChanged();
}

void NowPlayingFeed::publishStopped()
{
    // Listeners hear two changes: the state as the player reports it, then the idle one laid over
    // it. The overlay has to come second, since the rebuild overwrites the whole state.
    publishPlaybackState();
    m_playbackState.playing = false;
    m_playbackState.processingState = platform::ProcessingState::Idle;
    emit playbackStateChanged();
}

void NowPlayingFeed::publishQueue()
{
    m_queue.clear();
    // Tracks come first: in a track queue the file list holds empty strings for online entries,
    // which would make empty records.
    if (!m_playQueue.tracks().isEmpty()) {
        for (const LibraryTrack &track : std::as_const(m_playQueue.tracks()))
            m_queue.append(NowPlayingArt::minimalItemForTrack(track));
    } else {
        for (const QString &file : std::as_const(m_playQueue.files()))
            m_queue.append(NowPlayingArt::minimalItem(file));
    }
    emit queueChanged();
}

void NowPlayingFeed::publishEdit(PlayQueue::Edit edit)
{
    if (edit == PlayQueue::Edit::Replaced) {
        publishQueue();
    } else if (edit == PlayQueue::Edit::Appended) {
        // Appended means one new entry at the end, so the earlier records stay valid and a single
        // record is added. Refused and StartAlone left the queue as it was, and nothing is emitted
        // for them.
        m_queue.append(m_playQueue.hasTracks() ? NowPlayingArt::minimalItemForTrack(m_playQueue.tracks().last())
                                               : NowPlayingArt::minimalItem(m_playQueue.files().last()));
        emit queueChanged();
    }
}

void NowPlayingFeed::publishCurrentItem(const MediaItem &item)
{
    m_currentItem = item;
    emit currentItemChanged();
}

void NowPlayingFeed::publishCurrentEntry()
{
    // Needs a current index that lies inside the list in use, because at() requires a valid
    // position.
    const int index = m_playQueue.currentIndex();
    publishCurrentItem(m_playQueue.tracks().isEmpty() ? NowPlayingArt::minimalItem(m_playQueue.files().at(index))
                                                      : NowPlayingArt::minimalItemForTrack(m_playQueue.tracks().at(index)));
}

QCoro::Task<void> NowPlayingFeed::enhanceFile(QString file)
{
    // The feed may be destroyed while the read is suspended; the guarded pointer is tested before
    // any member is touched again. The file is taken by value so that it outlives the caller's
    // string.
    QPointer<NowPlayingFeed> self(this);
    MediaItem item = co_await m_art.buildItem(file);
    // Published only while the same file is still current, so a slow read never covers a newer item.
    if (!self || m_playQueue.currentIndex() < 0 || m_playQueue.files().value(m_playQueue.currentIndex()) != file)
        co_return;
    // Read after the wait, so the record carries the length known now and not the one from when
    // the read began.
    item.durationMs = m_currentDuration();
    // In a track queue the full record takes the id and extras of the track's minimal record, so
    // it still matches its queue entry. takeExtras keeps the flags that tell a file name from a
    // real tag.
    if (const std::optional<LibraryTrack> track = m_playQueue.currentTrack(); track && track->isLocalFile()) {
        const MediaItem minimal = NowPlayingArt::minimalItemForTrack(*track);
        item.id = minimal.id;
        item.takeExtras(minimal.extras);
    }
    publishCurrentItem(item);
}

QCoro::Task<void> NowPlayingFeed::enhanceTrack(LibraryTrack track)
{
    QPointer<NowPlayingFeed> self(this);
    MediaItem item = co_await m_art.buildItemForTrack(track);
    // The queue is reached through this object, so it is asked only if the object still exists; a
    // destroyed feed and a queue without a current track end the same way.
    const std::optional<LibraryTrack> current = self ? m_playQueue.currentTrack() : std::nullopt;
    if (!current || current->id() != track.id())
        co_return;
    item.durationMs = m_currentDuration();
    publishCurrentItem(item);
}

std::optional<QByteArray> NowPlayingFeed::currentArtBytes() const
{
    const std::optional<QString> file = m_playQueue.currentFile();
    // An online track's place in the file list is an empty string, which is no key for the art
    // cache.
    if (!file || file->isEmpty())
        return std::nullopt;
    return m_art.cachedArtBytes(*file);
}

} // namespace corvane::audio
