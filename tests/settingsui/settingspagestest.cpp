/*
 * Exercises the settings screens in a real QML window and checks what they leave in the
 * preferences, the fakes and the shared services. init() makes a store, a clock, the fakes and an
 * engine for each test, then shows the hub; cleanup() removes the window and engine before the
 * services they use. Page tests push a page, find its items by objectName and raise their signals
 * or send mouse and key events. The backup tests drive DataTransferFlows directly over
 * FakeDataTransfer. Several services are process-wide and outlive a test, so tests that change
 * them clear them or put them back.
 */
#include "localonlynetwork.h"
#include "settingsfakes.h"
#include "support/fakedesktop.h"
#include "support/quiethttp.h"
#include "support/programsiteicons.h"
#include "support/quietpins.h"
#include "support/homescreens.h"
#include "support/fakedesktop.h"

#include "filtering/adfilterservice.h"
#include "filtering/adfilterviews.h"
#include "i18n/applocale.h"
#include "navigation/browsersession.h"
#include "uikit/platformglyphs.h"
#include "platform/clock.h"
#include "platform/lifecycle.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "settings/safetyauditservice.h"
#include "browser/browsinglibrary.h"
#include "i18n/catalogregistry.h"
#include "settingsui/appearancestate.h"
#include "settingsui/datatransferflows.h"
#include "settingsui/incognitointro.h"
#include "settingsui/notificationsstate.h"
#include "settingsui/searchsettingsstate.h"
#include "settingsui/settingskit.h"
#include "settingsui/safetycenterstate.h"
#include "settingsui/settingspagestate.h"
#include "uikit/themecolorservice.h"
#include "settings/sitesettingsservice.h"
#include "platform/messagebarhost.h"
#include "uikit/sharedholders.h"
#include "uikit/themenotifier.h"
#include "home/bgtheme.h"
#include "home/homebackgroundnotifier.h"
#include "i18n/navigationstrings.h"
#include "platform/launcher.h"
#include "platform/pingate.h"
#include "platform/securestore.h"
#include "webview/browsersettingsservice.h"

#include <cmath>
#include <QFile>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QNetworkProxy>
#include <QQmlComponent>
#include <QRegularExpression>
#include <QQmlNetworkAccessManagerFactory>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>

#include <QCoroTask>


using namespace corvane;
using namespace corvane::settings;
using namespace corvane::settingsui;

namespace {

// Depth-first search in which from itself can match and the first hit in tree order wins, visible
// or not. It follows visual children, so a popup object is not found here, though its content is
// once it sits in the scene.
QQuickItem *findItem(QQuickItem *from, QLatin1StringView name)
{
    // Callers may pass the result of a failed cast or lookup; that reads as "not found", which
    // lets retry macros try again.
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Every item of that name under from, in tree order.
void findAll(QQuickItem *from, QLatin1StringView name, QList<QQuickItem *> &out)
{
    if (!from)
        return;
    // A match does not end the descent, so matches nested in a match are counted too. The list is
    // only appended to, which is why callers clear it before each retry.
    if (from->objectName() == name)
        out.append(from);
    for (QQuickItem *child : from->childItems())
        findAll(child, name, out);
}

// True when the item and all its ancestors are visible and none is fully transparent. The climb is
// needed for opacity, since an item reports its own value and not its parents'. Null gives false
// because the loop is not entered.
bool shown(QQuickItem *item)
{
    for (QQuickItem *it = item; it; it = it->parentItem()) {
        if (!it->isVisible() || it->opacity() == 0)
            return false;
    }
    return item != nullptr;
}

// The window: the settings hub as the first page of the app's navigator.
const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Controls
import Corvane.Platform
ApplicationWindow {
    width: 1000; height: 1600; visible: true
    function pushPage(url, properties) { return stack.push(url, properties) }
    StackView {
        id: stack
        objectName: "navigator"
        anchors.fill: parent
        initialItem: "qrc:/Corvane/Settings/qml/SettingsPage.qml"
    }
    Connections {
        target: AppNavigator
        function onPushRequested(page, properties) { stack.push(page, properties) }
        function onPopRequested() { if (stack.depth > 1) stack.pop() }
    }
}
)";


} // namespace

// The settings screens under the test display, over fakes of their neighbours.
class SettingsPagesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase() once, and init() and cleanup() around every test function and
    // again for each of its data rows. A slot named like a test with _data appended supplies that
    // test's rows.
    void initTestCase();
    void init();
    void cleanup();
    void everyPageLoads_data();
    void everyPageLoads();
    void hubSearchOpensPage_data();
    void hubSearchOpensPage();
    void addressesOpenInBrowserPage_data();
    void addressesOpenInBrowserPage();
    void httpsOnlyRaisesScore();
    void safeBrowsingCountsForNothing();
    void passwordImportShowsProgressAndCancels();
    void auditFollowsBlocks();
    void cleanupSliderEnds_data();
    void cleanupSliderEnds();
    void visitAge();
    void prefSwitchFollowsRecord_data();
    void prefSwitchFollowsRecord();
    void colourSheet();
    void customEngineChecks_data();
    void customEngineChecks();
    void removingChosenEngineFallsBack();
    void notificationsStayOff();
    void permissionRequestOpensSystemSettings_data();
    void permissionRequestOpensSystemSettings();
    void privateIntroShowsOnce();
    void privateIntroDragsBetweenItsLimits_data();
    void privateIntroDragsBetweenItsLimits();
    void backupFlows_data();
    void backupFlows();
    void fileTooLargeIsRefused_data();
    void fileTooLargeIsRefused();
    void aRunningRestoreIsStoppedByItsPage_data();
    void aRunningRestoreIsStoppedByItsPage();
    void backupWarnsOfPlainPasswords_data();
    void backupWarnsOfPlainPasswords();
    void protectedFlowsAskOnce();
    void settingsImportReloadsRecord();
    void hubClearsBrowsingData_data();
    void hubClearsBrowsingData();
    void viewsReachTheTableOfTheirEngine();
    void appearanceTileReadsTheModeOnReturn();
    void productCardWordMarkBesideTheLogo();
    void productCardNamesTheProgramAndItsSystem();
    void aboutDialogShowsTheBuildAndOpensChannels();
    void colourSheetQuickPressesApplyOnce();
    void customiseHomeTileShowsTheBackground();
    void customiseHomeTileOpensTheSheet();

private:
    // Starts at the scene's root, so it also reaches content in the window's overlay and pages
    // covered by another one. With two items of one name, the first in tree order is returned.
    QQuickItem *item(const char *name) const { return findItem(m_window->contentItem(), QLatin1StringView(name)); }
    QQuickItem *stack() const { return item("navigator"); }
    QQuickItem *top() const { return qvariant_cast<QQuickItem *>(stack()->property("currentItem")); }
    // Counts the hub as 1, so a single opened page makes 2.
    int depth() const { return stack()->property("depth").toInt(); }
    QQuickItem *push(const QString &page, const QVariantMap &properties = {});
    void click(QQuickItem *target);

    // Declared ahead of the objects built over it; members are destroyed in reverse order, so the
    // store goes last among them even if cleanup() did not run.
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<settingsuitest::Neighbours> m_neighbours;
    // What the hub and the safety centre clear, and the times the hub asked to be the default browser.
    std::unique_ptr<browser::BrowsingLibrary> m_library;
    std::unique_ptr<webview::BrowserSettingsService> m_browserSettings;
    // The ad filter the ad-block page shows, over this test's settings, fetching nothing.
    std::unique_ptr<filtering::AdFilterService> m_adFilters;
    int m_defaultBrowserAsks = 0;
    // The engine keeps a bare pointer to this factory and does not own it. As a plain member it
    // outlasts the engine of each test.
    settingsuitest::LocalOnlyNetwork m_network;
    std::unique_ptr<QQmlEngine> m_engine;
    // Owns the window made from kWindow. m_window below points at the same object and is valid
    // from init() until cleanup() resets this one.
    std::unique_ptr<QObject> m_root;
    QQuickWindow *m_window = nullptr;
};

void SettingsPagesTest::initTestCase()
{
    // Fixed to English because some expectations are literal, such as "2mo ago" and "History,
    // Bookmarks".
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en")));
    uikit::PlatformGlyphs::loadFonts();
}

void SettingsPagesTest::init()
{
    // A page that fails to build, or a binding that throws, fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(
        "TypeError|ReferenceError|not ready|unavailable|Invalid property|Cannot instantiate|Unable to assign|is not a function")));
    m_prefs = std::make_unique<platform::PrefsStore>();
    // The new store becomes the current one before BrowserPrefs is initialized again. BrowserPrefs
    // outlives a test, and the tests look for what it writes in this test's store.
    platform::PrefsStore::setInstance(m_prefs.get());
    BrowserPrefs::instance().initialize();
    m_clock = std::make_unique<platform::FakeClock>();
    // Installed before the fakes and pages are built, so code that asks the clock gets the time
    // the test sets. FakeSensitiveCheck measures its 60 s on it.
    platform::Clock::setInstance(m_clock.get());
    // Has to precede the window: the hub is the navigator's first page and is built together with
    // it.
    m_neighbours = std::make_unique<settingsuitest::Neighbours>();
    m_library = std::make_unique<browser::BrowsingLibrary>(*m_prefs);
    m_browserSettings = std::make_unique<webview::BrowserSettingsService>(*m_prefs);
    m_adFilters = std::make_unique<filtering::AdFilterService>(testsupport::quietHttp());
    m_defaultBrowserAsks = 0;
    m_engine = std::make_unique<QQmlEngine>();
    // Must be set before the engine does any work, as it takes effect for network managers the
    // engine creates afterwards.
    m_engine->setNetworkAccessManagerFactory(&m_network);
    testsupport::attachProgramSiteIcons(*m_engine);
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    testsupport::attachPosterBackgrounds(*m_engine);
    testsupport::attachQuietDesktop(*m_engine, {});
    filtering::attachAdFilters(*m_engine, {.filters = *m_adFilters});
    // The table of what the views act on is attached before any component is created, because the
    // hub is created along with the window. There is no device authentication here, hence the null
    // localAuth.
    settingsui::attachViews(*m_engine, {.library = *m_library,
                                        .requestDefaultBrowser = [this]() -> QCoro::Task<> {
                                            ++m_defaultBrowserAsks;
                                            co_return;
                                        },
                                        .localAuth = []() -> platform::LocalAuth * { return nullptr; },
                                        .pinGate = []() -> platform::PinGate & { return testsupport::quietPins(); },
                                        .browserSettings = *m_browserSettings});
    // Local to init(): the created window does not need the component afterwards. The URL gives
    // the inline source a name in error texts and a base for relative paths.
    QQmlComponent component(m_engine.get());
    component.setData(kWindow, QUrl(QStringLiteral("qrc:/settingstest.qml")));
    m_root.reset(component.create());
    // A window that did not build ends init() with the component's own errors, before anything
    // dereferences m_window.
    QVERIFY2(m_root, qPrintable(component.errorString()));
    m_window = qobject_cast<QQuickWindow *>(m_root.get());
    // Mouse events sent by coordinates need a window that is really on the display.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Keys reach a field only in the active window.
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window, 20000));
    // Each test may assume that the hub is the current page. The wait is generous because the
    // first load can be slow.
    QTRY_VERIFY_WITH_TIMEOUT(top() && top()->objectName() == QLatin1StringView("settingsPage"), 20000);
}

