/*
 * Resolves video-site links into lists of stream formats, fetches a chosen stream into the
 * temporary folder and lists playlists. fetchVideoInfo() asks the site client through
 * fetchFromSorvex(), caches the answer and falls back to the site's oEmbed facts. downloadStream()
 * takes an audio, muxed or picture-and-sound path; these meet in downloadFileResilient(), which
 * renews expired addresses around downloadFile(), which retries six-part or single transfers.
 * Failures travel as exceptions whose text the retry layers read, so wording matters. The calls
 * share the client, the info cache, the circuit breaker and a table of cancel tokens.
 */
#include "downloads/youtubedownloadservice.h"

#include "downloads/failures.h"
#include "downloads/logging.h"
#include "downloads/segmentplanner.h"
#include "downloads/services.h"
#include "downloads/transferutil.h"

#include "i18n/catalogregistry.h"
#include "i18n/downloadpagestrings.h"
#include "platform/cappedfetch.h"
#include "platform/clock.h"
#include "platform/clockwait.h"
#include "platform/ffmpegrunner.h"
#include "platform/httpclient.h"
#include "platform/jsonscan.h"
#include "platform/labeltext.h"
#include "platform/logging.h"
#include "platform/servicehosts.h"
#include "storage/filenaming.h"
#include "videosite/errors.h"
#include "videosite/site.h"
#include "videosite/sorvex.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroAsyncGenerator>
#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace corvane::downloads {

namespace {

// Goes out with the oEmbed and media requests; pageHeaders() sends the desktop agent below
// instead.
constexpr auto kMobileAgent = "Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) "
                              "Chrome/120.0.0.0 Mobile Safari/537.36";
constexpr auto kDesktopAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                               "Chrome/120.0.0.0 Safari/537.36";
// The pauses before each resolution attempt of fetchVideoInfo(). The first attempt goes out at
// once; when all six fail, the pauses alone add up to 500 + 1000 + 2000 + 4000 + 6000 = 13500 ms.
constexpr qint64 kAttemptWaitsMs[] = {0, 500, 1000, 2000, 4000, 6000};
// Limits the listing through the client and the walk over the playlist page alike, so the length
// of a list does not depend on which of the two answered.
constexpr int kMaxItems = 100;

QList<videosite::YoutubeApiClient> ytClientChain()
{
    // The prewarm and the real resolution both take their clients from here, so the warm-up asks
    // in the same way as the request it prepares for.
    return {videosite::YoutubeApiClient::ios(), videosite::YoutubeApiClient::androidVr()};
}

QString linkDomain()
{
    videosite::site::registerDefaults();
    return platform::ServiceHosts::instance().baseUrl(QString::fromLatin1(videosite::site::kLinkDomainService)).host();
}

QString hqThumbnail(const QString &id) { return videosite::site::imageUrl(u"/vi/"_s + id + u"/hqdefault.jpg"_s); }

platform::HttpHeaders serviceHeaders()
{
    return {{"Accept-Language", "en-US,en;q=0.9"}, {"User-Agent", kMobileAgent}};
}

// Every probe and transfer to the media CDN. Accept-Encoding stays the client's: the requests ask
// for identity through the request itself.
platform::HttpHeaders mediaHeaders()
{
    const QByteArray origin = videosite::site::webOrigin().toUtf8();
    return {{"Referer", origin + "/"}, {"Origin", origin}, {"Accept", "*/*"}, {"User-Agent", kMobileAgent}};
}

platform::HttpHeaders pageHeaders()
{
    return {{"Accept", "text/html,application/xhtml+xml"},
            {"User-Agent", kDesktopAgent},
            {"Accept-Language", "en-US,en;q=0.9"},
            {"Cookie", "CONSENT=YES+cb.20210328-17-p0.en+FX+000"}};
}

QString status(const char *key) { return i18n::YoutubeStrings::getWithCode(QString::fromLatin1(key)); }

// The first eight hex digits of a random UUID, which keep the temporary files of downloads running
// side by side apart in one folder.
QString shortId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).left(8); }

void tryDelete(const QString &path)
{
    // An empty path or a missing file is passed over, so cleanup code may name files that were
    // never made, or the same file twice.
    if (!path.isEmpty() && QFile::exists(path))
        QFile::remove(path);
}

bool isExpiredUrl(const QString &text)
{
    // Judges the wording of a failure, not a code: "HTTP 403 (chunk 2)" and "HTTP 410" both match.
    // The texts thrown by the transfer methods are therefore part of the retry logic, and
    // rewording one can switch off the refresh of an address.
    return text.contains(u"403"_s) || text.contains(u"410"_s) || text.contains(u"expired"_s, Qt::CaseInsensitive);
}

qint64 fileSize(const QString &path)
{
    const QFileInfo info(path);
    // The -1 tells a missing file from an empty one, whose size is 0. mergeStreams() counts both
    // as too small.
    return info.exists() ? info.size() : -1;
}

bool isCancelledFailure(const std::exception_ptr &failure)
{
    // An exception_ptr cannot be asked for its type, so it is thrown again and caught by type. The
    // pointer must not be null, as rethrowing a null one is undefined.
    try {
        std::rethrow_exception(failure);
    } catch (const DownloadCancelledException &) {
        return true;
    } catch (...) {
        return false;
    }
}

bool isDownloadFailed(const std::exception_ptr &failure)
{
    // Picks out the failures that downloadFileResilient() may answer with a fresh address; it
    // passes the others on to its caller. The pointer must not be null here either.
    try {
        std::rethrow_exception(failure);
    } catch (const DownloadFailedException &) {
        return true;
    } catch (...) {
        return false;
    }
}

QVariantList sortedByDistance(QVariantList formats, int wanted)
{
    // For a wanted 720, the heights 1080, 480 and 360 lie 360, 240 and 360 away: 480 comes first,
    // and 1080 stays ahead of 360 because the sort is stable and leaves ties in their incoming
    // order.
    std::stable_sort(formats.begin(), formats.end(), [wanted](const QVariant &a, const QVariant &b) {
        return std::abs(a.toMap().value(u"qualityNum"_s).toInt() - wanted)
               < std::abs(b.toMap().value(u"qualityNum"_s).toInt() - wanted);
    });
    return formats;
}

QVariantList ofType(const QVariantList &formats, const QString &streamType)
{
    QVariantList out;
    for (const QVariant &format : formats)
        if (format.toMap().value(u"streamType"_s).toString() == streamType)
            out << format;
    return out;
}

QVariantList byQualityDescending(QVariantList formats)
{
    // A format without a qualityNum reads as 0 and so lands behind those with a positive one.
    std::stable_sort(formats.begin(), formats.end(), [](const QVariant &a, const QVariant &b) {
        return a.toMap().value(u"qualityNum"_s).toInt() > b.toMap().value(u"qualityNum"_s).toInt();
    });
    return formats;
}

// Arguments of one FFmpeg run, with the last lines of its log when it fails. A cancel of the
// operation's token kills the process at once.
QCoro::Task<platform::FfmpegResult> runFfmpeg(const platform::FfmpegRunner *ffmpeg, QStringList arguments, platform::CancelToken token)
{
    // The runner belongs to the service's options and is used no further than start(); from there
    // the job carries the run.
    platform::FfmpegRequest request;
    request.arguments = std::move(arguments);
    request.timeout = std::chrono::minutes(30);
    // An operation cancelled earlier is answered here, before a process is started for it.
    if (token.isCancelled()) {
        platform::FfmpegResult none;
        none.status = platform::FfmpegStatus::Cancelled;
        co_return none;
    }
    // This coroutine's frame owns the job until the wait is over. The cancel callback gets a plain
    // pointer, so it does not add a second owner.
    const std::unique_ptr<platform::FfmpegJob> job = ffmpeg->start(request);
    platform::FfmpegJob *running = job.get();
    token.onCancelled(running, [running](const QString &) { running->cancel(); });
    auto waiting = job->waitForFinished();
    co_return co_await waiting;
}

