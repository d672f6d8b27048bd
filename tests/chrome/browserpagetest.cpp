#include "support/quietshare.h"
#include "support/fakedesktop.h"
#include "support/programsiteicons.h"
#include "support/heldreads.h"
#include "support/homescreens.h"
#include "accountsfixture.h"
#include "extensions/pageaccess.h"
#include "browserpagefixture.h"
#include "webenginetestmain.h"

#include "app/neighbours.h"
#include "desktop/desktopcommands.h"
#include "support/awaittask.h"

#include "browser/browsertab.h"
#include "chrome/accounttilestate.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "browser/tablistmodel.h"
#include "chrome/desktopapplicationmenu.h"
#include "chrome/findinpagebarstate.h"
#include "chrome/browserpagechromestate.h"
#include "chrome/chromeflags.h"
#include "chrome/developerpanelstate.h"
#include "chrome/extensionspagestate.h"
#include "chrome/install.h"
#include "chrome/neighbours.h"
#include "downloadsui/pages.h"
#include "filtering/userscriptservice.h"
#include "i18n/browserwindowstrings.h"
#include "navigation/browsersession.h"
#include "navigation/navigationprefs.h"
#include "uikit/platformglyphs.h"
#include "navigation/tabmanagementservice.h"
#include "navigation/shortcut.h"
#include "platform/clipboard.h"
#include "platform/servicehosts.h"
#include "platform/prefsstore.h"
#include "settings/sitesettingsservice.h"
#include "settings/browserprefs.h"
#include "platform/appnavigator.h"
#include "support/quickitems.h"
#include "support/testsupport.h"
#include "webview/iwebviewcontroller.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/webprofiles.h"
#include "uikit/themecolorservice.h"
#include "uikit/themenotifier.h"
#include "webview/webviewhost.h"
#include "webview/cookiemirror.h"
#include "i18n/applocale.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebEngineCookieStore>
#include <QWebEngineUrlRequestInfo>
#include <QQuickWebEngineProfile>

#include <algorithm>
#include <memory>


using namespace corvane;
using namespace corvane::extensions;
using browser::BrowserTab;

using browser::PlatformBrowserPageState;
using extensions::ExtensionRuntime;
using extensions::PageExtensionInstalls;

// The browser page under the real engine, with pages from a loopback server: typing an address,
// the error overlay, progress, the tab operations with the tab store, and find in page.
class BrowserPageTest : public BrowserPageFixture {
    Q_OBJECT
    // The desktop's command road the menu's items run through, as the program hands it to the chrome.
    corvane::desktop::DesktopCommands m_commands;
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void typingAnAddressLoadsIt();
    void refusedConnectionShowsTheOverlayWithReload();
    void tabsOpenCloseSwitchAndReopen();
    void privateTabsAreNeverStored();
    void findInPageCountsAndWraps();
    void downloadsButtonOpensThePopover();
    void menuOpensAsSidePanelOrSheet_data();
    void menuOpensAsSidePanelOrSheet();
    void menuTilesReachThePage();
    void adBlockEntryOpensTheSettingsForTheSite();
    void stripDragStoresTheShownList();
    void stripHoldOpensTheQuickActionSheet();
    void applicationMenuHandsEachCommandToThePage();
    void tabCountButtonShowsTheCountAndOpensTheOverview();
    void theOverviewShowsThePagesTabs();
    void bottomNavigationTakesTheToolbarRowsPlace();
    void customiseCardOpensTheMenuSheet();
    void menuSheetDragsRowsByTheHandle();
    void livePreviewFollowsTheListsAndTakesNoInput();
    void rightClicksOpenThePressSheets();
    void clipboardReadIsAnsweredByTheApp();
    void permissionRequestsAskOnceAndRemember();
    void notificationPermissionReachesThePage_data();
    void notificationPermissionReachesThePage();
    void readerModeKeepsTheArticleOnly();
    void menuOpensTheExtensionsPageAndAddToHome();
    void developerPanelRunsTheTypedScript();
    void userScriptLinkInstallsFromThePage();
    void storePageInstallButtonPostsOnce();
    void reviewAndInstalledSheetsShowTheirRows();
    void developerPanelOpensDevToolsForTheActiveTab();
    void shieldOpensTheSiteInformationSheet();
    void accountTileOpensTheAccountPageAfterTheMenuCloses();
    void accountTileShowsTheProgressWhileAnAccountOperationRuns();
    void accountTileShowsWhoIsSignedIn_data();
    void accountTileShowsWhoIsSignedIn();
    void addressBarPanelListsDismissesAndSubmits();
    void extensionsTileCountsTheUsersExtensions();
    void sheetFilesAreReadOnTheirFirstOpening_data();
    void sheetFilesAreReadOnTheirFirstOpening();

private:
    // Opens the menu and its customisation sheet from the customise card; the sheet's shown list.
    QQuickItem *openMenuSheet();
    // Scrolls the flickables around item until it lies inside the window.
    void reveal(QQuickItem *item);
    // A real mouse drag of the item's middle by (dx, dy), in small moves.
    void drag(QQuickItem *item, QPoint by);
    // Loads the page at url and opens the developer panel from the menu; null when it did not show.
    QObject *openDeveloperPanel(const QString &url);
    QJsonArray storedTabs() const;
    // The shown menu row of that tile id, or null once five seconds passed without one.
    QQuickItem *menuTile(const QString &id);
    QString evaluate(const QString &script);

    // The account service over the loopback cloud, installed before the QML engine takes it as
    // its singleton; its own preferences, apart from the browser's.
    std::unique_ptr<accountstest::AccountsFixture> m_accounts;
};

void BrowserPageTest::initTestCase()
{
    testsupport::closeOutsideHosts();
    m_accounts = std::make_unique<accountstest::AccountsFixture>();
    m_accounts->initialize();
    m_signedIn = std::make_unique<testsupport::OwnSignedInAccount>(*m_accounts->service, *m_accounts->sync);
    // The chrome places the downloads pop-over by its route, which the downloads screens register.
    platform::AppNavigator::instance().registerRoute(platform::Routes::downloadsPopover, downloadsui::Pages::downloadsPopover());
    setUpPage(QSize(1100, 760));
    m_server.setPage("/one", "<html><head><title>One</title></head><body>first page</body></html>");
    m_server.setPage("/two", "<html><head><title>Two</title></head><body>second page</body></html>");
    m_server.setPage("/harbour", "<html><head><title>Harbour Lights</title></head><body>harbour</body></html>");
    m_server.setPage("/secret", "<html><head><title>Secret</title></head><body>private</body></html>");
    m_server.setPage("/find", "<html><head><title>Find</title></head><body><p>foo Foo</p><p>FOO</p>"
                              "<p>a.b axb</p><script>var foo = 1;</script></body></html>");
    m_server.setPage("/tools", "<html><head><title>Tools</title></head><body style='margin:0'>"
                               "<a id='l' href='/two' style='position:absolute;left:20px;top:20px;width:200px;"
                               "height:40px;display:block'>Second page</a>"
                               "<img id='i' src='/one?a b' alt='Cat' width='200' height='100' "
                               "style='position:absolute;left:20px;top:120px'></body></html>");
    m_server.setPage("/about", "<html><head><title>About</title><meta itemprop='description' content='"
                                   + QByteArray(300, 'd') + "'></head><body>about</body></html>");
    m_server.setPage("/article", "<html><head><title>Story</title></head><body><nav>Menu links</nav>"
                                 "<div class='sidebar'>Side</div><article><h2>Heading</h2><p>The story text.</p>"
                                 "<div class='ad-box'>Buy now</div><script>var x = 1;</script></article>"
                                 "<footer>Footer</footer></body></html>");
}

void BrowserPageTest::init()
{
    navigation::TabManagementService::instance().closeAllTabs();
}

void BrowserPageTest::cleanup()
{
    closePage();
}

QObject *BrowserPageTest::openDeveloperPanel(const QString &url)
{
    if (!openPage(url) || !waitForLoad(url))
        return nullptr;
    auto *chromeState = m_page->property("chromeState").value<chrome::BrowserPageChromeState *>();
    chromeState->menuCallbacks(true).onShowDebugInfo();
    auto *panel = m_page->findChild<QObject *>(QStringLiteral("developerPanel"));
    if (!panel || !QTest::qWaitFor([panel] { return panel->property("visible").toBool(); }))
        return nullptr;
    return panel;
}

QJsonArray BrowserPageTest::storedTabs() const
{
    return QJsonDocument::fromJson(m_store.getString(navigation::TabManagementService::tabsKey()).value_or(QString()).toUtf8())
        .array();
}

void BrowserPageTest::typingAnAddressLoadsIt()
{
    QVERIFY(openPage(m_server.url("/one").toString()));
    QVERIFY(page());
    QVERIFY(waitForLoad(m_server.url("/one").toString()));
    QTRY_COMPARE(page()->progress(), 1.0);

    auto *bar = m_page->property("chrome").value<QObject *>()->property("searchBar").value<QQuickItem *>();
    QVERIFY(bar);
    QTRY_VERIFY(bar->findChild<QObject *>(QStringLiteral("addressText"))->property("text").toString().contains(QStringLiteral("127.0.0.1")));
    // Click the capsule, type, press Enter.
    const QPointF centre = bar->mapToScene(QPointF(bar->width() / 2, bar->height() / 2));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    auto *field = bar->findChild<QQuickItem *>(QStringLiteral("addressField"));
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keySequence(m_window.get(), QKeySequence::SelectAll);
    typeText(m_server.url("/two").toString());
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QVERIFY(waitForLoad(m_server.url("/two").toString()));
    QTRY_COMPARE(page()->activeTab()->title(), QStringLiteral("Two"));
    QTRY_COMPARE(page()->progress(), 1.0);
    QVERIFY(!field->hasActiveFocus());
    // The language header went with the typed load.
    QVERIFY(m_server.seenHeaders.value("/two").contains("accept-language"));
}

void BrowserPageTest::refusedConnectionShowsTheOverlayWithReload()
{
    PageServer probe;
    QVERIFY(probe.start());
    const quint16 port = probe.serverPort();
    probe.close();
    QVERIFY(openPage(m_server.url("/one").toString()));
    QVERIFY(waitForLoad(m_server.url("/one").toString()));

    QMetaObject::invokeMethod(m_page->property("chromeState").value<QObject *>(), "onTitleSubmitted",
                              Q_ARG(QString, QStringLiteral("http://127.0.0.1:%1/gone").arg(port)));
    QTRY_VERIFY_WITH_TIMEOUT(activeView()->hasPageError(), 20000);
    auto *overlay = m_page->findChild<QQuickItem *>(QStringLiteral("pageErrorOverlay"));
    QVERIFY(overlay);
    QTRY_VERIFY(overlay->isVisible());
    auto *reload = overlay->findChild<QQuickItem *>(QStringLiteral("pageErrorReload"));
    QVERIFY(reload && reload->isVisible());
    // The overlay's texts are the catalog's.
    QCOMPARE(activeView()->pageErrorTitle(), i18n::BrowserExtraStrings::get(QStringLiteral("err_page_unavailable_title")));
    QCOMPARE(reload->property("text").toString(), i18n::BrowserExtraStrings::get(QStringLiteral("err_btn_retry")));
    QTRY_COMPARE(page()->progress(), 1.0);
    QVERIFY(!page()->isLoading());
}

void BrowserPageTest::tabsOpenCloseSwitchAndReopen()
{
    QVERIFY(openPage(m_server.url("/one").toString()));
    QVERIFY(waitForLoad(m_server.url("/one").toString()));
    QCOMPARE(page()->tabs()->count(), 1);

    auto *newTab = m_page->findChild<QQuickItem *>(QStringLiteral("newTabButton"));
    QVERIFY(newTab);
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, newTab->mapToScene(QPointF(16, 16)).toPoint());
    QTRY_COMPARE(page()->tabs()->count(), 2);
    QCOMPARE(page()->currentIndex(), 1);
    QCOMPARE(page()->activeTab()->url(), QStringLiteral("about:blank"));

    page()->pageTabs()->switchTab(0);
    QCOMPARE(page()->activeTab()->url(), m_server.url("/one").toString());
    QTRY_COMPARE(navigation::TabManagementService::instance().currentIndex(), 0);
    QCOMPARE(storedTabs().size(), 2);

    page()->handleDesktopCommand(QStringLiteral("close_tab"));
    QCOMPARE(page()->tabs()->count(), 1);
    QCOMPARE(storedTabs().size(), 1);
    page()->handleDesktopCommand(QStringLiteral("reopen_closed_tab"));
    QCOMPARE(page()->tabs()->count(), 2);
    QCOMPARE(page()->activeTab()->url(), m_server.url("/one").toString());
    QVERIFY(waitForLoad(m_server.url("/one").toString()));

    // The last tab closed: a new one comes after the frame, the page never stands empty.
    page()->pageTabs()->closeTab(1);
    page()->pageTabs()->closeTab(0);
    QTRY_COMPARE(page()->tabs()->count(), 1);
}

