#include "downloads/transferutil.h"

#include "downloads/contenttypes.h"
#include "downloads/failures.h"
#include "downloads/logging.h"

#include "storage/filetypesniffer.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QThreadPool>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace corvane::downloads {

using platform::CancelToken;
using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResult;
using platform::HttpTransfer;

std::optional<double> SpeedSample::update(qint64 nowMs, qint64 totalBytes, qint64 minMs)
{
    if (!started) {
        started = true;
        atMs = nowMs;
        bytes = 0;
        return std::nullopt;
    }
    if (nowMs - atMs <= minMs)
        return std::nullopt;
    const double kbps = double(totalBytes - bytes) / (double(nowMs - atMs) / 1000.0) / 1024.0;
    atMs = nowMs;
    bytes = totalBytes;
    return kbps;
}

platform::HttpHeaders transferHeaders(const QMap<QString, QString> &headers)
{
    platform::HttpHeaders out;
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it) {
        if (it.key().compare(QLatin1String("Accept-Encoding"), Qt::CaseInsensitive) == 0
            || it.key().compare(QLatin1String("Range"), Qt::CaseInsensitive) == 0)
            continue;
        out.append({it.key().toUtf8(), it.value().toUtf8()});
    }
    return out;
}

QString headerText(const QByteArray &value)
{
    // Servers send UTF-8 or, as HTTP/1.1 once had it, ISO-8859-1: a value that is not valid UTF-8
    // is read as ISO-8859-1, so a one-byte "£" in a file name stays "£" rather than U+FFFD.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(value);
    return utf8.hasError() ? QString::fromLatin1(value) : text;
}

std::optional<QString> optionalHeader(const platform::HttpResponse &response, const char *name)
{
    for (const auto &[key, value] : response.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return headerText(value);
    }
    return std::nullopt;
}

namespace {

// An entity tag without its weak prefix: the weak comparison of RFC 9110, section 8.8.3.2.
QByteArray opaqueTag(QByteArray tag)
{
    tag = tag.trimmed();
    if (tag.startsWith("W/"))
        tag = tag.mid(2);
    return tag;
}

} // namespace

ResourceValidator validatorOf(const platform::HttpResponse &response)
{
    ResourceValidator v;
    v.etag = QString::fromLatin1(response.header("ETag").trimmed());
    v.lastModified = QString::fromLatin1(response.header("Last-Modified").trimmed());
    if (response.contentRange && response.contentRange->total >= 0)
        v.total = response.contentRange->total;
    else if (response.status == 200 && response.contentLength >= 0)
        v.total = response.contentLength;
    return v;
}

QByteArray ifRangeFor(const ResourceValidator &validator)
{
    if (!validator.etag.isEmpty() && !validator.etag.startsWith(QLatin1String("W/")))
        return validator.etag.toLatin1();
    return validator.lastModified.toLatin1();
}

bool showsOtherVersion(const platform::HttpResponse &response, const ResourceValidator &expected)
{
    return isOtherVersion(validatorOf(response), expected);
}

bool isOtherVersion(const ResourceValidator &seen, const ResourceValidator &expected)
{
    if (!expected.etag.isEmpty() && !seen.etag.isEmpty()) {
        if (opaqueTag(expected.etag.toLatin1()) != opaqueTag(seen.etag.toLatin1()))
            return true;
    } else if (!expected.lastModified.isEmpty() && !seen.lastModified.isEmpty()
               && expected.lastModified != seen.lastModified) {
        return true;
    }
    return expected.total >= 0 && seen.total >= 0 && expected.total != seen.total;
}

AnswerFault answerFault(const platform::HttpRequest &request, const platform::HttpResponse &response,
                        const std::optional<ResourceValidator> &held)
{
    if (!response.isSuccess())
        return AnswerFault::None; // an error page never reaches the file
    const QByteArray coding = response.header("Content-Encoding").trimmed().toLower();
    if (!coding.isEmpty() && coding != "identity")
        return AnswerFault::Encoded;
    if (response.status != 206)
        return AnswerFault::None; // the whole file, written from byte 0
    const auto &range = response.contentRange;
    if (!range || range->first < 0)
        return AnswerFault::WrongRange;
    if (request.rangeStart < 0)
        return range->first == 0 ? AnswerFault::None : AnswerFault::WrongRange;
    if (range->first != request.rangeStart || (request.rangeEnd >= 0 && range->last != request.rangeEnd))
        return AnswerFault::WrongRange;
    if (held && showsOtherVersion(response, *held))
        return AnswerFault::Changed;
    return AnswerFault::None;
}

