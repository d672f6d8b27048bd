/*
 * Saves an HLS or DASH stream as a single file. For HLS the playlists are read and a variant is
 * chosen first; then FFmpeg copies the stream straight from the network, and when that fails the
 * segments are fetched one by one and joined locally, while DASH gets a second FFmpeg run and then
 * a platform channel. The steps are coroutines that share one Job, which prepareHls has to fill
 * before the later HLS steps read it. A step answers with a path or a StreamError, and an error
 * marked as cancelled stops the chain without a report.
 */
#include "downloads/pagestreamdownloads.h"

#include "downloads/failures.h"
#include "downloads/logging.h"
#include "storage/filenaming.h"
#include "downloads/services.h"
#include "downloads/transferutil.h"

#include "channels/methodchannel.h"
#include "i18n/catalogregistry.h"
#include "platform/canceltoken.h"
#include "platform/cappedfetch.h"
#include "platform/clock.h"
#include "platform/origins.h"
#include "platform/ffmpegrunner.h"
#include "platform/hostnames.h"
#include "platform/httpclient.h"
#include "platform/logging.h"
#include "platform/notifier.h"
#include "platform/offthreadread.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QUrl>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace corvane::downloads {

namespace {

const QString kDownloaderChannel = u"com.tarnwick.corvane/downloader"_s;

// A failure the user is told of, by its code (a failure of the downloads catalog); what went wrong
// in detail is logged where it happened.
StreamError failed(const QString &code)
{
    return StreamError{code};
}

// The page's Accept-Encoding promises codings (br) that neither FFmpeg nor our client undo; each
// asks for what it can decode itself.
bool isAcceptEncoding(const QString &name)
{
    return name.compare("accept-encoding"_L1, Qt::CaseInsensitive) == 0;
}

// Both header builders drop a cookie header the page supplied. Cookies come from the cookie source
// instead, asked address by address, so one host's cookies are not sent to another.
bool isCookie(const QString &name)
{
    return name.compare("cookie"_L1, Qt::CaseInsensitive) == 0;
}

// Headers meant for the stream's own origin alone: requestHeaders leaves them off requests to
// other origins, and downloadStreamWithFfmpeg declines to run when FFmpeg would carry them
// elsewhere.
bool isCredential(const QString &name)
{
    return name.compare("authorization"_L1, Qt::CaseInsensitive) == 0
           || name.compare("proxy-authorization"_L1, Qt::CaseInsensitive) == 0;
}

// An empty value does not count, since the header builders skip those and nothing would be sent.
bool hasCredentials(const OrderedHeaders &headers)
{
    for (const auto &[name, value] : headers.entries())
        if (isCredential(name) && !value.isEmpty())
            return true;
    return false;
}

// Only names and values, as a Cookie request header wants them: a=1 and b=2 give "a=1; b=2". No
// cookies give an empty string, which requestHeaders takes as no header to add.
QString cookieHeader(const QList<QNetworkCookie> &cookies)
{
    QStringList pairs;
    for (const QNetworkCookie &c : cookies)
        pairs << QString::fromUtf8(c.name()) + u'=' + QString::fromUtf8(c.value());
    return pairs.join(u"; "_s);
}

// The parse of a fetched body, run on a worker thread.
platform::Result<HlsPlaylist::Playlist, QString> parsePlaylist(QByteArray body, QUrl base)
{
    return HlsPlaylist::parse(body, base);
}

// The test for an empty path matters: QDir reads one as the current directory, which would then be
// deleted with all it holds.
void removeFolder(const QString &folder)
{
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

// Padded to 32 hexadecimal digits: sequence 26 gives 0x, thirty zeros and then 1a.
QString ivHex(qint64 sequence)
{
    // An HLS key without IV uses the segment's sequence number as a 128-bit big-endian value.
    return u"0x"_s + QString::number(quint64(sequence), 16).rightJustified(32, u'0');
}

} // namespace

// One stream download as it goes through its steps.
struct PageStreamDownloads::Job {
    // The stream's address as given. Its origin decides which requests may carry credentials.
    QString url;
    // Cleaned and given its extension by attemptHlsDashDownload. Notices go by item->name instead.
    QString fileName;
    // Progress, completion and failure are written through this to the record the callbacks
    // receive.
    Item item;
    StreamCallbacks callbacks;
    OrderedHeaders headers;
    StreamOptions options;
    // HLS: what the address holds, the chosen variant, and the media playlist to copy.
    std::shared_ptr<const HlsPlaylist::Playlist> top;
    // Empty for DASH, for a media playlist given directly and for a master whose variants give no
    // bandwidth. In the last case media stays empty too, which is how downloadHlsStream knows that
    // there are no segments to take.
    std::optional<HlsPlaylist::Variant> variant;
    std::shared_ptr<const HlsPlaylist::Playlist> media;
    // The variant's sound when it lives in a rendition playlist of its own.
    std::optional<HlsPlaylist::Rendition> audio;
    // Set whenever audio is set once prepareHls has succeeded, so the segment path tests only this
    // one.
    std::shared_ptr<const HlsPlaylist::Playlist> audioMedia;

    bool cancelled() const { return options.cancel.isCancelled(); }
};

// What the segment workers share. The counters have no lock, which holds as long as the workers
// resume on one thread and change them only between two waits.
struct PageStreamDownloads::SegmentRun {
    JobPtr job;
    QList<SegmentTrack> tracks;
    QList<std::pair<int, int>> items; // (track, segment), the order the workers take them in
    QString folder;
    platform::CancelToken token;
    // The next entry of items to hand out. A worker advances it before it starts to wait, so no
    // entry is taken twice.
    int next = 0;
    int completed = 0;
    // Segments given up after their retries, in all tracks together.
    int failed = 0;
    QList<bool> arrived; // by item
    // The failure code that ends the run. Once it is set no worker takes another item, but
    // requests already open run to their end.
    std::optional<QString> fatal;

