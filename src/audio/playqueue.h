#pragma once

#include "audio/librarytrack.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvane::audio {

enum class AudioRepeatMode { Off,
                             All,
                             One };
// "off", "all", "one".
QString repeatModeName(AudioRepeatMode mode);
// The mode of a stored name; off for any other text.
AudioRepeatMode repeatModeFromName(const QString &name);

// The play queue of the audio engine: the file list or the track list beside it (a local track's
// path, an empty entry for an online one), the current index, and the order the queue is walked in
// (shuffle with its history, repeat, the strict order of an appended list). A plain value that
// AudioManager owns; it publishes the changes and keeps the modes in the preferences.
class PlayQueue {
public:
    static constexpr int kShuffleHistoryLimit = 100;

    // What an edit did: nothing, one entry added at the end, the lists replaced, or nothing because
    // the queue is empty and the item should start on its own.
    enum class Edit { Refused,
                      Appended,
                      Replaced,
                      StartAlone };

    // A copy of the lists and the index that a failed start puts back.
    struct Snapshot {
        QStringList files;
        QList<LibraryTrack> tracks;
        int index = 0;
    };

    PlayQueue();

    const QStringList &files() const { return m_files; }
    const QList<LibraryTrack> &tracks() const { return m_tracks; }
    bool hasTracks() const { return !m_tracks.isEmpty(); }
    int length() const { return m_tracks.isEmpty() ? int(m_files.size()) : int(m_tracks.size()); }
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index) { m_currentIndex = index; }
    // A file queue (no tracks beside it).
    void setFiles(QStringList files);
    // A track queue with its parallel file entries.
    void setTracks(QList<LibraryTrack> tracks);
    void setLists(QStringList files, QList<LibraryTrack> tracks);

    std::optional<QString> currentFile() const;
    std::optional<LibraryTrack> currentTrack() const;
    bool currentMatchesId(const QString &id) const;
    std::optional<QString> currentLoadedId() const;
    // Whether the request names the entry at the current index (the player must be running for that
    // to count, which the caller says).
    bool isCurrentRequest(const LibraryTrack &track, bool playerRunning) const;
    static bool sameLibraryTrackIdentity(const LibraryTrack &a, const LibraryTrack &b);
    static QString normalisePlayablePath(const QString &path);

    Snapshot snapshot() const { return Snapshot{m_files, m_tracks, m_currentIndex}; }
    // Puts the lists back and the index within them; false (index untouched) for empty lists.
    bool restore(int index, const QStringList &files, const QList<LibraryTrack> &tracks);

    // Modes; the setters answer whether the value changed.
    bool shuffleEnabled() const { return m_shuffleEnabled; }
    bool setShuffleEnabled(bool enabled);
    AudioRepeatMode repeatMode() const { return m_repeatMode; }
    bool setRepeatMode(AudioRepeatMode mode);
    bool strictOrder() const { return m_strictOrder; }
    void setStrictOrder(bool strict) { m_strictOrder = strict; }
    const QList<int> &shuffleHistory() const { return m_shuffleHistory; }
    int takeLastShuffleHistory() { return m_shuffleHistory.takeLast(); }
    void setShuffleDraw(std::function<int(int count)> draw) { m_shuffleDraw = std::move(draw); }

    // The index next and auto-advance go to from index: in order, or the shuffle pick.
    std::optional<int> nextIndexFrom(int index);
    void rememberShuffleHistory(int index);

    // Edits of the playing queue; every change builds new lists, so a list handed out earlier keeps
    // its content. Move answers the index the current item will have, none when nothing moved; the
    // caller sets it once the new order is published.
    std::optional<int> move(int from, int to);
    bool appendTracksFor(const QList<LibraryTrack> &tracks, const QString &forTrackId);
    Edit addTrack(const LibraryTrack &track);
    Edit addFile(const QString &file);
    Edit insertNextTrack(const LibraryTrack &track);
    Edit insertNextFile(const QString &file);

private:
    std::optional<int> pickShuffledNextIndex(int from);

    QStringList m_files;
    QList<LibraryTrack> m_tracks;
    int m_currentIndex = 0;
    bool m_shuffleEnabled = false;
    AudioRepeatMode m_repeatMode = AudioRepeatMode::Off;
    bool m_strictOrder = false;
    QList<int> m_shuffleHistory;
    std::function<int(int count)> m_shuffleDraw;
};

} // namespace corvane::audio