void BrowserPageTest::privateTabsAreNeverStored()
{
    QVERIFY(openPage(m_server.url("/one").toString()));
    QVERIFY(waitForLoad(m_server.url("/one").toString()));
    auto *privateTab = m_page->findChild<QQuickItem *>(QStringLiteral("newPrivateTabButton"));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, privateTab->mapToScene(QPointF(16, 16)).toPoint());
    QTRY_COMPARE(page()->tabs()->count(), 2);
    QVERIFY(page()->activeTab()->isIncognito());
    QCOMPARE(page()->activeTab()->url(), QStringLiteral("about:blank"));
    QMetaObject::invokeMethod(m_page->property("chromeState").value<QObject *>(), "onTitleSubmitted",
                              Q_ARG(QString, m_server.url("/secret").toString()));
    QVERIFY(waitForLoad(m_server.url("/secret").toString()));
    const QJsonArray stored = storedTabs();
    QCOMPARE(stored.size(), 1);
    QVERIFY(!m_store.getString(navigation::TabManagementService::tabsKey())->contains(QStringLiteral("/secret")));
    QVERIFY(!m_library->isBookmarked(m_server.url("/secret").toString()));
    for (const QJsonValue &entry : m_library->history())
        QVERIFY(!entry.toObject().value(QStringLiteral("url")).toString().endsWith(QStringLiteral("/secret")));
}

void BrowserPageTest::findInPageCountsAndWraps()
{
    QVERIFY(openPage(m_server.url("/find").toString()));
    QVERIFY(waitForLoad(m_server.url("/find").toString()));
    page()->handleDesktopCommand(QStringLiteral("find_in_page"));
    QQuickItem *bar = nullptr;
    QTRY_VERIFY((bar = m_page->findChild<QQuickItem *>(QStringLiteral("findInPageBar"))) != nullptr);
    auto *state = bar->property("barState").value<chrome::FindInPageBarState *>();
    QVERIFY(state);

    auto *field = bar->findChild<QQuickItem *>(QStringLiteral("findField"));
    QTRY_VERIFY(field->hasActiveFocus());
    typeText(QStringLiteral("foo"));
    QTRY_COMPARE_WITH_TIMEOUT(state->total(), 3, 10000);
    QCOMPARE(state->current(), 1);
    state->next();
    QTRY_COMPARE(state->current(), 2);
    state->next();
    QTRY_COMPARE(state->current(), 3);
    QTest::keyClick(m_window.get(), Qt::Key_Return); // Enter steps on as well, past the end
    QTRY_COMPARE(state->current(), 1);
    state->prev();
    QTRY_COMPARE(state->current(), 3);

    // Literal matching: the dot is no wildcard.
    state->search(QStringLiteral("a.b"));
    QTRY_COMPARE(state->total(), 1);
    state->search(QStringLiteral("zzz"));
    QTRY_COMPARE(state->total(), 0);
    QCOMPARE(state->current(), 0);

    // Closing takes the highlights away.
    state->search(QStringLiteral("foo"));
    QTRY_COMPARE(state->total(), 3);
    QMetaObject::invokeMethod(bar, "close");
    QTRY_VERIFY(!page()->navigation()->findBarVisible());
    auto marks = activeView()->runScript(QStringLiteral("document.querySelectorAll('mark.fip-mark').length"));
    QTRY_VERIFY_WITH_TIMEOUT(marks.isFinished(), 10000);
    QCOMPARE(marks.result().json, QStringLiteral("0"));
}

// The toolbar's downloads button opens the popover at the top right; its Open Downloads closes it
// and asks for the downloads screen. The accelerator opens it too.
void BrowserPageTest::downloadsButtonOpensThePopover()
{
    QVERIFY(openPage(m_server.url("/one").toString()));
    QVERIFY(waitForLoad(m_server.url("/one").toString()));
    // The toolbar's controls are delegates of the row: found in the item tree.
    QList<QQuickItem *> buttons;
    QTRY_VERIFY(!(buttons = visibleItems(QStringLiteral("toolbarDownloads"))).isEmpty());
    QQuickItem *button = buttons.first();
    QTRY_VERIFY(button->isVisible() && button->width() > 0);
    // The popover is made the first time it is asked for.
    QVERIFY(!m_page->findChild<QObject *>(QStringLiteral("downloadsPopoverHost")));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    QObject *host = nullptr;
    QTRY_VERIFY((host = m_page->findChild<QObject *>(QStringLiteral("downloadsPopoverHost"))) && host->property("opened").toBool());
    QQuickItem *card = nullptr;
    QTRY_VERIFY((card = m_page->findChild<QQuickItem *>(QStringLiteral("desktop-downloads-popover"))) != nullptr);
    QTRY_VERIFY(card->isVisible());
    const QPointF topRight = card->mapToScene(QPointF(card->width(), 0));
    QTRY_COMPARE(qRound(m_window->width() - topRight.x()), 12);
    QCOMPARE(qRound(topRight.y()), 86);

    QSignalSpy wanted(m_page, SIGNAL(downloadsPageRequested()));
    auto *open = card->findChild<QQuickItem *>(QStringLiteral("openDownloadsButton"));
    QVERIFY(open);
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, open->mapToScene(QPointF(open->width() / 2, open->height() / 2)).toPoint());
    QTRY_COMPARE(wanted.count(), 1);
    QTRY_VERIFY(!host->property("opened").toBool());

    page()->handleDesktopCommand(QStringLiteral("downloads"));
    QTRY_VERIFY(host->property("opened").toBool());
    QMetaObject::invokeMethod(host, "close");
    QTRY_VERIFY(!host->property("opened").toBool());
}

void BrowserPageTest::menuOpensAsSidePanelOrSheet_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("side");
    QTest::addRow("1280 by 720: side panel") << QSize(1280, 720) << true;
    QTest::addRow("800 by 500: sheet") << QSize(800, 500) << false;
}

// The menu's button opens the side panel, 460 wide at the right, or the bottom sheet, which slides
// up into its place, and a tap beside it closes it.
void BrowserPageTest::menuOpensAsSidePanelOrSheet()
{
    QFETCH(QSize, size);
    QFETCH(bool, side);
    m_window->resize(size);
    QTRY_COMPARE(m_window->size(), size);
    QVERIFY(openPage(m_server.url("/one").toString()));
    QVERIFY(waitForLoad(m_server.url("/one").toString()));
    QVERIFY(openMenu());
    // Each is made on the menu's first opening in it; the other one, if made, stays closed.
    QObject *panel = m_page->property("menuSidePanel").value<QObject *>();
    QObject *sheet = m_page->property("menuSheet").value<QObject *>();
    QObject *shown = side ? panel : sheet;
    QObject *other = side ? sheet : panel;
    QVERIFY(shown);
    QTRY_VERIFY(shown->property("opened").toBool());
    QVERIFY(!other || !other->property("visible").toBool());
    if (side) {
        QCOMPARE(panel->property("width").toDouble(), 460.0);
        QTRY_COMPARE(qRound(panel->property("x").toDouble() + 460), size.width() - 8);
    } else {
        const int height = qRound(size.height() * 0.85);
        QCOMPARE(sheet->property("height").toInt(), height);
        QTRY_COMPARE(sheet->property("y").toInt(), size.height() - height);
        // Opening again: it starts below the bottom edge and slides up to its place.
        QMetaObject::invokeMethod(sheet, "close");
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QMetaObject::invokeMethod(sheet, "open");
        QVERIFY(sheet->property("y").toInt() >= size.height() - 1);
        QTRY_COMPARE(sheet->property("y").toInt(), size.height() - height);
    }
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_VERIFY(!shown->property("visible").toBool());
    QVERIFY(!other || !other->property("visible").toBool());
    m_window->resize(1100, 760);
}

// Tiles hand their work to the page: settings reaches the hub, find opens the find bar, the
// bottom-navigation switch stores its choice.
void BrowserPageTest::menuTilesReachThePage()
{
    m_window->resize(1280, 720);
    QVERIFY(openPage(m_server.url("/one").toString()));
    QVERIFY(waitForLoad(m_server.url("/one").toString()));
    auto tile = [this](const char *id) { return menuTile(QLatin1StringView(id)); };
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    prefs.set(settings::BrowserPrefs::Setting::MenuTileIds,
              QStringList{QStringLiteral("settings"), QStringLiteral("find_in_page"), QStringLiteral("bottom_nav")});
    QSignalSpy settings(page(), &PlatformBrowserPageState::settingsRequested);
    QVERIFY(openMenu());
    QQuickItem *row = tile("settings");
    QVERIFY(row);
    click(row);
    QTRY_COMPARE(settings.count(), 1);
    QObject *panel = m_page->property("menuSidePanel").value<QObject *>();
    QTRY_VERIFY(!panel->property("visible").toBool());

    QVERIFY(openMenu());
    QVERIFY((row = tile("find_in_page")));
    click(row);
    QTRY_VERIFY(page()->navigation()->findBarVisible());
    page()->navigation()->setFindBarVisible(false);
    QTRY_VERIFY(!panel->property("visible").toBool());

    QVERIFY(openMenu());
    QVERIFY((row = tile("bottom_nav")));
    click(row);
    QTRY_COMPARE(m_store.getBool(QStringLiteral("bottom_navigation_enabled")).value_or(false), true);
    QTRY_VERIFY(!panel->property("visible").toBool());
    navigation::NavigationPrefs::instance().setBottomNav(false);
    prefs.set(settings::BrowserPrefs::Setting::MenuTileIds, settings::BrowserPrefs::defaultMenuTileIds());
    m_window->resize(1100, 760);
}

QQuickItem *BrowserPageTest::menuTile(const QString &id)
{
    QQuickItem *found = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        for (QQuickItem *item : visibleItems(QStringLiteral("tile-") + id)) {
            if (item->isVisible() && item->width() > 0)
                found = item;
        }
        return found != nullptr;
    },
                                       5000);
    return shown ? found : nullptr;
}

// The menu's ad-block entry opens the ad-block settings page as a tool window of 760 by 720 over a
// large window, for the active tab's host; its site switch is that host's.
void BrowserPageTest::adBlockEntryOpensTheSettingsForTheSite()
{
    m_window->resize(1280, 860);
    const QString url = m_server.url("/one").toString();
    QVERIFY(openPage(url));
    QVERIFY(waitForLoad(url));
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    const auto restore = qScopeGuard([this, &prefs] {
        prefs.set(settings::BrowserPrefs::Setting::MenuTileIds, settings::BrowserPrefs::defaultMenuTileIds());
        m_window->resize(1100, 760);
    });
    prefs.set(settings::BrowserPrefs::Setting::MenuTileIds, QStringList{QStringLiteral("ad_block")});
    QVERIFY(openMenu());
    QQuickItem *row = menuTile(QStringLiteral("ad_block"));
    QVERIFY(row);
    click(row);
    QQuickItem *settingsPage = nullptr;
    QTRY_VERIFY((settingsPage = visibleItem(QStringLiteral("adBlockSettingsPage"))));
    QCOMPARE(settingsPage->property("host").toString(), m_server.url("/").host().toLower());
    QQuickItem *panel = visibleItem(QStringLiteral("toolPanel"));
    QVERIFY(panel);
    QTRY_COMPARE(QSizeF(panel->width(), panel->height()), QSizeF(760, 720));
    QTRY_VERIFY(visibleItem(QStringLiteral("siteSwitch")));
    QObject *menu = m_page->property("menuSidePanel").value<QObject *>();
    QTRY_VERIFY(!menu->property("visible").toBool());
}

