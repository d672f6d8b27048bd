#include "downloads/segmenteddownloader.h"

#include "downloads/failures.h"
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

namespace {

QObject &timerContext()
{
    static QObject context;
    return context;
}

SegmentedDownloader::Outcome transferFailure(HttpError::Code code, const QString &message)
{
    return SegmentedDownloader::Outcome(
        SegmentedDownloadError{SegmentedDownloadError::Kind::Transfer, HttpError{code, message, 0, 0}, {}});
}

SegmentedDownloader::Outcome sizeMismatch(const QString &message)
{
    return SegmentedDownloader::Outcome(SegmentedDownloadError{SegmentedDownloadError::Kind::SizeMismatch, {}, message});
}

// How a finished run of the six parts ends for the caller; the destination is gone unless it held
// every range.
SegmentedDownloader::Outcome judgeRun(const SegmentRun &run, const CancelToken &cancel, const QString &destination)
{
    const auto refuse = [&destination](SegmentedDownloader::Outcome outcome) {
        SegmentedDownloader::tryDelete(destination);
        return outcome;
    };
    if (cancel.isCancelled())
        return refuse(transferFailure(HttpError::Code::Cancelled, cancel.reason()));
    if (run.changed)
        return refuse(sizeMismatch(QStringLiteral("segment %1 is of another version than the %2 bytes probed")
                                       .arg(run.changedPart)
                                       .arg(run.total)));
    // A range the server did not serve as asked is judged by what it wrote, below.
    if (run.failure && run.failure->message != Failures::kRangeIgnored)
        return refuse(transferFailure(HttpError::Code::Network, run.failure->message));
    if (const auto part = firstIncompletePart(run)) {
        return refuse(sizeMismatch(QStringLiteral("segment %1 size mismatch: got %2, expected %3")
                                       .arg(*part)
                                       .arg(run.written.value(*part, -1))
                                       .arg(run.bounds.value(*part).length())));
    }
    const qint64 merged = QFileInfo(destination).size();
    if (merged != run.total)
        return refuse(sizeMismatch(QStringLiteral("merged size mismatch: got %1, expected %2").arg(merged).arg(run.total)));
    qCInfo(lcDownloads) << "[Segmented] 6× complete —" << merged << "bytes";
    return SegmentedDownloader::Outcome(true);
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
                                      << ":" << (result.ok() ? QStringLiteral("HTTP %1").arg(result.value().status) : result.error().message);
        co_return SegmentedProbe::failed();
    }
    const platform::HttpResponse &r = result.value();
    const RangeProbe read = rangeProbeOf(r);
    SegmentedProbe probe;
    probe.acceptsRanges = read.supportsRange;
    probe.contentLength = read.total;
    probe.version = read.version;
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
    auto run = std::make_shared<SegmentRun>();
    if (const QString made = beginSegmentRun(*run, *probed.contentLength, probed.version, destination); !made.isEmpty())
        co_return transferFailure(HttpError::Code::File, made);
    // The caller's cancel stops every part; weak: the caller's token may outlive the run.
    cancel.onCancelled(&timerContext(), [weak = std::weak_ptr<SegmentRun>(run)](const QString &reason) {
        if (const auto held = weak.lock())
            held->partsToken.cancel(reason);
    });
    const auto refresh = [run, progress] {
        qint64 sum = 0;
        for (const qint64 r : run->received)
            sum += r;
        if (progress)
            progress(sum, run->total);
    };
    auto running = runSixParts(&timerContext(), http, url, headers, run, refresh, [cancel] { return cancel.isCancelled(); });
    co_await running;
    co_return judgeRun(*run, cancel, destination);
}

} // namespace corvane::downloads