std::optional<QString> contentCheck(const QString &path, qint64 size, const QString &mediaType,
                                    const QString &contentType)
{
    const QString ct = contentType.toLower();
    // A picture is judged by its bytes; of the types, only a page's says it is none.
    const bool image = mediaType == QLatin1String("image");
    if (image ? ct.contains(QLatin1String("text/html")) || ct.contains(QLatin1String("application/xhtml"))
              : ContentTypes::isWebPageContentType(ct, true))
        return Failures::kWebPageType;
    QFile file(path);
    QByteArray head;
    if (file.open(QIODevice::ReadOnly))
        head = file.read(512);
    if (storage::FileTypeSniffer::isPageOrPlaylist(head)) {
        const QByteArray text = (head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head).trimmed();
        return text.startsWith("#EXTM3U") ? Failures::kNotMedia : Failures::kWebPageBytes;
    }
    // An image may be text (SVG): only a page is refused above.
    if (image)
        return std::nullopt;
    head = head.left(16);
    if (ContentTypes::looksLikeWebPage(head))
        return Failures::kWebPageBytes;
    if (mediaType == QLatin1String("video") && !ct.startsWith(QLatin1String("video/"))
        && !ct.startsWith(QLatin1String("audio/")) && size < 5 * 1024 * 1024 && !ContentTypes::hasMediaSignature(head))
        return Failures::kNotVideo;
    return std::nullopt;
}

QString makeWholeFile(const QString &path, qint64 length)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) || !file.resize(length))
        return file.errorString();
    return {};
}

void discardFile(const QString &path)
{
#ifdef Q_OS_LINUX
    const QByteArray name = QFile::encodeName(path);
    // While a descriptor holds the file, the unlink only drops the name; the last close frees the
    // blocks. O_NOFOLLOW: a link is removed as a link, its target left alone.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (::unlink(name.constData()) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    if (fd >= 0)
        QThreadPool::globalInstance()->start([fd] { ::close(fd); });
#else
    QFile::remove(path);
#endif
}