    // writeLocalPlaylist and the plain join in assembleSegments build the same names themselves,
    // so a change here has to be made there too. Segment 7 of the audio track lies in
    // audio_segment_7 plus the track's extension.
    QString segmentFile(int item) const
    {
        const auto [track, segment] = items[item];
        return QDir(folder).filePath(tracks[track].prefix + u"segment_%1%2"_s.arg(segment).arg(tracks[track].segmentExt()));
    }
};

PageStreamDownloads::PageStreamDownloads(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

PageStreamDownloads::~PageStreamDownloads() = default;

platform::HttpClient &PageStreamDownloads::http() const
{
    return m_services.http;
}

const platform::FfmpegRunner &PageStreamDownloads::ffmpeg() const
{
    return m_services.ffmpeg;
}

// The services must hold a notifier: the pointer is followed without a test.
platform::Notifier &PageStreamDownloads::notifier() const
{
    return *m_services.notifier;
}

QString PageStreamDownloads::defaultUserAgent()
{
    return u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
           "Chrome/136.0.7103.49 Safari/537.36"_s;
}

QString PageStreamDownloads::fixStreamFileName(const QString &name)
{
    const QString lower = name.toLower();
    for (const auto ext : {".m3u8"_L1, ".mpd"_L1, ".ts"_L1, ".m4s"_L1})
        if (lower.endsWith(ext))
            return storage::FileNaming::baseNameOf(name) + u".mp4"_s;
    for (const auto ext : {".mp4"_L1, ".mkv"_L1, ".m4a"_L1, ".mp3"_L1})
        if (lower.endsWith(ext))
            return name;
    return name + u".mp4"_s;
}

// The page's headers in their order, in the form FFmpeg's -headers option takes: one string with a
// line break after each header. FFmpeg sends this block to every host it reads from, so the caller
// has to settle first whether credentials may be in it.
QString PageStreamDownloads::headerBlock(const OrderedHeaders &headers)
{
    QStringList lines;
    bool hasAgent = false;
    for (const auto &[name, value] : headers.entries()) {
        if (name.isEmpty() || value.isEmpty() || isAcceptEncoding(name) || isCookie(name))
            continue;
        // A header value with a line break would smuggle another header into FFmpeg's request.
        if (name.contains(u'\r') || name.contains(u'\n') || value.contains(u'\r') || value.contains(u'\n'))
            continue;
        // Noted only for a header that passed the filters above, so an empty or broken User-Agent
        // still leads to the default one.
        if (name.compare("user-agent"_L1, Qt::CaseInsensitive) == 0)
            hasAgent = true;
        lines << name + u": "_s + value;
    }
    if (!hasAgent)
        lines << u"User-Agent: "_s + defaultUserAgent();
    // join puts breaks only between lines; the last header needs its own, or it would run into
    // whatever FFmpeg writes after it.
    return lines.join(u"\r\n"_s) + u"\r\n"_s;
}

// FFmpeg applies options to the file named after them, so those before -i concern the input and
// those after it the output. Moving one across changes its meaning.
QStringList PageStreamDownloads::ffmpegArguments(const QString &url, const OrderedHeaders &headers,
                                                 const QString &output, std::optional<int> mapProgram,
                                                 const QString &cookies)
{
    // -rw_timeout counts in microseconds, so this is 30 seconds, while -reconnect_delay_max counts
    // in seconds.
    QStringList args{u"-reconnect"_s, u"1"_s, u"-reconnect_streamed"_s, u"1"_s, u"-reconnect_delay_max"_s, u"5"_s,
                     u"-rw_timeout"_s, u"30000000"_s};
    args << u"-headers"_s << headerBlock(headers);
    if (!cookies.isEmpty())
        args << u"-cookies"_s << cookies;
    // Encoded, so spaces and quotes in a page's address reach FFmpeg as one valid URL.
    args << u"-i"_s << QUrl(url).toString(QUrl::FullyEncoded);
    // With index 2 this is 0:p:2, every stream of program 2 in the first input. It is how a
    // variant and its separate sound are taken together out of a master playlist.
    if (mapProgram)
        args << u"-map"_s << u"0:p:%1"_s.arg(*mapProgram);
    // The streams are copied, not encoded again. aac_adtstoasc turns AAC from the framing used in
    // MPEG-TS into the one MP4 needs, +faststart moves the index to the front of the file, and -y
    // overwrites without asking.
    args << u"-c"_s << u"copy"_s << u"-bsf:a"_s << u"aac_adtstoasc"_s << u"-movflags"_s << u"+faststart"_s
         << u"-y"_s << output;
    return args;
}

// The value for FFmpeg's -cookies option, or none when FFmpeg's matching would give some address a
// different set of cookies than the source does. An empty string is no refusal: it means that
// there is nothing to pass.
std::optional<QString> PageStreamDownloads::ffmpegCookies(const QList<QUrl> &urls, const StreamCookies &cookies)
{
    if (!cookies)
        return QString();
    struct Line {
        QString text;   // the Set-Cookie line
        QString pair;   // name=value, as FFmpeg sends it
        QString domain; // FFmpeg sends it to hosts that end with this
        QString path;   // ... and to paths that start with this
    };
    // FFmpeg matches a cookie's domain against the host as it writes it in its Host header: in
    // A-labels (it is given the encoded address), IPv6 in brackets, with the port when the address
    // names one.
    const auto hostOf = [](const QUrl &url) {
        const QString host = platform::asciiHost(url);
        return url.port() < 0 ? host : host + u':' + QString::number(url.port());
    };
    // One list for all addresses, because FFmpeg takes a single set of cookies for its whole run.
    QList<Line> lines;
    QHash<QUrl, QStringList> wanted; // every address once, with its own cookies
    for (const QUrl &url : urls) {
        if (wanted.contains(url))
            continue;
        // This makes the entry even when the address has no cookies, so the replay below also
        // checks that such an address is sent none. The reference stays valid because wanted does
        // not grow again until the next address.
        QStringList &own = wanted[url];
        for (const QNetworkCookie &c : cookies(url)) {
            const QString name = QString::fromUtf8(c.name());
            const QString value = QString::fromUtf8(c.value());
            // A line break or a separator would end the line early or make a second cookie.
            for (const QString &part : {name, value})
                if (part.contains(u'\n') || part.contains(u'\r') || part.contains(u';'))
                    return std::nullopt;
            Line line;
            line.pair = name + u'=' + value;
            // Host-only cookies get the request's own host; domain cookies their domain.
            line.domain = c.domain().startsWith(u'.') ? platform::asciiHost(c.domain()).mid(1) : hostOf(url);
            line.path = c.path().isEmpty() ? u"/"_s : c.path();
            line.text = line.pair + u"; domain="_s + line.domain + u"; path="_s + line.path;
            own << line.pair;
            // Compared by the whole line, so the same pair for two domains is kept twice, while a
            // domain cookie seen from several addresses is listed once.
            if (!std::any_of(lines.cbegin(), lines.cend(), [&line](const Line &l) { return l.text == line.text; }))
                lines << line;
        }
    }
    // FFmpeg's matching, replayed for every address: it must give each exactly its own cookies.
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const QUrl &url = it.key();
        QStringList sent;
        const QString host = hostOf(url);
        const QString path = url.path().isEmpty() ? u"/"_s : url.path();
        // Plain suffix and prefix tests, looser than the rules cookies are issued under. A
        // host-only cookie of example.com also matches cdn.example.com, and a path of /a also
        // matches /ab; if the source does not give that address the cookie as well, the sets
        // differ and the answer is none.
        for (const Line &l : std::as_const(lines))
            if (host.endsWith(l.domain, Qt::CaseInsensitive) && path.startsWith(l.path, Qt::CaseInsensitive))
                sent << l.pair;
        QStringList own = it.value();
        // Sorted and stripped of repeats on both sides, so that neither the order nor a pair
        // matched through two lines counts as a difference.
        std::sort(sent.begin(), sent.end());
        sent.erase(std::unique(sent.begin(), sent.end()), sent.end());
        std::sort(own.begin(), own.end());
        own.erase(std::unique(own.begin(), own.end()), own.end());
        if (sent != own)
            return std::nullopt;
    }
    QStringList texts;
    for (const Line &l : std::as_const(lines))
        texts << l.text;
    // One Set-Cookie line per cookie, parted by line breaks, which is why a break inside a name or
    // value was refused above.
    return texts.join(u'\n');
}

// Headers for one request of our own client. They are made per address, so credentials can simply
// be left off for a foreign host, where the FFmpeg path has to give up as a whole.
platform::HttpHeaders PageStreamDownloads::requestHeaders(const QUrl &url, const OrderedHeaders &headers,
                                                          const QUrl &streamUrl, const StreamCookies &cookies)
{
    platform::HttpHeaders out;
    const bool home = platform::sameOrigin(url, streamUrl);
    for (const auto &[name, value] : headers.entries()) {
        if (name.isEmpty() || value.isEmpty() || isAcceptEncoding(name) || isCookie(name))
            continue;
        if (isCredential(name) && !home)
            continue;
        out.append({name.toUtf8(), value.toUtf8()});
    }
    // Asked for the address being fetched, not the stream's, so segments on another host get that
    // host's cookies. Without a cookie source no cookies are sent.
    if (cookies) {
        const QString cookie = cookieHeader(cookies(url));
        if (!cookie.isEmpty())
            out.append({"Cookie", cookie.toUtf8()});
    }
    return out;
}

// One id per file name, so the progress, completion and error notices of a download belong
// together, and downloads of the same name share one. fresh gives the name a new id and forgets
// the old one.
int PageStreamDownloads::noticeIdFor(const QString &fileName, bool fresh)
{
    auto it = m_noticeIds.find(fileName);
    if (it == m_noticeIds.end() || fresh)
        it = m_noticeIds.insert(fileName, m_nextNoticeId++);
    return it.value();
}

void PageStreamDownloads::showProgressNotification(const QString &fileName, int percent)
{
    platform::Notice notice;
    notice.id = noticeIdFor(fileName);
    notice.title = fileName;
    notice.body = i18n::catalogText(u"notification"_s, u"progress"_s, {{u"pct"_s, QString::number(percent)}});
    notice.progress = percent;
    notice.importance = platform::Notice::Importance::High;
    notifier().show(notice);
}

void PageStreamDownloads::showDownloadCompletedNotification(const QString &fileName)
{
    platform::Notice notice;
    notice.id = noticeIdFor(fileName);
    notice.title = fileName;
    notice.body = i18n::catalogText(u"notification"_s, u"complete_title"_s);
    notice.importance = platform::Notice::Importance::High;
    notifier().show(notice);
}

void PageStreamDownloads::showDownloadErrorNotification(const QString &fileName, const QString &error)
{
    platform::Notice notice;
    notice.id = noticeIdFor(fileName);
    notice.title = fileName;
    // error is a failure code here; the catalog text is looked up only for showing it, while the
    // record and the log keep the code.
    notice.body = Failures::shownText(error);
    notice.importance = platform::Notice::Importance::High;
    notifier().show(notice);
}

// Silent after a cancel, since a late report would bring back the notice that
// attemptHlsDashDownload has removed. The record is updated before the callback, which receives
// it.
void PageStreamDownloads::setProgress(const Job &job, int percent)
{
    if (job.cancelled())
        return;
    job.item->progress = percent;
    if (job.callbacks.onProgress)
        job.callbacks.onProgress(*job.item);
    showProgressNotification(job.item->name, percent);
}

// Returns the new folder's path, or an empty one when none could be made. The folder then belongs
// to the caller, who has to remove it on every way out.
QString PageStreamDownloads::makeTempFolder(const QString &prefix) const
{
    const platform::Result<QString> tempRoot = m_services.tempDir.read();
    if (!tempRoot)
        return {};
    const QString root = tempRoot.value();
    QDir().mkpath(root);
    // Two downloads started in the same millisecond must not share a folder.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = prefix + QString::number(QDateTime::currentMSecsSinceEpoch()) + u'_'
                             + QString::number(QRandomGenerator::global()->generate(), 16);
        QDir dir(root);
        // mkdir fails for a name that already exists, so success means the folder is ours alone.
        // The limit of 16 tries also ends the loop when the root cannot be written to at all.
        if (dir.mkdir(name))
            return dir.filePath(name);
    }
    return {};
}

