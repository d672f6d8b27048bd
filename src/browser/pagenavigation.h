#pragma once

#include "webview/urlrules.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace corvane::platform {
class Launcher;
class SecureStore;
}

namespace corvane::browser {

class BrowserPageSignals;
class BrowserTab;

// The browser page's navigation: loading an address in a tab, back, forward and reload, the
// address bar's text made navigable with the search engine, the active tab's loading state, the
// find and zoom bars, and links for other programs (asked about before the system opens them).
// The browser page state owns one and shows it to QML and callers as its navigation; the loading
// state is announced on the page's own signals, the bars and the link prompt on these.
class PageNavigation : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool findBarVisible READ findBarVisible WRITE setFindBarVisible NOTIFY findBarVisibleChanged)
    Q_PROPERTY(bool zoomBarVisible READ zoomBarVisible WRITE setZoomBarVisible NOTIFY zoomBarVisibleChanged)
    Q_PROPERTY(QString externalLinkPrompt READ externalLinkPrompt NOTIFY externalLinkPromptChanged)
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
    };
    using EngineSource = std::function<webview::SearchEngineRef()>;

    // Links for other programs the user lets out open through launcher; the sign-in cookies it
    // captures go into secrets. Both outlive the page.
    PageNavigation(std::unique_ptr<Page> page, BrowserPageSignals &out, platform::Launcher &launcher, platform::SecureStore &secrets,
                   QObject *parent = nullptr);
    ~PageNavigation() override;

    // The search engine of submissions and new tabs (the chosen engine of the browser preferences
    // when none is set).
    void setEngineSource(EngineSource source) { m_engineSource = std::move(source); }
    webview::SearchEngineRef engine() const;
    Q_INVOKABLE QString toNavigableUrl(const QString &text) const;

    // Loads url in the tab, giving it its view first.
    void loadInTab(BrowserTab *tab, const QString &url);
    Q_INVOKABLE void navigateCurrentTab(const QString &address);
    Q_INVOKABLE void reload();
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void goForward();
    Q_INVOKABLE void goBackOrLeaveBrowser();
    // Sets the zoom style of the active page to percent / 100; failures are ignored.
    Q_INVOKABLE void applyLiveZoom(int percent);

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
    Q_INVOKABLE void answerExternalLink(bool open);

    // A page opened only to sign in to a site: the completion control's text ("Done — I'm signed in
    // to " and the site's name), and the capture of the active tab's sign-in cookies for that site
    // (one retry after 600 ms), after which the route is asked to pop with the Cookie header, or
    // with nothing. Never throws.
    Q_INVOKABLE QString signInCompletionText() const;
    Q_INVOKABLE void captureSignInCookiesAndPop();

signals:
    void findBarVisibleChanged();
    void zoomBarVisibleChanged();
    void externalLinkPromptChanged();

private:
    void setLoading(bool loading);
    void captureAttempt(int attempt);

    std::unique_ptr<Page> m_page;
    BrowserPageSignals &m_signals;
    platform::Launcher &m_launcher;
    platform::SecureStore &m_secrets;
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
