#pragma once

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

std::optional<QString> optionalHeader(const platform::HttpResponse &response, const char *name);

// The failure text when a video or audio download is plainly not media, else none.
std::optional<QString> contentCheck(const QString &path, qint64 size, const QString &mediaType,
                                    const QString &contentType);

// Appends the files to output in order, streaming; the error text, empty on success.
QString joinFiles(const QStringList &parts, const QString &output);

struct PartFailure {
    QString message;
};

// The state the six parts of one segmented run share.
struct SegmentRun {
    qint64 total = 0;
    QList<SegmentBounds> bounds;
    QList<qint64> received;
    QStringList partPaths;
    SpeedSample sample;
    qint64 publishMs = 0;
    // Stops every part: fed by the task's token, and fired by the first part that fails for good.
    platform::CancelToken partsToken;
    std::optional<PartFailure> failure;
    bool cancelled = false;
};

// One part of the queue's six-part transfer, up to four attempts. A part that fails for good
// records the failure and stops its siblings.
QCoro::Task<std::optional<PartFailure>> runPart(QObject *context, platform::HttpClient &http, QString url,
                                                platform::HttpHeaders headers, std::shared_ptr<SegmentRun> run, int index,
                                                std::function<void()> refresh, std::function<bool()> shouldStop);

} // namespace corvane::downloads
