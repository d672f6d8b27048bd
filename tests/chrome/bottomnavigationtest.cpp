#include "browserpagefixture.h"
#include "webenginetestmain.h"

#include "app/neighbours.h"
#include "desktop/desktopcommands.h"
#include "support/quietshare.h"
#include "support/fakedesktop.h"
#include "support/awaittask.h"
#include "support/quickitems.h"
#include "browser/browsertab.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "chrome/browserpagechromestate.h"
#include "chrome/chromeflags.h"
#include "chrome/draggablebottomnavdockstate.h"
#include "chrome/install.h"
#include "chrome/neighbours.h"
#include "filtering/userscriptservice.h"
#include "navigation/browsersession.h"
#include "navigation/navigationprefs.h"
#include "uikit/platformglyphs.h"
#include "uikit/themecolorservice.h"
#include "uikit/themenotifier.h"
#include "navigation/searchsuggestions.h"
#include "navigation/tabmanagementservice.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "settings/browserprefs.h"
#include "webview/iwebviewcontroller.h"
#include "webview/webprofiles.h"
#include "webview/webviewhost.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWebEngineUrlRequestInfo>

#include <memory>


using namespace corvane;
using browser::PlatformBrowserPageState;
using settings::BrowserPrefs;
using namespace Qt::StringLiterals;

// The browser page with the bottom navigation on, under the real engine with pages from a
// loopback server: the pill's address field with its suggestions, the search sheet of a narrow
// pill, the engine picker, the dock that parks at an edge, and the pill's long presses.
class BottomNavigationTest : public BrowserPageFixture {
    Q_OBJECT
    // The desktop's command road the menu's items run through, as the program hands it to the chrome.
    corvane::desktop::DesktopCommands m_commands;
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pillFieldEditsTheAddressAndSubmits();
    void barIsMadeOnlyWhileItIsOn();
    void pillFieldPanelRowsAndDismissal();
    void narrowPillOpensTheSearchSheet();
    void enginePickerMarksAndChoosesAnEngine();
    void dockParksAtTheLeftEdgeAndComesBack();
    void longPressesOpenTheTrailAndTheCustomiser();
    void extensionsControlNeedsAnExtension();
    void barRisesOverTheKeyboardWhileEditing();
    void pillIsGlassOverThePageWithTwoShadows();
    void glassBlursAndBoostsWhatLiesUnder();

private:
    // The page in a window resized to width first.
    QQuickItem *openPage(const QString &url, int width);
    // The load, and the pill slid to its place.
    bool waitForLoad(const QString &url);
    bool pillSettled();
    QQuickItem *pillButton(const QString &id) const;
    // Presses the item until its long press has run (done answers true), then lets go.
    bool holdUntil(QQuickItem *item, const std::function<bool()> &done);

    int m_customiserOpened = 0;
};

void BottomNavigationTest::initTestCase()
{
    setUpPage(QSize(1000, 720));
    chrome::install(app::chromeNeighbours(m_desktopCamera, testsupport::quietDesktop().shareSheet, testsupport::quietDesktop().http, m_commands, testsupport::quietShare()));
    chrome::ChromeNeighbours neighbours = chrome::ChromeNeighbours::current();
    neighbours.openCustomizeToolbarRoot = [this](PlatformBrowserPageState *) { ++m_customiserOpened; };
    chrome::ChromeNeighbours::install(neighbours);
    m_server.setPage("/one", "<html><head><title>One</title></head><body>first page</body></html>");
    m_server.setPage("/two", "<html><head><title>Two</title></head><body>second page</body></html>");
}

void BottomNavigationTest::init()
{
    navigation::TabManagementService::instance().closeAllTabs();
    m_store.remove(chrome::DraggableBottomNavDockState::edgeKey);
    m_store.remove(chrome::DraggableBottomNavDockState::fractionKey);
    BrowserPrefs::instance().set(BrowserPrefs::Setting::BottomNavActions, BrowserPrefs::defaultBottomNavActions());
    navigation::NavigationPrefs::instance().setBottomNav(true);
    m_customiserOpened = 0;
}