namespace {

// How one attempt of a part ended.
enum class PartEnd { Done,
                     Failed,
                     Changed,
                     Retry };
struct PartVerdict {
    PartEnd end = PartEnd::Done;
    QString text;   // the failure, or why the part tries again
    int status = 0; // the HTTP status of an error answer, else 0
};

// A part's failure for good: the first one is the run's, and it stops every sibling.
std::optional<PartFailure> failPart(SegmentRun &run, int index, const PartVerdict &verdict)
{
    const PartFailure failure{verdict.text, index, verdict.status};
    if (!run.failure) {
        run.failure = failure;
        run.partsToken.cancel(QStringLiteral("part_failed"));
    }
    return failure;
}

// Another version on the server: every part stops and the run starts over.
std::optional<PartFailure> markChanged(SegmentRun &run, int index)
{
    if (!run.changed && !run.failure) {
        run.changed = true;
        run.changedPart = index;
        run.partsToken.cancel(QStringLiteral("changed"));
    }
    return std::optional<PartFailure>();
}

// True when another part carries the whole body, so this one has nothing more to do.
bool stoppedForWholeBody(const SegmentRun &run, int index) { return run.wholePart >= 0 && run.wholePart != index; }

// This part's own token: every stop of the run ends it, and the fall-back to the whole body ends
// it unless this part carries that body.
CancelToken partToken(QObject *context, const std::shared_ptr<SegmentRun> &run, int index)
{
    CancelToken mine;
    run->partsToken.onCancelled(context, [mine](const QString &reason) mutable { mine.cancel(reason); });
    // Weak: the run holds the token that holds this.
    run->rangesToken.onCancelled(context, [mine, weak = std::weak_ptr<SegmentRun>(run), index](const QString &reason) mutable {
        const auto held = weak.lock();
        if (!held || held->wholePart != index)
            mine.cancel(reason);
    });
    return mine;
}

// The request of one attempt of a part: its range of the probe's version, into its place of the file.
HttpRequest partRequest(const QString &url, const platform::HttpHeaders &headers, const SegmentRun &run, int index,
                        const SegmentBounds &bounds, const CancelToken &mine)
{
    HttpRequest request;
    request.url = QUrl(url);
    request.headers = headers;
    const qint64 from = bounds.start + run.base.value(index, 0);
    request.rangeStart = from;
    request.rangeEnd = bounds.end;
    request.http2Allowed = false;
    request.identityEncoding = true;
    request.maxRedirects = 6;
    request.mayRedirectTo = run.mayRedirectTo;
    request.idleTimeoutMs = 600000;
    // The range goes to its own place in the run's file; another try writes it again from where
    // this run began it.
    request.saveToFile = run.outputPath;
    // A 200 to a range fails at once instead of streaming the whole file over the parts.
    request.fileMode = HttpRequest::FileMode::AtOffset;
    request.fileOffset = from;
    request.wholeBodyFile = run.wholeBodyPath;
    if (const QByteArray ifRange = ifRangeFor(run.validator); !ifRange.isEmpty())
        request.headers.append({"If-Range", ifRange});
    request.cancel = mine;
    return request;
}

// Follows one attempt of a part: publishes what it received and judges its answer before a byte is
// written (the exact range of the probe's version, as it is), into fault and otherVersion.
void watchPart(HttpTransfer *raw, const std::shared_ptr<SegmentRun> &run, int index, const std::function<void()> &refresh,
               AnswerFault &fault, bool &otherVersion)
{
    QObject::connect(raw, &HttpTransfer::progress, raw, [run, index, refresh](qint64 received, qint64) {
        // The whole body counts from byte 0 of the file; a range from what the part held before.
        run->received[index] = (run->wholePart == index ? 0 : run->base.value(index, 0)) + received;
        refresh();
    });
    QObject::connect(raw, &HttpTransfer::headersReceived, raw, [raw, run, index, &fault, &otherVersion] {
        fault = answerFault(raw->request(), raw->response(), run->validator);
        if (fault != AnswerFault::None) {
            raw->cancel(QStringLiteral("answer_refused"));
            return;
        }
        // Every part is of the planned whole: another total (or none) is another file.
        if (raw->response().status == 206
            && (!raw->response().contentRange || raw->response().contentRange->total != run->total)) {
            otherVersion = true;
            raw->cancel(QStringLiteral("answer_refused"));
            return;
        }
        if (!raw->response().rangeIgnored)
            return;
        // The whole file in place of the range: a new version (If-Range), or a server that does
        // not serve ranges after all, whose answer is kept and finished over this one connection.
        if (showsOtherVersion(raw->response(), run->validator)) {
            otherVersion = true;
            raw->cancel(QStringLiteral("answer_refused"));
        } else if (run->wholePart < 0 && !run->failure && !run->changed) {
            run->wholePart = index;
            if (run->onWholeBody)
                run->onWholeBody();
            run->rangesToken.cancel(QStringLiteral("whole_body"));
        } else if (run->wholePart != index) {
            raw->cancel(QStringLiteral("whole_body"));
        }
    });
}

// How a part's failed request goes on; response is what the answer said before it broke off.
PartVerdict judgePartError(SegmentRun &run, int index, const HttpError &error, const platform::HttpResponse &response)
{
    switch (error.code) {
    case HttpError::Code::Cancelled:
        if (!stoppedForWholeBody(run, index))
            run.cancelled = true;
        return {PartEnd::Done, {}};
    case HttpError::Code::RangeIgnored:
        // The whole file in place of the range: a new version (If-Range), or a server that
        // does not serve ranges after all.
        if (showsOtherVersion(response, run.validator))
            return {PartEnd::Changed, {}};
        return {PartEnd::Failed, Failures::kRangeIgnored};
    case HttpError::Code::RangeMismatch:
        return {PartEnd::Failed, Failures::kRangeIgnored};
    case HttpError::Code::File:
        return {PartEnd::Failed, Failures::friendlyGenericError(error.message)};
    case HttpError::Code::RedirectRefused:
        return {PartEnd::Failed, Failures::kRedirectRefused};
    case HttpError::Code::ConnectTimeout:
    case HttpError::Code::IdleTimeout:
        return {PartEnd::Retry, Failures::kTimedOut};
    case HttpError::Code::Network:
        return {PartEnd::Retry, Failures::textForTransport(error)};
    case HttpError::Code::HostNotFound:
        return {PartEnd::Retry, Failures::noNetwork()};
    default:
        return {PartEnd::Retry, Failures::kGeneric};
    }
}

// How a part's answer goes on, from what it wrote.
PartVerdict judgePartAnswer(SegmentRun &run, int index, const platform::HttpResponse &response)
{
    const bool whole = run.wholePart == index;
    const qint64 before = whole ? 0 : run.base.value(index, 0);
    const qint64 expected = whole ? run.total : run.bounds[index].length() - before;
    if (response.status >= 500)
        return {PartEnd::Retry, Failures::serverError(), response.status};
    if (!response.isSuccess())
        return {PartEnd::Failed, Failures::kRangeIgnored, response.status}; // an error page in place of the range
    if (whole != response.rangeIgnored)
        return {PartEnd::Failed, Failures::kRangeIgnored}; // a range once, the whole file once
    if (response.bodyBytes == expected) {
        run.written[index] = before + response.bodyBytes;
        return {PartEnd::Done, {}};
    }
    if (response.bodyBytes > expected)
        return {PartEnd::Failed, Failures::kRangeIgnored};
    return {PartEnd::Retry, Failures::shortBody()}; // the connection ended early
}

// The verdict on one attempt of a part, from the refusal of its answer and its outcome.
PartVerdict judgePart(SegmentRun &run, int index, AnswerFault fault, bool otherVersion, const HttpResult &result,
                      const platform::HttpResponse &response)
{
    if (fault == AnswerFault::Encoded)
        return {PartEnd::Failed, Failures::kEncodedAnswer};
    if (fault == AnswerFault::WrongRange)
        return {PartEnd::Failed, Failures::kRangeIgnored};
    if (fault == AnswerFault::Changed || otherVersion)
        return {PartEnd::Changed, {}};
    if (!result.ok())
        return judgePartError(run, index, result.error(), response);
    return judgePartAnswer(run, index, result.value());
}

// One part of the six-part transfer, up to four attempts.
QCoro::Task<std::optional<PartFailure>> runPart(QObject *context, platform::HttpClient &http, QString url,
                                                platform::HttpHeaders headers, std::shared_ptr<SegmentRun> run, int index,
                                                std::function<void()> refresh, std::function<bool()> shouldStop)
{
    const SegmentBounds bounds = run->bounds[index];
    const qint64 before = run->base.value(index, 0);
    // A part a paused run finished has nothing more to fetch.
    if (before >= bounds.length()) {
        run->written[index] = bounds.length();
        co_return std::nullopt;
    }
    CancelToken mine = partToken(context, run, index);
    for (int attempt = 1; attempt <= 4; ++attempt) {
        TransferPtr transfer(http.start(partRequest(url, headers, *run, index, bounds, mine)));
        HttpTransfer *raw = transfer.get();
        AnswerFault fault = AnswerFault::None;
        bool otherVersion = false;
        watchPart(raw, run, index, refresh, fault, otherVersion);
        const HttpResult result = co_await raw->waitForFinished();

        const PartVerdict verdict = judgePart(*run, index, fault, otherVersion, result, raw->response());
        // What this attempt wrote of its range, exactly: a pause keeps it. (Progress is told only
        // now and then, so its last word may be behind the file.)
        if (run->wholePart != index && fault == AnswerFault::None && !otherVersion && raw->hasHeaders() && raw->response().status == 206)
            run->received[index] = before + qMin(raw->response().bodyBytes, bounds.length() - before);
        switch (verdict.end) {
        case PartEnd::Done:
            co_return std::nullopt;
        case PartEnd::Failed:
            co_return failPart(*run, index, verdict);
        case PartEnd::Changed:
            co_return markChanged(*run, index);
        case PartEnd::Retry:
            break;
        }
        const QString &retryText = verdict.text;
        if (attempt == 4)
            co_return failPart(*run, index, verdict);
        qCInfo(lcDownloads) << "[CDM·Seg] part" << index << "attempt" << attempt << "failed:" << retryText;
        run->received[index] = before;
        refresh();
        // A sibling that fails for good ends this wait at once.
        ClockDelay pause(attempt * 2000, context, mine);
        co_await pause;
        if (stoppedForWholeBody(*run, index))
            co_return std::nullopt;
        if (shouldStop() || run->partsToken.isCancelled()) {
            run->cancelled = true;
            co_return std::nullopt;
        }
    }
    co_return std::nullopt;
}

} // namespace