void SettingsPagesTest::cleanup()
{
    // QML objects go before their engine, and the engine before the services its tables refer to.
    // Turned round, a binding or destructor could still reach a deleted service.
    m_root.reset();
    m_engine.reset();
    m_adFilters.reset();
    m_library.reset();
    m_neighbours.reset();
    // The instance pointer is cleared before its object is deleted, so nothing can fetch a
    // dangling clock; the store below gets the same order.
    platform::Clock::setInstance(nullptr);
    m_clock.reset();
    platform::PrefsStore::setInstance(nullptr);
    m_prefs.reset();
}

QQuickItem *SettingsPagesTest::push(const QString &page, const QVariantMap &properties)
{
    // Untyped parameters and results of a QML function travel as QVariant, so the URL and the map
    // are wrapped and the page unwrapped. The result is null if nothing was pushed, which callers
    // check.
    QVariant pushed;
    QMetaObject::invokeMethod(m_root.get(), "pushPage", Q_RETURN_ARG(QVariant, pushed),
                              Q_ARG(QVariant, QVariant::fromValue(SettingsKit::pageUrl(page))),
                              Q_ARG(QVariant, QVariant::fromValue(properties)));
    return qvariant_cast<QQuickItem *>(pushed);
}

void SettingsPagesTest::click(QQuickItem *target)
{
    // A failed check here leaves this helper only. The test is marked as failed, but its caller
    // runs on.
    QVERIFY(target);
    // The centre is mapped to scene coordinates, which are those of the window, so the click lands
    // right however deeply the item is nested. An item scrolled out of view would not be hit.
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
}

void SettingsPagesTest::everyPageLoads_data()
{
    QTest::addColumn<QString>("page");
    // One row per page, so a failure names the page and each load starts from a fresh hub. A new
    // page is covered by adding its name.
    for (const char *page : {"SettingsPage", "AppearancePage", "SafetyCenterPage", "SiteSettingsPage", "SiteDetailPage",
                             "NotificationsPage", "SearchSettingsPage", "ListenInBackgroundPage", "VideoOptionsSettingsPage",
                             "ShowVideoToolbarPage", "ShowVideoMenuPage", "YouTubeOptionPage", "YouTubeQualityPage",
                             "DisplaySettingsPage", "ForceDarkSettingsPage", "DownloadsSettingsPage", "NavigationSettingsPage",
                             "ToolbarSettingsPage", "PasswordsSettingsPage", "BackupDataSettingsPage",
                             "LinksAndUrlsSettingsPage", "SupportRequestPage"})
        QTest::addRow("%s", page) << QString::fromLatin1(page);
}

void SettingsPagesTest::everyPageLoads()
{
    QFETCH(QString, page);
    QVariantMap properties;
    // Pages that take input get it as initial properties: the detail page its host, and two others
    // the hub's own state object so they work on the same one.
    if (page == QLatin1StringView("SiteDetailPage"))
        properties.insert(QStringLiteral("host"), QStringLiteral("example.com"));
    if (page == QLatin1StringView("NavigationSettingsPage") || page == QLatin1StringView("DownloadsSettingsPage"))
        properties.insert(QStringLiteral("hub"), top()->property("hub"));
    QQuickItem *pushed = push(page, properties);
    QVERIFY2(pushed, qPrintable(page));
    // The pushed page is the navigator's current item at once, while being shown is polled, since
    // a page can be hidden or transparent while it is brought in. Warnings that match the pattern
    // in init() also fail the row.
    QCOMPARE(top(), pushed);
    QTRY_VERIFY(shown(pushed));
}

// The first search result opens its screen on the hub's navigator.
void SettingsPagesTest::hubSearchOpensPage_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("page");
    // The query is what a user types; page is the objectName of the screen that the first result
    // must open.
    QTest::addRow("contrast") << QStringLiteral("contrast") << QStringLiteral("appearancePage");
    QTest::addRow("ad block") << QStringLiteral("ad block") << QStringLiteral("adBlockSettingsPage");
    QTest::addRow("safety center") << QStringLiteral("safety center") << QStringLiteral("safetyCenterPage");
}

void SettingsPagesTest::hubSearchOpensPage()
{
    QFETCH(QString, query);
    QFETCH(QString, page);
    QQuickItem *field = item("settingsSearchField");
    click(field);
    // Key events go to the item with focus, so typing waits until the click has given it to the
    // field.
    QTRY_VERIFY(field->hasActiveFocus());
    for (const QChar c : query)
        QTest::keyClick(m_window, c.toLatin1());
    QObject *hub = top()->property("hub").value<QObject *>();
    QTRY_COMPARE(hub->property("query").toString(), query);
    // The expected count is taken from the state object, and the rows on screen must match it. The
    // bounds keep an empty list from passing and hold the list to eight.
    const int expected = hub->property("results").toList().size();
    QVERIFY(expected > 0 && expected <= 8);
    // Rows of the earlier, shorter queries go first.
    QList<QQuickItem *> results;
    // Each try first carries out pending deferred deletions, then empties the list and counts
    // afresh. Typing "contrast" passes through "c", "co" and so on, and rows made for those may
    // still be waiting for deletion.
    QTRY_VERIFY((QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete), results.clear(),
                 findAll(m_window->contentItem(), QLatin1StringView("settingsSearchResult"), results), results.size() == expected));
    // Raised as a signal and not as a mouse click, so the row's place on screen does not matter.
    // The same approach is used for most tiles and buttons here.
    QVERIFY(QMetaObject::invokeMethod(results.first(), "clicked"));
    QTRY_COMPARE(top()->objectName(), page);
    // The hub plus one page: choosing a result must not push its screen twice.
    QCOMPARE(depth(), 2);
    // Its back action returns to the hub.
    QMetaObject::invokeMethod(top(), "closeRequested");
    QTRY_COMPARE(top()->objectName(), QStringLiteral("settingsPage"));
}

// Addresses the hub opens go to a browser page in an ordinary tab; other addresses open nothing.
void SettingsPagesTest::addressesOpenInBrowserPage_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    // The address is left empty because the test works it out from the language. Rows with the
    // source "extensions" give the address that the extensions screen answers with.
    QTest::addRow("privacy policy") << QStringLiteral("privacy") << QString() << true;
    QTest::addRow("extensions: https") << QStringLiteral("extensions") << QStringLiteral("https://example.org/help") << true;
    QTest::addRow("extensions: file") << QStringLiteral("extensions") << QStringLiteral("file:///tmp/a.html") << true;
    // A scheme that must not reach a browser page; the next row covers a screen that closes
    // without an address.
    QTest::addRow("extensions: popup") << QStringLiteral("extensions") << QStringLiteral("corvane-popup://abcdef") << false;
    QTest::addRow("extensions: nothing") << QStringLiteral("extensions") << QString() << false;
}

