#pragma once

#include "webview/urlrules.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace corvane::browser {

class BrowserPageSignals;
class BrowserTab;

// The browser page's navigation: loading an address in a tab, back, forward and reload, the
// address bar's text made navigable with the search engine, the active tab's loading state, the
// find and zoom bars, and links for other programs (asked about before the system opens them).
// The browser page state owns one and forwards its calls; what changes here is announced on the
// page's own signals.
class PageNavigation : public QObject {
    Q_OBJECT
public:
    // What navigation takes from the page it serves.
    class Page {
    public:
        virtual ~Page() = default;
        virtual bool isMounted() const = 0;
        virtual BrowserTab *activeTab() const = 0;
        // Gives the tab its view when it has none yet.
        virtual void ensureController(BrowserTab *tab) = 0;
        virtual void addNewTab(const QString &url) = 0;
        // The site the page was opened only to sign in to (empty: none).
        virtual QString signInCaptureDomain() const = 0;
        virtual void captureSignInCookiesAndPop() = 0;
    };
    using EngineSource = std::function<webview::SearchEngineRef()>;

    PageNavigation(std::unique_ptr<Page> page, BrowserPageSignals &out, QObject *parent = nullptr);
    ~PageNavigation() override;

    // The search engine of submissions and new tabs (the chosen engine of the browser preferences
    // when none is set).
    void setEngineSource(EngineSource source) { m_engineSource = std::move(source); }
    webview::SearchEngineRef engine() const;
    QString toNavigableUrl(const QString &text) const;

    // Loads url in the tab, giving it its view first.
    void loadInTab(BrowserTab *tab, const QString &url);
    void navigateCurrentTab(const QString &address);
    void reload();
    void goBack();
    void goForward();
    void goBackOrLeaveBrowser();
    // Sets the zoom style of the active page to percent / 100; failures are ignored.
    void applyLiveZoom(int percent);

    // The active tab's loading state: followTab watches the tab that became active, showFollowed
    // brings loading and progress in line with it.
    void followTab(BrowserTab *tab);
    void showFollowed();
    BrowserTab *followedTab() const { return m_followed; }
    bool isLoading() const { return m_loading; }
    double progress() const { return m_progress; }
    void setLoadingProgress(double fraction);

    bool findBarVisible() const { return m_findBar; }
    void setFindBarVisible(bool visible);
    bool zoomBarVisible() const { return m_zoomBar; }
    void setZoomBarVisible(bool visible);

    // Links for other programs: one question at a time.
    QString externalLinkPrompt() const { return m_externalLink.toDisplayString(); }
    void handleExternalLink(const QUrl &url);
    void answerExternalLink(bool open);

private:
    void setLoading(bool loading);

    std::unique_ptr<Page> m_page;
    BrowserPageSignals &m_signals;
    EngineSource m_engineSource;
    QPointer<BrowserTab> m_followed;
    QList<QMetaObject::Connection> m_followConnections;
    bool m_loading = false;
    double m_progress = 0;
    double m_notifiedProgress = 0;
    bool m_findBar = false;
    bool m_zoomBar = false;
    QUrl m_externalLink;
};

} // namespace corvane::browser