void BottomNavigationTest::cleanup()
{
    closePage();
    navigation::NavigationPrefs::instance().setBottomNav(false);
}

QQuickItem *BottomNavigationTest::openPage(const QString &url, int width)
{
    m_window->resize(width, 720);
    if (!QTest::qWaitFor([&] { return m_window->width() == width; }))
        return nullptr;
    return BrowserPageFixture::openPage(url);
}

bool BottomNavigationTest::waitForLoad(const QString &url)
{
    return BrowserPageFixture::waitForLoad(url) && pillSettled();
}

bool BottomNavigationTest::pillSettled()
{
    // Taps land where they aim once the pill has slid to its place.
    return QTest::qWaitFor([this] {
        QQuickItem *dock = visibleItem(QStringLiteral("bottomNavDock"));
        auto *state = dock ? dock->property("dockState").value<chrome::DraggableBottomNavDockState *>() : nullptr;
        QQuickItem *holder = visibleItem(QStringLiteral("bottomNavPillHolder"));
        return !dock || !holder || (state && qFuzzyCompare(1 + holder->x(), 1 + state->pillLeft()));
    },
                           5000);
}

QQuickItem *BottomNavigationTest::pillButton(const QString &id) const
{
    QQuickItem *slot = visibleItem(QStringLiteral("pill-") + id);
    if (!slot)
        return nullptr;
    for (QQuickItem *child : slot->childItems())
        if (child->objectName() == QLatin1StringView("pillButton") && child->isVisible())
            return child;
    return nullptr;
}

bool BottomNavigationTest::holdUntil(QQuickItem *item, const std::function<bool()> &done)
{
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, at);
    const bool held = QTest::qWaitFor(done, 5000);
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, at);
    return held;
}

// At rest the field shows the host behind an amber shield (http); a tap puts the whole address in,
// selected; typed text replaces it and Enter loads it; the field is empty again afterwards.
void BottomNavigationTest::pillFieldEditsTheAddressAndSubmits()
{
    const QString one = m_server.url("/one").toString();
    QVERIFY(openPage(one, 1000));
    QVERIFY(waitForLoad(one));
    QTRY_VERIFY(visibleItem(QStringLiteral("pillSearchField")));
    QQuickItem *field = visibleItem(QStringLiteral("bottom_url_field"));
    QVERIFY(field);
    QCOMPARE(field->property("placeholderText").toString(), QStringLiteral("127.0.0.1"));
    QQuickItem *shield = visibleItem(QStringLiteral("pillShield"));
    QVERIFY(shield);
    // Not secure: the theme's warning orange, moved until it reads on the pill.
    const uikit::AppTheme pillTheme = uikit::ThemeNotifier::buildTheme(visibleItem(QStringLiteral("pillSearchField"))->property("dark").toBool());
    QCOMPARE(shield->property("shieldColor").value<QColor>(), uikit::ThemeColorService::instance().readableOn(pillTheme.warning, pillTheme.card));
    QVERIFY(!visibleItem(QStringLiteral("toolbarBack")));

    click(visibleItem(QStringLiteral("pillSearchArea")));
    QTRY_VERIFY(field->hasActiveFocus());
    QTRY_COMPARE(field->property("selectedText").toString(), one);
    QCOMPARE(field->property("text").toString(), one);
    QVERIFY(chrome::ChromeFlags::instance().isUrlBarEditing());
    QVERIFY(!visibleItem(QStringLiteral("pillShield")));
    // The panel opened over a field that already holds text shows nothing until it changes.
    QVERIFY(!visibleItem(QStringLiteral("urlSuggestionsPanel")));

    const QString two = m_server.url("/two").toString();
    typeText(two);
    QCOMPARE(field->property("text").toString(), two);
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QVERIFY(waitForLoad(two));
    QCOMPARE(field->property("text").toString(), QString());
    QVERIFY(!field->hasActiveFocus());
    QVERIFY(!chrome::ChromeFlags::instance().isUrlBarEditing());
    QVERIFY(!visibleItem(QStringLiteral("pillSuggestionsLayer")));
}

