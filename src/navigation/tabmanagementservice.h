#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::navigation {

Q_NAMESPACE
QML_NAMED_ELEMENT(TabUpdate)

enum class TabUpdateType { Created,
                           Closed,
                           AllClosed,
                           Switched,
                           Imported };
Q_ENUM_NS(TabUpdateType)

// One tab as the store keeps it: the fields of a browser tab that survive a restart.
struct TabRecord {
    QString id{}; // empty: a fresh one is made when the record enters the store
    QString url{};
    QString title{};
    bool isPinned = false;
    bool isIncognito = false;
    bool isAuthPopup = false;
    QString openerTabId{};
    QString groupId{};
    QString groupLabel{};
    QString cookieStoreId{};

    bool isPersistable() const { return !isIncognito && !isAuthPopup; }
};

// The process-wide record of the user's ordinary tabs across restarts: the list, the current
// position and one thumbnail per tab (in memory and as files under the cache folder). The browser
// page hands its tabs over after every change; the main navigation starts it and follows its events.
// Private tabs and sign-in pop-ups never enter it.
class TabManagementService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
public:
    static constexpr int maxStoredTabs = 50;
    static constexpr int thumbCacheVersion = 2;
    static QString tabsKey() { return QStringLiteral("browser_tabs"); }
    static QString currentIndexKey() { return QStringLiteral("current_tab_index"); }
    static QString thumbVersionKey() { return QStringLiteral("browser_thumb_cache_version"); }
    // The tabs' snapshots when no cache folder is given.
    static QString thumbnailFolder();

    // store null: PrefsStore::instance() at each access; cacheDir empty: the app's cache folder.
    explicit TabManagementService(platform::PrefsStore *store, const QString &cacheDir = {},
                                  QObject *parent = nullptr);

    static TabManagementService &instance();
    static TabManagementService *create(QQmlEngine *, QJSEngine *);

    // Migrates the thumbnail folder, loads the stored tabs, their thumbnails, and removes files of
    // tabs that are gone.
    Q_INVOKABLE void initialize();

    QList<TabRecord> tabs() const { return m_tabs; }
    int count() const { return int(m_tabs.size()); }
    int currentIndex() const { return m_current; }
    QHash<QString, QByteArray> tabThumbnails() const { return m_thumbnails; }
    // The URL of the current tab, clamped to the list; empty with no tab.
    Q_INVOKABLE QString currentUrl() const;

    // For the tab strip: calculateActiveTabScrollOffset, undefined when nothing needs to move.
    Q_INVOKABLE QVariant activeTabScrollOffset(int activeIndex, double currentOffset, double leadingInset,
                                               double maxExtent, double minExtent, double tabExtent,
                                               double viewportExtent) const;

    Q_INVOKABLE void createTab(const QString &url);
    Q_INVOKABLE int openUrl(const QString &url);
    Q_INVOKABLE void closeTab(int index);
    Q_INVOKABLE void closeAllTabs();
    Q_INVOKABLE void switchToTab(int index);
    Q_INVOKABLE void updateTabFlags(int index, bool pinned);
    void updateThumbnail(const QString &tabId, const QByteArray &bytes);
    // Replaces the content with the browser page's persistable tabs; current is the position of the
    // page's current tab in `tabs` (a sign-in pop-up stands for its opener).
    void importTabsFromPlatformBrowser(const QList<TabRecord> &tabs, int current);

    // The stored object of a tab, keys in their fixed order.
    static QByteArray encodeTab(const TabRecord &tab);
    static TabRecord decodeTab(const QJsonObject &object);
    // An entry left by an older version: a sign-in pop-up recognised by its opener and host.
    static bool looksLikeLegacyAuthPopup(const QJsonObject &object);

signals:
    void changed();
    // Delivered after the listeners of changed() ran, from the event loop.
    void tabUpdated(corvane::navigation::TabUpdateType type);

private:
    platform::PrefsStore &store() const;
    QString thumbDir() const;
    void saveTabs();
    void loadTabs();
    void loadThumbnails();
    void cleanOrphanThumbnails();
    void migrateThumbnailCacheIfNeeded();
    void deleteThumbnailFile(const QString &id) const;
    void saveThumbnailFile(const QString &id, const QByteArray &bytes) const;
    void announce(TabUpdateType type);

    platform::PrefsStore *m_store;
    QString m_cacheDir;
    QList<TabRecord> m_tabs;
    int m_current = 0;
    QHash<QString, QByteArray> m_thumbnails;
};

// Where the desktop tab strip scrolls so that the active tab is in view; nothing when it already is.
std::optional<double> calculateActiveTabScrollOffset(int activeIndex, double currentOffset, double leadingInset,
                                                     double maxExtent, double minExtent, double tabExtent,
                                                     double viewportExtent);

} // namespace corvane::navigation
