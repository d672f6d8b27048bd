#pragma once

#include "videosite/parsing.h"
#include "videosite/playerresponse.h"

#include "platform/html.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <utility>

namespace corvane::videosite {

class YoutubeHttpClient;

// Parses HTML on a worker thread: pages of the site run to megabytes. The parse takes the client's
// read stop: a client closed while it runs stops it at once (HttpClientClosedException).
QCoro::Task<platform::HtmlDocument> parseHtmlOffThread(const YoutubeHttpClient *client, QString html);

struct MusicRecord {
    std::optional<QString> song;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QUrl> image;
    bool operator==(const MusicRecord &) const = default;
};

// The initial data of a watch page: like and dislike counts and music cards.
class WatchPageInitialData {
public:
    explicit WatchPageInitialData(const Json &root)
        : m_root(root)
    {
    }
    std::optional<qint64> likesCount() const;
    std::optional<qint64> disLikesCount() const;
    std::optional<QList<MusicRecord>> getMusicData() const;

private:
    const Json *topLevelButtons() const;
    const Json &m_root;
};

using Cookies = QList<std::pair<QString, QString>>;

class WatchPage : public YoutubePage {
public:
    // Under retry: the page with the site's cookies, checked (a broken page is retried, an
    // unavailable video fails at once); asked only once when once is set.
    static QCoro::Task<std::shared_ptr<const WatchPage>> get(YoutubeHttpClient *client, const QString &videoId,
                                                             bool once = false);
    static std::shared_ptr<const WatchPage> parse(platform::HtmlDocument document, Cookies cookies);
    // The cookies of set-cookie values joined by ",", with PREF, SOCS and GPS set to ours.
    static Cookies parseCookies(const QString &setCookie);

    bool isOk() const;
    bool isVideoAvailable() const;
    const Json &ytCfg() const;
    const PlayerResponse &playerResponse() const;
    // Reads the configuration, the player response and the initial data out of the page's scripts
    // now (the page's getter asks get() to, on a worker), keeping what each gives or throws for
    // its getter, so that no later call searches the page again.
    void readScripts() const;
    QString cookieString() const;
    const Cookies &cookies() const { return m_cookies; }
    qint64 videoLikeCount() const;
    qint64 videoDislikeCount() const;
    WatchPageInitialData initialData() const { return WatchPageInitialData(initialDataJson()); }

protected:
    QString pageName() const override { return QStringLiteral("WatchPage"); }

private:
    WatchPage(platform::HtmlDocument document, Cookies cookies)
        : YoutubePage(document)
        , m_document(std::move(document))
        , m_cookies(std::move(cookies))
    {
    }
    qint64 count(bool likes) const;

    platform::HtmlDocument m_document;
    Cookies m_cookies;
    mutable std::optional<Json> m_ytCfg;
    mutable std::exception_ptr m_ytCfgFailure;
    mutable std::optional<PlayerResponse> m_playerResponse;
    mutable std::exception_ptr m_playerResponseFailure;
};

} // namespace corvane::videosite
