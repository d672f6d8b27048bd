#pragma once

#include "videosite/json.h"

#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace corvane::videosite {

// A video's 11-character id, from the bare id or any of the site's link forms.
class VideoId {
public:
    // "Invalid YouTube video ID or URL" (an ArgumentError on idOrUrl) for anything else.
    explicit VideoId(const QString &idOrUrl);
    static VideoId fromString(const std::variant<VideoId, QString> &value);
    static std::optional<QString> parseVideoId(const std::optional<QString> &idOrUrl);
    static bool validateVideoId(const std::optional<QString> &id);

    const QString &value() const { return m_value; }
    QString toString() const { return m_value; }
    Json toJson() const { return Json{{"value", toStd(m_value)}}; }
    bool operator==(const VideoId &) const = default;

private:
    QString m_value;
};

class ChannelId {
public:
    // "Invalid channel id" (an ArgumentError on value) for anything else.
    explicit ChannelId(const QString &value);
    static std::optional<QString> parseChannelId(const QString &value);
    static bool validateChannelId(const std::optional<QString> &value);

    const QString &value() const { return m_value; }
    QString toString() const { return m_value; }
    bool operator==(const ChannelId &) const = default;

private:
    QString m_value;
};

// A playlist's id as given (letter case kept), from the id or a playlist, watch, short or embed link.
class PlaylistId {
public:
    // "Invalid url" (an ArgumentError on idOrUrl) for anything else.
    explicit PlaylistId(const QString &idOrUrl);
    static PlaylistId fromString(const QString &idOrUrl) { return PlaylistId(idOrUrl); }
    static std::optional<QString> parsePlaylistId(const std::optional<QString> &idOrUrl);
    static bool validatePlaylistId(const QString &id);

    const QString &value() const { return m_value; }
    QString toString() const { return m_value; }
    bool operator==(const PlaylistId &) const = default;

private:
    QString m_value;
};

// The five picture addresses of a video, built from its id without asking the site.
class ThumbnailSet {
public:
    explicit ThumbnailSet(const QString &videoId)
        : m_videoId(videoId)
    {
    }
    const QString &videoId() const { return m_videoId; }
    QString lowResUrl() const;
    QString mediumResUrl() const;
    QString standardResUrl() const;
    QString highResUrl() const;
    QString maxResUrl() const;
    QString toString() const { return QStringLiteral("ThumbnailSet(videoId: %1)").arg(m_videoId); }
    bool operator==(const ThumbnailSet &) const = default;

private:
    QString m_videoId;
};

struct Thumbnail {
    QUrl url;
    qint64 height = 0;
    qint64 width = 0;
    QString toString() const;
    bool operator==(const Thumbnail &) const = default;
};

struct Engagement {
    qint64 viewCount = 0;
    std::optional<qint64> likeCount;
    std::optional<qint64> dislikeCount;
    QString toString() const;
    bool operator==(const Engagement &) const = default;
};

inline size_t qHash(const VideoId &id, size_t seed = 0) { return ::qHash(id.value(), seed); }
inline size_t qHash(const ChannelId &id, size_t seed = 0) { return ::qHash(id.value(), seed); }
inline size_t qHash(const PlaylistId &id, size_t seed = 0) { return ::qHash(id.value(), seed); }
inline size_t qHash(const ThumbnailSet &set, size_t seed = 0) { return ::qHash(set.videoId(), seed ^ 0x7b); }
size_t qHash(const Engagement &engagement, size_t seed = 0);

} // namespace corvane::videosite
