/*
 * Fetches a video, an audio track or an image into a temporary file, checks that media came, gives
 * it a name whose extension fits its bytes and hands it to the saver. downloadVideo() takes the
 * direct audio path when the description lists audio formats. Otherwise it probes the link, tries
 * a fetch in parts and falls back to one connection; downloadImage() uses one connection from the
 * start. Failures of these fetches come back as result maps holding a code, while fetchVideoUrl()
 * throws. Both entry points put a new token in m_current, which is what cancelDownload() cancels.
 */
#include "downloads/downloadservice.h"

#include "downloads/failures.h"
#include "downloads/logging.h"
#include "downloads/segmenteddownloader.h"
#include "downloads/services.h"
#include "downloads/storagefilesaver.h"
#include "downloads/transferutil.h"

#include "platform/cappedfetch.h"
#include "platform/clockwait.h"
#include "platform/logging.h"
#include "platform/offthreadread.h"
#include "platform/paths.h"
#include "platform/servicehosts.h"
#include "storage/contentdisposition.h"
#include "storage/filenaming.h"
#include "downloads/contenttypes.h"
#include "storage/filetypesniffer.h"
#include "storage/storageservice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>
#include <QDateTime>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace corvane::downloads {

namespace {

// Endings a name may keep before the fetch in downloadWithOptionalExtraction(). A name with
// another ending, such as "clip.php", gets ".mp4" or ".m4a" appended. Entries carry the dot and
// are in lower case because they are compared with what extensionOf() returns.
const QStringList kKnownExtensions{u".mp4"_s, u".m4v"_s, u".mov"_s, u".webm"_s, u".mkv"_s, u".avi"_s, u".ts"_s, u".m4a"_s,
                                   u".mp3"_s, u".aac"_s, u".opus"_s, u".weba"_s, u".wav"_s, u".flac"_s, u".ogg"_s, u".jpg"_s,
                                   u".jpeg"_s, u".png"_s, u".gif"_s, u".webp"_s, u".heic"_s, u".heif"_s};
// Applied to an audio-only name before any byte has come; another ending is replaced by ".m4a".
// The longer list below is applied after the fetch, when the bytes have had their say.
const QStringList kAudioNameExtensions{u".m4a"_s, u".mp3"_s, u".aac"_s, u".opus"_s};
// Audio a file may hold as it came (the bytes said so): kept under its own extension.
const QStringList kAudioFileExtensions{u".m4a"_s, u".mp3"_s, u".aac"_s, u".opus"_s, u".ogg"_s, u".flac"_s, u".wav"_s, u".weba"_s};
// An audio-only download whose final name has one of these endings goes through the audio
// extractor; other files are saved as they came.
const QStringList kVideoContainers{u".mp4"_s, u".mov"_s, u".mkv"_s, u".webm"_s, u".ts"_s, u".avi"_s};
// Held without the dot, unlike the lists above: downloadImage() cuts the dot off before it looks
// here.
const QStringList kImageExtensions{u"jpg"_s, u"jpeg"_s, u"png"_s, u"gif"_s, u"webp"_s};
// Tries in all, the first included. The pauses between them grow with the attempt number: 2000,
// 4000, then 6000.
constexpr int kAttempts = 4;

// ".ext" in lower case, or empty.
QString extensionOf(const QString &name)
{
    // A dot at the start or the end makes no extension: ".hidden" and "clip." both give an empty
    // string, while "a.tar.GZ" gives ".gz".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot).toLower();
}

// Not the exact complement of extensionOf(): "clip." has no extension there but still loses its
// dot here, so appending ".mp4" gives "clip.mp4" and not "clip..mp4". ".hidden" stays whole.
QString baseOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? name : name.left(dot);
}

// The eight hex digits before the UUID's first dash, so no dash gets into the names built from it.
QString shortUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).left(8); }

// The extension of a fetched file: what its bytes are, else what the server's type says, else the
// one its name already has. The same order as the download queue's.
QString extensionByBytes(const QString &path, const QString &serverType, const QString &nameExtension)
{
    // A match of type Document says nothing about which media this is, so it is passed over and
    // the server's type gets its turn. The sniffer gives its extension without a dot, which is
    // added here.
    if (const auto sniffed = storage::FileTypeSniffer::sniffFile(path);
        sniffed && sniffed->type != storage::MediaType::Document && !sniffed->extension.isEmpty())
        return u'.' + sniffed->extension.toLower();
    // An empty string stands for a missing header and is passed on as no type at all. After a
    // fetch in parts by downloadAudioDirect() that is the case, and the name's own extension is
    // the last resort.
    if (const auto typed = ContentTypes::extensionFromContentType(serverType.isEmpty() ? std::nullopt : std::optional(serverType)))
        return *typed;
    return nameExtension;
}

// One plain component, by the storage's one policy for every saved name.
QString safeComponent(const QString &name, storage::MediaType kind = storage::MediaType::Document)
{
    return storage::FileNaming::cleanName(name, kind);
}

// A temporary file's name for a name: a prefix of its own, and room for it within the bytes a
// name may take.
QString prefixedComponent(const QString &prefix, const QString &name)
{
    // The prefix is measured in UTF-8 bytes, not in characters: eight hex digits and an underscore
    // set nine bytes aside.
    return prefix + storage::FileNaming::fitName(storage::FileNaming::clean(name), storage::FileNaming::utf8Size(prefix));
}

// A failed result: its message is the failure's code (Failures), worded where a screen shows it.
QVariantMap failedResult(const QString &code, bool cancelled = false)
{
    return {{u"success"_s, false}, {u"message"_s, code}, {u"cancelled"_s, cancelled}};
}

// The cancelled flag is what lets a caller tell a stop by the user from a failure, as success is
// false in both.
QVariantMap cancelledResult()
{
    return failedResult(Failures::ofCatalog(u"quick_download"_s, u"toast_download_cancelled"_s), true);
}

// Takes an empty path or a file that is already gone, so callers can clean up without tracking
// what was created. extractAndSave() relies on this when nothing was extracted.
void tryDelete(const QString &path)
{
    if (!path.isEmpty() && QFileInfo::exists(path))
        QFile::remove(path);
}

// A description without "headers" gives an empty list, since a missing value converts to an empty
// map.
platform::HttpHeaders headersOf(const QVariantMap &description)
{
    platform::HttpHeaders headers;
    const QVariantMap given = description.value(u"headers"_s).toMap();
    for (auto it = given.cbegin(); it != given.cend(); ++it)
        headers.emplaceBack(it.key().toUtf8(), it.value().toString().toUtf8());
    return headers;
}

