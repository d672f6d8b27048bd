#pragma once

#include "navigation/shortcut.h"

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
    // The start page's shortcuts in grid order: {label, url, iconKey, faviconUrl, tileLabel, iconKind}.
    Q_PROPERTY(QVariantList shortcuts READ shortcuts NOTIFY shortcutsChanged)
    Q_PROPERTY(bool editingShortcuts READ editingShortcuts WRITE setEditingShortcuts NOTIFY editingShortcutsChanged)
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
    QVariantList shortcuts() const;
    const QList<Shortcut> &shortcutList() const { return m_shortcuts; }
    bool editingShortcuts() const { return m_editingShortcuts; }
    void setEditingShortcuts(bool editing);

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
    // Each change reads the stored list, changes it and writes it back, so that an addition made
    // elsewhere meanwhile (ShortcutService) is kept. False when nothing changed (an index outside
    // the list, a URL already there).
    Q_INVOKABLE bool removeShortcut(int index);
    Q_INVOKABLE bool addShortcut(const QString &label, const QString &url);
    // The catalog text of a main-navigation key, trimmed; the fallback when it is missing, blank or
    // only the key itself.
    Q_INVOKABLE static QString safeMainNavText(const QString &key, const QString &fallback);
    // The More sheet (a pull past the top of the start page) and the add-shortcut sheet.
    Q_INVOKABLE void showMoreSheet();
    Q_INVOKABLE void showAddShortcutSheet();

signals:
    void tabCountChanged();
    void storedStateChanged();
    void launchingBrowserChanged();
    void mountedChanged();
    void shortcutsChanged();
    void editingShortcutsChanged();
    // For the view: push a browser page route.
    void browserRequested(const QString &url, bool isPrivate, bool asNewTab);
    // For the view: back to the start page, at once.
    void startPageRequested();
    void historySheetRequested();
    void bookmarksSheetRequested();
    void accountSheetRequested();
    void extensionStoreRequested();
    void moreSheetRequested();
    void addShortcutSheetRequested();

private:
    platform::PrefsStore &store() const;
    TabManagementService &tabStore() const;
    BrowserSession &session() const;
    void updateTabCount();
    void setLaunching(bool launching);
    void loadShortcuts();
    void setShortcuts(QList<Shortcut> list);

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
    QList<Shortcut> m_shortcuts;
    bool m_editingShortcuts = false;
};

} // namespace corvane::navigation