RangeProbe rangeProbeOf(const platform::HttpResponse &response)
{
    RangeProbe probe;
    const QByteArray coding = response.header("Content-Encoding").trimmed().toLower();
    if (!response.isSuccess() || !(coding.isEmpty() || coding == "identity"))
        return probe;
    probe.answered = true;
    probe.version = validatorOf(response);
    probe.supportsRange = response.header("Accept-Ranges").trimmed().toLower() == "bytes";
    if (response.status == 200) {
        bool ok = false;
        const qint64 length = response.header("Content-Length").trimmed().toLongLong(&ok);
        if (ok && length >= 0)
            probe.total = length;
    } else if (response.status == 206 && response.contentRange && response.contentRange->total >= 0) {
        probe.total = response.contentRange->total;
    }
    return probe;
}

QString beginSegmentRun(SegmentRun &run, qint64 total, const ResourceValidator &version, const QString &outputPath)
{
    run.total = total;
    run.bounds = SegmentPlanner::plan(total);
    run.received = QList<qint64>(SegmentPlanner::kSegments, 0);
    run.base = run.received;
    run.written = QList<qint64>(SegmentPlanner::kSegments, -1);
    run.validator = version;
    run.validator.total = total;
    run.outputPath = outputPath;
    if (QString made = makeWholeFile(outputPath, total); !made.isEmpty()) {
        discardFile(outputPath);
        return made;
    }
    return {};
}