// The bar is there only while the bottom navigation is on: switched off, nothing of it stays and the
// toolbar row takes its place; switched on again, it is back.
void BottomNavigationTest::barIsMadeOnlyWhileItIsOn()
{
    const QString one = m_server.url("/one").toString();
    QVERIFY(openPage(one, 1000));
    QVERIFY(waitForLoad(one));
    QTRY_VERIFY(visibleItem(QStringLiteral("pillSearchField")));
    navigation::NavigationPrefs::instance().setBottomNav(false);
    QTRY_VERIFY(!testsupport::findItem(m_window->contentItem(), QStringLiteral("bottomNavDock")));
    QTRY_VERIFY(visibleItem(QStringLiteral("toolbarBack")));
    navigation::NavigationPrefs::instance().setBottomNav(true);
    QTRY_VERIFY(visibleItem(QStringLiteral("pillSearchField")));
    QVERIFY(!visibleItem(QStringLiteral("toolbarBack")));
}

// An empty field lists recent pages; typed text lists itself and the history titles that hold it,
// and a row's tap submits its text (the title, not the address). A tap outside the panel ends
// editing without submitting.
void BottomNavigationTest::pillFieldPanelRowsAndDismissal()
{
    const QString one = m_server.url("/one").toString();
    QVERIFY(openPage(one, 1000));
    QVERIFY(waitForLoad(one));
    QTRY_VERIFY(!m_library->historyList().isEmpty());
    QQuickItem *field = nullptr;
    QTRY_VERIFY((field = visibleItem(QStringLiteral("bottom_url_field"))));

    click(visibleItem(QStringLiteral("pillSearchArea")));
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(m_window.get(), Qt::Key_Backspace);
    QQuickItem *panel = nullptr;
    QTRY_VERIFY((panel = visibleItem(QStringLiteral("urlSuggestionsPanel"))));
    QTRY_COMPARE(visibleItems(QStringLiteral("recentRow")).size(), 1);
    // Above the field, 8 apart, 12 from the window's sides.
    QQuickItem *pillField = visibleItem(QStringLiteral("pillSearchField"));
    QCOMPARE(qRound(panel->mapToScene(QPointF(0, panel->height())).y()), qRound(pillField->mapToScene(QPointF()).y()) - 8);
    QCOMPARE(qRound(panel->mapToScene(QPointF()).x()), 12);

    typeText(QStringLiteral("ONE"));
    QList<QQuickItem *> rows;
    QTRY_COMPARE((rows = visibleItems(QStringLiteral("suggestionRow"))).size(), 2);
    std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y(); });
    QCOMPARE(rows.at(0)->property("text").toString(), QStringLiteral("ONE"));
    QCOMPARE(rows.at(1)->property("text").toString(), QStringLiteral("One"));

    // A tap outside the panel: no submission, the field empty and at rest.
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(500, 200));
    QTRY_VERIFY(!field->hasActiveFocus());
    QCOMPARE(field->property("text").toString(), QString());
    QVERIFY(!visibleItem(QStringLiteral("urlSuggestionsPanel")));
    QVERIFY(!chrome::ChromeFlags::instance().isUrlBarEditing());
    QCOMPARE(page()->activeTab()->url(), one);

    click(visibleItem(QStringLiteral("pillSearchArea")));
    QTRY_VERIFY(field->hasActiveFocus());
    typeText(QStringLiteral("one"));
    QTRY_COMPARE((rows = visibleItems(QStringLiteral("suggestionRow"))).size(), 2);
    std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y(); });
    click(rows.at(1));
    // "One" is no address: it becomes a search of the chosen engine.
    QTRY_VERIFY(page()->activeTab()->url().contains(QLatin1StringView("q=One")));
    QVERIFY(!field->hasActiveFocus());
}