void SettingsPagesTest::addressesOpenInBrowserPage()
{
    QFETCH(QString, source);
    QFETCH(QString, address);
    QFETCH(bool, opens);
    // Declared before the scope guard, so the folder with the stub is deleted after the session
    // has its earlier page back.
    QTemporaryDir dir;
    QFile stub(dir.filePath(QStringLiteral("StubBrowserPage.qml")));
    QVERIFY(stub.open(QIODevice::WriteOnly));
    // The stub stands in for the browser page and declares just what is exchanged with it: the
    // address, the private flag and the signal by which it asks to leave.
    stub.write("import QtQuick\nItem { objectName: \"stubBrowser\"; property string initialUrl; property bool isPrivate: false; signal leaveRequested() }\n");
    stub.close();
    auto &session = navigation::BrowserSession::instance();
    // The session is process-wide. The guard below restores its page on every way out, including a
    // failed check, which returns early.
    const QUrl previous = session.pageView();
    session.setPageView(QUrl::fromLocalFile(stub.fileName()));
    const auto restore = qScopeGuard([&] { session.setPageView(previous); });

    QObject *hub = top()->property("hub").value<QObject *>();
    QVERIFY(hub);
    if (source == QLatin1StringView("privacy")) {
        // The address is asked of the same function for "en", the language set in initTestCase(),
        // so the test does not repeat it.
        address = SettingsPageState::privacyPageUrl(QStringLiteral("en")).toString();
        QVERIFY(QMetaObject::invokeMethod(item("privacyTile"), "clicked"));
    } else {
        // An empty address becomes an invalid QVariant, which is what FakeScreens answers when
        // nothing was chosen.
        m_neighbours->screens.answer = address.isEmpty() ? QVariant() : QVariant(address);
        QMetaObject::invokeMethod(hub, "openExtensionsSettings");
    }
    if (!opens) {
        // To show that nothing opens, the test waits until the screen was asked for, lets pending
        // events run and then finds the hub alone. Checking the depth straight away could pass
        // before a page had its chance to appear.
        QTRY_VERIFY(!m_neighbours->screens.opened.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(depth(), 1);
        return;
    }
    QTRY_COMPARE(top()->objectName(), QStringLiteral("stubBrowser"));
    QCOMPARE(top()->property("initialUrl").toString(), address);
    // An ordinary tab is asked for explicitly; the private flag must arrive as false.
    QCOMPARE(top()->property("isPrivate").toBool(), false);
    // The browser page leaving brings the hub back.
    QMetaObject::invokeMethod(top(), "leaveRequested");
    QTRY_COMPARE(top()->objectName(), QStringLiteral("settingsPage"));
}

void SettingsPagesTest::httpsOnlyRaisesScore()
{
    QQuickItem *page = push(QStringLiteral("SafetyCenterPage"));
    QVERIFY(page);
    QObject *safety = page->property("state").value<QObject *>();
    // The state fills in its values after the page is built, so a score read earlier would not be
    // a usable starting point.
    QTRY_VERIFY(!safety->property("loading").toBool());
    // Precondition: with the switch already on, turning it on would add no point and the
    // comparison below would mean nothing.
    QVERIFY(!safety->property("httpsOnly").toBool());
    const int before = safety->property("score").toInt();
    QMetaObject::invokeMethod(safety, "setHttpsOnly", Q_ARG(bool, true));
    // Worth exactly one point, and at once. The next check makes sure the number on the page
    // follows the state.
    QCOMPARE(safety->property("score").toInt(), before + 1);
    QCOMPARE(findItem(page, QLatin1StringView("scoreNumber"))->property("text").toString(), QString::number(before + 1));
    QVERIFY(BrowserPrefs::instance().httpsOnly());
    // Looks into the stored text as well, because the running value could be right without having
    // been written.
    QCOMPARE(m_prefs->getString(BrowserPrefs::recordKey()).value_or(QString()).contains(QLatin1StringView("\"httpsOnly\":true")), true);
    // The record is the one place the switch lives; the older key beside it is not written.
    QCOMPARE(m_prefs->contains(BrowserPrefs::legacyHttpsOnlyKey()), false);
}

// Nothing here checks pages against a list of dangerous sites: the switch says so, and the score
// neither rises nor falls with it.
void SettingsPagesTest::safeBrowsingCountsForNothing()
{
    QQuickItem *page = push(QStringLiteral("SafetyCenterPage"));
    QVERIFY(page);
    QObject *safety = page->property("state").value<QObject *>();
    QTRY_VERIFY(!safety->property("loading").toBool());
    // The total is pinned, so a switch that began or ceased to count would show up here even if
    // the score stayed level.
    QCOMPARE(safety->property("scoreTotal").toInt(), 12);
    const bool was = safety->property("safeBrowsing").toBool();
    const int before = safety->property("score").toInt();
    // Flips the switch and flips it back, so the preference ends where it began. The score is
    // compared after both steps, which covers a rise as well as a fall.
    for (const bool on : {!was, was}) {
        QMetaObject::invokeMethod(safety, "setPref", Q_ARG(QString, QStringLiteral("safeBrowsing")), Q_ARG(bool, on));
        QCOMPARE(safety->property("safeBrowsing").toBool(), on);
        QCOMPARE(safety->property("score").toInt(), before);
    }
    QQuickItem *row = findItem(page, QLatin1StringView("safeBrowsingSwitch"));
    QVERIFY(row);
    const QString said = row->property("description").toString();
    // The row has to show the catalogue's description, and that text must not promise warnings.
    QCOMPARE(said, i18n::catalogText(QStringLiteral("settings"), QStringLiteral("safety_safe_browsing_desc")));
    QVERIFY2(!said.contains(QStringLiteral("Warns")), qPrintable(said));
}

void SettingsPagesTest::auditFollowsBlocks()
{
    auto &audit = SafetyAuditService::instance();
    // Counts live in a process-wide service; without the reset, blocks from an earlier test would
    // be part of the total.
    audit.reset();
    QQuickItem *page = push(QStringLiteral("SafetyCenterPage"));
    QVERIFY(page);
    QQuickItem *total = nullptr;
    // The lookup sits inside the retry, so it is repeated until the item exists and reads "0". The
    // pointer it leaves behind is used again below.
    QTRY_VERIFY((total = findItem(page, QLatin1StringView("auditTotal"))) && total->property("text").toString() == u"0");
    audit.recordBlock(SafetyAuditCategory::Ads, QStringLiteral("ads.example.net"));
    // The same host under a second category: the total counts blocks and becomes 2, while the host
    // list names a host once and stays at 1.
    audit.recordBlock(SafetyAuditCategory::Trackers, QStringLiteral("ads.example.net"));
    QTRY_COMPARE(total->property("text").toString(), QStringLiteral("2"));
    QList<QQuickItem *> hosts;
    QTRY_VERIFY((hosts.clear(), findAll(page, QLatin1StringView("auditHost"), hosts), hosts.size() == 1));
    audit.reset();
}

void SettingsPagesTest::cleanupSliderEnds_data()
{
    QTest::addColumn<double>("at");
    QTest::addColumn<int>("days");
    // The two ends of the slider's range, 364 and 7 days.
    QTest::addRow("right end") << 1.0 << 364;
    QTest::addRow("left end") << 0.0 << 7;
}

void SettingsPagesTest::cleanupSliderEnds()
{
    QFETCH(double, at);
    QFETCH(int, days);
    // Starts between the ends, so both rows have to change the value; starting at 7 or 364 would
    // let one row pass without a click taking effect.
    SiteSettingsService::instance().setAutoCleanupDays(60);
    QQuickItem *page = push(QStringLiteral("SiteSettingsPage"));
    QVERIFY(page);
    QQuickItem *slider = nullptr;
    QTRY_VERIFY((slider = findItem(page, QLatin1StringView("cleanupSlider"))) && shown(slider));
    // Two pixels inside the track, because a click exactly on the edge can miss the item. Even
    // there the value has to come out as the end itself.
    const QPointF point = slider->mapToScene(QPointF(at > 0.5 ? slider->width() - 2 : 2, slider->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, point.toPoint());
    QTRY_COMPARE(SiteSettingsService::instance().autoCleanupDays(), days);
    // The new number must be in the stored record too, and then in the label on the page.
    QVERIFY(m_prefs->getString(SiteSettingsService::recordKey()).value_or(QString()).contains(QString::number(days)));
    QTRY_VERIFY(findItem(page, QLatin1StringView("cleanupDays"))->property("text").toString().contains(QString::number(days)));
}

void SettingsPagesTest::visitAge()
{
    auto &sites = SiteSettingsService::instance();
    // Site data is held by a process-wide service, so it is cleared before and after.
    sites.clearAll();
    // A fixed time makes the age independent of the day the test runs.
    m_clock->setWallTime(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
    sites.noteVisit(QStringLiteral("old.example"));
    sites.setPermission(QStringLiteral("old.example"), SiteCapability::Camera, SitePermissionState::Block);
    // 61 days are 5,270,400,000 ms, more than a 32-bit int holds, hence the LL on the first
    // factor. That age is past two months of 30 days and short of three, so the line reads "2mo
    // ago".
    m_clock->advance(61LL * 24 * 3600 * 1000);
    QQuickItem *page = push(QStringLiteral("SiteDetailPage"), {{QStringLiteral("host"), QStringLiteral("old.example")}});
    QVERIFY(page);
    QQuickItem *line = nullptr;
    QTRY_VERIFY(line = findItem(page, QLatin1StringView("visitLine")));
    QVERIFY2(line->property("text").toString().contains(QLatin1StringView("2mo ago")), qPrintable(line->property("text").toString()));
    sites.clearAll();
}

// A switch shows the record's value, writes it on a flip and follows changes made elsewhere.
void SettingsPagesTest::prefSwitchFollowsRecord_data()
{
    QTest::addColumn<QString>("setting");
    // The names are both the switch's setting property and the key looked up in the stored record.
    QTest::addRow("doNotTrack") << QStringLiteral("doNotTrack");
    QTest::addRow("blockPopups") << QStringLiteral("blockPopups");
    QTest::addRow("adBlockEnabled") << QStringLiteral("adBlockEnabled");
}

void SettingsPagesTest::prefSwitchFollowsRecord()
{
    QFETCH(QString, setting);
    QQmlComponent component(m_engine.get());
    // The switch is created alone, without a window; its setting is given as an initial property,
    // so it is in place when bindings first run.
    component.setData("import Corvane.Settings\nPrefSwitch { }\n", QUrl(QStringLiteral("qrc:/prefswitchtest.qml")));
    std::unique_ptr<QObject> sw(component.createWithInitialProperties({{QStringLiteral("setting"), setting}}));
    QVERIFY2(sw, qPrintable(component.errorString()));
    const auto key = BrowserPrefs::settingForKey(setting);
    // The lookup gives an optional. An unknown name stops the row here and not at the dereference
    // below.
    QVERIFY(key);
    auto &prefs = BrowserPrefs::instance();
    // Taken from the preferences and not assumed, so the row works whichever way the setting
    // starts.
    const bool start = prefs.value(*key).toBool();
    QCOMPARE(sw->property("isOn").toBool(), start);
    const QString recordBefore = m_prefs->getString(BrowserPrefs::recordKey()).value_or(QString());
    // A flip of its switch.
    QMetaObject::invokeMethod(sw.get(), "toggled", Q_ARG(bool, !start));
    QTRY_COMPARE(prefs.value(*key).toBool(), !start);
    const QString recordAfter = m_prefs->getString(BrowserPrefs::recordKey()).value_or(QString());
    QVERIFY(recordAfter != recordBefore);
    // The record is JSON without spaces. For doNotTrack that starts as false, this looks for
    // "doNotTrack":true.
    QVERIFY(recordAfter.contains(QStringLiteral("\"%1\":%2").arg(setting, !start ? u"true" : u"false")));
    // Changed elsewhere.
    prefs.set(*key, start);
    QTRY_COMPARE(sw->property("isOn").toBool(), start);
}

void SettingsPagesTest::colourSheet()
{
    ThemeColorSheetState sheet;
    // Red 30, green 136, blue 229. Brightness is 229/255, shown as 90%; saturation is (229 -
    // 30)/229, about 0.87; hue is 60 × (4 + (30 - 136)/199), about 208 degrees.
    sheet.readHex(QStringLiteral("1E88E5"));
    QCOMPARE(std::lround(sheet.hue()), 208L);
    QCOMPARE(std::lround(sheet.saturation() * 100), 87L);
    QCOMPARE(sheet.brightnessLabel(), QStringLiteral("90%"));
    // Hue 90 lies midway between yellow and green, so green is full, red is half (127.5, rounded
    // to 80 in hex) and blue is zero: 80FF00. The comparison ignores letter case and the leading
    // #.
    sheet.setCustomHsv({90, 1, 1, 1});
    QCOMPARE(sheet.hexText().toUpper().remove(u'#'), QStringLiteral("80FF00"));
    // Two quick presses apply once.
    QSignalSpy applied(&uikit::ThemeColorService::instance(), &uikit::ThemeColorService::changed);
    sheet.applyCustomColor();
    sheet.applyCustomColor();
    QCOMPARE(applied.size(), 1);
    // The third column begins at a width of exactly 600; both sides of the step are checked.
    QCOMPARE(ThemeColorSheetState::gridColumns(599), 2);
    QCOMPARE(ThemeColorSheetState::gridColumns(600), 3);
    // The accent is process-wide and would otherwise colour later tests.
    uikit::ThemeColorService::instance().reset();
}

void SettingsPagesTest::customEngineChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("error"); // catalog key, empty when saved
    // A name of blanks counts as empty. Errors are written as catalogue and key with a slash
    // between them, and the test splits them there.
    QTest::addRow("empty name") << QStringLiteral("  ") << QStringLiteral("https://s.example/?q=%s") << QStringLiteral("search_engine/engine_url_hint");
    QTest::addRow("empty url") << QStringLiteral("Mine") << QString() << QStringLiteral("search_engine/engine_url_hint");
    // The doubled percent sign is for addRow(), which takes a printf-style format; the row is
    // called "no %s". This address lacks the mark that the search words replace.
    QTest::addRow("no %%s") << QStringLiteral("Mine") << QStringLiteral("https://s.example/?q=") << QStringLiteral("search_engine/engine_url_invalid");
    // Holds the %s mark, so what is refused here is the scheme. The file row below checks the same
    // for local files.
    QTest::addRow("not http") << QStringLiteral("Mine") << QStringLiteral("javascript:alert(%s)") << QStringLiteral("browser_extra/adblock_invalid_url");
    QTest::addRow("file") << QStringLiteral("Mine") << QStringLiteral("file:///etc/%s") << QStringLiteral("browser_extra/adblock_invalid_url");
    // Names are compared without regard to case, against the built-in engines here and the user's
    // own in the next row.
    QTest::addRow("built-in name, other case") << QStringLiteral("gOOgle") << QStringLiteral("https://s.example/?q=%s") << QStringLiteral("search_engine/engine_exists");
    QTest::addRow("custom name, other case") << QStringLiteral("MY ENGINE") << QStringLiteral("https://s.example/?q=%s") << QStringLiteral("search_engine/engine_exists");
    // The blanks around the name and the exclamation mark are there to show how the name is
    // trimmed and how the id is formed.
    QTest::addRow("saved") << QStringLiteral(" New Search! ") << QStringLiteral("https://n.example/?q=%s") << QString();
}

void SettingsPagesTest::customEngineChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, url);
    QFETCH(QString, error);
    // One engine exists from the start, so a refusal must leave the size at 1 and a save must make
    // it 2.
    m_neighbours->customEngines.list = {{QStringLiteral("custom_my_engine_1"), QStringLiteral("My Engine"),
                                         QStringLiteral("https://m.example/?q=%s"), std::nullopt}};
    // The new id ends in the current time in milliseconds, so the clock is set to a known value.
    m_clock->setWallTime(QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC));
    SearchSettingsState state(&m_neighbours->customEngines);
    const QString answer = state.saveEngine(name, url, QString());
    if (!error.isEmpty()) {
        // "search_engine/engine_exists" splits into the catalogue "search_engine" and the key
        // "engine_exists"; the answer must be that translated text.
        const QStringList parts = error.split(u'/');
        QCOMPARE(answer, SettingsKit::text(parts[0].toLatin1().constData(), parts[1].toLatin1().constData()));
        QCOMPARE(m_neighbours->customEngines.list.size(), 1);
        return;
    }
    // An empty answer means the engine was saved.
    QCOMPARE(answer, QString());
    QCOMPARE(m_neighbours->customEngines.list.size(), 2);
    const CustomEngineEntry &added = m_neighbours->customEngines.list.last();
    // The trimmed name "New Search!" is lowercased and its blank and exclamation mark each become
    // an underscore, giving "new_search_". A further underscore joins the time, hence the double
    // one.
    QCOMPARE(added.id, QStringLiteral("custom_new_search__1700000000123"));
    QCOMPARE(added.name, QStringLiteral("New Search!"));
}

