#include "../settingsui/settingsfakes.h"
#include "installedbrowser.h"
#include "webview/webenginetestmain.h"

#include "browser/tablistmodel.h"
#include "chrome/browserpagechromestate.h"
#include "chrome/chromeflags.h"
#include "chrome/install.h"
#include "chrome/neighbours.h"
#include "chrome/toolbarlayout.h"
#include "platform/filepicker.h"
#include "settings/browserprefs.h"
#include "settings/neighbours.h"
#include "platform/appnavigator.h"
#include "app/neighbours.h"
#include "support/quietshare.h"
#include "support/quietviews.h"
#include "video/videoplaybacksettings.h"

#include <QFile>
#include <QQmlExtensionPlugin>
#include <QScopeGuard>
#include <QSignalSpy>


using namespace corvane;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;
using browser::BrowserTab;
using settings::BrowserPrefs;

// The browser page's bars as the program installs them: the toolbar row with a control for every
// top-bar id, the tab strip's context menu with the split view, the desktop-site switch, printing
// to a PDF file and the ways into the toolbar customiser.
class BrowserBarsTest : public InstalledBrowser {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void toolbarRowDrawsAndRunsEveryTopBarId();
    void tabMenuDuplicatesAndSplits();
    void splitEndsWithEitherTab_data();
    void splitEndsWithEitherTab();
    void splitPanesSwipeAtTheirOwnEdges_data();
    void splitPanesSwipeAtTheirOwnEdges();
    void otherFingersDuringASwipeSwitchNoPane_data();
    void otherFingersDuringASwipeSwitchNoPane();
    void draggedTabTakesItsPlace_data();
    void draggedTabTakesItsPlace();
    void theStripShowsEveryTabThatFits();
    void onlyATabWhosePageIsComingSpins();
    void desktopSiteReloadsWithTheDesktopAgent();
    void printWritesThePickedPdf();
    void pagePrintGoesToThePdfSave();
    void customiserOpensFromTheMenuTheToolbarAndSettings();

private:
    chrome::BrowserPageChromeState *chromeState() const
    {
        return m_page->property("chromeState").value<chrome::BrowserPageChromeState *>();
    }
    // The strip's visible tab chips, left to right.
    QList<QQuickItem *> visibleTabChips() const
    {
        QList<QQuickItem *> out;
        QList<QQuickItem *> queue{m_window->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            if (item->objectName() == "tabChip"_L1 && item->isVisible())
                out.append(item);
            queue.append(item->childItems());
        }
        std::sort(out.begin(), out.end(), [](QQuickItem *a, QQuickItem *b) { return a->mapToScene({}).x() < b->mapToScene({}).x(); });
        return out;
    }
    // The chip of tab in the strip, and its loading ring.
    QQuickItem *chipOf(const BrowserTab *tab) const
    {
        for (QQuickItem *chip : visibleTabChips())
            if (chip->property("tab").value<BrowserTab *>() == tab)
                return chip;
        return nullptr;
    }
    static QQuickItem *ringOf(QQuickItem *chip)
    {
        return chip ? chip->findChild<QQuickItem *>(u"tabLoading"_s) : nullptr;
    }
    // Two tabs, each on its second page of three (so either way is open to it), in split view: the
    // second active on the right, the first beside it on the left.
    QList<BrowserTab *> splitTwoTabsWithHistory();
    QStringList m_calls;
};

void BrowserBarsTest::initTestCase()
{
    setUp();
    m_server.serve("/two", ScriptedResponse::ok(html("Two", "<p>second</p>"), "text/html"));
    m_server.serve("/three", ScriptedResponse::ok(html("Three", "<p>third</p>"), "text/html"));
}

void BrowserBarsTest::init()
{
    reset();
    // As the composition root installs the chrome, with recorders where another screen would open.
    chrome::install(app::chromeNeighbours(m_desktopCamera, testsupport::quietDesktop().shareSheet, testsupport::quietDesktop().http, m_commands, testsupport::quietShare()));
    chrome::ChromeNeighbours &n = chrome::ChromeNeighbours::current();
    auto record = [this](const QString &name) {
        return [this, name](browser::PlatformBrowserPageState *) { m_calls.append(name); };
    };
    n.showTabsOverview = record(u"tabs"_s);
    n.showBookmarks = record(u"bookmarks"_s);
    n.showHistory = record(u"history"_s);
    n.translatePage = record(u"translate"_s);
    n.enableReadMode = record(u"read_mode"_s);
    n.saveCurrentPage = record(u"save_page"_s);
    n.voiceSearch = [this](std::function<void(const QString &)>) { m_calls.append(u"voice_search"_s); };
    n.shareLink = [this](const QString &url) { m_calls.append(u"share_page:"_s + url); };
    m_calls.clear();
    BrowserPrefs::instance().resetToolbarLayout();
    BrowserPrefs::instance().set(BrowserPrefs::Setting::ForceDesktop, false);
}