// Holding a strip button and dragging it one place on stores the order the strip shows.
void BrowserPageTest::stripDragStoresTheShownList()
{
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    prefs.set(settings::BrowserPrefs::Setting::QuickActionIds,
              QStringList{QStringLiteral("reload"), QStringLiteral("warp"), QStringLiteral("history"), QStringLiteral("find")});
    QVERIFY(openPage(m_server.url("/one").toString()));
    QVERIFY(waitForLoad(m_server.url("/one").toString()));
    QQuickItem *strip = openMenu();
    QVERIFY(strip);
    QQuickItem *first = nullptr;
    QTRY_VERIFY(!visibleItems(QStringLiteral("qa-reload")).isEmpty());
    first = visibleItems(QStringLiteral("qa-reload")).first();
    const QPoint start = first->mapToScene(QPointF(first->width() / 2, first->height() / 2)).toPoint();
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, start);
    QTRY_VERIFY(strip->property("dragIndex").toInt() == 0);
    for (int dx = 8; dx <= 56; dx += 8)
        QTest::mouseMove(m_window.get(), start + QPoint(dx, 0));
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, start + QPoint(56, 0));
    QTRY_COMPARE(prefs.quickActionIds(), (QStringList{QStringLiteral("history"), QStringLiteral("reload"), QStringLiteral("find")}));
    prefs.set(settings::BrowserPrefs::Setting::QuickActionIds, settings::BrowserPrefs::defaultQuickActionIds());
}

// A hold on a strip button released where it was stores no order and opens the quick-action
// sheet; unticking an action there takes its first occurrence out of the stored list, and the
// strip behind follows.
void BrowserPageTest::stripHoldOpensTheQuickActionSheet()
{
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    auto restore = qScopeGuard([&] {
        prefs.set(settings::BrowserPrefs::Setting::QuickActionIds, settings::BrowserPrefs::defaultQuickActionIds());
    });
    prefs.set(settings::BrowserPrefs::Setting::QuickActionIds,
              QStringList{QStringLiteral("find"), QStringLiteral("reload"), QStringLiteral("find")});
    QVERIFY(openPage(m_server.url("/one").toString()));
    QVERIFY(waitForLoad(m_server.url("/one").toString()));
    QQuickItem *strip = openMenu();
    QVERIFY(strip);
    QTRY_VERIFY(!visibleItems(QStringLiteral("qa-reload")).isEmpty());
    QQuickItem *reload = visibleItems(QStringLiteral("qa-reload")).first();
    QSignalSpy stores(&prefs, &settings::BrowserPrefs::quickActionIdsChanged);
    const QPoint at = reload->mapToScene(QPointF(reload->width() / 2, reload->height() / 2)).toPoint();
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(strip->property("dragIndex").toInt(), 1);
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, at);
    QQuickItem *box = nullptr;
    QTRY_VERIFY((box = visibleItem(QStringLiteral("qaChoice-find"))) && box->width() > 0);
    QCOMPARE(stores.count(), 0);
    QVERIFY(box->property("checked").toBool());
    reveal(box);
    click(box);
    QTRY_COMPARE(prefs.quickActionIds(), (QStringList{QStringLiteral("reload"), QStringLiteral("find")}));
    // Still there once: still ticked.
    QTRY_VERIFY((box = visibleItem(QStringLiteral("qaChoice-find"))) && box->property("checked").toBool());
    QTRY_COMPARE(strip->property("count").toInt(), 2);
}

// Every item of the application menu hands exactly its command id on, and the chrome gives it to
// the page's desktop command handler.
void BrowserPageTest::applicationMenuHandsEachCommandToThePage()
{
    QVERIFY(openPage(m_server.url("/one").toString()));
    QVERIFY(waitForLoad(m_server.url("/one").toString()));
    QList<QQuickItem *> buttons;
    QTRY_VERIFY(!(buttons = visibleItems(QStringLiteral("desktopApplicationMenuButton"))).isEmpty());
    QQuickItem *button = buttons.first();
    click(button);
    auto *menu = button->property("menu").value<QObject *>();
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(menu->property("count").toInt(), 6);
    QSignalSpy chosen(button, SIGNAL(commandChosen(QString)));
    QStringList handed;
    // The commands' one road, as the composition root wires it, records what reaches it.
    QStringList ran;
    const chrome::ChromeNeighbours saved = chrome::ChromeNeighbours::current();
    chrome::ChromeNeighbours::current().runCommand = [this, &ran](browser::PlatformBrowserPageState *on, const QString &id) {
        if (on == page())
            ran.append(id);
    };
    const QStringList ids = chrome::DesktopApplicationMenuState::commandIds();
    QCOMPARE(ids.size(), 33);
    for (const QString &id : ids) {
        QObject *entry = button->findChild<QObject *>(QStringLiteral("appMenu-") + id);
        QVERIFY2(entry, qPrintable(id));
        // Quitting and closing the window would end the test run: those are only counted.
        if (id == QLatin1StringView("quit_app") || id == QLatin1StringView("close_window")) {
            handed.append(id);
            continue;
        }
        const int before = int(chosen.count());
        QMetaObject::invokeMethod(entry, "triggered");
        QCOMPARE(chosen.count(), before + 1);
        handed.append(chosen.last().at(0).toString());
    }
    QCOMPARE(handed, ids);
    // Each chosen command went down the one road with this page.
    QStringList expected = ids;
    expected.removeAll(QStringLiteral("quit_app"));
    expected.removeAll(QStringLiteral("close_window"));
    QCOMPARE(ran, expected);
    chrome::ChromeNeighbours::current() = saved;
}

// The counter shows the full number and its tap asks for the tab overview.
void BrowserPageTest::tabCountButtonShowsTheCountAndOpensTheOverview()
{
    QQmlComponent component(m_engine.get());
    component.setData("import Corvane.Chrome\nTabCountButton { count: 120 }\n", QUrl(QStringLiteral("qrc:/test/Count.qml")));
    std::unique_ptr<QObject> counter(component.create());
    QVERIFY(counter);
    QCOMPARE(counter->findChild<QObject *>(QStringLiteral("tabCountText"))->property("text").toString(), QStringLiteral("120"));

    int overviews = 0;
    chrome::ChromeNeighbours saved = chrome::ChromeNeighbours::current();
    chrome::ChromeNeighbours::current().showTabsOverview = [&overviews](browser::PlatformBrowserPageState *) { ++overviews; };
    QVERIFY(openPage(m_server.url("/one").toString()));
    QVERIFY(waitForLoad(m_server.url("/one").toString()));
    QList<QQuickItem *> buttons;
    QTRY_VERIFY(!(buttons = visibleItems(QStringLiteral("tabCountButton"))).isEmpty());
    click(buttons.first());
    QTRY_COMPARE(overviews, 1);
    chrome::ChromeNeighbours::install(saved);
}

// The page's overview shows its tabs (a private one too, never with its page); a tapped card
// switches to its tab and the overview closes.
void BrowserPageTest::theOverviewShowsThePagesTabs()
{
    QVERIFY(openPage(m_server.url("/one").toString()));
    QVERIFY(waitForLoad(m_server.url("/one").toString()));
    page()->pageTabs()->addNewTab(m_server.url("/two").toString(), true);
    QTRY_COMPARE(page()->currentIndex(), 1);
    // The overview is made the first time it opens.
    QVERIFY(!m_page->findChild<QObject *>(QStringLiteral("chromeTabsView")));
    page()->showTabsOverview();
    QList<QQuickItem *> cards;
    QTRY_COMPARE((cards = visibleItems(QStringLiteral("tabCard"))).size(), 2);
    QObject *overview = visibleItems(QStringLiteral("chromeTabsView")).first()->property("state").value<QObject *>();
    QCOMPARE(overview->property("privateCount").toInt(), 1);
    QMetaObject::invokeMethod(overview, "tapTab", Q_ARG(int, 0));
    QTRY_COMPARE(page()->currentIndex(), 0);
    QTRY_VERIFY(visibleItems(QStringLiteral("chromeTabsView")).isEmpty());
}

// Against a page that never finishes loading: with the bottom navigation off the toolbar row shows
// and no loading line is drawn; switched on from the menu, the toolbar row goes, the choice is
// stored, the loading line shows above the pill and the web area ends 72 above the bottom edge.
void BrowserPageTest::bottomNavigationTakesTheToolbarRowsPlace()
{
    QTcpServer stall; // accepts and never answers
    QList<QTcpSocket *> held;
    QVERIFY(stall.listen(QHostAddress::LocalHost));
    connect(&stall, &QTcpServer::newConnection, &stall, [&] {
        while (QTcpSocket *socket = stall.nextPendingConnection())
            held.append(socket);
    });
    m_server.setPage("/slow", QByteArray("<html><head><title>Slow</title></head><body>slow<img src=\"http://127.0.0.1:")
                                  + QByteArray::number(stall.serverPort()) + "/never.png\"></body></html>");
    navigation::NavigationPrefs::instance().setBottomNav(false);
    m_window->resize(1280, 720);
    QTRY_COMPARE(m_window->size(), QSize(1280, 720));
    QVERIFY(openPage(m_server.url("/slow").toString()));
    QTRY_VERIFY(!held.isEmpty());
    QTRY_VERIFY(page()->isLoading());
    QTRY_VERIFY(!visibleItems(QStringLiteral("toolbarBack")).isEmpty());
    QVERIFY(visibleItems(QStringLiteral("loadingIndicator")).isEmpty());

    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    prefs.set(settings::BrowserPrefs::Setting::MenuTileIds, QStringList{QStringLiteral("bottom_nav")});
    QVERIFY(openMenu());
    QList<QQuickItem *> rows;
    QTRY_VERIFY(!(rows = visibleItems(QStringLiteral("tile-bottom_nav"))).isEmpty());
    click(rows.first());
    QTRY_COMPARE(m_store.getBool(QStringLiteral("bottom_navigation_enabled")).value_or(false), true);
    QTRY_VERIFY(visibleItems(QStringLiteral("toolbarBack")).isEmpty());
    QList<QQuickItem *> lines;
    QTRY_VERIFY(!(lines = visibleItems(QStringLiteral("loadingIndicator"))).isEmpty());
    const QList<QQuickItem *> pills = visibleItems(QStringLiteral("navPill"));
    QVERIFY(!pills.isEmpty());
    QVERIFY(lines.first()->mapToScene(QPointF(0, lines.first()->height())).y() <= pills.first()->mapToScene(QPointF()).y());
    auto *web = m_page->findChild<QQuickItem *>(QStringLiteral("webContent"));
    QVERIFY(web);
    QTRY_COMPARE(qRound(web->mapToScene(QPointF(0, web->height())).y()), m_page->property("height").toInt() - 72);

    // The load ends: no line any more.
    qDeleteAll(held);
    held.clear();
    QTRY_VERIFY_WITH_TIMEOUT(!page()->isLoading(), 20000);
    QTRY_VERIFY(visibleItems(QStringLiteral("loadingIndicator")).isEmpty());
    navigation::NavigationPrefs::instance().setBottomNav(false);
    prefs.set(settings::BrowserPrefs::Setting::MenuTileIds, settings::BrowserPrefs::defaultMenuTileIds());
    m_window->resize(1100, 760);
}

// The customise card opens the menu sheet, which the menu made only then; adding a hidden tile
// there stores it at the end and the open menu shows it at once.
void BrowserPageTest::customiseCardOpensTheMenuSheet()
{
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    prefs.set(settings::BrowserPrefs::Setting::MenuTileIds, QStringList{QStringLiteral("settings")});
    m_window->resize(1280, 720);
    QTRY_COMPARE(m_window->size(), QSize(1280, 720));
    QVERIFY(openPage(m_server.url("/one").toString()));
    QVERIFY(waitForLoad(m_server.url("/one").toString()));
    QVERIFY(openMenu());
    QList<QQuickItem *> cards;
    QTRY_VERIFY(!(cards = visibleItems(QStringLiteral("tile-customize_menu"))).isEmpty());
    // The open menu has made neither of its customisation sheets, nor the menu sheet's copy of the
    // menu: none hangs off the menu's views, shown or not.
    QQuickItem *body = visibleItem(QStringLiteral("menuTilesBody"));
    QVERIFY(body);
    const auto made = [body](const char *name) {
        for (QQuickItem *up = body; up; up = up->parentItem()) {
            if (up->findChild<QObject *>(QLatin1StringView(name)))
                return true;
        }
        return false;
    };
    for (const char *name : {"customizeMenuSheet", "customizeQuickActionsSheet", "menuLivePreview"})
        QVERIFY2(!made(name), name);
    click(cards.first());
    QTRY_VERIFY(made("customizeMenuSheet"));
    QList<QQuickItem *> add;
    QTRY_VERIFY(!(add = visibleItems(QStringLiteral("addTile-history"))).isEmpty());
    QTRY_VERIFY(add.first()->width() > 0);
    reveal(add.first());
    click(add.first());
    QTRY_COMPARE(prefs.menuTileIds(), (QStringList{QStringLiteral("settings"), QStringLiteral("history")}));
    QTRY_VERIFY(!visibleItems(QStringLiteral("tile-history")).isEmpty());
    prefs.set(settings::BrowserPrefs::Setting::MenuTileIds, settings::BrowserPrefs::defaultMenuTileIds());
    m_window->resize(1100, 760);
}

