#include "platform/deletionrecords.h"

#include <QList>

#include <algorithm>
#include <utility>

namespace corvane::platform::DeletionRecords {

QStringList expired(const QHash<QString, QDateTime> &deletedAt, const QDateTime &now, qsizetype maxCount)
{
    const QDateTime oldest = now.addDays(-kMaxAgeDays);
    QStringList out;
    QList<std::pair<QDateTime, QString>> kept;
    for (auto it = deletedAt.cbegin(); it != deletedAt.cend(); ++it) {
        if (it.value().isValid() && it.value() < oldest)
            out.append(it.key());
        else
            kept.append({it.value(), it.key()});
    }
    if (kept.size() > maxCount) {
        // Newest first; records without a time sort last, so they go first.
        std::sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) {
            if (a.first.isValid() != b.first.isValid())
                return a.first.isValid();
            if (a.first != b.first)
                return a.first > b.first;
            return a.second < b.second;
        });
        for (qsizetype i = maxCount; i < kept.size(); ++i)
            out.append(kept.at(i).second);
    }
    out.sort();
    return out;
}

QDateTime parseTime(const QString &text)
{
    if (text.isEmpty())
        return {};
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

QString timeText(const QDateTime &time) { return time.toUTC().toString(Qt::ISODateWithMs); }

QDateTime notAhead(const QDateTime &time, const QDateTime &now) { return time.isValid() && time > now ? now : time; }

} // namespace corvane::platform::DeletionRecords