// Fetches one playlist and parses it. The error is a failure code, except after a cancel, when it
// can be the cancel's reason; callers therefore look at the token before they treat it as a code.
// what only names the playlist in the log.
QCoro::Task<PageStreamDownloads::PlaylistResult>
PageStreamDownloads::loadPlaylist(QUrl url, QString what, OrderedHeaders headers, QUrl streamUrl,
                                  StreamCookies cookies, platform::CancelToken cancel)
{
    platform::HttpRequest request;
    request.url = url;
    request.headers = requestHeaders(url, headers, streamUrl, cookies);
    request.connectTimeoutMs = 30000;
    request.cancel = cancel;
    // A body past the cap is never held whole, and the whole answer has its deadline however it
    // trickles (both in the capped fetch).
    auto fetching = platform::fetchCapped(http(), request, HlsPlaylist::kMaxPlaylistBytes);
    const platform::CappedFetch fetched = co_await std::move(fetching);
    const platform::HttpResult &result = fetched.result;
    if (fetched.tooLarge) {
        // The shift by 20 turns bytes into MiB: 8 * 1024 * 1024 becomes 8.
        qCWarning(lcDownloads).noquote() << "The stream's" << what << "is larger than" << (HlsPlaylist::kMaxPlaylistBytes >> 20) << "MiB";
        co_return Failures::kStreamPlaylistTooLarge;
    }
    if (cancel.isCancelled())
        co_return cancel.reason();
    if (!result) {
        qCWarning(lcDownloads).noquote() << "Failed to download the stream's" << what << "-" << platform::redactUrlsInText(result.error().message);
        co_return Failures::codeFor(result.error());
    }
    // Only a full answer will do, whereas fetchToFile also accepts 206 for segments.
    if (result->status != 200) {
        qCWarning(lcDownloads).noquote() << "Failed to download the stream's" << what << "- HTTP" << result->status;
        co_return Failures::textForStatus(result->status);
    }
    // Read on a worker; a cancel while it reads ends the wait at once and drops what it built.
    auto parsing = platform::readOffThread(cancel, [body = result->body, url] { return parsePlaylist(body, url); });
    // Two layers: the optional is empty when the cancel ended the wait, and the result inside it
    // holds the parser's refusal.
    const std::optional<platform::Result<HlsPlaylist::Playlist, QString>> read = co_await std::move(parsing);
    if (!read)
        co_return cancel.reason();
    const platform::Result<HlsPlaylist::Playlist, QString> &parsed = *read;
    if (!parsed) {
        // The reader refuses only a playlist past its limits.
        qCWarning(lcDownloads).noquote() << "The stream's" << what << "was refused:" << parsed.error();
        co_return Failures::kStreamPlaylistTooLarge;
    }
    // Shared and const, because the job and the StreamPlaylists cache hold the same parse.
    co_return std::make_shared<const HlsPlaylist::Playlist>(parsed.value());
}

// A failed load does not fail the task: the returned object holds either top or error. Handed on
// through StreamOptions, it spares prepareHls the fetch, provided the address is the same.
QCoro::Task<StreamPlaylistsPtr> PageStreamDownloads::openPlaylists(QString url, OrderedHeaders headers,
                                                                   StreamCookies cookies, platform::CancelToken cancel)
{
    auto playlists = std::make_shared<StreamPlaylists>();
    playlists->url = QUrl(url);
    auto loading = loadPlaylist(playlists->url, u"master playlist"_s, headers, playlists->url, cookies, cancel);
    const PlaylistResult top = co_await loading;
    if (top)
        playlists->top = top.value();
    else
        playlists->error = top.error();
    co_return playlists;
}

// Runs the chain from start to end. It answers nothing to its caller: the outcome shows in the
// item, the callbacks and the notices. The arguments are taken by value because they must last
// across the waits.
QCoro::Task<void> PageStreamDownloads::attemptHlsDashDownload(QString url, QString fileName, Item item,
                                                              StreamCallbacks callbacks, OrderedHeaders headers,
                                                              StreamOptions options)
{
    auto job = std::make_shared<Job>();
    job->url = url;
    job->item = item;
    job->callbacks = callbacks;
    job->headers = headers;
    job->options = options;
    // An address that names neither an HLS nor a DASH stream leads to no media the copy can read.
    SavedPath result = failed(Failures::kNotMedia);
    if (url.contains(".m3u8"_L1) || url.contains(".mpd"_L1)) {
        // Room for the ".ts" the joined copy may take instead.
        job->fileName = storage::FileNaming::cleanName(fixStreamFileName(fileName), storage::MediaType::Video, 4);
        // A cancel can show in the result or only on the token, and either counts. It reads the
        // error, so ask it only of a result that failed.
        const auto stopped = [&job](const SavedPath &r) { return r.error().cancelled || job->cancelled(); };
        const bool hls = url.contains(".m3u8"_L1);
        // An empty path stands for "no failure so far". DASH goes on to FFmpeg with it, and HLS
        // replaces it with what prepareHls answers.
        result = QString();
        if (hls) {
            auto preparing = prepareHls(job);
            result = co_await preparing;
        }
        // A failed preparation skips FFmpeg and the fallback alike, because both need the
        // playlists it loads.
        if (result) {
            auto viaFfmpeg = downloadStreamWithFfmpeg(job);
            result = co_await viaFfmpeg;
            // Any failure but a cancel leads to the fallback, a failed save included.
            if (!result && !stopped(result)) {
                qCWarning(lcDownloads).noquote() << "FFmpeg HLS/DASH path failed:" << result.error().message
                                                 << "— falling back to manual segment downloader";
                auto fallback = hls ? downloadHlsStream(job) : downloadDashStream(job);
                result = co_await fallback;
            }
        }
    }
    // Success was already reported by completeStream, deep in the step that saved the file.
    // Failures are reported only below, once, whichever step they came from, so a failed first
    // attempt does not reach the user while the fallback still runs.
    if (result)
        co_return;
    if (result.error().cancelled || job->cancelled()) {
        // The user stopped it: the progress notice goes, and nothing is reported.
        qCInfo(lcDownloads) << "stream download cancelled:" << job->item->name;
        // The id is found through item->name, so that name has to stay the same from the first
        // notice to this one.
        notifier().remove({noticeIdFor(job->item->name)});
        co_return;
    }
    const QString error = result.error().message;
    qCWarning(lcDownloads).noquote() << "HLS/DASH download failed:" << error;
    // Set before the callback, which is handed the item and should find it marked as failed.
    item->isFailed = true;
    item->error = error;
    if (callbacks.onError)
        callbacks.onError(*item, error);
    showDownloadErrorNotification(item->name, error);
}

