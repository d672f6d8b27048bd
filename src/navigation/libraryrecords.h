#pragma once

#include <QDateTime>
#include <QList>
#include <QRgb>
#include <QString>
#include <QVariantList>

namespace corvane::navigation {

// How the start screen's bookmarks and history sheets show the browsing library's entries: the
// day headings, the domain and its identity colour and initial.
namespace LibraryRecords {

struct DayGroup {
    QString label;
    QVariantList items; // the history maps, in list order
};

// Entries ({url, title, timestamp}) under their day's label, labels in order of first appearance;
// an entry whose timestamp is not ISO 8601 is left out. A timestamp with a zone counts in local
// time. todayWord and yesterdayWord are the catalog's words.
QList<DayGroup> groupHistoryByDate(const QVariantList &entries, const QDateTime &now, const QString &todayWord,
                                   const QString &yesterdayWord);
// The host without its first "www."; the text itself when it is no URL with a host.
QString historyDomain(const QString &url);
QRgb domainColor(const QString &domain);
// The domain's first letter in upper case; fallback for an empty domain.
QString initialOf(const QString &domain, QChar fallback);
// The row of a bookmark or history entry as the sheets draw it: the entry's own fields plus
// domain, initial, color and shownTitle (the URL when the title is empty).
QVariantMap row(const QVariant &entry, QChar emptyInitial);

} // namespace LibraryRecords

} // namespace corvane::navigation
