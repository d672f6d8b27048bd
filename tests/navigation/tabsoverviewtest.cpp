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
#include "platform/servicehosts.h"
#include "support/programsiteicons.h"
#include "support/quickitems.h"
#include "support/quiethttp.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"
#include "support/blackpng.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <memory>

#include <zlib.h>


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

// The process's resident memory and its peak since the last resetPeakMemory(), in KiB (-1: unread).
qint64 statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

bool resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// An icon file whose list says 16 px and whose picture is png.
QByteArray iconHolding(const QByteArray &png)
{
    QByteArray entry(16, '\0');
    entry[0] = 16;
    entry[1] = 16;
    entry[4] = 1;
    entry[6] = 32;
    qToLittleEndian<quint32>(quint32(png.size()), entry.data() + 8);
    qToLittleEndian<quint32>(quint32(6 + 16), entry.data() + 12);
    return QByteArray("\0\0\1\0\1\0", 6) + entry + png;
}

// A progressive JPEG of 16 px whose frame header claims side x side: its reader would hold the whole
// frame's coefficients, 128 bytes a pixel of its three full-sampled components.
QByteArray progressiveJpegClaiming(quint16 side)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(100);
    writer.write(image);
    const qsizetype frame = bytes.indexOf(QByteArray("\xff\xc2", 2));
    if (frame >= 0) {
        qToBigEndian(side, bytes.data() + frame + 5);
        qToBigEndian(side, bytes.data() + frame + 7);
    }
    return bytes;
}

QByteArray redPng(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The first visible item under item (itself included) that has every one of properties.
QQuickItem *itemWith(QQuickItem *item, const QList<const char *> &properties)
{
    if (!item)
        return nullptr;
    const bool all = std::all_of(properties.begin(), properties.end(),
                                 [item](const char *name) { return item->metaObject()->indexOfProperty(name) >= 0; });
    if (all)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = itemWith(child, properties))
            return found;
    return nullptr;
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
    void aHostileSiteIconShowsTheGlobe_data();
    void aHostileSiteIconShowsTheGlobe();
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

// A site whose icon would cost hundreds of megabytes to decode (a PNG of 8000 px a side, an icon
// file holding one, a progressive JPEG claiming 16000 px a side) gets the globe on its tab card, as
// one whose icon is no picture at all would, and the program's peak memory grows by far less than
// the picture would take; a small icon shows.
void TabsOverviewTest::aHostileSiteIconShowsTheGlobe_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("icon");
    QTest::addColumn<bool>("shown");
    QTest::addRow("an icon of 32 px") << QStringLiteral("small.test") << redPng(32) << true;
    QTest::addRow("a PNG of 8000 px a side") << QStringLiteral("wide.test") << testsupport::blackPng(8000) << false;
    QTest::addRow("an icon file holding a PNG of 8000 px a side") << QStringLiteral("packed.test") << iconHolding(testsupport::blackPng(8000)) << false;
    QTest::addRow("a progressive JPEG claiming 16000 px a side") << QStringLiteral("layered.test") << progressiveJpegClaiming(16000)
                                                                 << false;
}

void TabsOverviewTest::aHostileSiteIconShowsTheGlobe()
{
    QFETCH(QString, host);
    QFETCH(QByteArray, icon);
    QFETCH(bool, shown);
    // Every answer comes whole within the icon cache's own cap on what a site may send.
    QVERIFY(icon.size() < FaviconCacheService::kMaxIconBytes);
    testsupport::ScriptedHttpServer sites;
    QVERIFY(sites.listen());
    platform::ServiceHosts::instance().setBaseUrl(FaviconCacheService::testSiteService(), sites.url("/"));
    const QByteArray path = "/" + host.toLatin1() + "/favicon.ico";
    auto answer = testsupport::ScriptedResponse::ok(icon, "image/x-icon");
    answer.gate = std::make_shared<testsupport::ResponseGate>();
    sites.serve(path, answer);
    // No icon of an earlier run is kept.
    testsupport::programSiteIconCache().forgetAll();

    Window w;
    TabRecord tab;
    tab.id = QStringLiteral("tab_icon");
    tab.url = QStringLiteral("https://%1/").arg(host);
    tab.title = QStringLiteral("Icon site");
    w.tabs.importTabsFromPlatformBrowser({tab}, 0);
    QVERIFY(w.mountOverview());
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QQuickItem *card = nullptr;
    QTRY_VERIFY((card = w.card(QStringLiteral("Icon site"))));
    QQuickItem *image = itemWith(card, {"ready", "url", "status"});
    QVERIFY(image);
    QQuickItem *globe = itemWith(image->parentItem(), {"glyph"});
    QVERIFY(globe);
    // The card's icon is asked of the site, which holds its answer while the peak is taken afresh.
    QTRY_COMPARE(sites.requestCount(path), 1);
    QVERIFY(globe->isVisible());
    QVERIFY(resetPeakMemory());
    const qint64 residentBefore = statusKiB("VmRSS");
    QVERIFY(residentBefore > 0);
    answer.gate->open();
    // The icon is handed to the picture provider, which answers.
    QTRY_VERIFY(!image->property("source").toUrl().isEmpty());
    constexpr int kReady = 1;
    constexpr int kError = 3;
    QTRY_VERIFY(image->property("status").toInt() == kReady || image->property("status").toInt() == kError);
    // Refused unread: the PNGs are 244 MiB whole, the JPEG's reader would hold 1.5 GiB of its frame.
    const qint64 peak = statusKiB("VmHWM");
    QVERIFY2(peak - residentBefore < 96 * 1024, qPrintable(QStringLiteral("peak grew by %1 KiB").arg(peak - residentBefore)));
    QCOMPARE(image->property("status").toInt(), shown ? kReady : kError);
    QCOMPARE(image->property("ready").toBool(), shown);
    QCOMPARE(globe->isVisible(), !shown);
    QCOMPARE(image->isVisible(), shown);
}

QTEST_MAIN(TabsOverviewTest)
#include "tabsoverviewtest.moc"