// Progress of the image and fast audio transfers: a report when the transfer completes, 150 ms
// after the last one, or when the fraction has grown by a hundredth.
std::function<void(qint64, qint64)> throttled(const DownloadService::Progress &progress)
{
    // Holds the time and the fraction of the last report. It is shared because std::function
    // copies its callable, and the copies must count from the same report. A time of -1 means
    // nothing was reported yet, so the first call with a known total goes through.
    auto last = std::make_shared<std::pair<qint64, double>>(-1, -1.0);
    return [progress, last](qint64 received, qint64 total) {
        // Without a known total there is no fraction to report, and a total of zero would divide
        // by zero.
        if (total <= 0)
            return;
        const double fraction = double(received) / double(total);
        const qint64 now = platform::Clock::instance().nowMs();
        // After a report of 0.200 at 1000 ms, a call at 1050 ms with 0.205 is dropped, one with
        // 0.211 goes out for its growth, and one at 1150 ms goes out for its age. The first test
        // lets the final report through however soon it comes.
        if (received >= total || last->first < 0 || now - last->first >= 150 || fraction - last->second >= 0.01) {
            *last = {now, fraction};
            progress(fraction);
        }
    };
}

// An answer that says it is text or JSON and does not begin like an image is an error or sign-in
// page, not the picture asked for.
bool isNotAnImage(const QString &contentType, const QString &path)
{
    const QString type = contentType.toLower();
    QFile file(path);
    // A file that is missing, unreadable or empty counts as no image, so the caller needs no check
    // of its own for these.
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return true;
    const QByteArray head = file.read(512);
    // Tested before the declared type, so a page sent as image/jpeg is refused as well.
    if (storage::FileTypeSniffer::isPageOrPlaylist(head))
        return true;
    // Any other type is accepted without a known signature, and so is a missing one. This keeps
    // picture formats that sniffMediaType() does not recognise as images.
    if (!type.startsWith(u"text/"_s) && !type.startsWith(u"application/json"_s))
        return false;
    // A picture mislabelled as text/plain is still kept when its first bytes are those of an
    // image.
    return DownloadService::sniffMediaType(head.left(12)) != u"image"_s;
}

// A failure the same request meets again, so it is not tried again: a request refused before it
// went (no http(s) address, a header it cannot carry), a redirect loop or a step down to http, or a
// 4xx answer other than 408 (the server timed out) and 429 (asked to come back later).
bool failsEveryTime(const platform::HttpError &error)
{
    using Code = platform::HttpError::Code;
    if (error.code == Code::InvalidRequest || error.code == Code::TooManyRedirects || error.code == Code::InsecureRedirect)
        return true;
    // An error that carries no HTTP status, or a 5xx such as 503, gives false here, so the retry
    // loops try it again.
    return error.status >= 400 && error.status < 500 && error.status != 408 && error.status != 429;
}

// A body that ended before its Content-Length: the connection closed mid-way, and Qt does not
// always say so. A compressed body's length says nothing about the file.
std::optional<platform::HttpError> shortBodyError(const platform::HttpResponse &response, const QString &path)
{
    const QByteArray encoding = response.header("content-encoding").trimmed().toLower();
    if (response.status == 206) {
        // A part where the whole file was asked for: kept only when the part is the whole.
        const qint64 size = QFileInfo(path).size();
        const auto &range = response.contentRange;
        // "bytes 0-999/1000" with 1000 bytes on disk is the whole file and passes; "bytes
        // 0-499/1000" with 500 bytes does not. A negative total leaves nothing to compare with, so
        // such a part is refused.
        if (range && range->first == 0 && range->total >= 0 && size == range->total)
            return std::nullopt;
        qCWarning(lcDownloads) << "[QD] part of the file in place of the whole:" << size << "bytes,"
                               << response.header("content-range");
        // The error keeps status 206, which failsEveryTime() does not count as final, so a retry
        // loop asks for the file again.
        return platform::HttpError{platform::HttpError::Code::Network, u"The server sent only part of the file"_s,
                                   response.status, size};
    }
    // Without a stated length, or with a compressed body, the size on disk cannot be compared with
    // the header, so the body is taken as complete.
    if (response.status != 200 || response.contentLength < 0 || !(encoding.isEmpty() || encoding == "identity"))
        return std::nullopt;
    const qint64 size = QFileInfo(path).size();
    // Just a shorter file is an error: 900 bytes of 1000 fail, while 1000 or more pass.
    if (size >= response.contentLength)
        return std::nullopt;
    qCWarning(lcDownloads) << "[QD] short body:" << size << "of" << response.contentLength << "bytes";
    return platform::HttpError{platform::HttpError::Code::Network, u"Connection closed before the download completed"_s,
                               response.status, size};
}

// Whether an answer that left no file fails at once, or is left to the media check that follows.
enum class MissingFile { fails,
                         // Chosen by downloadAudioDirect(): isMediaBody() cannot open a missing
                         // file and ends the download as not media, without another try.
                         // fetchOverOneConnection() chooses the other value, which makes a missing
                         // file a failed attempt that may be repeated.
                         judgedLater };

// How an answer over one connection becomes a failed attempt: the request's own error, an HTTP
// error status, no file where one must be, or a body shorter than the answer promised.
std::optional<platform::HttpError> answerError(const platform::HttpResult &result, const QString &path, MissingFile missing)
{
    // Has to come first, as the lines below read the response, which exists only when the request
    // succeeded.
    if (!result)
        return result.error();
    // An answer of 404 is a successful transfer to the HTTP client, and its error page may already
    // be in the file. It becomes an error here, with the status kept so that failsEveryTime() can
    // judge it; the callers delete the file.
    if (result->status >= 400)
        return platform::HttpError{platform::HttpError::Code::Network, u"HTTP "_s + QString::number(result->status),
                                   result->status, 0};
    if (missing == MissingFile::fails && !QFileInfo::exists(path))
        return platform::HttpError{platform::HttpError::Code::File, u"File missing after download"_s, 0, 0};
    return shortBodyError(*result, path);
}

// A media save keeps only a body that can be media: not a page (by its type or its first bytes), not
// an HLS playlist, not nothing.
bool isMediaBody(const QString &path, const QString &contentType)
{
    // Cuts off parameters before the comparison: "text/html; charset=utf-8" becomes "text/html".
    const QString type = contentType.section(u';', 0, 0).trimmed().toLower();
    if (type == u"text/html"_s || type == u"application/xhtml+xml"_s)
        return false;
    // A missing file fails to open and so counts as no media, which the judgedLater case of
    // answerError() depends on.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    return !storage::FileTypeSniffer::isPageOrPlaylist(file.read(512));
}