QString lastLines(const QString &log, int count)
{
    // Trailing blank lines go first, so they do not use up the count. With a count of 2, the lines
    // a, b, c and two blank ones give "b | c"; a log shorter than the count is returned whole.
    QStringList lines = log.split(u'\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines.mid(std::max<qsizetype>(0, lines.size() - count)).join(u" | "_s);
}

QVariantMap itemFromVideo(const videosite::Video &video)
{
    // Fills the same keys as PageWalk::add(), so a playlist reads alike whether it came from the
    // client or from the page. An unknown duration becomes 0, and a missing picture is replaced by
    // the address built from the id.
    const QString id = video.id.value();
    const QString high = video.thumbnails.highResUrl();
    return {{u"videoId"_s, id},
            {u"title"_s, video.title},
            {u"thumbnail"_s, high.isEmpty() ? hqThumbnail(id) : high},
            {u"duration"_s, video.duration ? int(video.duration->count()) : 0},
            {u"author"_s, video.author},
            {u"url"_s, YoutubeDownloadService::canonicalUrl(id)},
            {u"type"_s, u"video"_s}};
}

QJsonValue at(const QJsonValue &value, const QStringList &path)
{
    // A step that reads as a number indexes into an array and otherwise serves as a key: runs, 0,
    // text goes through an object, an array and an object. A missing key or an index past the end
    // does not raise an error; the caller gets a null or undefined value, which converts to an
    // empty text or array.
    QJsonValue current = value;
    for (const QString &step : path) {
        bool isIndex = false;
        const int index = step.toInt(&isIndex);
        if (isIndex && current.isArray())
            current = current.toArray().at(index);
        else if (current.isObject())
            current = current.toObject().value(step);
        else
            return {};
    }
    return current;
}

// Gathers the videos in a page's JSON tree. items keeps the order in which the walk meets them,
// while seen holds their ids so that a video mentioned twice is listed once. add() changes both
// and tests nothing itself: the limit and the id have to be checked before it is called.
struct PageWalk {
    QVariantList items;
    QSet<QString> seen;

    void add(const QString &id, const QString &pageTitle, int duration, const QString &author)
    {
        seen.insert(id);
        // The page's own text: cleaned where it enters, as the site client does with its titles.
        const QString title = platform::LabelText::clean(pageTitle);
        items << QVariantMap{{u"videoId"_s, id},
                             {u"title"_s, title.isEmpty() ? u"Video"_s : title},
                             {u"thumbnail"_s, hqThumbnail(id)},
                             {u"duration"_s, duration},
                             {u"author"_s, platform::LabelText::clean(author)},
                             {u"url"_s, YoutubeDownloadService::canonicalUrl(id)},
                             {u"type"_s, u"video"_s}};
    }

    void renderer(const QJsonObject &r)
    {
        if (items.size() >= kMaxItems)
            return;
        // An entry without a text id of 11 characters, or with one already listed, is passed over
        // in silence. Other gaps do not cost the entry its place: a missing title becomes Video, a
        // missing length 0 and a missing author an empty text.
        const QJsonValue idValue = r.value(u"videoId"_s);
        const QString id = idValue.toString();
        if (!idValue.isString() || id.size() != 11 || seen.contains(id))
            return;
        // The title comes either as one plain string or as a list of runs, of which the first is
        // read.
        QString title;
        if (at(r, {u"title"_s, u"simpleText"_s}).isString())
            title = at(r, {u"title"_s, u"simpleText"_s}).toString();
        else if (!at(r, {u"title"_s, u"runs"_s}).toArray().isEmpty())
            title = at(r, {u"title"_s, u"runs"_s, u"0"_s, u"text"_s}).toString();
        // The length is expected as a string, so "215" gives 215; a value of another type leaves
        // the duration at 0.
        const QJsonValue length = r.value(u"lengthSeconds"_s);
        const int duration = length.isString() ? length.toString().toInt() : 0;
        add(id, title, duration, at(r, {u"shortBylineText"_s, u"runs"_s, u"0"_s, u"text"_s}).toString());
    }

    void lockup(const QJsonObject &l)
    {
        if (items.size() >= kMaxItems)
            return;
        // The entry names its own kind, and another kind ends here before its id is taken for that
        // of a video.
        if (l.value(u"contentType"_s).toString() != u"LOCKUP_CONTENT_TYPE_VIDEO"_s)
            return;
        const QJsonValue idValue = l.value(u"contentId"_s);
        const QString id = idValue.toString();
        if (!idValue.isString() || id.size() != 11 || seen.contains(id))
            return;
        const QJsonValue titleValue = at(l, {u"metadata"_s, u"lockupMetadataViewModel"_s, u"title"_s, u"content"_s});
        // This form has its length only as a badge over the picture. The badges are searched for
        // the first text shaped like a time: 4:05 gives 245, a badge of words does not match, and
        // without a match the duration stays 0.
        int duration = 0;
        bool found = false;
        static const QRegularExpression badgePattern(u"^\\d+(:\\d+)+$"_s);
        const QJsonArray overlays = at(l, {u"contentImage"_s, u"thumbnailViewModel"_s, u"overlays"_s}).toArray();
        for (const QJsonValue &overlay : overlays) {
            const QJsonArray badges = at(overlay, {u"thumbnailBottomOverlayViewModel"_s, u"badges"_s}).toArray();
            for (const QJsonValue &badge : badges) {
                const QString text = at(badge, {u"thumbnailBadgeViewModel"_s, u"text"_s}).toString();
                if (badgePattern.match(text).hasMatch()) {
                    duration = YoutubeDownloadService::badgeSeconds(text);
                    found = true;
                    break;
                }
            }
            // The break above leaves only the badges of one overlay. This one ends the search, so
            // a later badge cannot replace the duration.
            if (found)
                break;
        }
        add(id, titleValue.isString() ? titleValue.toString() : QString(), duration, QString());
    }

    void walk(const QJsonValue &value, int depth)
    {
        // The depth bounds the recursion, as the nesting is decided by the page: values more than
        // 60 levels below the root are not visited. renderer() and lockup() test the item limit
        // again because one object may hold an entry for each.
        if (items.size() >= kMaxItems || depth > 60)
            return;
        if (value.isObject()) {
            const QJsonObject object = value.toObject();
            if (object.value(u"lockupViewModel"_s).isObject())
                lockup(object.value(u"lockupViewModel"_s).toObject());
            if (object.value(u"playlistVideoRenderer"_s).isObject())
                renderer(object.value(u"playlistVideoRenderer"_s).toObject());
            // The members just handled are walked as well, which finds entries nested inside them.
            // An id that turns up again is stopped by seen.
            for (auto it = object.begin(); it != object.end(); ++it)
                walk(it.value(), depth + 1);
        } else if (value.isArray()) {
            for (const QJsonValue &element : value.toArray())
                walk(element, depth + 1);
        }
    }
};

} // namespace

QString reasonText(YouTubeUnavailableReason reason)
{
    // The text for privateVideo ends in private, so it cannot be derived from the enumerator's
    // name. There is no default branch; a value outside the enumeration gives an empty text.
    switch (reason) {
    case YouTubeUnavailableReason::privateVideo:
        return u"YouTubeUnavailableReason.private"_s;
    case YouTubeUnavailableReason::ageRestricted:
        return u"YouTubeUnavailableReason.ageRestricted"_s;
    case YouTubeUnavailableReason::unavailable:
        return u"YouTubeUnavailableReason.unavailable"_s;
    case YouTubeUnavailableReason::network:
        return u"YouTubeUnavailableReason.network"_s;
    }
    return {};
}

QString failureTextOf(const std::exception_ptr &failure)
{
    // The first handler that fits wins, so the specific types stand before std::exception, which
    // would take those derived from it and reduce them to what(). The result is more than a
    // display text: isExpiredUrl() and classifyYouTubeError() search it for words. A null pointer
    // gives an empty text.
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const VideoSiteError &error) {
        return error.text();
    } catch (const videosite::SorvexException &error) {
        return error.toString();
    } catch (const videosite::RecoverableError &error) {
        return error.message();
    } catch (const videosite::Defect &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return u"unknown"_s;
    }
}

// One running download or listing: its token, registered while it runs. A service destroyed while
// the operation still waits cancels its token; the operation then ends without touching it.
struct YoutubeDownloadService::Operation {
    // Meant as a local of the coroutine it stands for: its destructor then runs on a return and on
    // a throw alike, and the token table keeps no entry of an operation that has ended.
    Operation(YoutubeDownloadService *owner, const platform::CancelToken &token)
        : service(owner)
        , id(owner->beginOperation(token))
    {
    }
    ~Operation()
    {
        if (service)
            service->endOperation(id);
    }
    QPointer<YoutubeDownloadService> service;
    quint64 id;
};

YoutubeDownloadService::YoutubeDownloadService(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    initialize();
}

YoutubeDownloadService::~YoutubeDownloadService()
{
    // The tokens are cancelled before the client is closed, so a read that breaks off finds its
    // token cancelled and is not logged as a failure of the site.
    cancelAll(u"Closed"_s);
    if (m_client)
        m_client->close();
}

void YoutubeDownloadService::initialize()
{
    // May run again on a live service: the client is replaced, while coroutines holding the old
    // shared_ptr go on with theirs. m_warmedClient is cleared because it is only an address, and a
    // new client could be given the one the old client had.
    try {
        m_client = std::make_shared<videosite::Sorvex>();
        m_warmedClient = nullptr;
        // One HTTP client for the service's life: transfers that a reinitialisation cancels finish on it.
        if (!m_http)
            m_http = std::make_unique<platform::HttpClient>();
        m_initialized = true;
        m_failureCount = 0;
        qCInfo(lcDownloads) << "YoutubeDownloadService ready (on-device, FFmpeg-backed)";
    } catch (const std::exception &error) {
        qCWarning(lcDownloads) << "Video-site service failed to start:" << error.what();
        // The failure becomes a flag instead of an exception, as the constructor comes through
        // here too. ensureInitialized() tries again later and does throw.
        m_initialized = false;
    }
}

void YoutubeDownloadService::warmUp()
{
    // The client's address marks it as warmed, so repeated calls do nothing until initialize()
    // clears the mark.
    if (!m_options.prewarm || !m_client || m_warmedClient == m_client.get())
        return;
    // Without a route the request could only fail (and be tried again); a later opening warms it.
    if (!isOnline()) {
        qCInfo(lcDownloads) << "Prewarm skipped: no connection";
        return;
    }
    // Marked before the coroutine begins, so a second call during its settling pause does not
    // start another.
    m_warmedClient = m_client.get();
    QCoro::connect(prewarm(), this, [] {});
}

QCoro::Task<void> YoutubeDownloadService::prewarm()
{
    // Both values are noted before the pause and compared after it. A different client means a
    // reinitialisation; a higher m_uses means that fetchVideoInfo() or a registered operation
    // began meanwhile, and a warm-up would come too late to help.
    const std::shared_ptr<videosite::Sorvex> client = m_client;
    const quint64 usesBefore = m_uses;
    platform::ClockDelay settle(kPrewarmDelayMs, this);
    co_await settle;
    if (client != m_client) // reinitialised meanwhile: the next screen warms the new client
        co_return;
    if (m_uses != usesBefore) {
        qCInfo(lcDownloads) << "Prewarm skipped: a request went out meanwhile";
        co_return;
    }
    if (!isOnline()) {
        qCInfo(lcDownloads) << "Prewarm skipped: the connection went away";
        // The mark is taken back so that a later warmUp() may try this client again. In the case
        // above it stays, because a request has gone out on its own.
        m_warmedClient = nullptr;
        co_return;
    }
    const qint64 started = platform::Clock::instance().nowMs();
    // The manifest request is left to run out; only its time is of interest.
    auto done = std::make_shared<bool>(false);
    // The client, the flag and the start time are parameters, not captures. Parameters are copied
    // into the coroutine's own frame, whereas captures live in the lambda object, which goes when
    // prewarm() ends, possibly with the request still running.
    const auto warm = [](std::shared_ptr<videosite::Sorvex> client, std::shared_ptr<bool> done, qint64 started) -> QCoro::Task<void> {
        try {
            // One ask per client: a warm-up that fails has done its work.
            co_await client->videos.streams.getManifest(u"jNQXAC9IVRw"_s, ytClientChain(), true);
            qCInfo(lcDownloads) << "Prewarm took" << platform::Clock::instance().nowMs() - started << "ms";
        } catch (...) {
            qCInfo(lcDownloads) << "Prewarm failed:" << failureTextOf(std::current_exception());
        }
        *done = true;
    };
    QCoro::connect(warm(m_client, done, started), this, [] {});
    // The wait takes its full 12 s even when the request ends sooner. The flag only decides
    // whether the abandoned line is logged; the request is not cancelled.
    platform::ClockDelay cap(12000, this);
    co_await cap;
    if (!*done)
        qCInfo(lcDownloads) << "Prewarm abandoned after 12 s";
}

bool YoutubeDownloadService::isOnline() const
{
    // Without a connectivity source, or with one that cannot tell, the service counts as online:
    // only a definite no holds a request back.
    if (!m_options.connectivity)
        return true;
    return m_options.connectivity->hasAnyConnection().value_or(true);
}

QCoro::Task<void> YoutubeDownloadService::ensureInitialized()
{
    if (m_initialized)
        co_return;
    // One new attempt per call, and its failure reaches the caller as an exception. A service that
    // is ready has returned above without a pause, so a method can begin with this call at no
    // cost.
    initialize();
    platform::ClockDelay pause(100, this);
    co_await pause;
    if (!m_initialized)
        throw VideoSiteError(status("init_failed"));
}