void BrowserPageTest::reveal(QQuickItem *item)
{
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        const double contentHeight = up->property("contentHeight").toDouble();
        if (!up->property("contentY").isValid() || contentHeight <= up->height())
            continue;
        QQuickItem *content = up->property("contentItem").value<QQuickItem *>();
        const double y = item->mapToItem(content, QPointF(0, 0)).y();
        up->setProperty("contentY", std::clamp(y - up->height() / 3, 0.0, contentHeight - up->height()));
    }
    QCoreApplication::processEvents();
}

void BrowserPageTest::drag(QQuickItem *item, QPoint by)
{
    const QPoint start = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, start);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(m_window.get(), start + by * i / steps);
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, start + by);
}

QQuickItem *BrowserPageTest::openMenuSheet()
{
    if (!openMenu())
        return nullptr;
    QList<QQuickItem *> cards;
    if (!QTest::qWaitFor([&] { return !(cards = visibleItems(QStringLiteral("tile-customize_menu"))).isEmpty(); }, 5000))
        return nullptr;
    // The menu keeps the caption band free, so the card may lie below its fold.
    reveal(cards.first());
    click(cards.first());
    QQuickItem *shown = nullptr;
    if (!QTest::qWaitFor([&] { return (shown = visibleItem(QStringLiteral("customizeMenuShown"))) && shown->height() > 0; }, 5000))
        return nullptr;
    // Drags land where they aim only once the sheet has settled.
    const bool settled = QTest::qWaitFor([&] {
        const QPointF at = shown->mapToScene(QPointF());
        QCoreApplication::processEvents();
        return shown->mapToScene(QPointF()) == at;
    },
                                         5000);
    return settled ? shown : nullptr;
}

namespace {
QStringList idsOf(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *name : names)
        out.append(QString::fromLatin1(name));
    return out;
}
// The rows under from whose names start with prefix, top to bottom, as their ids.
QStringList rowsFromTop(QQuickItem *from, const QString &prefix)
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> pending{from};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->isVisible() && item->objectName().startsWith(prefix))
            found.append(item);
        pending += item->childItems();
    }
    std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    QStringList ids;
    for (QQuickItem *item : found)
        ids.append(item->objectName().mid(prefix.size()));
    return ids;
}
} // namespace

// The menu sheet's shown rows move by their handles: a drag of two places up stores the new order
// merged into the stored list (desktop site keeps its slot, an unknown id goes), one place down
// swaps the first two, and a drag of less than half a row stores nothing.
void BrowserPageTest::menuSheetDragsRowsByTheHandle()
{
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    auto restore = qScopeGuard([&] {
        prefs.set(settings::BrowserPrefs::Setting::MenuTileIds, settings::BrowserPrefs::defaultMenuTileIds());
        m_window->resize(1100, 760);
    });
    prefs.set(settings::BrowserPrefs::Setting::MenuTileIds,
              idsOf({"find_in_page", "desktop_site", "history", "share_page", "settings", "warp"}));
    m_window->resize(1280, 720);
    QTRY_COMPARE(m_window->size(), QSize(1280, 720));
    QVERIFY(openPage(m_server.url("/one").toString()));
    QVERIFY(waitForLoad(m_server.url("/one").toString()));
    QQuickItem *shown = openMenuSheet();
    QVERIFY(shown);
    QTRY_COMPARE(rowsFromTop(shown, QStringLiteral("shownTile-")), idsOf({"find_in_page", "history", "share_page", "settings"}));
    const auto handle = [&](const char *id) {
        QQuickItem *item = visibleItem(QStringLiteral("tileHandle-") + QString::fromLatin1(id));
        if (item)
            reveal(item);
        return item;
    };

    QSignalSpy stores(&prefs, &settings::BrowserPrefs::menuTileIdsChanged);
    QVERIFY(handle("share_page"));
    drag(handle("share_page"), QPoint(0, -2 * 48));
    QTRY_COMPARE(prefs.menuTileIds(), idsOf({"share_page", "desktop_site", "find_in_page", "history", "settings"}));
    QTRY_COMPARE(rowsFromTop(shown, QStringLiteral("shownTile-")), idsOf({"share_page", "find_in_page", "history", "settings"}));

    QTRY_VERIFY(handle("share_page"));
    drag(handle("share_page"), QPoint(0, 48));
    QTRY_COMPARE(prefs.menuTileIds(), idsOf({"find_in_page", "desktop_site", "share_page", "history", "settings"}));
    QCOMPARE(stores.count(), 2);

    // Less than half a row: the row goes back, nothing is stored.
    QTRY_VERIFY(handle("history"));
    drag(handle("history"), QPoint(0, 20));
    QCoreApplication::processEvents();
    QCOMPARE(stores.count(), 2);
    QCOMPARE(rowsFromTop(shown, QStringLiteral("shownTile-")), idsOf({"find_in_page", "share_page", "history", "settings"}));
}

// The sheet's live preview is the top of the menu as it is now: the site chip, the strip in the
// stored order, the account tile and the rows, following every edit. A click on it reaches
// nothing: the tile under the pointer does not run and the menu stays open.
void BrowserPageTest::livePreviewFollowsTheListsAndTakesNoInput()
{
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    auto restore = qScopeGuard([&] {
        prefs.set(settings::BrowserPrefs::Setting::MenuTileIds, settings::BrowserPrefs::defaultMenuTileIds());
        prefs.set(settings::BrowserPrefs::Setting::QuickActionIds, settings::BrowserPrefs::defaultQuickActionIds());
        m_window->resize(1100, 760);
    });
    prefs.set(settings::BrowserPrefs::Setting::MenuTileIds, idsOf({"bottom_nav", "history", "settings"}));
    prefs.set(settings::BrowserPrefs::Setting::QuickActionIds, idsOf({"reload", "find", "history"}));
    m_window->resize(1280, 720);
    QTRY_COMPARE(m_window->size(), QSize(1280, 720));
    QVERIFY(openPage(m_server.url("/one").toString()));
    QVERIFY(waitForLoad(m_server.url("/one").toString()));
    QVERIFY(openMenuSheet());
    QQuickItem *preview = visibleItem(QStringLiteral("menuLivePreview"));
    QVERIFY(preview);
    QCOMPARE(preview->height(), 300.0);
    QVERIFY(preview->clip());
    const auto inPreview = [&](const QString &name) {
        return testsupport::findItem(preview, name, [](QQuickItem *i) { return i->isVisible(); });
    };
    QVERIFY(inPreview(QStringLiteral("previewUrlChip")));
    QTRY_VERIFY(inPreview(QStringLiteral("accountTileSignInRow")));
    QQuickItem *account = inPreview(QStringLiteral("accountTile"));
    QVERIFY(account);
    QVERIFY(account->mapToScene(QPointF()).y() < preview->mapToScene(QPointF(0, preview->height())).y());
    // The tile rows, the zoom row left out wherever it stands.
    const auto previewRows = [&] {
        QStringList rows = rowsFromTop(preview, QStringLiteral("previewTile-"));
        rows.removeAll(QStringLiteral("zoom"));
        return rows;
    };
    QCOMPARE(previewRows(), idsOf({"bottom_nav", "history", "settings"}));
    QTRY_COMPARE(rowsFromTop(preview, QStringLiteral("previewQa-")).size(), 3);
    const auto stripOrder = [&] {
        QList<QQuickItem *> found;
        for (const QString &id : idsOf({"reload", "find", "history"})) {
            if (QQuickItem *item = inPreview(QStringLiteral("previewQa-") + id))
                found.append(item);
        }
        std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).x() < b->mapToScene(QPointF()).x();
        });
        QStringList ids;
        for (QQuickItem *item : found)
            ids.append(item->objectName().mid(10));
        return ids;
    };
    QCOMPARE(stripOrder(), idsOf({"reload", "find", "history"}));

    // Edits in the sheet show in the preview at once.
    QQuickItem *handle = visibleItem(QStringLiteral("tileHandle-settings"));
    QVERIFY(handle);
    reveal(handle);
    drag(handle, QPoint(0, -2 * 48));
    QTRY_COMPARE(prefs.menuTileIds(), idsOf({"settings", "bottom_nav", "history"}));
    QTRY_COMPARE(previewRows(), idsOf({"settings", "bottom_nav", "history"}));
    QQuickItem *remove = visibleItem(QStringLiteral("removeTile-history"));
    QVERIFY(remove);
    reveal(remove);
    click(remove);
    QTRY_COMPARE(previewRows(), idsOf({"settings", "bottom_nav"}));
    prefs.set(settings::BrowserPrefs::Setting::QuickActionIds, idsOf({"history", "reload"}));
    QTRY_COMPARE(stripOrder(), idsOf({"history", "reload"}));

    // A click on the preview's settings row, inside its box: the row does not run, the menu and
    // the sheet stay open.
    reveal(preview);
    QQuickItem *row = inPreview(QStringLiteral("previewTile-settings"));
    QVERIFY(row);
    const QRectF box = preview->mapRectToScene(QRectF(0, 0, preview->width(), preview->height()));
    QVERIFY(box.contains(row->mapRectToScene(QRectF(0, 0, row->width(), row->height()))));
    QSignalSpy pushed(&platform::AppNavigator::instance(), &platform::AppNavigator::pushRequested);
    click(row);
    QCoreApplication::processEvents();
    QObject *panel = m_page->property("menuSidePanel").value<QObject *>();
    QVERIFY(panel->property("opened").toBool());
    QVERIFY(visibleItem(QStringLiteral("customizeMenuShown")));
    QCOMPARE(pushed.count(), 0);
}

namespace {
QCoro::Task<filtering::InstallResult> declinedAtOnce()
{
    co_return filtering::ExtensionInstallError::declined();
}
} // namespace

// A link to a user script on a loopback page: the tab stays on the page, the sheet names the
// script, Install fetches it and the pill says so; the same link later prompts nothing.
void BrowserPageTest::userScriptLinkInstallsFromThePage()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Extension(InstallLayer|PermissionReviewSheet)\\.qml")));
    OwnScripts own(*this, QString());
    filtering::UserScriptService &scripts = own.scripts;
    m_server.setPage("/scripts", "<html><head><title>Scripts</title></head><body>"
                                 "<a id='s' href='/s/Demo_Tool.user.js'>get it</a></body></html>");
    m_server.setPage("/s/Demo_Tool.user.js", "// ==UserScript==\n// @name Demo Tool\n// @match *://*/*\n"
                                             "// ==/UserScript==\nvoid 0;\n");
    const QString list = m_server.url("/scripts").toString();
    QSignalSpy served(&m_server, &PageServer::served);
    const auto scriptFetches = [&served] {
        return std::count_if(served.cbegin(), served.cend(), [](const QList<QVariant> &args) {
            return args.at(0).toByteArray() == "/s/Demo_Tool.user.js";
        });
    };
    QVERIFY(openPage(list));
    QVERIFY(waitForLoad(list));
    evaluate(QStringLiteral("document.getElementById('s').click(), 'clicked'"));
    QObject *sheet = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((sheet = m_page->findChild<QObject *>(QStringLiteral("extensionInstallSheet"))), 10000);
    QTRY_VERIFY(sheet->property("opened").toBool());
    QCOMPARE(sheet->property("title").toString(), QStringLiteral("Demo Tool"));
    QCOMPARE(activeView()->url(), QUrl(list));
    QMetaObject::invokeMethod(sheet, "answer", Q_ARG(QVariant, true));
    QTRY_COMPARE_WITH_TIMEOUT(extensionInstallsOf(page())->installedPillText(), QStringLiteral("Demo Tool installed"), 20000);
    QVERIFY(!visibleItems(QStringLiteral("extensionInstalledPill")).isEmpty());
    QCOMPARE(scripts.scripts().last().name, QStringLiteral("Demo Tool"));
    QTRY_VERIFY(!m_page->findChild<QObject *>(QStringLiteral("extensionInstallSheet")));

    QCOMPARE(scriptFetches(), 1); // by the store's download, never by the tab
    evaluate(QStringLiteral("document.getElementById('s').click(), 'again'"));
    evaluate(QStringLiteral("'settled'"));
    QCoreApplication::processEvents();
    QVERIFY(!m_page->findChild<QObject *>(QStringLiteral("extensionInstallSheet")));
    QCOMPARE(scriptFetches(), 1);
    QCOMPARE(activeView()->url(), QUrl(list));
}