// Too narrow for the field (six other ids at 350): a round search button opens the search sheet,
// which lists the recent pages and submits a tapped one after closing.
void BottomNavigationTest::narrowPillOpensTheSearchSheet()
{
    const QString one = m_server.url("/one").toString();
    const QString two = m_server.url("/two").toString();
    QVERIFY(openPage(one, 1000));
    QVERIFY(waitForLoad(one));
    page()->activeTab()->controller()->load(QUrl(two));
    QVERIFY(waitForLoad(two));
    delete m_page;
    m_page = nullptr;
    QVERIFY(openPage(two, 350));
    QVERIFY(waitForLoad(two));
    QQuickItem *button = nullptr;
    QTRY_VERIFY((button = pillButton(QStringLiteral("search"))));
    QVERIFY(!visibleItem(QStringLiteral("pillSearchField")));
    click(button);
    QObject *sheet = m_page->findChild<QObject *>(QStringLiteral("inlineSearchSheet"));
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->property("opened").toBool());
    QList<QQuickItem *> recents;
    QTRY_VERIFY((recents = visibleItems(QStringLiteral("recentRow"))).size() >= 2);
    std::sort(recents.begin(), recents.end(), [](QQuickItem *a, QQuickItem *b) { return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y(); });
    QCOMPARE(recents.first()->property("url").toString(), two);
    QCOMPARE(recents.at(1)->property("url").toString(), one);

    typeText(QStringLiteral("tw"));
    QTRY_VERIFY(!visibleItems(QStringLiteral("suggestionRow")).isEmpty());
    QVERIFY(visibleItems(QStringLiteral("recentRow")).isEmpty());
    QTest::keyClick(m_window.get(), Qt::Key_Backspace);
    QTest::keyClick(m_window.get(), Qt::Key_Backspace);
    QTRY_VERIFY((recents = visibleItems(QStringLiteral("recentRow"))).size() >= 2);
    std::sort(recents.begin(), recents.end(), [](QQuickItem *a, QQuickItem *b) { return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y(); });
    click(recents.at(1));
    QTRY_VERIFY(!sheet->property("visible").toBool());
    QVERIFY(waitForLoad(one));
}

// The picker lists the nine engines in order, marks the stored one only while AI answers are off,
// and a tap turns AI answers off, stores the engine and closes.
void BottomNavigationTest::enginePickerMarksAndChoosesAnEngine()
{
    BrowserPrefs &prefs = BrowserPrefs::instance();
    prefs.set(BrowserPrefs::Setting::SearchEngineId, QStringLiteral("bing"));
    prefs.set(BrowserPrefs::Setting::AiEnabled, false);
    auto restore = qScopeGuard([&prefs] { prefs.set(BrowserPrefs::Setting::SearchEngineId, QStringLiteral("google")); });
    const QString one = m_server.url("/one").toString();
    QVERIFY(openPage(one, 1000));
    QVERIFY(waitForLoad(one));
    // The picker is made the first time it is asked for.
    QVERIFY(!m_page->findChild<QObject *>(QStringLiteral("searchEnginePickerSheet")));
    chromeState()->menuCallbacks(true).onPickSearchEngine();
    QObject *sheet = nullptr;
    QTRY_VERIFY((sheet = m_page->findChild<QObject *>(QStringLiteral("searchEnginePickerSheet"))) && sheet->property("opened").toBool());
    const auto shownNames = [this] {
        QList<QQuickItem *> names = visibleItems(QStringLiteral("engineName"));
        std::sort(names.begin(), names.end(), [](QQuickItem *a, QQuickItem *b) { return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y(); });
        QStringList shown;
        for (QQuickItem *name : names)
            shown.append(name->property("text").toString());
        return shown;
    };
    QTRY_COMPARE(shownNames(), (QStringList{u"Google"_s, u"Bing"_s, u"DuckDuckGo"_s, u"Brave"_s, u"Ecosia"_s, u"Yahoo"_s, u"Startpage"_s, u"Yandex"_s, u"Kagi"_s}));
    QList<QQuickItem *> checks = visibleItems(QStringLiteral("engineCheck"));
    QCOMPARE(checks.size(), 1);
    QCOMPARE(checks.first()->parentItem()->objectName(), QStringLiteral("engine-bing"));
    prefs.set(BrowserPrefs::Setting::AiEnabled, true);
    QTRY_VERIFY(visibleItems(QStringLiteral("engineCheck")).isEmpty());
    // The rows are made again: wait for their places before tapping one.
    QTRY_COMPARE(shownNames().size(), 9);
    QTRY_COMPARE(shownNames().first(), u"Google"_s);
    QTRY_COMPARE(shownNames().last(), u"Kagi"_s);

    click(visibleItem(QStringLiteral("engine-duckduckgo")));
    QTRY_VERIFY(!sheet->property("visible").toBool());
    QCOMPARE(prefs.searchEngineId(), QStringLiteral("duckduckgo"));
    QVERIFY(!prefs.aiEnabled());
}