QCoro::Task<void> YoutubeDownloadService::ensureNetworkConnection(platform::CancelToken token)
{
    // Asks once a second. After 30 pauses the 31st negative answer throws, so a caller is held for
    // about 30 s at most.
    for (int wait = 0; !isOnline(); ++wait) {
        if (wait == 30)
            throw VideoSiteError(status("network_error"));
        platform::ClockDelay pause(1000, this, token);
        co_await pause;
        // A cancel is noticed here only while waiting. With a connection at hand the loop body
        // does not run, and the later steps look at the token.
        if (token.isCancelled())
            throw DownloadCancelledException();
    }
}

void YoutubeDownloadService::checkCircuitBreaker()
{
    if (!m_circuitOpenUntilMs)
        return;
    const qint64 now = platform::Clock::instance().nowMs();
    // While the time runs, the call throws and names the whole seconds left, so 2500 ms reads as
    // 2s. The first call after it falls through, closes the breaker and starts the count at zero.
    if (now < *m_circuitOpenUntilMs) {
        const qint64 left = (*m_circuitOpenUntilMs - now) / 1000;
        throw VideoSiteError(u"Too many failures — wait "_s + QString::number(left) + u"s before retrying"_s);
    }
    m_circuitOpenUntilMs.reset();
    m_failureCount = 0;
}

void YoutubeDownloadService::recordFailure()
{
    // Resolutions and downloads feed one count, which recordSuccess() sets back, so it stands for
    // failures in a row. At the threshold the breaker opens for kBreakerSeconds, the count
    // restarts, and the cache is emptied so that the calls after the break resolve their videos
    // anew.
    if (++m_failureCount >= kBreakerThreshold) {
        m_circuitOpenUntilMs = platform::Clock::instance().nowMs() + kBreakerSeconds * 1000;
        m_failureCount = 0;
        m_videoInfoCache.clear();
        qCWarning(lcDownloads) << "Video-site circuit breaker tripped";
    }
}

void YoutubeDownloadService::recordSuccess() { m_failureCount = 0; }

std::optional<QVariantMap> YoutubeDownloadService::validCache(const QString &videoId) const
{
    const auto it = m_videoInfoCache.constFind(videoId);
    // An entry is out of date from the very millisecond of its expiry. It then counts as absent
    // but stays in the table, since this method is const, until an insert for the same id replaces
    // it or the table is cleared.
    if (it == m_videoInfoCache.cend() || platform::Clock::instance().nowMs() >= it->expiresAtMs)
        return std::nullopt;
    return it->info;
}

namespace {

// One picture format of the video-site client's manifest.
QVariantMap videoFormat(const videosite::StreamInfo &stream, bool muxed, const QString &videoId)
{
    // This map is the form in which a format travels through the service. streamType later picks
    // the path in downloadStream(), and together with qualityNum it finds the stream again once
    // its address has expired.
    const qint64 height = stream.videoResolution.height;
    return QVariantMap{{u"quality"_s, QString::number(height) + u"p"_s},
                       {u"qualityNum"_s, int(height)},
                       {u"url"_s, stream.url.toString(QUrl::FullyEncoded)},
                       {u"hasAudio"_s, muxed},
                       {u"streamType"_s, muxed ? u"muxed"_s : u"videoOnly"_s},
                       {u"extension"_s, u"mp4"_s},
                       {u"source"_s, u"sorvex"_s},
                       {u"videoId"_s, videoId}};
}

// The picture formats, one per height: the muxed ones, then the picture-only ones above 360p that
// no muxed one has (AVC preferred at a height).
QVariantList pictureFormats(const videosite::StreamManifest &manifest, const QString &videoId)
{
    QVariantList formats;
    QSet<qint64> heights;
    for (const videosite::StreamInfo &stream : manifest.muxed()) {
        const qint64 height = stream.videoResolution.height;
        // Without a height there is no quality to show or to search by. Of several muxed streams
        // at one height the manifest's first is kept.
        if (height <= 0 || heights.contains(height))
            continue;
        heights.insert(height);
        formats << videoFormat(stream, true, videoId);
    }
    // order remembers where each height first appeared, as a QHash has no order of its own. kept
    // holds the choice so far, so an AVC stream can take over a height without changing its place.
    QList<qint64> order;
    QHash<qint64, videosite::StreamInfo> kept;
    const auto isAvc = [](const QString &codec) { return codec.contains(u"avc1"_s) || codec.contains(u"h264"_s); };
    for (const videosite::StreamInfo &stream : manifest.videoOnly()) {
        const qint64 height = stream.videoResolution.height;
        if (height <= 360)
            continue;
        if (!kept.contains(height)) {
            kept.insert(height, stream);
            order << height;
        } else if (isAvc(stream.videoCodec) && !isAvc(kept.value(height).videoCodec)) {
            kept.insert(height, stream);
        }
    }
    // Muxed streams have precedence: with 360 and 720 muxed, and 720 and 1080 as pictures only,
    // the picture-only 720 is dropped and 1080 is added.
    for (qint64 height : order) {
        if (heights.contains(height))
            continue;
        heights.insert(height);
        formats << videoFormat(kept.value(height), false, videoId);
    }
    return formats;
}

// The sound formats, one per bitrate in kilobits, the highest first.
QVariantList soundFormats(const videosite::StreamManifest &manifest, const QString &videoId)
{
    QVariantList formats;
    QList<videosite::StreamInfo> audio = manifest.audioOnly();
    // Sorted by the exact bitrate before rounding merges neighbours, so the better of two
    // lookalikes stays: 128400 and 127600 bits both round to 128, and the first is kept.
    std::stable_sort(audio.begin(), audio.end(), [](const auto &a, const auto &b) {
        return a.bitrate.bitsPerSecond > b.bitrate.bitsPerSecond;
    });
    QSet<int> kilobits;
    for (const videosite::StreamInfo &stream : audio) {
        const int kb = int(std::lround(double(stream.bitrate.bitsPerSecond) / 1000.0));
        if (kilobits.contains(kb))
            continue;
        kilobits.insert(kb);
        // An mp4 container gets the extension m4a, but the container's own name is kept beside it
        // because downloadAudioDirect() decides by that name between copying and encoding.
        const QString container = stream.container.name.toLower();
        formats << QVariantMap{{u"quality"_s, QString::number(kb) + u" kb/s"_s},
                               {u"qualityNum"_s, kb},
                               {u"url"_s, stream.url.toString(QUrl::FullyEncoded)},
                               {u"hasAudio"_s, true},
                               {u"streamType"_s, u"audioOnly"_s},
                               {u"extension"_s, container == u"mp4"_s ? u"m4a"_s : container},
                               {u"container"_s, container},
                               {u"audioCodec"_s, stream.audioCodec},
                               {u"source"_s, u"sorvex"_s},
                               {u"videoId"_s, videoId}};
    }
    return formats;
}

// Pictures before sound, each by quality, the highest first.
void sortFormats(QVariantList &formats)
{
    std::stable_sort(formats.begin(), formats.end(), [](const QVariant &a, const QVariant &b) {
        // Heights and kilobits share the qualityNum key. Comparing the type first keeps a sound of
        // 160 kb/s from being ranked against a picture of 144p.
        const bool audioA = a.toMap().value(u"streamType"_s) == u"audioOnly"_s;
        const bool audioB = b.toMap().value(u"streamType"_s) == u"audioOnly"_s;
        if (audioA != audioB)
            return !audioA;
        return a.toMap().value(u"qualityNum"_s).toInt() > b.toMap().value(u"qualityNum"_s).toInt();
    });
}

// The format the preview plays: the muxed one nearest 360p (the higher of two as near), else the first.
QVariantMap previewFormat(const QVariantList &muxed, const QVariantList &formats)
{
    // The list of formats must not be empty; fetchFromSorvex() returns before this call when
    // nothing was found.
    if (muxed.isEmpty())
        return formats.first().toMap();
    QVariantMap preview;
    int bestDistance = INT_MAX;
    for (const QVariant &format : muxed) {
        const int q = format.toMap().value(u"qualityNum"_s).toInt();
        const int distance = std::abs(q - 360);
        // Of 240 and 480, both 120 away from 360, the 480 wins whichever comes first. The starting
        // distance of INT_MAX lets the first format in.
        if (distance < bestDistance || (distance == bestDistance && q > preview.value(u"qualityNum"_s).toInt())) {
            bestDistance = distance;
            preview = format.toMap();
        }
    }
    return preview;
}

} // namespace

QCoro::Task<YoutubeDownloadService::Attempt> YoutubeDownloadService::fetchFromSorvex(QString videoId,
                                                                                     std::optional<platform::CancelToken> operation)
{
    // A failed read is reported in the result, not thrown. The result holds a resolution, or an
    // error with its exception, or neither when there is no client or the manifest has no usable
    // format; callers have to expect the last case too.
    Attempt attempt;
    // Held for the whole read: a renewed client leaves this one's reads running on it.
    const std::shared_ptr<videosite::Sorvex> shared = m_client;
    if (!shared)
        co_return attempt;
    // With a token the reads run on a client of their own, made from the shared one, so cancelling
    // this operation leaves the other reads on the shared client alone.
    const std::shared_ptr<videosite::Sorvex> client = operation ? std::make_shared<videosite::Sorvex>(*shared, *operation) : shared;
    try {
        const videosite::Video video = co_await client->videos.get(videosite::VideoId(videoId));
        const videosite::StreamManifest manifest = co_await client->videos.streams.getManifest(videosite::VideoId(videoId), ytClientChain());

        QVariantList formats = pictureFormats(manifest, videoId) + soundFormats(manifest, videoId);
        if (formats.isEmpty())
            co_return attempt;
        sortFormats(formats);
        const QVariantList muxed = ofType(formats, u"muxed"_s);
        const QVariantMap preview = previewFormat(muxed, formats);
        Resolution resolution;
        resolution.title = video.title;
        resolution.author = video.author;
        const QString high = video.thumbnails.highResUrl();
        resolution.thumbnail = high.isEmpty() ? hqThumbnail(videoId) : high;
        resolution.duration = video.duration ? int(video.duration->count()) : 0;
        resolution.allFormats = formats;
        // Relies on the sort above: the first muxed format is the tallest that has its own sound.
        // Without a muxed one the first of all is taken, a picture without sound if there is one,
        // for which downloadStream() then fetches a sound.
        resolution.defaultFormat = muxed.isEmpty() ? formats.first().toMap() : muxed.first().toMap();
        resolution.previewUrl = preview.value(u"url"_s).toString();
        // Set as the last step, so an exception on the way does not leave a half-filled resolution
        // in the result.
        attempt.resolution = resolution;
    } catch (...) {
        attempt.failure = std::current_exception();
        attempt.error = failureTextOf(attempt.failure);
        // A cancelled operation's reads end as closed; that is no failure of the site.
        if (!operation || !operation->isCancelled())
            qCWarning(lcDownloads) << "Video-site resolution of" << videoId << "failed:" << *attempt.error;
    }
    co_return attempt;
}

