#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// The audio side's seams onto the video site: the client (its videos, stream manifests, related
// videos and search) and the playlist service of the video-site downloads. The link resolver talks
// to the site only through these, so tests script them.
namespace corvane::audio {

struct SiteThumbnails {
    QString highResUrl;
    QString maxResUrl;
    QString standardResUrl;
    QString mediumResUrl;
    QString lowResUrl;
};

// One video as the site describes it.
struct SiteVideo {
    // "video", or what else a result is ("playlist", "channel").
    QString typeName = QStringLiteral("video");
    QString id;
    QString title;
    QString author;
    QString channelTitle;
    // Missing or zero for live videos.
    std::optional<qint64> durationMs;
    SiteThumbnails thumbnails;
    // The client's own record of the video, for the requests that need it (related videos).
    std::shared_ptr<const void> handle;
};

// One audio-only stream of a video.
struct SiteAudioStream {
    QString url;
    QString container;  // "mp4", "webm", ...
    QString audioCodec; // "mp4a.40.2", "opus", ...
    std::optional<qint64> bitsPerSecond;
    std::optional<double> kiloBitsPerSecond;
    QString bitrateText; // the bit rate's text form ("128.00 Kbit/s")
};

// The player-API profiles the resolver races.
enum class SiteProfile { Web,
                         AndroidVr };

// The video-site client: made, used and closed by its caller.
class ISorvex {
public:
    virtual ~ISorvex();
    // The audio-only streams of the video's manifest through one profile; fails when no playable
    // streams come back.
    virtual QCoro::Task<QList<SiteAudioStream>> audioStreams(QString videoId, SiteProfile profile) = 0;
    // The video's details, by id or link; fails when the video cannot be read.
    virtual QCoro::Task<SiteVideo> video(QString idOrUrl) = 0;
    // The videos related to one read by video(); none when the site lists none.
    virtual QCoro::Task<std::optional<QList<SiteVideo>>> relatedVideos(SiteVideo video) = 0;
    // The first page of videos for the query.
    virtual QCoro::Task<QList<SiteVideo>> search(QString query) = 0;
    // Ends all further use; requests in flight fail.
    virtual void close() = 0;
};

using SorvexFactory = std::function<std::unique_ptr<ISorvex>()>;

// A client over the program's own video-site client.
std::unique_ptr<ISorvex> makeSorvex();

// The video-site downloads' playlist operations, in their item-map forms.
class IPlaylistService {
public:
    virtual ~IPlaylistService();
    // "id", "title", "author", "videoCount", "thumbnail"; none when the playlist cannot be read.
    virtual QCoro::Task<std::optional<QVariantMap>> previewYouTubePlaylist(QString link) = 0;
    // Items with "videoId", "title", "thumbnail", "duration", "author", "url", "type".
    virtual QCoro::Task<QList<QVariantMap>> resolveYouTubePlaylist(QString link) = 0;
};

} // namespace corvane::audio