void BrowserBarsTest::cleanup()
{
    closePage();
}

void BrowserBarsTest::toolbarRowDrawsAndRunsEveryTopBarId()
{
    // Every id the customiser can put in the top bar, in a shuffled order.
    const QStringList all = chrome::ToolbarLayout::allowedFor(u"top_bar"_s);
    QStringList order = all;
    std::reverse(order.begin(), order.end());
    BrowserPrefs::instance().set(BrowserPrefs::Setting::TopBarActions, order);
    QVERIFY(openPage(url("/plain")));
    QVERIFY(waitForPage(page()->activeTab(), u"Plain"_s));

    const QHash<QString, QString> names = {{u"back"_s, u"toolbarBack"_s}, {u"forward"_s, u"toolbarForward"_s}, {u"app_home"_s, u"toolbarHome"_s}, {u"downloads"_s, u"toolbarDownloads"_s}, {u"extensions"_s, u"toolbarExtensions"_s}, {u"tabs"_s, u"tabCountButton"_s}};
    auto control = [&](const QString &id) -> QQuickItem * {
        if (id == "url_bar"_L1)
            return m_page->property("chrome").value<QObject *>()->property("searchBar").value<QQuickItem *>();
        return itemNamed(names.value(id, u"toolbar-"_s + id));
    };
    // Drawn in the stored order, left to right.
    double lastX = -1;
    for (const QString &id : order) {
        QQuickItem *item = nullptr;
        QTRY_VERIFY2((item = control(id)), qPrintable(id));
        const double x = item->mapToScene(QPointF(0, 0)).x();
        QVERIFY2(x > lastX, qPrintable(id));
        lastX = x;
    }

    // The downloads button counts the queue's downloads under way.
    QVERIFY(!itemNamed(u"downloadsBadge"_s));
    const QString running = m_queue->trackExternalDownload(u"a.bin"_s, u"file"_s);
    m_queue->updateTrackedTask(running, 10, downloads::DownloadStatus::Downloading);
    QQuickItem *badge = nullptr;
    QTRY_VERIFY((badge = itemNamed(u"downloadsBadge"_s)));
    QCOMPARE(badge->childItems().first()->property("text").toString(), u"1"_s);
    m_queue->updateTrackedTask(running, 100, downloads::DownloadStatus::Complete);
    QTRY_VERIFY(!itemNamed(u"downloadsBadge"_s));

    // A tap on each runs what the control stands for.
    QSignalSpy left(m_page, SIGNAL(leaveRequested()));
    struct Case {
        QString id;
        std::function<bool()> done;
    };
    const int reloadsBefore = m_server.requestCount("/plain");
    const QString here = url("/plain");
    const QList<Case> cases = {
        {u"find"_s, [&] { return page()->navigation()->findBarVisible(); }},
        {u"add_bookmark"_s, [&] { return page()->currentBookmarked(); }},
        {u"reload"_s, [&] { return m_server.requestCount("/plain") > reloadsBefore; }},
        {u"downloads"_s, [&] {
             QObject *popover = m_page->findChild<QObject *>(u"downloadsPopoverHost"_s);
             return popover && popover->property("opened").toBool();
         }},
        {u"tabs"_s, [&] { return m_calls.contains(u"tabs"_s); }},
        {u"bookmarks"_s, [&] { return m_calls.contains(u"bookmarks"_s); }},
        {u"history"_s, [&] { return m_calls.contains(u"history"_s); }},
        {u"translate"_s, [&] { return m_calls.contains(u"translate"_s); }},
        {u"read_mode"_s, [&] { return m_calls.contains(u"read_mode"_s); }},
        {u"save_page"_s, [&] { return m_calls.contains(u"save_page"_s); }},
        {u"voice_search"_s, [&] { return m_calls.contains(u"voice_search"_s); }},
        {u"share_page"_s, [&] { return m_calls.contains(u"share_page:"_s + here); }},
        {u"app_home"_s, [&] { return left.count() == 1; }},
    };
    for (const Case &c : cases) {
        QVERIFY2(clickItem(control(c.id)), qPrintable(c.id));
        QTRY_VERIFY2(c.done(), qPrintable(c.id));
        // Pop-ups opened by a control close again before the next tap.
        if (QObject *popover = m_page->findChild<QObject *>(u"downloadsPopoverHost"_s)) {
            QMetaObject::invokeMethod(popover, "close");
            QTRY_VERIFY(!popover->property("visible").toBool());
        }
    }
    // Forward stays off without a page to go forward to.
    QVERIFY(!control(u"forward"_s)->isEnabled());
    // Ids the tab strip shows are not drawn twice in the row.
    BrowserPrefs::instance().set(BrowserPrefs::Setting::TopBarActions, QStringList{u"menu"_s, u"new_tab"_s, u"reload"_s});
    QTRY_COMPARE(chromeState()->toolbarIds(), (QStringList{u"app_home"_s, u"url_bar"_s, u"reload"_s}));
    QTRY_VERIFY(!itemNamed(u"toolbar-menu"_s) && !itemNamed(u"toolbar-new_tab"_s) && !itemNamed(u"toolbarBack"_s));
    QVERIFY(itemNamed(u"toolbar-reload"_s));
}

