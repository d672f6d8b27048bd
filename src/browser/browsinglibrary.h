#pragma once

#include "browser/historytitle.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::browser {

// History, bookmarks and saved links over their preference keys. Others (the main navigation's
// sheets, cloud sync, the safety centre, the imports) write the same keys; every change, ours or
// theirs, is announced. Nothing from a private tab is ever written. The bookmark list's cap is
// kept here: the list is written only through writeList() (or joinBookmarks() for an import),
// which keep it to bookmarksCap, and read only to it.
class BrowsingLibrary : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the composition root")
    Q_PROPERTY(QVariantList history READ historyList NOTIFY historyChanged)
    Q_PROPERTY(QVariantList bookmarks READ bookmarkList NOTIFY bookmarksChanged)
public:
    static inline const QString historyKey = QStringLiteral("history");
    static inline const QString bookmarksKey = QStringLiteral("bookmarks");
    static inline const QString savedLinksKey = QStringLiteral("corvane_saved_links_v1");
    static constexpr int historyCap = 100;
    // Most text the stored history holds in its addresses and titles: every visit reads and writes
    // it whole on the UI thread (16 MB of it held a visit 60 ms), so entries past it are dropped,
    // oldest first.
    static constexpr qsizetype historyChars = 1024 * 1024;
    // The longest address a history entry keeps: a longer one (a page's, or a second device's
    // synced entry) is left out of the stored history rather than pushing every other entry out.
    static constexpr qsizetype historyUrlChars = 64 * 1024;
    static constexpr int savedLinksCap = 500;
    // The views read the whole list again at every change: 20,000 held the UI thread 55 ms.
    static constexpr int bookmarksCap = 10000;

    enum class BookmarkResult { Added,
                                AlreadyBookmarked,
                                RefusedPrivate,
                                Invalid,
                                ListFull };
    Q_ENUM(BookmarkResult)

    explicit BrowsingLibrary(platform::PrefsStore &prefs, QObject *parent = nullptr);

    // Readers accept any length and skip entries without a "url".
    QJsonArray history() const;
    QJsonArray bookmarks() const;
    QVariantList historyList() const { return history().toVariantList(); }
    QVariantList bookmarkList() const { return bookmarks().toVariantList(); }

    // A visit goes first, replacing an entry with the same address; at most 100 are kept.
    void recordVisit(const QString &url, const QString &title, bool isPrivate);
    // The leading entries of a newest-first history whose addresses and titles fit historyChars,
    // titles cut to historyTitleChars; entries whose address is past historyUrlChars left out.
    static QJsonArray withinHistoryChars(const QJsonArray &newestFirst);
    void clearHistory();
    // Removes the first stored entry with this url, title and timestamp (an entry stored without a
    // timestamp matches on url and title); every other entry stays, older ones included.
    bool removeHistoryEntry(const QString &url, const QString &title, const QString &timestamp);
    void clearBookmarks();

    BookmarkResult addBookmark(const QString &url, const QString &title, bool isPrivate);
    bool removeBookmark(const QString &url);
    Q_INVOKABLE bool isBookmarked(const QString &url) const;

    // Prepends {url, title, ts} to the saved links (newest 500 kept); refused for private tabs.
    bool saveLinkForLater(const QString &url, const QString &text, bool isPrivate);
    QStringList savedLinks() const;

    // ISO-8601 UTC with its zone ("...Z"), as every entry now stores it; entries of before hold local
    // time without a zone, and are read as such.
    static QString timestampNow();

    // The most entries the list under key keeps (bookmarksCap for the bookmarks); -1 for a key
    // without a cap of its own here (the history keeps its own: historyCap at a visit, the sync's).
    static qsizetype capOf(const QString &key);
    // Stores list under key as compact JSON, its first capOf(key) entries (the history's within
    // historyChars); answers how many were left out past the cap. The one writer of the bookmark
    // list besides an import's join; every writer of the history goes through it.
    static qsizetype writeList(platform::PrefsStore &prefs, const QString &key, const QJsonArray &list);

    // A bookmark file's links joined to the stored list, on any thread: text is the list to store
    // (the stored entries, then each link not bookmarked yet, in order, up to bookmarksCap),
    // fresh the links new to it (at most bookmarksCap of them, for a join made again), added how
    // many went in and leftOut how many new ones did not, for the list was full.
    struct BookmarkJoin {
        QString text;
        QJsonArray fresh;
        int added = 0;
        int leftOut = 0;
    };
    static BookmarkJoin joinBookmarks(const QString &storedText, const QJsonArray &links);
    // The same join with the links taken one at a time, as a bookmark file is read: it holds no
    // more links than the list keeps (and a hash of each address past them, to count it once),
    // whatever the file's length.
    class BookmarkJoiner {
    public:
        explicit BookmarkJoiner(const QString &storedText);
        void take(const QJsonObject &link);
        BookmarkJoin finish();

    private:
        QJsonArray m_list;
        QSet<QString> m_urls;
        QSet<size_t> m_pastTheCap;
        BookmarkJoin m_join;
    };
    // Stores a join made against storedText, when that is still what is stored; false otherwise
    // (the list changed meanwhile: the join is made again against what is stored now).
    static bool storeJoin(platform::PrefsStore &prefs, const QString &storedText, const BookmarkJoin &join);

signals:
    void historyChanged();
    void bookmarksChanged();
    void savedLinksChanged();

private:
    QJsonArray readArray(const QString &key) const;
    void writeArray(const QString &key, const QJsonArray &array);

    platform::PrefsStore &m_prefs;
};

} // namespace corvane::browser
