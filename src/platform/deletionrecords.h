#pragma once

#include <QDateTime>
#include <QHash>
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

} // namespace DeletionRecords

} // namespace corvane::platform
