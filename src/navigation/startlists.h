#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::navigation {

// The start screen's stored lists: the recent history and the bookmarks it shows (read from the
// store, changed through the browsing library), the bottom search bar switch, and the More sheet's
// saved links. Each property tells its own readers.
class StartLists : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool bottomLayout READ bottomLayout NOTIFY bottomLayoutChanged)
    Q_PROPERTY(QVariantList history READ history NOTIFY historyChanged)
    Q_PROPERTY(QVariantList bookmarks READ bookmarks NOTIFY bookmarksChanged)
    // The history sheet's blocks {label, items}, the bookmarks sheet's rows (with domain, initial, color).
    Q_PROPERTY(QVariantList historyGroups READ historyGroups NOTIFY historyChanged)
    Q_PROPERTY(QVariantList bookmarkRows READ bookmarkRows NOTIFY bookmarksChanged)
public:
    static constexpr int historyShown = 30;

    struct Hooks {
        std::function<platform::PrefsStore &()> store;
        // Whether a list read now is still shown (the start screen is mounted).
        std::function<bool()> mounted;
    };
    explicit StartLists(Hooks hooks, QObject *parent = nullptr);

    bool bottomLayout() const { return m_bottomLayout; }
    QVariantList history() const { return m_history; }
    QVariantList bookmarks() const { return m_bookmarks; }
    QVariantList historyGroups() const;
    QVariantList bookmarkRows() const;

    // Follows the browsing library and the navigation switches: a change made anywhere (a browser
    // page, sync, the sheets) shows at once.
    void follow();
    // The stored lists read again; nothing changes when one of them is damaged.
    void load();

    Q_INVOKABLE void removeHistoryEntry(const QString &url, const QString &title, const QString &timestamp);
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void removeBookmark(const QString &url);
    // "added", "exists" or "unavailable" (a blank address, no library, or the write did not hold).
    QString addBookmark(const QString &url, const QString &title);
    // The saved links {name, url} of "quick_access_sites".
    Q_INVOKABLE QVariantList moreSavedLinks() const;
    Q_INVOKABLE void setBottomBar(bool bottom);
    // A URL's host without its first "www." (the URL itself when it has none).
    Q_INVOKABLE static QString domainOf(const QString &url);

signals:
    void bottomLayoutChanged();
    void historyChanged();
    void bookmarksChanged();

private:
    void setBottomLayout(bool bottom);

    Hooks m_hooks;
    bool m_bottomLayout = false;
    QVariantList m_history;
    QVariantList m_bookmarks;
};

} // namespace corvane::navigation