QCoro::Task<QVariantMap> YoutubeDownloadService::fetchVideoInfo(QString link)
{
    // Raised before the first wait, so that a prewarm still in its pause sees a real request and
    // stays out of the way.
    ++m_uses;
    co_await ensureInitialized();
    checkCircuitBreaker();
    const std::optional<QString> id = extractVideoId(link);
    if (!id)
        throw VideoSiteError(u"Could not extract YouTube video ID from: "_s + link);
    const bool isShort = link.toLower().contains(u"/shorts/"_s);
    if (const auto cached = validCache(*id)) {
        qCInfo(lcDownloads) << "Video-site cache hit:" << *id;
        co_return *cached;
    }
    // Kept across the attempts: one that found no format but raised no error leaves the last real
    // failure in place, and the reason given at the end is read from that.
    std::optional<QString> lastError;
    std::exception_ptr lastFailure;
    std::optional<Resolution> resolution;
    for (qint64 waitMs : kAttemptWaitsMs) {
        if (waitMs > 0) {
            platform::ClockDelay pause(waitMs, this);
            co_await pause;
        }
        // Called without a token, so these reads use the shared client and are not in the table
        // that cancelAll() works through.
        const Attempt attempt = co_await fetchFromSorvex(*id);
        if (attempt.error) {
            lastError = attempt.error;
            lastFailure = attempt.failure;
        }
        if (attempt.resolution) {
            resolution = attempt.resolution;
            break;
        }
    }
    const QString fetchedAt = platform::Clock::instance().now().toLocalTime().toString(Qt::ISODateWithMs);
    if (resolution) {
        // The url is the preview's address, while selectedQuality carries the default format with
        // an address of its own. They can differ: with 720p and 360p muxed, 360p is previewed and
        // 720p is downloaded.
        QVariantMap info{{u"url"_s, resolution->previewUrl},
                         {u"filename"_s, storage::FileNaming::named(resolution->title, u"mp4"_s, storage::MediaType::Video).fileName()},
                         {u"title"_s, resolution->title},
                         {u"author"_s, resolution->author},
                         {u"thumbnail"_s, resolution->thumbnail},
                         {u"duration"_s, resolution->duration},
                         {u"allFormats"_s, resolution->allFormats},
                         {u"selectedQuality"_s, resolution->defaultFormat},
                         {u"sourceUrl"_s, link},
                         {u"videoId"_s, *id},
                         {u"isShort"_s, isShort},
                         {u"fetchedAt"_s, fetchedAt}};
        // Keyed by the id, so different links to one video share the entry until it expires.
        m_videoInfoCache.insert(*id, Cached{info, platform::Clock::instance().nowMs() + kCacheSeconds * 1000});
        recordSuccess();
        qCInfo(lcDownloads) << "fetchVideoInfo:" << resolution->allFormats.size() << "formats for" << *id;
        co_return info;
    }
    // The whole series of attempts counts as one failure for the breaker.
    recordFailure();
    // The facts are still worth returning without a stream. The empty selectedQuality tells
    // VideoSiteDownloads that there is nothing to fetch, and it shows ytFallbackReason on the
    // task. This answer is not cached, so the next call tries the site again.
    const std::optional<QVariantMap> preview = co_await fetchInstantPreview(link);
    if (preview) {
        const QString title = preview->value(u"title"_s).toString();
        const QString stem = title.isEmpty() ? u"YouTube Video"_s : title;
        const QString thumbnail = preview->value(u"thumbnail"_s).toString();
        co_return QVariantMap{{u"url"_s, canonicalUrl(*id)},
                              {u"filename"_s, storage::FileNaming::named(stem, u"mp4"_s, storage::MediaType::Video).fileName()},
                              {u"title"_s, title.isEmpty() ? stem : title},
                              {u"thumbnail"_s, thumbnail.isEmpty() ? hqThumbnail(*id) : thumbnail},
                              {u"author"_s, preview->value(u"author"_s).toString()},
                              {u"duration"_s, preview->value(u"duration"_s).toInt()},
                              {u"allFormats"_s, QVariantList()},
                              {u"selectedQuality"_s, QVariantMap()},
                              {u"sourceUrl"_s, link},
                              {u"videoId"_s, *id},
                              {u"isShort"_s, isShort},
                              {u"fetchedAt"_s, fetchedAt},
                              {u"ytFallback"_s, true},
                              {u"ytFallbackReason"_s, lastError.value_or(u"unknown"_s)}};
    }
    // Reached when the oEmbed answer failed as well. If no attempt raised an error, lastFailure is
    // null, which classifies as unavailable.
    const YouTubeUnavailableReason reason = classifyYouTubeError(lastFailure);
    static const QHash<YouTubeUnavailableReason, QString> messages{
        {YouTubeUnavailableReason::privateVideo, u"This video is private and can't be downloaded."_s},
        {YouTubeUnavailableReason::ageRestricted, u"This video is age-restricted. Sign in to YouTube in the browser to access it."_s},
        {YouTubeUnavailableReason::unavailable, u"This video is unavailable — it may have been removed or is region-restricted."_s},
        {YouTubeUnavailableReason::network, u"Couldn't reach YouTube. Check your connection and try again."_s}};
    throw YouTubeUnavailableException(reason, messages.value(reason));
}

QCoro::Task<std::optional<QVariantMap>> YoutubeDownloadService::fetchInstantPreview(QString link)
{
    const std::optional<QString> id = extractVideoId(link);
    if (!id)
        co_return std::nullopt;
    if (const auto cached = validCache(*id)) {
        // A cached resolution answers without a request and brings the duration it found, whereas
        // the oEmbed answer below sets the duration to 0. fromCache lets the caller tell the two
        // apart.
        QVariantMap preview;
        for (const char *key : {"videoId", "title", "thumbnail", "author", "duration"})
            preview.insert(QString::fromLatin1(key), cached->value(QString::fromLatin1(key)));
        preview.insert(u"isPreview"_s, true);
        preview.insert(u"fromCache"_s, true);
        co_return preview;
    }
    const qint64 started = platform::Clock::instance().nowMs();
    if (!m_http)
        co_return std::nullopt;
    platform::HttpRequest request;
    QUrlQuery query;
    // The address is a value inside another address, so it is encoded first; otherwise its own
    // delimiters could be read as parts of the outer query.
    query.addQueryItem(u"url"_s, QString::fromLatin1(QUrl::toPercentEncoding(canonicalUrl(*id))));
    query.addQueryItem(u"format"_s, u"json"_s);
    request.url = videosite::site::webUrl(u"/oembed"_s, query.toString(QUrl::FullyEncoded));
    request.headers = serviceHeaders();
    request.connectTimeoutMs = 4000;
    request.idleTimeoutMs = 4000;
    // The connect and idle limits do not bound an answer that trickles in slowly. This token
    // belongs to the one request, and the timer cancels it after 5 s in all.
    platform::CancelToken cap;
    platform::TimerHandle capTimer = platform::Clock::instance().singleShot(5000, this, [cap]() mutable { cap.cancel(u"Timed out"_s); });
    request.cancel = cap;
    auto fetching = platform::fetchCapped(*m_http, request, kMaxPreviewAnswerBytes);
    const platform::CappedFetch fetched = co_await std::move(fetching);
    capTimer.cancel();
    const platform::HttpResult &result = fetched.result;
    // From here on a failure gives an empty result instead of an exception: fetchVideoInfo() then
    // goes on to name the reason from its own last failure.
    if (!result) {
        qCInfo(lcDownloads) << "oEmbed failed after" << platform::Clock::instance().nowMs() - started << "ms:" << result.error().message;
        co_return std::nullopt;
    }
    if (result->status != 200) {
        qCInfo(lcDownloads) << "oEmbed:" << result->status << "for" << *id << "— falling through";
        co_return std::nullopt;
    }
    const QJsonObject body = QJsonDocument::fromJson(result->body).object();
    // A body that is not a JSON object parses to an empty one and so ends here too.
    if (!body.contains(u"title"_s))
        co_return std::nullopt;
    const QString thumbnail = body.value(u"thumbnail_url"_s).toString();
    co_return QVariantMap{{u"videoId"_s, *id},
                          {u"title"_s, platform::LabelText::clean(body.value(u"title"_s).toString())},
                          {u"thumbnail"_s, thumbnail.trimmed().isEmpty() ? hqThumbnail(*id) : thumbnail},
                          {u"author"_s, platform::LabelText::clean(body.value(u"author_name"_s).toString())},
                          {u"duration"_s, 0},
                          {u"isPreview"_s, true},
                          {u"fromCache"_s, false}};
}

QCoro::Task<QString> YoutubeDownloadService::getFreshVideoUrl(QString currentUrl, int qualityNum, QString streamType,
                                                              QString videoId, std::optional<platform::CancelToken> operation)
{
    // The cached addresses may be as old as the one that just failed, so the entry goes first,
    // whatever the new resolution brings. The new formats are not put into the cache here.
    m_videoInfoCache.remove(videoId);
    const Attempt attempt = co_await fetchFromSorvex(videoId, operation);
    // Handing back the address that came in is the sign that there is no newer one.
    // downloadFileResilient() compares the two and gives up when they are equal.
    if (!attempt.resolution)
        co_return currentUrl;
    const QVariantList formats = attempt.resolution->allFormats;
    if (streamType == u"audioOnly"_s) {
        const QVariantList audio = byQualityDescending(ofType(formats, streamType));
        if (audio.isEmpty())
            co_return currentUrl;
        // A sound is looked up by its exact bitrate, and failing that the highest is taken, not
        // the nearest: a wanted 70 with 160 and 48 on offer gives 160.
        for (const QVariant &format : audio)
            if (format.toMap().value(u"qualityNum"_s).toInt() == qualityNum)
                co_return format.toMap().value(u"url"_s).toString();
        co_return audio.first().toMap().value(u"url"_s).toString();
    }
    // A picture takes the nearest height, so a wanted 1080 with 720 and 480 left gives 720. The
    // type has to stay the same, since a picture-only file is merged with a sound afterwards and a
    // muxed one is not.
    const QVariantList same = sortedByDistance(ofType(formats, streamType), qualityNum);
    co_return same.isEmpty() ? currentUrl : same.first().toMap().value(u"url"_s).toString();
}

QCoro::Task<std::optional<QString>> YoutubeDownloadService::refreshPreviewUrl(QString videoId)
{
    try {
        // The empty current address makes a failed lookup show as an empty result. The aim of 360p
        // muxed is the one that previewFormat() has.
        const QString url = co_await getFreshVideoUrl(QString(), 360, u"muxed"_s, videoId);
        if (url.isEmpty())
            co_return std::nullopt;
        co_return url;
    } catch (...) {
        co_return std::nullopt;
    }
}

