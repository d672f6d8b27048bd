/*
 * Builds the surroundings of the browser page tests, with real web profiles, a QML engine, a
 * window and a loopback server, and drives the page in them with mouse and keys. setUpPage() comes
 * first, as the other methods use the engine and window it makes. openPage() then sets m_page,
 * from which page(), chromeState() and activeView() look up their objects on each call, and
 * closePage() clears it again. The waiting helpers run the event loop until a condition holds or
 * their time is up, and report failure by false or null, except click(), which only warns.
 */
#include "browserpagefixture.h"
#include "support/programsiteicons.h"
#include "support/testbrowserpage.h"
#include "filtering/adfilterviews.h"

#include "browser/browsertab.h"
#include "downloadsui/downloadsviews.h"
#include "navigation/browsersession.h"
#include "uikit/platformglyphs.h"
#include "navigation/searchsuggestions.h"
#include "platform/servicehosts.h"
#include "settings/browserprefs.h"
#include "support/browserpagehost.h"
#include "support/loopbackonlynetwork.h"
#include "support/downloadsrouting.h"

#include <QElapsedTimer>
#include <QTest>
#include <QWebEngineUrlRequestInfo>

using namespace corvane;
using browser::PlatformBrowserPageState;

void BrowserPageFixture::setUpPage(const QSize &windowSize)
{
    platform::PrefsStore::setInstance(&m_store);
    settings::BrowserPrefs::instance().initialize();
    uikit::PlatformGlyphs::loadFonts();
    m_storage = std::make_unique<QTemporaryDir>();
    m_profiles = std::make_unique<webview::WebProfiles>(m_storage->path());
    // Both profiles get the hook, so private tabs are held to the loopback host too.
    for (webview::WebProfile *profile : {m_profiles->ordinary(), m_profiles->offTheRecord()}) {
        profile->interceptor()->addHook([](QWebEngineUrlRequestInfo &info) {
            if (info.requestUrl().scheme().startsWith(QLatin1StringView("http"))
                && info.requestUrl().host() != QLatin1StringView("127.0.0.1"))
                info.block(true);
        });
    }
    m_host = std::make_unique<webview::WebViewHost>(m_profiles.get(), m_trim, m_launcher, m_lifecycle);
    m_library = std::make_unique<browser::BrowsingLibrary>(m_store);
    // The lambda reads m_pageScripts when a page is made, not now. A page opened while an
    // OwnScripts is alive therefore gets that store, and a later one the fixture's again.
    navigation::BrowserSession::instance().setPageFactory([this](QObject *parent) {
        return new corvane::testsupport::TestBrowserPage(m_library.get(), PlatformBrowserPageState::webViewFactory(m_host.get()), *m_pageScripts,
                                                         m_filters.adFilters, m_filters.adRequests, parent);
    });
    m_networkFactory = std::make_unique<testsupport::LoopbackOnlyFactory>();
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    testsupport::attachProgramSiteIcons(*m_engine);
    filtering::attachUserScripts(*m_engine, {.scripts = *m_pageScripts});
    filtering::attachAdFilters(*m_engine, {.filters = m_filters.adFilters});
    downloadsui::attachDownloadsViews(*m_engine, {.queue = m_downloads, .router = testsupport::quietRouter()});
    // The chrome copies into the quiet desktop's clipboard, as the pages' tools do.
    testsupport::attachQuietDesktop(*m_engine, {.launcher = &m_launcher});
    // The engine does not take ownership of the factory. The header declares m_networkFactory
    // before m_engine, so the factory outlives it.
    m_engine->setNetworkAccessManagerFactory(m_networkFactory.get());
    // An account that the suite made beforehand is kept, as BrowserPageTest does to tie it to its
    // own account service.
    if (!m_signedIn)
        m_signedIn = std::make_unique<testsupport::OwnSignedInAccount>();
    m_signedIn->attachTo(*m_engine);
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(windowSize);
    m_window->show();
    // A failed check returns from this function only: the server below is then not started, but
    // the calling test goes on.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(m_server.start());
    // Web suggestions go to the page server, which knows no such path.
    navigation::SearchSuggestions::registerServiceHosts();
    // The server must be running by now, because its address contains the port it was given.
    platform::ServiceHosts::instance().setBaseUrl(QString(navigation::SearchSuggestions::googleSuggest), m_server.url("/"));
}

QQuickItem *BrowserPageFixture::openPage(const QString &url)
{
    // The previous page is not deleted here, so closePage() has to come between two openings.
    m_page = testsupport::openBrowserPage(*m_engine, *m_window, {{QStringLiteral("initialUrl"), url}});
    return m_page;
}

void BrowserPageFixture::closePage()
{
    // Deleting null does nothing, so this may also follow a failed opening or a test that opened
    // no page.
    delete m_page;
    m_page = nullptr;
}