// In a 1000 px window the pill (560 wide) dropped 10 from the left edge parks there as a handle:
// the strip loses its background and the web area reaches the bottom. A tap on the handle brings
// the pill back 12 from the edge and the web area stops 72 above the bottom again.
void BottomNavigationTest::dockParksAtTheLeftEdgeAndComesBack()
{
    const QString one = m_server.url("/one").toString();
    QVERIFY(openPage(one, 1000));
    QVERIFY(waitForLoad(one));
    QQuickItem *holder = nullptr;
    QTRY_VERIFY((holder = visibleItem(QStringLiteral("bottomNavPillHolder"))));
    QTRY_COMPARE(holder->x(), 220.0);
    auto *web = m_page->findChild<QQuickItem *>(QStringLiteral("webContent"));
    QTRY_COMPARE(qRound(web->mapToScene(QPointF(0, web->height())).y()), 720 - 72);

    // Grab the pill by its grip and drag it 210 to the left in steps.
    QPoint at = holder->mapToScene(QPointF(holder->width() / 2, 2)).toPoint();
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, at);
    for (int i = 0; i < 21; ++i) {
        at.rx() -= 10;
        QTest::mouseMove(m_window.get(), at);
    }
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, at);
    QQuickItem *handle = nullptr;
    QTRY_VERIFY((handle = visibleItem(QStringLiteral("bottomNavDockHandle"))));
    QVERIFY(chrome::ChromeFlags::instance().isDockCollapsed());
    QCOMPARE(qRound(handle->mapToScene(QPointF()).x()), 0);
    QVERIFY(!visibleItem(QStringLiteral("bottomNavBackground")));
    QVERIFY(!visibleItem(QStringLiteral("navPill")));
    QCOMPARE(m_store.getString(chrome::DraggableBottomNavDockState::edgeKey).value_or(QString()), QStringLiteral("left"));
    QTRY_COMPARE(qRound(web->mapToScene(QPointF(0, web->height())).y()), 720);

    click(handle);
    QTRY_VERIFY(visibleItem(QStringLiteral("navPill")));
    QVERIFY(!chrome::ChromeFlags::instance().isDockCollapsed());
    QTRY_COMPARE(holder->x(), 12.0);
    QVERIFY(visibleItem(QStringLiteral("bottomNavBackground")));
    QVERIFY(!m_store.contains(chrome::DraggableBottomNavDockState::edgeKey));
    QTRY_COMPARE(qRound(web->mapToScene(QPointF(0, web->height())).y()), 720 - 72);

    // The place is read back by the next page's dock.
    delete m_page;
    m_page = nullptr;
    QVERIFY(openPage(one, 1000));
    QTRY_VERIFY((holder = visibleItem(QStringLiteral("bottomNavPillHolder"))));
    QTRY_COMPARE(holder->x(), 12.0);
}

