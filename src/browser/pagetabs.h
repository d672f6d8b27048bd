#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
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
// owns one and forwards its calls; what changes here is announced on the page's own signals. The
// tabs and their list are children of the page object that owns this (its parent).
class PageTabs : public QObject {
    Q_OBJECT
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
    };

    // A tab as the tab store keeps it.
    struct StoredTab {
        QString url;
        QString title;
        QString id; // empty: a fresh one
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

    BrowserTab *addNewTab(const QString &initialUrl, bool isIncognito);
    BrowserTab *openChildTab(const QString &address, BrowserTab *opener, bool foreground);
    BrowserTab *openChildFromActiveTab(const QString &url);
    void closeTab(int index);
    void switchTab(int index);
    void reorderDesktopTab(int from, int to);
    BrowserTab *reopenClosedTab();
    BrowserTab *duplicateTab(int index);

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
    void restoreTabs(const QList<StoredTab> &tabs, int currentIndex, bool loadCurrent);

    // Split view: the tab shown beside the active one, and the tab strip's context menu.
    int splitPartnerIndex() const;
    bool splitPartnerOnLeft() const { return m_splitPartnerLeft; }
    void openSplitView(int partnerIndex, bool partnerOnLeft);
    void closeSplitView();
    void splitWithNextTab();
    void handleDesktopTabContextCommand(int index, const QString &command);

    // While the safety centre keeps private tabs locked: the open private tabs go to the locked
    // folder's record; nothing is written while it is off.
    void persistLockedIncognitoTabs();

private:
    struct ClosedTab {
        QString url;
        QString title;
    };
    struct ChildOpen {
        QString openerId;
        QString url;
        QString childId;
        qint64 atMs;
    };

    bool mounted() const { return m_page->isMounted(); }
    void setCurrent(int index);
    void rememberClosed(const BrowserTab *tab);
    void settleAfterClose(int index, int wasCurrent);
    void watchPrivateTab(BrowserTab *tab);

    std::unique_ptr<Page> m_page;
    BrowserPageSignals &m_signals;
    TabListModel *m_tabs;
    int m_current = -1;
    QPointer<BrowserTab> m_splitPartner;
    bool m_splitPartnerLeft = false;
    // Set while restoreTabs makes its current tab current without loading it.
    bool m_holdRestoredLoad = false;
    QList<ClosedTab> m_recentlyClosed;
    QList<ChildOpen> m_childOpens;
};

} // namespace corvane::browser
