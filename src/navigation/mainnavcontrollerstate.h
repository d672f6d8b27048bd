#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::navigation {

class BrowserSession;
class TabManagementService;

// The start screen's state: the three pages side by side (home, start page, the browser launch
// placeholder), the stored values it shows, and the browser pages it opens. MainNavigation.qml lays
// it out and pushes the routes it asks for.
class MainNavControllerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int tabCount READ tabCount NOTIFY tabCountChanged)
    Q_PROPERTY(bool bottomLayout READ bottomLayout NOTIFY storedStateChanged)
    Q_PROPERTY(QVariantList history READ history NOTIFY storedStateChanged)
    Q_PROPERTY(QVariantList bookmarks READ bookmarks NOTIFY storedStateChanged)
    Q_PROPERTY(bool launchingBrowser READ launchingBrowser NOTIFY launchingBrowserChanged)
    Q_PROPERTY(bool mounted READ mounted NOTIFY mountedChanged)
public:
    static constexpr int historyShown = 30;

    // Null services: the process-wide ones.
    explicit MainNavControllerState(QObject *parent = nullptr);
    MainNavControllerState(platform::PrefsStore *store, TabManagementService *tabs, BrowserSession *session,
                           QObject *parent = nullptr);
    ~MainNavControllerState() override;

    int tabCount() const { return m_tabCount; }
    bool bottomLayout() const { return m_bottomLayout; }
    QVariantList history() const { return m_history; }
    QVariantList bookmarks() const { return m_bookmarks; }
    bool launchingBrowser() const { return m_launching; }
    bool mounted() const { return m_mounted; }

    // The start-up: the navigation switches, the tab store, then the stored values.
    Q_INVOKABLE void initState();
    Q_INVOKABLE void dispose();
    Q_INVOKABLE void loadPrefs();
    // A browser page on `url` (the extension store page has its own screen, not built yet).
    Q_INVOKABLE void openBrowser(const QString &url);
    Q_INVOKABLE void handleNavUrl(const QString &url);
    // The swipe reached the browser page: once per swipe, the current stored tab (or the engine's
    // home page with none) opens. The view calls browserClosed() when that page is gone.
    Q_INVOKABLE void launchBrowserFromSwipe();
    // The view's answer to a page position change (settling: not under a finger).
    Q_INVOKABLE void pagePositionChanged(double position, bool settling);
    Q_INVOKABLE void browserClosed();

signals:
    void tabCountChanged();
    void storedStateChanged();
    void launchingBrowserChanged();
    void mountedChanged();
    // For the view: push a browser page route.
    void browserRequested(const QString &url, bool isPrivate, bool asNewTab);
    // For the view: back to the start page, at once.
    void startPageRequested();
    void historySheetRequested();
    void bookmarksSheetRequested();
    void accountSheetRequested();
    void extensionStoreRequested();

private:
    platform::PrefsStore &store() const;
    TabManagementService &tabStore() const;
    BrowserSession &session() const;
    void updateTabCount();
    void setLaunching(bool launching);

    platform::PrefsStore *m_store = nullptr;
    TabManagementService *m_tabs = nullptr;
    BrowserSession *m_session = nullptr;
    int m_tabCount = 0;
    bool m_bottomLayout = false;
    QVariantList m_history;
    QVariantList m_bookmarks;
    bool m_launching = false;
    bool m_mounted = true;
    bool m_attached = false;
};

} // namespace corvane::navigation
