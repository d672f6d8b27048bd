/*
 * Turns stream values into text, JSON and a sort order, and maps quality labels to standard sizes.
 * One table, kQualities, drives the label, name and size lookups in both directions. StreamInfo
 * picks its text and JSON members by kind, and describe lays out a sorted copy of the streams as a
 * table, using the value types' own toString and compareTo. No mutable state is kept here;
 * buildStream in videoclient.cpp fills the streams that these functions read.
 */
#include "videosite/streams.h"

#include "videosite/errors.h"
#include "i18n/catalogregistry.h"

#include <algorithm>

namespace corvane::videosite {

namespace {
// Gives -1, 0 or 1 by comparing rather than subtracting, since the difference of two qint64 values
// could overflow.
template <typename T>
int compareValues(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Picks the largest unit in which the value reaches 1, in steps of 1024, and prints two decimals.
// 1536 gives k = 1.5 and m below 1, so the kilo line answers with "1.50"; 1023 falls through to
// the base unit as "1023.00". The tests must run from giga down, because a large value passes the
// kilo test too.
QString scaled(qint64 value, const char *giga, const char *mega, const char *kilo, const char *unit)
{
    const double k = double(value) / 1024.0;
    const double m = k / 1024.0;
    const double g = m / 1024.0;
    // The absolute value lets a negative amount scale like a positive one: -2048 prints as -2.00
    // kilo units instead of falling through to the base unit.
    if (std::abs(g) >= 1)
        return QString::number(g, 'f', 2) + u' ' + QLatin1String(giga);
    if (std::abs(m) >= 1)
        return QString::number(m, 'f', 2) + u' ' + QLatin1String(mega);
    if (std::abs(k) >= 1)
        return QString::number(k, 'f', 2) + u' ' + QLatin1String(kilo);
    return QString::number(double(value), 'f', 2) + u' ' + QLatin1String(unit);
}

// prefix matches labels such as "720p60". equals matches a label written as a size, which the
// prefix test would miss, and is null in rows that accept no size text.
struct QualityRow {
    VideoQuality quality;
    const char *prefix;
    const char *equals;
    qint64 width;
    qint64 height;
    const char *name;
};

// In the order the labels are tested: "1440" before "144".
const QualityRow kQualities[] = {
    {VideoQuality::low240, "240", "426x240", 426, 240, "low240"},
    {VideoQuality::medium360, "360", "640x360", 640, 360, "medium360"},
    {VideoQuality::medium480, "480", "854x480", 854, 480, "medium480"},
    {VideoQuality::high720, "720", "1280x720", 1280, 720, "high720"},
    {VideoQuality::high1080, "1080", "1920x1080", 1920, 1080, "high1080"},
    {VideoQuality::high1440, "1440", nullptr, 2560, 1440, "high1440"},
    {VideoQuality::high2160, "2160", nullptr, 3840, 2160, "high2160"},
    {VideoQuality::high2880, "2880", nullptr, 5120, 2880, "high2880"},
    {VideoQuality::high3072, "3072", nullptr, 4096, 3072, "high3072"},
    {VideoQuality::high4320, "4320", nullptr, 7680, 4320, "high4320"},
    {VideoQuality::low144, "144", "256x144", 256, 144, "low144"},
};

// Returns null for unknown, which has no row. name, labelText and standardResolution turn that
// null into their own fallback values.
const QualityRow *rowOf(VideoQuality quality)
{
    for (const QualityRow &row : kQualities) {
        if (row.quality == quality)
            return &row;
    }
    return nullptr;
}

// A missing track is written as JSON null, so the member stays present in the output.
Json orNull(const std::optional<AudioTrack> &track) { return track ? track->toJson() : Json(nullptr); }

// An empty list gives an empty array and not null, since the array is created before the loop.
Json fragmentsJson(const QList<Fragment> &fragments)
{
    Json list = Json::array();
    for (const Fragment &fragment : fragments)
        list.push_back(fragment.toJson());
    return list;
}
} // namespace

QString Bitrate::toString() const { return scaled(bitsPerSecond, "Gbit/s", "Mbit/s", "Kbit/s", "Bit/s"); }
int Bitrate::compareTo(const Bitrate &other) const { return compareValues(bitsPerSecond, other.bitsPerSecond); }
QString FileSize::toString() const { return scaled(totalBytes, "GB", "MB", "KB", "B"); }
int FileSize::compareTo(const FileSize &other) const { return compareValues(totalBytes, other.totalBytes); }
int Framerate::compareTo(const Framerate &other) const { return compareValues(framesPerSecond, other.framesPerSecond); }

// 1920x800 ranks above 1280x1024 although it is lower; the heights settle only equal widths.
int VideoResolution::compareTo(const VideoResolution &other) const
{
    if (width != other.width)
        return width > other.width ? 1 : -1;
    return compareValues(height, other.height);
}

// Stores the lower-case spelling, so "MP4" and "mp4" give containers that are equal under the
// defaulted comparison. An empty name is refused like an unlisted one.
StreamContainer StreamContainer::parse(const QString &name)
{
    const QString lower = name.toLower();
    static const QStringList known{QStringLiteral("mp4"), QStringLiteral("webm"), QStringLiteral("3gpp"), QStringLiteral("m3u8")};
    if (!known.contains(lower))
        throw ArgumentError(QStringLiteral("name"), QStringLiteral("Valid values: mp4, webm, 3gpp"), name);
    return StreamContainer{lower};
}

QString AudioTrack::toString() const
{
    return QStringLiteral("AudioTrack(displayName: %1, id: %2, audioIsDefault: %3)")
        .arg(displayName, id, audioIsDefault ? QStringLiteral("true") : QStringLiteral("false"));
}

Json AudioTrack::toJson() const
{
    return Json{{"displayName", toStd(displayName)}, {"id", toStd(id)}, {"audioIsDefault", audioIsDefault}};
}

// Hashes the same three members that the defaulted comparison looks at, so equal tracks get equal
// hashes for one seed.
size_t qHash(const AudioTrack &track, size_t seed) { return qHashMulti(seed, track.displayName, track.id, track.audioIsDefault); }
size_t qHash(const VideoResolution &resolution, size_t seed)
{
    return (::qHash(resolution.width, seed) ^ ::qHash(resolution.height, seed));
}

// The first matching row wins. "1440p60" starts with both "1440" and "144" and must meet the
// high1440 row first, while "1280x720" starts with no prefix and matches by equality. A missing or
// unmatched label gives unknown instead of throwing.
VideoQuality VideoQualityUtil::fromLabel(const std::optional<QString> &label)
{
    if (!label)
        return VideoQuality::unknown;
    const QString lower = label->toLower();
    for (const QualityRow &row : kQualities) {
        if (lower.startsWith(QLatin1String(row.prefix)) || (row.equals && lower == QLatin1String(row.equals)))
            return row.quality;
    }
    return VideoQuality::unknown;
}

QString VideoQualityUtil::name(VideoQuality quality)
{
    const QualityRow *row = rowOf(quality);
    return row ? QString::fromLatin1(row->name) : QStringLiteral("unknown");
}

// Rebuilds the label from the standard height, which drops a frame rate: "1080p60", read as
// high1080, comes back as "1080p".
QString VideoQualityUtil::labelText(VideoQuality quality)
{
    const QualityRow *row = rowOf(quality);
    return row ? QString::number(row->height) + u'p' : i18n::catalogText(QStringLiteral("quality"), QStringLiteral("quality_unknown"));
}

// -1 by -1 marks a size that is not known, the same values a default VideoResolution holds.
VideoResolution VideoQualityUtil::standardResolution(VideoQuality quality)
{
    const QualityRow *row = rowOf(quality);
    return row ? VideoResolution{row->width, row->height} : VideoResolution{-1, -1};
}

// The shared video part ends with the closing bracket that the prefixes open. A muxed mp4 with tag
// 18, 640x360 at 24 frames reads "Muxed (18 | 640x360p24 | mp4)".
QString StreamInfo::toString() const
{
    const QString video = QStringLiteral("%1 | %2p%3 | %4)").arg(tag).arg(videoResolution.toString()).arg(framerate.framesPerSecond).arg(container.name);
    switch (kind) {
    case Kind::VideoOnly: return QStringLiteral("Video-only (") + video;
    case Kind::HlsVideo: return QStringLiteral("[HLS] Video-only (") + video;
    case Kind::Muxed: return QStringLiteral("Muxed (") + video;
    case Kind::HlsMuxed: return QStringLiteral("[HLS] Muxed (") + video;
    case Kind::AudioOnly:
        return QStringLiteral("Audio-only (%1 | %2 | %3)").arg(tag).arg(container.name, audioTrack ? audioTrack->displayName : QStringLiteral("null"));
    case Kind::HlsAudio: return QStringLiteral("[HLS] Audio-only (%1 | %2)").arg(tag).arg(container.name);
    }
    // Reached when kind holds none of the enumerators. The switch has no default, so a compiler
    // can warn about a new kind that lacks a case.
    return {};
}

// Writes the members common to all kinds first, then the ones that belong to this kind. A consumer
// must look at the kind's own set: fragments appear for VideoOnly and AudioOnly, and audioTrack
// for AudioOnly alone.
Json StreamInfo::toJson() const
{
    Json json = Json::object();
    json["videoId"] = videoId.toJson();
    json["tag"] = tag;
    json["url"] = toStd(url.toString(QUrl::FullyEncoded));
    json["container"] = container.toJson();
    json["size"] = size.toJson();
    json["bitrate"] = bitrate.toJson();
    // Called from inside the cases with video, so these three members are added at that point of
    // the sequence.
    const auto videoMembers = [&] {
        json["videoQuality"] = toStd(VideoQualityUtil::name(videoQuality));
        json["videoResolution"] = videoResolution.toJson();
        json["framerate"] = framerate.toJson();
    };
    switch (kind) {
    case Kind::VideoOnly:
        json["videoCodec"] = toStd(videoCodec);
        json["qualityLabel"] = toStd(qualityLabel);
        videoMembers();
        json["fragments"] = fragmentsJson(fragments);
        json["codec"] = toStd(codec.toString());
        break;
    case Kind::AudioOnly:
        json["audioCodec"] = toStd(audioCodec);
        json["codec"] = toStd(codec.toString());
        json["fragments"] = fragmentsJson(fragments);
        json["qualityLabel"] = toStd(qualityLabel);
        json["audioTrack"] = orNull(audioTrack);
        break;
    case Kind::Muxed:
    case Kind::HlsMuxed:
        json["audioCodec"] = toStd(audioCodec);
        json["videoCodec"] = toStd(videoCodec);
        videoMembers();
        json["codec"] = toStd(codec.toString());
        json["qualityLabel"] = toStd(qualityLabel);
        break;
    case Kind::HlsVideo:
        json["videoCodec"] = toStd(videoCodec);
        videoMembers();
        json["codec"] = toStd(codec.toString());
        json["qualityLabel"] = toStd(qualityLabel);
        // The member is written as null when the stream names no audio tag, so it is present for
        // this kind either way.
        json["audioItag"] = audioItag ? Json(*audioItag) : Json(nullptr);
        break;
    case Kind::HlsAudio:
        json["audioCodec"] = toStd(audioCodec);
        json["codec"] = toStd(codec.toString());
        json["qualityLabel"] = toStd(qualityLabel);
        break;
    }
    return json;
}

// Two AudioOnly streams with tag 140 and different tracks stay separate, while streams without
// audio skip the track test. URL, size and bit rate are not compared, so the same stream obtained
// twice under different URLs still matches.
bool StreamInfo::sameStream(const StreamInfo &other) const
{
    if (kind != other.kind || tag != other.tag)
        return false;
    return !hasAudio() || audioTrack == other.audioTrack;
}

// Keeps the order of m_streams and returns copies, so changing the result leaves the manifest as
// it was.
QList<StreamInfo> StreamManifest::ofKind(StreamInfo::Kind kind) const
{
    QList<StreamInfo> out;
    for (const StreamInfo &stream : m_streams) {
        if (stream.kind == kind)
            out.append(stream);
    }
    return out;
}

// Sorts a copy, turns each stream into a row of cells, then pads the cells into lines. Streams
// that tie in the comparison may come out in either order, as std::sort is not stable.
QString StreamInfoIterableExt::describe(const QList<StreamInfo> &input)
{
    QList<StreamInfo> streams = input;
    // std::sort needs a strict ordering, so ties must return false. Audio-only is settled first;
    // past that test either both streams have video or neither has, and resolution is compared in
    // the first case.
    std::sort(streams.begin(), streams.end(), [](const StreamInfo &a, const StreamInfo &b) {
        if (a.isAudioOnly() != b.isAudioOnly())
            return a.isAudioOnly();
        if (a.hasVideo() && b.hasVideo()) {
            const int byResolution = a.videoResolution.compareTo(b.videoResolution);
            if (byResolution != 0)
                return byResolution < 0;
        }
        return a.bitrate.compareTo(b.bitrate) < 0;
    });

    const QStringList headers{QStringLiteral("format code"), QStringLiteral("extension"), QStringLiteral("resolution"),
                              QStringLiteral("quality"), QStringLiteral("bitrate"), QStringLiteral("size"),
                              QStringLiteral("codecs"), QStringLiteral("info")};
    QList<QStringList> rows;
    for (const StreamInfo &stream : streams) {
        QStringList cells;
        cells << QString::number(stream.tag) << stream.container.name;
        cells << (stream.hasVideo() ? stream.videoResolution.toString() : QStringLiteral("audio only"));
        cells << (stream.hasVideo() ? stream.qualityLabel + QString::number(stream.framerate.framesPerSecond) : stream.qualityLabel);
        // A tilde goes before the bit rate and the size of HLS streams, as in "~1.50 Mbit/s".
        const QString estimate = stream.isHls() ? QStringLiteral("~") : QString();
        cells << estimate + stream.bitrate.toString() << estimate + stream.size.toString();
        if (stream.codec.hasParameter(QStringLiteral("codecs")))
            cells << stream.codec.parameter(QStringLiteral("codecs"));
        if (stream.kind == StreamInfo::Kind::VideoOnly || stream.kind == StreamInfo::Kind::HlsVideo)
            cells << QStringLiteral("video only");
        else if (stream.kind == StreamInfo::Kind::Muxed || stream.kind == StreamInfo::Kind::HlsMuxed)
            cells << QStringLiteral("muxed");
        if (stream.hasAudio() && stream.audioTrack)
            cells << stream.audioTrack->displayName;
        rows.append(cells);
    }

    // Each column starts at its header's length plus 2 and widens to a longer cell's length plus 2.
    QList<qsizetype> widths;
    for (const QString &header : headers)
        widths << header.size() + 2;
    QString out;
    for (qsizetype i = 0; i < headers.size(); ++i)
        out += headers[i].leftJustified(widths[i]);
    out += u'\n';
    // as_const keeps the range loop from detaching the Qt list.
    for (const QStringList &cells : std::as_const(rows)) {
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i < widths.size()) {
                if (cells[i].size() > widths[i])
                    widths[i] = cells[i].size() + 2;
                out += cells[i].leftJustified(widths[i]);
            } else {
                // Cells beyond the eight headers have no column width, and reading widths for them
                // would run past its end, so they follow after a comma.
                out += QStringLiteral(", ") + cells[i];
            }
        }
        out += u'\n';
    }
    return out;
}

} // namespace corvane::videosite
