#pragma once

#include "downloads/downloadtask.h"
#include "downloads/segmentplanner.h"

#include "platform/canceltoken.h"
#include "platform/httpclient.h"
#include "platform/result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace corvane::downloads {

// What a HEAD request told about a link.
struct SegmentedProbe {
    bool acceptsRanges = false;
    std::optional<qint64> contentLength;
    std::optional<QString> contentType;
    std::optional<QString> contentDisposition;
    std::optional<int> statusCode;
    // The version the probe saw; every part asks for its bytes only.
    ResourceValidator version;

    static SegmentedProbe failed() { return {}; }
};

// Why a six-part download did not deliver: a segment's transfer error (a cancellation among them)
// or a size check.
struct SegmentedDownloadError {
    enum class Kind { Transfer,
                      SizeMismatch };
    Kind kind = Kind::Transfer;
    platform::HttpError transfer;
    QString message;

    bool isCancelled() const
    {
        return kind == Kind::Transfer && transfer.code == platform::HttpError::Code::Cancelled;
    }
    // "SegmentedDownloadException: <message>" for size checks, the transfer's message otherwise.
    QString toString() const;
};

// Fetches one file over six parallel byte ranges for the quick downloader's transfers, by the
// download engine's six-part transfer: every part writes at its own offset of the destination,
// made at the whole length first, and each answer is checked against its planned range. Stateless:
// the caller brings its HTTP client and cancel token. Declines (false) when the server does not
// serve ranges of a file of at least 2 MiB; the caller then streams it over one connection.
class SegmentedDownloader {
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;
    using Outcome = platform::Result<bool, SegmentedDownloadError>;

    // headers go with the probe and every range (a media host's Referer, say).
    static QCoro::Task<Outcome> download(QString url, QString destination, platform::HttpClient &http,
                                         platform::CancelToken cancel, Progress progress,
                                         platform::HttpHeaders headers = {});
    static QCoro::Task<SegmentedProbe> probe(QString url, platform::CancelToken cancel, platform::HttpClient &http,
                                             platform::HttpHeaders headers = {});
    static SegmentBounds boundsFor(int index, qint64 total) { return SegmentPlanner::boundsFor(index, total); }
    static void tryDelete(const QString &path);
};

} // namespace corvane::downloads
