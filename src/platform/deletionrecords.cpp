/*
 * Picks the deletion records to discard and settles how a time ahead of this device's clock
 * counts. expired() applies the age limit first, then the count limit to what is left. AheadTimes
 * looks a stamp up among those already met, then in the stored state; toJson() returns the met
 * ones alone.
 */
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
        // A record exactly kMaxAgeDays old is kept.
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
            // Equal times fall back to the key, so the choice does not depend on the hash's
            // iteration order.
            return a.second < b.second;
        });
        // With maxCount 2 and records from day 5, day 3 and one without a time, the last sits at
        // index 2 and is dropped.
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

namespace {
const QString kSentField = QStringLiteral("sent");
const QString kCountedField = QStringLiteral("counted");
} // namespace

AheadTimes::AheadTimes(const QJsonObject &stored)
    : m_stored(stored)
{
}

QDateTime AheadTimes::counted(const QString &key, const QString &text, const QDateTime &time, const QDateTime &now)
{
    if (!time.isValid() || notAhead(time, now) == time)
        return time;
    QJsonObject seen = m_met.value(key).toObject();
    if (seen.isEmpty())
        seen = m_stored.value(key).toObject();
    // The earlier count holds only while the stamp's text is identical; a different stamp for the
    // key counts from now.
    QDateTime at = seen.value(kSentField).toString() == text ? parseTime(seen.value(kCountedField).toString()) : QDateTime();
    // A counted time is never ahead itself: a clock set back since counts the time again.
    if (!at.isValid() || notAhead(at, now) != at)
        at = now;
    m_met.insert(key, QJsonObject{{kSentField, text}, {kCountedField, timeText(at)}});
    return at;
}

QJsonObject AheadTimes::toJson() const { return m_met; }

} // namespace corvane::platform::DeletionRecords