// ---- links ----

std::optional<QString> YoutubeDownloadService::extractVideoId(const QString &link)
{
    // The patterns are searched anywhere in the text, in this order, and the first that matches
    // gives the id. Some of them do not look at the host; whether a link belongs to the site is
    // for isYouTubeUrl() to say.
    const QString idPattern = u"([a-zA-Z0-9_-]{11})"_s;
    // Escaped because a dot in the host name would otherwise match any character.
    const QString main = QRegularExpression::escape(linkDomain());
    const QStringList patterns{u"[?&]v="_s + idPattern,
                               QRegularExpression::escape(videosite::site::shortLinkHost()) + u"/"_s + idPattern,
                               u"shorts/"_s + idPattern,
                               main + u"/embed/"_s + idPattern,
                               main + u"/live/"_s + idPattern};
    for (const QString &pattern : patterns) {
        const QRegularExpressionMatch match = QRegularExpression(pattern).match(link);
        if (match.hasMatch())
            return match.captured(1);
    }
    return std::nullopt;
}

QString YoutubeDownloadService::cleanYouTubeUrl(const QString &link)
{
    // Strips what clings to a link copied out of a sentence. From "link) ." the full stop goes,
    // then the blank that has come to the end, then the bracket. The ampersand entity is undone so
    // that parameters after the first are found.
    QString text = link.trimmed();
    text.replace(u"&amp;"_s, u"&"_s);
    static const QString trailing = u".,;)]}>"_s;
    while (!text.isEmpty() && trailing.contains(text.back())) {
        text.chop(1);
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
    }
    return text;
}

QString YoutubeDownloadService::canonicalUrl(const QString &videoId)
{
    return videosite::site::webUrl(u"/watch"_s, u"v="_s + videoId).toString();
}

YouTubeUnavailableReason YoutubeDownloadService::classifyYouTubeError(const std::exception_ptr &failure)
{
    if (!failure)
        return YouTubeUnavailableReason::unavailable;
    // The type is tried before the text, so a network error is not classified by words that happen
    // to stand in its message.
    try {
        std::rethrow_exception(failure);
    } catch (const videosite::NetworkError &) {
        return YouTubeUnavailableReason::network;
    } catch (...) {
    }
    // An age check or a private video has no code of its own: the site says so in its reason.
    const QString text = failureTextOf(failure).toLower();
    const auto any = [&text](std::initializer_list<const char16_t *> words) {
        for (const char16_t *word : words)
            if (text.contains(QStringView(word)))
                return true;
        return false;
    };
    // The second word is needed because age also sits inside words such as page: "page not found"
    // does not pass, "confirm your age" does. A text that speaks of both age and private counts as
    // age-restricted, as this test comes first.
    if (text.contains(u"age"_s) && any({u"confirm", u"restrict", u"sign in"}))
        return YouTubeUnavailableReason::ageRestricted;
    if (text.contains(u"private"_s))
        return YouTubeUnavailableReason::privateVideo;
    return YouTubeUnavailableReason::unavailable;
}

std::optional<platform::HttpError> YoutubeDownloadService::httpErrorOf(const std::exception &error)
{
    // A dynamic_cast of a pointer gives null for another type instead of throwing, so other errors
    // simply yield no HTTP error.
    if (const auto *network = dynamic_cast<const videosite::NetworkError *>(&error))
        return network->httpError();
    return std::nullopt;
}

bool YoutubeDownloadService::brokeTheConnection(const std::exception &error)
{
    // A YouTubeUnavailableException is judged by its reason, since fetchVideoInfo() puts very
    // different causes into that one type. For other errors the type decides, and a client closed
    // under a read counts as a broken connection.
    if (const auto *unavailable = dynamic_cast<const YouTubeUnavailableException *>(&error))
        return unavailable->reason() == YouTubeUnavailableReason::network;
    return dynamic_cast<const videosite::NetworkError *>(&error) || dynamic_cast<const videosite::HttpClientClosedException *>(&error);
}

bool YoutubeDownloadService::isYouTubeUrl(const QString &link)
{
    return videosite::site::isSiteLink(cleanYouTubeUrl(link));
}

std::optional<QString> YoutubeDownloadService::extractPlaylistId(const QString &link)
{
    const QUrl url(cleanYouTubeUrl(link), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QUrlQuery query(url);
    // A list parameter that is present but empty gives an empty text, not a missing one, so
    // callers have to test for both.
    if (!query.hasQueryItem(u"list"_s))
        return std::nullopt;
    return query.queryItemValue(u"list"_s, QUrl::FullyDecoded).trimmed();
}

bool YoutubeDownloadService::isYouTubePlaylistUrl(const QString &link)
{
    return isYouTubeUrl(link) && !extractPlaylistId(link).value_or(QString()).isEmpty();
}

bool YoutubeDownloadService::isPlaylistOnlyUrl(const QString &link)
{
    if (!isYouTubePlaylistUrl(link))
        return false;
    const QString cleaned = cleanYouTubeUrl(link);
    const QUrl url(cleaned, QUrl::StrictMode);
    // A link naming both a video and a playlist counts as the video, unless its path is that of a
    // playlist or playnext=1 is set. So /watch with v and list is not playlist-only, while
    // /playlist with list is.
    return url.path().toLower().contains(u"/playlist"_s) || !extractVideoId(cleaned)
           || QUrlQuery(url).queryItemValue(u"playnext"_s) == u"1"_s;
}

std::optional<QString> YoutubeDownloadService::seedVideoIdFromPlaylistId(const QString &playlistId)
{
    // An id made of one of the prefixes and 11 characters gives those 11: RDabcdefghijk yields
    // abcdefghijk. Any other id gives its last 11 characters if they fit the alphabet. Such a tail
    // may name no video at all, so the callers look it up inside a try block.
    static const QRegularExpression mix(u"^(?:RD|UL|PU)([A-Za-z0-9_-]{11})$"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tail(u"([A-Za-z0-9_-]{11})$"_s);
    if (const auto match = mix.match(playlistId); match.hasMatch())
        return match.captured(1);
    if (const auto match = tail.match(playlistId); match.hasMatch())
        return match.captured(1);
    return std::nullopt;
}

int YoutubeDownloadService::badgeSeconds(const QString &badge)
{
    static const QRegularExpression pattern(u"^\\d+(:\\d+)+$"_s);
    if (!pattern.match(badge).hasMatch())
        return 0;
    // Each further part moves the sum up by a factor of 60: 1:02:03 goes from 1 to 62 to 3723. A
    // badge without a colon was refused above, and a part too large for an int gives 0 for the
    // whole badge.
    int value = 0;
    for (const QString &part : badge.split(u':')) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok)
            return 0;
        value = value * 60 + n;
    }
    return value;
}

QVariantList YoutubeDownloadService::scrapePlaylistItemsFrom(const QByteArray &page)
{
    // Cuts the JSON out of the page's text instead of parsing the HTML: the first brace after the
    // marker opens the object. A page that lacks one of the pieces, or whose JSON does not parse,
    // gives an empty list. It uses no state of the service, because scrapePlaylistItems() runs it
    // on a worker thread.
    const QString text = QString::fromUtf8(page);
    const qsizetype marker = text.indexOf(u"ytInitialData"_s);
    if (marker < 0)
        return {};
    const qsizetype brace = text.indexOf(u'{', marker);
    if (brace < 0)
        return {};
    // The result is a view into text, which therefore has to live until toUtf8() below has made
    // its copy.
    const std::optional<QStringView> json = platform::balancedObject(text, brace);
    if (!json)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return {};
    PageWalk walk;
    walk.walk(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()), 0);
    return walk.items;
}

// ---- cancellation ----

quint64 YoutubeDownloadService::beginOperation(const platform::CancelToken &token)
{
    // Counts as a use too, so a pending prewarm stays out of the way of a download or listing. The
    // ids come from a counter that only goes up, so ending one operation does not remove another's
    // token.
    ++m_uses;
    const quint64 id = ++m_lastOperation;
    m_cancelTokens.insert(id, token);
    return id;
}

void YoutubeDownloadService::endOperation(quint64 id) { m_cancelTokens.remove(id); }

void YoutubeDownloadService::cancelAll(const QString &reason)
{
    // The table is emptied before the first cancel. A cancel may end an operation at once, and its
    // endOperation() would otherwise change the hash while this loop runs over it; now it removes
    // an id that is already gone.
    const QHash<quint64, platform::CancelToken> running = std::exchange(m_cancelTokens, {});
    for (platform::CancelToken token : running)
        if (!token.isCancelled())
            token.cancel(reason);
}

// Has the same effect as cancelDownload() apart from the reason given. Neither closes the client,
// so the service can be used straight on.
void YoutubeDownloadService::reset() { cancelAll(u"Reset"_s); }

void YoutubeDownloadService::cancelDownload() { cancelAll(u"User cancelled"_s); }

QCoro::Task<void> YoutubeDownloadService::reinitialize()
{
    // Stops the operations and closes the client before the first wait, in the same order as the
    // destructor. The new client follows a second later in renewClient(); until then m_client
    // still points at the closed one.
    cancelAll(u"Reinitializing"_s);
    if (m_client)
        m_client->close();
    auto renewing = renewClient();
    co_await renewing;
}

QCoro::Task<void> YoutubeDownloadService::renewClient()
{
    m_videoInfoCache.clear();
    platform::ClockDelay pause(1000, this);
    co_await pause;
    initialize();
    // initialize() resets the count only when it succeeds, so it is cleared here in either case.
    // Dropping the open time lets calls through at once, even if the breaker had tripped before.
    m_failureCount = 0;
    m_circuitOpenUntilMs.reset();
}

// ---- downloads ----

QCoro::Task<QString> YoutubeDownloadService::downloadStream(bool audioOnly, Progress onProgress, QVariantMap format,
                                                            QString videoId, Status onStatusUpdate,
                                                            std::optional<platform::CancelToken> cancel)
{
    co_await ensureInitialized();
    const platform::CancelToken token = cancel.value_or(platform::CancelToken());
    // Registered before the wait for a connection, so cancelAll() can end that wait as well. A
    // caller without a token has been given a fresh one above, which makes its download reachable
    // in the same way.
    Operation operation(this, token);
    co_await ensureNetworkConnection(token);
    checkCircuitBreaker();
    const platform::Result<QString> root = m_options.tempDir.read();
    if (!root)
        throw DownloadFailedException(root.error().message);
    const QString tempDir = *root;
    // Empty callbacks are replaced once, here, so the steps below may call theirs without a test.
    const Progress progress = onProgress ? onProgress : Progress([](double) {});
    const Status statusUpdate = onStatusUpdate ? onStatusUpdate : Status([](const QString &) {});
    const QString streamType = format.value(u"streamType"_s).toString();
    // What is thrown from here on counts towards the breaker and passes to the caller unchanged.
    // Being offline, an open breaker or an unreadable temporary folder has thrown before this
    // point and does not count.
    try {
        if (audioOnly)
            co_return co_await downloadAudioDirect(token, progress, statusUpdate, format, tempDir, videoId);
        // A format that does not name its type is fetched as one complete file. The types left
        // after this test go the way that adds a sound.
        if (streamType.isEmpty() || streamType == u"muxed"_s)
            co_return co_await downloadMuxedVideo(token, progress, statusUpdate, format, tempDir, videoId);
        co_return co_await downloadVideoWithAudio(token, progress, statusUpdate, format, tempDir, videoId);
    } catch (...) {
        recordFailure();
        throw;
    }
}

