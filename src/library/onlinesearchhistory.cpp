/*
 * Stores the recent search queries as one string list in the preferences. Each change reads the
 * whole list through read(), edits the copy and writes it back, so nothing is cached between
 * calls.
 */
#include "library/onlinesearchhistory.h"

#include "platform/prefsstore.h"

namespace corvane::library {

QStringList OnlineSearchHistory::read(const platform::PrefsStore &prefs)
{
    QStringList entries;
    for (const QString &entry : prefs.getStringList(kKey).value_or(QStringList())) {
        if (!entry.trimmed().isEmpty())
            entries.append(entry.trimmed());
    }
    return entries;
}

void OnlineSearchHistory::push(platform::PrefsStore &prefs, const QString &query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return;
    // With "Jazz", "Rock" stored, pushing " rock " removes "Rock" and gives "rock", "Jazz": the
    // newest spelling wins. The removal comes before the size check, so repeating a search never
    // pushes out another entry.
    QStringList entries = read(prefs);
    entries.removeIf([&trimmed](const QString &entry) { return entry.compare(trimmed, Qt::CaseInsensitive) == 0; });
    entries.prepend(trimmed);
    if (entries.size() > kMaxEntries)
        entries.resize(kMaxEntries);
    prefs.setStringList(kKey, entries);
}

void OnlineSearchHistory::removeOne(platform::PrefsStore &prefs, const QString &query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return;
    QStringList entries = read(prefs);
    entries.removeIf([&trimmed](const QString &entry) { return entry.compare(trimmed, Qt::CaseInsensitive) == 0; });
    prefs.setStringList(kKey, entries);
}

void OnlineSearchHistory::clear(platform::PrefsStore &prefs) { prefs.remove(kKey); }

} // namespace corvane::library