// Fills top, variant and media, and for sound in a playlist of its own also audio and audioMedia.
// An empty path as the answer means the download can go on, not that a file was saved.
QCoro::Task<PageStreamDownloads::SavedPath> PageStreamDownloads::prepareHls(JobPtr job)
{
    // One fetch and one parse of each playlist for the whole download, shared by every step.
    StreamPlaylistsPtr playlists = job->options.playlists;
    // Playlists opened earlier are used only when they belong to this very address; otherwise they
    // are loaded now.
    if (!playlists || playlists->url != QUrl(job->url)) {
        auto opening = openPlaylists(job->url, job->headers, job->options.cookies, job->options.cancel);
        playlists = co_await opening;
    }
    // Asked before the missing playlist is looked at: after a cancel its error can hold the
    // cancel's reason, which must not be shown as a failure.
    if (job->cancelled())
        co_return StreamError{job->options.cancel.reason(), true};
    if (!playlists->top)
        co_return failed(playlists->error.value_or(Failures::kGeneric));
    job->top = playlists->top;
    const QList<HlsPlaylist::Variant> &variants = job->top->variants;
    // Matched by v.index and not by position, because variants without a bandwidth count in the
    // numbering but are missing from the list. If variant 1 of 0, 1 and 2 gives none, index 2 sits
    // at position 1.
    for (const auto &v : variants)
        if (job->options.variantIndex && v.index == *job->options.variantIndex)
            job->variant = v;
    // Reached when no index was asked for, or when the one asked for is not in the list.
    if (!job->variant)
        job->variant = HlsPlaylist::bestVariant(variants);
    if (!job->variant) {
        // A master whose variants give no bandwidth: FFmpeg may still pick from it itself, but its
        // variant playlists are not segments, so the segment downloader has nothing to take.
        if (job->top->master)
            co_return QString();
        // A media playlist given directly: the address holds what is to be copied.
        job->media = job->top;
        co_return QString();
    }
    qCInfo(lcDownloads).noquote() << "Selected HLS stream: Bandwidth=" << job->variant->bandwidth
                                  << ", Resolution=" << job->variant->resolution;
    if (!job->variant->url.isValid()) {
        qCWarning(lcDownloads) << "The chosen variant has no valid address";
        co_return failed(Failures::kStreamPlaylistUnreadable);
    }
    auto loading = mediaPlaylist(job->variant->url, u"stream playlist"_s, job, playlists);
    const PlaylistResult media = co_await loading;
    if (job->cancelled())
        co_return StreamError{job->options.cancel.reason(), true};
    if (!media)
        co_return failed(media.error());
    job->media = media.value();

    // Set only when the sound is not inside the variant's own segments. FFmpeg then has to read
    // the master, and the segment path gets a second track.
    job->audio = HlsPlaylist::separateAudio(*job->top, *job->variant);
    if (job->audio) {
        if (!job->audio->url.isValid()) {
            qCWarning(lcDownloads) << "The variant's separate audio has no valid address";
            co_return failed(Failures::kStreamPlaylistUnreadable);
        }
        auto loadingAudio = mediaPlaylist(job->audio->url, u"audio playlist"_s, job, playlists);
        const PlaylistResult audio = co_await loadingAudio;
        if (job->cancelled())
            co_return StreamError{job->options.cancel.reason(), true};
        if (!audio)
            co_return failed(audio.error());
        job->audioMedia = audio.value();
    }
    co_return QString();
}

// A playlist once loaded is answered from playlists->media. Failures are not kept, so a later call
// for the same address fetches again.
QCoro::Task<PageStreamDownloads::PlaylistResult>
PageStreamDownloads::mediaPlaylist(QUrl url, QString what, JobPtr job, StreamPlaylistsPtr playlists)
{
    if (const auto cached = playlists->media.constFind(url); cached != playlists->media.constEnd())
        co_return *cached;
    auto loading = loadPlaylist(url, what, job->headers, QUrl(job->url), job->options.cookies, job->options.cancel);
    const PlaylistResult media = co_await loading;
    if (media)
        playlists->media.insert(url, media.value());
    co_return media;
}

// What FFmpeg reads of a stream, and every address it will fetch on the way.
struct PageStreamDownloads::FfmpegInput {
    QString input;
    std::optional<int> mapProgram;
    // ffmpegCookies and the credentials test judge exactly the addresses listed here, so whatever
    // is added to FFmpeg's input has to be added to this list as well.
    QList<QUrl> fetched;
    std::optional<double> total; // the stream's length in seconds, for the progress
};

PageStreamDownloads::FfmpegInput PageStreamDownloads::ffmpegInputOf(const Job &job)
{
    // What FFmpeg reads: the chosen variant's own playlist, so it fetches nothing we have not seen
    // (the master stays when the variant's audio lives in a playlist of its own: FFmpeg's program
    // of the variant holds both).
    FfmpegInput in{job.url, std::nullopt, {QUrl(job.url)}, std::nullopt};
    // DASH, or a master without bandwidths: no segments were read, so the stream's own address is
    // all there is to list.
    if (!job.media)
        return in;
    // A sum of 0 means the playlist gave no durations. Without a total no percentage can be worked
    // out, and the progress stays at its first value until the file is saved.
    in.total = job.media->extinfSum > 0 ? std::optional<double>(job.media->extinfSum) : std::nullopt;
    // Three cases: a variant with its sound inside is read from its own playlist, one with
    // separate sound through the master, and a media playlist given directly stays as job.url. In
    // the first the list is replaced, not extended, since FFmpeg then does not open the master.
    if (job.variant && !job.audio) {
        in.input = job.variant->url.toString();
        in.fetched = {job.variant->url};
    } else if (job.variant) {
        // Reading the master, FFmpeg may open any playlist it names, so all variants and
        // renditions are listed, not just the chosen pair.
        in.mapProgram = job.variant->index;
        for (const auto &v : job.top->variants)
            in.fetched << v.url;
        for (const auto &r : job.top->renditions)
            if (!r.url.isEmpty())
                in.fetched << r.url;
    }
    for (const auto *media : {job.media.get(), job.audioMedia.get()}) {
        if (!media)
            continue;
        for (const auto &segment : media->media.segments)
            in.fetched << segment.url;
        for (const auto &key : media->media.keys)
            in.fetched << key.uri;
        for (const auto &map : media->media.maps)
            in.fetched << map;
    }
    if (!in.total)
        qCInfo(lcDownloads) << "HLS duration probe failed (non-fatal)";
    return in;
}