void BrowserBarsTest::tabMenuDuplicatesAndSplits()
{
    QVERIFY(openPage(url("/plain")));
    QVERIFY(waitForPage(page()->activeTab(), u"Plain"_s));
    BrowserTab *first = page()->activeTab();

    // A right click on a tab opens its menu; duplicate opens the same page beside it.
    auto chips = [this] { return visibleTabChips(); };
    QQuickItem *chip = nullptr;
    QTRY_VERIFY(!chips().isEmpty());
    chip = chips().first();
    QTest::mouseClick(m_window.get(), Qt::RightButton, {}, chip->mapToScene(QPointF(40, chip->height() / 2)).toPoint());
    QQuickItem *duplicate = nullptr;
    QTRY_VERIFY((duplicate = itemNamed(u"tabMenu-duplicate_tab"_s)));
    QVERIFY(clickItem(duplicate));
    QTRY_COMPARE(page()->tabs()->count(), 2);
    QCOMPARE(page()->currentIndex(), 1);
    QCOMPARE(page()->activeTab()->url(), first->url());
    QVERIFY(waitForPage(page()->activeTab(), u"Plain"_s));
    page()->navigation()->navigateCurrentTab(url("/two"));
    BrowserTab *second = page()->activeTab();
    QVERIFY(waitForPage(second, u"Two"_s));

    // The first tab's menu: Open split view, Left: it goes to the left beside the active tab.
    QTRY_COMPARE(chips().size(), 2);
    chip = chips().first();
    QTest::mouseClick(m_window.get(), Qt::RightButton, {}, chip->mapToScene(QPointF(40, chip->height() / 2)).toPoint());
    QQuickItem *left = nullptr;
    QTRY_VERIFY(itemNamed(u"tabContextMenu"_s) || itemNamed(u"tabMenu-duplicate_tab"_s));
    // The split row is a submenu: its entries are run through the menu the way a choice would.
    QObject *menu = m_page->findChild<QObject *>(u"tabContextMenu"_s);
    QVERIFY(menu);
    left = m_page->findChild<QQuickItem *>(u"tabMenu-split_left"_s);
    QVERIFY(left);
    QMetaObject::invokeMethod(left, "triggered");
    QTRY_COMPARE(page()->pageTabs()->splitPartnerIndex(), 0);
    QVERIFY(page()->pageTabs()->splitPartnerOnLeft());
    QQuickItem *partner = nullptr;
    QTRY_VERIFY((partner = itemNamed(u"splitPartnerPane"_s)));
    QQuickItem *active = itemNamed(u"tabPane"_s);
    QVERIFY(active);
    QCOMPARE(partner->x(), 0.0);
    QVERIFY(active->x() > partner->width() - 1);
    QVERIFY(qAbs(partner->width() - active->width()) < 1);

    // A press in the partner's pane makes it the active tab; the other stays beside it.
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, partner->mapToScene(QPointF(100, 100)).toPoint());
    QTRY_COMPARE(page()->activeTab(), first);
    QCOMPARE(page()->pageTabs()->splitPartnerIndex(), 1);
    QVERIFY(!page()->pageTabs()->splitPartnerOnLeft());

    // The window menu's split command closes an open split view, and otherwise opens the chooser.
    const desktop::InstallServices services = app::desktopServices(*m_router, {}, {}, m_commands.pageSaver, m_editing);
    services.pageCommands.splitWithNextTab(page());
    QTRY_COMPARE(page()->pageTabs()->splitPartnerIndex(), -1);
    QTRY_VERIFY(!itemNamed(u"splitPartnerPane"_s));
    services.pageCommands.splitWithNextTab(page());
    QQuickItem *choice = nullptr;
    QTRY_VERIFY((choice = itemNamed(u"splitChoice-1"_s)));
    QVERIFY(!itemNamed(u"splitChoice-0"_s));
    QVERIFY(clickItem(choice));
    QTRY_COMPARE(page()->pageTabs()->splitPartnerIndex(), 1);
    // Close split view from the menu; closing the partner's tab ends the split as well.
    page()->pageTabs()->handleDesktopTabContextCommand(0, u"close_split_view"_s);
    QCOMPARE(page()->pageTabs()->splitPartnerIndex(), -1);
    // The active tab's own menu: it takes the chosen side, its neighbour the other.
    page()->pageTabs()->handleDesktopTabContextCommand(0, u"split_right"_s);
    QCOMPARE(page()->pageTabs()->splitPartnerIndex(), 1);
    QVERIFY(page()->pageTabs()->splitPartnerOnLeft());
    page()->pageTabs()->closeTab(1);
    QCOMPARE(page()->pageTabs()->splitPartnerIndex(), -1);
}

