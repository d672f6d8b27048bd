/*
 * Turns a task's state into text: the fixed names kept in stored records and the localized line on
 * the downloads list. The two name functions share one table, so each undoes the other. The status
 * line is worked out on each call from the task's own fields, with the speed and error formatting
 * supplying its variable parts.
 */
#include "downloads/downloadtask.h"

#include "downloads/failures.h"
#include "i18n/applocale.h"
#include "i18n/downloadpagestrings.h"

namespace corvane::downloads {

namespace {

// Indexed by the numeric value of DownloadStatus, so the order must match the enum; a state added
// without its name at the same position breaks both directions.
const char *const kStatusNames[] = {"queued", "downloading", "saving", "paused", "complete", "failed", "cancelled"};

} // namespace

QString statusName(DownloadStatus status)
{
    return QString::fromLatin1(kStatusNames[static_cast<int>(status)]);
}

std::optional<DownloadStatus> statusFromName(const QString &name)
{
    // The match is exact and case-sensitive; an unknown or empty name gives nullopt.
    for (int i = 0; i < int(std::size(kStatusNames)); ++i) {
        if (name == QLatin1String(kStatusNames[i]))
            return static_cast<DownloadStatus>(i);
    }
    return std::nullopt;
}

QString DownloadTask::fmtSpeed(double kbPerSecond)
{
    if (kbPerSecond >= 1024)
        return i18n::decimalText(kbPerSecond / 1024, 1, i18n::currentLocale()) + QStringLiteral(" MB/s");
    return i18n::decimalText(kbPerSecond, 0, i18n::currentLocale()) + QStringLiteral(" KB/s");
}

QString DownloadTask::errorText() const
{
    return errorMessage ? Failures::shownText(*errorMessage) : QString();
}

QString DownloadTask::statusLabel() const
{
    switch (status) {
    case DownloadStatus::Queued:
        return i18n::DownloadStrings::get(QStringLiteral("status_waiting"));
    case DownloadStatus::Downloading:
        // Four connections at 2048 KB/s give 4x and 2.0 MB/s; while the speed is 0, the count goes
        // into a translated text instead. A segmented task down to one connection reads like a
        // plain one.
        if (segmented && activeConnections > 1) {
            if (speed > 0)
                return QStringLiteral("⚡ %1x · ").arg(activeConnections) + fmtSpeed(speed);
            return i18n::DownloadStrings::get(QStringLiteral("status_downloading_parts"), {{QStringLiteral("n"), QString::number(activeConnections)}});
        }
        if (speed > 0)
            return fmtSpeed(speed);
        return i18n::DownloadStrings::get(QStringLiteral("status_downloading"));
    case DownloadStatus::Saving:
        return i18n::DownloadStrings::get(QStringLiteral("status_saving_to_device"));
    case DownloadStatus::Paused:
        return i18n::DownloadStrings::get(QStringLiteral("status_paused_resume"));
    case DownloadStatus::Complete:
        return i18n::DownloadStrings::get(QStringLiteral("status_saved"));
    case DownloadStatus::Failed:
        // An empty message counts as none here and gets the general failure text.
        return errorMessage && !errorMessage->isEmpty() ? errorText() : i18n::DownloadStrings::get(QStringLiteral("failed_status"));
    case DownloadStatus::Cancelled:
        return i18n::DownloadStrings::get(QStringLiteral("status_cancelled"));
    }
    return {};
}

} // namespace corvane::downloads