// The job's progress from FFmpeg's statistics, against the stream's length in seconds.
void PageStreamDownloads::followFfmpegProgress(platform::FfmpegJob *raw, const JobPtr &job, double total, int &last)
{
    // last is held by reference and lives in downloadStreamWithFfmpeg. There it is declared before
    // the FFmpeg job, which is therefore gone first, and no signal can arrive for a variable that
    // no longer exists.
    connect(raw, &platform::FfmpegJob::progressed, this, [this, job, total, &last](const platform::FfmpegProgress &p) {
        if (p.outTimeUs < 0)
            return;
        // Microseconds are turned into seconds first: 45000000 of a 180 second stream is 45 / 180,
        // or 25 percent. The upper bound of 99 leaves 100 to completeStream. total must be above
        // 0, which the caller checks.
        const double percent = std::clamp(p.outTimeUs / 1e6 / total * 100.0, 1.0, 99.0);
        const int rounded = int(std::lround(percent));
        // FFmpeg reports far more often than the whole percentage changes, and each report would
        // mean a callback and a notice.
        if (rounded == last)
            return;
        last = rounded;
        setProgress(*job, rounded);
    });
}

// The record and notice of a stream that is saved.
void PageStreamDownloads::completeStream(const Job &job)
{
    // The record is final before the callback receives it.
    job.item->progress = 100;
    job.item->isComplete = true;
    if (job.callbacks.onComplete)
        job.callbacks.onComplete(*job.item);
    showDownloadCompletedNotification(job.item->name);
}

// Saves a finished stream's file under name and reports it done; failCode says why when the save
// fails. A cancel while it is saved ends the download as cancelled.
QCoro::Task<PageStreamDownloads::SavedPath> PageStreamDownloads::saveAndReport(JobPtr job, QString output, QString name,
                                                                               QString failCode)
{
    auto saving = save(output, name, job->options.cancel);
    const std::optional<QString> saved = co_await saving;
    // Asked before saved is looked at: save also answers none after a cancel, and that must not be
    // reported as a failed save.
    if (job->cancelled())
        co_return StreamError{job->options.cancel.reason(), true};
    if (!saved) {
        qCWarning(lcDownloads).noquote() << "The finished stream" << name << "could not be saved";
        co_return failed(failCode);
    }
    completeStream(*job);
    co_return *saved;
}

// The checks of FFmpeg's output, then its save.
QCoro::Task<PageStreamDownloads::SavedPath> PageStreamDownloads::finishFfmpegOutput(JobPtr job, platform::FfmpegResult result,
                                                                                    QString output)
{
    // Comes first because a cancelled FFmpeg also ends with a failed result, which would otherwise
    // start the fallback.
    if (job->cancelled())
        co_return StreamError{job->options.cancel.reason(), true};
    if (!result.ok()) {
        // Only the last 1000 characters are logged, as FFmpeg states the error that stopped it
        // near the end.
        QString log = result.errorText;
        if (log.size() > 1000)
            log = log.right(1000);
        qCWarning(lcDownloads).noquote() << "FFmpeg exit" << result.exitCode << "-" << platform::redactUrlsInText(log);
        co_return failed(Failures::kStreamCannotSave);
    }
    if (!QFileInfo::exists(output)) {
        qCWarning(lcDownloads) << "FFmpeg reported success but left no output file";
        co_return failed(Failures::kNoFile);
    }
    // A clean exit is not enough: a copy that found hardly any media can still leave a file with
    // little more than its header.
    if (QFileInfo(output).size() < minimumFfmpegOutputBytes()) {
        qCWarning(lcDownloads) << "FFmpeg output too small (" << QFileInfo(output).size() << "bytes), likely a failed remux";
        co_return failed(Failures::kEmpty);
    }
    auto saving = saveAndReport(job, output, job->fileName, Failures::kSaveFailed);
    const SavedPath saved = co_await saving;
    co_return saved;
}

// Has FFmpeg read the stream from the network into a temporary file, which is then checked and
// saved. Any failure here leaves the item unmarked, so the caller is free to try another way.
QCoro::Task<PageStreamDownloads::SavedPath> PageStreamDownloads::downloadStreamWithFfmpeg(JobPtr job)
{
    const FfmpegInput in = ffmpegInputOf(*job);
    // FFmpeg sends its headers to every host it reads from: cookies go per domain, credentials only
    // when every address is the stream's own origin.
    const std::optional<QString> cookies = ffmpegCookies(in.fetched, job->options.cookies);
    // True when there is nothing to protect or nothing leaves the origin. A stream with an
    // Authorization header and segments on another host fails this, and the segment downloader
    // takes over, which leaves the header off for that host.
    const bool credentialsStayHome =
        !hasCredentials(job->headers)
        || std::all_of(in.fetched.cbegin(), in.fetched.cend(), [&job](const QUrl &u) { return platform::sameOrigin(u, QUrl(job->url)); });
    // Decided before the folder is made and the first progress shown, so there is nothing to undo.
    if (!cookies || !credentialsStayHome) {
        qCInfo(lcDownloads) << "FFmpeg cannot keep this stream's cookies and credentials with their own hosts";
        co_return failed(Failures::kStreamCannotSave);
    }

    const QString folder = makeTempFolder(u"corvane_hls_"_s);
    if (folder.isEmpty()) {
        qCWarning(lcDownloads) << "Could not create a temporary folder for FFmpeg";
        co_return failed(Failures::kSaveFailed);
    }
    // FFmpeg picks the container from this name's extension.
    const QString output = QDir(folder).filePath(job->fileName);

    platform::FfmpegRequest request;
    request.arguments = ffmpegArguments(in.input, job->headers, output, in.mapProgram, *cookies);
    request.reportProgress = true;
    request.timeout = std::chrono::milliseconds::zero();
    request.idleTimeout = std::chrono::seconds(60);
    qCInfo(lcDownloads).noquote() << "FFmpeg HLS cmd: -i" << platform::redactUrlForLog(in.input) << "->" << job->fileName;

    setProgress(*job, 1);
    // Starts at the value just shown, so a first computed 1 is not reported again.
    int last = 1;
    std::unique_ptr<platform::FfmpegJob> run = ffmpeg().start(request);
    // Valid only while run owns the job, that is until the reset after the wait.
    platform::FfmpegJob *raw = run.get();
    job->options.cancel.onCancelled(raw, [raw](const QString &) { raw->cancel(); });
    if (in.total && *in.total > 0)
        followFfmpegProgress(raw, job, *in.total, last);
    const platform::FfmpegResult result = co_await raw->waitForFinished();
    // The progress connection ends with the job, so no late percentage can follow the 100 of a
    // saved stream.
    run.reset();

    auto finishing = finishFfmpegOutput(job, result, output);
    const SavedPath outcome = co_await finishing;
    // Only now, because the save reads its file from this folder.
    removeFolder(folder);
    co_return outcome;
}

// Why the tracks' segments cannot become one file (its failure's code), or none when they can.
std::optional<QString> PageStreamDownloads::unsavableTracks(const QList<SegmentTrack> &tracks)
{
    // Judged before anything is fetched, so a stream that cannot be saved costs neither a folder
    // nor a request.
    for (const SegmentTrack &track : tracks) {
        if (track.playlist.segments.isEmpty()) {
            qCWarning(lcDownloads).noquote() << "No segments found in the stream's" << (track.prefix.isEmpty() ? "playlist" : "audio playlist");
            return Failures::kStreamNoSegments;
        }
        // fetchToFile asks for whole files, so each segment of such a stream would bring the
        // complete file again.
        if (track.playlist.byteRanges) {
            qCWarning(lcDownloads) << "The stream is cut into byte ranges, which cannot be saved as one file";
            return Failures::kStreamCannotSave;
        }
        // writeLocalPlaylist writes every key out as AES-128 and relies on this test to have
        // turned away other methods, such as SAMPLE-AES.
        for (const auto &key : track.playlist.keys) {
            if (key.method != "AES-128"_L1 || !key.uri.isValid()) {
                qCWarning(lcDownloads).noquote() << "The stream is encrypted with" << key.method << "which cannot be saved";
                return Failures::kStreamEncrypted;
            }
        }
    }
    return std::nullopt;
}