void BrowserBarsTest::splitEndsWithEitherTab_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addRow("its active tab closes") << u"close active"_s;
    QTest::addRow("its partner closes") << u"close partner"_s;
    QTest::addRow("another tab is shown") << u"show other"_s;
}

// A split view is the two tabs it was opened with: once one of them closes or leaves the window, or
// another tab is shown, the other is on its own again and is never put beside a third tab (a
// private one least of all). Shown again, the pair does not come back by itself.
void BrowserBarsTest::splitEndsWithEitherTab()
{
    QFETCH(QString, ending);
    QVERIFY(openPage(url("/plain")));
    QVERIFY(waitForPage(page()->activeTab(), u"Plain"_s));
    BrowserTab *privateTab = page()->pageTabs()->addNewTab(url("/plain"), true);
    BrowserTab *active = page()->pageTabs()->addNewTab(url("/two"));
    BrowserTab *partner = page()->pageTabs()->addNewTab(url("/plain"));
    page()->pageTabs()->switchTab(page()->tabs()->indexOf(active));
    QCOMPARE(page()->activeTab(), active);
    page()->pageTabs()->openSplitView(page()->tabs()->indexOf(partner), false);
    QCOMPARE(page()->pageTabs()->splitPartnerIndex(), page()->tabs()->indexOf(partner));
    QTRY_VERIFY(itemNamed(u"splitPartnerPane"_s));

    if (ending == "close active"_L1) {
        page()->pageTabs()->closeTab(page()->tabs()->indexOf(active));
    } else if (ending == "close partner"_L1) {
        page()->pageTabs()->closeTab(page()->tabs()->indexOf(partner));
    } else {
        page()->pageTabs()->switchTab(page()->tabs()->indexOf(privateTab));
        QCOMPARE(page()->activeTab(), privateTab);
    }
    QCOMPARE(page()->pageTabs()->splitPartnerIndex(), -1);
    QTRY_VERIFY(!itemNamed(u"splitPartnerPane"_s));
    // Every tab shown after it is shown alone, the private one first.
    for (BrowserTab *tab : {privateTab, page()->tabs()->at(0), page()->tabs()->at(page()->tabs()->count() - 1)}) {
        page()->pageTabs()->switchTab(page()->tabs()->indexOf(tab));
        QCOMPARE(page()->activeTab(), tab);
        QCOMPARE(page()->pageTabs()->splitPartnerIndex(), -1);
    }
}

QList<BrowserTab *> BrowserBarsTest::splitTwoTabsWithHistory()
{
    QList<BrowserTab *> tabs;
    [&] {
        QVERIFY(openPage(url("/plain")));
        tabs = {page()->activeTab()};
        tabs.append(page()->pageTabs()->addNewTab(url("/plain")));
        for (BrowserTab *tab : tabs) {
            page()->pageTabs()->switchTab(page()->tabs()->indexOf(tab));
            QVERIFY(waitForPage(tab, u"Plain"_s));
            page()->navigation()->navigateCurrentTab(url("/two"));
            QVERIFY(waitForPage(tab, u"Two"_s));
            page()->navigation()->navigateCurrentTab(url("/three"));
            QVERIFY(waitForPage(tab, u"Three"_s));
            viewOf(tab)->goBack();
            QVERIFY(waitForPage(tab, u"Two"_s));
        }
        page()->pageTabs()->openSplitView(0, true);
    }();
    return tabs;
}

void BrowserBarsTest::splitPanesSwipeAtTheirOwnEdges_data()
{
    QTest::addColumn<bool>("leftPane");
    QTest::addColumn<bool>("fromLeftEdge");
    QTest::addRow("left pane, its outer edge: back") << true << true;
    QTest::addRow("left pane, its inner edge: forward") << true << false;
    QTest::addRow("right pane, its inner edge: back") << false << true;
    QTest::addRow("right pane, its outer edge: forward") << false << false;
}

