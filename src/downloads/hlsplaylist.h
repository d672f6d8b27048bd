#pragma once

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