// A segment download the cancel stopped: its files go.
StreamError PageStreamDownloads::stoppedIn(const Job &job, const QString &folder)
{
    removeFolder(folder);
    // The flag marks this as a cancel, which attemptHlsDashDownload ends without an error or a
    // fallback.
    return StreamError{job.options.cancel.reason(), true};
}

// Keys and initialisation sections, before any segment: without them no segment can be played.
// None when they all came; else how the download ends (its folder removed).
QCoro::Task<std::optional<PageStreamDownloads::SavedPath>>
PageStreamDownloads::fetchTrackHeads(JobPtr job, QList<SegmentTrack> tracks, QString folder, platform::CancelToken runToken)
{
    // Files are numbered by their place in the playlist's keys and maps, the same numbers the
    // segments' keyIndex and mapIndex hold, so writeLocalPlaylist can name them without a lookup
    // table.
    for (const SegmentTrack &track : std::as_const(tracks)) {
        const QDir dir(folder);
        for (int i = 0; i < track.playlist.keys.size(); ++i) {
            auto fetch = fetchToFile(track.playlist.keys[i].uri, dir.filePath(track.prefix + u"key_%1.key"_s.arg(i)),
                                     job, runToken);
            const auto error = co_await fetch;
            // The caller's cancel is asked first, since a fetch it stopped also comes back with an
            // error.
            if (job->cancelled())
                co_return stoppedIn(*job, folder);
            if (error) {
                qCWarning(lcDownloads) << "Failed to download the stream's key";
                removeFolder(folder);
                co_return failed(*error);
            }
        }
        for (int i = 0; i < track.playlist.maps.size(); ++i) {
            auto fetch = fetchToFile(track.playlist.maps[i], dir.filePath(track.prefix + u"init_%1.mp4"_s.arg(i)), job,
                                     runToken);
            const auto error = co_await fetch;
            if (job->cancelled())
                co_return stoppedIn(*job, folder);
            if (error) {
                qCWarning(lcDownloads) << "Failed to download the stream's initialisation section";
                removeFolder(folder);
                co_return failed(*error);
            }
        }
    }
    co_return std::nullopt;
}

// The tracks' segments by six workers, side by side so audio and video arrive at the same pace.
QCoro::Task<std::shared_ptr<PageStreamDownloads::SegmentRun>>
PageStreamDownloads::fetchSegments(JobPtr job, QList<SegmentTrack> tracks, QString folder, platform::CancelToken runToken)
{
    auto run = std::make_shared<SegmentRun>();
    run->job = job;
    run->tracks = tracks;
    run->folder = folder;
    run->token = runToken;
    qsizetype longest = 0;
    for (const SegmentTrack &track : std::as_const(tracks))
        longest = std::max(longest, track.playlist.segments.size());
    // Takes one segment of each track in turn. Three video and two audio segments give (0,0),
    // (1,0), (0,1), (1,1), (0,2): the shorter track drops out once it is used up.
    for (int i = 0; i < longest; ++i)
        for (int t = 0; t < tracks.size(); ++t)
            if (i < tracks[t].playlist.segments.size())
                run->items.append({t, i});
    const int count = int(run->items.size());
    // Sized before the workers start, because they set their flags by index.
    run->arrived = QList<bool>(count, false);
    std::vector<QCoro::Task<void>> workers;
    // A QCoro task runs from the moment it is made, so the workers fetch side by side although
    // they are awaited one after the other below.
    for (int i = 0; i < std::min(6, count); ++i)
        workers.push_back(segmentWorker(run));
    // Every worker is waited for, also after one failed; only then are open requests cancelled.
    for (auto &w : workers)
        co_await w;
    co_return run;
}

// Notes in each track the segments that came; false when too few of a track's did.
bool PageStreamDownloads::takeArrived(const SegmentRun &run, QList<SegmentTrack> &tracks)
{
    for (int i = 0; i < int(run.items.size()); ++i)
        if (run.arrived[i])
            tracks[run.items[i].first].arrived << run.items[i].second;
    for (SegmentTrack &track : tracks) {
        // Both ways of joining walk this list from front to back, so it has to be in playing
        // order.
        std::sort(track.arrived.begin(), track.arrived.end());
        // Judged track by track, where the workers' limit counts all tracks together. With 400
        // video segments complete and 40 of 100 audio segments lost, the run goes on, as 40 of 500
        // is under its limit, but 60 is less than 70 and the stream is refused here.
        if (track.arrived.size() < 0.7 * track.playlist.segments.size())
            return false;
    }
    return true;
}

// Joins the segments that came into one file and saves it.
QCoro::Task<PageStreamDownloads::SavedPath> PageStreamDownloads::finishSegments(JobPtr job, QList<SegmentTrack> tracks,
                                                                                QString folder)
{
    auto assemble = assembleSegments(folder, tracks, job->fileName, job->options.cancel);
    SavedPath assembled = co_await assemble;
    if (job->cancelled())
        co_return stoppedIn(*job, folder);
    if (!assembled) {
        removeFolder(folder);
        co_return assembled;
    }
    const QString output = assembled.value();
    const qint64 size = QFileInfo(output).size();
    if (size < minimumJoinedBytes()) {
        qCWarning(lcDownloads) << "The joined stream is too small:" << size << "bytes";
        removeFolder(folder);
        co_return failed(Failures::kMergeEmpty);
    }
    // Named after the file that was made and not after job->fileName, because a join without
    // FFmpeg can end in .ts.
    auto saving = saveAndReport(job, output, QFileInfo(output).fileName(), Failures::kSaveFailed);
    const SavedPath saved = co_await saving;
    removeFolder(folder);
    co_return saved;
}

// The way without FFmpeg on the network: keys, initialisation sections and segments are fetched by
// our own client, then joined from disk. fetchTrackHeads and finishSegments remove the folder
// themselves when they end the download; the failures found in between remove it here.
QCoro::Task<PageStreamDownloads::SavedPath> PageStreamDownloads::downloadHlsStream(JobPtr job)
{
    if (!job->media) {
        qCWarning(lcDownloads) << "The stream's master playlist gives none of its variants a bandwidth, so none can be chosen";
        co_return failed(Failures::kStreamCannotSave);
    }
    // The variant's track has to stay first and without a prefix: assembleSegments takes the
    // picture from the first input and the sound from the second, and the plain join looks for
    // names without a prefix.
    QList<SegmentTrack> tracks{SegmentTrack{job->media->media, QString(), {}}};
    // A variant whose sound is a rendition of its own: without it the file would be silent.
    if (job->audioMedia)
        tracks << SegmentTrack{job->audioMedia->media, u"audio_"_s, {}};
    if (const auto unsavable = unsavableTracks(tracks))
        co_return failed(*unsavable);

    const QString folder = makeTempFolder(u"corvane_hls_"_s);
    if (folder.isEmpty()) {
        qCWarning(lcDownloads) << "Could not create a temporary folder for the segments";
        co_return failed(Failures::kSaveFailed);
    }
    setProgress(*job, 1);

    // The run's token: the caller's cancel stops it too.
    platform::CancelToken runToken;
    job->options.cancel.onCancelled(this, [runToken](const QString &reason) mutable { runToken.cancel(reason); });
    auto heads = fetchTrackHeads(job, tracks, folder, runToken);
    const std::optional<SavedPath> ended = co_await heads;
    // A value here is how the download ended, with the folder already gone; none means go on.
    if (ended)
        co_return *ended;

    auto fetching = fetchSegments(job, tracks, folder, runToken);
    const std::shared_ptr<SegmentRun> run = co_await fetching;
    if (job->cancelled())
        co_return stoppedIn(*job, folder);
    // Tested before the arrived segments are counted, as the workers stopped early and left items
    // untried.
    if (run->fatal) {
        runToken.cancel(u"HLS download cancelled"_s);
        removeFolder(folder);
        co_return failed(*run->fatal);
    }
    if (!takeArrived(*run, tracks)) {
        qCWarning(lcDownloads) << "Failed to download enough segments";
        removeFolder(folder);
        co_return failed(Failures::kStreamPartsFailed);
    }
    auto finishing = finishSegments(job, tracks, folder);
    const SavedPath saved = co_await finishing;
    co_return saved;
}

