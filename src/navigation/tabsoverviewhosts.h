#pragma once

#include "navigation/chrometabsviewstate.h"

#include <QPointer>

namespace corvane::browser {
class BrowsingLibrary;
class PlatformBrowserPageState;
} // namespace corvane::browser

namespace corvane::navigation {

class TabGroupStore;
class TabManagementService;

// Bookmarks a bulk selection through the browsing library: private tabs, blank and "about:blank"
// addresses and addresses already bookmarked are skipped; the number added.
int bookmarkOverviewTabs(browser::BrowsingLibrary *library, const QList<OverviewTab> &tabs);

// The tab overview over the tab store and the group store, for the start screen's tabs sheet and
// the tabs page: tab changes go to the store, group reports to the group store, bookmarks to the
// browsing library. Where the overview leaves for another screen the view hears it and routes.
class StoreTabsHost : public TabsOverviewHost {
    Q_OBJECT
    QML_ELEMENT
public:
    // Null services: the process-wide ones (the library of the main navigation's neighbours).
    explicit StoreTabsHost(QObject *parent = nullptr);
    StoreTabsHost(TabManagementService *tabs, TabGroupStore *groups, browser::BrowsingLibrary *library,
                  QObject *parent = nullptr);

    QList<OverviewTab> overviewTabs() const override;
    int overviewCurrentIndex() const override;
    QHash<QString, QByteArray> overviewThumbnails() const override;
    QList<browser::TabGroup> overviewGroups() const override;
    void selectTab(int index) override;
    void closeTab(int index) override;
    void newTab() override;
    void newIncognitoTab() override;
    void closeAll() override;
    void openSettings() override;
    void groupChanged(const browser::TabGroup &group) override;
    void togglePin(int index, bool pinned) override;
    void bookmarkTabs(const QList<OverviewTab> &tabs) override;
    void openUrl(const QString &url, bool isPrivate) override;

    // The stored groups read again (after a screen opened from here closed).
    Q_INVOKABLE void loadGroups();

signals:
    // A tab was made current; its address opens in the browser.
    void tabOpened(int index, const QString &url);
    void newTabRequested();
    void privateTabRequested();
    void allClosed();
    void settingsRequested();

private:
    TabManagementService &tabs() const;
    TabGroupStore &groups() const;
    browser::BrowsingLibrary *library() const;

    TabManagementService *m_tabs = nullptr;
    TabGroupStore *m_groups = nullptr;
    browser::BrowsingLibrary *m_library = nullptr;
    bool m_reporting = false;
};

// The tab overview over a browser page: its own tabs (private ones too), the store's thumbnails
// and the group store's groups, whose members are found by tab id, since the store's positions
// count only the ordinary tabs.
class BrowserPageTabsHost : public TabsOverviewHost {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvane::browser::PlatformBrowserPageState *page READ page WRITE setPage NOTIFY pageChanged)
public:
    explicit BrowserPageTabsHost(QObject *parent = nullptr);
    BrowserPageTabsHost(TabManagementService *tabs, TabGroupStore *groups, QObject *parent = nullptr);

    browser::PlatformBrowserPageState *page() const { return m_page; }
    void setPage(browser::PlatformBrowserPageState *page);

    QList<OverviewTab> overviewTabs() const override;
    int overviewCurrentIndex() const override;
    QHash<QString, QByteArray> overviewThumbnails() const override;
    QList<browser::TabGroup> overviewGroups() const override;
    void selectTab(int index) override;
    void closeTab(int index) override;
    void newTab() override;
    void newIncognitoTab() override;
    void closeAll() override;
    void openSettings() override;
    void groupChanged(const browser::TabGroup &group) override;
    void togglePin(int index, bool pinned) override;
    void bookmarkTabs(const QList<OverviewTab> &tabs) override;
    void openUrl(const QString &url, bool isPrivate) override;

    // The active tab's snapshot (a grabbed image of its view) as its thumbnail in the store.
    Q_INVOKABLE void storeThumbnail(const QString &tabId, const QVariant &image);

signals:
    void pageChanged();
    // The overview is done: the page shows again.
    void finished();

private:
    TabManagementService &tabs() const;
    TabGroupStore &groups() const;
    void announce();

    TabManagementService *m_tabs = nullptr;
    TabGroupStore *m_groups = nullptr;
    QPointer<browser::PlatformBrowserPageState> m_page;
    QList<QMetaObject::Connection> m_pageConnections;
    bool m_reporting = false;
};

} // namespace corvane::navigation
