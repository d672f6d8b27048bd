/*
 * Turns raw record maps into what a list view shows: entries gathered under day headings, and rows
 * with a domain, initial, colour and title added. Nothing is remembered between calls. row()
 * builds on the three helpers before it, while the grouping stands apart and passes its entries
 * through unchanged.
 */
#include "navigation/libraryrecords.h"

#include "home/homepagestate.h"
#include "i18n/applocale.h"

#include <QColor>
#include <QUrl>

#include <cstdlib>

namespace corvane::navigation::LibraryRecords {

namespace {

// A day's heading as the interface language writes a date.
QString dateText(const QDate &date)
{
    return i18n::longDateText(date, i18n::currentLocale());
}

} // namespace

// Groups come out in the order their days first appear and entries keep their order within a day;
// nothing is sorted here, so the caller's order decides what is on top.
QList<DayGroup> groupHistoryByDate(const QVariantList &entries, const QDateTime &now, const QString &todayWord,
                                   const QString &yesterdayWord)
{
    const QDate today = now.toLocalTime().date();
    const QDate yesterday = today.addDays(-1);
    QList<DayGroup> groups;
    for (const QVariant &entry : entries) {
        const QString stamp = entry.toMap().value(QStringLiteral("timestamp")).toString();
        const QDateTime when = QDateTime::fromString(stamp, Qt::ISODateWithMs);
        // An entry whose timestamp is missing or unreadable has no day to go under and is left out
        // of the result.
        if (!when.isValid())
            continue;
        // Days are counted in local time: a stamp of 23:30 UTC read two hours east of it is 01:30
        // and belongs to the next day.
        const QDate day = when.toLocalTime().date();
        QString label;
        if (day == today)
            label = todayWord + QStringLiteral(" - ") + dateText(today);
        else if (day == yesterday)
            label = yesterdayWord;
        else
            label = dateText(day);
        // The heading text is the group's key, so entries of one day meet in one group even when
        // others lie between them.
        auto it = std::find_if(groups.begin(), groups.end(), [&label](const DayGroup &g) { return g.label == label; });
        if (it == groups.end())
            groups.append({label, {entry}});
        else
            it->items.append(entry);
    }
    return groups;
}

QString historyDomain(const QString &url)
{
    // The home page's saved-link cards name a link's site by the same rule.
    return home::HomePageState::linkHost(url);
}

QRgb domainColor(const QString &domain)
{
    const QString d = domain.toLower();
    struct Rule {
        QStringList parts;
        QRgb color;
    };
    static const QList<Rule> rules{
        {{QStringLiteral("google"), QStringLiteral("gmail")}, 0xFF1E88E5},
        {{QStringLiteral("youtube")}, 0xFFE53935},
        {{QStringLiteral("facebook"), QStringLiteral("fb.com")}, 0xFF1877F2},
        {{QStringLiteral("twitter"), QStringLiteral("x.com")}, 0xFF424242},
        {{QStringLiteral("instagram")}, 0xFF8E24AA},
        {{QStringLiteral("reddit")}, 0xFFF4511E},
        {{QStringLiteral("telegram"), QStringLiteral("t.me")}, 0xFF42A5F5},
        {{QStringLiteral("whatsapp")}, 0xFF43A047},
        {{QStringLiteral("tiktok")}, 0xFFD81B60},
        {{QStringLiteral("amazon")}, 0xFFF57C00},
    };
    // The first rule with a matching part wins, so the order of the table matters;
    // "mail.google.com" contains "google" and takes the first colour.
    for (const Rule &rule : rules)
        for (const QString &part : rule.parts)
            if (d.contains(part))
                return rule.color;
    // The 500 shades of the Material palette.
    static const QRgb palette[] = {0xFFF44336, 0xFFE91E63, 0xFF9C27B0, 0xFF673AB7, 0xFF3F51B5, 0xFF2196F3,
                                   0xFF03A9F4, 0xFF00BCD4, 0xFF009688, 0xFF4CAF50, 0xFF8BC34A, 0xFFCDDC39,
                                   0xFFFFEB3B, 0xFFFFC107, 0xFFFF9800, 0xFFFF5722, 0xFF795548, 0xFF607D8B};
    // A fixed hash (not qHash, which is seeded per run): the same domain, the same colour.
    qint32 h = 0;
    // The arithmetic is unsigned so that a long name wraps around, where signed overflow would be
    // undefined. "ab" gives 97 * 31 + 98 = 3105.
    for (const QChar c : domain)
        h = qint32(quint32(h) * 31u + c.unicode());
    // Widened to 64 bits before abs, since the lowest 32-bit value has no positive counterpart.
    // The 18 is the palette's length and must change with it; 3105 % 18 = 9 picks 0xFF4CAF50.
    return palette[std::abs(qint64(h)) % 18];
}

QString initialOf(const QString &domain, QChar fallback)
{
    return domain.isEmpty() ? QString(fallback) : domain.left(1).toUpper();
}

QVariantMap row(const QVariant &entry, QChar emptyInitial)
{
    QVariantMap map = entry.toMap();
    const QString url = map.value(QStringLiteral("url")).toString();
    const QString title = map.value(QStringLiteral("title")).toString();
    const QString domain = historyDomain(url);
    map.insert(QStringLiteral("domain"), domain);
    // An address without a host shows the fixed letter.
    map.insert(QStringLiteral("initial"), initialOf(QUrl(url).host().isEmpty() ? QString() : domain, emptyInitial));
    map.insert(QStringLiteral("color"), QColor::fromRgba(domainColor(domain)));
    // An untitled entry shows its address, so the line is blank only when both are empty.
    map.insert(QStringLiteral("shownTitle"), title.isEmpty() ? url : title);
    return map;
}

} // namespace corvane::navigation::LibraryRecords
