#include "support/homescreens.h"
#include "browser/browsinglibrary.h"
#include "i18n/applocale.h"
#include "navigation/browsersession.h"
#include "navigation/faviconservice.h"
#include "navigation/tabgroupstore.h"
#include "navigation/tabmanagementservice.h"
#include "navigation/tabsoverviewhosts.h"
#include "platform/appnavigator.h"
#include "platform/prefsstore.h"
#include "support/programsiteicons.h"
#include "support/quickitems.h"
#include "support/quiethttp.h"
#include "support/testsupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <memory>


using namespace corvane;
using namespace corvane::navigation;

namespace {

QList<TabRecord> records(int count)
{
    QList<TabRecord> out;
    for (int i = 0; i < count; ++i) {
        TabRecord t;
        t.id = QStringLiteral("tab_%1").arg(i);
        t.url = QStringLiteral("https://site%1.test/").arg(i);
        t.title = QStringLiteral("Site %1").arg(i);
        out << t;
    }
    return out;
}

// The overview in a window over a tab store and a group store of its own.
struct Window {
    platform::PrefsStore prefs;
    TabManagementService tabs{&prefs, testsupport::makeScratchDir(QStringLiteral("overview"))};
    TabGroupStore groups{&prefs, &tabs};
    browser::BrowsingLibrary library{prefs};
    StoreTabsHost host{&tabs, &groups, &library};
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> view;

    Window()
    {
        platform::PrefsStore::setInstance(&prefs);
        engine.addImportPath(QStringLiteral("qrc:/"));
        testsupport::attachPosterBackgrounds(engine);
        testsupport::attachProgramSiteIcons(engine);
        window.resize(1100, 760);
        window.show();
    }
    ~Window()
    {
        view.reset();
        platform::PrefsStore::setInstance(nullptr);
    }
    bool mount(const QByteArray &qml)
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Overview.qml")));
        view.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!view) {
            qWarning() << component.errors();
            return false;
        }
        view->setParentItem(window.contentItem());
        view->setSize(window.size());
        QObject::connect(&window, &QQuickWindow::widthChanged, view.get(), [this] { view->setSize(window.size()); });
        return true;
    }
    bool mountOverview()
    {
        if (!mount("import Corvane.Navigation\nChromeTabsView { dark: true }\n"))
            return false;
        view->setProperty("host", QVariant::fromValue<QObject *>(&host));
        return true;
    }
    QList<QQuickItem *> cards() const
    {
        QList<QQuickItem *> out;
        collect(view.get(), QStringLiteral("tabCard"), out);
        return out;
    }
    static void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
    {
        if (!item || !item->isVisible())
            return;
        if (item->objectName() == name)
            out << item;
        for (QQuickItem *child : item->childItems())
            collect(child, name, out);
    }
    QQuickItem *card(const QString &title) const
    {
        for (QQuickItem *c : cards()) {
            QQuickItem *text = testsupport::findItem(c, QStringLiteral("tabTitle"));
            if (text && text->property("text").toString() == title)
                return c;
        }
        return nullptr;
    }
    int columnsShown() const
    {
        QSet<int> xs;
        for (QQuickItem *c : cards())
            xs.insert(qRound(c->mapToScene(QPointF(0, 0)).x()));
        return int(xs.size());
    }
};

} // namespace

// The tab overview as the tabs sheet and the tabs page show it: the grid follows the window, a
// card dragged onto another makes a group, and the tabs page leaves for the browser where asked.
class TabsOverviewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en")));
        testsupport::closeOutsideHosts();
    }
    void gridColumnsFollowTheWindow();
    void draggingACardOntoAnotherMakesAGroup();
    void theTabsPageLeavesForTheBrowser();
    void aPrivateTabsHostIsNeverLookedUp();
};

void TabsOverviewTest::gridColumnsFollowTheWindow()
{
    Window w;
    w.tabs.importTabsFromPlatformBrowser(records(12), 0);
    QVERIFY(w.mountOverview());
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    for (const auto &[width, columns] : {std::pair{1100, 5}, std::pair{900, 4}, std::pair{650, 3}}) {
        w.window.resize(width, 1400);
        QTRY_COMPARE(w.window.width(), width);
        QTRY_COMPARE(w.columnsShown(), columns);
    }
}

