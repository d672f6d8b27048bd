#include "downloads/segmenteddownloader.h"

#include "downloads/logging.h"
#include "downloads/transferutil.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace corvane::downloads {

using platform::CancelToken;
using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResult;
using platform::HttpTransfer;

namespace {

// The shared state of one download's six segments.
struct Segments {
    qint64 total = 0;
    // The one file every segment writes its range into, at its own offset.
    QString path;
    QList<qint64> received;
    // The bytes each segment's finished answer wrote at its range (-1: none finished).
    QList<qint64> written;
    // Stops the other segments once one has failed for good; never the caller's token.
    CancelToken stop;
    std::optional<HttpError> failure;
    // A part whose answer gave another whole length than the plan's: the parts are not of one file.
    std::optional<int> otherTotal;
};

QObject &timerContext()
{
    static QObject context;
    return context;
}

QCoro::Task<void> runSegment(QString url, platform::HttpClient &http, CancelToken cancel,
                             std::shared_ptr<Segments> segments, int index, SegmentedDownloader::Progress progress,
                             platform::HttpHeaders headers)
{
    const SegmentBounds bounds = SegmentPlanner::boundsFor(index, segments->total);
    const QString path = segments->path;
    const auto report = [segments, progress] {
        qint64 sum = 0;
        for (const qint64 r : segments->received)
            sum += r;
        if (progress)
            progress(sum, segments->total);
    };
    // The segment's own token: the caller's cancel and the siblings' stop both end it.
    CancelToken token;
    cancel.onCancelled(&timerContext(), [token](const QString &reason) mutable { token.cancel(reason); });
    segments->stop.onCancelled(&timerContext(), [token](const QString &reason) mutable { token.cancel(reason); });

    for (int attempt = 1; attempt <= 4; ++attempt) {
        HttpRequest request;
        request.url = QUrl(url);
        request.headers = headers;
        request.rangeStart = bounds.start;
        request.rangeEnd = bounds.end;
        request.http2Allowed = false;
        request.identityEncoding = true;
        request.maxRedirects = 6;
        request.idleTimeoutMs = 900000;
        request.saveToFile = path;
        request.fileMode = HttpRequest::FileMode::AtOffset;
        request.fileOffset = bounds.start;
        request.cancel = token;
        TransferPtr transfer(http.start(request));
        HttpTransfer *raw = transfer.get();
        // Judged before a byte is written: every part belongs to a file of the planned length.
        QObject::connect(raw, &HttpTransfer::headersReceived, raw, [raw, segments, index] {
            const platform::HttpResponse &head = raw->response();
            if (head.status != 206 || (head.contentRange && head.contentRange->total == segments->total))
                return;
            if (!segments->otherTotal)
                segments->otherTotal = index;
            segments->stop.cancel(QStringLiteral("other_total"));
        });
        QObject::connect(transfer.get(), &HttpTransfer::progress, transfer.get(),
                         [segments, index, report](qint64 received, qint64) {
                             segments->received[index] = received;
                             report();
                         });
        const HttpResult result = co_await transfer->waitForFinished();
        std::optional<HttpError> error;
        if (!result.ok())
            error = result.error();
        else if (result.value().status >= 400)
            error = HttpError{HttpError::Code::Network,
                              QStringLiteral("HTTP %1 for segment %2").arg(result.value().status).arg(index),
                              result.value().status, 0};
        if (!error) {
            // The size check judges what arrived; only a 2xx body reached the file.
            if (result.value().isSuccess())
                segments->written[index] = result.value().bodyBytes;
            co_return;
        }
        if (error->code == HttpError::Code::RangeIgnored || error->code == HttpError::Code::RangeMismatch) {
            // The server does not serve this range: the size checks will say which segment is wrong.
            segments->stop.cancel(QStringLiteral("range_ignored"));
            co_return;
        }
        if (cancel.isCancelled() || segments->stop.isCancelled() || attempt == 4) {
            if (!cancel.isCancelled() && !segments->failure && error->code != HttpError::Code::Cancelled) {
                segments->failure = error;
                segments->stop.cancel(QStringLiteral("segment_failed"));
            }
            co_return;
        }
        // Another try writes the range again from its start.
        segments->received[index] = 0;
        report();
        ClockDelay pause(attempt * 2000, &timerContext());
        co_await pause;
    }
}

} // namespace

QString SegmentedDownloadError::toString() const
{
    if (kind == Kind::SizeMismatch)
        return QStringLiteral("SegmentedDownloadException: ") + message;
    return transfer.message;
}

void SegmentedDownloader::tryDelete(const QString &path)
{
    discardFile(path);
}

