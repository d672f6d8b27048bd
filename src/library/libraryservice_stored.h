#pragma once

#include "audio/librarytrack.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <optional>

// The reader of the audio library's stored lists, apart from the service (LibraryService) so that
// it runs on any thread and the fuzz harness drives it alone.
namespace corvane::library {

// What the stored texts hold: each list's readable elements (favourites once by id, a repeated one
// in its first place with its last value; playlists with an id). unreadable: a non-empty text that
// is not a JSON array. Linear in the texts; any thread. stopped, when given and set (its owner went),
// ends the walk of the elements at the next one, with what was read so far.
struct StoredLibrary {
    QList<audio::LibraryTrack> favourites;
    QList<audio::AudioPlaylist> playlists;
    bool unreadable = false;
};
StoredLibrary readStoredLibrary(const QString &favouritesText, const QString &playlistsText, const std::atomic_bool *stopped = nullptr);

// The array a stored text holds, or none when it is not a JSON array.
std::optional<QJsonArray> parseStoredArray(const QString &text);

// favourites[id] = track: a known id keeps its place, a new one goes to the end. index holds the
// place of every id in favourites and is kept so, so that a long list is read in one pass.
void putFavourite(QList<audio::LibraryTrack> &favourites, QHash<QString, qsizetype> &index, const audio::LibraryTrack &track);
QHash<QString, qsizetype> indexById(const QList<audio::LibraryTrack> &tracks);

// The characters an entry takes in a stored list's text: its compact JSON and a comma.
qsizetype storedCharsOf(const QJsonObject &entry);

// A stored list's text, counted from above: its brackets and each entry with a comma.
template <typename T>
qsizetype storedCharsOf(const QList<T> &values)
{
    qsizetype chars = 2;
    for (const T &value : values)
        chars += storedCharsOf(value.toJson());
    return chars;
}

// The lists held here merged with a pulled library (another device's lists as the cloud copy holds
// them), and the stored texts of those that changed: tracks and playlists read as the stored lists
// are, each list held to the store's cap, what does not fit left out and named. Any thread; linear
// in the lists.
struct MergedLibrary {
    QList<audio::LibraryTrack> favourites;
    QList<audio::AudioPlaylist> playlists;
    // The stored texts of the lists that changed (null: unchanged).
    QString favouritesText;
    QString playlistsText;
    bool favouritesChanged = false;
    bool playlistsChanged = false;
    QSet<QString> leftOut;
    int tracksLeftOut = 0;
    // The pulled lists as this merge read them, for a merge made again.
    QJsonArray remoteFavourites;
    QJsonArray remotePlaylists;
};
MergedLibrary mergePulledLibrary(QList<audio::LibraryTrack> favourites, QList<audio::AudioPlaylist> playlists,
                                 const QJsonArray &remoteFavourites, const QJsonArray &remotePlaylists);

} // namespace corvane::library