QCoro::Task<QString> YoutubeDownloadService::downloadAudioDirect(platform::CancelToken token, Progress onProgress,
                                                                 Status onStatus, QVariantMap format, QString tempDir,
                                                                 QString videoId)
{
    onStatus(status("preparing_audio"));
    const QString url = format.value(u"url"_s).toString();
    if (url.isEmpty())
        throw DownloadFailedException(u"No audio stream available for "_s + videoId);
    // A format that names no container is treated as mp4, which also settles on the copying run of
    // FFmpeg further down.
    const QString container = format.value(u"container"_s, u"mp4"_s).toString().toLower();
    const QString id = shortId();
    const QString raw = QDir(tempDir).filePath(id + (container == u"webm"_s ? u"_audio.webm"_s : u"_audio.m4a"_s));
    const QString final = QDir(tempDir).filePath(id + u"_final.m4a"_s);
    onStatus(status("downloading_audio"));
    // If this throws, the partial file is gone already, so only a cancel noticed after a finished
    // transfer has to clean up here.
    co_await downloadFileResilient(token, url, onProgress, format.value(u"qualityNum"_s, 0).toInt(), raw, u"audioOnly"_s, videoId);
    if (token.isCancelled()) {
        tryDelete(raw);
        throw DownloadCancelledException();
    }
    onStatus(u"Finalising audio…"_s);
    // Sound from an mp4 container is copied as it is, with the filter that puts AAC headers into
    // the form MP4 files use. Sound from another container is encoded to AAC, as the result is an
    // m4a. The faststart flag moves the index to the front, so a player can begin before it has
    // the whole file.
    const QStringList arguments = container == u"mp4"_s
                                      ? QStringList{u"-y"_s, u"-i"_s, raw, u"-vn"_s, u"-c:a"_s, u"copy"_s, u"-bsf:a"_s, u"aac_adtstoasc"_s,
                                                    u"-movflags"_s, u"+faststart"_s, final}
                                      : QStringList{u"-y"_s, u"-i"_s, raw, u"-vn"_s, u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"192k"_s,
                                                    u"-movflags"_s, u"+faststart"_s, final};
    const platform::FfmpegResult result = co_await runFfmpeg(&m_options.ffmpeg, arguments, token);
    if (token.isCancelled()) {
        // Stopped while it rewrapped: neither the stream nor a half-written result is kept.
        tryDelete(raw);
        tryDelete(final);
        throw DownloadCancelledException();
    }
    // The stream has arrived, so the download counts as a success even when the rewrap fails. In
    // that case the raw file is handed back in place of the m4a, and the caller may receive a path
    // ending in .webm.
    recordSuccess();
    onStatus(status("audio_complete"));
    if (result.ok()) {
        tryDelete(raw);
        co_return final;
    }
    qCWarning(lcDownloads) << "Audio rewrap failed, keeping the raw stream:" << result.errorText;
    // A failed run may have written part of its output, so that file goes and only the one handed
    // back remains.
    tryDelete(final);
    co_return raw;
}

QCoro::Task<QString> YoutubeDownloadService::downloadMuxedVideo(platform::CancelToken token, Progress onProgress,
                                                                Status onStatus, QVariantMap format, QString tempDir,
                                                                QString videoId)
{
    onStatus(status("downloading"));
    const QString url = format.value(u"url"_s).toString();
    const int quality = format.value(u"qualityNum"_s, 0).toInt();
    if (url.isEmpty())
        throw DownloadFailedException(u"No URL for "_s + QString::number(quality) + u"p"_s);
    // Passes to the caller with the return, which then has to delete it, as VideoSiteDownloads
    // does after saving.
    const QString target = QDir(tempDir).filePath(shortId() + u"_muxed.mp4"_s);
    co_await downloadFileResilient(token, url, onProgress, quality, target, u"muxed"_s, videoId);
    // A transfer may finish just as the cancel arrives; its complete file is then unwanted and
    // removed.
    if (token.isCancelled()) {
        tryDelete(target);
        throw DownloadCancelledException();
    }
    recordSuccess();
    co_return target;
}

// The video's formats with its audio streams among them: the cache's, else the resolver's (three
// tries, a little apart).
QCoro::Task<QVariantList> YoutubeDownloadService::formatsWithAudio(platform::CancelToken token, Status onStatus,
                                                                   QString videoId)
{
    // A cached entry without a sound format is of no use to the caller, so it is resolved anew
    // like a missing one.
    if (const auto cached = validCache(videoId);
        cached && !ofType(cached->value(u"allFormats"_s).toList(), u"audioOnly"_s).isEmpty())
        co_return cached->value(u"allFormats"_s).toList();
    onStatus(status("fetching_streams"));
    for (qint64 waitMs : {0, 500, 1000}) {
        if (waitMs > 0) {
            platform::ClockDelay pause(waitMs, this, token);
            co_await pause;
        }
        if (token.isCancelled())
            throw DownloadCancelledException();
        // The token ends the read itself on a cancel. fetchFromSorvex() does not throw in that
        // case, so the check after it turns the quiet end into a cancellation instead of another
        // try.
        const Attempt attempt = co_await fetchFromSorvex(videoId, token);
        if (token.isCancelled())
            throw DownloadCancelledException();
        // The resolution is returned even if it has no sound among its formats;
        // downloadVideoWithAudio() tests for that and gives its own message.
        if (attempt.resolution)
            co_return attempt.resolution->allFormats;
    }
    throw DownloadFailedException(u"Could not resolve audio stream for "_s + videoId);
}