void SettingsPagesTest::removingChosenEngineFallsBack()
{
    // Written straight into the fake, before the state is built over it.
    m_neighbours->customEngines.list = {{QStringLiteral("custom_mine_5"), QStringLiteral("Mine"),
                                         QStringLiteral("https://m.example/?q=%s"), std::nullopt}};
    SearchSettingsState state(&m_neighbours->customEngines);
    state.chooseEngine(QStringLiteral("custom_mine_5"));
    QCOMPARE(BrowserPrefs::instance().searchEngineId(), QStringLiteral("custom_mine_5"));
    // The fake's remove() sets the preference to "google" when the chosen engine goes. The rows
    // built afterwards must mark that engine and no longer list the removed one.
    state.removeEngine(QStringLiteral("custom_mine_5"));
    QVERIFY(state.customEngines().isEmpty());
    QString selected;
    for (const QVariant &row : state.engines()) {
        if (row.toMap().value(QStringLiteral("selected")).toBool())
            selected = row.toMap().value(QStringLiteral("id")).toString();
    }
    QCOMPARE(selected, QStringLiteral("google"));
}

// Coming back to the front re-reads the switch, and that only ever turns it off.
void SettingsPagesTest::notificationsStayOff()
{
    auto &fake = m_neighbours->notifications;
    // Handed to the state directly, so this test alone decides when the app seems to leave and
    // return.
    platform::FakeLifecycle lifecycle;
    NotificationsSettingsState state(&fake, lifecycle);
    state.setSwitch(false);
    QVERIFY(!fake.flag);
    QVERIFY(!state.appEnabled());
    // The two calls play the app going to the back and coming to the front. Events are processed
    // afterwards, so a queued re-read has run before the checks.
    lifecycle.setState(false, true);
    lifecycle.setState(true, false);
    QCoreApplication::processEvents();
    QVERIFY(!fake.flag);
    QVERIFY(!state.appEnabled());
    // The system taking the grant away turns it off; giving it back does not turn it on.
    fake.flag = fake.stored = true;
    // The line above set flag and stored together; had stored stayed false, a re-read could turn
    // the switch off by itself and hide the effect of the lost grant.
    fake.granted = false;
    state.refresh();
    QVERIFY(!fake.flag);
    fake.granted = true;
    state.refresh();
    QVERIFY(!fake.flag);
    // Refreshing reads the grant but must not put a permission question to the user.
    QCOMPARE(fake.requests, 0);
}

// While the system blocks notifications, the page's request opens the system's settings; where it
// has none to open, or the request was refused, the hint says where to allow them.
void SettingsPagesTest::permissionRequestOpensSystemSettings_data()
{
    QTest::addColumn<bool>("granted");
    QTest::addColumn<bool>("accepts"); // the permission request's answer
    QTest::addColumn<bool>("settingsPage");
    // Counts attempts to open the system's settings. FakeNotifications counts before it answers,
    // so rows where there is nothing to open still expect 1.
    QTest::addColumn<int>("opened");
    QTest::addColumn<bool>("hint");
    QTest::newRow("granted") << true << true << true << 0 << false;
    QTest::newRow("accepted, settings shown") << false << true << true << 1 << false;
    QTest::newRow("accepted, no settings") << false << true << false << 1 << true;
    // The hint appears although the settings opened, because the request itself was refused.
    QTest::newRow("refused, settings shown") << false << false << true << 1 << true;
    QTest::newRow("refused, no settings") << false << false << false << 1 << true;
}

void SettingsPagesTest::permissionRequestOpensSystemSettings()
{
    QFETCH(bool, granted);
    QFETCH(bool, accepts);
    QFETCH(bool, settingsPage);
    QFETCH(int, opened);
    QFETCH(bool, hint);
    auto &fake = m_neighbours->notifications;
    // Returns the fake to its defaults on any way out, also when a check fails and the function
    // returns early.
    const auto restore = qScopeGuard([&fake] {
        fake.granted = fake.settingsPage = fake.flag = fake.stored = true;
        fake.status = fake.answer = NotificationSwitch::Permission::Granted;
        fake.settingsOpened = fake.requests = 0;
    });
    fake.settingsOpened = 0;
    fake.granted = granted;
    // Denied in all rows, the granted one included; that row differs through granted alone, which
    // is what isOsPermissionGranted() answers.
    fake.status = NotificationSwitch::Permission::Denied;
    fake.answer = accepts ? NotificationSwitch::Permission::Granted : NotificationSwitch::Permission::Denied;
    fake.settingsPage = settingsPage;
    auto &bar = platform::MessageBarHost::instance();
    // The message bar is shared by the whole process. A hint left over from the previous row would
    // otherwise be taken for this one's.
    bar.dismiss();
    platform::FakeLifecycle lifecycle;
    NotificationsSettingsState state(&fake, lifecycle);
    state.setPage(true);
    state.requestPermission();
    // Checked without waiting: the fake answers at once, so the request is over when the call
    // returns, and busy() must already be false again.
    QCOMPARE(fake.settingsOpened, opened);
    QCOMPARE(state.osGranted(), granted);
    QCOMPARE(state.busy(), false);
    const QString text = SettingsKit::text("browser_extra", "notif_os_blocked_hint");
    // The bar has to be showing this very text. Another message, or the right text in a bar no
    // longer shown, counts as no hint.
    QCOMPARE(bar.shown() && bar.text() == text, hint);
}

