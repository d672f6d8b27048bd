#pragma once

#include "storage/keptprivatetabs.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

#include <memory>

namespace corvane::browser {

class BrowserPageSignals;
class BrowserTab;
class TabListModel;

// The browser page's tabs: the tab list and the active tab, opening, closing, switching and
// reordering them, child tabs of an opener, the recently closed tabs, the tab store's view and its
// restore, the split view, and private tabs kept behind the locked folder. The browser page state
// owns one and shows it to QML and callers as its pageTabs; the active tab's changes are announced
// on the page's own signals, the split view and the recently closed tabs on these. The tabs and
// their list are children of the page object that owns this (its parent).
class PageTabs : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int recentlyClosedCount READ recentlyClosedCount NOTIFY recentlyClosedChanged)
    // Split view: the tab shown beside the active one (-1: none), and on which side.
    Q_PROPERTY(int splitPartnerIndex READ splitPartnerIndex NOTIFY splitChanged)
    Q_PROPERTY(bool splitPartnerOnLeft READ splitPartnerOnLeft NOTIFY splitChanged)
public:
    // What the tabs take from the page they serve.
    class Page {
    public:
        virtual ~Page() = default;
        virtual bool isMounted() const = 0;
        // Gives the tab its view (channels, hooks and policies) when it has none yet.
        virtual void ensureController(BrowserTab *tab) = 0;
        virtual void loadInTab(BrowserTab *tab, const QString &url) = 0;
        // The page's loading state and media follow the active tab.
        virtual void followActiveTab() = 0;
        virtual BrowserTab *followedTab() const = 0;
        virtual void markUserInitiatedLoad(const QString &tabId) = 0;
        // Where a new ordinary tab opens with no address of its own.
        virtual QString homePage() const = 0;
        virtual void handleExternalLink(const QUrl &url) = 0;
        // A closed tab: what the page keeps per tab (gestures, extensions, page rules, pop-ups) goes.
        virtual void forgetTab(BrowserTab *tab) = 0;
        // The page's private tabs now, kept behind the locked folder.
        virtual void keepPrivateTabs(const QList<storage::KeptPrivateTabs::Tab> &tabs) = 0;
    };

    // A tab as the tab store keeps it.
    struct StoredTab {
        QString url{};
        QString title{};
        QString id{}; // empty: a fresh one
        bool isPinned = false;
    };

    static constexpr int recentlyClosedCap = 25;
    static constexpr qint64 childDedupeMs = 1200;

    PageTabs(std::unique_ptr<Page> page, BrowserPageSignals &out, QObject *parent);
    ~PageTabs() override;

    TabListModel *tabs() const { return m_tabs; }
    int currentIndex() const { return m_current; }
    BrowserTab *activeTab() const;
    bool privateTabActive() const;
    int recentlyClosedCount() const { return int(m_recentlyClosed.size()); }

    Q_INVOKABLE corvane::browser::BrowserTab *addNewTab(const QString &initialUrl = {}, bool isIncognito = false);
    Q_INVOKABLE corvane::browser::BrowserTab *openChildTab(const QString &address, corvane::browser::BrowserTab *opener,
                                                           bool foreground = true);
    Q_INVOKABLE corvane::browser::BrowserTab *openChildFromActiveTab(const QString &url);
    Q_INVOKABLE void closeTab(int index);
    Q_INVOKABLE void switchTab(int index);
    Q_INVOKABLE void reorderDesktopTab(int from, int to);
    Q_INVOKABLE corvane::browser::BrowserTab *reopenClosedTab();
    Q_INVOKABLE corvane::browser::BrowserTab *duplicateTab(int index);

    // Child tabs: where they go, and the dedupe of an opener opening the same address twice.
    BrowserTab *insertTab(int index, BrowserTab *tab, bool makeCurrent);
    // The child the opener opened for url within the dedupe window, if it is still there.
    BrowserTab *recentChildOf(BrowserTab *opener, const QString &url);
    // A child tab of the opener with its view, not inserted yet; at is where it goes.
    BrowserTab *newChildTab(BrowserTab *opener, const QString &url, bool authPopup, int *at);
    void recordChildOpen(BrowserTab *opener, const QString &url, BrowserTab *child);

    // The tab store's view and its restore.
    QList<StoredTab> ordinaryTabs() const;
    int ordinaryCurrentIndex() const;
    // Opens stored tabs (before any other tab) and makes currentIndex current, clamped. That tab loads
    // now unless loadCurrent is false (a caller about to open another tab over it): then it loads, like
    // the others, when it is first shown.
    void restoreTabs(const QList<StoredTab> &tabs, int currentIndex, bool loadCurrent = true);

    // Split view: the tab shown beside the active one, and the tab strip's context menu.
    int splitPartnerIndex() const;
    bool splitPartnerOnLeft() const { return m_splitPartnerLeft; }
    // Shows the tab at partnerIndex beside the active one; nothing for the active tab itself.
    Q_INVOKABLE void openSplitView(int partnerIndex, bool partnerOnLeft);
    Q_INVOKABLE void closeSplitView();
    // The desktop command: closes an open split view, else asks for the tab chooser.
    Q_INVOKABLE void splitWithNextTab();
    // The tab strip's context menu: "duplicate_tab", "split_left" and "split_right" (the tab beside
    // the active one on that side; the active tab's own menu pairs it with its neighbour) and
    // "close_split_view".
    Q_INVOKABLE void handleDesktopTabContextCommand(int index, const QString &command);

    // "Delete all data": every tab goes, private ones too, with the recently closed ones, and one
    // blank tab is left on screen; none of the old tabs is remembered anywhere.
    void forgetAllTabs();

    // While the safety centre keeps private tabs locked: the open private tabs go to the locked
    // folder's record; nothing is written while it is off.
    void persistLockedIncognitoTabs();

signals:
    void recentlyClosedChanged();
    void splitChanged();

private:
    struct ClosedTab {
        QString url;
        QString title;
        int index = 0; // its place in the strip when it closed
    };
    struct ChildOpen {
        QString openerId;
        QString url;
        QString childId;
        qint64 atMs;
    };

    bool mounted() const { return m_page->isMounted(); }
    void setCurrent(int index);
    void rememberClosed(const BrowserTab *tab, int index);
    // A new tab of the address (the home page when empty) at index, made current and loading.
    BrowserTab *openTabAt(int index, const QString &initialUrl, bool isIncognito);
    void settleAfterClose(int index, int wasCurrent);
    void watchPrivateTab(BrowserTab *tab);

    std::unique_ptr<Page> m_page;
    BrowserPageSignals &m_signals;
    TabListModel *m_tabs;
    int m_current = -1;
    QPointer<BrowserTab> m_splitPartner;
    QPointer<BrowserTab> m_splitOwner; // the tab the partner was put beside
    bool m_splitPartnerLeft = false;
    // Set while restoreTabs makes its current tab current without loading it.
    bool m_holdRestoredLoad = false;
    QList<ClosedTab> m_recentlyClosed;
    QList<ChildOpen> m_childOpens;
};

} // namespace corvane::browser