// A loopback page standing for a store page (the store addresses are a setting): its install
// button, pressed twice, and the store's own install call post one request.
void BrowserPageTest::storePageInstallButtonPostsOnce()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Extension(InstallLayer|PermissionReviewSheet)\\.qml")));
    const QByteArray id(32, 'd');
    const QString host = m_server.url("/").authority();
    m_store.setStringList(QString::fromLatin1(ExtensionRuntime::kExtensionStoreHostsKey), {host + QStringLiteral("/webstore")});
    auto restore = qScopeGuard([this] { m_store.remove(QString::fromLatin1(ExtensionRuntime::kExtensionStoreHostsKey)); });
    m_server.setPage("/webstore/detail/dark-reader/" + id, "<html><head><title>Store</title></head><body><h1>Dark Reader</h1>"
                                                           "<button id='add'>Add to Chrome</button></body></html>");
    const QString address = m_server.url("/webstore/detail/dark-reader/" + id).toString();
    QVERIFY(openPage(address));
    QVERIFY(waitForLoad(address));
    int calls = 0;
    QString named;
    PageExtensionInstalls::ExtensionInstallers installers;
    installers.fromExtensionId = [&calls, &named](QString, PageExtensionInstalls::ExtensionInstallers::Confirm,
                                                  std::optional<QString> name, filtering::UserScriptService::InstallProgress) {
        ++calls;
        named = name.value_or(QString());
        return declinedAtOnce();
    };
    extensionInstallsOf(page())->setExtensionInstallers(installers);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(QStringLiteral("typeof (window.chrome && chrome.webstore && chrome.webstore.install)")),
                              QStringLiteral("\"function\""), 10000);
    evaluate(QStringLiteral("var b = document.getElementById('add'); b.click(); b.click(); chrome.webstore.install(); 'tapped'"));
    // One message posted later from the channel's own world: once it arrived, so had the taps'.
    activeView()->runScript(QStringLiteral("window.ExtInstallChannel.postMessage(JSON.stringify({action: 'installExtension', "
                                           "extensionId: '%1'})); true")
                                .arg(QString::fromLatin1(id)),
                            webview::ScriptWorld::Application);
    QTRY_COMPARE_WITH_TIMEOUT(calls, 2, 10000);
    QCOMPARE(named, QString());
    QVERIFY(!extensionInstallsOf(page())->storeBanner().isEmpty());
}

// The permission review shows the presenter's rows and answers Install; the toolbar's extensions
// button opens the installed-extensions sheet with one row per entry.
void BrowserPageTest::reviewAndInstalledSheetsShowTheirRows()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Extension(InstallLayer|PermissionReviewSheet)\\.qml")));
    OwnScripts own(*this, QString());
    filtering::UserScriptService &scripts = own.scripts;
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    const QStringList actions = prefs.topBarActions();
    prefs.setTopBarActions(actions + QStringList{QStringLiteral("extensions")});
    auto restore = qScopeGuard([&prefs, actions] {
        prefs.setTopBarActions(actions);
    });
    QVERIFY(openPage(m_server.url("/one").toString()));
    QVERIFY(waitForLoad(m_server.url("/one").toString()));

    filtering::ExtensionPermissionPreview preview;
    preview.name = QStringLiteral("Packaged");
    preview.version = QStringLiteral("3.2");
    preview.permissions = {QStringLiteral("storage"), QStringLiteral("unlimitedStorage")};
    preview.hostPermissions = {QStringLiteral("<all_urls>")};
    std::optional<bool> answer;
    [](PlatformBrowserPageState *page, filtering::ExtensionPermissionPreview preview, std::optional<bool> *out) -> QCoro::Task<> {
        QCoro::Task<bool> review = extensionInstallsOf(page)->showExtensionPermissionReview(QStringLiteral("  "), preview);
        *out = co_await review;
    }(page(), preview, &answer);
    QObject *sheet = nullptr;
    QTRY_VERIFY((sheet = m_page->findChild<QObject *>(QStringLiteral("extensionPermissionReview"))));
    QTRY_VERIFY(sheet->property("opened").toBool());
    QList<QQuickItem *> shown;
    QTRY_COMPARE((shown = visibleItems(QStringLiteral("reviewRow"))).size(), 2);
    std::sort(shown.begin(), shown.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    QCOMPARE(shown.at(0)->property("text").toString(), QStringLiteral("Read and change data on all websites you visit"));
    QCOMPARE(shown.at(1)->property("text").toString(), QStringLiteral("Store extension data on this device ×2"));
    QCOMPARE(visibleItems(QStringLiteral("reviewName")).value(0)->property("text").toString(), QStringLiteral("Packaged · v3.2"));
    click(visibleItems(QStringLiteral("reviewInstall")).value(0));
    QTRY_VERIFY(answer.has_value());
    QVERIFY(*answer);

    QList<QQuickItem *> buttons;
    QTRY_VERIFY(!(buttons = visibleItems(QStringLiteral("toolbarExtensions"))).isEmpty());
    click(buttons.first());
    QObject *installed = nullptr;
    QTRY_VERIFY((installed = m_page->findChild<QObject *>(QStringLiteral("installedExtensionsSheet"))) && installed->property("opened").toBool());
    QCOMPARE(installed->property("rows").toList().size(), scripts.visibleScripts().size());
}

// The menu's extensions row ends in a chevron while the user has nothing installed (the built-in
// page scripts do not count), and in an accent pill with the count once they have; an install made
// while the menu is open shows at once.
void BrowserPageTest::extensionsTileCountsTheUsersExtensions()
{
    // The store starts with its built-in scripts only.
    OwnScripts own(*this, QString());
    filtering::UserScriptService &scripts = own.scripts;
    auto restore = qScopeGuard([] {
        settings::BrowserPrefs::instance().set(settings::BrowserPrefs::Setting::MenuTileIds,
                                               settings::BrowserPrefs::defaultMenuTileIds());
    });
    QVERIFY(!scripts.visibleScripts().isEmpty());
    settings::BrowserPrefs::instance().set(settings::BrowserPrefs::Setting::MenuTileIds,
                                           QStringList{QStringLiteral("history"), QStringLiteral("extensions")});
    const QString one = m_server.url("/one").toString();
    QVERIFY(openPage(one));
    QVERIFY(waitForLoad(one));
    QVERIFY(openMenu());
    QTRY_VERIFY(visibleItem(QStringLiteral("tile-extensions")));
    QVERIFY(!visibleItem(QStringLiteral("tileBadge")));

    auto install = [&scripts](const char *name) {
        return testsupport::awaitTask(scripts.installFromText(
                                          QStringLiteral("// ==UserScript==\n// @name %1\n// @match *://*/*\n// ==/UserScript==\nvoid 0;\n")
                                              .arg(QLatin1StringView(name))))
            .ok();
    };
    QVERIFY(install("Counter"));
    QQuickItem *badge = nullptr;
    QTRY_VERIFY((badge = visibleItem(QStringLiteral("tileBadge"))));
    QQuickItem *text = visibleItem(QStringLiteral("tileBadgeText"));
    QVERIFY(text);
    QCOMPARE(text->property("text").toString(), QStringLiteral("1"));
    QCOMPARE(badge->property("radius").toDouble(), 10.0);
    // Only the extensions row carries it.
    QQuickItem *row = visibleItem(QStringLiteral("tile-extensions"));
    QVERIFY(row->isAncestorOf(badge));
    QCOMPARE(visibleItems(QStringLiteral("tileBadge")).size(), 1);

    QVERIFY(install("Second"));
    QTRY_COMPARE(visibleItem(QStringLiteral("tileBadgeText"))->property("text").toString(), QStringLiteral("2"));
}

void BrowserPageTest::sheetFilesAreReadOnTheirFirstOpening_data()
{
    QTest::addColumn<QString>("file");
    for (const char *file : {"Chrome/qml/BrowserMenuContent.qml", "Chrome/qml/ExtensionsPage.qml",
                             "Navigation/qml/ChromeTabsView.qml", "Chrome/qml/DeveloperPanel.qml",
                             "Chrome/qml/AddToHomeSheet.qml", "Chrome/qml/LinkLongPressSheet.qml",
                             "Chrome/qml/ImageLongPressSheet.qml", "Chrome/qml/SiteInfoSheet.qml",
                             "Chrome/qml/SitePermissionDialog.qml", "Extensions/qml/ExtensionPermissionReviewSheet.qml",
                             "Chrome/qml/FindInPageBar.qml", "Chrome/qml/LiveZoomBar.qml", "Chrome/qml/InlineSearchSheet.qml",
                             "Chrome/qml/SearchEnginePickerSheet.qml", "Chrome/qml/NavTrailSheet.qml"})
        QTest::newRow(file) << QStringLiteral("/") + QLatin1StringView(file);
}

// The page's menu, sheets and panels are files read the first time they open (the other tests here
// open each one), not compiled with the page: an engine of its own compiles the page alone.
void BrowserPageTest::sheetFilesAreReadOnTheirFirstOpening()
{
    QFETCH(QString, file);
    testsupport::QmlFileLog files;
    QQmlEngine engine;
    engine.addUrlInterceptor(&files);
    engine.addImportPath(QStringLiteral("qrc:/"));
    testsupport::attachPosterBackgrounds(engine);
    testsupport::attachProgramSiteIcons(engine);
    QQmlComponent pageComponent(&engine);
    pageComponent.setData("import Corvane.Chrome\nBrowserPage {}\n", QUrl(QStringLiteral("qrc:/test/BrowserPageProbe.qml")));
    QVERIFY2(pageComponent.isReady(), qPrintable(pageComponent.errorString()));
    QVERIFY(files.read(QStringLiteral("/Chrome/qml/BrowserPage.qml")));
    QVERIFY(!files.read(file));
}

CORVANE_WEBENGINE_TEST_MAIN(BrowserPageTest)
#include "browserpagetest.moc"

QString BrowserPageTest::evaluate(const QString &script)
{
    QString out;
    const bool answered = QTest::qWaitFor([&] {
        auto result = activeView()->runScript(script);
        if (!QTest::qWaitFor([&] { return result.isFinished(); }, 5000))
            return false;
        out = result.result().ok ? result.result().json : QString();
        return !out.isEmpty();
    },
                                          10000);
    return answered ? out : QString();
}

