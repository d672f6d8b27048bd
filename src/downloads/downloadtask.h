#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

namespace corvane::downloads {

Q_NAMESPACE

// The states of a queue task, in this order.
enum class DownloadStatus { Queued,
                            Downloading,
                            Saving,
                            Paused,
                            Complete,
                            Failed,
                            Cancelled };
Q_ENUM_NS(DownloadStatus)

// The wire name of a status ("queued", "downloading", ...), as kept in the stored task records.
QString statusName(DownloadStatus status);
std::optional<DownloadStatus> statusFromName(const QString &name);

// Which version of a file a download holds bytes of, from the answer that brought its first byte:
// the entity tag (else the last-modified date) and the whole length. A resume asks for the rest of
// that version only (If-Range), so bytes of two versions never meet in one file.
struct ResourceValidator {
    QString etag;         // as the server sent it, quotes and weak prefix included; empty when none
    QString lastModified; // the HTTP date as sent; empty when none
    qint64 total = -1;    // the whole length; -1 when unknown

    bool isEmpty() const { return etag.isEmpty() && lastModified.isEmpty() && total < 0; }
    bool operator==(const ResourceValidator &) const = default;
};

// One download of the queue. The queue owns it and hands out copies; the transfers change the
// queue's own copy. Everything a downloads screen shows is here.
struct DownloadTask {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(QString fileName MEMBER fileName)
    Q_PROPERTY(QString mediaType MEMBER mediaType)
    Q_PROPERTY(corvane::downloads::DownloadStatus status MEMBER status)
    Q_PROPERTY(int progress MEMBER progress)
    Q_PROPERTY(double speed MEMBER speed)
    Q_PROPERTY(QString savedPath READ savedPathText)
    Q_PROPERTY(QString errorMessage READ errorText)
    Q_PROPERTY(bool segmented MEMBER segmented)
    Q_PROPERTY(int activeConnections MEMBER activeConnections)
    Q_PROPERTY(QList<int> segmentProgress MEMBER segmentProgress)
    Q_PROPERTY(QString statusLabel READ statusLabel)

public:
    QString id;
    QString url;
    QString fileName;
    QString mediaType;
    DownloadStatus status = DownloadStatus::Queued;
    int progress = 0;
    double speed = 0; // KB per second (1 KB = 1024 bytes)
    std::optional<QString> savedPath;
    // What ended or holds up the task, as kept: a failure's code (downloads/failures.h), or the
    // text a mirrored transfer's own component handed over. The property shows it in words.
    std::optional<QString> errorMessage;
    QMap<QString, QString> headers;
    bool segmented = false;
    int activeConnections = 1;
    QList<int> segmentProgress;
    // The version the temporary file holds bytes of (none before the first answer).
    std::optional<ResourceValidator> validator;
    // A paused six-part transfer: the bytes each part holds from its start, in the parts' file
    // (empty: none held). A resume asks for the rest of each range of the validator's version.
    QList<qint64> partBytes;

    // The one-line state text of the downloads list.
    QString statusLabel() const;
    // "2.0 MB/s" at 1024 KB/s and more, else "512 KB/s".
    static QString fmtSpeed(double kbPerSecond);

    bool isActive() const
    {
        return status == DownloadStatus::Downloading || status == DownloadStatus::Queued
               || status == DownloadStatus::Saving;
    }

private:
    QString savedPathText() const { return savedPath.value_or(QString()); }
    QString errorText() const;
};

} // namespace corvane::downloads
