#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace corvane::platform {

// How long the deletion records of the synced cloud documents (the maps of what one device
// deleted, so that another device's copy does not bring it back) are kept: a record goes once
// it is kMaxAgeDays old, counted from the deletion, and beyond the newest kMaxCount of one map.
// A device that syncs within that window still receives every deletion; the maps stop growing.
// Records stored before they carried a deletion time have no age and count only against kMaxCount
// (they go first when the map is over it).
namespace DeletionRecords {

inline constexpr qint64 kMaxAgeDays = 90;
inline constexpr qsizetype kMaxCount = 500;

// The record field that holds the time of the deletion (ISO-8601, UTC).
inline const QString kDeletedAtField = QStringLiteral("deletedAt");

// The keys of records that have left the window. deletedAt: each record's deletion time (an
// invalid time: none stored); maxCount: the count the map keeps.
QStringList expired(const QHash<QString, QDateTime> &deletedAt, const QDateTime &now, qsizetype maxCount = kMaxCount);

// A stored time; invalid for anything else.
QDateTime parseTime(const QString &text);
QString timeText(const QDateTime &time);

// A deletion or clear time another device or the cloud stamped, as this device counts it: one dated
// after now counts from now. A clock years ahead would otherwise outrank every later change of the
// record (every later visit, for a clear) until that date.
QDateTime notAhead(const QDateTime &time, const QDateTime &now);

// The times of the cloud's copy that were dated ahead, as a pull counted them (notAhead). The copy
// keeps such a time until a push writes the counted one back, so a pull before that meets it again:
// it counts as it did the first time, not as that pull's own now, which would drop every change of
// the record made since. Kept with the state of the synced store between pulls (toJson); a time the
// copy no longer holds is forgotten at the next pull that does not meet it.
class AheadTimes {
public:
    AheadTimes() = default;
    explicit AheadTimes(const QJsonObject &stored);

    // The time the copy stamped for key (a record of the store) as this device counts it; text is the
    // stamp as the copy holds it, time the same read by the store's own rule.
    QDateTime counted(const QString &key, const QString &text, const QDateTime &time, const QDateTime &now);
    // Those met since this was read, for the next pull.
    QJsonObject toJson() const;

private:
    QJsonObject m_stored;
    QJsonObject m_met;
};

} // namespace DeletionRecords

} // namespace corvane::platform