PlatformBrowserPageState *BrowserPageFixture::page() const
{
    return m_page ? m_page->property("page").value<PlatformBrowserPageState *>() : nullptr;
}

chrome::BrowserPageChromeState *BrowserPageFixture::chromeState() const
{
    return m_page ? m_page->property("chromeState").value<chrome::BrowserPageChromeState *>() : nullptr;
}

webview::IWebViewController *BrowserPageFixture::activeView() const
{
    // Null at any stage, whether no page, no state or no active tab, ends as null, so
    // waitForLoad() can poll this while the page is still coming up.
    browser::BrowserTab *tab = page() ? page()->activeTab() : nullptr;
    return tab ? tab->controller() : nullptr;
}

bool BrowserPageFixture::waitForLoad(const QString &url)
{
    return QTest::qWaitFor([&] {
        webview::IWebViewController *view = activeView();
        return view && view->url() == QUrl(url) && !view->isLoading() && view->progress() == 1.0 && !view->title().isEmpty()
               && !url.endsWith(view->title());
    },
                           60000);
}

QList<QQuickItem *> BrowserPageFixture::visibleItems(const QString &name) const
{
    QList<QQuickItem *> shown;
    QList<QQuickItem *> pending{m_window->contentItem()};
    while (!pending.isEmpty()) {
        // Taking from the end visits the last child first, so the result is not in screen order.
        // Callers that need rows from top to bottom sort them by position.
        QQuickItem *item = pending.takeLast();
        // An item counts as visible only if its parents are, so the whole branch can be skipped
        // without losing a match.
        if (!item->isVisible())
            continue;
        if (item->objectName() == name)
            shown.append(item);
        pending += item->childItems();
    }
    return shown;
}

QQuickItem *BrowserPageFixture::visibleItem(const QString &name) const
{
    const QList<QQuickItem *> items = visibleItems(name);
    // With several matches this is simply the first one the walk met, so it suits names that are
    // shown once.
    return items.isEmpty() ? nullptr : items.first();
}

void BrowserPageFixture::click(QQuickItem *item)
{
    // Sheets and panels slide in: the tap waits (5 s at most) until the item's centre lies inside
    // the window and has not moved for a tenth of a second, so that it lands where the item rests.
    const auto centre = [&] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); };
    const QRectF window(QPointF(0, 0), QSizeF(m_window->size()));
    QPointF last = centre();
    QElapsedTimer still;
    still.start();
    const bool settled = QTest::qWaitFor([&] {
        const QPointF now = centre();
        // Lying outside the window restarts the clock just as moving does, so an item that rests
        // out of view runs into the time limit; scroll it into view first.
        if (now != last || !window.contains(now)) {
            last = now;
            still.restart();
        }
        return window.contains(now) && still.elapsed() >= 100;
    },
                                         5000);
    // The tap is sent all the same, so the warning is the hint to look for when a later check
    // fails.
    if (!settled)
        qWarning() << "tapping" << item->objectName() << "before it came to rest at" << centre();
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre().toPoint());
}

void BrowserPageFixture::typeText(const QString &text)
{
    // Only Latin-1 characters can be typed this way; QChar::toLatin1() gives 0 for others.
    for (const QChar c : text)
        QTest::keyClick(m_window.get(), c.toLatin1());
}

QQuickItem *BrowserPageFixture::openMenu()
{
    auto *button = m_page->findChild<QQuickItem *>(QStringLiteral("browserMenuButton"));
    if (!button)
        return nullptr;
    // A button without a width has not been laid out yet, and its centre would be no place to tap.
    if (!QTest::qWaitFor([&] { return button->isVisible() && button->width() > 0; }, 5000))
        return nullptr;
    click(button);
    QQuickItem *strip = nullptr;
    if (!QTest::qWaitFor([&] {
            for (QQuickItem *item : visibleItems(QStringLiteral("menuQuickStrip"))) {
                if (item->isVisible())
                    strip = item;
            }
            return strip != nullptr;
        },
                         30000))
        return nullptr;
    // Taps land where they aim only once the panel has slid in: a menu still sliding is no menu
    // to tap (a loaded machine can take a while; the wait ends as soon as it is open).
    // The menu's popups are made on its first opening: whichever it opened in is there.
    const bool opened = QTest::qWaitFor([&] {
        // Either popup may not exist yet, which reads as a null pointer, so each is tested before
        // its property. One of them being open is enough, since the window's size decides which is
        // used.
        QObject *panel = m_page->property("menuSidePanel").value<QObject *>();
        QObject *sheet = m_page->property("menuSheet").value<QObject *>();
        return (panel && panel->property("opened").toBool()) || (sheet && sheet->property("opened").toBool());
    },
                                        30000);
    return opened ? strip : nullptr;
}
