#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace corvane::downloads {

// The browser page's own record of one download, stored under "activeDownloads" as a JSON array of
// these records. Plain values: the list that holds them owns them.
struct DownloadItem {
    QString name;
    QString url;
    int progress = 0;
    bool isComplete = false;
    bool isFailed = false;
    std::optional<QString> error;
    bool isPaused = false;
    bool isBlob = false;
    std::optional<QString> platform;
    std::optional<QString> mediaId;
    std::optional<QString> type;
    double downloadSpeed = 0;
    int activeConnections = 1;
    // The queue task the record follows (empty in records written before tasks were named).
    QString taskId;

    bool isActive() const { return !isComplete && !isFailed; }

    QJsonObject toJson() const;
    // The stored text of the record: the keys of toJson() in their documented order (name, url,
    // progress, isComplete, isFailed, isBlob, platform, mediaId, type, isPaused, error,
    // downloadSpeed, activeConnections, taskId), which a QJsonObject would sort.
    QByteArray toJsonText() const;
    // Absent or null keys take their defaults and unknown keys are ignored; a present value of the
    // wrong type (a fractional progress, a flag given as text) gives none.
    static std::optional<DownloadItem> fromJson(const QJsonObject &json);

    friend bool operator==(const DownloadItem &, const DownloadItem &) = default;
};

} // namespace corvane::downloads