// The saved file's path, or none for a missing saver, a failed save and a cancel alike. The caller
// tells a cancel apart by its token.
QCoro::Task<std::optional<QString>> PageStreamDownloads::save(QString path, QString name, platform::CancelToken cancel)
{
    if (!m_services.saver || cancel.isCancelled())
        co_return std::nullopt;
    // The saver is made ready on first use, not when the download starts.
    if (!m_services.saver->isReady()) {
        auto init = m_services.saver->initialize();
        co_await init;
    }
    auto saving = m_services.saver->saveFile(path, name, false);
    const std::optional<QString> saved = co_await saving;
    if (saved && cancel.isCancelled()) {
        // Cancelled while the copy ran: the user does not want the file.
        QFile::remove(*saved);
        co_return std::nullopt;
    }
    co_return saved;
}

// None means the file is in place; otherwise the failure code of the last attempt. Any failure but
// a cancel is tried again, bad statuses such as 404 included, up to three attempts in all.
QCoro::Task<std::optional<QString>> PageStreamDownloads::fetchToFile(QUrl source, QString target, JobPtr job,
                                                                     platform::CancelToken token)
{
    QString lastError;
    QString lastCode;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        platform::HttpRequest request;
        request.url = source;
        // Built anew for each attempt, so the cookies are those of the moment.
        request.headers = requestHeaders(source, job->headers, QUrl(job->url), job->options.cookies);
        request.connectTimeoutMs = 0;
        request.idleTimeoutMs = 30000;
        request.maxRedirects = 5;
        request.saveToFile = target;
        request.cancel = token;
        auto fetching = http().fetch(request);
        const platform::HttpResult result = co_await fetching;
        if (!result && result.error().code == platform::HttpError::Code::Cancelled)
            co_return Failures::codeFor(result.error());
        if (!result) {
            lastError = result.error().message;
            lastCode = Failures::codeFor(result.error());
        } else if (result->status != 200 && result->status != 206) {
            lastError = u"Failed to download segment: %1"_s.arg(result->status);
            lastCode = Failures::textForStatus(result->status);
        } else if (QFileInfo(target).size() <= 0) {
            // An empty file fails even with a good status, or it would count as an arrived segment
            // and leave an unnoticed gap.
            lastError = u"Segment file is empty"_s;
            lastCode = Failures::kEmpty;
        } else {
            co_return std::nullopt;
        }
        // What a failed attempt wrote, perhaps an error page, must not remain under a segment's
        // name.
        QFile::remove(target);
        qCWarning(lcDownloads).noquote() << "Error downloading" << QFileInfo(target).fileName() << "(attempt"
                                         << attempt << "):" << platform::redactUrlsInText(lastError);
        if (token.isCancelled())
            co_return lastCode;
        // One second after the first failure and two after the second; after the third there is
        // nothing left to wait for.
        if (attempt < 3) {
            ClockDelay pause(attempt * 1000, this, token);
            co_await pause;
        }
    }
    co_return lastCode;
}

// Takes items until none is left or the run has failed. A lost segment does not stop it: its flag
// stays false, and takeArrived later decides whether the gaps are acceptable.
QCoro::Task<void> PageStreamDownloads::segmentWorker(std::shared_ptr<SegmentRun> run)
{
    const int count = int(run->items.size());
    while (!run->fatal && run->next < count) {
        const int item = run->next++;
        const auto [track, index] = run->items[item];
        auto fetch = fetchToFile(run->tracks[track].playlist.segments[index].url, run->segmentFile(item), run->job,
                                 run->token);
        const auto error = co_await fetch;
        // After a cancel the item counts neither as arrived nor as failed, so a stopped run does
        // not look like one with too many losses.
        if (run->token.isCancelled())
            co_return;
        if (!error) {
            run->arrived[item] = true;
            ++run->completed;
            // 100 is kept for the saved file.
            const int percent = std::clamp(int(std::lround(run->completed * 100.0 / count)), 1, 99);
            // With 400 items one percent stands for four segments, so unchanged values are dropped
            // here.
            if (percent != run->job->item->progress)
                setProgress(*run->job, percent);
            continue;
        }
        ++run->failed;
        qCWarning(lcDownloads) << "Permanently failed to download segment" << index << "of track" << track
                               << "after 3 attempts";
        // Of 100 items 30 may be lost, and the 31st ends the run. With three or fewer items the
        // first loss does.
        if (run->failed > 0.3 * count) {
            qCWarning(lcDownloads) << "Too many segments failed to download";
            run->fatal = Failures::kStreamPartsFailed;
            co_return;
        }
    }
}

namespace {

// A playlist of our own over the files of one track, so FFmpeg can decrypt, apply the
// initialisation sections and remux without touching the network. Its path, or empty.
QString writeLocalPlaylist(const QDir &dir, const QString &prefix, const HlsPlaylist::MediaPlaylist &playlist,
                           const QList<int> &arrived, const QString &segmentExt)
{
    const qint64 mediaSequence = playlist.mediaSequence;
    QString local = u"#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-PLAYLIST-TYPE:VOD\n"_s;
    // HLS wants a whole number of seconds here, rounded up: 5.5 becomes 6. The lower bound turns a
    // missing value into 1.
    local += u"#EXT-X-TARGETDURATION:%1\n"_s.arg(std::max(1, int(std::ceil(playlist.targetDuration))));
    local += u"#EXT-X-MEDIA-SEQUENCE:%1\n"_s.arg(mediaSequence);
    int currentMap = -1;
    for (const int index : arrived) {
        const auto &segment = playlist.segments[index];
        // An initialisation section stays in force for the segments after it, so it is named again
        // only when it changes.
        if (segment.mapIndex >= 0 && segment.mapIndex != currentMap) {
            currentMap = segment.mapIndex;
            local += u"#EXT-X-MAP:URI=\"%1\"\n"_s.arg(dir.filePath(prefix + u"init_%1.mp4"_s.arg(currentMap)));
        }
        if (segment.keyIndex >= 0) {
            // With a media sequence of 100, the segment at index 5 gets the IV for 105,
            // hexadecimal 69, however many segments before it are missing.
            const auto &key = playlist.keys[segment.keyIndex];
            // The IV is written out: a left-out segment must not shift the implicit one.
            const QString iv = key.iv.isEmpty() ? ivHex(mediaSequence + index) : key.iv;
            local += u"#EXT-X-KEY:METHOD=AES-128,URI=\"%1\",IV=%2\n"_s
                         .arg(dir.filePath(prefix + u"key_%1.key"_s.arg(segment.keyIndex)), iv);
        } else if (!playlist.keys.isEmpty()) {
            // A key stays in force until the next key tag, so a clear segment after an encrypted
            // one would be decrypted into noise without this.
            local += u"#EXT-X-KEY:METHOD=NONE\n"_s;
        }
        // A segment without a duration is written as one second long, since every entry needs a
        // length.
        local += u"#EXTINF:%1,\n%2\n"_s.arg(segment.duration > 0 ? segment.duration : 1.0)
                     .arg(dir.filePath(prefix + u"segment_%1%2"_s.arg(index).arg(segmentExt)));
    }
    local += u"#EXT-X-ENDLIST\n"_s;
    const QString path = dir.filePath(prefix + u"local.m3u8"_s);
    QSaveFile file(path);
    // QSaveFile puts the file in place only on commit, so a failed write leaves no half playlist
    // behind.
    if (!file.open(QIODevice::WriteOnly) || file.write(local.toUtf8()) < 0 || !file.commit())
        return {};
    return path;
}

} // namespace

