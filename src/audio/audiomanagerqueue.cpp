// AudioManager: editing the playing queue. Every change builds new lists, so a list handed out
// earlier keeps its content; none of these loads or stops a player unless the manager was empty.
#include "audio/audiomanager.h"

#include "audio/audiomanagerinternal.h"

#include <QSet>

namespace corvane::audio {


namespace {

// The file queue runs parallel to the track queue, so a track that is not a local file still takes
// a slot, with an empty entry.
QString parallelEntry(const LibraryTrack &track) { return track.isLocalFile() ? track.ref : QString(); }

bool allLocal(const QList<LibraryTrack> &tracks)
{
    // True for an empty list as well, so callers check for an empty track queue first.
    return std::all_of(tracks.begin(), tracks.end(), [](const LibraryTrack &track) { return track.isLocalFile(); });
}

template <typename T>
QList<T> moved(QList<T> list, int from, int to)
{
    // The list came by value, so the caller's stays as it was. Both positions must be valid
    // indexes, which moveQueueItem ensures.
    list.move(from, to);
    return list;
}

} // namespace

// The target names a gap between items, counted before the item is taken out, so it may equal the
// length, meaning the end.
QCoro::Task<void> AudioManager::moveQueueItem(int from, int to)
{
    const int len = effectiveLen();
    if (len < 2 || from < 0 || from >= len || to < 0 || to > len)
        co_return;
    // Taking the item out shifts the later gaps down by one: in A B C D, moving 1 to 3 becomes 1
    // to 2 and gives A C B D. Moving 1 to 2 becomes 1 to 1, which changes nothing.
    if (from < to)
        --to;
    if (from == to)
        co_return;
    if (!m_trackQueue.isEmpty()) {
        // With unequal lengths an index does not name the same item in both lists, so the file
        // list is passed on unmoved.
        const QStringList files = m_fileQueue.size() == m_trackQueue.size() ? moved(m_fileQueue, from, to) : m_fileQueue;
        setQueues(files, moved(m_trackQueue, from, to));
    } else {
        setQueues(moved(m_fileQueue, from, to), {});
    }
    // The index follows the current item, not its old place. With current 2, moving 0 to a final 3
    // makes it 1; with current 1, moving 3 to 0 makes it 2.
    if (from == m_currentIndex)
        m_currentIndex = to;
    else if (from < m_currentIndex && m_currentIndex <= to)
        --m_currentIndex;
    else if (to <= m_currentIndex && m_currentIndex < from)
        ++m_currentIndex;
    // Updated before the signal, so that a directly connected slot reads the new index.
    m_playbackState.queueIndex = m_currentIndex;
    emit playbackStateChanged();
    emitIndex();
}

QCoro::Task<bool> AudioManager::appendTracksToCurrentQueue(QList<LibraryTrack> tracks, QString forTrackId)
{
    // A list made for a track that is no longer current is dropped.
    if (tracks.isEmpty() || m_trackQueue.isEmpty() || m_currentIndex < 0 || m_currentIndex >= m_trackQueue.size()
        || m_trackQueue.at(m_currentIndex).id() != forTrackId)
        co_return false;
    QSet<QString> known;
    for (const LibraryTrack &track : std::as_const(m_trackQueue))
        known.insert(track.id());
    QList<LibraryTrack> kept;
    for (const LibraryTrack &track : std::as_const(tracks)) {
        if (known.contains(track.id()))
            continue;
        // Also catches repeats within the new tracks: a queue of a, b given b, c, c gains a single
        // c.
        known.insert(track.id());
        kept.append(track);
    }
    if (kept.isEmpty())
        co_return false;
    // Reached only when something is appended; the early returns leave the flag alone.
    m_strictOrder = true;
    QList<LibraryTrack> trackQueue = m_trackQueue;
    QStringList fileQueue = m_fileQueue;
    for (const LibraryTrack &track : std::as_const(kept)) {
        trackQueue.append(track);
        fileQueue.append(parallelEntry(track));
    }
    setQueues(fileQueue, trackQueue);
    co_return true;
}

QCoro::Task<bool> AudioManager::addTrackToQueue(LibraryTrack track)
{
    if (!m_trackQueue.isEmpty()) {
        QList<LibraryTrack> trackQueue = m_trackQueue;
        QStringList fileQueue = m_fileQueue;
        trackQueue.append(track);
        fileQueue.append(parallelEntry(track));
        m_fileQueue = fileQueue;
        m_trackQueue = trackQueue;
        m_queue.append(buildMinimalMediaItemForTrack(track));
        emit queueChanged();
        co_return true;
    }
    // Without a track queue the item can only join the file queue, which holds nothing but paths.
    if (!track.isLocalFile())
        co_return false;
    const bool added = co_await addFileToQueue(track.ref);
    co_return added;
}

QCoro::Task<bool> AudioManager::addFileToQueue(QString file)
{
    if (file.isEmpty())
        co_return false;
    if (!m_trackQueue.isEmpty()) {
        // One track without a local file rules out the conversion, and the queue stays unchanged.
        if (!allLocal(m_trackQueue))
            co_return false;
        // An all-local track queue becomes a file queue of the same files; the index still names
        // the same item.
        QStringList files;
        for (const LibraryTrack &track : std::as_const(m_trackQueue))
            files.append(track.ref);
        files.append(file);
        setQueues(files, {});
        co_return true;
    }
    QStringList files = m_fileQueue;
    files.append(file);
    m_fileQueue = files;
    m_queue.append(buildMinimalMediaItem(file));
    emit queueChanged();
    co_return true;
}

QCoro::Task<bool> AudioManager::playNextTrack(LibraryTrack track)
{
    if (m_trackQueue.isEmpty() && m_fileQueue.isEmpty()) {
        QList<LibraryTrack> alone;
        alone.append(track);
        co_await playTracks(std::move(alone), 0);
        co_return true;
    }
    if (!m_trackQueue.isEmpty()) {
        // An index of -1 gives 0, the front; the last item of three gives 3, the end. Inserting
        // behind the current item leaves m_currentIndex valid.
        const int at = qBound(0, m_currentIndex + 1, int(m_trackQueue.size()));
        QList<LibraryTrack> trackQueue = m_trackQueue;
        QStringList fileQueue = m_fileQueue;
        trackQueue.insert(at, track);
        // Bounded by its own size, since the file list may be shorter than the track list.
        fileQueue.insert(qBound(0, at, int(fileQueue.size())), parallelEntry(track));
        setQueues(fileQueue, trackQueue);
        co_return true;
    }
    if (!track.isLocalFile())
        co_return false;
    const bool queued = co_await playNextFile(track.ref);
    co_return queued;
}

QCoro::Task<bool> AudioManager::playNextFile(QString file)
{
    if (file.isEmpty())
        co_return false;
    if (m_trackQueue.isEmpty() && m_fileQueue.isEmpty()) {
        QStringList alone;
        alone.append(file);
        co_await playPlaylist(std::move(alone), 0);
        co_return true;
    }
    QStringList files = m_fileQueue;
    if (!m_trackQueue.isEmpty()) {
        if (!allLocal(m_trackQueue))
            co_return false;
        // Rebuilt from the tracks, so that positions match m_currentIndex.
        files.clear();
        for (const LibraryTrack &track : std::as_const(m_trackQueue))
            files.append(track.ref);
    }
    files.insert(qBound(0, m_currentIndex + 1, int(files.size())), file);
    setQueues(files, {});
    co_return true;
}

} // namespace corvane::audio