// A right click on a link opens the link sheet, on an image the image sheet (never both), in
// place of the engine's own menu.
void BrowserPageTest::rightClicksOpenThePressSheets()
{
    const QString url = m_server.url("/tools").toString();
    QVERIFY(openPage(url));
    QVERIFY(waitForLoad(url));
    auto *web = m_page->findChild<QQuickItem *>(QStringLiteral("webContent"));
    QVERIFY(web);
    const auto sheet = [this](const char *name) { return m_page->findChild<QObject *>(QString::fromLatin1(name)); };
    // Neither sheet is made before it is first asked for.
    QVERIFY(!sheet("linkLongPressSheet") && !sheet("imageLongPressSheet"));
    // The press scripts are in the page before the clicks.
    QCOMPARE(evaluate(QStringLiteral("typeof window._cv_clip_patched")), QStringLiteral("\"boolean\""));

    QTest::mouseClick(m_window.get(), Qt::RightButton, {}, web->mapToScene(QPointF(60, 40)).toPoint());
    QObject *linkSheet = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((linkSheet = sheet("linkLongPressSheet")) && linkSheet->property("visible").toBool(), 10000);
    QCOMPARE(linkSheet->property("url").toString(), m_server.url("/two").toString());
    QCOMPARE(linkSheet->property("text").toString(), QStringLiteral("Second page"));
    QVERIFY(!sheet("imageLongPressSheet"));
    QMetaObject::invokeMethod(linkSheet, "close");
    QTRY_VERIFY(!linkSheet->property("visible").toBool());

    QTest::mouseClick(m_window.get(), Qt::RightButton, {}, web->mapToScene(QPointF(100, 170)).toPoint());
    QObject *imageSheet = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((imageSheet = sheet("imageLongPressSheet")) && imageSheet->property("visible").toBool(), 10000);
    QCOMPARE(imageSheet->property("title").toString(), QStringLiteral("Cat"));
    QCOMPARE(imageSheet->property("host").toString(), QStringLiteral("127.0.0.1"));
    QVERIFY(!linkSheet->property("visible").toBool());

    // Copy image address: the full address on the clipboard, the sheet closed.
    auto *copy = imageSheet->findChild<QObject *>(QStringLiteral("imageCopyAddress"));
    QVERIFY(copy);
    QMetaObject::invokeMethod(copy, "clicked");
    QTRY_VERIFY(!imageSheet->property("visible").toBool());
    QCOMPARE(testsupport::quietDesktop().clipboard.text(), m_server.url("/one").toString() + QStringLiteral("?a%20b"));
}

// A page whose own clipboard read the engine refuses gets the text from the app, right after the
// user's input only.
void BrowserPageTest::clipboardReadIsAnsweredByTheApp()
{
    const QString url = m_server.url("/one").toString();
    QVERIFY(openPage(url));
    QVERIFY(waitForLoad(url));
    testsupport::quietDesktop().clipboard.setText(QStringLiteral("it's a\\b\r\nline"));
    page()->gestures().noteGesture(page()->activeTab()->id());
    activeView()->runScript(QStringLiteral(
        "navigator.clipboard.readText().then(function(t){window.__got=JSON.stringify(t)}),1"));
    QCOMPARE(evaluate(QStringLiteral("window.__got")), QStringLiteral("\"\\\"it's a\\\\\\\\b\\\\nline\\\"\""));
}

// Camera and microphone with the camera granted ask once for both; Allow stores both. A stored
// block refuses at once, without a question.
void BrowserPageTest::permissionRequestsAskOnceAndRemember()
{
    auto &sites = settings::SiteSettingsService::instance();
    sites.clearAll();
    sites.setPermission(QStringLiteral("127.0.0.1"), settings::SiteCapability::Camera, settings::SitePermissionState::Grant);
    const QString url = m_server.url("/one").toString();
    QVERIFY(openPage(url));
    QVERIFY(waitForLoad(url));
    activeView()->runScript(QStringLiteral(
        "navigator.mediaDevices.getUserMedia({video:true,audio:true})"
        ".then(function(){window.__perm='ok'},function(e){window.__perm=e.name}),1"));
    QObject *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = m_page->findChild<QObject *>(QStringLiteral("sitePermissionDialog"))) != nullptr,
                             10000);
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(dialog->property("capabilities").toStringList(), (QStringList{QStringLiteral("camera"), QStringLiteral("microphone")}));
    auto *allow = dialog->findChild<QObject *>(QStringLiteral("sitePermissionAllow"));
    QVERIFY(allow);
    QMetaObject::invokeMethod(allow, "clicked");
    QTRY_COMPARE(sites.permissionsFor(QStringLiteral("127.0.0.1")).stateFor(settings::SiteCapability::Microphone),
                 settings::SitePermissionState::Grant);
    // Allowed by the app, the engine's own request follows the stored grant (no device here).
    QVERIFY(!evaluate(QStringLiteral("window.__perm")).isEmpty());

    sites.setPermission(QStringLiteral("127.0.0.1"), settings::SiteCapability::Microphone, settings::SitePermissionState::Block);
    activeView()->runScript(QStringLiteral(
        "window.__perm2=undefined;navigator.mediaDevices.getUserMedia({audio:true})"
        ".then(function(){window.__perm2='ok'},function(e){window.__perm2=e.name}),1"));
    QCOMPARE(evaluate(QStringLiteral("window.__perm2")), QStringLiteral("\"NotAllowedError\""));
    sites.clearAll();
}

void BrowserPageTest::notificationPermissionReachesThePage_data()
{
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("after");
    const int ask = int(settings::SitePermissionState::Ask);
    const int grant = int(settings::SitePermissionState::Grant);
    const int block = int(settings::SitePermissionState::Block);
    QTest::addRow("allowed at the prompt") << false << ask << QStringLiteral("sitePermissionAllow") << QStringLiteral("granted") << grant;
    QTest::addRow("blocked at the prompt") << false << ask << QStringLiteral("sitePermissionBlock") << QStringLiteral("denied") << block;
    QTest::addRow("quiet prompts, nothing decided") << true << ask << QString() << QStringLiteral("default") << ask;
    QTest::addRow("quiet prompts, allowed in the site's settings") << true << grant << QString() << QStringLiteral("granted") << grant;
    QTest::addRow("quiet prompts, blocked in the site's settings") << true << block << QString() << QStringLiteral("denied") << block;
}

// A page asking for notifications gets the prompt's answer as its permission, and the answer is kept
// for the site: asking again, or another load of the page, gets it without a prompt. With the quiet
// prompts on, a site nobody decided for hears "default" and sees no prompt, while a decision the site
// has still reaches it. Once nothing is remembered, the next request asks again.
void BrowserPageTest::notificationPermissionReachesThePage()
{
    QFETCH(bool, quiet);
    QFETCH(int, before);
    QFETCH(QString, button);
    QFETCH(QString, answer);
    QFETCH(int, after);
    auto &prefs = settings::BrowserPrefs::instance();
    const bool wasQuiet = prefs.blockNotificationPrompts();
    auto &sites = settings::SiteSettingsService::instance();
    const auto restore = qScopeGuard([&sites, &prefs, wasQuiet] {
        sites.clearAll();
        prefs.setBlockNotificationPrompts(wasQuiet);
    });
    sites.clearAll();
    prefs.setBlockNotificationPrompts(quiet);
    const QString host = QStringLiteral("127.0.0.1");
    if (before != int(settings::SitePermissionState::Ask))
        sites.setPermission(host, settings::SiteCapability::Notifications, settings::SitePermissionState(before));
    const QString url = m_server.url("/one").toString();
    QVERIFY(openPage(url));
    QVERIFY(waitForLoad(url));
    const QString request = QStringLiteral(
        "window.__asked=undefined;Notification.requestPermission().then(function(p){window.__asked=p}),1");
    const QString asked = QStringLiteral("String(window.__asked)");
    const QString quoted = QStringLiteral("\"") + answer + u'"';
    const auto dialog = [this]() { return m_page->findChild<QObject *>(QStringLiteral("sitePermissionDialog")); };
    const auto prompted = [&]() {
        return QTest::qWaitFor([&] { return dialog() && dialog()->property("opened").toBool(); }, 10000);
    };

    activeView()->runScript(request);
    if (!button.isEmpty()) {
        QVERIFY(prompted());
        QCOMPARE(dialog()->property("capabilities").toStringList(), QStringList{QStringLiteral("notifications")});
        auto *choice = dialog()->findChild<QObject *>(button);
        QVERIFY(choice);
        QMetaObject::invokeMethod(choice, "clicked");
    }
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(asked), quoted, 10000);
    QVERIFY(!dialog() || !dialog()->property("opened").toBool());
    if (answer != QLatin1String("default"))
        QCOMPARE(evaluate(QStringLiteral("Notification.permission")), quoted);
    QCOMPARE(int(sites.permissionsFor(host).stateFor(settings::SiteCapability::Notifications)), after);

    // Asked again: the same answer, and no prompt.
    activeView()->runScript(request);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(asked), quoted, 10000);
    QVERIFY(!dialog() || !dialog()->property("opened").toBool());

    // Another load of the page starts from the remembered answer.
    if (answer != QLatin1String("default")) {
        activeView()->reload();
        QVERIFY(waitForLoad(url));
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(QStringLiteral("Notification.permission")), quoted, 10000);
    }

    // Nothing remembered and the prompts not quiet: the page's next request asks once more, and the
    // new answer is the one the engine keeps.
    sites.clearAll();
    prefs.setBlockNotificationPrompts(false);
    const bool wasGranted = answer == QLatin1String("granted");
    activeView()->runScript(request);
    QVERIFY(prompted());
    QMetaObject::invokeMethod(dialog()->findChild<QObject *>(wasGranted ? QStringLiteral("sitePermissionBlock")
                                                                        : QStringLiteral("sitePermissionAllow")),
                              "clicked");
    const QString now = wasGranted ? QStringLiteral("\"denied\"") : QStringLiteral("\"granted\"");
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(asked), now, 10000);
    QCOMPARE(evaluate(QStringLiteral("Notification.permission")), now);
}

// Reader mode rebuilds the page around its article, without the clutter, with the page's address.
void BrowserPageTest::readerModeKeepsTheArticleOnly()
{
    const QString url = m_server.url("/article").toString();
    QVERIFY(openPage(url));
    QVERIFY(waitForLoad(url));
    auto done = chrome::enableReadMode(page());
    QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), 10000);
    QVERIFY(done.result());
    const QString content = evaluate(QStringLiteral("document.getElementById('_cv_content').innerText"));
    QVERIFY2(content.contains(QStringLiteral("The story text.")), qPrintable(content));
    QVERIFY(!content.contains(QStringLiteral("Buy now")));
    QVERIFY(!content.contains(QStringLiteral("Menu links")));
    QCOMPARE(evaluate(QStringLiteral("document.getElementById('_cv_source').textContent")), QStringLiteral("\"") + url + QStringLiteral("\""));
    QCOMPARE(evaluate(QStringLiteral("document.querySelector('h1').textContent")), QStringLiteral("\"Story\""));
    // The reading bar speaks the user's language: its texts come from the catalogs.
    QCOMPARE(evaluate(QStringLiteral("document.getElementById('_cv_label').textContent")), QStringLiteral("\"Reader mode\""));
    QCOMPARE(evaluate(QStringLiteral("document.getElementById('_cv_exit').textContent")), QStringLiteral("\"Close\""));
}

// The menu's extensions entry opens the extensions page, whose back arrow closes it with nothing;
// its add-to-home entry opens the sheet for the active tab; live zoom shows its bar.
void BrowserPageTest::menuOpensTheExtensionsPageAndAddToHome()
{
    // The program's own neighbours (live zoom is the chrome's); the page's icon is the loopback site's.
    const chrome::ChromeNeighbours saved = chrome::ChromeNeighbours::current();
    const auto restore = qScopeGuard([saved] { chrome::ChromeNeighbours::install(saved); });
    chrome::install(app::chromeNeighbours(m_desktopCamera, testsupport::quietDesktop().shareSheet, testsupport::quietDesktop().http, m_commands, testsupport::quietShare()));
    const QString url = m_server.url("/one").toString();
    QVERIFY(openPage(url));
    QVERIFY(waitForLoad(url));
    auto *chromeState = m_page->property("chromeState").value<chrome::BrowserPageChromeState *>();
    QVERIFY(chromeState);
    const chrome::BrowserMenuCallbacks callbacks = chromeState->menuCallbacks(true);
    callbacks.onOpenExtensions();
    QObject *extensions = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((extensions = m_page->findChild<QObject *>(QStringLiteral("extensionsPage"))) != nullptr, 10000);
    auto *state = extensions->property("pageState").value<chrome::ExtensionsPageState *>();
    QVERIFY(state);
    auto *total = extensions->findChild<QObject *>(QStringLiteral("extensionsTotal"));
    QVERIFY(total);
    QTRY_COMPARE(total->property("text").toString(), QString::number(state->totalCount()));
    auto *back = extensions->findChild<QObject *>(QStringLiteral("extensionsBack"));
    QMetaObject::invokeMethod(back, "clicked");
    auto *host = m_page->findChild<QObject *>(QStringLiteral("extensionsPageHost"));
    QTRY_VERIFY(!host->property("visible").toBool());
    QCOMPARE(page()->tabs()->count(), 1); // no result, nothing opened

    // The sheet is made the first time it is asked for.
    QVERIFY(!m_page->findChild<QObject *>(QStringLiteral("addToHomeSheet")));
    callbacks.addToHome();
    QObject *sheet = nullptr;
    QTRY_VERIFY((sheet = m_page->findChild<QObject *>(QStringLiteral("addToHomeSheet"))) && sheet->property("visible").toBool());
    QCOMPARE(sheet->property("dialogState").value<QObject *>()->property("url").toString(), url);
    QMetaObject::invokeMethod(sheet, "close");

    callbacks.onShowLiveZoom();
    QTRY_VERIFY(m_page->findChild<QObject *>(QStringLiteral("liveZoomBar")) != nullptr);
}