// In split view each pane takes swipes at its own two edges, the inner ones included, measured in
// the pane; the swipe goes back or forward in that pane's tab, which the press has made active.
void BrowserBarsTest::splitPanesSwipeAtTheirOwnEdges()
{
    QFETCH(bool, leftPane);
    QFETCH(bool, fromLeftEdge);
    const QList<BrowserTab *> tabs = splitTwoTabsWithHistory();
    QVERIFY(!QTest::currentTestFailed());
    QQuickItem *partner = nullptr;
    QTRY_VERIFY((partner = itemNamed(u"splitPartnerPane"_s)));
    QQuickItem *active = itemNamed(u"tabPane"_s);
    QVERIFY(active);
    QQuickItem *pane = leftPane ? partner : active;
    BrowserTab *swiped = leftPane ? tabs.at(0) : tabs.at(1);
    BrowserTab *other = leftPane ? tabs.at(1) : tabs.at(0);
    const QRectF area = pane->mapRectToScene(QRectF(0, 0, pane->width(), pane->height()));
    QVERIFY(area.width() > 200);
    const QPoint start(qRound(fromLeftEdge ? area.left() + 10 : area.right() - 10), qRound(area.center().y()));
    const QPoint end = start + QPoint(fromLeftEdge ? 100 : -100, 0);
    QQuickItem *indicator = itemNamed(u"edgeSwipeIndicator"_s);
    QVERIFY(indicator);
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, start);
    const int steps = 10;
    for (int step = 1; step <= steps; ++step)
        QTest::mouseMove(m_window.get(), start + (end - start) * step / steps, 10);
    // The indicator comes in at the pane's edge the swipe began at.
    QTRY_COMPARE(indicator->property("progress").toDouble(), 1.0);
    const QRectF shown = indicator->mapRectToScene(QRectF(0, 0, indicator->width(), indicator->height()));
    QVERIFY2(fromLeftEdge ? qAbs(shown.left() - (area.left() + 26)) < 4 : qAbs(area.right() - shown.right() - 26) < 4,
             qPrintable(u"indicator at %1..%2, pane %3..%4"_s.arg(shown.left()).arg(shown.right()).arg(area.left()).arg(area.right())));
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, end, 10);

    QCOMPARE(page()->activeTab(), swiped);
    QVERIFY(waitForPage(swiped, fromLeftEdge ? u"Plain"_s : u"Three"_s));
    QCOMPARE(viewOf(other)->title(), u"Two"_s);
    QCOMPARE(indicator->property("progress").toDouble(), 0.0);
}

void BrowserBarsTest::otherFingersDuringASwipeSwitchNoPane_data()
{
    QTest::addColumn<bool>("thirdFinger");
    QTest::addColumn<bool>("liftFirst");
    QTest::addRow("second finger in the other pane, swiping finger lifted first") << false << true;
    QTest::addRow("second in the other pane and a third in the same, both lifted first") << true << false;
}

// An edge swipe with real touch points while more fingers come down: they neither make their pane
// the active one nor start a swipe of their own, and the swipe goes back in the tab of the pane it
// began in.
void BrowserBarsTest::otherFingersDuringASwipeSwitchNoPane()
{
    QFETCH(bool, thirdFinger);
    QFETCH(bool, liftFirst);
    const QList<BrowserTab *> tabs = splitTwoTabsWithHistory();
    QVERIFY(!QTest::currentTestFailed());
    QQuickItem *partner = nullptr;
    QTRY_VERIFY((partner = itemNamed(u"splitPartnerPane"_s)));
    QQuickItem *active = itemNamed(u"tabPane"_s);
    QVERIFY(active);
    BrowserTab *swiped = tabs.at(1);
    BrowserTab *other = tabs.at(0);
    QCOMPARE(page()->activeTab(), swiped);
    const QRectF area = active->mapRectToScene(QRectF(0, 0, active->width(), active->height()));
    const QPoint start(qRound(area.left() + 10), qRound(area.center().y()));
    const QPoint end = start + QPoint(100, 0);
    const QPoint second = partner->mapToScene(QPointF(partner->width() / 2, partner->height() / 2 + 40)).toPoint();
    const QPoint third = active->mapToScene(QPointF(active->width() - 10, active->height() / 2 + 80)).toPoint();
    QQuickItem *indicator = itemNamed(u"edgeSwipeIndicator"_s);
    QVERIFY(indicator);
    static QPointingDevice *const finger = QTest::createTouchDevice();
    QWindow *window = m_window.get();
    bool down = true;
    // A failed step lifts every finger, so that the next case starts with none down.
    const auto lift = qScopeGuard([&] {
        if (down)
            QTest::touchEvent(window, finger).release(0, end).release(1, second).release(2, third);
    });
    QTest::touchEvent(window, finger).press(0, start);
    QTest::touchEvent(window, finger).move(0, start + QPoint(30, 0));
    QTest::touchEvent(window, finger).move(0, start + QPoint(30, 0)).press(1, second);
    QCOMPARE(page()->activeTab(), swiped);
    if (thirdFinger) {
        QTest::touchEvent(window, finger).stationary(0).stationary(1).press(2, third);
        QCOMPARE(page()->activeTab(), swiped);
    }
    for (int step = 4; step <= 10; ++step) {
        auto moved = QTest::touchEvent(window, finger);
        moved.move(0, start + (end - start) * step / 10).stationary(1);
        if (thirdFinger)
            moved.move(2, third + QPoint(-step * 8, 0));
    }
    QTRY_COMPARE(indicator->property("progress").toDouble(), 1.0);
    QCOMPARE(page()->activeTab(), swiped);
    if (liftFirst) {
        QTest::touchEvent(window, finger).release(0, end).stationary(1);
        QTest::touchEvent(window, finger).release(1, second);
    } else {
        if (thirdFinger)
            QTest::touchEvent(window, finger).stationary(0).stationary(1).release(2, third + QPoint(-80, 0));
        QTest::touchEvent(window, finger).stationary(0).release(1, second);
        QTest::touchEvent(window, finger).release(0, end);
    }
    down = false;
    QCOMPARE(page()->activeTab(), swiped);
    QVERIFY(waitForPage(swiped, u"Plain"_s));
    QCOMPARE(viewOf(other)->title(), u"Two"_s);
    QCOMPARE(indicator->property("progress").toDouble(), 0.0);
}

