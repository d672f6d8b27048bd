#pragma once

#include "downloads/downloadtask.h"
#include "downloads/segmentplanner.h"

#include "platform/canceltoken.h"
#include "platform/clock.h"
#include "platform/clockdelay.h"
#include "platform/httpclient.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Pieces both six-part transfers and the single-connection transfer share. Internal to the engine.
namespace corvane::downloads {

using platform::ClockDelay;

struct DeleteLater {
    void operator()(QObject *object) const
    {
        if (object) {
            object->disconnect();
            object->deleteLater();
        }
    }
};
using TransferPtr = std::unique_ptr<platform::HttpTransfer, DeleteLater>;

// A transfer-rate sample: the first update starts it, later ones give KB/s once minMs have passed.
struct SpeedSample {
    bool started = false;
    qint64 atMs = 0;
    qint64 bytes = 0;
    std::optional<double> update(qint64 nowMs, qint64 totalBytes, qint64 minMs);
};

// The task's headers as a request carries them. No Accept-Encoding and no Range: the HTTP client
// asks for identity itself, so byte counts and ranges are those of the file.
platform::HttpHeaders transferHeaders(const QMap<QString, QString> &headers);

// A header value as text: UTF-8 when it is valid UTF-8, else ISO-8859-1.
QString headerText(const QByteArray &value);
// The first header of that name (any case), as headerText reads it; none when absent.
std::optional<QString> optionalHeader(const platform::HttpResponse &response, const char *name);

// The version of the file an answer carries: its ETag, Last-Modified and whole length (the total
// of its Content-Range, else the Content-Length of a 200).
ResourceValidator validatorOf(const platform::HttpResponse &response);
// The If-Range value that asks for the rest of that version only: a strong ETag, else the
// Last-Modified date; empty when there is neither (a weak tag may not be sent).
QByteArray ifRangeFor(const ResourceValidator &validator);
// True when the answer shows another version than expected: another ETag (compared weakly),
// else another Last-Modified, or another whole length.
bool showsOtherVersion(const platform::HttpResponse &response, const ResourceValidator &expected);
// The same for a version already read off an answer.
bool isOtherVersion(const ResourceValidator &seen, const ResourceValidator &expected);

// Why an answer's head may not be written where its request points.
enum class AnswerFault {
    None,
    Encoded,    // the body is in a content coding (gzip, br, ...) although identity was asked
    WrongRange, // a 206 that nobody asked for and that does not start at byte 0, or another range than asked
    Changed,    // bytes of another version than the ones already held
};
// Checks a 2xx answer against its request and the version held (none: nothing held yet).
AnswerFault answerFault(const platform::HttpRequest &request, const platform::HttpResponse &response,
                        const std::optional<ResourceValidator> &held);

// The failure text when a video, audio or image download is plainly not media (a web page, an HLS
// playlist, markup in place of a video), else none.
std::optional<QString> contentCheck(const QString &path, qint64 size, const QString &mediaType,
                                    const QString &contentType);

// Makes path an empty file of length bytes (a sparse one: the parts that write into it reserve
// their blocks as their answers come). The error text, empty on success.
QString makeWholeFile(const QString &path, qint64 length);

// Removes the file's name at once and leaves freeing its blocks to a worker thread. Dropping a
// large file's pages (and waiting for those still being written out) takes a tenth of a second or
// more per hundred MiB, which the caller's thread, often the UI's, does not wait for. A path that
// already names something else when the worker runs is never touched: the worker only closes.
void discardFile(const QString &path);

// Why a part failed for good: the text the task shows, the part, and the HTTP status of the error
// answer that ended it (0: none).
struct PartFailure {
    QString message;
    int part = -1;
    int status = 0;
};

// The state the six parts of one segmented run share.
struct SegmentRun {
    qint64 total = 0;
    QList<SegmentBounds> bounds;
    QList<qint64> received;
    // The bytes each part already held at its start when the run began (a paused run continued):
    // its requests ask for the rest of its range only.
    QList<qint64> base;
    // Every part writes its range in place, at its own offset of this one file, which the run has
    // made at the whole length before the first part starts: nothing is joined afterwards.
    QString outputPath;
    // The bytes each part's finished answer wrote at its range (-1: none finished).
    QList<qint64> written;
    SpeedSample sample;
    qint64 publishMs = 0;
    // Stops every part: fed by the task's token, and fired by the first part that fails for good.
    platform::CancelToken partsToken;
    std::optional<PartFailure> failure;
    bool cancelled = false;
    // The version the probe saw; every part asks for its bytes only (If-Range).
    ResourceValidator validator;
    // A part found another version on the server: the parts stop and the run starts over.
    bool changed = false;
    int changedPart = -1;
    // A server that says it serves ranges but answers a part with 200 and the whole file: that
    // answer goes on into wholeBodyPath (the run's output) and the other parts stop. wholePart is
    // the part that carries it (-1: none); onWholeBody is called once when it is chosen.
    QString wholeBodyPath;
    int wholePart = -1;
    std::function<void()> onWholeBody;
    // Stops the ranged parts only, never the one that carries the whole body.
    platform::CancelToken rangesToken;
    // The task's judge of redirects (null: none), on every part's requests.
    platform::RedirectCheck mayRedirectTo;
};

// What the answer to the probe before a six-part transfer says of the file. Only a plain answer
// about the whole file describes it: a 2xx in no content coding, whose length is a 200's
// Content-Length or the total of a 206's Content-Range (that 206's own length is the part's).
struct RangeProbe {
    bool answered = false; // a plain answer about the file came
    bool supportsRange = false;
    std::optional<qint64> total;
    ResourceValidator version;
};
RangeProbe rangeProbeOf(const platform::HttpResponse &response);

// Plans the six ranges of a file of total bytes in that version and makes outputPath the one file
// every part writes into, at the whole length. The error text, empty on success (nothing is left
// behind on failure).
QString beginSegmentRun(SegmentRun &run, qint64 total, const ResourceValidator &version, const QString &outputPath);
// Takes up the file of a paused run, whose parts each hold held[i] bytes from their starts: the run
// asks for the rest of each range of that version only. False (nothing touched) when the file or
// the counts do not fit a run of total bytes.
bool continueSegmentRun(SegmentRun &run, qint64 total, const ResourceValidator &version, const QString &outputPath,
                        const QList<qint64> &held);

// The six-part transfer: runs every part of the run (up to four attempts each) to its end. A part
// that fails for good records the failure and stops its siblings; a part of another version marks
// the run changed. Every part has stopped writing when this returns. refresh is called as bytes
// come; shouldStop is asked after a part's pause between attempts.
QCoro::Task<void> runSixParts(QObject *context, platform::HttpClient &http, QString url, platform::HttpHeaders headers,
                              std::shared_ptr<SegmentRun> run, std::function<void()> refresh,
                              std::function<bool()> shouldStop);

// The first part whose range was not written whole by its own answer; none when every one was.
std::optional<int> firstIncompletePart(const SegmentRun &run);

} // namespace corvane::downloads