bool continueSegmentRun(SegmentRun &run, qint64 total, const ResourceValidator &version, const QString &outputPath,
                        const QList<qint64> &held)
{
    if (total <= 0 || held.size() != SegmentPlanner::kSegments || QFileInfo(outputPath).size() != total
        || !QFileInfo(outputPath).isFile() || QFileInfo(outputPath).isSymLink())
        return false;
    const QList<SegmentBounds> bounds = SegmentPlanner::plan(total);
    for (int i = 0; i < SegmentPlanner::kSegments; ++i) {
        if (held[i] < 0 || held[i] > bounds.value(i).length())
            return false;
    }
    run.total = total;
    run.bounds = bounds;
    run.received = held;
    run.base = held;
    run.written = QList<qint64>(SegmentPlanner::kSegments, -1);
    run.validator = version;
    run.validator.total = total;
    run.outputPath = outputPath;
    return true;
}

QCoro::Task<void> runSixParts(QObject *context, platform::HttpClient &http, QString url, platform::HttpHeaders headers,
                              std::shared_ptr<SegmentRun> run, std::function<void()> refresh,
                              std::function<bool()> shouldStop)
{
    std::vector<QCoro::Task<std::optional<PartFailure>>> workers;
    for (int i = 0; i < SegmentPlanner::kSegments; ++i)
        workers.push_back(runPart(context, http, url, headers, run, i, refresh, shouldStop));
    // Every part has stopped writing before the file is checked or removed.
    for (auto &worker : workers)
        co_await worker;
}

std::optional<int> firstIncompletePart(const SegmentRun &run)
{
    for (int i = 0; i < SegmentPlanner::kSegments; ++i) {
        if (run.written.value(i, -1) != run.bounds.value(i).length())
            return i;
    }
    return std::nullopt;
}

} // namespace corvane::downloads