void BrowserBarsTest::draggedTabTakesItsPlace_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("onto"); // the chip the drag ends on; -1: a short move on its own chip
    QTest::addColumn<QList<int>>("order");
    QTest::addRow("first onto the last") << 0 << 2 << QList<int>{1, 2, 0};
    QTest::addRow("last onto the first") << 2 << 0 << QList<int>{2, 0, 1};
    QTest::addRow("middle onto the last") << 1 << 2 << QList<int>{0, 2, 1};
    QTest::addRow("a short move stays") << 1 << -1 << QList<int>{0, 1, 2};
}

// A tab chip dragged along the strip with the mouse takes the place of the tab it is dropped on.
void BrowserBarsTest::draggedTabTakesItsPlace()
{
    QFETCH(int, from);
    QFETCH(int, onto);
    QFETCH(QList<int>, order);
    QVERIFY(openPage(url("/plain")));
    QVERIFY(waitForPage(page()->activeTab(), u"Plain"_s));
    page()->pageTabs()->addNewTab(url("/two"));
    page()->pageTabs()->addNewTab(url("/plain"));
    QCOMPARE(page()->tabs()->count(), 3);
    QList<BrowserTab *> before;
    for (int i = 0; i < 3; ++i)
        before.append(page()->tabs()->at(i));
    BrowserTab *active = page()->activeTab();

    auto chips = [this] { return visibleTabChips(); };
    QTRY_COMPARE(chips().size(), 3);
    // The strip has brought the active tab into view; a press lands on the part of a chip it shows.
    QQuickItem *strip = itemNamed(u"tabStrip"_s);
    QVERIFY(strip);
    auto sceneRect = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    QTRY_VERIFY(sceneRect(strip).contains(sceneRect(chips().last()).adjusted(1, 0, -1, 0)) && !strip->property("moving").toBool());
    const QList<QQuickItem *> shown = chips();
    auto point = [&](QQuickItem *chip, qreal dx) {
        const QRectF visible = sceneRect(chip).intersected(sceneRect(strip));
        // Left of the close button.
        return QPointF(visible.left() + qMin(visible.width() / 2, 60.0) + dx, visible.center().y()).toPoint();
    };
    const QPoint start = point(shown.at(from), 0);
    const QPoint end = onto >= 0 ? point(shown.at(onto), 0) : point(shown.at(from), 30);
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, start);
    const int steps = 12;
    for (int step = 1; step <= steps; ++step)
        QTest::mouseMove(m_window.get(), start + (end - start) * step / steps, 10);
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, end, 10);

    QList<BrowserTab *> expected;
    for (int i : order)
        expected.append(before.at(i));
    auto now = [this] {
        QList<BrowserTab *> out;
        for (int i = 0; i < page()->tabs()->count(); ++i)
            out.append(page()->tabs()->at(i));
        return out;
    };
    QTRY_COMPARE(now(), expected);
    // The active tab stays the active one, wherever it went.
    QCOMPARE(page()->activeTab(), active);
}

// Tabs share the row: as many as fit are shown whole, a tab opened behind the current one among
// them; past that the strip fills the row, scrolls, and keeps the active tab whole in view.
void BrowserBarsTest::theStripShowsEveryTabThatFits()
{
    QVERIFY(openPage(url("/plain")));
    QVERIFY(waitForPage(page()->activeTab(), u"Plain"_s));
    for (int i = 0; i < 4; ++i)
        page()->pageTabs()->addNewTab(url("/two"));
    QVERIFY(page()->pageTabs()->openChildTab(url("/plain"), page()->activeTab(), false));
    QCOMPARE(page()->tabs()->count(), 6);
    QQuickItem *strip = itemNamed(u"tabStrip"_s);
    QQuickItem *newTab = itemNamed(u"newTabButton"_s);
    QVERIFY(strip && newTab);
    auto sceneRect = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    auto shownWhole = [&](QQuickItem *chip) { return sceneRect(strip).adjusted(-0.5, -0.5, 0.5, 0.5).contains(sceneRect(chip)); };
    auto allShown = [&] {
        const QList<QQuickItem *> chips = visibleTabChips();
        return chips.size() == 6 && std::all_of(chips.begin(), chips.end(), shownWhole);
    };
    QTRY_VERIFY(allShown());
    // The new-tab button follows the last tab rather than the middle of the row.
    QVERIFY(sceneRect(newTab).left() - sceneRect(visibleTabChips().last()).right() < 16);

    for (int i = 0; i < 8; ++i)
        page()->pageTabs()->addNewTab(url("/two"));
    QCOMPARE(page()->tabs()->count(), 14);
    auto activeChip = [&]() -> QQuickItem * {
        for (QQuickItem *chip : visibleTabChips())
            if (chip->property("active").toBool())
                return chip;
        return nullptr;
    };
    QTRY_VERIFY(activeChip() && shownWhole(activeChip()) && !strip->property("moving").toBool());
    // The strip now has the row, less its buttons.
    QVERIFY(sceneRect(strip).width() > m_window->width() * 0.7);
    QVERIFY(sceneRect(newTab).right() <= m_window->width());
}

