#include "downloads/downloadtask.h"

#include "downloads/failures.h"

namespace corvane::downloads {

namespace {

const char *const kStatusNames[] = {"queued", "downloading", "saving", "paused", "complete", "failed", "cancelled"};

} // namespace

QString statusName(DownloadStatus status)
{
    return QString::fromLatin1(kStatusNames[static_cast<int>(status)]);
}

std::optional<DownloadStatus> statusFromName(const QString &name)
{
    for (int i = 0; i < int(std::size(kStatusNames)); ++i) {
        if (name == QLatin1String(kStatusNames[i]))
            return static_cast<DownloadStatus>(i);
    }
    return std::nullopt;
}

QString DownloadTask::fmtSpeed(double kbPerSecond)
{
    if (kbPerSecond >= 1024)
        return QString::number(kbPerSecond / 1024, 'f', 1) + QStringLiteral(" MB/s");
    return QString::number(kbPerSecond, 'f', 0) + QStringLiteral(" KB/s");
}

QString DownloadTask::errorText() const
{
    return errorMessage ? Failures::shownText(*errorMessage) : QString();
}

QString DownloadTask::statusLabel() const
{
    switch (status) {
    case DownloadStatus::Queued:
        return QStringLiteral("Waiting…");
    case DownloadStatus::Downloading:
        if (segmented && activeConnections > 1) {
            const QString lead = QStringLiteral("⚡ %1x").arg(activeConnections);
            if (speed > 0)
                return lead + QStringLiteral(" · ") + fmtSpeed(speed);
            return lead + QStringLiteral(" downloading…");
        }
        if (speed > 0)
            return fmtSpeed(speed);
        return QStringLiteral("Downloading…");
    case DownloadStatus::Saving:
        return QStringLiteral("Saving to device…");
    case DownloadStatus::Paused:
        return QStringLiteral("Paused — click to resume");
    case DownloadStatus::Complete:
        return QStringLiteral("Saved");
    case DownloadStatus::Failed:
        return errorMessage && !errorMessage->isEmpty() ? errorText() : QStringLiteral("Failed");
    case DownloadStatus::Cancelled:
        return QStringLiteral("Cancelled");
    }
    return {};
}

} // namespace corvane::downloads
