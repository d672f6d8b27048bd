#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace corvane::downloads {

// The parts of HLS playlists the page stream downloads need: the variants of a master playlist and
// the segments, keys and initialisation sections of a media playlist. Pure, so any text is safe.
namespace HlsPlaylist {

struct Variant {
    qint64 bandwidth = 0;
    QString resolution; // "1280x720", or empty
    QUrl url;           // absolute
    int index = 0;      // position among the master's variants (ffmpeg's program number)
};

// One key tag in force for the segments after it. method "NONE" means clear segments.
struct Key {
    QString method;
    QUrl uri;
    QString iv; // "0x…", or empty
};

struct Segment {
    QUrl url;
    double duration = 0;
    int keyIndex = -1;  // into MediaPlaylist::keys, -1 when unencrypted
    int mapIndex = -1;  // into MediaPlaylist::maps, -1 when none
};

struct MediaPlaylist {
    QList<Segment> segments;
    QList<Key> keys;
    QList<QUrl> maps;          // EXT-X-MAP init sections (fragmented MP4)
    bool byteRanges = false;   // segments or maps cut out of larger files
    double targetDuration = 0;
    qint64 mediaSequence = 0; // the first segment's sequence number (the IV of keys that give none)
    bool encrypted() const;
};

// What one playlist may hold; past these a download ends with a clear error instead of filling memory.
inline constexpr qint64 kMaxPlaylistBytes = 8 * 1024 * 1024;
inline constexpr int kMaxVariants = 64;
inline constexpr int kMaxSegments = 100000;

// One playlist text, parsed once: its variants (a master playlist) and what it holds itself as a
// media playlist, with the sum of its segment durations.
struct Playlist {
    QUrl url;                  // where it was fetched from (the base of its references)
    bool master = false;       // it has variant tags
    bool hasExtinf = false;    // it has segment durations (a media playlist)
    bool renditions = false;   // EXT-X-MEDIA tags with their own playlists (separate audio, subtitles)
    QList<Variant> variants;
    MediaPlaylist media;
    double extinfSum = 0;
};
// Parses a body of at most kMaxPlaylistBytes; the error text when it offers more variants or
// segments than the caps allow.
platform::Result<Playlist, QString> parse(const QByteArray &body, const QUrl &base);

bool isMaster(const QString &text);
// Variants in playlist order; a tag without a bandwidth, or that is the last line, is skipped.
QList<Variant> variants(const QString &text, const QUrl &base);
// The variant of the highest bandwidth (the first of equals); none when no bandwidth is above 0.
std::optional<Variant> bestVariant(const QList<Variant> &variants);
// Sum of every "#EXTINF:<seconds>" in the text (0 when none).
double sumExtinfDurations(const QString &text);
MediaPlaylist parseMedia(const QString &text, const QUrl &base);
// A reference of a playlist line: absolute http(s) as it is, else resolved against base.
QUrl resolve(const QString &reference, const QUrl &base);

} // namespace HlsPlaylist

} // namespace corvane::downloads