// The one kind of failure for which fetchOverOneConnection() turns to the relay: the name could
// not be resolved from here, so another host is asked to fetch the link.
bool isHostLookupFailure(const platform::HttpError &error) { return error.code == platform::HttpError::Code::HostNotFound; }

} // namespace

QUrl DownloadService::defaultApiBase() { return QUrl(u"https://api.corvane.app/api"_s); }

DownloadService::DownloadService(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_http(std::make_unique<platform::HttpClient>())
{
    // fetchVideoUrl() and the relay retry look their addresses up under these two names, so the
    // defaults are set before either can run.
    auto &hosts = platform::ServiceHosts::instance();
    hosts.setDefault(QString::fromLatin1(kApiService), defaultApiBase());
    hosts.setDefault(QString::fromLatin1(kRelayService), QUrl(u"https://relay.corvane.app"_s));
}

DownloadService::~DownloadService() = default;

QString DownloadService::tempPathFor(const QString &name) const
{
    // A folder given in the options wins, then the platform's temporary root, then the system's
    // temporary folder.
    QString dir = m_options.tempDir;
    if (dir.isEmpty())
        dir = platform::Paths::instance().tempRoot().valueOr(QDir::tempPath());
    // Each transfer its own file, also when two transfers carry the same name.
    return QDir(dir).filePath(prefixedComponent(shortUuid() + u"_"_s, name));
}

// Every request goes through here: the log lines around it, and the one message it rewrites.
QCoro::Task<platform::HttpResult> DownloadService::send(platform::HttpRequest request, qint64 maxBytes, bool *tooLarge)
{
    const QUrl url = request.url;
    // Extra log lines are written just for links whose path holds this text; other requests pass
    // through without them.
    const bool traced = url.path().contains(u"/proxy-download"_s);
    const QString platformName = QUrlQuery(url).queryItemValue(u"platform"_s);
    const qint64 started = platform::Clock::instance().nowMs();
    if (traced) {
        qCInfo(lcDownloads).noquote() << u"[QD] "_s + QString(51, QChar(0x2500));
        qCInfo(lcDownloads).noquote() << "[QD]" << request.method << (platformName.isEmpty() ? u"?"_s : platformName)
                                      << platform::redactUrlForLog(url)
                                      << "range" << (request.rangeStart >= 0 ? QString::number(request.rangeStart) : u"(none)"_s);
    }
    platform::HttpResult result;
    // A positive limit chooses the capped fetch. With zero the body is read without a limit of
    // this class.
    if (maxBytes > 0) {
        auto fetching = platform::fetchCapped(*m_http, request, maxBytes);
        platform::CappedFetch fetched = co_await std::move(fetching);
        // Written on the capped path alone, so a caller that reads the flag must set it to false
        // beforehand, as fetchVideoUrl() does.
        if (tooLarge)
            *tooLarge = fetched.tooLarge;
        result = std::move(fetched.result);
    } else {
        result = co_await m_http->fetch(request);
    }
    const qint64 elapsed = platform::Clock::instance().nowMs() - started;
    if (traced) {
        if (result)
            qCInfo(lcDownloads).noquote() << "[QD] status" << result->status << platformName << elapsed << "ms"
                                          << result->header("content-type") << (result->contentLength >= 0 ? QString::number(result->contentLength) : u"?"_s);
        else
            qCInfo(lcDownloads).noquote() << "[QD] error" << int(result.error().code) << platformName << elapsed << "ms"
                                          << result.error().message << result.error().status;
    }
    // Replaces the message on a copy and keeps the code and status, so callers can still tell what
    // kind of failure it was.
    if (!result && result.error().code == platform::HttpError::Code::ConnectTimeout) {
        platform::HttpError error = result.error();
        error.message = Failures::shownText(Failures::kTimedOut);
        co_return platform::HttpResult(error);
    }
    co_return result;
}

// What the quick downloader is handed of the extraction service's answer: its link, the name to
// save under, the title, the formats and the media items (read on the thread pool).
QVariantMap DownloadService::describedAnswer(const platform::HttpResult &result)
{
    const QJsonObject d = extractionData(result);
    const QString url = d.value(u"url"_s).toString();
    QVariantMap description;
    description.insert(u"url"_s, url);
    // The title wins over the answer's file name, and the link is used when neither is a string.
    // Whatever non-empty name results counts later as named by the caller, so probedName() will
    // not replace it with the server's. An empty title still wins and leaves the name open.
    QString filename;
    if (d.value(u"title"_s).isString())
        filename = d.value(u"title"_s).toString();
    else if (d.value(u"filename"_s).isString())
        filename = d.value(u"filename"_s).toString();
    else
        filename = extractOriginalFilename(url, false, std::nullopt);
    description.insert(u"filename"_s, filename);
    description.insert(u"title"_s, d.value(u"title"_s).toVariant());
    description.insert(u"thumbnail"_s, d.value(u"thumbnail"_s).toVariant());
    // A key that is absent or null is left out altogether. That matters for audioFormats, because
    // downloadVideo() decides by the presence of the key and not by its content.
    for (const char *key : {"allFormats", "formats", "audioFormats", "selectedQuality", "isImageSlideshow", "audio", "headers"}) {
        const QJsonValue value = d.value(QString::fromLatin1(key));
        if (!value.isUndefined() && !value.isNull())
            description.insert(QString::fromLatin1(key), value.toVariant());
    }
    const QJsonArray items = d.value(u"mediaItems"_s).toArray();
    if (!items.isEmpty())
        description.insert(u"mediaItems"_s, keptMediaItems(items));
    return description;
}

QCoro::Task<QVariantMap> DownloadService::fetchVideoUrl(QString pageLink, QMap<QString, QString> cookies, platform::CancelToken cancel)
{
    // The log gets the names of the cookies, not their values, and the link goes through the
    // redaction for logs.
    qCInfo(lcDownloads).noquote() << "[QD] extraction for" << platform::redactUrlForLog(pageLink)
                                  << (cookies.isEmpty() ? QString() : u"cookies for "_s + cookies.keys().join(u", "_s));
    QJsonObject body{{u"url"_s, pageLink}, {u"audioOnly"_s, false}};
    if (!cookies.isEmpty()) {
        QJsonObject jar;
        for (auto it = cookies.cbegin(); it != cookies.cend(); ++it)
            jar.insert(it.key(), it.value());
        body.insert(u"cookies"_s, jar);
    }
    platform::HttpRequest request;
    request.url = platform::ServiceHosts::instance().url(QString::fromLatin1(kApiService), u"download"_s);
    request.method = "POST";
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    request.connectTimeoutMs = 30000;
    // 1800000 ms is 30 minutes, against 30 seconds for connecting: a server that stays silent
    // while it works on the link is waited for, while one that cannot be reached is given up soon.
    request.idleTimeoutMs = 1800000;
    request.cancel = cancel;
    bool tooLarge = false;
    platform::HttpResult result = co_await send(request, kMaxAnswerBytes, &tooLarge);
    // Checked before the answer is read, since a body over the limit is not to be parsed as an
    // answer.
    if (tooLarge)
        throw ExtractionError(u"Invalid answer from the extraction service"_s);
    // The result is moved into the lambda, so it lives as long as the reading on the other thread.
    // The lambda captures no service object, so describedAnswer() has to stay static and keep off
    // the members.
    auto reading = platform::readOffThread(cancel, [result = std::move(result)] { return describedAnswer(result); });
    std::optional<QVariantMap> description = co_await std::move(reading);
    // No value means the reading was given up after a cancel. It is thrown because this method has
    // no failure map to return.
    if (!description)
        throw ExtractionError(u"Request was cancelled."_s);
    QVariantMap answer = std::move(*description);
    co_return answer;
}

namespace {

// The file name the link's last path segment gives, when it gives one (not "download", "v1" ...).
std::optional<QString> nameFromLink(const QString &link)
{
    const QUrl url(link);
    if (!url.isValid())
        return std::nullopt;
    // A link that ends in a slash has an empty last segment; the fallback check below then turns
    // it away.
    QString segment = url.path().section(u'/', -1);
    // path() holds no query, but it is decoded, so an escaped question mark shows up here as a
    // plain one: "clip.mp4%3Fx=1" gives "clip.mp4".
    if (const qsizetype q = segment.indexOf(u'?'); q >= 0)
        segment = segment.left(q);
    // Nothing usable left gives the policy's own fallback, which is no name of the link's.
    if (storage::FileNaming::clean(segment) == storage::FileNaming::fallbackName(storage::MediaType::Document))
        return std::nullopt;
    const QString cleaned = safeComponent(segment);
    static const QSet<QString> generic{u"v2"_s, u"v1"_s, u"download"_s, u"media"_s, u"proxy"_s, u"dl"_s, u"get"_s};
    // The base is looked up as well as the whole, so "download.mp4" is refused just like
    // "download". Names under three characters, such as "a1", are refused too.
    if (generic.contains(cleaned.toLower()) || generic.contains(baseOf(cleaned).toLower()) || cleaned.size() < 3)
        return std::nullopt;
    return cleaned;
}

} // namespace

QString DownloadService::extractOriginalFilename(const QString &link, bool audio, const std::optional<QString> &title)
{
    if (const std::optional<QString> named = nameFromLink(link)) {
        const QString cleaned = *named;
        const QString extension = extensionOf(cleaned);
        // Without the audio flag an extension the link already has is kept, even ".jpg"; a bare
        // "clip" becomes "clip.mp4".
        if (!audio)
            return extension.isEmpty() ? cleaned + u".mp4"_s : cleaned;
        static const QStringList audioExtensions{u".m4a"_s, u".mp3"_s, u".aac"_s, u".opus"_s, u".wav"_s};
        // "clip.mp3" keeps its name, while "clip.mp4" becomes "clip.m4a".
        return audioExtensions.contains(extension) ? cleaned : baseOf(cleaned) + u".m4a"_s;
    }
    if (title && !title->isEmpty())
        return storage::FileNaming::named(*title, audio ? u"m4a"_s : u"mp4"_s,
                                          audio ? storage::MediaType::Audio : storage::MediaType::Video)
            .fileName();
    // Reached when neither the link nor a title gives a name. The random part keeps such downloads
    // from sharing one name.
    return (audio ? u"audio_"_s : u"video_"_s) + shortUuid() + (audio ? u".m4a"_s : u".mp4"_s);
}

std::optional<QVariantMap> DownloadService::selectOptimalAudioFormat(const QVariantList &formats)
{
    if (formats.isEmpty())
        return std::nullopt;
    // The wanted extension is the outer loop, so preference beats the order of the list: from opus
    // followed by mp3, the mp3 is taken. Among formats with the same extension the first wins.
    for (const char *wanted : {"m4a", "aac", "mp3", "opus"})
        for (const QVariant &format : formats)
            if (format.toMap().value(u"extension"_s).toString().toLower() == QLatin1StringView(wanted))
                return format.toMap();
    qCInfo(lcDownloads) << "[QD] no preferred audio format, taking the first";
    return formats.first().toMap();
}

std::optional<QString> DownloadService::sniffMediaType(const QByteArray &head)
{
    if (head.size() < 4)
        return std::nullopt;
    // RIFF is a container that WAV and AVI use as well, so the tag at offset 8 has to say WEBP.
    // That test needs twelve bytes, the others here fewer.
    if (head.startsWith("\xFF\xD8\xFF") || head.startsWith("\x89PNG") || head.startsWith("GIF8")
        || (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP"))
        return u"image"_s;
    // In the ISO media format a box starts with a four-byte size and then its type, so the tag
    // stands at offset 4.
    if (head.size() >= 8 && head.mid(4, 4) == "ftyp")
        return u"video"_s;
    if (head.startsWith("\x1A\x45\xDF\xA3"))
        return u"video"_s;
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> DownloadService::detectMediaType(QString link)
{
    platform::HttpRequest head;
    head.url = QUrl(link);
    head.method = "HEAD";
    head.idleTimeoutMs = 8000;
    const platform::HttpResult probed = co_await send(head);
    // A failed probe, or a type such as application/octet-stream, does not settle the question;
    // both go on to the first bytes.
    if (probed) {
        const QString type = QString::fromLatin1(probed->header("content-type")).toLower();
        if (type.startsWith(u"video/"_s)) {
            qCInfo(lcDownloads) << "[QD] media type by Content-Type: video";
            co_return u"video"_s;
        }
        if (type.startsWith(u"image/"_s)) {
            qCInfo(lcDownloads) << "[QD] media type by Content-Type: image";
            co_return u"image"_s;
        }
    }
    // The first twelve bytes, and no more even when the range is ignored.
    platform::HttpRequest first;
    first.url = QUrl(link);
    first.rangeStart = 0;
    first.rangeEnd = 11;
    first.idleTimeoutMs = 10000;
    // Started directly instead of through send(), because the transfer has to be stopped from its
    // own progress signal.
    std::unique_ptr<platform::HttpTransfer> transfer(m_http->start(first));
    QByteArray bytes;
    QObject::connect(transfer.get(), &platform::HttpTransfer::progress, transfer.get(), [&transfer, &bytes](qint64, qint64) {
        // The bytes are copied out before the cancel, which ends the transfer and may turn its
        // result into an error. A server that ignores the range is thus stopped once twelve bytes
        // are here.
        if (transfer->response().body.size() >= 12) {
            bytes = transfer->response().body.left(12);
            transfer->cancel(u"enough"_s);
        }
    });
    const platform::HttpResult result = co_await transfer->waitForFinished();
    // Covers a body that ended with fewer than twelve bytes or without a progress signal. Just a
    // 2xx answer counts, so the text of an error page is not sniffed.
    if (bytes.isEmpty() && result && result->status >= 200 && result->status < 300)
        bytes = result->body.left(12);
    const std::optional<QString> sniffed = sniffMediaType(bytes);
    qCInfo(lcDownloads) << "[QD] media type by first bytes:" << sniffed.value_or(u"none"_s);
    co_return sniffed;
}

void DownloadService::cancelDownload()
{
    // Reaches the download started last, as each start puts its own token here. Before the first
    // download there is no token, and a second call after a cancel does nothing.
    if (m_current && !m_current->isCancelled()) {
        m_current->cancel(u"Download cancelled by user"_s);
        qCInfo(lcDownloads) << "[QD] download cancelled by user";
    }
}

QCoro::Task<bool> DownloadService::trySegmentedFetch(Progress progress, QString path, QString link,
                                                     platform::HttpHeaders headers, platform::CancelToken token,
                                                     double progressScale)
{
    // False tells the caller to fetch over one connection, true that the file is at path. A cancel
    // is thrown instead, so it cannot be mistaken for a reason to try again.
    if (!link.startsWith(u"http"_s))
        co_return false;
    // The callback is named first: GCC 12 destroys a lambda made inside a co_await expression twice,
    // and with it the caller's callback that it holds.
    const auto onBytes = [progress, progressScale](qint64 received, qint64 total) {
        // With a scale of 0.6, half of the bytes report 0.3, which leaves the rest of the bar to
        // the extraction. An unknown total reports nothing.
        if (total > 0)
            progress(double(received) / double(total) * progressScale);
    };
    auto fetching = SegmentedDownloader::download(link, path, *m_http, token, onBytes, headers);
    const auto outcome = co_await fetching;
    // The fetch ran without an error, yet its value may still be false, which sends the caller to
    // one connection.
    if (outcome)
        co_return *outcome;
    // The token is asked as well as the error, since a cancel can surface as another kind of
    // failure. Without this a stopped download would start again over one connection.
    if (outcome.error().isCancelled() || token.isCancelled())
        throw platform::HttpError{platform::HttpError::Code::Cancelled, token.reason(), 0, 0};
    qCInfo(lcDownloads).noquote() << u"[QD·Seg] parallel fetch failed, using single connection: "_s + outcome.error().toString();
    co_return false;
}

QCoro::Task<QVariantMap> DownloadService::save(QString source, QString name, bool audio, QString method, Progress progress)
{
    IFileSaver *saver = m_options.saver.get();
    // The saver is set up on first use, and later saves skip this step.
    if (!saver->isReady())
        co_await saver->initialize();
    qCInfo(lcDownloads) << "[QD] saving" << QFileInfo(source).size() << "bytes as" << name;
    const std::optional<QString> saved = co_await saver->saveFile(source, name, audio);
    // The source file is left where it is; each caller deletes its temporary file after either
    // outcome.
    if (!saved)
        co_return failedResult(Failures::kSaveFailed);
    progress(1.0);
    // The name the file was saved under (a clash gives another), so every screen shows the same.
    co_return QVariantMap{{u"success"_s, true},
                          {u"filePath"_s, *saved},
                          {u"fileName"_s, QFileInfo(*saved).fileName()},
                          {u"fileSize"_s, QFileInfo(*saved).size()},
                          {u"method"_s, method}};
}

QCoro::Task<QVariantMap> DownloadService::downloadVideo(QVariant description, bool audioOnly, Progress progress)
{
    // A new token for each run, so a cancel of an earlier download does not stop this one. The
    // copy in m_current must share its state with this one, as the methods below watch this one.
    const platform::CancelToken token;
    m_current = token;
    // Calling an empty std::function throws, so it is replaced once here and the methods below can
    // report without checking.
    if (!progress)
        progress = [](double) {};
    if (description.typeId() != QMetaType::QVariantMap)
        co_return failedResult(Failures::kNoFile);
    const QVariantMap map = description.toMap();
    // The presence of the key chooses the direct path, which fetches an audio file as it is and
    // needs no extractor.
    if (audioOnly && map.contains(u"audioFormats"_s)) {
        QString title = map.value(u"title"_s).toString();
        if (title.isEmpty())
            title = map.value(u"filename"_s).toString();
        co_return co_await downloadAudioDirect(map.value(u"audioFormats"_s).toList(),
                                               title.isEmpty() ? std::nullopt : std::optional(title), progress,
                                               headersOf(map), token);
    }
    auto run = downloadWithOptionalExtraction(map, audioOnly, progress, token);
    co_return co_await run;
}

QCoro::Task<QVariantMap> DownloadService::downloadWithOptionalExtraction(QVariantMap description, bool audioOnly,
                                                                         Progress progress, platform::CancelToken token)
{
    // The quality the user picked goes before the general link. When none was picked, the
    // conversions give an empty string and the next lines take over.
    QString link = description.value(u"selectedQuality"_s).toMap().value(u"url"_s).toString();
    if (link.isEmpty())
        link = description.value(u"url"_s).toString();
    if (link.isEmpty())
        co_return failedResult(Failures::kNoFile);
    const platform::HttpHeaders headers = headersOf(description);
    // Remembered before the name is filled in, because probedName() lets the server rename the
    // file only when the caller gave no name.
    const bool explicitName = !description.value(u"filename"_s).toString().isEmpty();
    QString name = explicitName ? description.value(u"filename"_s).toString()
                                : extractOriginalFilename(link, audioOnly,
                                                          description.value(u"title"_s).toString().isEmpty()
                                                              ? std::nullopt
                                                              : std::optional(description.value(u"title"_s).toString()));
    // An audio-only "clip.mp4" starts out as "clip.m4a". The type from the probe and then the
    // bytes can still change that, which is how a video is recognised for extraction later.
    if (audioOnly && !kAudioNameExtensions.contains(extensionOf(name)))
        name = baseOf(name) + u".m4a"_s;

    // Asks for the headers alone, to settle the name before the fetch. A failed probe does not end
    // the download: the name is kept and the file is asked for all the same.
    platform::HttpRequest head;
    head.url = QUrl(link);
    head.method = "HEAD";
    head.headers = headers;
    head.idleTimeoutMs = 10000;
    head.cancel = token;
    const platform::HttpResult probed = co_await send(head);
    const storage::MediaType kind = audioOnly ? storage::MediaType::Audio : storage::MediaType::Video;
    name = safeComponent(probedName(safeComponent(name, kind), explicitName, probed), kind);
    // Appends instead of replacing, since an unknown ending may be part of the title: "Part
    // 1.final" becomes "Part 1.final.mp4".
    if (!kKnownExtensions.contains(extensionOf(name)))
        name = safeComponent(name + (audioOnly ? u".m4a"_s : u".mp4"_s), kind);
    // Built from the provisional name. The extension found later changes only the name the file is
    // saved under, not this path.
    const QString temp = tempPathFor(name);
    // The type of the bytes that came: the probe's, or the answer's that brought them.
    QString answeredType = probed ? QString::fromLatin1(probed->header("content-type")) : QString();

    bool fetched = false;
    try {
        // An audio-only download gives 0.6 of the bar to the fetch and the rest to extraction and
        // saving.
        auto fetch = trySegmentedFetch(progress, temp, link, headers, token, audioOnly ? 0.6 : 1.0);
        fetched = co_await fetch;
    } catch (const platform::HttpError &) {
        // trySegmentedFetch() reports ordinary failures as false and throws for a cancel, so what
        // lands here is answered as cancelled. Parts already written are removed.
        tryDelete(temp);
        co_return cancelledResult();
    }
    if (!fetched) {
        auto single = fetchOverOneConnection(link, headers, temp, audioOnly, progress, token);
        const DirectFetch got = co_await single;
        if (got.end)
            co_return *got.end;
        // The type that came with the bytes replaces the one from the probe, as a server may
        // answer the two requests differently. After a fetch in parts the probe's type stays in
        // use.
        if (got.answeredType)
            answeredType = *got.answeredType;
    }

    // Has to stand before the naming below, which would otherwise give an error page a media
    // extension and save it.
    if (!isMediaBody(temp, answeredType)) {
        qCWarning(lcDownloads) << "[QD] the answer is no media file:" << answeredType << QFileInfo(temp).size() << "bytes";
        tryDelete(temp);
        co_return failedResult(Failures::kNotMedia);
    }
    // The extension the bytes say, over the server's type and the link's.
    name = safeComponent(baseOf(name) + extensionByBytes(temp, answeredType, extensionOf(name)), kind);
    auto finishing = extractAndSave(temp, name, audioOnly, progress, token);
    co_return co_await finishing;
}

// The name a direct download gets from the answer to its probe: the server's own file name unless
// the caller named the file, and the extension its type says.
QString DownloadService::probedName(QString name, bool explicitName, const platform::HttpResult &probed)
{
    if (probed) {
        if (!explicitName) {
            // A name that keeps nothing usable ("...") names nothing.
            if (const auto sent = storage::ContentDisposition::filename(headerText(probed->header("content-disposition")));
                sent && storage::FileNaming::clean(*sent) != storage::FileNaming::fallbackName(storage::MediaType::Document))
                name = safeComponent(*sent);
        }
        // The server's type over the link's extension (the bytes, once here, have the last word).
        const QString type = QString::fromLatin1(probed->header("content-type")).trimmed();
        // Gives nothing for a missing or unknown type, and the name then keeps the extension it
        // has.
        const auto given = ContentTypes::extensionFromContentType(type.isEmpty() ? std::nullopt : std::optional(type));
        // Just media types may change the extension, so a probe answered with text/html or
        // application/octet-stream leaves it alone.
        const bool media = type.startsWith(u"video/"_s, Qt::CaseInsensitive) || type.startsWith(u"audio/"_s, Qt::CaseInsensitive)
                           || type.startsWith(u"image/"_s, Qt::CaseInsensitive);
        // "clip.mp4" with a type of video/webm becomes "clip.webm".
        if (given && media && extensionOf(name) != *given)
            name = baseOf(name) + *given;
    } else {
        qCInfo(lcDownloads) << "[QD] HEAD failed, name kept:" << probed.error().message;
    }
    return name;
}

// The file over one connection, when six parts did not suit: kAttempts tries (a failed host lookup
// once more through the relay). An end when it ended the download, else the answer's type.
QCoro::Task<DownloadService::DirectFetch> DownloadService::fetchOverOneConnection(QString link, platform::HttpHeaders headers,
                                                                                  QString temp, bool audioOnly,
                                                                                  Progress progress,
                                                                                  platform::CancelToken token)
{
    const double scale = audioOnly ? 0.6 : 1.0;
    bool relayed = false;
    QString current = link;
    // The counter is raised at the end of the body and not here, so the change to the relay does
    // not use up a try: at most five requests go out.
    for (int attempt = 1; attempt <= kAttempts;) {
        platform::HttpRequest request;
        request.url = QUrl(current);
        request.headers = headers;
        request.idleTimeoutMs = 1800000;
        request.connectTimeoutMs = 30000;
        request.saveToFile = temp;
        request.cancel = token;
        std::unique_ptr<platform::HttpTransfer> transfer(m_http->start(request));
        QObject::connect(transfer.get(), &platform::HttpTransfer::progress, transfer.get(),
                         [progress, scale](qint64 received, qint64 total) {
                             if (total > 0)
                                 progress(double(received) / double(total) * scale);
                         });
        platform::HttpResult result = co_await transfer->waitForFinished();
        const std::optional<platform::HttpError> error = answerError(result, temp, MissingFile::fails);
        if (!error) {
            const QString answeredType = QString::fromLatin1(result->header("content-type"));
            const qint64 size = QFileInfo(temp).size();
            // A file this small is merely logged, with its first 200 bytes as a hint. Whether it
            // is media is decided by isMediaBody() in the caller.
            if (size < 1024) {
                QFile small(temp);
                small.open(QIODevice::ReadOnly);
                qCWarning(lcDownloads) << "[QD] small download:" << QString::fromUtf8(small.read(200));
            }
            co_return DirectFetch{std::nullopt, answeredType};
        }
        // Comes before the retry rules, so that a stopped transfer is not taken for a failed
        // attempt and started again.
        if (error->code == platform::HttpError::Code::Cancelled || token.isCancelled()) {
            tryDelete(temp);
            co_return DirectFetch{cancelledResult(), {}};
        }
        // Happens once at most: the flag stays set, and a later lookup failure counts as an
        // ordinary failed attempt.
        if (!relayed && isHostLookupFailure(*error) && current.startsWith(u"http"_s)) {
            relayed = true;
            // The link is percent-encoded so that its own query stays inside the url parameter:
            // "?a=1&b=2" travels as "%3Fa%3D1%26b%3D2".
            current = platform::ServiceHosts::instance().url(QString::fromLatin1(kRelayService), u"proxy"_s).toString()
                      + u"?url="_s + QString::fromLatin1(QUrl::toPercentEncoding(link)) + u"&platform=instagram"_s;
            tryDelete(temp);
            progress(0.0);
            qCInfo(lcDownloads) << "[QD] host lookup failed, retrying through the relay";
            platform::ClockDelay pause(400, this, token);
            co_await pause;
            // A cancel may have come during the pause. The temporary file was deleted before it,
            // so nothing is left to clean up.
            if (token.isCancelled())
                co_return DirectFetch{cancelledResult(), {}};
            continue; // the same attempt again
        }
        // The last try and an error that would come back both end here, the second without the
        // pauses a retry would cost.
        if (attempt == kAttempts || failsEveryTime(*error)) {
            tryDelete(temp);
            qCWarning(lcDownloads) << "[QD] the download failed:" << error->message;
            co_return DirectFetch{failedResult(Failures::codeFor(*error)), {}};
        }
        // Each try starts without the remains of the last one, which answerError() could otherwise
        // measure as the new file. The bar goes back to zero with it.
        tryDelete(temp);
        progress(0.0);
        qCInfo(lcDownloads) << "[QD] attempt" << attempt << (relayed ? "through the relay" : "") << "failed:" << error->message;
        platform::ClockDelay pause(attempt * 2000, this, token);
        co_await pause;
        if (token.isCancelled())
            co_return DirectFetch{cancelledResult(), {}};
        ++attempt;
    }
    // The fourth attempt returns from inside the loop whatever happens, so this line just gives
    // the coroutine a return at its end.
    co_return DirectFetch{};
}

// What comes of the fetched file: the audio of a video when only the audio was asked for, then the
// save into the product's folder. temp, and any extracted file, are gone afterwards.
QCoro::Task<QVariantMap> DownloadService::extractAndSave(QString temp, QString name, bool audioOnly, Progress progress,
                                                         platform::CancelToken token)
{
    QString source = temp;
    QString extracted;
    // The extension was set from the bytes by then, so a link that delivered audio straight away
    // skips the extractor and is saved as it came.
    if (audioOnly && kVideoContainers.contains(extensionOf(name))) {
        // The extractor is a callback set from outside. Without one the video is dropped, not
        // saved in place of the audio that was asked for.
        if (!m_extractAudio) {
            qCWarning(lcDownloads) << "[QD] no audio extractor is set: the audio-only download cannot finish";
            tryDelete(temp);
            co_return failedResult(Failures::kGeneric);
        }
        progress(0.65);
        // Placed beside the video under a random prefix of its own, so the two files cannot share
        // a path even when their names match.
        extracted = QFileInfo(temp).dir().filePath(prefixedComponent(shortUuid() + u"_"_s, baseOf(name) + u".m4a"_s));
        // Maps the extractor's 0 to 1 onto 0.65 to 0.95, between the fetch and the save: 0.5 is
        // shown as 0.80.
        const auto onExtract = [progress](double p, const QString &) { progress(0.65 + 0.3 * p); };
        auto extracting = m_extractAudio(temp, onExtract, extracted, token);
        const auto output = co_await extracting;
        // Asked before the output is looked at, because the extractor may have finished or left a
        // partial file although the user stopped it.
        if (token.isCancelled()) {
            // Stopped while it extracted: neither the video nor any part of the audio is saved.
            tryDelete(temp);
            tryDelete(extracted);
            co_return cancelledResult();
        }
        // An output of 1024 bytes or less is treated as no usable audio, and the video is kept
        // instead.
        if (output && QFileInfo(*output).size() > 1024) {
            progress(0.96);
            source = *output;
            name = baseOf(name) + u".m4a"_s;
        } else if (!output && !QFileInfo::exists(temp)) {
            // The extractor failed and the video is gone as well, so there is nothing to fall back
            // on and the download fails.
            tryDelete(extracted);
            qCWarning(lcDownloads) << "[QD] audio extraction failed:" << output.error().message;
            co_return failedResult(Failures::kGeneric);
        } else {
            // The video is saved under its own extension, so its name still tells what the file
            // holds.
            qCInfo(lcDownloads) << "[QD] extraction gave nothing usable, keeping the original";
            const QString extension = extensionOf(name);
            name = baseOf(name) + (extension.isEmpty() ? u".mp4"_s : extension);
        }
    } else if (audioOnly && !kAudioFileExtensions.contains(extensionOf(name))) {
        // Neither a listed video container nor a listed audio file: the name gets ".m4a", so an
        // audio-only save ends with an audio extension.
        name = baseOf(name) + u".m4a"_s;
    }
    auto saving = save(source, name, audioOnly, audioOnly ? u"extraction"_s : u"direct_video"_s, progress);
    const QVariantMap saved = co_await saving;
    // Must wait for the save to finish, which reads from one of these two files. Both go,
    // whichever of them was saved and whether or not the save worked.
    tryDelete(temp);
    tryDelete(extracted);
    co_return saved;
}

QCoro::Task<QVariantMap> DownloadService::downloadAudioDirect(QVariantList formats, std::optional<QString> title,
                                                              Progress progress, platform::HttpHeaders headers,
                                                              platform::CancelToken token)
{
    const std::optional<QVariantMap> format = selectOptimalAudioFormat(formats);
    if (!format)
        co_return failedResult(Failures::kNoFile);
    const QString link = format->value(u"url"_s).toString();
    // A format that names no extension is taken as m4a until the bytes are here.
    const QString extension = format->value(u"extension"_s, u"m4a"_s).toString();
    const QString name = storage::FileNaming::named(title ? *title : u"audio_"_s + shortUuid(), extension, storage::MediaType::Audio).fileName();
    const QString temp = tempPathFor(name);
    // Filled by the single connection alone. After a fetch in parts it stays empty, so the checks
    // below go by the bytes and then by the format's extension.
    QString answeredType;
    try {
        bool fetched = false;
        try {
            auto fetch = trySegmentedFetch(progress, temp, link, headers, token);
            fetched = co_await fetch;
        } catch (const platform::HttpError &) {
            tryDelete(temp);
            co_return cancelledResult();
        }
        if (fetched) {
            progress(1.0);
        } else {
            // Has no end condition of its own: it is left by the break on success or by a return,
            // at the latest on attempt kAttempts.
            for (int attempt = 1;; ++attempt) {
                platform::HttpRequest request;
                request.url = QUrl(link);
                request.headers = headers;
                request.idleTimeoutMs = 1800000;
                request.saveToFile = temp;
                request.cancel = token;
                std::unique_ptr<platform::HttpTransfer> transfer(m_http->start(request));
                QObject::connect(transfer.get(), &platform::HttpTransfer::progress, transfer.get(), throttled(progress));
                const platform::HttpResult result = co_await transfer->waitForFinished();
                const std::optional<platform::HttpError> error = answerError(result, temp, MissingFile::judgedLater);
                if (!error) {
                    answeredType = QString::fromLatin1(result->header("content-type"));
                    break;
                }
                if (error->code == platform::HttpError::Code::Cancelled || token.isCancelled()) {
                    tryDelete(temp);
                    co_return cancelledResult();
                }
                // Done before the retry decision, so the failure, the cancel during the pause and
                // the next try all start from a removed file.
                tryDelete(temp);
                if (attempt == kAttempts || failsEveryTime(*error)) {
                    qCWarning(lcDownloads) << "[QD] the audio download failed:" << error->message;
                    co_return failedResult(Failures::codeFor(*error));
                }
                platform::ClockDelay pause(attempt * 2000, this, token);
                co_await pause;
                if (token.isCancelled())
                    co_return cancelledResult();
            }
        }
        // Also catches an answer that left no file, which answerError() was told to leave for this
        // check.
        if (!isMediaBody(temp, answeredType)) {
            qCWarning(lcDownloads) << "[QD] the audio answer is no media file:" << answeredType;
            tryDelete(temp);
            co_return failedResult(Failures::kNotMedia);
        }
        // The extension the bytes say, over the server's type and the format's.
        const QString saveAs = safeComponent(baseOf(name) + extensionByBytes(temp, answeredType, extensionOf(name)));
        auto saving = save(temp, saveAs, true, u"direct_audio"_s, progress);
        const QVariantMap saved = co_await saving;
        tryDelete(temp);
        co_return saved;
    } catch (const std::exception &error) {
        // Turns an exception from any step above, the save included, into a failed result, so the
        // caller gets a map and the temporary file does not stay behind.
        tryDelete(temp);
        qCWarning(lcDownloads) << "[QD] direct download failed:" << error.what();
        co_return failedResult(Failures::kGeneric);
    }
}

QCoro::Task<QVariantMap> DownloadService::downloadImage(QString link, int index, Progress progress, QString title)
{
    const platform::CancelToken token;
    m_current = token;
    if (!progress)
        progress = [](double) {};
    QString extension = u".jpg"_s;
    const QUrl url(link);
    if (url.isValid()) {
        // mid(1) drops the dot to match the list. A link ending in ".php", or without an
        // extension, keeps ".jpg" as a provisional choice.
        const QString own = extensionOf(url.path().section(u'/', -1)).mid(1);
        if (kImageExtensions.contains(own))
            extension = u'.' + own;
    }
    // The link's own name before the page's title; the server's, when it sends one, before both.
    const std::optional<QString> linkName = nameFromLink(link);
    // The index counts from zero and the name from one, so the first picture of "Trip" is
    // "Trip_1". With neither a link name nor a title, the current time in milliseconds tells the
    // files apart.
    QString base = linkName          ? baseOf(*linkName)
                   : title.isEmpty() ? u"image_"_s + QString::number(QDateTime::currentMSecsSinceEpoch())
                                     : title + u"_"_s + QString::number(index + 1);
    const QString temp = tempPathFor(storage::FileNaming::named(base, extension, storage::MediaType::Image).fileName());
    platform::HttpRequest request;
    request.url = url;
    request.idleTimeoutMs = 1800000;
    request.saveToFile = temp;
    request.cancel = token;
    std::unique_ptr<platform::HttpTransfer> transfer(m_http->start(request));
    QObject::connect(transfer.get(), &platform::HttpTransfer::progress, transfer.get(), throttled(progress));
    const platform::HttpResult result = co_await transfer->waitForFinished();
    // Both tests are needed, since an error status arrives as a successful transfer. There is no
    // second try here: the first failure is final.
    if (!result || result->status >= 400) {
        tryDelete(temp);
        if (!result && result.error().code == platform::HttpError::Code::Cancelled)
            co_return cancelledResult();
        if (!result)
            qCWarning(lcDownloads) << "[QD] the image download failed:" << result.error().message;
        // A refused request is described by its HTTP status, a transfer that broke by its error.
        co_return failedResult(result ? Failures::textForStatus(result->status) : Failures::codeFor(result.error()));
    }
    // Must come in addition to the image test: a picture cut off half-way still begins with the
    // right bytes and would pass it.
    if (const auto cut = shortBodyError(*result, temp)) {
        tryDelete(temp);
        co_return failedResult(Failures::codeFor(*cut));
    }
    const QString type = QString::fromLatin1(result->header("content-type"));
    if (isNotAnImage(type, temp)) {
        qCWarning(lcDownloads) << "[QD] image link answered with" << type;
        tryDelete(temp);
        co_return failedResult(Failures::kNotMedia);
    }
    // The server's name loses its extension, because the bytes choose it below: "photo.png" that
    // holds a JPEG is not saved as PNG.
    if (const auto sent = storage::ContentDisposition::filename(headerText(result->header("content-disposition"))))
        base = baseOf(*sent);
    // The extension the bytes say, over the server's type and the link's.
    const QString name = safeComponent(base + extensionByBytes(temp, type, extension), storage::MediaType::Image);
    auto saving = save(temp, name, false, u"direct_image"_s, progress);
    const QVariantMap saved = co_await saving;
    // The saved file is a separate one by now, so the temporary file goes whether or not the save
    // worked.
    tryDelete(temp);
    co_return saved;
}

} // namespace corvane::downloads