// A long press on back opens the tab's back history, whose row loads that page;
// a long press on another control asks for the toolbar customiser and runs no tap.
void BottomNavigationTest::longPressesOpenTheTrailAndTheCustomiser()
{
    const QString one = m_server.url("/one").toString();
    const QString two = m_server.url("/two").toString();
    QVERIFY(openPage(one, 1000));
    QVERIFY(waitForLoad(one));
    page()->activeTab()->controller()->load(QUrl(two));
    QVERIFY(waitForLoad(two));
    QTRY_COMPARE(page()->activeTab()->navTrail(), (QStringList{one, two}));
    QQuickItem *back = nullptr;
    QTRY_VERIFY((back = pillButton(QStringLiteral("back"))));
    // The sheet is made the first time it is asked for.
    QVERIFY(!m_page->findChild<QObject *>(QStringLiteral("navTrailSheet")));
    QObject *sheet = nullptr;
    QVERIFY(holdUntil(back, [this, &sheet] {
        sheet = m_page->findChild<QObject *>(QStringLiteral("navTrailSheet"));
        return sheet && sheet->property("opened").toBool();
    }));
    QList<QQuickItem *> rows;
    QTRY_COMPARE((rows = visibleItems(QStringLiteral("navTrailRow"))).size(), 1);
    QCOMPARE(rows.first()->property("modelData").toString(), one);
    click(rows.first());
    QTRY_COMPARE(page()->activeTab()->url(), one);
    QTRY_VERIFY(!sheet->property("visible").toBool());
    QVERIFY(pillSettled());

    QQuickItem *tabs = pillButton(QStringLiteral("tabs"));
    QVERIFY(tabs);
    QVERIFY(holdUntil(tabs, [this] { return m_customiserOpened == 1; }));
    const QObject *overview = m_page->findChild<QObject *>(QStringLiteral("tabsOverviewDialog"));
    QVERIFY(!overview || !overview->property("visible").toBool());
    QQuickItem *area = visibleItem(QStringLiteral("pillSearchArea"));
    QVERIFY(area);
    QVERIFY(holdUntil(area, [this] { return m_customiserOpened == 2; }));
    QVERIFY(!visibleItem(QStringLiteral("bottom_url_field"))->hasActiveFocus());
}

// The extensions control keeps its place but draws nothing until the user has an extension or
// script of their own; then its tap opens the installed-extensions sheet.
void BottomNavigationTest::extensionsControlNeedsAnExtension()
{
    OwnScripts own(*this, QString());
    filtering::UserScriptService &scripts = own.scripts;
    BrowserPrefs::instance().set(BrowserPrefs::Setting::BottomNavActions,
                                 QStringList{QStringLiteral("back"), QStringLiteral("extensions"), QStringLiteral("tabs")});
    const QString one = m_server.url("/one").toString();
    QVERIFY(openPage(one, 1000));
    QVERIFY(waitForLoad(one));
    QTRY_VERIFY(visibleItem(QStringLiteral("pill-extensions")));
    QCOMPARE(chromeState()->extensionCount(), 0);
    QVERIFY(!pillButton(QStringLiteral("extensions")));

    const filtering::InstallResult installed = testsupport::awaitTask(scripts.installFromText(QStringLiteral(
        "// ==UserScript==\n// @name Counter\n// @match *://*/*\n// ==/UserScript==\nvoid 0;\n")));
    QVERIFY(installed.ok());
    QTRY_COMPARE(chromeState()->extensionCount(), 1);
    QQuickItem *button = nullptr;
    QTRY_VERIFY((button = pillButton(QStringLiteral("extensions"))));
    click(button);
    QObject *sheet = nullptr;
    QTRY_VERIFY((sheet = m_page->findChild<QObject *>(QStringLiteral("installedExtensionsSheet"))) && sheet->property("opened").toBool());
}