// The picture and the sound side by side, into their files. Once both have ended, the first
// failure (or a cancel) takes both files and is thrown.
QCoro::Task<void> YoutubeDownloadService::fetchPictureAndSound(platform::CancelToken token, Progress onProgress,
                                                               QString videoId, StreamFile picture, StreamFile sound)
{
    // Both progress callbacks hold this pair: each writes its own half and reports the sum of the
    // two.
    auto fractions = std::make_shared<std::pair<double, double>>(0.0, 0.0);
    const auto report = [fractions, onProgress] {
        // Each transfer counts for 0.45, and the last tenth is left to the merge. A finished
        // picture with a sound at one half gives 0.45 + 0.225 = 0.675.
        onProgress(std::clamp(0.45 * fractions->first + 0.45 * fractions->second, 0.0, 0.9));
    };
    std::exception_ptr firstFailure;
    // Catches everything, since an exception from the first co_await would leave this frame while
    // the other transfer still writes and refers to firstFailure. The lambda object itself has to
    // live until both are awaited, because its captures belong to it and not to the coroutines it
    // starts.
    const auto run = [this, token, videoId, &firstFailure](StreamFile stream, Progress progress,
                                                           QString type) -> QCoro::Task<void> {
        try {
            co_await downloadFileResilient(token, stream.url, progress, stream.quality, stream.path, type, videoId);
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    };
    // A QCoro task begins to run when it is called, so starting both before awaiting either makes
    // the transfers overlap.
    auto pictureRun = run(
        picture, [fractions, report](double f) { fractions->first = f; report(); }, u"videoOnly"_s);
    auto soundRun = run(
        sound, [fractions, report](double f) { fractions->second = f; report(); }, u"audioOnly"_s);
    // A failure of one transfer does not stop the other. Only after both waits has the slower one
    // ended, and only then may the files be deleted, with nothing writing to them any more.
    co_await pictureRun;
    co_await soundRun;
    if (firstFailure || token.isCancelled()) {
        tryDelete(picture.path);
        tryDelete(sound.path);
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    if (token.isCancelled())
        throw DownloadCancelledException();
}

// Muxes the picture and the sound into merged; the two sources go either way, merged unless it is
// a file worth keeping.
QCoro::Task<void> YoutubeDownloadService::mergeStreams(QString video, QString audio, QString merged,
                                                       platform::CancelToken token)
{
    try {
        co_await muxVideoAudio(video, audio, merged, token);
    } catch (...) {
        tryDelete(video);
        tryDelete(audio);
        tryDelete(merged);
        throw;
    }
    tryDelete(video);
    tryDelete(audio);
    if (token.isCancelled()) {
        tryDelete(merged);
        throw DownloadCancelledException();
    }
    // A good exit code alone does not prove a usable file. A result under 1024 bytes is refused,
    // and so is a missing one, which reads as -1.
    if (fileSize(merged) < 1024) {
        tryDelete(merged);
        throw DownloadFailedException(u"Merge output missing or too small"_s);
    }
}

QCoro::Task<QString> YoutubeDownloadService::downloadVideoWithAudio(platform::CancelToken token, Progress onProgress,
                                                                    Status onStatus, QVariantMap format,
                                                                    QString tempDir, QString videoId)
{
    const int height = format.value(u"qualityNum"_s, 0).toInt();
    QString videoUrl = format.value(u"url"_s).toString();
    // Resolved even when the picture's address is known, because the sound still has to be found
    // among the formats.
    auto resolving = formatsWithAudio(token, onStatus, videoId);
    const QVariantList formats = co_await resolving;
    // A format that comes with an address is used as given; one without is replaced by the
    // picture-only stream nearest to its height.
    if (videoUrl.isEmpty()) {
        const QVariantList pictures = sortedByDistance(ofType(formats, u"videoOnly"_s), height);
        if (pictures.isEmpty())
            throw DownloadFailedException(u"No video stream for "_s + QString::number(height) + u"p"_s);
        videoUrl = pictures.first().toMap().value(u"url"_s).toString();
    }
    // The sound with the most kilobits is taken whatever the height of the picture, which is why
    // the list is sorted before first() is read.
    const QVariantList sounds = byQualityDescending(ofType(formats, u"audioOnly"_s));
    if (sounds.isEmpty())
        throw DownloadFailedException(u"No audio stream — cannot produce video with audio"_s);
    const StreamFile picture{videoUrl, height, QDir(tempDir).filePath(shortId() + u"_video.mp4"_s)};
    const StreamFile sound{sounds.first().toMap().value(u"url"_s).toString(),
                           sounds.first().toMap().value(u"qualityNum"_s).toInt(),
                           QDir(tempDir).filePath(shortId() + u"_audio.m4a"_s)};
    const QString mergedPath = QDir(tempDir).filePath(shortId() + u"_merged.mp4"_s);
    onStatus(status("downloading_video_audio"));
    auto fetching = fetchPictureAndSound(token, onProgress, videoId, picture, sound);
    co_await fetching;
    onStatus(status("merging_audio_video"));
    // Takes over where the two transfers stop. The merge reports no progress of its own, so the
    // next value is 1.0 at its end.
    onProgress(0.9);
    auto merging = mergeStreams(picture.path, sound.path, mergedPath, token);
    co_await merging;
    onProgress(1.0);
    onStatus(status("download_complete"));
    recordSuccess();
    co_return mergedPath;
}

QCoro::Task<void> YoutubeDownloadService::muxVideoAudio(QString video, QString audio, QString output,
                                                        platform::CancelToken token)
{
    // Both streams are copied and not encoded again, which keeps their quality and makes the merge
    // quick. With shortest set, the output ends with the shorter of the two.
    const QStringList arguments{u"-y"_s, u"-i"_s, video, u"-i"_s, audio, u"-c:v"_s, u"copy"_s, u"-c:a"_s, u"copy"_s,
                                u"-shortest"_s, u"-movflags"_s, u"+faststart"_s, output};
    const platform::FfmpegResult result = co_await runFfmpeg(&m_options.ffmpeg, arguments, token);
    // The cancel is judged before the result, because a process killed by it would otherwise be
    // reported as a failed mux.
    if (token.isCancelled()) {
        tryDelete(output);
        throw DownloadCancelledException();
    }
    if (!result.ok())
        throw DownloadFailedException(u"FFmpeg mux failed (rc="_s + QString::number(result.exitCode) + u"): "_s
                                      + lastLines(result.errorText, 5));
}

QCoro::Task<void> YoutubeDownloadService::downloadFileResilient(platform::CancelToken token, QString url,
                                                                Progress onProgress, int qualityNum, QString target,
                                                                QString streamType, QString videoId)
{
    // The outer of two retry layers: downloadFile() repeats with the same address, and this loop
    // replaces the address, twice at most, so there are up to three downloads. Only a
    // DownloadFailedException whose text speaks of expiry is worth a new address; another failure
    // ends the loop at once.
    for (int refreshes = 0;; ++refreshes) {
        std::exception_ptr failure;
        try {
            co_await downloadFile(token, onProgress, target, url);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!isDownloadFailed(failure) || !isExpiredUrl(failureTextOf(failure)) || refreshes == 2) {
            // Given up for good: nothing stays behind.
            tryDelete(target);
            std::rethrow_exception(failure);
        }
        // Deleted before the pause, so a cancel during it leaves no partial file.
        tryDelete(target);
        platform::ClockDelay pause(refreshes == 0 ? 400 : 800, this, token);
        co_await pause;
        if (token.isCancelled())
            throw DownloadCancelledException();
        const QString fresh = co_await getFreshVideoUrl(url, qualityNum, streamType, videoId, token);
        // An unchanged address means that the lookup brought nothing newer and a repeat would meet
        // the same refusal. The caller gets the failure of the transfer, which says more than the
        // vain refresh.
        if (fresh == url) {
            tryDelete(target);
            std::rethrow_exception(failure);
        }
        qCInfo(lcDownloads) << "Stream URL refreshed for" << videoId;
        url = fresh;
    }
}

QCoro::Task<void> YoutubeDownloadService::downloadFile(platform::CancelToken token, Progress onProgress,
                                                       QString target, QString url)
{
    // Stays set for the rest of the call, so once the six-part way has been given up, the later
    // attempts use one connection.
    bool forceSingle = false;
    QString lastText;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        platform::HttpRequest probe;
        probe.url = QUrl(url);
        probe.method = "HEAD";
        probe.headers = mediaHeaders();
        probe.identityEncoding = true;
        probe.connectTimeoutMs = 20000;
        probe.idleTimeoutMs = 8000;
        probe.cancel = token;
        const platform::HttpResult head = co_await m_http->fetch(probe);
        std::optional<qint64> total;
        bool ranges = false;
        // A failed probe is not an error: total stays empty and ranges false, which leads to the
        // single transfer, and that reports what is really wrong.
        if (head && head->status >= 200 && head->status < 400) {
            bool ok = false;
            // A missing or malformed length does not parse and leaves total empty, which is not
            // the same as a length of 0.
            const qint64 length = head->header("content-length").toLongLong(&ok);
            if (ok && length >= 0)
                total = length;
            ranges = head->header("accept-ranges").toLower() == "bytes";
        }
        if (token.isCancelled())
            throw DownloadCancelledException();
        // The parts need a length to divide and a server that announces byte ranges, and a file
        // below the minimum is not split. total has to be tested before it is read.
        const bool segmented = !forceSingle && ranges && total && *total >= kSegmentedMinimum;
        std::exception_ptr failure;
        try {
            if (segmented)
                co_await downloadSegmented(token, onProgress, target, *total, url);
            else
                co_await downloadSingle(token, onProgress, target, url);
            // The last report of the transfer may lie below the end, and it is 0.5 when the server
            // named no length, so completion is reported once more here.
            onProgress(1.0);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        // Passed on without a retry and with its type intact, since callers tell a cancelled
        // download from a failed one by that type.
        if (isCancelledFailure(failure))
            std::rethrow_exception(failure);
        lastText = failureTextOf(failure);
        // A refusal or a size mismatch in a six-part run may concern the parts only, so one
        // connection is tried before the address is taken for expired. The switch uses up an
        // attempt: after one on the first attempt, two are left.
        if (segmented && !forceSingle && (isExpiredUrl(lastText) || lastText.contains(u"size mismatch"_s))) {
            tryDelete(target);
            qCInfo(lcDownloads) << "Segmented transfer glitch, one connection next:" << lastText;
            platform::ClockDelay pause(600, this, token);
            co_await pause;
            forceSingle = true;
            continue;
        }
        // Another try with the same address would be refused again. The text still carries the
        // sign of expiry, by which downloadFileResilient() knows to fetch a new address.
        if (isExpiredUrl(lastText))
            throw DownloadFailedException(lastText);
        if (attempt == 3)
            throw DownloadFailedException(u"Download failed: "_s + lastText);
        const qint64 waitMs = attempt == 1 ? 2000 : 4000;
        qCInfo(lcDownloads) << "Transfer attempt" << attempt << "failed, next in" << waitMs << "ms:" << lastText;
        platform::ClockDelay pause(waitMs, this, token);
        co_await pause;
        if (token.isCancelled())
            throw DownloadCancelledException();
    }
    // Reached when the third attempt was the one that switched to a single connection: the
    // continue then ends the loop with no attempt left.
    throw DownloadFailedException(u"Download failed: "_s + (lastText.isEmpty() ? u"unknown"_s : lastText));
}

QCoro::Task<void> YoutubeDownloadService::downloadSingle(platform::CancelToken token, Progress onProgress,
                                                         QString target, QString url)
{
    platform::HttpRequest request;
    request.url = QUrl(url);
    request.headers = mediaHeaders();
    request.identityEncoding = true;
    request.connectTimeoutMs = 20000;
    request.idleTimeoutMs = 480000;
    request.saveToFile = target;
    request.cancel = token;
    // Owned by this frame, so a throw below destroys the transfer as well, and its progress
    // connection goes with it.
    std::unique_ptr<platform::HttpTransfer> transfer(m_http->start(request));
    // Without a total no share can be worked out, and a steady 0.5 is reported. The clamp keeps a
    // body longer than announced from going past 1.0.
    QObject::connect(transfer.get(), &platform::HttpTransfer::progress, this, [onProgress](qint64 received, qint64 total) {
        if (total <= 0)
            onProgress(0.5);
        else
            onProgress(std::clamp(double(received) / double(total), 0.0, 1.0));
    });
    const platform::HttpResult result = co_await transfer->waitForFinished();
    if (!result) {
        tryDelete(target);
        if (result.error().code == platform::HttpError::Code::Cancelled)
            throw DownloadCancelledException();
        // The status goes into the text as a number because the callers read it back from there:
        // "HTTP 403" or "HTTP 410" leads to a refreshed address.
        if (result.error().status >= 1)
            throw DownloadFailedException(u"HTTP "_s + QString::number(result.error().status));
        throw DownloadFailedException(u"Download failed: "_s + result.error().message);
    }
    // The target is removed here too, so whatever an error answer has written is not taken for the
    // stream.
    if (result->status < 200 || result->status >= 400) {
        tryDelete(target);
        throw DownloadFailedException(u"HTTP "_s + QString::number(result->status));
    }
}

namespace {

// Why a six-part transfer into target did not deliver, in the words the retry loop reads: an HTTP
// status (an expired address says 403 or 410) or a size mismatch (one connection next); empty when
// every range was written whole.
QString sixPartFailure(const SegmentRun &run, const QString &target)
{
    // The causes are tested from the most telling to the least, as a part that failed is also
    // incomplete and would otherwise be reported as a mere mismatch. The words size mismatch, and
    // a 403 or 410, send downloadFile() to one connection.
    if (run.changed)
        return u"Chunk %1 size mismatch: another version of the file"_s.arg(run.changedPart);
    if (run.failure && run.failure->status >= 400)
        return u"HTTP %1 (chunk %2)"_s.arg(run.failure->status).arg(run.failure->part);
    // A range the server did not serve as asked is judged by what it wrote, below.
    if (run.failure && run.failure->message != Failures::kRangeIgnored)
        return u"Chunk %1 failed: %2"_s.arg(run.failure->part).arg(Failures::shownText(run.failure->message));
    // A part without a finished answer has -1 written, which is shown as 0: such a part with a
    // range of 1000 bytes reads got 0, expected 1000.
    if (const auto part = firstIncompletePart(run))
        return u"Chunk %1 size mismatch: got %2, expected %3"_s.arg(*part)
            .arg(std::max<qint64>(run.written.value(*part), 0))
            .arg(run.bounds.value(*part).length());
    if (fileSize(target) != run.total)
        return u"Download failed: got %1 bytes, expected %2"_s.arg(fileSize(target)).arg(run.total);
    return {};
}

} // namespace

QCoro::Task<void> YoutubeDownloadService::downloadSegmented(platform::CancelToken token, Progress onProgress,
                                                            QString target, qint64 total, QString url)
{
    // Six ranges at once over a client of their own: one network manager opens six connections per
    // host, and a picture and a sound transfer side by side would otherwise queue half their parts.
    auto http = std::make_unique<platform::HttpClient>();
    // Every part writes at its own offset of the target, made at the whole length first.
    auto run = std::make_shared<SegmentRun>();
    // The version is left empty, as downloadFile() passes on nothing but the length from its
    // probe. When this fails no file is left behind, so there is none to delete.
    if (const QString made = beginSegmentRun(*run, total, {}, target); !made.isEmpty())
        throw DownloadFailedException(u"Download failed: "_s + made);
    // The parts listen to a token of the run, which a failing part can fire without cancelling the
    // whole download; this passes the caller's cancel on to it. The pointer is weak because the
    // callback may stay with the token after the transfer, and it should not keep the run alive.
    token.onCancelled(this, [weak = std::weak_ptr<SegmentRun>(run)](const QString &reason) {
        if (const auto held = weak.lock())
            held->partsToken.cancel(reason);
    });
    const auto report = [run, onProgress] {
        qint64 sum = 0;
        for (const qint64 c : run->received)
            sum += c;
        onProgress(std::clamp(double(sum) / double(run->total), 0.0, 1.0));
    };
    // The client is lent by reference and lives in this frame, so the run is awaited to its end
    // here, after a cancel too.
    auto running = runSixParts(this, *http, url, mediaHeaders(), run, report, [token] { return token.isCancelled(); });
    co_await running;
    // Comes before the look at the run, because parts stopped by a cancel are incomplete and would
    // read as a size mismatch.
    if (token.isCancelled()) {
        tryDelete(target);
        throw DownloadCancelledException();
    }
    if (const QString failure = sixPartFailure(*run, target); !failure.isEmpty()) {
        tryDelete(target);
        throw DownloadFailedException(failure);
    }
}

// ---- playlists ----

QCoro::Task<QByteArray> YoutubeDownloadService::fetchPlaylistPage(QString playlistId)
{
    platform::HttpRequest request;
    // The id is taken from a link, so it is encoded: an ampersand inside it stays part of the
    // value and does not begin a new parameter.
    request.url = videosite::site::webUrl(u"/playlist"_s, u"list="_s + QString::fromLatin1(QUrl::toPercentEncoding(playlistId)) + u"&hl=en"_s);
    request.headers = pageHeaders();
    request.connectTimeoutMs = 20000;
    request.idleTimeoutMs = 30000;
    auto fetching = platform::fetchCapped(*m_http, request, kMaxPlaylistPageBytes);
    const platform::CappedFetch fetched = co_await std::move(fetching);
    // A page over the cap is refused as a whole and not read in part, and it gets a message of its
    // own before the general result is looked at.
    if (fetched.tooLarge)
        throw DownloadFailedException(u"The playlist page is larger than %1 bytes"_s.arg(kMaxPlaylistPageBytes));
    const platform::HttpResult &result = fetched.result;
    if (!result)
        throw DownloadFailedException(result.error().message);
    if (result->status < 200 || result->status >= 400)
        throw DownloadFailedException(u"HTTP "_s + QString::number(result->status));
    co_return result->body;
}

QCoro::Task<QVariantList> YoutubeDownloadService::scrapePlaylistItems(QString playlistId)
{
    const QByteArray page = co_await fetchPlaylistPage(playlistId);
    // Up to the page's cap of the site's markup: read on a worker.
    QFuture<QVariantList> reading = QtConcurrent::run(&YoutubeDownloadService::scrapePlaylistItemsFrom, page);
    const QVariantList items = co_await reading;
    co_return items;
}

QCoro::Task<std::optional<QVariantMap>> YoutubeDownloadService::scrapePlaylistMeta(QString playlistId)
{
    const QByteArray page = co_await fetchPlaylistPage(playlistId);
    if (page.isEmpty())
        co_return std::nullopt;
    const QString text = QString::fromUtf8(page);
    QString title;
    static const QString marker = u"\"playlistMetadataRenderer\":{\"title\":\""_s;
    if (const qsizetype at = text.indexOf(marker); at >= 0) {
        // The title is still escaped as JSON in the page. The loop copies up to the first bare
        // quote and takes a backslash with its next character as a pair, so an escaped quote does
        // not cut the title short.
        QString raw;
        for (qsizetype i = at + marker.size(); i < text.size(); ++i) {
            if (text.at(i) == u'\\' && i + 1 < text.size()) {
                raw += text.mid(i, 2);
                ++i;
                continue;
            }
            if (text.at(i) == u'"')
                break;
            raw += text.at(i);
        }
        // Put into an array, the raw text becomes a document that the JSON parser can read, which
        // undoes the escapes. If it does not parse, the raw text serves as the title.
        const QJsonDocument decoded = QJsonDocument::fromJson((u"[\""_s + raw + u"\"]"_s).toUtf8());
        title = decoded.isArray() ? decoded.array().at(0).toString(raw) : raw;
    }
    if (title.isEmpty()) {
        static const QRegularExpression titleTag(u"<title>([^<]*)</title>"_s);
        // The second source, for a page without the marker or with an empty title there. "Songs -
        // YouTube" becomes Songs.
        if (const auto match = titleTag.match(text); match.hasMatch()) {
            static const QRegularExpression siteSuffix(u"\\s*-\\s*YouTube\\s*$"_s);
            title = match.captured(1).remove(siteSuffix);
            title.replace(u"&amp;"_s, u"&"_s).replace(u"&#39;"_s, u"'"_s).replace(u"&quot;"_s, u"\""_s).replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s);
            title = title.trimmed();
        }
    }
    title = platform::LabelText::clean(title);
    if (title.isEmpty())
        co_return std::nullopt;
    // Counts mentions in the markup, not parsed entries, so it is a rough figure. The second name
    // is tried only when the first does not occur.
    qsizetype count = text.count(u"LOCKUP_CONTENT_TYPE_VIDEO"_s);
    if (count == 0)
        count = text.count(u"playlistVideoRenderer"_s);
    co_return QVariantMap{{u"id"_s, playlistId}, {u"title"_s, title}, {u"author"_s, QString()}, {u"videoCount"_s, int(count)}, {u"thumbnail"_s, QString()}, {u"isScrapeFallback"_s, true}};
}

QCoro::Task<QVariantList> YoutubeDownloadService::resolveYouTubePlaylist(QString link,
                                                                         std::optional<platform::CancelToken> cancel)
{
    co_await ensureInitialized();
    checkCircuitBreaker();
    const std::shared_ptr<videosite::Sorvex> shared = m_client;
    if (!shared)
        co_return {};
    const std::optional<QString> id = extractPlaylistId(cleanYouTubeUrl(link));
    if (!id || id->isEmpty())
        co_return {};
    const platform::CancelToken token = cancel.value_or(platform::CancelToken());
    Operation operation(this, token);
    // The listing's own reads, on the client it began with: its cancel stops them and no one else's.
    const auto client = std::make_shared<videosite::Sorvex>(*shared, token);
    // From here on there are three sources in turn: the client's listing, the playlist page and
    // the one video whose id ends the playlist's id. An error in one is logged and leads to the
    // next, so the answer may be an empty list.
    QVariantList items;
    try {
        auto videos = client->playlists.getVideos(*id);
        // The generator fetches as the loop moves on, so both awaits can throw. What was listed
        // before that stays in items, and stopping at the limit saves the reads that would follow.
        for (auto it = co_await videos.begin(); it != videos.end(); co_await ++it) {
            if (token.isCancelled())
                break;
            items << itemFromVideo(*it);
            if (items.size() >= kMaxItems)
                break;
        }
        if (!items.isEmpty()) {
            qCInfo(lcDownloads) << "Playlist" << *id << "resolved" << items.size() << "items";
            co_return items;
        }
    } catch (...) {
        // A cancelled listing's reads end as closed: what was listed by then is its answer.
        if (!token.isCancelled())
            qCWarning(lcDownloads) << "Playlist listing failed:" << failureTextOf(std::current_exception());
    }
    // A cancel ends the chain here, whatever was listed. The page fetch below does not take the
    // token, so the check has to stand before it.
    if (token.isCancelled())
        co_return items;
    try {
        const QVariantList scraped = co_await scrapePlaylistItems(*id);
        if (!scraped.isEmpty()) {
            qCInfo(lcDownloads) << "Playlist" << *id << "scraped" << scraped.size() << "items";
            co_return scraped;
        }
    } catch (...) {
        qCWarning(lcDownloads) << "Playlist page failed:" << failureTextOf(std::current_exception());
    }
    // The seed video stands in for a list that could not be read. The flag isMixFallback tells the
    // caller that this single item is not the whole playlist.
    if (const auto seed = seedVideoIdFromPlaylistId(*id)) {
        try {
            const videosite::Video video = co_await client->videos.get(videosite::VideoId(*seed));
            QVariantMap item = itemFromVideo(video);
            item.insert(u"isMixFallback"_s, true);
            co_return QVariantList{item};
        } catch (...) {
            qCWarning(lcDownloads) << "Playlist seed failed:" << failureTextOf(std::current_exception());
        }
    }
    // What the client listed before its error, possibly nothing, once the page and the seed have
    // failed too.
    co_return items;
}

QCoro::Task<std::optional<QVariantMap>> YoutubeDownloadService::previewYouTubePlaylist(QString link)
{
    co_await ensureInitialized();
    const std::shared_ptr<videosite::Sorvex> client = m_client;
    const std::optional<QString> id = extractPlaylistId(cleanYouTubeUrl(link));
    if (!client || !id || id->isEmpty())
        co_return std::nullopt;
    // The same three sources as in resolveYouTubePlaylist(), each knowing less than the one
    // before: the client's summary, the page with a counted number of videos and no author, then
    // the seed video with a count of 0.
    try {
        const videosite::Playlist playlist = co_await client->playlists.get(*id);
        co_return QVariantMap{{u"id"_s, *id},
                              {u"title"_s, playlist.title.isEmpty() ? u"Playlist"_s : playlist.title},
                              {u"author"_s, playlist.author},
                              {u"videoCount"_s, int(playlist.videoCount.value_or(0))},
                              {u"thumbnail"_s, playlist.thumbnails.highResUrl()}};
    } catch (...) {
        qCWarning(lcDownloads) << "Playlist summary failed:" << failureTextOf(std::current_exception());
    }
    try {
        if (auto meta = co_await scrapePlaylistMeta(*id))
            co_return meta;
    } catch (...) {
    }
    // The last source. Its errors, like those of the page above, are dropped without a log line,
    // and the caller just gets an empty result.
    try {
        if (const auto seed = seedVideoIdFromPlaylistId(*id)) {
            const videosite::Video video = co_await client->videos.get(videosite::VideoId(*seed));
            co_return QVariantMap{{u"id"_s, *id},
                                  {u"title"_s, i18n::catalogText(u"youtube"_s, u"mix_title"_s, {{u"title"_s, video.title}})},
                                  {u"author"_s, video.author},
                                  {u"videoCount"_s, 0},
                                  {u"thumbnail"_s, video.thumbnails.highResUrl()},
                                  {u"isMixFallback"_s, true}};
        }
    } catch (...) {
    }
    co_return std::nullopt;
}

} // namespace corvane::downloads