// The menu's debug entry opens the developer panel; a typed script runs in the page and its value
// comes back.
void BrowserPageTest::developerPanelRunsTheTypedScript()
{
    const QString url = m_server.url("/one").toString();
    QObject *panel = openDeveloperPanel(url);
    QVERIFY(panel);
    auto *state = panel->property("panelState").value<chrome::DeveloperPanelState *>();
    QVERIFY(state);
    QCOMPARE(state->snapshot().url, url);
    state->runScript(QStringLiteral("return 1+1"));
    QTRY_COMPARE_WITH_TIMEOUT(state->lastResult(), QStringLiteral("value: 2"), 10000);
    state->runScript(QStringLiteral("throw new Error('x')"));
    QTRY_COMPARE_WITH_TIMEOUT(state->lastResult(), QStringLiteral("error: x"), 10000);
    state->runScript(QStringLiteral("1+1"));
    QTRY_COMPARE_WITH_TIMEOUT(state->lastResult(), QStringLiteral("value: undefined"), 10000);
    // The answer is decoded on a worker: the panel shows it once the worker ends.
    auto held = std::make_unique<testsupport::HeldReads>();
    state->runScript(QStringLiteral("return 'late'"));
    QTRY_VERIFY_WITH_TIMEOUT(held->started() > 0, 10000);
    QCOMPARE(state->lastResult(), QStringLiteral("value: undefined"));
    held.reset();
    QTRY_COMPARE_WITH_TIMEOUT(state->lastResult(), QStringLiteral("value: late"), 10000);
}

// In developer mode the panel's "Open DevTools" (in the user's language) closes the panel and
// pushes the developer tools with the active tab's view and address.
void BrowserPageTest::developerPanelOpensDevToolsForTheActiveTab()
{
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("de")));
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en"))); });
    const QString url = m_server.url("/one").toString();
    QObject *panel = openDeveloperPanel(url);
    QVERIFY(panel);
    auto *state = panel->property("panelState").value<chrome::DeveloperPanelState *>();
    auto *button = m_page->findChild<QQuickItem *>(QStringLiteral("openDevTools"));
    QVERIFY(button);
    QCOMPARE(button->property("text").toString(), QStringLiteral("Entwicklertools öffnen"));
    state->setDeveloperMode(false);
    QTRY_VERIFY(!button->isVisible());
    state->setDeveloperMode(true);
    QTRY_VERIFY(button->isVisible());
    QSignalSpy pushed(&platform::AppNavigator::instance(), &platform::AppNavigator::pushRequested);
    QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
    QCOMPARE(pushed.size(), 1);
    QCOMPARE(pushed.first().at(0).toUrl(), QUrl(QStringLiteral("qrc:/Corvane/Desktop/qml/DevToolsPage.qml")));
    const QVariantMap properties = pushed.first().at(1).toMap();
    webview::IWebViewController *active = activeView();
    QVERIFY(active);
    QCOMPARE(properties.value(QStringLiteral("controller")).value<webview::IWebViewController *>(), active);
    QCOMPARE(properties.value(QStringLiteral("url")).toUrl(), QUrl(url));
    QTRY_VERIFY(!panel->property("visible").toBool());
    state->setDeveloperMode(false);
}

// The address bar's shield opens the sheet of the current page: plain HTTP shows the open lock and
// the insecure texts, the description cut to 217 characters and an ellipsis, and the visit the page
// just made. Its cookie row asks first, in German with the catalog's German buttons, then clears the
// cookies of that site alone and reloads: another site's cookie stays in the engine's store.
void BrowserPageTest::shieldOpensTheSiteInformationSheet()
{
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("de")));
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en"))); });
    // A blue accent, so that a button drawn in the accent cannot pass for the red one.
    uikit::ThemeColorService::instance().selectById(QStringLiteral("ocean"));
    const auto crimson = qScopeGuard([] { uikit::ThemeColorService::instance().resetForTest(); });
    const QString url = m_server.url("/about").toString();
    QVERIFY(openPage(url));
    QVERIFY(waitForLoad(url));
    QCOMPARE(evaluate(QStringLiteral("document.cookie='kept=1; max-age=3600',document.cookie")), QStringLiteral("\"kept=1\""));
    // Another site's cookie in the same profile; the mirror hears of it from the engine's store.
    QWebEngineCookieStore *store = m_profiles->ordinary()->engineProfile()->cookieStore();
    QNetworkCookie other("other", "1");
    other.setDomain(QStringLiteral("other.test"));
    other.setPath(QStringLiteral("/"));
    other.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
    store->setCookie(other, QUrl(QStringLiteral("http://other.test/")));
    QTRY_VERIFY_WITH_TIMEOUT(!m_profiles->ordinary()->cookies()->cookiesForHost(QStringLiteral("other.test")).isEmpty(), 10000);
    auto *shield = m_page->findChild<QQuickItem *>(QStringLiteral("addressShieldTap"));
    QVERIFY(shield);
    QTRY_VERIFY(shield->isVisible() && shield->width() == 30);
    // The sheet is made the first time it is asked for.
    QVERIFY(!m_page->findChild<QObject *>(QStringLiteral("siteInfoSheet")));
    click(shield);
    QObject *sheet = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((sheet = m_page->findChild<QObject *>(QStringLiteral("siteInfoSheet")))
                                 && sheet->property("opened").toBool(),
                             10000);
    const auto text = [](const char *key) { return i18n::BrowserExtraStrings::get(QString::fromLatin1(key)); };
    auto *host = sheet->findChild<QObject *>(QStringLiteral("siteInfoHost"));
    QCOMPARE(host->property("text").toString(), QStringLiteral("127.0.0.1"));
    auto *connection = sheet->findChild<QObject *>(QStringLiteral("siteInfoConnection"));
    QCOMPARE(connection->property("label").toString(), text("site_info_connection_insecure"));
    // The theme's warning orange, as the theme makes it read on the sheet's card.
    const uikit::AppTheme sheetTheme = uikit::ThemeNotifier::buildTheme(sheet->property("dark").toBool());
    QCOMPARE(connection->property("glyphColour").value<QColor>(),
             uikit::ThemeColorService::instance().readableOn(sheetTheme.warning, sheetTheme.card));
    auto *about = sheet->findChild<QObject *>(QStringLiteral("siteInfoAbout"));
    QCOMPARE(about->property("subtitle").toString(), QString(217, u'd') + QChar(0x2026));
    auto *history = sheet->findChild<QObject *>(QStringLiteral("siteInfoHistory"));
    QCOMPARE(history->property("label").toString(), text("site_info_just_now"));
    QCOMPARE(history->property("subtitle").toString(), text("site_info_history_tap_hint"));

    auto *cookies = sheet->findChild<QQuickItem *>(QStringLiteral("siteInfoCookies"));
    QVERIFY(cookies);
    // The dialog is made when the row asks for it.
    QVERIFY(!m_page->findChild<QObject *>(QStringLiteral("clearSiteCookiesDialog")));
    click(cookies);
    QTRY_VERIFY(!sheet->property("visible").toBool());
    auto *confirm = m_page->findChild<QObject *>(QStringLiteral("clearSiteCookiesDialog"));
    QVERIFY(confirm);
    QTRY_VERIFY(confirm->property("opened").toBool());
    auto *body = confirm->findChild<QObject *>(QStringLiteral("clearSiteCookiesBody"));
    QCOMPARE(body->property("text").toString(),
             text("site_info_clear_cookies_body").replace(QStringLiteral("{host}"), QStringLiteral("127.0.0.1")));
    // The buttons' texts are the catalog's German ones, not the toolkit's English.
    auto *cancel = confirm->findChild<QObject *>(QStringLiteral("clearSiteCookiesCancel"));
    QVERIFY(cancel);
    QCOMPARE(cancel->property("text").toString(), QStringLiteral("Abbrechen"));
    QCOMPARE(cancel->property("text").toString(), text("common_cancel"));
    auto *action = confirm->findChild<QObject *>(QStringLiteral("clearSiteCookiesAction"));
    QCOMPARE(action->property("text").toString(), QStringLiteral("Cookies löschen"));
    // The clearing is drawn in the theme's destructive red like the program's other removals, not
    // in the accent, and its text still reads on it.
    auto *fill = action->property("background").value<QQuickItem *>();
    QVERIFY(fill);
    const QColor red = uikit::ThemeColorService::instance().destructiveColor();
    QCOMPARE(uikit::ThemeColorService::instance().accentColor(), QColor(QStringLiteral("#1E88E5")));
    QCOMPARE(fill->property("color").value<QColor>(), red);
    auto *label = action->property("contentItem").value<QQuickItem *>();
    QVERIFY(label);
    QCOMPARE(uikit::ThemeColorService::instance().readableOn(label->property("color").value<QColor>(), red),
             label->property("color").value<QColor>());
    // A confirmation card, not the whole window.
    QVERIFY(confirm->property("width").toReal() <= 400);
    QCOMPARE(evaluate(QStringLiteral("document.cookie")), QStringLiteral("\"kept=1\"")); // asked only
    QVERIFY(QMetaObject::invokeMethod(action, "clicked"));
    auto *bar = m_page->findChild<QObject *>(QStringLiteral("browserMessageBar"));
    QTRY_VERIFY(bar->property("visible").toBool());
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(QStringLiteral("document.cookie")), QStringLiteral("\"\""), 20000);
    // The profile's mirror, which follows the engine's removals, keeps the other site's cookie and
    // nothing of this one.
    webview::CookieMirror *mirror = m_profiles->ordinary()->cookies();
    QVERIFY(mirror->cookiesForHost(QStringLiteral("127.0.0.1")).isEmpty());
    QCOMPARE(mirror->cookiesForHost(QStringLiteral("other.test")).size(), 1);
    // A request to that site would still carry it.
    QCOMPARE(mirror->cookieHeaderForUrl(QUrl(QStringLiteral("http://other.test/"))), QStringLiteral("other=1"));
    store->deleteCookie(other, QUrl(QStringLiteral("http://other.test/")));
}

// With nobody signed in, the menu's account tile shows the sign-in row; a tap closes the menu and
// then pushes the account page.
void BrowserPageTest::accountTileOpensTheAccountPageAfterTheMenuCloses()
{
    m_window->resize(1280, 720);
    const QString url = m_server.url("/one").toString();
    QVERIFY(openPage(url));
    QVERIFY(waitForLoad(url));
    QVERIFY(openMenu());
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = visibleItems(QStringLiteral("accountTileSignInRow")).value(0)) != nullptr);
    QVERIFY(visibleItems(QStringLiteral("accountTileSignedIn")).isEmpty());
    QSignalSpy pushed(&platform::AppNavigator::instance(), &platform::AppNavigator::pushRequested);
    click(row);
    QObject *panel = m_page->property("menuSidePanel").value<QObject *>();
    QTRY_VERIFY(!panel->property("visible").toBool());
    QTRY_COMPARE(pushed.size(), 1);
    QCOMPARE(pushed.first().at(0).toUrl(), QUrl(QStringLiteral("qrc:/Corvane/Accounts/qml/BrowserAccountPage.qml")));
    m_window->resize(1100, 760);
}

namespace {
// The first item of that name in the item tree under from, shown or not.
QQuickItem *descendant(QQuickItem *from, const QString &name)
{
    QList<QQuickItem *> pending{from};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == name)
            return item;
        pending += item->childItems();
    }
    return nullptr;
}
} // namespace

