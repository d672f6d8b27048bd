#include "assistant/install.h"
#include "assistant/osselhostbridge.h"
#include "browser/browsinglibrary.h"
#include "navigation/browsersession.h"
#include "navigation/mainnavcontrollerstate.h"
#include "navigation/tabmanagementservice.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "support/awaittask.h"
#include "support/testsupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using assistant::OsselHostBridge;
using navigation::MainNavControllerState;

// The assistant's actions on the start screen through the host bridge: the answers of adding a
// bookmark, the screens it opens, and nothing once the start screen is gone; a start screen that
// ends leaves a newer one attached.
class MainNavBridgeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void actionsReachTheLivingStartScreen();
};

void MainNavBridgeTest::initTestCase()
{
    static platform::PrefsStore global;
    platform::PrefsStore::setInstance(&global);
    settings::BrowserPrefs::instance().initialize();
}

void MainNavBridgeTest::actionsReachTheLivingStartScreen()
{
    platform::PrefsStore store;
    browser::BrowsingLibrary library(store);
    navigation::TabManagementService tabs(&store, testsupport::makeScratchDir(QStringLiteral("bridge")));
    navigation::BrowserSession session(&tabs);
    navigation::MainNavNeighbours neighbours;
    neighbours.library = &library;
    assistant::installHostBridge(neighbours);
    navigation::MainNavNeighbours::install(neighbours);
    OsselHostBridge &bridge = OsselHostBridge::instance();

    auto nav = std::make_unique<MainNavControllerState>(&store, &tabs, &session);
    nav->initState();
    QVERIFY(bridge.attached());
    QCOMPARE(testsupport::awaitTask(bridge.addBookmark(QStringLiteral("   "), QString())), QStringLiteral("unavailable"));
    QCOMPARE(testsupport::awaitTask(bridge.addBookmark(QStringLiteral("https://a.test/"), QString())), QStringLiteral("added"));
    QCOMPARE(testsupport::awaitTask(bridge.addBookmark(QStringLiteral("https://a.test/"), QStringLiteral("A"))), QStringLiteral("exists"));
    QCOMPARE(library.bookmarks().size(), 1);
    QCOMPARE(library.bookmarks().first().toObject().value(QStringLiteral("title")).toString(), QStringLiteral("https://a.test/"));

    QSignalSpy history(nav.get(), &MainNavControllerState::historySheetRequested);
    QSignalSpy home(nav.get(), &MainNavControllerState::homeRequested);
    QSignalSpy opened(nav.get(), &MainNavControllerState::browserRequested);
    QVERIFY(bridge.showHistory());
    QCOMPARE(history.size(), 1);
    QVERIFY(bridge.goHome());
    QVERIFY(bridge.newTab());
    QCOMPARE(home.size(), 2);
    QVERIFY(bridge.newPrivateTab());
    QCOMPARE(opened.last().at(0).toString(), QStringLiteral("about:blank"));
    QCOMPARE(opened.last().at(1).toBool(), true);
    QVERIFY(bridge.openBrowser());
    QCOMPARE(opened.last().at(0).toString(), settings::BrowserPrefs::instance().searchEngine().homeUrl());
    tabs.openUrl(QStringLiteral("https://t.test/"));
    QVERIFY(testsupport::awaitTask(bridge.closeAllTabs()));
    QCOMPARE(tabs.count(), 0);
    QCOMPARE(nav->tabCount(), 0);

    // A newer start screen takes the bridge; the older one ending leaves it attached.
    auto newer = std::make_unique<MainNavControllerState>(&store, &tabs, &session);
    newer->initState();
    nav.reset();
    QVERIFY(bridge.attached());
    QSignalSpy newerHistory(newer.get(), &MainNavControllerState::historySheetRequested);
    QVERIFY(bridge.showHistory());
    QCOMPARE(newerHistory.size(), 1);

    newer.reset();
    QVERIFY(!bridge.attached());
    QVERIFY(!bridge.showHistory());
    QVERIFY(!bridge.goHome());
    QVERIFY(!testsupport::awaitTask(bridge.closeAllTabs()));
    QCOMPARE(testsupport::awaitTask(bridge.addBookmark(QStringLiteral("https://b.test/"), QString())), QStringLiteral("unavailable"));
    navigation::MainNavNeighbours::install({});
}

QTEST_GUILESS_MAIN(MainNavBridgeTest)
#include "mainnavbridgetest.moc"