// With an on-screen keyboard up, the strip sits on the keyboard only while the pill field is edited
// (following the keyboard's height), and goes back down, the keyboard still up, when the editing
// ends; the web area keeps its size throughout.
void BottomNavigationTest::barRisesOverTheKeyboardWhileEditing()
{
    const QString one = m_server.url("/one").toString();
    QVERIFY(openPage(one, 1000));
    QVERIFY(waitForLoad(one));
    QQuickItem *strip = visibleItem(QStringLiteral("bottomNavigation"));
    QQuickItem *web = visibleItem(QStringLiteral("webArea"));
    QVERIFY(strip && web);
    const auto stripBottom = [strip] { return qRound(strip->mapToScene(QPointF(0, strip->height())).y()); };
    const qreal webHeight = web->height();
    QCOMPARE(stripBottom(), 720);

    chromeState()->setKeyboardInset(300);

    click(visibleItem(QStringLiteral("pillSearchArea")));
    QTRY_VERIFY(chrome::ChromeFlags::instance().isUrlBarEditing());
    QTRY_COMPARE(stripBottom(), 420);
    QCOMPARE(web->height(), webHeight);
    // The keyboard changes height while it shows: the strip follows.
    chromeState()->setKeyboardInset(260);
    QTRY_COMPARE(stripBottom(), 460);

    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(500, 200));
    QTRY_VERIFY(!chrome::ChromeFlags::instance().isUrlBarEditing());
    QTRY_COMPARE(stripBottom(), 720);
    QCOMPARE(web->height(), webHeight);
    chromeState()->setKeyboardInset(0);
}

// The pill's glass shows the page column under the strip, at exactly the pill's place in it, also
// after the dock has moved the pill; under it lie the dark shadow 7 down and the accent glow 4 in.
void BottomNavigationTest::pillIsGlassOverThePageWithTwoShadows()
{
    const QString one = m_server.url("/one").toString();
    QVERIFY(openPage(one, 1000));
    QVERIFY(waitForLoad(one));
    QQuickItem *pill = nullptr;
    QTRY_VERIFY((pill = visibleItem(QStringLiteral("navPill"))));
    QQuickItem *glass = visibleItem(QStringLiteral("pillGlass"));
    QVERIFY(glass);
    auto *under = glass->property("source").value<QQuickItem *>();
    QVERIFY(under);
    QQuickItem *web = visibleItem(QStringLiteral("webArea"));
    QVERIFY(under->isAncestorOf(web));
    QVERIFY(!under->isAncestorOf(pill));
    const auto placeInPage = [pill, under] {
        const QPointF at = pill->mapToItem(under, QPointF());
        return QRectF(at, pill->size()).toRect();
    };
    QTRY_COMPARE(glass->property("region").toRectF().toRect(), placeInPage());
    QCOMPARE(placeInPage().bottom() + 1, 720 - 10);

    QQuickItem *dock = visibleItem(QStringLiteral("bottomNavDock"));
    auto *state = dock->property("dockState").value<chrome::DraggableBottomNavDockState *>();
    state->updateExpandedDrag(-100);
    state->finishExpandedDrag();
    QTRY_COMPARE(qRound(visibleItem(QStringLiteral("bottomNavPillHolder"))->x()), 120);
    QTRY_COMPARE(glass->property("region").toRectF().toRect(), placeInPage());
    QCOMPARE(placeInPage().left(), 120);

    QQuickItem *shadow = visibleItem(QStringLiteral("pillShadow"));
    QQuickItem *accent = visibleItem(QStringLiteral("pillAccentShadow"));
    QVERIFY(shadow && accent);
    QCOMPARE(shadow->mapToItem(pill, QPointF()), QPointF(0, 7));
    QCOMPARE(shadow->size(), pill->size());
    QCOMPARE(shadow->property("glowRadius").toDouble(), 30.0);
    QCOMPARE(qRound(shadow->property("color").value<QColor>().alphaF() * 100), 14);
    QCOMPARE(accent->mapToItem(pill, QPointF()), QPointF(4, 4));
    QCOMPARE(accent->width(), pill->width() - 8);
    QCOMPARE(accent->property("glowRadius").toDouble(), 32.0);
    QCOMPARE(qRound(accent->property("color").value<QColor>().alphaF() * 100), 4);
}

