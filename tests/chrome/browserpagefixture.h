#pragma once

#include "pageserver.h"

#include "browser/browsinglibrary.h"
#include "downloads/centraldownloadmanager.h"
#include "browser/platformbrowserpagestate.h"
#include "filtering/userscriptservice.h"
#include "chrome/browserpagechromestate.h"
#include "platform/prefsstore.h"
#include "support/signedinaccount.h"
#include "webview/iwebviewcontroller.h"
#include "webview/webprofiles.h"
#include "webview/webviewhost.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A user script store of the test's own over the fixture's preferences, loaded from stored (only
// the built-in scripts when it is empty); gone again, with what it stored, at the end of the scope.
class OwnScripts {
public:
    OwnScripts(corvane::platform::PrefsStore &store, const QString &stored)
        : m_store(store)
    {
        if (stored.isEmpty())
            m_store.remove(key());
        else
            m_store.setString(key(), stored);
        corvane::filtering::UserScriptService::setInstance(&scripts);
        scripts.load();
    }
    ~OwnScripts()
    {
        corvane::filtering::UserScriptService::setInstance(nullptr);
        m_store.remove(key());
    }
    corvane::filtering::UserScriptService scripts;

private:
    static QString key() { return QString::fromLatin1(corvane::filtering::UserScriptService::kStoreKey); }
    corvane::platform::PrefsStore &m_store;
};

// The browser page under the real engine in a window, over pages of a loopback server. Nothing
// leaves the machine: the web profiles refuse every other host, the views' own pictures go to a
// closed loopback port and the web suggestions to the page server. The page window suites derive
// from it.
class BrowserPageFixture : public QObject {
protected:
    // Once per suite: the preferences, the engine's profiles and host, the library, the window of
    // that size and the server (its pages are the suite's).
    void setUpPage(const QSize &windowSize);
    // A browser page filling the window, opened at url; null when it could not be made.
    QQuickItem *openPage(const QString &url);
    void closePage();

    corvane::browser::PlatformBrowserPageState *page() const;
    corvane::chrome::BrowserPageChromeState *chromeState() const;
    corvane::webview::IWebViewController *activeView() const;
    // Until the active tab's view has really shown the page at url: a view that is not up yet
    // reports the requested address and no loading.
    bool waitForLoad(const QString &url);

    // The visible items of that name under the window's content and overlay: views make their
    // delegates without a QObject parent, so the item tree is walked.
    QList<QQuickItem *> visibleItems(const QString &name) const;
    QQuickItem *visibleItem(const QString &name) const;
    // Taps the item's centre once it has come to rest inside the window.
    void click(QQuickItem *item);
    // Opens the browser menu from its button and waits until it has slid in; the quick-action strip
    // it shows, or null.
    QQuickItem *openMenu();
    // Types text into the focused item of the window, one key at a time.
    void typeText(const QString &text);

    corvane::platform::PrefsStore m_store;
    std::unique_ptr<QTemporaryDir> m_storage;
    std::unique_ptr<corvane::webview::WebProfiles> m_profiles;
    std::unique_ptr<corvane::webview::WebViewHost> m_host;
    std::unique_ptr<corvane::browser::BrowsingLibrary> m_library;
    std::unique_ptr<QQmlNetworkAccessManagerFactory> m_networkFactory;
    // The account the page's menu shows: a test that checks one makes it before setUpPage.
    std::unique_ptr<corvane::testsupport::OwnSignedInAccount> m_signedIn;
    // The queue the toolbar's downloads popover lists (the program's one queue).
    corvane::downloads::CentralDownloadManager m_downloads{corvane::downloads::CentralDownloadManager::Services{}};
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_page = nullptr;
    PageServer m_server;
};