// The private-tab sheet shows once; closing it by a drag counts as seen.
void SettingsPagesTest::privateIntroShowsOnce()
{
    QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/Corvane/Settings/qml/IncognitoIntroSheet.qml")));
    // A popup opens only when it belongs to a window, and made on its own it has none, so the
    // scene's root is given as its parent at creation.
    std::unique_ptr<QObject> sheet(component.createWithInitialProperties({{QStringLiteral("parent"), QVariant::fromValue(m_window->contentItem())}}));
    QVERIFY2(sheet, qPrintable(component.errorString()));
    QMetaObject::invokeMethod(sheet.get(), "show");
    QTRY_VERIFY(sheet->property("opened").toBool());
    QQuickItem *handle = nullptr;
    // Looked up from the popup's contentItem, since the popup itself is not an item that
    // findItem() could start from.
    QTRY_VERIFY(handle = findItem(qvariant_cast<QQuickItem *>(sheet->property("contentItem")), QLatin1StringView("incognitoHandle")));
    const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    // Down past the sheet's lower limit (from 65 % to below 45 % of the window).
    const int down = int(m_window->contentItem()->height() * 0.3);
    QTest::mousePress(m_window, Qt::LeftButton, {}, from);
    // Moved in steps because a drag is recognised from the movement and not from a jump.
    // Multiplying before dividing makes the last step land exactly on down.
    for (int step = 1; step <= 15; ++step)
        QTest::mouseMove(m_window, from + QPoint(0, down * step / 15));
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, from + QPoint(0, down));
    QTRY_VERIFY(!sheet->property("visible").toBool());
    // The mark is stored by closing through a drag, without a button having been pressed.
    QCOMPARE(m_prefs->getBool(IncognitoIntroState::seenKey()), std::optional<bool>(true));
    QMetaObject::invokeMethod(sheet.get(), "show");
    // Gives a wrongly opened sheet the chance to appear before it is checked that none did.
    QCoreApplication::processEvents();
    QVERIFY(!sheet->property("visible").toBool());
}

void SettingsPagesTest::privateIntroDragsBetweenItsLimits_data()
{
    QTest::addColumn<double>("pull");   // the drag, as a share of the window's height (down positive)
    QTest::addColumn<double>("extent"); // where the sheet stays; 0 when it closes
    // From 65 % the pull would reach 125 %; the sheet must stop at its limit.
    QTest::addRow("up, held at the upper limit") << -0.6 << 0.92;
    QTest::addRow("up a little") << -0.15 << 0.80;
    QTest::addRow("down a little") << 0.1 << 0.55;
    // 65 % less 20 % is exactly the limit, which still keeps the sheet open. The next row ends at
    // 35 % and closes it.
    QTest::addRow("down to the lower limit") << 0.2 << 0.45;
    QTest::addRow("down past the lower limit closes") << 0.3 << 0.0;
}

// The sheet opens at 65 % of the window's height and its handle drags it anywhere between 45 %
// and 92 %; pulled down past 45 % it closes, which counts as seen.
void SettingsPagesTest::privateIntroDragsBetweenItsLimits()
{
    QFETCH(double, pull);
    QFETCH(double, extent);
    // The sheet does not open once it has been marked as seen, and one of the rows ends with that
    // mark.
    m_prefs->remove(IncognitoIntroState::seenKey());
    QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/Corvane/Settings/qml/IncognitoIntroSheet.qml")));
    std::unique_ptr<QObject> sheet(component.createWithInitialProperties({{QStringLiteral("parent"), QVariant::fromValue(m_window->contentItem())}}));
    QVERIFY2(sheet, qPrintable(component.errorString()));
    QVERIFY(QMetaObject::invokeMethod(sheet.get(), "show"));
    QTRY_VERIFY(sheet->property("opened").toBool());
    const double window = m_window->contentItem()->height();
    // Polled until the sheet has its full height, rounded to whole pixels: 1040 for a window 1600
    // high. The drag must start from there for the expected shares to hold.
    QTRY_COMPARE(sheet->property("height").toDouble(), std::round(window * 0.65));
    QQuickItem *handle = nullptr;
    QTRY_VERIFY(handle = findItem(qvariant_cast<QQuickItem *>(sheet->property("contentItem")), QLatin1StringView("incognitoHandle")));
    const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    // Negative for an upward pull, as y grows downwards.
    const int dy = int(std::round(pull * window));
    QTest::mousePress(m_window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 20; ++step)
        QTest::mouseMove(m_window, from + QPoint(0, dy * step / 20));
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, from + QPoint(0, dy));
    // Zero is set as a literal in the closing row, so the exact comparison of doubles holds.
    if (extent == 0) {
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(m_prefs->getBool(IncognitoIntroState::seenKey()), std::optional<bool>(true));
        return;
    }
    // Visibility is checked first: a closed sheet may keep a height that would pass the comparison
    // below. That one allows 3 % of the window, 48 pixels in 1600.
    QVERIFY(sheet->property("visible").toBool());
    // Near where the drag ended (a drag starts a few pixels after the press).
    QVERIFY2(std::abs(sheet->property("height").toDouble() - window * extent) <= window * 0.03,
             qPrintable(QStringLiteral("%1 of %2").arg(sheet->property("height").toDouble()).arg(window)));
    // Closed again before the sheet object is destroyed at the end of the test. This also shows
    // that a dragged sheet closes normally.
    QVERIFY(QMetaObject::invokeMethod(sheet.get(), "close"));
    QTRY_VERIFY(!sheet->property("visible").toBool());
}

namespace {

// Looks up the expected text in the catalogue, with its parameters filled in, so the tests compare
// what the user reads and stay valid when the wording changes.
QString dt(const char *key, const i18n::Params &params = {})
{
    return i18n::catalogText(QStringLiteral("data_transfer"), QString::fromLatin1(key), params);
}

// Answers every question of a flow as the page would: a format, a delivery, the restore confirmation.
void answerAll(DataTransferFlows &flows, const QString &format, const QString &delivery)
{
    // Queued, so the answer arrives from the event loop and not from within the emit, when the
    // flow has yet to reach its wait. The texts are captured by value because answerAll() returns
    // first; with flows as receiver, the connections end with it.
    QObject::connect(
        &flows, &DataTransferFlows::formatRequested, &flows, [&flows, format] { flows.answerFormat(format); }, Qt::QueuedConnection);
    QObject::connect(
        &flows, &DataTransferFlows::deliveryRequested, &flows, [&flows, delivery] { flows.answerDelivery(delivery); }, Qt::QueuedConnection);
    QObject::connect(
        &flows, &DataTransferFlows::restoreConfirmRequested, &flows, [&flows] { flows.answerRestore(true); }, Qt::QueuedConnection);
}

} // namespace

// The backup rows' flows against a fake data service: the message each ends with.
void SettingsPagesTest::backupFlows_data()
{
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QStringList>("messages");
    // FakeDataTransfer says by default that there are no saved logins, so the export ends before a
    // format is asked for.
    QTest::addRow("nothing to export") << QStringLiteral("exportPasswords") << QStringList{dt("dt_nothing_to_export")};
    QTest::addRow("password import counts")
        << QStringLiteral("importPasswords")
        << QStringList{dt("dt_import_result", {{QStringLiteral("added"), QStringLiteral("3")}, {QStringLiteral("updated"), QStringLiteral("1")}, {QStringLiteral("skipped"), QStringLiteral("2")}})};
    QTest::addRow("history import count") << QStringLiteral("importHistory") << QStringList{dt("dt_history_imported", {{QStringLiteral("n"), QStringLiteral("5")}})};
    QTest::addRow("restore lists its parts")
        << QStringLiteral("restoreBackup")
        << QStringList{dt("dt_backup_restored", {{QStringLiteral("parts"), QStringLiteral("History, Bookmarks")}})};
    QTest::addRow("restore says how many bookmarks the full list left out")
        << QStringLiteral("restoreBookmarksCut")
        << QStringList{dt("dt_backup_restored", {{QStringLiteral("parts"), QStringLiteral("History, Bookmarks")}}),
                       QStringLiteral("15 bookmarks left out: the bookmark list is full")};
    // Two messages in this order: first the parts restored, then the notice that follows imported
    // settings.
    QTest::addRow("restore with settings asks for a restart")
        << QStringLiteral("restoreSettings")
        << QStringList{dt("dt_backup_restored", {{QStringLiteral("parts"), dt("dt_settings_header")}}), dt("dt_settings_imported")};
    // Without a finished part the plain cancel message is enough; the next row has two finished
    // parts and must name them.
    QTest::addRow("restore stopped before any part was applied") << QStringLiteral("restoreStopped") << QStringList{dt("dt_import_cancelled")};
    QTest::addRow("restore stopped after the history and the bookmarks")
        << QStringLiteral("restoreStoppedLate")
        << QStringList{dt("dt_restore_cancelled", {{QStringLiteral("parts"), QStringLiteral("History, Bookmarks")}})};
    QTest::addRow("unreadable file") << QStringLiteral("unreadable") << QStringList{dt("dt_import_failed")};
    QTest::addRow("backup saved") << QStringLiteral("createBackup") << QStringList{dt("dt_saved_to", {{QStringLiteral("path"), QStringLiteral("/tmp/b.zip")}})};
}

void SettingsPagesTest::backupFlows()
{
    QFETCH(QString, flow);
    QFETCH(QStringList, messages);
    auto &fake = m_neighbours->dataTransfer;
    fake.picked = PickedImportFile{QStringLiteral("in.json"), QByteArrayLiteral("[]")};
    // In the order added, updated, skipped. The numbers differ, so a mix-up would show in the
    // message.
    fake.passwordSummary = {3, 1, 2};
    fake.historyAdded = 5;
    fake.savedPath = QStringLiteral("/tmp/b.zip");
    DataTransferFlows flows(&fake, &m_neighbours->sensitiveCheck);
    answerAll(flows, QStringLiteral("csv"), QStringLiteral("save"));
    // Attached before the flow starts, so a message shown during the call itself is caught.
    QSignalSpy shown(&flows, &DataTransferFlows::messageShown);
    if (flow == QLatin1StringView("restoreBackup") || flow == QLatin1StringView("restoreBookmarksCut")) {
        fake.restore.historyRestored = fake.restore.bookmarksRestored = true;
        // Fifteen bookmarks left out add a second message, while zero must add none.
        fake.restore.bookmarksLeftOut = flow == QLatin1StringView("restoreBookmarksCut") ? 15 : 0;
        flows.restoreBackup();
    } else if (flow == QLatin1StringView("restoreSettings")) {
        fake.restore.settingsRestored = true;
        flows.restoreBackup();
    } else if (flow.startsWith(QLatin1StringView("restoreStopped"))) {
        fake.restore.cancelled = true;
        // The row name decides: "restoreStopped" ends with no part applied, "restoreStoppedLate"
        // with both.
        fake.restore.historyRestored = fake.restore.bookmarksRestored = flow.endsWith(QLatin1StringView("Late"));
        flows.restoreBackup();
    } else if (flow == QLatin1StringView("unreadable")) {
        fake.unreadable = true;
        flows.importHistory();
    } else {
        // For the remaining rows the flow's name is the method's name, called through the
        // meta-object. A name that cannot be called without arguments fails the row here.
        QVERIFY(QMetaObject::invokeMethod(&flows, flow.toLatin1().constData()));
    }
    // The number of messages is settled first, so the loop below cannot read past the end of the
    // spy.
    QTRY_COMPARE(shown.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i)
        QCOMPARE(shown.at(i).at(0).toString(), messages.at(i));
    if (flow == QLatin1StringView("createBackup")) {
        QCOMPARE(fake.saved.size(), 1);
        // The date is the one FakeDataTransfer::dateStamp() gives, whatever the clock says.
        QCOMPARE(fake.saved.first().first, QStringLiteral("corvane_backup_2025-03-07.zip"));
    }
}

