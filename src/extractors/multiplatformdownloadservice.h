#pragma once

#include "extractors/siteclient.h"
#include "extractors/valuemap.h"

#include "platform/canceltoken.h"
#include "platform/html.h"
#include "platform/httpclient.h"
#include "platform/result.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace corvane::platform {
class FfmpegRunner;
}

namespace corvane::extractors {

// Why a two-stream download did not hand back a file.
struct DownloadFailure {
    enum class Kind {
        Transfer,  // a stream could not be fetched (message and status of the last try)
        Cancelled, // cancel() or dispose() stopped it
        Mux,       // ffmpeg could not join the two streams ("FFmpeg mux failed")
    };
    Kind kind = Kind::Transfer;
    QString message; // the detail, for the log
    int status = 0;
    // The client's failure a Transfer ended in, when it did: what a screen words by its code.
    std::optional<platform::HttpError> http = std::nullopt;
};

struct TwoStreamPlan;

// The finished file's path, none when there was nothing to fetch or the sound could not be
// converted, or the failure.
using DownloadOutcome = platform::Result<std::optional<QString>, DownloadFailure>;

// The on-device extraction service: turns the link of a media page into an ExtractionResult (media
// URL, title, file name, thumbnail, formats) through the site's own extractor or the generic page
// extractor, and downloads the sites whose picture and sound come apart (Reddit, Bilibili) into one
// file. One instance belongs to each quick-download screen, which disposes it when it closes.
//
// Site recognition and the URL predicates are static and make no request; the shared operations of
// the page extractors (clean, decodeEscapedUrl, findManifest, harvestFormats, ogMeta, twitterMeta,
// isMediaUrl, isMediaContentType) and the HLS variant parser are static too. A site extractor is a
// member coroutine taking the normalised page URL; it catches its own failures, writes one "[MPDS/<site>]"
// debug line and completes with none, and is entered in the dispatch table (see dispatchKeys()).
class MultiPlatformDownloadService : public QObject {
    Q_OBJECT
public:
    using Extraction = std::optional<ExtractionResult>;
    using Extractor = std::function<QCoro::Task<Extraction>(QString url)>;
    using ProgressCallback = std::function<void(double fraction)>;

    static constexpr int kAttempts = 5;
    static constexpr qint64 kTransferReceiveTimeoutMs = 1800 * 1000;

    // ffmpeg joins and converts the two-stream downloads (it outlives the service).
    explicit MultiPlatformDownloadService(const platform::FfmpegRunner &ffmpeg, QObject *parent = nullptr);
    ~MultiPlatformDownloadService() override;
    // Whether service is one that lives (on the UI thread, where services are made and destroyed).
    // The address alone is compared, so a step that kept a pointer to a service its owner destroyed
    // may ask before it touches it.
    static bool isAlive(const MultiPlatformDownloadService *service);

    // --- The frame ---------------------------------------------------------------------------

    // Up to five dispatches, 350, 700, 1050 and 1400 ms apart on the Clock, each retry with the next
    // User-Agent. None for a blank link, a page left to the browser's media detection (no request is
    // made for either) and when every attempt found nothing. Never fails.
    QCoro::Task<Extraction> fetchVideoUrl(QString url);
    // One pass: the site's extractor, the generic one when that found nothing, and the expansion of a
    // bare HLS playlist into its variants. A failure an extractor lets through is passed on.
    QCoro::Task<Extraction> dispatch(QString url);

    // The browser-like header set: User-Agent (by retryCount), Accept, Accept-Language,
    // Accept-Encoding, Connection, Upgrade-Insecure-Requests and, when given, Referer.
    platform::HttpHeaders baseHeaders(const std::optional<QString> &referer = std::nullopt) const;
    static const QStringList &userAgents();
    // The desktop User-Agent that the two-stream downloads and some site requests always send.
    static QString desktopUserAgent() { return userAgents().first(); }

    // Stops every two-stream download under way. Extractions run to their end.
    void cancel();
    // Ends the extractions under way (a newer one takes over): their page parses stop at once, and
    // they end with nothing and no further attempt. Extractions started afterwards run as usual.
    void stopExtractions();
    // cancel(), then closes the HTTP client: nothing is sent afterwards.
    void dispose();
    bool isDisposed() const { return m_client->isClosed(); }

    qint64 retryCount() const { return m_retryCount; }
    SiteClient &client() { return *m_client; }

    // Every site key dispatch() knows, "generic" last.
    static QStringList dispatchKeys();
    // Puts an extractor in place of the one a key has (or has not yet).
    void setExtractor(const QString &key, Extractor extractor);

    // --- Site recognition ----------------------------------------------------------------------

    static QString normalizeUrl(const QString &text);
    // The link's host, lower case, one leading "www." removed; empty when it does not parse.
    static QString hostFor(const QString &url);
    static bool hostMatches(const QString &host, const QStringList &table);
    // The site key: one of the site-key rules, else "tube", "news" or "generic".
    static QString platform(const QString &url);
    static bool isLikelyDirectMediaUrl(const QString &url);
    static bool isDirectExtractorPlatformUrl(const QString &url);
    static bool shouldUseInAppExtractor(const QString &url);
    static bool isBrowserDetectedPlatformUrl(const QString &url);
    static bool shouldPreferBrowserDetection(const QString &url);
    static bool isPlatformHomepage(const QString &url);

    // --- The generic page extractor and the operations every site extractor shares -------------

