#pragma once

#include "pageserver.h"

#include "browser/browsinglibrary.h"
#include "downloads/centraldownloadmanager.h"
#include "browser/platformbrowserpagestate.h"
#include "filtering/userscriptviews.h"
#include "chrome/browserpagechromestate.h"
#include "platform/camerapermission.h"
#include "platform/launcher.h"
#include "platform/lifecycle.h"
#include "platform/memorytrim.h"
#include "platform/prefsstore.h"
#include "support/quiethttp.h"
#include "support/signedinaccount.h"
#include "support/testbrowserpage.h"
#include "webview/iwebviewcontroller.h"
#include "webview/webprofiles.h"
#include "webview/webviewhost.h"
#include "support/queueservices.h"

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
    // The store of scripts the pages opened from now on and the views the engine makes from now on
    // work with: the fixture's own unless a test's OwnScripts is alive.
    corvane::filtering::UserScriptService m_fixtureScripts{corvane::testsupport::quietHttp()};
    corvane::filtering::UserScriptService *m_pageScripts = &m_fixtureScripts;
    // The ad filter of the pages and of the settings page the engine makes.
    corvane::testsupport::PageFilters m_filters;
    std::unique_ptr<QTemporaryDir> m_storage;
    std::unique_ptr<corvane::webview::WebProfiles> m_profiles;
    // What the views free goes back through this trim, which hands nothing back.
    corvane::platform::MemoryTrim m_trim{[] {}};
    // What the views and the chrome hand to the system.
    corvane::platform::FakeLauncher m_launcher;
    corvane::platform::FakeLifecycle m_lifecycle;
    std::unique_ptr<corvane::webview::WebViewHost> m_host;
    std::unique_ptr<corvane::browser::BrowsingLibrary> m_library;
    std::unique_ptr<QQmlNetworkAccessManagerFactory> m_networkFactory;
    // The account the page's menu shows: a test that checks one makes it before setUpPage.
    std::unique_ptr<corvane::testsupport::OwnSignedInAccount> m_signedIn;
    // The queue the toolbar's downloads popover lists (the program's one queue).
    corvane::downloads::CentralDownloadManager m_downloads{corvane::testsupport::queueServices()};
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_page = nullptr;
    PageServer m_server;

    // The camera permission the program hands its chrome: the desktop's.
    corvane::platform::DesktopCameraPermission m_desktopCamera{m_launcher};

    friend class OwnScripts;
};

// A user script store of the test's own over the fixture's preferences, loaded from stored (only
// the built-in scripts when it is empty), which the pages and views opened while it lives work
// with, as the program's one store; gone again, with what it stored, at the end of the scope.
class OwnScripts {
public:
    OwnScripts(BrowserPageFixture &fixture, const QString &stored)
        : m_fixture(fixture)
    {
        if (stored.isEmpty())
            m_fixture.m_store.remove(key());
        else
            m_fixture.m_store.setString(key(), stored);
        use(&scripts);
        scripts.load();
    }
    ~OwnScripts()
    {
        use(&m_fixture.m_fixtureScripts);
        m_fixture.m_store.remove(key());
    }
    corvane::filtering::UserScriptService scripts{corvane::testsupport::quietHttp()};

private:
    void use(corvane::filtering::UserScriptService *store)
    {
        m_fixture.m_pageScripts = store;
        if (m_fixture.m_engine)
            corvane::filtering::attachUserScripts(*m_fixture.m_engine, {.scripts = *store});
    }
    static QString key() { return QString::fromLatin1(corvane::filtering::UserScriptService::kStoreKey); }
    BrowserPageFixture &m_fixture;
};
