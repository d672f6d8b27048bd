// Feeds a fetched HLS playlist body to the parser the page stream downloads use, on their cap, and
// then to the choices made from its result.
#include "downloads/hlsplaylist.h"

#include <QByteArray>
#include <QUrl>

#include <cstddef>
#include <cstdint>

using namespace corvane::downloads;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(HlsPlaylist::kMaxPlaylistBytes))
        return 0; // the download refuses a larger body before parsing
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QUrl base(QStringLiteral("https://cdn.test/live/v1/master.m3u8?token=1"));
    const auto parsed = HlsPlaylist::parse(body, base);
    if (!parsed.ok())
        return 0;
    const HlsPlaylist::Playlist &playlist = parsed.value();
    if (const auto best = HlsPlaylist::bestVariant(playlist.variants))
        (void)HlsPlaylist::separateAudio(playlist, *best);
    for (const auto &variant : playlist.variants)
        (void)HlsPlaylist::separateAudio(playlist, variant);
    (void)playlist.media.encrypted();
    return 0;
}