// A restore shows as running until it ends; the page's cancel, or the page going, gives the
// restore its stop, and the user is told it was cancelled (when the page is still there).
void SettingsPagesTest::aRunningRestoreIsStoppedByItsPage_data()
{
    QTest::addColumn<bool>("pageGoes");
    QTest::addRow("its cancel") << false;
    QTest::addRow("the page going") << true;
}

void SettingsPagesTest::aRunningRestoreIsStoppedByItsPage()
{
    QFETCH(bool, pageGoes);
    auto &fake = m_neighbours->dataTransfer;
    fake.picked = PickedImportFile{QStringLiteral("b.zip"), QByteArrayLiteral("PK")};
    // Makes the fake wait inside the restore, which gives the test time to look at the running
    // state and to stop it.
    fake.holdRestore = true;
    // On the heap, so that one row can destroy it in the middle of the restore, as when the page
    // goes.
    auto flows = std::make_unique<DataTransferFlows>(&fake, &m_neighbours->sensitiveCheck);
    answerAll(*flows, QString(), QString());
    QSignalSpy shown(flows.get(), &DataTransferFlows::messageShown);
    QSignalSpy running(flows.get(), &DataTransferFlows::restoringChanged);
    flows->restoreBackup();
    // The fake notes the stop just before it waits; once it is there, the question was answered
    // and the restore is under way.
    QTRY_VERIFY(fake.restoreStop);
    QVERIFY(flows->restoring());
    QCOMPARE(running.size(), 1);
    QVERIFY(!fake.restoreStop->isCancelled());
    // A second restore is not started over the running one.
    flows->restoreBackup();
    // The fake counts each restore on entry, so 1 shows that the second call went no further.
    QCOMPARE(fake.restores, 1);
    if (pageGoes) {
        flows.reset();
        // Readable after flows is gone because the fake keeps its own token. No message is looked
        // for in this row, since its sender no longer exists.
        QVERIFY(fake.restoreStop->isCancelled());
        return;
    }
    flows->cancelRestore();
    QVERIFY(fake.restoreStop->isCancelled());
    // The stop is given at once, but the flow resumes through the event loop, so the message is
    // waited for.
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), dt("dt_import_cancelled"));
    QVERIFY(!flows->restoring());
    // One change when the restore began and one when it ended; the refused second call added none.
    QCOMPARE(running.size(), 2);
}

// A file past the import limit, or one that did not read, is refused with a message, whatever
// flow picked it: nothing is asked, nothing is imported.
void SettingsPagesTest::fileTooLargeIsRefused_data()
{
    QTest::addColumn<QString>("flow");
    QTest::addColumn<bool>("tooLarge");
    QTest::addRow("history") << QStringLiteral("importHistory") << true;
    QTest::addRow("settings") << QStringLiteral("importSettings") << true;
    QTest::addRow("backup") << QStringLiteral("restoreBackup") << true;
    QTest::addRow("settings, unreadable") << QStringLiteral("importSettings") << false;
    QTest::addRow("backup, unreadable") << QStringLiteral("restoreBackup") << false;
}

void SettingsPagesTest::fileTooLargeIsRefused()
{
    QFETCH(QString, flow);
    QFETCH(bool, tooLarge);
    auto &fake = m_neighbours->dataTransfer;
    // Exactly one of the two marks is set in each row, and the bytes are empty in both cases.
    fake.picked = PickedImportFile{.name = QStringLiteral("huge.json"), .bytes = {}, .tooLarge = tooLarge, .unreadable = !tooLarge};
    DataTransferFlows flows(&fake, &m_neighbours->sensitiveCheck);
    QSignalSpy shown(&flows, &DataTransferFlows::messageShown);
    // No answers are wired up in this test, so a question would show as a count here.
    QSignalSpy confirm(&flows, &DataTransferFlows::restoreConfirmRequested);
    QVERIFY(QMetaObject::invokeMethod(&flows, flow.toLatin1().constData()));
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), dt(tooLarge ? "dt_file_too_large" : "dt_import_failed"));
    QCOMPARE(confirm.size(), 0);
    // The fake raises its counters before it can fail, so zero means the data service was not
    // called, rather than called and failed.
    QCOMPARE(fake.historyImports, 0);
    QCOMPARE(fake.settingsImported.size(), 0);
    QCOMPARE(fake.restores, 0);
}

// A backup that holds saved logins carries the plain-text warning to its delivery sheet.
void SettingsPagesTest::backupWarnsOfPlainPasswords_data()
{
    QTest::addColumn<bool>("passwords");
    QTest::addRow("with saved logins") << true;
    QTest::addRow("without") << false;
}

void SettingsPagesTest::backupWarnsOfPlainPasswords()
{
    QFETCH(bool, passwords);
    auto &fake = m_neighbours->dataTransfer;
    fake.passwords = passwords;
    DataTransferFlows flows(&fake, &m_neighbours->sensitiveCheck);
    QSignalSpy asked(&flows, &DataTransferFlows::deliveryRequested);
    flows.createBackup();
    QTRY_COMPARE(asked.size(), 1);
    // The second argument of the signal is the warning flag, and it must follow whether there are
    // saved logins.
    QCOMPARE(asked.at(0).at(1).toBool(), passwords);
    // The flow is waiting for this answer; it gets one before flows goes out of scope.
    flows.answerDelivery(QString());
}

// A password file is read by path, its progress shown while it runs; cancelled, it says so.
void SettingsPagesTest::passwordImportShowsProgressAndCancels()
{
    auto &fake = m_neighbours->dataTransfer;
    // The content is left empty because this flow takes a path and not bytes: the fake's
    // pickImportPath() uses the name alone.
    fake.picked = PickedImportFile{QStringLiteral("logins.csv"), QByteArray()};
    fake.passwordSummary = {3, 1, 2};
    DataTransferFlows flows(&fake, &m_neighbours->sensitiveCheck);
    QSignalSpy shown(&flows, &DataTransferFlows::messageShown);
    bool wasImporting = false;
    double progress = -1;
    // Called by the fake in the middle of the import, after it reported 0.5. This is the moment at
    // which importing() and importProgress() can be seen, and the cancel given here is read right
    // afterwards.
    fake.duringImport = [&] {
        wasImporting = flows.importing();
        progress = flows.importProgress();
        flows.cancelImport();
    };
    flows.importPasswords();
    QTRY_COMPARE(shown.size(), 1);
    // The summary still carries the counts 3, 1 and 2; the cancel has to win over the result
    // message.
    QCOMPARE(shown.at(0).at(0).toString(), dt("dt_import_cancelled"));
    QCOMPARE(fake.importedPath, QStringLiteral("/picked/logins.csv"));
    QVERIFY(wasImporting);
    QCOMPARE(progress, 0.5);
    QVERIFY(!flows.importing());
    // The hook holds references to locals of this function, while the fake lives on until
    // cleanup().
    fake.duringImport = nullptr;
}

// The PIN is asked once for two protected flows within 60 s, and again after.
void SettingsPagesTest::protectedFlowsAskOnce()
{
    auto &check = m_neighbours->sensitiveCheck;
    // Without saved logins the export would end before it asked for a format, and there would be
    // nothing to count.
    m_neighbours->dataTransfer.passwords = true;
    DataTransferFlows flows(&m_neighbours->dataTransfer, &check);
    answerAll(flows, QString(), QString());
    QSignalSpy asked(&flows, &DataTransferFlows::formatRequested);
    flows.exportPasswords();
    QTRY_COMPARE(asked.size(), 1);
    // 59 s after the PIN was accepted, which is inside the 60 s, so the second export goes ahead
    // without a prompt.
    m_clock->advance(59000);
    flows.exportPasswords();
    QTRY_COMPARE(asked.size(), 2);
    QCOMPARE(check.prompts, 1);
    // Now 61 s after the accepted PIN. The second export did not renew it; had it done so, only 2
    // s would have passed and the count would stay at 1.
    m_clock->advance(2000);
    flows.exportPasswords();
    QTRY_COMPARE(asked.size(), 3);
    QCOMPARE(check.prompts, 2);
}

// An imported record is what the running preferences hold afterwards; the next change keeps it.
void SettingsPagesTest::settingsImportReloadsRecord()
{
    auto &prefs = BrowserPrefs::instance();
    // The opposite of the current value, so that the reload has something to change and its signal
    // can be counted.
    const bool imported = !prefs.doNotTrack();
    const QString record = QStringLiteral("\"doNotTrack\":") + (imported ? QStringLiteral("true") : QStringLiteral("false"));
    auto &fake = m_neighbours->dataTransfer;
    fake.picked = PickedImportFile{QStringLiteral("settings.json"), QByteArrayLiteral("{}")};
    // Writes the record straight into the store, past BrowserPrefs, whose running values are then
    // out of date until they are loaded again.
    fake.onSettingsImport = [this, record](const QString &) { m_prefs->setString(BrowserPrefs::recordKey(), u'{' + record + u'}'); };
    DataTransferFlows flows(&fake, &m_neighbours->sensitiveCheck);
    QSignalSpy shown(&flows, &DataTransferFlows::messageShown);
    QSignalSpy changed(&prefs, &BrowserPrefs::doNotTrackChanged);
    flows.importSettings();
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shown.first().first().toString(), dt("dt_settings_imported"));
    QCOMPARE(prefs.doNotTrack(), imported);
    // One signal: the reload must report the change, and report it once.
    QCOMPARE(changed.size(), 1);
    // A change to another setting writes the record again. Were the running values still the old
    // ones, this write would undo the import.
    prefs.set(BrowserPrefs::Setting::BlockPopups, !prefs.blockPopups());
    QVERIFY(m_prefs->getString(BrowserPrefs::recordKey()).value_or(QString()).contains(record));
}