QCoro::Task<SegmentedProbe> SegmentedDownloader::probe(QString url, CancelToken cancel, platform::HttpClient &http,
                                                       platform::HttpHeaders headers)
{
    HttpRequest request;
    request.url = QUrl(url);
    request.headers = headers;
    request.method = "HEAD";
    request.maxRedirects = 6;
    request.connectTimeoutMs = 12000;
    request.idleTimeoutMs = 12000;
    request.identityEncoding = true;
    request.cancel = cancel;
    const HttpResult result = co_await http.fetch(request);
    if (!result.ok() || result.value().status >= 500) {
        qCInfo(lcDownloads).noquote() << "[Segmented] probe failed for" << QUrl(url).adjusted(QUrl::RemoveQuery).toString()
                                      << ":" << (result.ok() ? QStringLiteral("HTTP %1").arg(result.value().status)
                                                             : result.error().message);
        co_return SegmentedProbe::failed();
    }
    const platform::HttpResponse &r = result.value();
    SegmentedProbe probe;
    probe.acceptsRanges = r.header("Accept-Ranges").trimmed().toLower() == "bytes";
    // Only an answer about the whole file gives its length: a 200's Content-Length, or the total
    // of a 206's Content-Range (its Content-Length is that of the part). Anything else: unknown.
    if (r.status == 200) {
        bool ok = false;
        const qint64 length = r.header("Content-Length").trimmed().toLongLong(&ok);
        if (ok && length >= 0)
            probe.contentLength = length;
    } else if (r.status == 206 && r.contentRange && r.contentRange->total >= 0) {
        probe.contentLength = r.contentRange->total;
    }
    probe.contentType = optionalHeader(r, "Content-Type");
    probe.contentDisposition = optionalHeader(r, "Content-Disposition");
    probe.statusCode = r.status;
    co_return probe;
}

QCoro::Task<SegmentedDownloader::Outcome> SegmentedDownloader::download(QString url, QString destination,
                                                                         platform::HttpClient &http,
                                                                         CancelToken cancel, Progress progress,
                                                                         platform::HttpHeaders headers)
{
    const SegmentedProbe probed = co_await probe(url, cancel, http, headers);
    if (!SegmentPlanner::suits(probed.acceptsRanges, probed.contentLength)) {
        qCInfo(lcDownloads) << "[Segmented] not applicable: acceptsRanges=" << probed.acceptsRanges
                            << "length=" << probed.contentLength.value_or(-1);
        co_return Outcome(false);
    }
    auto segments = std::make_shared<Segments>();
    segments->total = *probed.contentLength;
    segments->received = QList<qint64>(SegmentPlanner::kSegments, 0);
    segments->written = QList<qint64>(SegmentPlanner::kSegments, -1);
    segments->path = destination;
    const auto cleanUp = [destination](bool withDestination) {
        if (withDestination)
            tryDelete(destination);
    };
    // The segments write in place: the destination is made at the whole length before any starts.
    if (const QString made = makeWholeFile(destination, segments->total); !made.isEmpty()) {
        cleanUp(true);
        co_return Outcome(SegmentedDownloadError{SegmentedDownloadError::Kind::Transfer,
                                                 HttpError{HttpError::Code::File, made, 0, 0}, {}});
    }

    std::vector<QCoro::Task<void>> running;
    for (int i = 0; i < SegmentPlanner::kSegments; ++i)
        running.push_back(runSegment(url, http, cancel, segments, i, progress, headers));
    // Every segment has stopped writing before any file is checked or removed.
    for (auto &segment : running)
        co_await segment;

    if (cancel.isCancelled()) {
        cleanUp(true);
        co_return Outcome(SegmentedDownloadError{SegmentedDownloadError::Kind::Transfer,
                                                 HttpError{HttpError::Code::Cancelled, cancel.reason(), 0, 0}, {}});
    }
    if (segments->otherTotal) {
        cleanUp(true);
        co_return Outcome(SegmentedDownloadError{
            SegmentedDownloadError::Kind::SizeMismatch, {},
            QStringLiteral("segment %1 is of another whole length than %2").arg(*segments->otherTotal).arg(segments->total)});
    }
    if (segments->failure) {
        cleanUp(true);
        co_return Outcome(SegmentedDownloadError{SegmentedDownloadError::Kind::Transfer, *segments->failure, {}});
    }
    for (int i = 0; i < SegmentPlanner::kSegments; ++i) {
        const qint64 length = segments->written[i];
        const qint64 expected = SegmentPlanner::boundsFor(i, segments->total).length();
        if (length != expected) {
            cleanUp(true);
            co_return Outcome(SegmentedDownloadError{
                SegmentedDownloadError::Kind::SizeMismatch, {},
                QStringLiteral("segment %1 size mismatch: got %2, expected %3").arg(i).arg(length).arg(expected)});
        }
    }
    const qint64 merged = QFileInfo(destination).size();
    if (merged != segments->total) {
        cleanUp(true);
        co_return Outcome(SegmentedDownloadError{
            SegmentedDownloadError::Kind::SizeMismatch, {},
            QStringLiteral("merged size mismatch: got %1, expected %2").arg(merged).arg(segments->total)});
    }
    qCInfo(lcDownloads) << "[Segmented] 6× complete —" << merged << "bytes";
    co_return Outcome(true);
}

} // namespace corvane::downloads
