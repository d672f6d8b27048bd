/*
 * Holds what plays and decides what comes next. A file queue fills m_files alone; a track queue
 * fills m_tracks and keeps m_files parallel to it, with an empty string in place of an online
 * track, so one index serves both lists. Edits build new lists and hand them to setLists, and
 * their answer tells the caller what to publish or start. Apart from restore, the list changes
 * here leave m_currentIndex alone: move returns the index the current entry now has, for the
 * caller to apply.
 */
#include "audio/playqueue.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

namespace corvane::audio {


namespace {

// The empty string holds the online track's place; leaving it out would shift the files after it
// against their tracks.
QString parallelEntry(const LibraryTrack &track) { return track.isLocalFile() ? track.ref : QString(); }

bool allLocal(const QList<LibraryTrack> &tracks)
{
    return std::all_of(tracks.begin(), tracks.end(), [](const LibraryTrack &track) { return track.isLocalFile(); });
}

// Meant for lists that passed allLocal, since the ref of an online track is not a path.
QStringList pathsOf(const QList<LibraryTrack> &tracks)
{
    QStringList files;
    for (const LibraryTrack &track : tracks)
        files.append(track.ref);
    return files;
}

// Works on its own copy, so a member list can be passed in and stays unchanged until setLists.
template <typename T>
QList<T> moved(QList<T> list, int from, int to)
{
    list.move(from, to);
    return list;
}

} // namespace

QString repeatModeName(AudioRepeatMode mode)
{
    switch (mode) {
    case AudioRepeatMode::Off:
        return QStringLiteral("off");
    case AudioRepeatMode::All:
        return QStringLiteral("all");
    case AudioRepeatMode::One:
        return QStringLiteral("one");
    }
    // Reached only by a value outside the enum; it reads as off, as unknown names do in
    // repeatModeFromName.
    return QStringLiteral("off");
}

AudioRepeatMode repeatModeFromName(const QString &name)
{
    if (name == QLatin1String("all"))
        return AudioRepeatMode::All;
    if (name == QLatin1String("one"))
        return AudioRepeatMode::One;
    return AudioRepeatMode::Off;
}

PlayQueue::PlayQueue()
    : m_shuffleDraw([](int count) { return int(QRandomGenerator::system()->bounded(quint32(count))); })
{
}

void PlayQueue::setFiles(QStringList files) { setLists(std::move(files), {}); }

void PlayQueue::setTracks(QList<LibraryTrack> tracks)
{
    QStringList files;
    for (const LibraryTrack &track : std::as_const(tracks))
        files.append(parallelEntry(track));
    setLists(std::move(files), std::move(tracks));
}

void PlayQueue::setLists(QStringList files, QList<LibraryTrack> tracks)
{
    m_files = std::move(files);
    m_tracks = std::move(tracks);
}

// --- The current entry ---

std::optional<QString> PlayQueue::currentFile() const
{
    if (m_files.isEmpty() || m_currentIndex < 0 || m_currentIndex >= m_files.size())
        return std::nullopt;
    return m_files.at(m_currentIndex);
}

std::optional<LibraryTrack> PlayQueue::currentTrack() const
{
    if (m_currentIndex < 0 || m_currentIndex >= m_tracks.size())
        return std::nullopt;
    return m_tracks.at(m_currentIndex);
}

bool PlayQueue::currentMatchesId(const QString &id) const
{
    if (m_currentIndex < 0)
        return false;
    // An id may be a track's id or a plain file path, so both lists are tried at the current
    // index.
    if (m_currentIndex < m_tracks.size() && m_tracks.at(m_currentIndex).id() == id)
        return true;
    return m_currentIndex < m_files.size() && m_files.at(m_currentIndex) == id;
}

std::optional<QString> PlayQueue::currentLoadedId() const
{
    if (m_currentIndex < 0)
        return std::nullopt;
    // The track list is asked first, so the empty placeholder of an online track is not handed out
    // as an id.
    if (m_currentIndex < m_tracks.size())
        return m_tracks.at(m_currentIndex).id();
    if (m_currentIndex < m_files.size())
        return m_files.at(m_currentIndex);
    return std::nullopt;
}

QString PlayQueue::normalisePlayablePath(const QString &path)
{
    if (path.isEmpty())
        return {};
    // A relative path is taken from the working directory. Symbolic links are not resolved, so two
    // links to one file count as two paths.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    return absolute.isEmpty() ? path : absolute;
}

bool PlayQueue::sameLibraryTrackIdentity(const LibraryTrack &a, const LibraryTrack &b)
{
    const QString idA = a.id();
    const QString idB = b.id();
    if (!idA.isEmpty() && idA == idB)
        return true;
    // Equal refs count only within one kind, and blank refs prove nothing here.
    if (a.kind == b.kind && !a.ref.trimmed().isEmpty() && a.ref == b.ref)
        return true;
    return a.isLocalFile() && b.isLocalFile() && normalisePlayablePath(a.ref) == normalisePlayablePath(b.ref);
}

bool PlayQueue::isCurrentRequest(const LibraryTrack &track, bool playerRunning) const
{
    if (m_currentIndex < 0)
        return false;
    // With the player not running, a request for the current track counts as a new one.
    if (!playerRunning)
        return false;
    // A track queue is settled by its track alone; the path comparison below serves file queues.
    if (m_currentIndex < m_tracks.size())
        return sameLibraryTrackIdentity(m_tracks.at(m_currentIndex), track);
    if (!track.isLocalFile() || m_currentIndex >= m_files.size())
        return false;
    return normalisePlayablePath(m_files.at(m_currentIndex)) == normalisePlayablePath(track.ref);
}

bool PlayQueue::restore(int index, const QStringList &files, const QList<LibraryTrack> &tracks)
{
    m_files = files;
    m_tracks = tracks;
    const int len = length();
    // With nothing to restore the lists are now empty and the index keeps its old value.
    if (len == 0)
        return false;
    // A stored index outside the list is pulled in: for 5 entries, 7 becomes 4 and -1 becomes 0.
    m_currentIndex = qBound(0, index, len - 1);
    return true;
}

// --- Order ---

bool PlayQueue::setShuffleEnabled(bool enabled)
{
    if (enabled == m_shuffleEnabled)
        return false;
    m_shuffleEnabled = enabled;
    // The feed offers Previous while this history has entries, so it must not outlast shuffle.
    if (!enabled)
        m_shuffleHistory.clear();
    return true;
}

bool PlayQueue::setRepeatMode(AudioRepeatMode mode)
{
    if (mode == m_repeatMode)
        return false;
    m_repeatMode = mode;
    return true;
}

void PlayQueue::rememberShuffleHistory(int index)
{
    if (!m_shuffleEnabled)
        return;
    // Reporting the same index twice in a row would make a step back land on the entry already
    // playing.
    if (!m_shuffleHistory.isEmpty() && m_shuffleHistory.last() == index)
        return;
    if (m_shuffleHistory.size() >= kShuffleHistoryLimit)
        m_shuffleHistory.removeFirst();
    m_shuffleHistory.append(index);
}

std::optional<int> PlayQueue::pickShuffledNextIndex(int from)
{
    const int n = length();
    if (n == 0)
        return std::nullopt;
    // A single entry can follow itself only under repeat-all. With more entries the draw always
    // finds one, so shuffle does not run out even with repeat off.
    if (n == 1)
        return m_repeatMode == AudioRepeatMode::All ? std::optional<int>(0) : std::nullopt;
    // Recently played entries are kept out of the draw. With 10 entries the window is 5: from
    // index 2 with history 1, 4, 7, 9, 0, 3, the last five and 2 drop out, leaving 1, 5, 6 and 8.
    // Half the queue at most keeps a choice open: of 4 entries, no more than 3 are excluded. Up to
    // 3 entries, just the present one is.
    const int window = n > 3 ? qMin(n / 2, 8) : 0;
    QSet<int> excluded{from};
    for (qsizetype i = qMax<qsizetype>(0, m_shuffleHistory.size() - window); window > 0 && i < m_shuffleHistory.size(); ++i)
        excluded.insert(m_shuffleHistory.at(i));
    QList<int> candidates;
    for (int i = 0; i < n; ++i) {
        if (!excluded.contains(i))
            candidates.append(i);
    }
    if (candidates.isEmpty()) {
        for (int i = 0; i < n; ++i) {
            if (i != from)
                candidates.append(i);
        }
    }
    return candidates.at(m_shuffleDraw(int(candidates.size())));
}

std::optional<int> PlayQueue::nextIndexFrom(int index)
{
    // Strict order overrides shuffle. Repeat-one gets no special case: it steps forward and ends
    // after the last entry, as off does.
    if (!m_shuffleEnabled || m_strictOrder) {
        if (index < length() - 1)
            return index + 1;
        if (m_repeatMode == AudioRepeatMode::All && length() > 0)
            return 0;
        return std::nullopt;
    }
    return pickShuffledNextIndex(index);
}

// --- Edits ---

std::optional<int> PlayQueue::move(int from, int to)
{
    const int len = length();
    // The target is a gap between entries, counted before the entry is taken out, so len itself is
    // valid and means the end.
    if (len < 2 || from < 0 || from >= len || to < 0 || to > len)
        return std::nullopt;
    // Taking the entry out closes up the gaps behind it. With 5 entries, moving 1 to gap 4 lands
    // on index 3; moving 4 to gap 5 gives 4 again, which is no move.
    if (from < to)
        --to;
    if (from == to)
        return std::nullopt;
    if (!m_tracks.isEmpty()) {
        // The files follow the tracks only while both lists have the same length; otherwise the
        // same positions would not mean the same entries.
        const QStringList files = m_files.size() == m_tracks.size() ? moved(m_files, from, to) : m_files;
        setLists(files, moved(m_tracks, from, to));
    } else {
        setLists(moved(m_files, from, to), {});
    }
    if (from == m_currentIndex)
        return to;
    // The current entry slides by one when the moved entry crosses it. With current 2, moving 0 to
    // gap 4 lands on 3, and since 0 < 2 <= 3 the current entry is now at 1.
    if (from < m_currentIndex && m_currentIndex <= to)
        return m_currentIndex - 1;
    if (to <= m_currentIndex && m_currentIndex < from)
        return m_currentIndex + 1;
    return m_currentIndex;
}

bool PlayQueue::appendTracksFor(const QList<LibraryTrack> &tracks, const QString &forTrackId)
{
    // A list made for a track that is no longer current is dropped.
    if (tracks.isEmpty() || m_tracks.isEmpty() || m_currentIndex < 0 || m_currentIndex >= m_tracks.size()
        || m_tracks.at(m_currentIndex).id() != forTrackId)
        return false;
    QSet<QString> known;
    for (const LibraryTrack &track : std::as_const(m_tracks))
        known.insert(track.id());
    QList<LibraryTrack> kept;
    for (const LibraryTrack &track : tracks) {
        if (known.contains(track.id()))
            continue;
        // Also catches a track that appears twice in the incoming list, not just those already
        // queued.
        known.insert(track.id());
        kept.append(track);
    }
    if (kept.isEmpty())
        return false;
    // Set once something is really added; from then on nextIndexFrom goes through the queue in
    // sequence, so the added tracks play in their given order even under shuffle.
    m_strictOrder = true;
    QList<LibraryTrack> trackQueue = m_tracks;
    QStringList fileQueue = m_files;
    for (const LibraryTrack &track : std::as_const(kept)) {
        trackQueue.append(track);
        fileQueue.append(parallelEntry(track));
    }
    setLists(fileQueue, trackQueue);
    return true;
}

PlayQueue::Edit PlayQueue::addTrack(const LibraryTrack &track)
{
    if (!m_tracks.isEmpty()) {
        QList<LibraryTrack> trackQueue = m_tracks;
        QStringList fileQueue = m_files;
        trackQueue.append(track);
        fileQueue.append(parallelEntry(track));
        setLists(fileQueue, trackQueue);
        return Edit::Appended;
    }
    // Without a track queue, an empty queue included, a local track is added by its path and an
    // online one is refused, as a file queue cannot hold it.
    if (!track.isLocalFile())
        return Edit::Refused;
    return addFile(track.ref);
}

PlayQueue::Edit PlayQueue::addFile(const QString &file)
{
    if (file.isEmpty())
        return Edit::Refused;
    if (!m_tracks.isEmpty()) {
        // One online track is enough to refuse, because turning the queue into paths would lose
        // it.
        if (!allLocal(m_tracks))
            return Edit::Refused;
        // An all-local track queue becomes a file queue of the same files; the index still names
        // the same item.
        QStringList files = pathsOf(m_tracks);
        files.append(file);
        setLists(files, {});
        return Edit::Replaced;
    }
    QStringList files = m_files;
    files.append(file);
    m_files = files;
    return Edit::Appended;
}

PlayQueue::Edit PlayQueue::insertNextTrack(const LibraryTrack &track)
{
    // Nothing is stored here; StartAlone tells the caller that there is no queue to insert into.
    if (m_tracks.isEmpty() && m_files.isEmpty())
        return Edit::StartAlone;
    if (!m_tracks.isEmpty()) {
        // With no current entry (-1) this is the front; with the last one current it is the end.
        const int at = qBound(0, m_currentIndex + 1, int(m_tracks.size()));
        QList<LibraryTrack> trackQueue = m_tracks;
        QStringList fileQueue = m_files;
        trackQueue.insert(at, track);
        // Clamped by its own size, so the insert stays in range even if the two lists differ in
        // length.
        fileQueue.insert(qBound(0, at, int(fileQueue.size())), parallelEntry(track));
        setLists(fileQueue, trackQueue);
        return Edit::Replaced;
    }
    if (!track.isLocalFile())
        return Edit::Refused;
    return insertNextFile(track.ref);
}

PlayQueue::Edit PlayQueue::insertNextFile(const QString &file)
{
    if (file.isEmpty())
        return Edit::Refused;
    if (m_tracks.isEmpty() && m_files.isEmpty())
        return Edit::StartAlone;
    QStringList files = m_files;
    if (!m_tracks.isEmpty()) {
        if (!allLocal(m_tracks))
            return Edit::Refused;
        files = pathsOf(m_tracks);
    }
    // The new file goes behind the current one, so the current index keeps naming the same item:
    // with index 1 it lands at 2. Later entries shift, hence Replaced and not Appended.
    files.insert(qBound(0, m_currentIndex + 1, int(files.size())), file);
    setLists(files, {});
    return Edit::Replaced;
}

} // namespace corvane::audio
