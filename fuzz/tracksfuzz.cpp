// Feeds a stored or pulled list of audio tracks to the library's readers: the favourites and the
// play history (each element a track) and the playlists (each element a named list of tracks), as
// the library reads them from its saved settings and from a cloud pull. The first byte picks the
// list, the rest is its JSON text. Every track read must read back as itself from what it writes.
// Bounded by the cloud pull's reply cap (16 MiB); Qt's reader bounds the nesting.
#include "audio/librarytrack.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

using corvane::audio::AudioPlaylist;
using corvane::audio::LibraryTrack;

namespace {

constexpr size_t kMaxBytes = 16 << 20;

void checkTrack(const LibraryTrack &track)
{
    (void)LibraryTrack::normaliseUrl(track.ref);
    const std::optional<LibraryTrack> again = LibraryTrack::fromJson(track.toJson());
    if (!again || again->id() != track.id())
        __builtin_trap(); // a stored track comes back as the same track
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > kMaxBytes)
        return 0;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    const QJsonArray list = document.isArray() ? document.array() : QJsonArray{document.object()};
    for (const QJsonValue &element : list) {
        if (data[0] % 2 == 0) {
            if (const std::optional<LibraryTrack> track = LibraryTrack::fromJson(element.toObject()))
                checkTrack(*track);
        } else if (const std::optional<AudioPlaylist> playlist = AudioPlaylist::fromJson(element.toObject())) {
            (void)playlist->trackPaths();
            (void)AudioPlaylist::fromJson(playlist->toJson());
            for (const LibraryTrack &track : playlist->tracks)
                checkTrack(track);
        }
    }
    return 0;
}