// The hub's clear-data dialog: only its Clear empties history and bookmarks, through their owner.
void SettingsPagesTest::hubClearsBrowsingData_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addRow("cancel") << false;
    QTest::addRow("clear") << true;
}

void SettingsPagesTest::hubClearsBrowsingData()
{
    QFETCH(bool, confirm);
    browser::BrowsingLibrary &library = *m_library;
    library.recordVisit(QStringLiteral("https://a.example/"), QStringLiteral("A"), false);
    library.addBookmark(QStringLiteral("https://b.example/"), QStringLiteral("B"), false);
    // A stored entry of its own beside the library; clearing must remove the key altogether and
    // not leave an empty list.
    m_prefs->setString(QStringLiteral("browser_history"), QStringLiteral("[]"));
    auto &bar = platform::MessageBarHost::instance();
    const QString cleared = SettingsKit::text("settings", "browsing_data_cleared");

    // Found as a QObject by name, because a dialog is not an item and does not appear among visual
    // children.
    QObject *dialog = m_root->findChild<QObject *>(QStringLiteral("clearDataDialog"));
    QVERIFY(dialog);
    QMetaObject::invokeMethod(dialog, "open");
    QTRY_VERIFY(dialog->property("opened").toBool());
    // The dialog's own ways of closing. Both hide it, so the difference has to show in the data.
    QMetaObject::invokeMethod(dialog, confirm ? "accept" : "reject");
    QTRY_VERIFY(!dialog->property("visible").toBool());
    if (confirm) {
        QTRY_COMPARE(bar.text(), cleared);
        QVERIFY(library.history().isEmpty());
        QVERIFY(library.bookmarks().isEmpty());
        QVERIFY(!m_prefs->getString(QStringLiteral("browser_history")));
    } else {
        // Lets a clearing that was wrongly started run before the data is counted.
        QCoreApplication::processEvents();
        // The bar is process-wide and may keep its text from an earlier test, so this fails only
        // if the text is there and the bar is showing.
        QVERIFY(bar.text() != cleared || !bar.shown());
        QCOMPARE(library.history().size(), 1);
        QCOMPARE(library.bookmarks().size(), 1);
    }
}

// The hub and the safety centre that QML makes reach the table of their own engine: two engines, each
// with its library (over preferences of its own), its default-browser request and its PIN gate (a PIN
// behind the first only).
void SettingsPagesTest::viewsReachTheTableOfTheirEngine()
{
    // The order of the members matters: the store comes before the objects built over it, and the
    // engine after the services its table refers to. Destruction runs backwards, so the QML
    // objects go first, then their engine, then the services.
    struct Side {
        platform::PrefsStore prefs;
        browser::BrowsingLibrary library{prefs};
        platform::FakeSecureStore secrets;
        platform::PinGate gate{prefs, secrets};
        webview::BrowserSettingsService browserSettings{prefs};
        int defaultBrowserAsks = 0;
        QQmlEngine engine;
        std::unique_ptr<QObject> hub;
        std::unique_ptr<QObject> safety;
    };
    Side first;
    Side second;
    // Runs an event loop until the coroutine ends, so the first gate has its PIN before any view
    // asks. The second gate stays without one.
    QVERIFY(QCoro::waitFor(first.gate.setUp(QStringLiteral("2468"))).ok());
    for (Side *side : {&first, &second}) {
        side->engine.addImportPath(QStringLiteral("qrc:/"));
        testsupport::attachProgramSiteIcons(side->engine);
        testsupport::quietDesktop().attachTo(side->engine);
        // Each table captures its own side. Both sides are locals of this function and contain
        // their engines, so the pointer stays valid as long as an engine can call it.
        settingsui::attachViews(side->engine, {.library = side->library,
                                               .requestDefaultBrowser = [side]() -> QCoro::Task<> {
                                                   ++side->defaultBrowserAsks;
                                                   co_return;
                                               },
                                               .localAuth = []() -> platform::LocalAuth * { return nullptr; },
                                               .pinGate = [side]() -> platform::PinGate & { return side->gate; },
                                               .browserSettings = side->browserSettings});
        side->library.recordVisit(QStringLiteral("https://a.example/"), QStringLiteral("A"), false);
        // Creates the type from QML by name, since finding the table through the engine that made
        // the object is what is under test.
        const auto make = [side](const QByteArray &type) {
            QQmlComponent component(&side->engine);
            component.setData("import Corvane.Settings\n" + type + " {}\n", QUrl(QStringLiteral("qrc:/settingstest/") + QString::fromLatin1(type) + QStringLiteral(".qml")));
            std::unique_ptr<QObject> made(component.create());
            // Logs the errors here, because the component that holds them is gone when the check
            // after the loop body's two calls finds the null.
            if (!made)
                qWarning() << component.errors();
            return made;
        };
        side->hub = make("SettingsPageState");
        side->safety = make("SafetyCenterPageState");
        QVERIFY(side->hub && side->safety);
    }
    auto *firstHub = qobject_cast<SettingsPageState *>(first.hub.get());
    auto *firstSafety = qobject_cast<settingsui::SafetyCenterPageState *>(first.safety.get());
    auto *secondSafety = qobject_cast<settingsui::SafetyCenterPageState *>(second.safety.get());
    QVERIFY(firstHub && firstSafety && secondSafety);

    firstHub->setDefaultBrowser();
    QCOMPARE(first.defaultBrowserAsks, 1);
    QCOMPARE(second.defaultBrowserAsks, 0);
    // Cleared through the second engine: its history must be empty and the visit recorded in the
    // first library must remain.
    secondSafety->clearBrowsingData();
    QCOMPARE(first.library.history().size(), 1);
    QVERIFY(second.library.history().isEmpty());

    // Both states load their values on their own time; the app lock is tried once that is over.
    QTRY_VERIFY(!firstSafety->loading() && !secondSafety->loading());
    QSignalSpy firstAsked(firstSafety, &settingsui::SafetyCenterPageState::appLockSetupAsked);
    QSignalSpy secondAsked(secondSafety, &settingsui::SafetyCenterPageState::appLockSetupAsked);
    secondSafety->setAppLock(true);
    QTRY_COMPARE(secondAsked.size(), 1); // no PIN behind the second engine's gate
    firstSafety->setAppLock(true);
    // With a PIN behind its gate, the first engine turns the lock on and does not ask for one to
    // be set up.
    QTRY_VERIFY(firstSafety->values().appLock);
    QCOMPARE(firstAsked.size(), 0);
    // The app lock is a preference that both sides share through the process-wide BrowserPrefs, so
    // it is switched off again for later tests.
    BrowserPrefs::instance().set(BrowserPrefs::Setting::AppLockEnabled, false);

    // The older browser switches each safety centre sets are those of its own engine's table.
    firstSafety->setFingerprint(true);
    secondSafety->setCookieMode(2);
    // Two different switches are set, one on each side. Each key must be in its own store and
    // absent from the other, which shows that neither write strayed.
    QCOMPARE(first.prefs.getBool(webview::BrowserSettingsService::fingerprintKey), std::optional<bool>(true));
    QVERIFY(!second.prefs.contains(webview::BrowserSettingsService::fingerprintKey));
    QCOMPARE(second.prefs.getInt(webview::BrowserSettingsService::cookieModeKey), std::optional<qint64>(2));
    QVERIFY(!first.prefs.contains(webview::BrowserSettingsService::cookieModeKey));
}

// Defines main(), which creates the Qt application and runs the slots of the class. The moc output
// included at the end of the file belongs to it: a Q_OBJECT class defined in a .cpp needs its
// meta-object code in the same unit.
QTEST_MAIN(SettingsPagesTest)
// The hub reads the theme mode when the appearance page closes: the tile then names the new mode.
void SettingsPagesTest::appearanceTileReadsTheModeOnReturn()
{
    uikit::ThemeNotifier theme(*m_prefs);
    auto &holders = uikit::SharedHolders::instance();
    holders.setTheme(&theme);
    // Declared after theme, so it runs before theme is destroyed and the process-wide holder is
    // not left with a dangling pointer.
    const auto restore = qScopeGuard([&] { holders.setTheme(nullptr); });
    theme.setThemeMode(uikit::ThemeMode::Light);
    // The hub was built in init(), before this theme was there, so it is told to read again. The
    // light mode is then a known starting point.
    QMetaObject::invokeMethod(top()->property("hub").value<QObject *>(), "loadPrefs");
    QQuickItem *subtitle = item("appearanceSubtitle");
    QVERIFY(subtitle);
    QTRY_VERIFY(subtitle->property("text").toString().startsWith(SettingsKit::text("settings", "light")));

    QVERIFY(QMetaObject::invokeMethod(item("appearanceTile"), "clicked"));
    QTRY_COMPARE(top()->objectName(), QStringLiteral("appearancePage"));
    QQuickItem *dark = findItem(top(), QLatin1StringView("themeButton_dark"));
    QTRY_VERIFY(shown(dark));
    QVERIFY(QMetaObject::invokeMethod(dark, "clicked"));
    // The theme itself has changed here while the tile still waits for the page to close.
    QTRY_COMPARE(theme.themeMode(), uikit::ThemeMode::Dark);
    QMetaObject::invokeMethod(top(), "closeRequested");
    QTRY_COMPARE(top()->objectName(), QStringLiteral("settingsPage"));
    // The mode's name is followed by a middle dot and further text, so the start of the line is
    // compared, separator included.
    QTRY_VERIFY2(subtitle->property("text").toString().startsWith(SettingsKit::text("settings", "dark") + QStringLiteral(" \u00B7 ")),
                 qPrintable(subtitle->property("text").toString()));
}

// The product card: the word mark and the version line start 14 to the right of the logo.
void SettingsPagesTest::productCardWordMarkBesideTheLogo()
{
    QQuickItem *logo = item("appCardLogo");
    QQuickItem *version = item("versionPlatform");
    QVERIFY(logo && version);
    // Positions mean nothing before the layout has run; a width above zero shows that the line has
    // its text and place.
    QTRY_VERIFY(version->width() > 0);
    // Both edges are taken in scene coordinates, as the two items have different parents. Less
    // than one pixel of difference is allowed for rounding.
    const qreal logoRight = logo->mapToScene(QPointF(logo->width(), 0)).x();
    const qreal versionLeft = version->mapToScene(QPointF(0, 0)).x();
    QVERIFY2(qAbs(versionLeft - (logoRight + 14)) < 1, qPrintable(QStringLiteral("logo ends at %1, version starts at %2").arg(logoRight).arg(versionLeft)));
}