// Joins the files in the folder into one, with FFmpeg if it is there, else by appending them,
// which works only for a single clear track. The path it returns lies in the same folder, so it
// has to be saved before the folder goes; removing the folder is left to the caller.
QCoro::Task<PageStreamDownloads::SavedPath> PageStreamDownloads::assembleSegments(QString folder,
                                                                                  QList<SegmentTrack> tracks,
                                                                                  QString fileName,
                                                                                  platform::CancelToken cancel)
{
    const QDir dir(folder);
    const bool separateAudio = tracks.size() > 1;
    QStringList inputs;
    for (const SegmentTrack &track : std::as_const(tracks)) {
        const QString local = writeLocalPlaylist(dir, track.prefix, track.playlist, track.arrived, track.segmentExt());
        if (local.isEmpty()) {
            qCWarning(lcDownloads) << "Could not write the stream's own playlist";
            co_return failed(Failures::kSaveFailed);
        }
        inputs << local;
    }

    // A name with another extension keeps it and gets .mp4 added, so talk.mkv is joined as
    // talk.mkv.mp4.
    const QString mp4 = dir.filePath(fileName.endsWith(".mp4"_L1, Qt::CaseInsensitive) ? fileName
                                                                                       : fileName + u".mp4"_s);
    if (ffmpeg().isAvailable()) {
        platform::FfmpegRequest request;
        // Our own playlists name only the files above, so only those extensions are allowed.
        for (const QString &input : std::as_const(inputs))
            request.arguments << u"-allowed_extensions"_s << u"ts,m4s,mp4,key"_s << u"-protocol_whitelist"_s
                              << u"file,crypto"_s << u"-i"_s << input;
        // The video of the variant and the sound of its rendition; a missing one fails the join.
        if (separateAudio)
            request.arguments << u"-map"_s << u"0:v"_s << u"-map"_s << u"1:a"_s;
        request.arguments << u"-c"_s << u"copy"_s << u"-bsf:a"_s << u"aac_adtstoasc"_s << u"-movflags"_s
                          << u"+faststart"_s << u"-y"_s << mp4;
        request.timeout = std::chrono::minutes(30);
        std::unique_ptr<platform::FfmpegJob> job = ffmpeg().start(request);
        platform::FfmpegJob *raw = job.get();
        cancel.onCancelled(raw, [raw](const QString &) { raw->cancel(); });
        const platform::FfmpegResult run = co_await raw->waitForFinished();
        job.reset();
        // Asked before the result, because a stopped FFmpeg must not lead on to the plain join.
        if (cancel.isCancelled())
            co_return StreamError{cancel.reason(), true};
        if (run.ok() && QFileInfo(mp4).size() > 0)
            co_return mp4;
        qCWarning(lcDownloads).noquote() << "Remuxing the joined stream failed:" << run.errorText.right(300);
        // The plain join below may write its own output under the same name.
        QFile::remove(mp4);
    }
    // Appending files can carry on one track but cannot interleave two, so without a working
    // FFmpeg the download ends here.
    if (separateAudio) {
        qCWarning(lcDownloads) << (ffmpeg().isAvailable() ? "The stream's video and its separate audio could not be joined"
                                                          : "The stream's audio is a separate playlist, and joining it to the video needs FFmpeg");
        co_return failed(Failures::kStreamJoinFailed);
    }
    const SegmentTrack &track = tracks.first();
    const bool fragmented = !track.playlist.maps.isEmpty();
    // The segments lie on disk as they were fetched, still encrypted, and FFmpeg is the only one
    // here that decrypts them.
    if (track.playlist.encrypted()) {
        qCWarning(lcDownloads) << "Without FFmpeg the encrypted stream cannot be turned into a playable file";
        co_return failed(Failures::kStreamEncrypted);
    }

    // Without FFmpeg: the segments' own container. Fragmented MP4 plays once its initialisation
    // section leads; MPEG-TS keeps its own extension rather than pretending to be MP4.
    const QString joined = fragmented ? mp4 : dir.filePath(storage::FileNaming::baseNameOf(mp4) + u".ts"_s);
    QFile out(joined);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(lcDownloads) << "Could not write the joined stream";
        co_return failed(Failures::kSaveFailed);
    }
    int currentMap = -1;
    // Copies one file to the end of the output and holds just that one in memory, not the whole
    // stream.
    auto append = [&out](const QString &path) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        return out.write(in.readAll()) >= 0;
    };
    for (const int index : track.arrived) {
        const auto &segment = track.playlist.segments[index];
        // Written ahead of the first segment that needs it, and again when a later segment names
        // another, because fragments cannot be decoded without their own section.
        if (segment.mapIndex >= 0 && segment.mapIndex != currentMap) {
            currentMap = segment.mapIndex;
            if (!append(dir.filePath(u"init_%1.mp4"_s.arg(currentMap)))) {
                qCWarning(lcDownloads) << "Could not read the stream's initialisation section";
                co_return failed(Failures::kSaveFailed);
            }
        }
        append(dir.filePath(u"segment_%1%2"_s.arg(index).arg(track.segmentExt())));
    }
    // Closed before the path is returned, so buffered data is written out and finishSegments
    // measures the full size.
    out.close();
    co_return joined;
}

// Reached after FFmpeg has already failed once on this stream. There is no segment downloader for
// DASH, so FFmpeg gets a second run before the platform's own downloader is asked.
QCoro::Task<PageStreamDownloads::SavedPath> PageStreamDownloads::downloadDashStream(JobPtr job)
{
    auto again = downloadStreamWithFfmpeg(job);
    SavedPath second = co_await again;
    // A cancel ends it here as well, or the platform call would start for a download nobody waits
    // for.
    if (second || second.error().cancelled || job->cancelled())
        co_return second;
    qCWarning(lcDownloads).noquote() << "DASH ffmpeg path failed:" << second.error().message << "— using native fallback";
    auto dedicated = downloadUsingDedicatedDownloader(job);
    co_return co_await dedicated;
}

QCoro::Task<PageStreamDownloads::SavedPath> PageStreamDownloads::downloadUsingDedicatedDownloader(JobPtr job)
{
    // Refers into job, which this coroutine keeps alive across the wait.
    const Item &item = job->item;
    item->progress = 1;
    if (job->callbacks.onProgress)
        job->callbacks.onProgress(*item);
    // Gives the name a new id, so the notices from here on are separate from those of the FFmpeg
    // runs. It has to come before the next line, which looks the id up.
    noticeIdFor(item->name, true);
    showProgressNotification(item->name, 1);
    // Nothing on this platform serves the downloader channel; a host that does answers here.
    const QVariantMap arguments{{u"url"_s, job->url}, {u"filename"_s, job->fileName}, {u"format"_s, u"best"_s}, {u"includeSubtitles"_s, false}};
    auto calling = channels::ChannelRegistry::instance().call(kDownloaderChannel, u"downloadWithSpecialDownloader"_s,
                                                              arguments);
    const channels::MethodReply reply = co_await calling;
    QString error;
    if (reply.kind == channels::MethodReply::Kind::NotImplemented)
        error = u"MissingPluginException(No implementation found for method downloadWithSpecialDownloader on "
                "channel %1)"_s.arg(kDownloaderChannel);
    else if (reply.kind == channels::MethodReply::Kind::Error)
        error = reply.message;
    else
        error = u"The platform downloader is not supported here"_s;
    qCWarning(lcDownloads).noquote() << "Special downloader error:" << error;
    co_return failed(Failures::kStreamCannotSave);
}

} // namespace corvane::downloads