// The glass over a flat colour gives that colour through the chrome's saturation matrix, leaves the
// page as it is beyond its rounded corners, and over an edge from black to white it blurs: 10 to the white side
// is a grey near the Gaussian's 67 %, not white; over an edge that runs sideways it blurs the same way.
void BottomNavigationTest::glassBlursAndBoostsWhatLiesUnder()
{
    QQmlComponent component(m_engine.get());
    component.setData("import QtQuick\nimport Corvane.Chrome\n"
                      "Item {\n"
                      "  width: 400; height: 300\n"
                      "  Item { id: page; width: 400; height: 300\n"
                      "    Rectangle { width: 200; height: 150; color: '#996666' }\n"
                      "    Rectangle { y: 150; width: 200; height: 150; color: 'black' }\n"
                      "    Rectangle { x: 200; y: 150; width: 200; height: 150; color: 'white' }\n"
                      "  }\n"
                      "  GlassBackdrop { objectName: 'flat'; x: 20; y: 20; width: 160; height: 100; radius: 27; source: page;\n"
                      "    region: Qt.rect(x, y, width, height) }\n"
                      "  GlassBackdrop { objectName: 'edge'; x: 100; y: 170; width: 200; height: 100; radius: 27; source: page;\n"
                      "    region: Qt.rect(x, y, width, height) }\n"
                      "  GlassBackdrop { objectName: 'across'; x: 20; y: 125; width: 70; height: 100; radius: 27; source: page;\n"
                      "    region: Qt.rect(x, y, width, height) }\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QQuickItem> scene(qobject_cast<QQuickItem *>(component.create()));
    QVERIFY2(scene, qPrintable(component.errorString()));
    scene->setParentItem(m_window->contentItem());
    scene->setZ(1000);
    const auto near = [](QRgb pixel, int r, int g, int b, int tolerance) {
        return qAbs(qRed(pixel) - r) <= tolerance && qAbs(qGreen(pixel) - g) <= tolerance && qAbs(qBlue(pixel) - b) <= tolerance;
    };
    QImage shot;
    // 153, 102, 102 through the matrix: 177, 95, 95.
    QTRY_VERIFY((shot = m_window->grabWindow(), near(shot.pixel(100, 70), 177, 95, 95, 3)));
    // Beyond the rounded corner the page shows as it is.
    QVERIFY(near(shot.pixel(21, 21), 153, 102, 102, 3));
    // Far from the edge each side keeps its own grey; 10 into the white it is blurred.
    QVERIFY(near(shot.pixel(130, 220), 0, 0, 0, 12));
    QVERIFY(near(shot.pixel(290, 220), 255, 255, 255, 12));
    const int grey = qRed(shot.pixel(210, 220));
    QVERIFY2(grey > 150 && grey < 200, qPrintable(QString::number(grey)));
    // Across an edge that runs sideways (the red above, black below) it blurs up and down too: 10
    // into the black some of the red shows, 10 into the red some of it is lost.
    const int intoBlack = qRed(shot.pixel(55, 160));
    const int intoRed = qRed(shot.pixel(55, 140));
    QVERIFY2(intoBlack > 20 && intoBlack < 100, qPrintable(QString::number(intoBlack)));
    QVERIFY2(intoRed > 80 && intoRed < 165, qPrintable(QString::number(intoRed)));
    QVERIFY(near(shot.pixel(55, 218), 0, 0, 0, 12));
}

CORVANE_WEBENGINE_TEST_MAIN(BottomNavigationTest)
#include "bottomnavigationtest.moc"
