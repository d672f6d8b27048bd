#pragma once

#include "platform/canceltoken.h"
#include "video/subtitlecues.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace corvane::platform {
class HttpClient;
}

namespace corvane::videosite {
struct ClosedCaptionManifest;
struct ClosedCaptionTrack;
struct ClosedCaptionTrackInfo;
} // namespace corvane::videosite

namespace corvane::video {

enum class CaptionSourceKind { Youtube,
                               Lyrics };

// One caption source found for the hub or the online page: never an empty cue list.
struct YouTubeCaptionMatch {
    QString videoId; // "" for lyrics found without a video id
    QString title;
    CueList cues;
    CaptionSourceKind kind = CaptionSourceKind::Youtube;
};

// One hit of a video-site search as the caption search reads it.
struct CaptionSiteVideo {
    QString id;
    QString title;
    QString url;
};

// What the caption search uses of the video-site client, so tests give it a fake; the program's
// own is the videosite Sorvex. Every call may throw the client's errors; close() ends the client.
class ICaptionSite {
public:
    virtual ~ICaptionSite();
    virtual QCoro::Task<QString> videoTitle(QString videoId) = 0;
    virtual QCoro::Task<QList<CaptionSiteVideo>> searchVideos(QString query) = 0;
    virtual QCoro::Task<videosite::ClosedCaptionManifest> captionManifest(QString videoId) = 0;
    virtual QCoro::Task<videosite::ClosedCaptionTrack> captionTrack(videosite::ClosedCaptionTrackInfo track) = 0;
    virtual void close() = 0;
};
using CaptionSiteFactory = std::function<std::unique_ptr<ICaptionSite>()>;
std::unique_ptr<ICaptionSite> makeSorvexCaptionSite();
// The online page's captions for a video: the label and the cues of the match found; cancel is the page's.
using PageCaptionLoader = std::function<QCoro::Task<std::optional<std::pair<QString, CueList>>>(QString title, QString input, platform::CancelToken cancel)>;

// Captions of the video site for a video given by id, link or title: caption tracks through the
// video-site client, else the site's timed-text endpoint, else (where allowed) synced lyrics. The
// subtitle hub asks for candidates, the online page for one ready match. Stateless; each entry call
// makes its own client and closes it on every path; failures end as no result after one log line.
class YouTubeSubtitleService {
public:
    static constexpr int kHubVideoDetailsMs = 8000;
    static constexpr int kOnlineVideoDetailsMs = 10000;
    static constexpr int kSearchMs = 12000;
    static constexpr int kManifestMs = 8000;
    static constexpr int kTrackMs = 12000;
    static constexpr int kTimedTextMs = 10000;
    static constexpr int kHubMatches = 6;
    static constexpr qint64 kMaxTimedTextBytes = 8 * 1024 * 1024;

    // At most 6 video-site matches, then at most one lyrics match; empty when nothing was found.
    // site, here and below, makes the client the call uses (the asking screen's: the program's is
    // makeSorvexCaptionSite); a call given none finds nothing.
    // cancel, here and below, is the asking screen's: cancelled (the screen or its video gone),
    // every request and read of the search stops, the lyrics lookup's with them. http, here and
    // below, is the client the timed text and the lyrics are fetched through (the asking screen's).
    static QCoro::Task<QList<YouTubeCaptionMatch>> searchCaptionCandidates(platform::HttpClient &http, CaptionSiteFactory site, QString title,
                                                                           QString input, QString language, bool allowLyrics,
                                                                           platform::CancelToken cancel = {});
    // English captions (or lyrics) for the online page; nothing when none were found.
    static QCoro::Task<std::optional<YouTubeCaptionMatch>> loadCuesFromInputOrTitle(platform::HttpClient &http, CaptionSiteFactory site,
                                                                                    QString title, QString input,
                                                                                    platform::CancelToken cancel = {});

    // loadCuesFromInputOrTitle over the clients site makes, as the online page loads its captions.
    static PageCaptionLoader pageCaptions(platform::HttpClient &http, CaptionSiteFactory site);

    static std::optional<QString> extractVideoId(const QString &text);
    static QString cleanSearchQuery(const QString &text);
    static QStringList tokens(const QString &text);
    static int titleScore(const QString &query, const QString &title);
    static CueList parseTimedTextXml(const QString &xml);
    static QString decodeXmlEntities(QString text);
    // The four timed-text requests for one video, in order, until one gives cues.
    static QCoro::Task<CueList> loadCuesViaTimedText(platform::HttpClient &http, QString language, QString videoId);
};

} // namespace corvane::video