// A tab brought back from the stored session loads nothing until it is first shown, so its chip has
// no ring: a running one makes the window draw a frame at every refresh of the display. A tab whose
// page is on its way shows a ring big enough to see, until the page has come.
void BrowserBarsTest::onlyATabWhosePageIsComingSpins()
{
    QVERIFY(openPage(url("/plain")));
    QVERIFY(waitForPage(page()->activeTab(), u"Plain"_s));
    BrowserTab *shown = page()->activeTab();
    page()->pageTabs()->restoreTabs({{.url = url("/two"), .title = u"Two"_s}}, 0, false);
    page()->pageTabs()->switchTab(page()->tabs()->indexOf(shown));
    QCOMPARE(page()->activeTab(), shown);
    BrowserTab *restored = page()->tabs()->at(0);
    QVERIFY(!restored->controller());
    QTRY_VERIFY(ringOf(chipOf(restored)) && ringOf(chipOf(shown)));
    QVERIFY(!ringOf(chipOf(restored))->isVisible());
    QVERIFY(!ringOf(chipOf(restored))->property("running").toBool());
    QVERIFY(!ringOf(chipOf(shown))->isVisible());

    auto gate = std::make_shared<ResponseGate>();
    ScriptedResponse held = ScriptedResponse::ok(html("Slow", "<p>slow</p>"), "text/html");
    held.gate = gate;
    m_server.enqueue("/slow", held);
    BrowserTab *slow = page()->pageTabs()->addNewTab(url("/slow"));
    QTRY_VERIFY(ringOf(chipOf(slow)) && ringOf(chipOf(slow))->isVisible());
    QVERIFY(ringOf(chipOf(slow))->property("running").toBool());
    const auto *ring = ringOf(chipOf(slow))->property("contentItem").value<QQuickItem *>();
    QVERIFY(ring && ring->width() >= 12 && ring->height() >= 12);
    gate->open();
    QVERIFY(waitForPage(slow, u"Slow"_s));
    QTRY_VERIFY(!ringOf(chipOf(slow))->isVisible());
    // Shown for the first time, the restored tab loads, and its ring goes once its page has come.
    page()->pageTabs()->switchTab(page()->tabs()->indexOf(restored));
    QVERIFY(waitForPage(restored, u"Two"_s));
    QTRY_VERIFY(!ringOf(chipOf(restored))->isVisible());
}

void BrowserBarsTest::desktopSiteReloadsWithTheDesktopAgent()
{
    QVERIFY(openPage(url("/plain")));
    QVERIFY(waitForPage(page()->activeTab(), u"Plain"_s));
    const int before = m_server.requestCount("/plain");
    QVERIFY(!chromeState()->desktopSite());
    QVERIFY(!m_server.requests("/plain").last().header("User-Agent").contains("Windows NT"));

    // The menu's desktop-site action: the flag follows, the page is asked for again with the desktop agent.
    chromeState()->menuCallbacks(false).onToggleDesktopMode(true);
    QVERIFY(chromeState()->desktopSite());
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount("/plain"), before + 1, 15000);
    QVERIFY(m_server.requests("/plain").last().header("User-Agent").contains("Windows NT 10.0"));
    chromeState()->menuCallbacks(false).onToggleDesktopMode(false);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount("/plain"), before + 2, 15000);
    QVERIFY(!m_server.requests("/plain").last().header("User-Agent").contains("Windows NT"));

    // A blank tab is not reloaded.
    page()->pageTabs()->addNewTab(u"about:blank"_s);
    QTRY_COMPARE(page()->currentIndex(), 1);
    BrowserPrefs::instance().set(BrowserPrefs::Setting::ForceDesktop, true);
    QVERIFY(chromeState()->desktopSite());
    QCOMPARE(page()->activeTab()->url(), u"about:blank"_s);
    QCOMPARE(m_server.requestCount("/plain"), before + 2);
}

