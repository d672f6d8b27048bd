#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoroTask>

namespace corvane::settings {
class BrowserPrefs;
}

namespace corvane::downloadsui {

// A browser bookmark the user may show among the saved links.
struct SavedLinksBookmark {
    QString url;
    QString title;
    QDateTime addedAt;
};

// Reads the browser's bookmarks (the browsing library's "bookmarks" key) for the saved links and
// keeps the chosen ones in the browser preferences (savedLinksBookmarkUrls). The saved-links screen
// merges the chosen ones into its list; the bookmark picker changes the choice.
class SavedLinksBookmarkService {
public:
    // http(s) bookmarks with a host, one per URL (a later one replaces an earlier one's title and
    // date in its place), newest first; an empty list when the key cannot be read.
    static QList<SavedLinksBookmark> loadBookmarks();
    static QSet<QString> selectedUrls(const settings::BrowserPrefs &prefs);
    // Trimmed, without empty or repeated URLs, in the given order.
    static void saveSelection(settings::BrowserPrefs &prefs, const QStringList &urls);
};

} // namespace corvane::downloadsui
