#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::browser {

class BrowserPageSignals;
class BrowserTab;
class PageTabs;
class TabListModel;

// The browser page's windows opened by pages: a page's request for a new window, sign-in pop-ups
// brought to the front over their opener and closed once the sign-in finished, and the sign-in
// flows that wait for a redirect address in the page's tabs. The browser page state owns one;
// what changes here is announced on the page's own signals.
class PagePopups : public QObject {
    Q_OBJECT
public:
    // What the pop-ups take from the page they serve.
    class Page {
    public:
        virtual ~Page() = default;
        virtual bool isMounted() const = 0;
        virtual PageTabs &pageTabs() const = 0;
        virtual void loadInTab(BrowserTab *tab, const QString &url) = 0;
        virtual void switchTab(int index) = 0;
        virtual void closeTab(int index) = 0;
        virtual void handleExternalLink(const QUrl &url) = 0;
        virtual void countBlockedPopup() = 0;
        virtual bool hadRecentUserGesture(const QString &tabId) const = 0;
    };

    // Sign-in pop-ups: events closer together are one, and a finished one closes this much later.
    static constexpr qint64 authPopupDebounceMs = 700;
    static constexpr qint64 authPopupCloseDelayMs = 850;

    PagePopups(std::unique_ptr<Page> page, BrowserPageSignals &out, QObject *parent = nullptr);
    ~PagePopups() override;

    // A page's request for a new window opens a child tab that takes over the engine's window
    // (window.opener and a POST body stay) when the user's own press or key reached the opener just
    // before and the engine agrees, or when the site may open pop-ups; otherwise it is counted as
    // blocked. A sign-in provider's window becomes a sign-in pop-up.
    void handleNewWindowRequest(BrowserTab *opener, const QUrl &url, bool engineUserInitiated);
    // Sign-in pop-ups: tabs brought to the front over their opener, closed 850 ms after the sign-in
    // finished, the opener shown again.
    void openOAuthPopupForTab(BrowserTab *opener, const QString &address);
    void maybeCompleteOAuthPopup(BrowserTab *tab, const QUrl &url, bool force);
    QStringList authPopupIds() const { return m_authPopups.keys(); }
    bool isAuthPopup(const QString &tabId) const { return m_authPopups.contains(tabId); }
    // The e-mail Google sign-in pages opened from pages are given as login_hint (none: no hint).
    void setSignInHintSource(std::function<QString()> source) { m_signInHint = std::move(source); }

    // The first navigation of any tab whose address starts with prefix goes to the waiter instead
    // of the view, and that tab closes after the frame; dispose() completes the rest with nothing.
    using AuthWaiter = std::function<void(const std::optional<QUrl> &url)>;
    void addPendingAuthFlow(const QString &prefix, AuthWaiter waiter);
    // The same for the flow of one tab: only that tab (or a pop-up it opened) completes it. Gives
    // the registration's id, which removePendingAuthFlow takes back (a no-op once it completed).
    quint64 addPendingAuthFlow(const QString &prefix, AuthWaiter waiter, const QString &tabId);
    void removePendingAuthFlow(quint64 id);
    int pendingAuthFlowCount() const { return int(m_authFlows.size()); }
    // A main-frame navigation of the tab: true when a waiting flow took it (the view must not go).
    bool takeAuthFlow(const QUrl &url, BrowserTab *tab);

    // A closed tab is no pop-up any more.
    void forgetTab(const QString &tabId) { m_authPopups.remove(tabId); }
    // The page goes: the waiting flows get nothing.
    void dispose();

private:
    bool mounted() const { return m_page->isMounted(); }
    void tellBlocked(const BrowserTab *opener, const QUrl &openerUrl);
    TabListModel *tabs() const;
    BrowserTab *openWindowChild(BrowserTab *opener, const QUrl &url, bool authPopup);
    void followAuthPopup(BrowserTab *popup);

    std::unique_ptr<Page> m_page;
    BrowserPageSignals &m_signals;
    struct AuthPopup {
        QString openerId;
        qint64 lastEventMs = -1;
        bool closing = false;
    };
    QHash<QString, AuthPopup> m_authPopups; // by the pop-up's tab id
    struct AuthFlow {
        QString prefix;
        AuthWaiter waiter;
        QString tabId; // empty: any tab
        quint64 id = 0;
    };
    quint64 m_nextAuthFlowId = 1;
    QList<AuthFlow> m_authFlows;
    std::function<QString()> m_signInHint;
    // The pages whose refused pop-up the user was told of (tab id and address): once per page.
    QSet<QString> m_toldBlocked;
    // Windows a tab's pages opened of their own accord (pop-up blocking off, or the site allowed), by
    // the opener's tab id, and the tabs so opened. A tab opens a few of its own accord, and a window
    // so opened opens none (a page opening windows in a loop, or itself again and again, would fill
    // the window with tabs until the program ran out of memory); on the user's action, any number.
    static constexpr int unaskedWindowLimit = 5;
    QHash<QString, int> m_unaskedOpens;
    QSet<QString> m_openedUnasked;
};

} // namespace corvane::browser
