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
    QString audioGroup; // the GROUP-ID of its audio renditions, or empty
};

// One EXT-X-MEDIA tag: an alternative audio, video or subtitle track of the variants that name
// its group. Without a URI its media is inside those variants' own streams.
struct Rendition {
    QString type; // "AUDIO", "VIDEO", "SUBTITLES", "CLOSED-CAPTIONS"
    QString groupId;
    QString name;
    QString language;
    bool isDefault = false;
    bool autoselect = false;
    QUrl url; // absolute, or empty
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
    int keyIndex = -1; // into MediaPlaylist::keys, -1 when unencrypted
    int mapIndex = -1; // into MediaPlaylist::maps, -1 when none
};

struct MediaPlaylist {
    QList<Segment> segments;
    QList<Key> keys;
    QList<QUrl> maps;        // EXT-X-MAP init sections (fragmented MP4)
    bool byteRanges = false; // segments or maps cut out of larger files
    double targetDuration = 0;
    qint64 mediaSequence = 0; // the first segment's sequence number (the IV of keys that give none)
    bool encrypted() const;
};

// What one playlist may hold; past these a download ends with a clear error instead of filling memory.
inline constexpr qint64 kMaxPlaylistBytes = 8 * 1024 * 1024;
inline constexpr int kMaxVariants = 64;
inline constexpr int kMaxSegments = 100000;
inline constexpr int kMaxRenditions = 256;

// One playlist text, parsed once: its variants (a master playlist) and what it holds itself as a
// media playlist, with the sum of its segment durations.
struct Playlist {
    QUrl url;               // where it was fetched from (the base of its references)
    bool master = false;    // it has variant tags
    bool hasExtinf = false; // it has segment durations (a media playlist)
    QList<Rendition> renditions;
    QList<Variant> variants; // those with a bandwidth
    MediaPlaylist media;
    double extinfSum = 0;
};
// Parses a body of at most kMaxPlaylistBytes; the error text when it offers more variants,
// renditions or segments than the caps allow.
platform::Result<Playlist, QString> parse(const QByteArray &body, const QUrl &base);

bool isMaster(const QString &text);
// Variants in playlist order. A variant tag takes the next URI line, past blank lines, comments
// and other tags, and every such pair counts in the numbering (as ffmpeg numbers its programs);
// one without a bandwidth is left out of the list, as is a tag that no URI line follows.
QList<Variant> variants(const QString &text, const QUrl &base);
// The audio rendition that holds a variant's sound in a playlist of its own: of the variant's
// audio group, the default one, else the first to be selected automatically, else the first.
// None when the variant names no group, or when that rendition's audio is inside the variant.
std::optional<Rendition> separateAudio(const Playlist &playlist, const Variant &variant);
// The variant of the highest bandwidth (the first of equals); none when no bandwidth is above 0.
std::optional<Variant> bestVariant(const QList<Variant> &variants);
// Sum of every "#EXTINF:<seconds>" in the text (0 when none).
double sumExtinfDurations(const QString &text);
MediaPlaylist parseMedia(const QString &text, const QUrl &base);
// A reference from a playlist, resolved against the playlist's own address (an absolute one
// stays as it is).
QUrl resolve(const QString &reference, const QUrl &base);

} // namespace HlsPlaylist

} // namespace corvane::downloads
