#pragma once

#include "browser/platformbrowserpagestate.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace corvane::navigation {

class TabManagementService;

// The browser pages the main navigation opens: builds each page's state over the tab store (the
// stored tabs come back, the page's ordinary tabs go back after every change), knows the page on
// top, and hands it the desktop commands. The composition root gives it the page-state factory and
// the view the page is drawn with.
class BrowserSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(corvane::browser::PlatformBrowserPageState *activePage READ activePage NOTIFY activePageChanged)
    // The QML file of the browser page (the chrome draws it).
    Q_PROPERTY(QUrl pageView READ pageView NOTIFY pageViewChanged)
public:
    using PageFactory = std::function<browser::PlatformBrowserPageState *(QObject *parent)>;

    explicit BrowserSession(TabManagementService *store, QObject *parent = nullptr);

    static BrowserSession &instance();
    static BrowserSession *create(QQmlEngine *, QJSEngine *);

    void setPageFactory(PageFactory factory) { m_factory = std::move(factory); }
    // The e-mail every page gives Google sign-in pages it opens as login_hint (the account's).
    void setSignInHintSource(std::function<QString()> source) { m_signInHint = std::move(source); }
    QUrl pageView() const { return m_pageView; }
    void setPageView(const QUrl &url);
    browser::PlatformBrowserPageState *activePage() const { return m_active; }
    // The open page one of whose tabs has this view.
    browser::PlatformBrowserPageState *pageOwning(const webview::IWebViewController *view) const;

    // A page on the stored tabs. initialUrl shows in a new tab when asNewTab is set, when it is
    // private, or when it is not the stored current tab's address; an empty one with no stored tab
    // gives the engine's home page. The page belongs to `owner` (its view).
    Q_INVOKABLE corvane::browser::PlatformBrowserPageState *openPage(QObject *owner, const QString &initialUrl,
                                                                     bool isPrivate, bool asNewTab);
    // The same for a page opened by another screen: a sign-in page that hands back the site's
    // cookies (signInCaptureDomain), an image search's upload, and the links the quick downloader
    // already failed on, which the page downloads itself. Any of them opens initialUrl in a new tab.
    Q_INVOKABLE corvane::browser::PlatformBrowserPageState *openPageWith(QObject *owner, const QString &initialUrl,
                                                                         bool isPrivate, bool asNewTab,
                                                                         const QString &signInCaptureDomain,
                                                                         const QString &imageSearchUploadPath,
                                                                         const QStringList &failedLinks);
    // The page's view is going: its ordinary tabs are stored and nothing of it runs any more.
    Q_INVOKABLE void closePage(corvane::browser::PlatformBrowserPageState *page);

    // "Delete all data": the stored tabs with their snapshots, and every open page's tabs and
    // recently closed ones, go; each open page is left with one blank tab.
    void forgetAllTabs();

    // A command of the host's desktop-commands channel. The page on top serves it; with no page,
    // the new-tab commands open one.
    void handleDesktopCommand(const QString &id);
    // Opens an address in a new tab: in the page on top, else in a browser page opened for it.
    Q_INVOKABLE void openInNewTab(const QString &url);
    // A browser page on the stored tabs showing url (the stored current tab when it is its address),
    // opened by the main navigation; for screens that leave for the browser.
    Q_INVOKABLE void openBrowserPage(const QString &url, bool isPrivate);
    // The same in a private tab (a locked private tab reopened from the locked folder).
    Q_INVOKABLE void openInNewPrivateTab(const QString &url);

    // A main navigation that opens the requested pages. Requests made while none is there (during
    // the first-launch screens) wait for it and come back from attachNavigator().
    struct PageRequest {
        QString url;
        bool isPrivate = false;
        bool asNewTab = false;
    };
    QList<PageRequest> attachNavigator();
    void detachNavigator();

    // The launch's page, asked for while no main navigation is there: its browser page is made now,
    // with its tab's view (on engine, of size), so that the page loads while the screens are made;
    // the browser page the main navigation then opens for that request takes it over (openPageWith).
    // requested is called once the page's request has gone out (or it could not go), at once when
    // there is no such request or no view could be made.
    void prepareLaunchPage(QQmlEngine &engine, const QSizeF &size, std::function<void()> requested);

signals:
    void activePageChanged();
    void pageViewChanged();
    // The main navigation is asked to open a browser page.
    void browserRequested(const QString &url, bool isPrivate, bool asNewTab);
    // The settings command with no browser page open: the main navigation pushes the hub.
    void settingsRequested();

private:
    TabManagementService &store() const;
    void storeTabsOf(browser::PlatformBrowserPageState *page);
    void requestBrowser(const QString &url, bool isPrivate, bool asNewTab);

    TabManagementService *m_store;
    PageFactory m_factory;
    std::function<QString()> m_signInHint;
    QUrl m_pageView;
    QList<QPointer<browser::PlatformBrowserPageState>> m_pages; // oldest first; the last is on top
    QPointer<browser::PlatformBrowserPageState> m_active;
    int m_navigators = 0;
    QList<PageRequest> m_pending;
    // The page prepareLaunchPage made, until a browser page takes it.
    struct Prepared {
        QPointer<browser::PlatformBrowserPageState> page;
        PageRequest request;
    };
    std::optional<Prepared> m_prepared;
};

} // namespace corvane::navigation
