// Feeds a stored text of the audio library to its reader (readStoredLibrary), as the library reads
// its saved settings at load, on a worker: the first byte picks the list (even: the favourites, odd:
// the playlists), the rest is its text. Favourites come out once by id, playlists each with an id,
// and what the library would save of them reads back as the same lists.
// Bounded by the cloud pull's reply cap (16 MiB), which is what a pulled library can bring in;
// Qt's reader bounds the nesting.
#include "library/libraryservice_stored.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>

using corvane::audio::AudioPlaylist;
using corvane::audio::LibraryTrack;
using corvane::library::readStoredLibrary;
using corvane::library::StoredLibrary;

namespace {

constexpr size_t kMaxBytes = 16 << 20;

template <typename T>
QString savedText(const QList<T> &items)
{
    QJsonArray array;
    for (const T &item : items)
        array.append(item.toJson());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > kMaxBytes)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const bool playlists = data[0] % 2 == 1;
    const StoredLibrary stored = playlists ? readStoredLibrary({}, text) : readStoredLibrary(text, {});
    QSet<QString> ids;
    for (const LibraryTrack &track : stored.favourites) {
        if (ids.contains(track.id()))
            __builtin_trap(); // a favourite is kept once
        ids.insert(track.id());
    }
    for (const AudioPlaylist &playlist : stored.playlists) {
        if (playlist.id.isEmpty())
            __builtin_trap(); // a playlist without an id is not kept
    }
    const StoredLibrary again = readStoredLibrary(savedText(stored.favourites), savedText(stored.playlists));
    if (again.unreadable || again.favourites.size() != stored.favourites.size() || again.playlists.size() != stored.playlists.size())
        __builtin_trap(); // what is saved reads back whole
    for (qsizetype i = 0; i < again.favourites.size(); ++i) {
        if (again.favourites[i].id() != stored.favourites[i].id())
            __builtin_trap();
    }
    for (qsizetype i = 0; i < again.playlists.size(); ++i) {
        if (again.playlists[i].id != stored.playlists[i].id || again.playlists[i].tracks.size() != stored.playlists[i].tracks.size())
            __builtin_trap();
    }
    return 0;
}
