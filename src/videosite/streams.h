/*
 * Holds the record types for a video's streams, from raw description to finished list. A
 * StreamInfoProvider gives the values of one stream as its source states them, with nullopt where
 * the source says nothing. buildStream in videoclient.cpp reads a provider, fills the gaps and
 * produces a StreamInfo, and a StreamManifest then owns the list and filters it by kind. The small
 * value types carry their own text, JSON and comparison, and StreamInfo relies on them for its
 * output.
 */
#pragma once

#include "videosite/ids.h"
#include "videosite/json.h"
#include "videosite/site.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace corvane::videosite {

struct Bitrate {
    qint64 bitsPerSecond = 0;
    double kiloBitsPerSecond() const { return double(bitsPerSecond) / 1024.0; }
    double megaBitsPerSecond() const { return kiloBitsPerSecond() / 1024.0; }
    double gigaBitsPerSecond() const { return megaBitsPerSecond() / 1024.0; }
    QString toString() const; // "1.50 Kbit/s"
    Json toJson() const { return Json{{"bitsPerSecond", bitsPerSecond}}; }
    int compareTo(const Bitrate &other) const;
    bool operator==(const Bitrate &) const = default;
};

// Uses the same steps of 1024: 5,242,880 bytes print as "5.00 MB". parseStreamInfo drops streams
// of less than 1 byte, so a size of 0 does not come from there.
struct FileSize {
    qint64 totalBytes = 0;
    double totalKiloBytes() const { return double(totalBytes) / 1024.0; }
    double totalMegaBytes() const { return totalKiloBytes() / 1024.0; }
    double totalGigaBytes() const { return totalMegaBytes() / 1024.0; }
    QString toString() const; // "12.34 MB"
    Json toJson() const { return Json{{"totalBytes", totalBytes}}; }
    int compareTo(const FileSize &other) const;
    bool operator==(const FileSize &) const = default;
};

struct Framerate {
    qint64 framesPerSecond = 0;
    QString toString() const { return QString::number(framesPerSecond) + QStringLiteral("fps"); }
    Json toJson() const { return Json{{"framesPerSecond", framesPerSecond}}; }
    int compareTo(const Framerate &other) const;
    bool operator==(const Framerate &) const = default;
};

// The default of -1 by -1 means an unknown size. It sorts below real sizes and prints as "-1x-1".
struct VideoResolution {
    qint64 width = -1;
    qint64 height = -1;
    QString toString() const { return QStringLiteral("%1x%2").arg(width).arg(height); }
    Json toJson() const { return Json{{"width", width}, {"height", height}}; }
    // By width, then height.
    int compareTo(const VideoResolution &other) const;
    bool operator==(const VideoResolution &) const = default;
};

// parse checks the name, but the struct can also be filled directly, and a default one holds an
// empty name that parse would refuse.
struct StreamContainer {
    QString name;
    // "mp4", "webm", "3gpp" or "m3u8", in any letter case; else "Valid values: mp4, webm, 3gpp"
    // (an ArgumentError on name).
    static StreamContainer parse(const QString &name);
    QString toString() const { return name; }
    Json toJson() const { return Json{{"name", toStd(name)}}; }
    bool operator==(const StreamContainer &) const = default;
};

// Equality covers all three members, so two tracks with the same id but different display names
// count as different when streams are merged.
struct AudioTrack {
    QString displayName;
    QString id;
    bool audioIsDefault = false;
    QString toString() const;
    Json toJson() const;
    bool operator==(const AudioTrack &) const = default;
};

// path is kept as plain text; nothing here resolves it against the stream's url.
struct Fragment {
    QString path;
    Json toJson() const { return Json{{"path", toStd(path)}}; }
    bool operator==(const Fragment &) const = default;
};

// unknown comes first, so a zero-initialised quality is unknown; the rest rise by height. A new
// member also needs a row in kQualities, or the lookups treat it as unknown.
enum class VideoQuality { unknown,
                          low144,
                          low240,
                          medium360,
                          medium480,
                          high720,
                          high1080,
                          high1440,
                          high2160,
                          high2880,
                          high3072,
                          high4320 };