    QCoro::Task<Extraction> generic(QString url);
    // The renditions a page's markup and scripts name, highest first.
    static MediaFormats harvestFormats(const QString &text, const QString &pageUrl);
    // The first HLS playlist URL in the text, else the first DASH manifest URL.
    static std::optional<QString> findManifest(const QString &text);
    // Unescapes "\/", "\u002F", "\u0026", "&amp;" and percent escapes; a malformed percent escape
    // leaves the text as it is. "//" at the start becomes "https://".
    static QString decodeEscapedUrl(const std::optional<QString> &text);
    // A title fit for a file name, by storage::FileNaming's one policy ("" when nothing is left).
    static QString clean(const QString &title);
    static std::optional<QString> ogMeta(const platform::HtmlDocument &document, const QString &key);
    static std::optional<QString> twitterMeta(const platform::HtmlDocument &document, const QString &key);
    static bool isMediaUrl(const QString &text);
    static bool isMediaContentType(const QString &contentType);

    // --- HLS master playlists ------------------------------------------------------------------

    // The variants of the playlist at url, best first; empty for a URL without ".m3u8" (no request),
    // a media playlist, one with separate audio renditions, or any failure.
    QCoro::Task<MediaFormats> hlsVariantFormats(QString url, std::optional<QString> referer);
    static MediaFormats parseHlsMasterVariants(const QString &text, const QString &playlistUrl);

    // --- Two-stream downloads ------------------------------------------------------------------

    // format: the chosen rendition (or none); info: the analysed result. Progress runs from 0 to 1
    // (at most 0.9 until the streams are joined). The file lies in the temporary root and belongs to
    // the caller.
    QCoro::Task<DownloadOutcome> downloadRedditMedia(bool audioOnly, std::optional<MediaFormat> format,
                                                     ExtractionResult info, ProgressCallback progress);
    QCoro::Task<DownloadOutcome> downloadBilibiliMedia(bool audioOnly, std::optional<MediaFormat> format,
                                                       ExtractionResult info, ProgressCallback progress);
    static void tryDeleteFile(const QString &path);

    // --- Site extractors --------------------------------------------------------------------------
    // Each takes the normalised page URL and completes with a result or none; a failure of its own
    // steps writes its "[MPDS/<site>] " line and gives none (see dispatchKeys() for the keys).

    QCoro::Task<Extraction> tube(QString url);
    QCoro::Task<Extraction> news(QString url);
    QCoro::Task<Extraction> peertube(QString url);
    QCoro::Task<Extraction> odysee(QString url);
    QCoro::Task<Extraction> coub(QString url);
    QCoro::Task<Extraction> redgifs(QString url);
    QCoro::Task<Extraction> streamable(QString url);
    QCoro::Task<Extraction> imgur(QString url);
    QCoro::Task<Extraction> flickr(QString url);
    QCoro::Task<Extraction> newgrounds(QString url);
    QCoro::Task<Extraction> soundcloud(QString url);
    QCoro::Task<Extraction> kick(QString url);
    QCoro::Task<Extraction> naver(QString url);
    QCoro::Task<Extraction> weibo(QString url);
    QCoro::Task<Extraction> bitchute(QString url);
    QCoro::Task<Extraction> rumble(QString url);
    QCoro::Task<Extraction> rutube(QString url);
    QCoro::Task<Extraction> vk(QString url);
    QCoro::Task<Extraction> twitch(QString url);
    QCoro::Task<Extraction> douyin(QString url);
    QCoro::Task<Extraction> bilibili(QString url);
    QCoro::Task<Extraction> dailymotion(QString url);
    QCoro::Task<Extraction> vimeo(QString url);
    QCoro::Task<Extraction> reddit(QString url);

    // The folder of a media URL (up to its last "/", query left out), none when there is none.
    static std::optional<QString> redditBaseDir(const std::optional<QString> &url);

    // The URL a short or share link finally leads to (HEAD, else GET, at most 6 redirects); the
    // link as given when neither answers. Never fails.
    QCoro::Task<QString> resolveRedirect(QString url);

    // The client id SoundCloud's API is asked with when neither its scripts nor the page carry one
    // (the "extractors.soundcloudClientId" preference). Never written to a log.
    static QString soundcloudClientId();
    // The public web client id the clip site's GraphQL endpoint is asked with (the
    // "extractors.twitchClientId" preference). Never written to a log.
    static QString twitchClientId();

    // A header map of a result or format (values taken as text) as request headers.
    static platform::HttpHeaders toHttpHeaders(const ValueMap &headers);

private:
    void registerExtractors();
    // The steps both sites share once their inputs are read (see twostreamdownloads.cpp).
    QCoro::Task<DownloadOutcome> runTwoStream(std::shared_ptr<const TwoStreamPlan> plan, ProgressCallback progress);
    // A token for one download, reached by cancel() until the download ends.
    quint64 registerDownload(const platform::CancelToken &token);
    void unregisterDownload(quint64 id);

    SiteClient *m_client;
    const platform::FfmpegRunner &m_ffmpeg;
    qint64 m_retryCount = 0;
    quint64 m_extractionRound = 0; // moved on by stopExtractions()
    QHash<QString, Extractor> m_extractors;
    // One token per running two-stream download, so that cancel() reaches each of them.
    std::map<quint64, platform::CancelToken> m_downloadTokens;
    quint64 m_nextDownloadId = 0;
};

} // namespace corvane::extractors