void BrowserBarsTest::printWritesThePickedPdf()
{
    QVERIFY(openPage(url("/plain")));
    QVERIFY(waitForPage(page()->activeTab(), u"Plain"_s));
    QSignalSpy messages(chromeState(), &chrome::BrowserPageChromeState::messageRequested);

    // Cancelled: nothing is written, nothing is said.
    m_desktop.filePicker.requests.clear();
    m_desktop.filePicker.answer.reset();
    chromeState()->menuCallbacks(false).print();
    QTRY_COMPARE(m_desktop.filePicker.requests.size(), 1);
    QCOMPARE(m_desktop.filePicker.requests.first().kind, platform::FilePickRequest::Kind::Save);
    QCOMPARE(m_desktop.filePicker.requests.first().suggestedName, u"Plain.pdf"_s);
    QCOMPARE(m_desktop.filePicker.requests.first().extensions, QStringList{u"pdf"_s});
    QCoreApplication::processEvents();
    QCOMPARE(messages.count(), 0);

    const QString path = m_root.filePath(u"printed.pdf"_s);
    m_desktop.filePicker.answer = path;
    chromeState()->menuCallbacks(false).print();
    QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 1, 20000);
    QCOMPARE(messages.last().at(2).toBool(), false);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
}

void BrowserBarsTest::pagePrintGoesToThePdfSave()
{
    QVERIFY(openPage(url("/plain")));
    QVERIFY(waitForPage(page()->activeTab(), u"Plain"_s));
    QSignalSpy messages(chromeState(), &chrome::BrowserPageChromeState::messageRequested);
    m_desktop.filePicker.requests.clear();
    const QString path = m_root.filePath(u"asked.pdf"_s);
    m_desktop.filePicker.answer = path;
    // The page's own script asks to print: the same save of the page as PDF as the menu's.
    page()->activeTab()->controller()->runScript(u"window.print();"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop.filePicker.requests.size(), 1, 20000);
    QCOMPARE(m_desktop.filePicker.requests.first().suggestedName, u"Plain.pdf"_s);
    QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 1, 20000);
    QCOMPARE(messages.last().at(2).toBool(), false);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
}

void BrowserBarsTest::customiserOpensFromTheMenuTheToolbarAndSettings()
{
    const QUrl customiser(u"qrc:/Corvane/Chrome/qml/CustomizeToolbarPage.qml"_s);
    QSignalSpy pushes(&platform::AppNavigator::instance(), &platform::AppNavigator::pushRequested);
    auto pushed = [&] {
        return !pushes.isEmpty() && pushes.last().at(0).toUrl() == customiser;
    };
    QVERIFY(openPage(url("/plain")));
    QVERIFY(waitForPage(page()->activeTab(), u"Plain"_s));

    // The menu's customise action, after the frame.
    chromeState()->menuCallbacks(false).openCustomizeToolbar();
    QTRY_VERIFY(pushed());
    // A long press on a toolbar control.
    pushes.clear();
    QQuickItem *reload = nullptr;
    BrowserPrefs::instance().set(BrowserPrefs::Setting::TopBarActions, QStringList{u"reload"_s});
    QTRY_VERIFY((reload = itemNamed(u"toolbar-reload"_s)));
    // Laid out after the address bar (at least 200 wide) once the row has settled.
    QTRY_VERIFY(reload->mapToScene(QPointF(0, 0)).x() > 200);
    const QPoint at = reload->mapToScene(QPointF(reload->width() / 2, reload->height() / 2)).toPoint();
    QSignalSpy held(reload, SIGNAL(pressAndHold()));
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, at);
    QTRY_VERIFY(reload->property("pressed").toBool());
    QTRY_COMPARE(held.count(), 1);
    QTRY_VERIFY(pushed());
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, at);
    // A press and hold on the address bar at rest: the customiser, and no editing.
    pushes.clear();
    auto *bar = m_page->property("chrome").value<QObject *>()->property("searchBar").value<QQuickItem *>();
    QQuickItem *address = itemNamed(u"addressText"_s);
    QVERIFY(bar && address);
    const QPoint onAddress = address->mapToScene(QPointF(address->width() / 2, address->height() / 2)).toPoint();
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, onAddress);
    QTRY_VERIFY(pushed());
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, onAddress);
    QVERIFY(!bar->property("editing").toBool());
    QVERIFY(!chrome::ChromeFlags::instance().isUrlBarEditing());
    QVERIFY(itemNamed(u"addressText"_s));
    // The settings hub's toolbar entry.
    pushes.clear();
    settingsuitest::FakeDataTransfer dataTransfer;
    settingsuitest::FakeSensitiveCheck sensitiveCheck;
    static app::SheetShareActions settingsShare(testsupport::quietDesktop().shareSheet, testsupport::quietShare());
    static app::LauncherNotificationSwitch notifications(testsupport::quietDesktop().launcher);
    static video::VideoPlaybackSettings playback;
    static app::PlaybackQualitySetting videoQuality(playback);
    settings::NeighbourScreens *screens = app::settingsNeighbours({.dataTransfer = dataTransfer, .sensitiveCheck = sensitiveCheck}, settingsShare, notifications, videoQuality, testsupport::quietStartPageStores().engines).screens;
    QVERIFY(screens);
    screens->open(settings::NeighbourScreens::Screen::CustomizeToolbar);
    QTRY_VERIFY(pushed());
}

CORVANE_WEBENGINE_TEST_MAIN(BrowserBarsTest)
#include "browserbarstest.moc"
#include "support/fakedesktop.h"