// Goes from a label to a quality, and from there to a name, a label or a size: "720p60" becomes
// high720, which gives "720p" and 1280x720.
struct VideoQualityUtil {
    static VideoQuality fromLabel(const std::optional<QString> &label);
    static QString name(VideoQuality quality);      // "high720"
    static QString labelText(VideoQuality quality); // "720p", "Unknown"
    static VideoResolution standardResolution(VideoQuality quality);
};

// Declared in the namespace of their types, so that QHash and QSet find them by argument-dependent
// lookup.
size_t qHash(const AudioTrack &track, size_t seed = 0);
size_t qHash(const VideoResolution &resolution, size_t seed = 0);

// One stream of a video. The six kinds share this one record; each kind uses the members its row
// lists (see members()), the others stay at their defaults.
class StreamInfo {
public:
    // toString, toJson and the four predicates below branch on these values, so a new kind has to
    // be considered in each of them.
    enum class Kind { VideoOnly,
                      AudioOnly,
                      Muxed,
                      HlsVideo,
                      HlsAudio,
                      HlsMuxed };

    Kind kind = Kind::Muxed;
    VideoId videoId{QStringLiteral("aaaaaaaaaaa")};
    qint64 tag = 0;
    QUrl url;
    StreamContainer container;
    FileSize size;
    Bitrate bitrate;
    MediaType codec;
    // buildStream sets the rebuilt label, such as "720p", for kinds with video, the provider's own
    // text for AudioOnly and an empty text for HlsAudio.
    QString qualityLabel;
    QString audioCodec;
    QString videoCodec;
    VideoQuality videoQuality = VideoQuality::unknown;
    VideoResolution videoResolution;
    // 24 is also the rate buildStream uses when a provider gives none.
    Framerate framerate{24};
    // Filled for VideoOnly and AudioOnly, and empty when the provider has no fragments.
    QList<Fragment> fragments;
    std::optional<AudioTrack> audioTrack; // audio-only streams only
    std::optional<qint64> audioItag;      // HLS video only

    bool isHls() const { return kind == Kind::HlsVideo || kind == Kind::HlsAudio || kind == Kind::HlsMuxed; }
    bool isAudioOnly() const { return kind == Kind::AudioOnly || kind == Kind::HlsAudio; }
    // Written as an exclusion, like hasAudio below: a kind added to the enum counts as having both
    // video and audio until it is named here.
    bool hasVideo() const { return kind != Kind::AudioOnly && kind != Kind::HlsAudio; }
    bool hasAudio() const { return kind != Kind::VideoOnly && kind != Kind::HlsVideo; }

    QString toString() const;
    Json toJson() const;
    // The same stream for merging: same kind and tag, and for streams with audio the same track.
    bool sameStream(const StreamInfo &other) const;
};

// The text table of streams: audio-only first by rising bit rate, then by resolution and bit rate.
struct StreamInfoIterableExt {
    static QString describe(const QList<StreamInfo> &streams);
};

class StreamManifest {
public:
    // Takes the list by value and moves it, so passing a temporary copies no streams.
    explicit StreamManifest(QList<StreamInfo> streams)
        : m_streams(std::move(streams))
    {
    }
    // The reference is valid as long as the manifest lives; the filters below return independent
    // lists.
    const QList<StreamInfo> &streams() const { return m_streams; }
    // These three filters leave the HLS kinds out: an HlsMuxed stream is found in streams(), not
    // in muxed().
    QList<StreamInfo> muxed() const { return ofKind(StreamInfo::Kind::Muxed); }
    QList<StreamInfo> videoOnly() const { return ofKind(StreamInfo::Kind::VideoOnly); }
    QList<StreamInfo> audioOnly() const { return ofKind(StreamInfo::Kind::AudioOnly); }
    QString toString() const { return StreamInfoIterableExt::describe(m_streams); }

private:
    QList<StreamInfo> ofKind(StreamInfo::Kind kind) const;
    QList<StreamInfo> m_streams;
};