// While an account operation runs the open menu's tile shows only its progress ring; when the
// operation ends, the tile shows who is signed in.
void BrowserPageTest::accountTileShowsTheProgressWhileAnAccountOperationRuns()
{
    m_window->resize(1280, 720);
    auto restore = qScopeGuard([this] {
        // A failed check leaves the creation running: it ends before the account data goes.
        [[maybe_unused]] const bool ended = QTest::qWaitFor([this] { return !m_accounts->service->busy(); }, 10000);
        QCoro::waitFor(m_accounts->service->deleteAllData());
        m_window->resize(1100, 760);
    });
    const QString url = m_server.url("/one").toString();
    QVERIFY(openPage(url));
    QVERIFY(waitForLoad(url));
    QVERIFY(openMenu());
    QTRY_COMPARE(visibleItems(QStringLiteral("accountTileSignInRow")).size(), 1);
    QVERIFY(visibleItems(QStringLiteral("accountTileBusy")).isEmpty());

    // The cloud answers the anonymous sign-up late, so the new account is under way meanwhile.
    m_accounts->cloud.delayNext(QStringLiteral("signUp"), 1500);
    QCoro::Task<> creating = m_accounts->service->createAnonymousAccount(0xFFFF375F, QStringLiteral("Nova"),
                                                                         QStringLiteral("\U0001F98A"));
    QVERIFY(m_accounts->service->busy());
    const QList<QQuickItem *> rings = visibleItems(QStringLiteral("accountTileBusy"));
    QCOMPARE(rings.size(), 1);
    QVERIFY(rings.first()->property("running").toBool());
    QVERIFY(visibleItems(QStringLiteral("accountTileSignInRow")).isEmpty());
    QVERIFY(visibleItems(QStringLiteral("accountTileSignedIn")).isEmpty());

    QCoro::waitFor(std::move(creating));
    QVERIFY(!m_accounts->service->busy());
    QTRY_VERIFY(visibleItems(QStringLiteral("accountTileBusy")).isEmpty());
    QCOMPARE(visibleItems(QStringLiteral("accountTileSignedIn")).size(), 1);
    QCOMPARE(visibleItems(QStringLiteral("accountTileName")).value(0)->property("text").toString(), QStringLiteral("Nova"));
    QVERIFY(visibleItems(QStringLiteral("accountTileSignInRow")).isEmpty());
}

void BrowserPageTest::accountTileShowsWhoIsSignedIn_data()
{
    QTest::addColumn<QString>("subject"); // a Google account's; none: a new anonymous account
    QTest::addColumn<QString>("givenName");
    QTest::addColumn<QString>("givenEmail");
    QTest::addColumn<bool>("signOutFromTheTile");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("avatarText"); // none: the avatar draws a glyph
    QTest::addColumn<bool>("restoreCode");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("colour");
    const QColor synced = QColor::fromRgba(0xFF4CAF50);
    QTest::addRow("Google account") << "g-ann"
                                    << "Ann Lee"
                                    << "ann@x.test" << false
                                    << "Ann Lee"
                                    << "ann@x.test"
                                    << "AL" << false << "Synced" << synced;
    QTest::addRow("Google account without a name") << "g-bo"
                                                   << ""
                                                   << "bo@x.test" << false
                                                   << "bo"
                                                   << "bo@x.test"
                                                   << "B" << false << "Synced" << synced;
    QTest::addRow("anonymous account") << ""
                                       << "Nova"
                                       << "" << false << "Nova"
                                       << ""
                                       << "\U0001F98A" << true
                                       << "Anonymous" << QColor::fromRgba(0xFFFF375F);
    // The confirmed sign-out leaves a fresh anonymous session: no nickname, emoji or colour of its own.
    QTest::addRow("Google account signed out from the tile") << "g-cy"
                                                             << "Cy Park"
                                                             << "cy@x.test" << true
                                                             << "Anon"
                                                             << ""
                                                             << "" << false << "Anonymous"
                                                             << QColor::fromRgba(0xFF30D158);
}

// The menu's account tile for a signed-in account: its name, its e-mail or restore code, the
// avatar's initials or emoji, and the status in the colour of the kind of account; a tap on the
// avatar opens the account switcher.
void BrowserPageTest::accountTileShowsWhoIsSignedIn()
{
    QFETCH(QString, subject);
    QFETCH(QString, givenName);
    QFETCH(QString, givenEmail);
    QFETCH(bool, signOutFromTheTile);
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, avatarText);
    QFETCH(bool, restoreCode);
    QFETCH(QString, status);
    QFETCH(QColor, colour);
    m_window->resize(1280, 720);
    auto restore = qScopeGuard([this] {
        QCoro::waitFor(m_accounts->service->deleteAllData());
        m_window->resize(1100, 760);
    });
    accounts::BrowserAccountService &service = *m_accounts->service;
    if (subject.isEmpty()) {
        QCoro::waitFor(service.createAnonymousAccount(colour.rgba(), givenName, avatarText));
    } else {
        m_accounts->cloud.setIdentity(subject, {givenEmail, givenName, QString()});
        m_accounts->signInWithGoogle(subject);
    }
    const QString url = m_server.url("/one").toString();
    QVERIFY(openPage(url));
    QVERIFY(waitForLoad(url));
    QVERIFY(openMenu());
    QTRY_COMPARE(visibleItems(QStringLiteral("accountTileSignedIn")).size(), 1);
    QVERIFY(visibleItems(QStringLiteral("accountTileSignInRow")).isEmpty());
    QVERIFY(visibleItems(QStringLiteral("accountTileBusy")).isEmpty());

    if (signOutFromTheTile) {
        click(visibleItems(QStringLiteral("accountTileAction")).value(0));
        QQuickItem *confirm = nullptr;
        QTRY_VERIFY((confirm = visibleItems(QStringLiteral("accountSignOutConfirm")).value(0)) != nullptr);
        QVERIFY(service.isFederated()); // asked only
        const QList<QObject *> dialogs = m_page->findChildren<QObject *>(QStringLiteral("accountSignOutDialog"));
        QTRY_VERIFY(std::any_of(dialogs.cbegin(), dialogs.cend(),
                                [](QObject *dialog) { return dialog->property("opened").toBool(); }));
        click(confirm);
        QTRY_VERIFY(!service.isFederated() && service.isSignedIn());
        QTRY_VERIFY(visibleItems(QStringLiteral("accountSignOutConfirm")).isEmpty());
    }

    QQuickItem *tile = visibleItems(QStringLiteral("accountTileSignedIn")).value(0);
    QVERIFY(tile);
    QTRY_COMPARE(descendant(tile, QStringLiteral("accountTileName"))->property("text").toString(), name);
    QQuickItem *mail = descendant(tile, QStringLiteral("accountTileEmail"));
    QCOMPARE(mail->isVisible(), !email.isEmpty());
    QCOMPARE(mail->property("text").toString(), email);
    QQuickItem *code = descendant(tile, QStringLiteral("accountTileCode"));
    QCOMPARE(code->isVisible(), restoreCode);
    QCOMPARE(code->property("text").toString(), restoreCode ? service.anonCode().value_or(QString()) : QString());
    QQuickItem *avatar = descendant(tile, QStringLiteral("accountTileAvatar"));
    QQuickItem *initials = descendant(avatar, QStringLiteral("avatarText"));
    QCOMPARE(initials->isVisible(), !avatarText.isEmpty());
    // Under the circle its shadow: the circle's colour at 35 %, 8 % of the 42 down, blurred by a fourth.
    QQuickItem *shadow = descendant(avatar, QStringLiteral("avatarShadow"));
    QVERIFY(shadow && shadow->isVisible());
    QCOMPARE(shadow->y(), 42 * 0.08);
    QCOMPARE(shadow->property("radius").toDouble(), 42 * 0.25);
    QCOMPARE(qRound(shadow->property("color").value<QColor>().alphaF() * 100), 35);
    if (!avatarText.isEmpty())
        QCOMPARE(initials->property("text").toString(), avatarText);
    QQuickItem *statusLabel = descendant(tile, QStringLiteral("accountTileStatus"));
    QCOMPARE(statusLabel->property("text").toString(), status);
    const bool anonymous = status == QLatin1StringView("Anonymous");
    const std::optional<quint32> anonColour = anonymous ? service.anonColor() : std::nullopt;
    QCOMPARE(statusLabel->property("color").value<QColor>(), colour);
    QCOMPARE(chrome::AccountTileState::statusColorFor(anonymous, anonColour), colour);

    // The avatar opens the switcher (a popover in a window this large); the menu stays open.
    QList<QObject *> switchers = m_page->findChildren<QObject *>(QStringLiteral("switcherPopover"));
    QVERIFY(!switchers.isEmpty());
    for (QObject *switcher : switchers)
        QVERIFY(!switcher->property("opened").toBool());
    click(avatar);
    QTRY_VERIFY(std::any_of(switchers.cbegin(), switchers.cend(),
                            [](QObject *switcher) { return switcher->property("opened").toBool(); }));
    QVERIFY(m_page->property("menuSidePanel").value<QObject *>()->property("visible").toBool());
    for (QObject *switcher : switchers)
        QMetaObject::invokeMethod(switcher, "close");
    QTRY_VERIFY(std::none_of(switchers.cbegin(), switchers.cend(),
                             [](QObject *switcher) { return switcher->property("visible").toBool(); }));
}

// While the address bar is edited the suggestions panel sits 8 under it: typed text lists itself
// and the history titles that hold it; a tap outside ends editing without submitting; a row's tap
// submits its text (the title, not the address).
void BrowserPageTest::addressBarPanelListsDismissesAndSubmits()
{
    const QString harbour = m_server.url("/harbour").toString();
    QVERIFY(openPage(harbour));
    QVERIFY(waitForLoad(harbour));
    QTRY_VERIFY(!m_library->historyList().isEmpty());
    auto *bar = m_page->property("chrome").value<QObject *>()->property("searchBar").value<QQuickItem *>();
    QVERIFY(bar);
    auto *field = bar->findChild<QQuickItem *>(QStringLiteral("addressField"));
    auto byTop = [](QQuickItem *a, QQuickItem *b) { return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y(); };

    click(bar);
    QTRY_VERIFY(field->hasActiveFocus());
    QCOMPARE(field->property("selectedText").toString(), harbour);
    // Opened over the page's own address the panel shows nothing until the text changes.
    QVERIFY(!visibleItem(QStringLiteral("urlSuggestionsPanel")));
    typeText(QStringLiteral("HARB"));
    QList<QQuickItem *> rows;
    QTRY_COMPARE((rows = visibleItems(QStringLiteral("suggestionRow"))).size(), 2);
    std::sort(rows.begin(), rows.end(), byTop);
    QCOMPARE(rows.at(0)->property("text").toString(), QStringLiteral("HARB"));
    QCOMPARE(rows.at(1)->property("text").toString(), QStringLiteral("Harbour Lights"));
    QQuickItem *panel = visibleItem(QStringLiteral("urlSuggestionsPanel"));
    QVERIFY(panel);
    const qreal barBottom = bar->parentItem()->mapToScene(QPointF(0, bar->y() + bar->height())).y();
    QCOMPARE(qRound(panel->mapToScene(QPointF()).y()), qRound(barBottom) + 8);
    QCOMPARE(qRound(panel->mapToScene(QPointF()).x()), 12);
    QCOMPARE(qRound(panel->width()), m_window->width() - 24);

    // A tap on the web area: no submission, the page's address back and the bar at rest.
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(550, 600));
    QTRY_VERIFY(!field->hasActiveFocus());
    QVERIFY(!bar->property("editing").toBool());
    QVERIFY(!chrome::ChromeFlags::instance().isUrlBarEditing());
    QVERIFY(!visibleItem(QStringLiteral("urlSuggestionsPanel")));
    QCOMPARE(field->property("text").toString(), harbour);
    QCOMPARE(page()->activeTab()->url(), harbour);

    click(bar);
    QTRY_VERIFY(field->hasActiveFocus());
    typeText(QStringLiteral("harb"));
    QTRY_COMPARE((rows = visibleItems(QStringLiteral("suggestionRow"))).size(), 2);
    std::sort(rows.begin(), rows.end(), byTop);
    click(rows.at(1));
    // The title is no address: it becomes a search of the chosen engine.
    QTRY_VERIFY(page()->activeTab()->url().contains(QLatin1StringView("q=Harbour")));
    QVERIFY(!field->hasActiveFocus());
    QVERIFY(!bar->property("editing").toBool());
    QVERIFY(!visibleItem(QStringLiteral("urlSuggestionsPanel")));
}