// The product card names this program and the system it runs on, as the system names itself.
void SettingsPagesTest::productCardNamesTheProgramAndItsSystem()
{
    QQuickItem *name = item("productName");
    QQuickItem *version = item("versionPlatform");
    QVERIFY(name && version);
    QCOMPARE(name->property("text").toString(), QStringLiteral("Corvane"));
    const QString line = version->property("text").toString();
    // Compared with Qt's own name for the running system, so the check holds on each platform the
    // test runs on.
    QVERIFY2(line.contains(QSysInfo::prettyProductName()), qPrintable(line));
#ifdef Q_OS_LINUX
    QVERIFY2(!line.contains(QStringLiteral("Windows")), qPrintable(line));
#endif
}

// The about tile opens the dialog with the build's version; a channel chip hands the build's address
// to the launcher and the dialog stays; its close button closes it.
void SettingsPagesTest::aboutDialogShowsTheBuildAndOpensChannels()
{
    platform::FakeLauncher launcher;
    // Attached again over the desktop from init(), so that addresses go to a launcher which
    // records them.
    testsupport::attachQuietDesktop(*m_engine, {.launcher = &launcher});
    // Runs before the local launcher is destroyed and attaches a desktop without it, so the engine
    // keeps no pointer to it.
    const auto restore = qScopeGuard([this] { testsupport::attachQuietDesktop(*m_engine, {}); });
    QQuickItem *tile = item("aboutTile");
    QVERIFY(tile);
    QVERIFY(QMetaObject::invokeMethod(tile, "clicked"));
    // Searched among the window's QObject children, as the dialog is not a visual item.
    QObject *dialog = m_window->findChild<QObject *>(QStringLiteral("aboutDialog"));
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->property("opened").toBool());
    auto *contentItem = dialog->property("contentItem").value<QQuickItem *>();
    QList<QQuickItem *> labels;
    // A std::function, because the lambda has to call itself. Anything with a text property is
    // collected, buttons and delegates as well as plain labels.
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *it) {
        if (it->property("text").isValid())
            labels.append(it);
        for (QQuickItem *child : it->childItems())
            walk(child);
    };
    walk(contentItem);
    const auto hasText = [&](const QString &text) {
        return std::any_of(labels.begin(), labels.end(), [&](QQuickItem *l) { return l->property("text").toString() == text; });
    };
    const SettingsKit kit;
    QVERIFY(hasText(kit.version()));
    QVERIFY(hasText(SettingsKit::text("settings", "telegram_channel")));

    QQuickItem *telegram = nullptr;
    // The loop does not stop at a match: the last one in tree order is kept. Parents come before
    // their children in that order.
    for (QQuickItem *label : labels) {
        if (label->property("text").toString() == SettingsKit::text("settings", "telegram_channel"))
            telegram = label;
    }
    // The chip the label sits in.
    while (telegram && !telegram->inherits("QQuickItemDelegate"))
        telegram = telegram->parentItem();
    // The climb ends with null if no item delegate encloses the label; the class is matched by
    // name because it is a private Qt type.
    QVERIFY(telegram);
    QVERIFY(QMetaObject::invokeMethod(telegram, "clicked"));
    // Compares the whole list, so a second launch or another address would fail as well.
    QTRY_COMPARE(launcher.launched, QList<QUrl>{SettingsPageState::channelUrl(QStringLiteral("telegram"))});
    QVERIFY(dialog->property("visible").toBool());

    QVERIFY(QMetaObject::invokeMethod(findItem(contentItem, QLatin1StringView("aboutClose")), "clicked"));
    QTRY_VERIFY(!dialog->property("visible").toBool());
}

// On the open sheet: a colour read from its code and two quick presses of the apply button change
// the accent once (the second press finds the colour in force already).
void SettingsPagesTest::colourSheetQuickPressesApplyOnce()
{
    auto &colours = uikit::ThemeColorService::instance();
    const auto restore = qScopeGuard([&] { colours.reset(); });
    // Reset at the start too: if the colour under test were in force already, applying it would
    // change nothing and the count would be 0.
    colours.reset();
    QQuickItem *page = push(QStringLiteral("AppearancePage"));
    QVERIFY(page);
    QQuickItem *open = findItem(page, QLatin1StringView("openColourSheet"));
    QTRY_VERIFY(shown(open));
    QVERIFY(QMetaObject::invokeMethod(open, "clicked"));
    // A child object of the page, whereas its content appears in the window's overlay. That is why
    // the apply button below is looked up from the scene's root.
    QObject *sheet = page->findChild<QObject *>(QStringLiteral("themeColorSheet"));
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->property("opened").toBool());
    auto *state = sheet->property("state").value<ThemeColorSheetState *>();
    QVERIFY(state);
    QQuickItem *apply = nullptr;
    QTRY_VERIFY((apply = findItem(m_window->contentItem(), QLatin1StringView("applyCustomColour"))) && shown(apply));
    // Sets the colour on the sheet's own state, as entering the code would, before the spy starts
    // counting.
    state->readHex(QStringLiteral("1E88E5"));
    QSignalSpy applied(&colours, &uikit::ThemeColorService::changed);
    QVERIFY(QMetaObject::invokeMethod(apply, "clicked"));
    QVERIFY(QMetaObject::invokeMethod(apply, "clicked"));
    // The accent is a packed colour value and is turned into a QColor, so both sides are compared
    // as the same type.
    QTRY_COMPARE(QColor::fromRgba(colours.accent()), QColor(QStringLiteral("#1E88E5")));
    QCOMPARE(applied.size(), 1);
}

// The Customise Home tile names the background in force and shows its colour (the light colour
// on a light theme), and follows the background's changes.
void SettingsPagesTest::customiseHomeTileShowsTheBackground()
{
    QTemporaryDir folder;
    // Works over this test's store and a temporary folder. platformDark answers false, so the
    // system counts as light.
    home::HomeBackgroundNotifier background({.prefs = m_prefs.get(), .http = testsupport::quietHttp(), .documentsDir = folder.path(), .platformDark = [] { return false; }});
    QQuickItem *tile = item("customiseHomeTile");
    QVERIFY(tile);
    // No background has been offered yet, and the tile must already show the default's name and
    // colour.
    QCOMPARE(tile->property("backgroundName").toString(), i18n::ThemesStrings::get(QStringLiteral("bg_default")));
    QCOMPARE(tile->property("swatchColor").value<QColor>(), QColor(QStringLiteral("#5E5CE6")));

    home::HomeBackgroundOffer::instance().offer(&background);
    // Withdraws the offer before the local background is destroyed; the offer is process-wide and
    // would keep pointing at it.
    const auto restore = qScopeGuard([] { home::HomeBackgroundOffer::instance().offer(nullptr); });
    const home::BgTheme &midnight = home::bgThemeById(QStringLiteral("sol_midnight"));
    // Confirms that the lookup gave the theme asked for, since the rest of the test reads its
    // label and colours.
    QCOMPARE(midnight.id, QStringLiteral("sol_midnight"));
    background.applySolid(midnight, true, true);
    QTRY_COMPARE(tile->property("backgroundName").toString(), i18n::ThemesStrings::get(midnight.labelKey));
    // The page's own dark flag decides which of the theme's two colours is expected. Both are
    // dereferenced as present, which holds only for a theme with a solid colour.
    const bool dark = top()->property("dark").toBool();
    QCOMPARE(tile->property("swatchColor").value<QColor>(), QColor::fromRgba(dark ? *midnight.solidColor : *midnight.solidColorLight));

    // A change of the background shows at once.
    background.resetToDefault();
    QTRY_COMPARE(tile->property("backgroundName").toString(), i18n::ThemesStrings::get(QStringLiteral("bg_default")));
    QCOMPARE(tile->property("swatchColor").value<QColor>(), QColor(QStringLiteral("#5E5CE6")));
}

// The Customise Home tile opens the home background's sheet over the hub, its body built over the
// program's background; after it closes the tile names the background set meanwhile.
void SettingsPagesTest::customiseHomeTileOpensTheSheet()
{
    QTemporaryDir folder;
    home::HomeBackgroundNotifier background({.prefs = m_prefs.get(), .http = testsupport::quietHttp(), .documentsDir = folder.path(), .platformDark = [] { return false; }});
    home::HomeBackgroundOffer::instance().offer(&background);
    // Takes the offer back ahead of the destruction of background and folder, which were declared
    // earlier.
    const auto restore = qScopeGuard([] { home::HomeBackgroundOffer::instance().offer(nullptr); });
    QQuickItem *tile = item("customiseHomeTile");
    QVERIFY(tile);
    QVERIFY(QMetaObject::invokeMethod(tile, "clicked"));
    QObject *sheet = top()->findChild<QObject *>(QStringLiteral("customiseSheet"));
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->property("opened").toBool());
    QObject *state = nullptr;
    // Polled because the state may come into being only as the sheet opens; the assignment is
    // repeated on each try.
    QTRY_VERIFY((state = sheet->property("sheetState").value<QObject *>()));
    // The same object, not merely an equal one: what the sheet changes must reach the background
    // that the rest of the program uses.
    QCOMPARE(state->property("background").value<QObject *>(), &background);
    // The sheet sits in the window's overlay, under the scene's root item.
    QQuickItem *grid = findItem(m_window->contentItem(), QLatin1StringView("themeGrid"));
    QVERIFY(grid);
    // The count may still be zero when the grid is first found, as it fills with the themes.
    QTRY_VERIFY(grid->property("count").toInt() > 0);

    // Set directly on the notifier while the sheet is open, so the tile has a new name to show
    // once the sheet has closed.
    background.applySolid(home::bgThemeById(QStringLiteral("sol_midnight")), true, true);
    QVERIFY(QMetaObject::invokeMethod(sheet, "close"));
    QTRY_VERIFY(!sheet->property("visible").toBool());
    QTRY_COMPARE(tile->property("backgroundName").toString(),
                 i18n::ThemesStrings::get(home::bgThemeById(QStringLiteral("sol_midnight")).labelKey));
}

#include "settingspagestest.moc"