// buildStream branches on this. hls goes by the audioOnly and videoOnly flags and the others by
// their codecs, and adaptive is not taken as muxed even when both codecs are named.
enum class StreamSource { muxed,
                          adaptive,
                          dash,
                          hls };

// The raw description of one stream, as a player format, a DASH representation or an HLS variant
// gives it. Members may fail when read (a missing itag, a malformed media type).
class StreamInfoProvider {
public:
    virtual ~StreamInfoProvider() = default;
    virtual StreamSource source() const = 0;
    virtual qint64 tag() const = 0;
    virtual QString url() const = 0;
    // nullopt makes parseStreamInfo ask the server for the length, at the cost of a request for
    // that stream.
    virtual std::optional<qint64> contentLength() const = 0;
    virtual std::optional<qint64> bitrate() const { return std::nullopt; }
    virtual QString container() const = 0;
    virtual std::optional<QString> audioCodec() const = 0;
    virtual std::optional<QString> videoCodec() const = 0;
    // For video this is input to VideoQualityUtil::fromLabel, so it should begin with the height,
    // as in "720p60", or be one of the sizes the table lists.
    virtual QString qualityLabel() const = 0;
    // Used together with videoHeight: if either is missing, the standard size of the quality takes
    // the place of both.
    virtual std::optional<qint64> videoWidth() const = 0;
    virtual std::optional<qint64> videoHeight() const = 0;
    virtual std::optional<qint64> framerate() const = 0;
    virtual std::optional<QList<Fragment>> fragments() const { return std::nullopt; }
    virtual MediaType codec() const = 0;
    virtual std::optional<AudioTrack> audioTrack() const { return std::nullopt; }
    // HLS only.
    virtual bool audioOnly() const { return false; }
    // With this and audioOnly both false, an HLS stream is taken as muxed. audioOnly is tested
    // first, so it wins if both are true.
    virtual bool videoOnly() const { return false; }
    virtual std::optional<qint64> audioItag() const { return std::nullopt; }
};

// A provider whose members were all read up front (DASH representations, HLS variants).
class FixedStreamInfoProvider : public StreamInfoProvider {
public:
    // The fields are public and are to be set before the provider is read. HLS variants must
    // change this default, or buildStream would classify them by their codecs instead of their
    // flags.
    StreamSource m_source = StreamSource::dash;
    qint64 m_tag = 0;
    QString m_url;
    std::optional<qint64> m_contentLength;
    std::optional<qint64> m_bitrate;
    QString m_container;
    std::optional<QString> m_audioCodec;
    std::optional<QString> m_videoCodec;
    QString m_qualityLabel;
    std::optional<qint64> m_width;
    std::optional<qint64> m_height;
    std::optional<qint64> m_framerate;
    std::optional<QList<Fragment>> m_fragments;
    MediaType m_codec;
    bool m_audioOnly = false;
    bool m_videoOnly = false;
    std::optional<qint64> m_audioItag;

    // The getters hand out copies of stored values. audioTrack is not overridden here, so a stream
    // built from this class carries no track.
    StreamSource source() const override { return m_source; }
    qint64 tag() const override { return m_tag; }
    QString url() const override { return m_url; }
    std::optional<qint64> contentLength() const override { return m_contentLength; }
    std::optional<qint64> bitrate() const override { return m_bitrate; }
    QString container() const override { return m_container; }
    std::optional<QString> audioCodec() const override { return m_audioCodec; }
    std::optional<QString> videoCodec() const override { return m_videoCodec; }
    QString qualityLabel() const override { return m_qualityLabel; }
    std::optional<qint64> videoWidth() const override { return m_width; }
    std::optional<qint64> videoHeight() const override { return m_height; }
    std::optional<qint64> framerate() const override { return m_framerate; }
    std::optional<QList<Fragment>> fragments() const override { return m_fragments; }
    MediaType codec() const override { return m_codec; }
    bool audioOnly() const override { return m_audioOnly; }
    bool videoOnly() const override { return m_videoOnly; }
    std::optional<qint64> audioItag() const override { return m_audioItag; }
};

} // namespace corvane::videosite