void TabsOverviewTest::draggingACardOntoAnotherMakesAGroup()
{
    Window w;
    w.tabs.importTabsFromPlatformBrowser(records(4), 0);
    QVERIFY(w.mountOverview());
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QQuickItem *source = nullptr;
    QQuickItem *target = nullptr;
    QTRY_VERIFY((source = w.card(QStringLiteral("Site 2"))) && (target = w.card(QStringLiteral("Site 0"))));
    const QPoint from = source->mapToScene(QPointF(source->width() / 2, source->height() * 0.7)).toPoint();
    const QPoint to = target->mapToScene(QPointF(target->width() / 2, target->height() * 0.7)).toPoint();
    QTest::mousePress(&w.window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 12; ++step)
        QTest::mouseMove(&w.window, from + (to - from) * step / 12, 10);
    QTRY_VERIFY(testsupport::findItem(w.view.get(), QStringLiteral("dragFeedback"))->isVisible());
    QTest::mouseRelease(&w.window, Qt::LeftButton, {}, to);
    QTRY_COMPARE(w.groups.groups().size(), 1);
    QCOMPARE(w.groups.groups().first().indices, (QList<int>{0, 2}));
    QCOMPARE(w.groups.groups().first().name, QStringLiteral("Site0"));
    // The two tabs now show as one group card in the grid.
    QTRY_VERIFY(testsupport::findItem(w.view.get(), QStringLiteral("groupWindowCard")));
    QTRY_COMPARE(w.cards().size(), 2);
}

void TabsOverviewTest::theTabsPageLeavesForTheBrowser()
{
    Window w;
    w.tabs.importTabsFromPlatformBrowser(records(3), 0);
    TabManagementService::instance().importTabsFromPlatformBrowser(records(3), 0);
    QVERIFY(w.mount("import Corvane.Navigation\nTabsManagementPage {}\n"));
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    auto *host = w.view->property("host").value<StoreTabsHost *>();
    QVERIFY(host);
    QObject *overview = w.view->property("overview").value<QObject *>();
    QTRY_COMPARE(overview->property("state").value<QObject *>()->property("tabCount").toInt(), 3);
    BrowserSession &session = BrowserSession::instance();
    session.attachNavigator();
    QSignalSpy browsers(&session, &BrowserSession::browserRequested);
    // A regular new tab only closes the page; no tab is made.
    host->newTab();
    QCOMPARE(browsers.count(), 0);
    QCOMPARE(TabManagementService::instance().count(), 3);
    host->newIncognitoTab();
    QCOMPARE(browsers.count(), 1);
    QCOMPARE(browsers.last().at(0).toString(), QStringLiteral("about:blank"));
    QVERIFY(browsers.last().at(1).toBool());
    host->selectTab(2);
    QCOMPARE(TabManagementService::instance().currentIndex(), 2);
    QCOMPARE(browsers.last().at(0).toString(), QStringLiteral("https://site2.test/"));
    QVERIFY(!browsers.last().at(1).toBool());
    session.detachNavigator();
}

// The overview shows a private tab without its site icon, and its host goes to no icon lookup;
// the regular tab beside it is looked up.
void TabsOverviewTest::aPrivateTabsHostIsNeverLookedUp()
{
    FaviconCacheService icons(testsupport::makeScratchDir(QStringLiteral("overview-icons")), testsupport::quietHttp());
    // The browser page's host gives its private tabs too; the tab store keeps none.
    struct WithPrivateTab : StoreTabsHost {
        using StoreTabsHost::StoreTabsHost;
        QList<OverviewTab> overviewTabs() const override
        {
            QList<OverviewTab> tabs = StoreTabsHost::overviewTabs();
            tabs.append(OverviewTab{QStringLiteral("private_1"), QStringLiteral("https://secret-private.test/"),
                                    QStringLiteral("Secret"), false, true});
            return tabs;
        }
    };
    Window w;
    navigation::attachSiteIcons(w.engine, {.cache = icons});
    WithPrivateTab host{&w.tabs, &w.groups, &w.library};
    w.tabs.importTabsFromPlatformBrowser(records(1), 0);
    QVERIFY(w.mount("import Corvane.Navigation\nChromeTabsView { dark: true }\n"));
    w.view->setProperty("host", QVariant::fromValue<QObject *>(&host));
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QTRY_COMPARE(w.cards().size(), 2);
    const QString regular = QStringLiteral("https://site0.test/");
    QTRY_VERIFY(icons.knows(regular));
    QVERIFY(!icons.knows(QStringLiteral("https://secret-private.test/")));
    QVERIFY(!icons.isLoading(QStringLiteral("https://secret-private.test/")));
}

QTEST_MAIN(TabsOverviewTest)
#include "tabsoverviewtest.moc"
