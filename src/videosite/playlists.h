#pragma once

#include "videosite/ids.h"
#include "videosite/videoclient.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroAsyncGenerator>
#include <QCoroTask>

#include <memory>
#include <optional>
#include <variant>

namespace corvane::videosite {

class YoutubeHttpClient;

struct Playlist {
    PlaylistId id;
    QString title;
    QString author;
    QString description;
    ThumbnailSet thumbnails;
    Engagement engagement;
    std::optional<qint64> videoCount;

    QString url() const;
    QString toString() const;
    bool operator==(const Playlist &) const = default;
};

// One video item of a playlist page (the renderer object; values read on demand).
class PlaylistVideoItem {
public:
    explicit PlaylistVideoItem(Json renderer)
        : m_renderer(std::move(renderer))
    {
    }
    const Json &renderer() const { return m_renderer; }
    std::optional<QString> id() const;
    QString title() const;
    QString author() const;
    QString channelId() const;
    std::optional<QString> videoInfo() const;
    std::optional<Duration> duration() const;
    qint64 viewCount() const;
    std::optional<QString> uploadText() const;

private:
    Json m_renderer;
};

// One page of a playlist: the HTML page, or a browse or continuation answer.
class PlaylistPage : public YoutubePage {
public:
    static QCoro::Task<std::shared_ptr<const PlaylistPage>> get(YoutubeHttpClient *client, const QString &playlistId);
    QCoro::Task<std::shared_ptr<const PlaylistPage>> nextPage(YoutubeHttpClient *client) const;

    static std::shared_ptr<const PlaylistPage> parse(platform::HtmlDocument document, const QString &playlistId);
    static std::shared_ptr<const PlaylistPage> id(const QString &playlistId, Json initialData, std::optional<QString> visitorId);

    const QString &playlistId() const { return m_playlistId; }
    QList<PlaylistVideoItem> videos() const;
    std::optional<QString> title() const;
    std::optional<QString> description() const;
    std::optional<QString> author() const;
    std::optional<qint64> viewCount() const;
    std::optional<qint64> videoCount() const;
    std::optional<QString> continuationToken() const;
    std::optional<QString> visitorData() const;
    std::optional<QString> browseId() const;
    bool exists() const;

protected:
    QString pageName() const override { return QStringLiteral("PlaylistPage"); }

private:
    PlaylistPage(std::optional<platform::HtmlDocument> document, std::optional<Json> data, QString playlistId, std::optional<QString> visitorId)
        : YoutubePage(std::move(document), std::move(data))
        , m_playlistId(std::move(playlistId))
        , m_visitorId(std::move(visitorId))
    {
    }
    static std::optional<QString> continuationTokenOf(const Json &data);

    QString m_playlistId;
    std::optional<QString> m_visitorId;
};

class PlaylistClient {
public:
    explicit PlaylistClient(YoutubeHttpClient *client)
        : m_client(client)
    {
    }
    QCoro::Task<Playlist> get(QString idOrUrl);
    // Page by page, only as the consumer reads; stopping the iteration stops the requests.
    QCoro::AsyncGenerator<Video> getVideos(QString idOrUrl);

private:
    YoutubeHttpClient *m_client;
};

struct SearchVideo {
    VideoId id;
    QString title;
    QString author;
    QString description;
    QString duration;
    qint64 viewCount = 0;
    QList<Thumbnail> thumbnails;
    std::optional<QString> uploadDate;
    bool isLive = false;
    QString channelId;
    bool operator==(const SearchVideo &) const = default;
};

struct SearchPlaylist {
    PlaylistId id;
    QString title;
    qint64 videoCount = 0;
    QList<Thumbnail> thumbnails;
    bool operator==(const SearchPlaylist &) const = default;
};

struct SearchChannel {
    ChannelId id;
    QString name;
    QString description;
    qint64 videoCount = -1;
    QList<Thumbnail> thumbnails;
    bool operator==(const SearchChannel &) const = default;
};

using SearchResult = std::variant<SearchVideo, SearchPlaylist, SearchChannel>;
// The debug form of a search result, for logs.
QString searchResultLogLine(const SearchResult &result);

struct SearchFilter {
    QString code;
    static SearchFilter videos() { return {QStringLiteral("EgIQAQ%253D%253D")}; }
};

using VideoSearchList = QList<Video>;

class SearchPage : public YoutubePage {
public:
    static QCoro::Task<std::shared_ptr<const SearchPage>> get(YoutubeHttpClient *client, const QString &query,
                                                              const SearchFilter &filter = SearchFilter::videos());
    static QUrl searchUrl(const QString &query, const SearchFilter &filter);
    explicit SearchPage(platform::HtmlDocument document)
        : YoutubePage(std::move(document))
    {
    }
    const QList<SearchResult> &searchContent() const;

protected:
    QString pageName() const override { return QStringLiteral("SearchPage"); }

private:
    mutable std::optional<QList<SearchResult>> m_content;
};

class SearchClient {
public:
    explicit SearchClient(YoutubeHttpClient *client)
        : m_client(client)
    {
    }
    QCoro::Task<VideoSearchList> search(QString query, SearchFilter filter = SearchFilter::videos());
    QCoro::Task<VideoSearchList> getVideos(QString query) { return search(std::move(query)); }

private:
    YoutubeHttpClient *m_client;
};

// Created with no HTTP client; it offers nothing yet.
class ChannelClient {};

} // namespace corvane::videosite
