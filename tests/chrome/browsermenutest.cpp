/*
 * Drives BrowserMenu without a window and checks what it reports through callbacks, signals and
 * stored preferences. A typical test hands the menu a snapshot of the current tab and the
 * callbacks of a Recorder, triggers an action by its id, then compares the recorded calls in
 * order. Other tests write a preference, call the menu, and read the preference or the laid out
 * sections back. The preferences are shared by all the tests, so init() puts the zoom and both id
 * lists back to known values before each run; other settings carry over from test to test.
 */
#include "support/quiethttp.h"
#include "chrome/browsermenu.h"
#include "filtering/userscriptservice.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace corvane::chrome;
using settings::BrowserPrefs;

namespace {

// Callbacks that write down what ran, in order, with the value of the toggles.
struct Recorder {
    // One list takes all the calls, so comparing it whole also catches a wrong order, a repeated
    // call or an unexpected extra one.
    QStringList calls;
    // The lambdas hold a raw pointer to this Recorder, so it must outlive the menu and must not be
    // moved. The tests declare it before the menu, which makes it the later of the two to be
    // destroyed. Passing false leaves onShowLiveZoom unset, which is how a menu outside the side
    // panel is imitated.
    BrowserMenuCallbacks callbacks(bool sidePanel = true)
    {
        BrowserMenuCallbacks cb;
        auto rec = [this](const char *name) { return [this, name] { calls.append(QString::fromLatin1(name)); }; };
        // The suffix shows the value the menu passed: "desktop+" for true, "desktop-" for false.
        auto recBool = [this](const char *name) {
            return [this, name](bool v) { calls.append(QString::fromLatin1(name) + (v ? u'+' : u'-')); };
        };
        cb.onHome = rec("home");
        cb.onAppHome = rec("appHome");
        cb.onBack = rec("back");
        cb.onForward = rec("forward");
        cb.onReload = rec("reload");
        cb.onOpenDownloads = rec("downloads");
        cb.onOpenHistory = rec("history");
        cb.onOpenBookmarks = rec("bookmarks");
        cb.onOpenExtensions = rec("extensions");
        cb.onAddBookmark = rec("addBookmark");
        cb.onClearDownloads = rec("clearDownloads");
        cb.onShowDebugInfo = rec("debug");
        cb.onNewTab = rec("newTab");
        cb.onToggleDesktopMode = recBool("desktop");
        cb.onToggleAdBlock = recBool("adBlock");
        cb.onToggleBottomNav = recBool("bottomNav");
        cb.onOpenAdBlockSettings = rec("adBlockSettings");
        cb.onShowTabs = rec("tabs");
        cb.onPickSearchEngine = rec("engine");
        cb.onOpenSettings = rec("settings");
        cb.onOpenSafetyCenter = rec("safety");
        cb.onFindInPage = rec("find");
        cb.onSavePage = rec("savePage");
        if (sidePanel)
            cb.onShowLiveZoom = rec("liveZoom");
        cb.onTranslate = rec("translate");
        cb.onReadMode = rec("readMode");
        cb.onVoiceSearch = rec("voice");
        cb.onNewIncognitoTab = rec("incognito");
        cb.onEnterFullscreen = rec("fullscreen");
        cb.shareLink = [this](const QString &url) { calls.append(QStringLiteral("share ") + url); };
        cb.copyLink = [this](const QString &url) { calls.append(QStringLiteral("copy ") + url); };
        cb.runScript = [this](const QString &script) { calls.append(QStringLiteral("script ") + script); };
        cb.addToHome = rec("addToHome");
        cb.openCustomizeToolbar = rec("customizer");
        cb.scanQr = rec("qr");
        cb.print = rec("print");
        // Reports the media button as off each time, even after toggleMediaButton has run, because
        // the recorder keeps no state of its own.
        cb.mediaButtonEnabled = [] { return false; };
        cb.toggleMediaButton = rec("mediaButton");
        return cb;
    }
};

// The expected values in the data tables depend on this state. The toggles expect the opposite of
// the flags here, for example adBlock true gives "adBlock-". Nothing is set for going forward, so
// the "forward" row expects no call.
BrowserMenu::Snapshot snapshot()
{
    BrowserMenu::Snapshot s;
    s.tabUrl = QStringLiteral("https://www.example.com/a");
    s.isDesktopMode = false;
    s.isAdBlockEnabled = true;
    s.isBottomNavEnabled = false;
    s.tabCount = 3;
    s.canGoBack = true;
    return s;
}

} // namespace

// What every strip button and tile row of the browser menu does, and the parts it lays out.
class BrowserMenuTest : public QObject {
    Q_OBJECT
    platform::PrefsStore m_store;
    // The menus of all the tests are built on this one script service.
    filtering::UserScriptService m_scripts{testsupport::quietHttp()};
private slots:
    // Qt Test finds the tests through these private slots, so a new test must be declared here to
    // run. A slot ending in _data fills the table for the slot of the same name without the
    // suffix.
    void initTestCase();
    void init();
    void quickAction_data();
    void quickAction();
    void tile_data();
    void tile();
    void switches();
    void popupsToggleAndTellTheUser();
    void zoomRow();
    void sectionsFollowTheStoredOrder();
    void stripDropStoresTheShownList();
    void chipAndCounter_data();
    void chipAndCounter();
    void placement();
    void quickActionSheetTicks();
    void menuSheetEdits();
};

// Runs once, before the first test. The store is a member of the test object, so the pointer
// handed over here stays valid for the whole run; it is put in place before the preferences are
// initialized.
void BrowserMenuTest::initTestCase()
{
    platform::PrefsStore::setInstance(&m_store);
    BrowserPrefs::instance().initialize();
}

// Qt Test calls this before each test function and again before each data row. That is why zoom_in
// and zoom_out can both count on starting at 100.
void BrowserMenuTest::init()
{
    BrowserPrefs &prefs = BrowserPrefs::instance();
    prefs.set(BrowserPrefs::Setting::TextZoomPercent, 100);
    prefs.set(BrowserPrefs::Setting::MenuTileIds, BrowserPrefs::defaultMenuTileIds());
    prefs.set(BrowserPrefs::Setting::QuickActionIds, BrowserPrefs::defaultQuickActionIds());
}

void BrowserMenuTest::quickAction_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QStringList>("calls");
    auto row = [](const char *id, bool closes, std::initializer_list<const char *> calls) {
        QStringList list;
        for (const char *c : calls)
            list.append(QString::fromLatin1(c));
        // The id goes through "%s" because addRow takes a printf style format. The values streamed
        // in must match the columns above in order and type.
        QTest::addRow("%s", id) << QString::fromLatin1(id) << closes << list;
    };
    row("reload", true, {"reload"});
    row("reload_no_cache", true, {"reload"});
    // Closes the menu but reaches none of the recorded callbacks.
    row("search", true, {});
    row("home", true, {"home"});
    row("app_home", true, {"appHome"});
    row("tabs", true, {"tabs"});
    row("downloads", true, {"downloads"});
    row("extensions", true, {"extensions"});
    row("bookmarks", true, {"bookmarks"});
    row("new_tab", true, {"newTab"});
    row("history", true, {"history"});
    row("find", true, {"find"});
    row("translate", true, {"translate"});
    row("search_engine", true, {"engine"});
    row("read_mode", true, {"readMode"});
    row("save_page", true, {"savePage"});
    row("add_bookmark", true, {"addBookmark"});
    row("settings", true, {"settings"});
    row("customize_toolbar", true, {"customizer"});
    // The toggles are passed the new value, not the current one: desktop mode is off in the
    // snapshot, so the callback gets true.
    row("desktop_site", true, {"desktop+"});
    row("ad_blocker", true, {"adBlock-"});
    row("bottom_nav", true, {"bottomNav+"});
    row("share_page", true, {"share https://www.example.com/a"});
    row("copy_link", true, {"copy https://www.example.com/a"});
    row("add_to_home", true, {"addToHome"});
    row("media_detection", true, {"mediaButton"});
    row("clear_downloads", true, {"clearDownloads"});
    row("scroll_to_top", true, {"script window.scrollTo(0, 0);"});
    row("voice_search", true, {"voice"});
    row("incognito", true, {"incognito"});
    row("qr_scan", true, {"qr"});
    row("fullscreen", true, {"fullscreen"});
    row("print", true, {"print"});
    // One step is 10 points: from 100 the zoom becomes 110, written as 1.1 in the script, and
    // zoom_out gives 90, written as 0.9.
    row("zoom_in", true, {"script document.body.style.zoom='1.1';document.documentElement.style.zoom='1.1';"});
    row("zoom_out", true, {"script document.body.style.zoom='0.9';document.documentElement.style.zoom='0.9';"});
    row("debug", true, {"debug"});
    // The strip's back and forward act at once and leave the menu open; forward is disabled here.
    row("back", false, {"back"});
    row("forward", false, {});
    row("url_bar", false, {});
    row("menu", false, {});
}

void BrowserMenuTest::quickAction()
{
    QFETCH(QString, id);
    QFETCH(bool, closes);
    QFETCH(QStringList, calls);
    Recorder rec;
    BrowserMenu menu(m_scripts);
    // Closing comes before the action.
    connect(&menu, &BrowserMenu::closeRequested, &menu, [&rec] { rec.calls.append(QStringLiteral("close")); });
    menu.setSnapshot(snapshot(), rec.callbacks());
    menu.dispatchQuickAction(id);
    // The table lists just the actions; the close entry is put in front here, so a menu that acted
    // first and closed afterwards would fail.
    if (closes)
        calls.prepend(QStringLiteral("close"));
    QCOMPARE(rec.calls, calls);
}

// Here the close entry is written out in each row instead of being a separate flag. An empty list
// means that the tile neither acts nor closes the menu.
void BrowserMenuTest::tile_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("calls");
    auto row = [](const char *id, std::initializer_list<const char *> calls) {
        QStringList list;
        for (const char *c : calls)
            list.append(QString::fromLatin1(c));
        QTest::addRow("%s", id) << QString::fromLatin1(id) << list;
    };
    row("find_in_page", {"close", "find"});
    // Activating this tile does nothing, unlike the quick action with the same id, which flips
    // desktop mode.
    row("desktop_site", {});
    row("share_page", {"close", "share https://www.example.com/a"});
    row("add_to_home", {"close", "addToHome"});
    row("copy_link", {"close", "copy https://www.example.com/a"});
    row("save_page", {"close", "savePage"});
    row("translate", {"close", "translate"});
    row("read_mode", {"close", "readMode"});
    row("add_bookmark", {"close", "addBookmark"});
    row("customize_toolbar", {"close", "customizer"});
    // The tile opens the ad block settings, while the ad_blocker quick action switches blocking
    // itself.
    row("ad_block", {"close", "adBlockSettings"});
    row("new_tab", {"close", "newTab"});
    row("history", {"close", "history"});
    row("bookmarks", {"close", "bookmarks"});
    row("extensions", {"close", "extensions"});
    row("downloads", {"close", "downloads"});
    row("safety_center", {"close", "safety"});
    row("settings", {"close", "settings"});
    row("clear_downloads", {"close", "clearDownloads"});
    row("debug", {"close", "debug"});
    row("unknown", {});
}

void BrowserMenuTest::tile()
{
    QFETCH(QString, id);
    QFETCH(QStringList, calls);
    Recorder rec;
    BrowserMenu menu(m_scripts);
    connect(&menu, &BrowserMenu::closeRequested, &menu, [&rec] { rec.calls.append(QStringLiteral("close")); });
    menu.setSnapshot(snapshot(), rec.callbacks());
    menu.activateTile(id);
    QCOMPARE(rec.calls, calls);
}

void BrowserMenuTest::switches()
{
    Recorder rec;
    BrowserMenu menu(m_scripts);
    QSignalSpy closed(&menu, &BrowserMenu::closeRequested);
    menu.setSnapshot(snapshot(), rec.callbacks());
    // Force dark changes the setting and keeps the menu open.
    BrowserPrefs::instance().set(BrowserPrefs::Setting::ForceDark, false);
    menu.setTileSwitch(QStringLiteral("force_dark"), true);
    QVERIFY(BrowserPrefs::instance().forceDark());
    QCOMPARE(closed.count(), 0);
    menu.setTileSwitch(QStringLiteral("bottom_nav"), true);
    QCOMPARE(rec.calls, QStringList{QStringLiteral("bottomNav+")});
    QCOMPARE(closed.count(), 1);
    // The media switch turns the floating button on (it was off), then closes.
    menu.setTileSwitch(QStringLiteral("media_detection"), true);
    QCOMPARE(rec.calls.last(), QStringLiteral("mediaButton"));
    QCOMPARE(closed.count(), 2);
}

void BrowserMenuTest::popupsToggleAndTellTheUser()
{
    BrowserPrefs &prefs = BrowserPrefs::instance();
    // The starting value is read rather than assumed. Two toggles bring it back, so the test
    // leaves the setting as it found it.
    const bool before = prefs.blockPopups();
    Recorder rec;
    BrowserMenu menu(m_scripts);
    menu.setSnapshot(snapshot(), rec.callbacks());
    QSignalSpy messages(&menu, &BrowserMenu::messageRequested);
    menu.dispatchQuickAction(QStringLiteral("block_popups"));
    QCOMPARE(prefs.blockPopups(), !before);
    menu.dispatchQuickAction(QStringLiteral("block_popups"));
    QCOMPARE(prefs.blockPopups(), before);
    QCOMPARE(messages.count(), 2);
    // Compares the first argument of the two signals: the text must differ between turning
    // blocking on and off, whatever the wording is.
    QVERIFY(messages.at(0).at(0).toString() != messages.at(1).at(0).toString());
}

// The zoom row keeps its result between 75 and 150, a narrower range than the quick action, which
// can go up to 200.
void BrowserMenuTest::zoomRow()
{
    BrowserPrefs &prefs = BrowserPrefs::instance();
    Recorder rec;
    BrowserMenu menu(m_scripts);
    menu.setSnapshot(snapshot(), rec.callbacks());
    prefs.set(BrowserPrefs::Setting::TextZoomPercent, 150);
    // 150 + 10 would be 160, so the value stays at the upper limit.
    menu.zoomRowStep(10);
    QCOMPARE(prefs.textZoomPercent(), 150);
    prefs.set(BrowserPrefs::Setting::TextZoomPercent, 80);
    // 80 - 10 would be 70, which is raised to the lower limit of 75.
    menu.zoomRowStep(-10);
    QCOMPARE(prefs.textZoomPercent(), 75);
    prefs.set(BrowserPrefs::Setting::TextZoomPercent, 200);
    // A stored value above the row's range is pulled into it even when stepping down: 200 - 10 is
    // 190, which becomes 150, not 190.
    menu.zoomRowStep(-10);
    QCOMPARE(prefs.textZoomPercent(), 150);
    // The quick action reaches 200 and stops there: nothing stored, no script.
    prefs.set(BrowserPrefs::Setting::TextZoomPercent, 200);
    menu.dispatchQuickAction(QStringLiteral("zoom_in"));
    QCOMPARE(rec.calls, QStringList());
    // The row's tap opens the live zoom bar from the side panel only.
    menu.zoomRowTapped();
    QCOMPARE(rec.calls, QStringList{QStringLiteral("liveZoom")});
    Recorder sheet;
    BrowserMenu sheetMenu(m_scripts);
    // Without the live zoom callback the tap must leave the menu open, or the user would lose the
    // menu and get nothing for it.
    sheetMenu.setSnapshot(snapshot(), sheet.callbacks(false));
    QSignalSpy closed(&sheetMenu, &BrowserMenu::closeRequested);
    sheetMenu.zoomRowTapped();
    QCOMPARE(closed.count(), 0);
}

void BrowserMenuTest::sectionsFollowTheStoredOrder()
{
    BrowserMenu menu(m_scripts);
    Recorder rec;
    menu.setSnapshot(snapshot(), rec.callbacks());
    // Flattens each section to "HEADER:id,id" so that the layout can be compared as plain strings.
    // sections() is called afresh each time and must follow the preference as it stands then,
    // since the menu is not given a new snapshot in between.
    auto shape = [&menu] {
        QStringList out;
        for (const QVariant &section : menu.sections()) {
            QStringList rows;
            for (const QVariant &r : section.toMap().value(QStringLiteral("rows")).toList())
                rows.append(r.toMap().value(QStringLiteral("id")).toString());
            out.append(section.toMap().value(QStringLiteral("header")).toString() + u':' + rows.join(u','));
        }
        return out;
    };
    BrowserPrefs &prefs = BrowserPrefs::instance();
    prefs.set(BrowserPrefs::Setting::MenuTileIds, QStringList{QStringLiteral("settings")});
    // The zoom row has no stored id, yet it is present: with no display tile in the list, its
    // section comes last.
    QCOMPARE(shape(), (QStringList{QStringLiteral("MORE:settings"), QStringLiteral("DISPLAY:zoom")}));
    prefs.set(BrowserPrefs::Setting::MenuTileIds,
              QStringList{QStringLiteral("share_page"), QStringLiteral("history"), QStringLiteral("copy_link"),
                          QStringLiteral("desktop_site"), QStringLiteral("warp"), QStringLiteral("bottom_nav")});
    // Sections follow runs of neighbouring tiles and are not merged by header, so PAGE TOOLS
    // appears twice with MORE between. The unknown "warp" and the desktop_site tile give no row,
    // and zoom comes first in DISPLAY.
    QCOMPARE(shape(), (QStringList{QStringLiteral("PAGE TOOLS:share_page"), QStringLiteral("MORE:history"),
                                   QStringLiteral("PAGE TOOLS:copy_link"), QStringLiteral("DISPLAY:zoom,bottom_nav")}));
}

void BrowserMenuTest::stripDropStoresTheShownList()
{
    BrowserPrefs &prefs = BrowserPrefs::instance();
    prefs.set(BrowserPrefs::Setting::QuickActionIds,
              QStringList{QStringLiteral("back"), QStringLiteral("warp"), QStringLiteral("reload"), QStringLiteral("tabs")});
    BrowserMenu menu(m_scripts);
    // "warp" is not a known action, so three of the four stored ids are shown.
    QCOMPARE(menu.quickActions().size(), 3);
    // The indexes refer to the shown list, and the target is the gap to drop into, counted before
    // the item is taken out. Dropping "back" from 0 into gap 2 puts it between "reload" and
    // "tabs". The shown list is what gets stored, so "warp" is gone afterwards.
    menu.reorderQuickActions(0, 2);
    QCOMPARE(prefs.quickActionIds(), (QStringList{QStringLiteral("reload"), QStringLiteral("back"), QStringLiteral("tabs")}));
}

void BrowserMenuTest::chipAndCounter_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("loadedSecure"); // the tab's word on the shown page
    QTest::addColumn<bool>("secure");
    QTest::addRow("https with www") << "https://www.example.com/x"
                                    << "example.com" << true << true;
    // The scheme alone does not make the chip secure; the page must also have loaded securely
    // according to the snapshot.
    QTest::addRow("https that never loaded") << "https://www.example.com/x"
                                             << "example.com" << false << false;
    // An address without a host is shown in full.
    QTest::addRow("about:blank") << "about:blank"
                                 << "about:blank" << false << false;
    QTest::addRow("plain http") << "http://site.test/"
                                << "site.test" << false << false;
}

void BrowserMenuTest::chipAndCounter()
{
    QFETCH(QString, url);
    QFETCH(QString, host);
    QFETCH(bool, loadedSecure);
    QFETCH(bool, secure);
    BrowserMenu menu(m_scripts);
    BrowserMenu::Snapshot s = snapshot();
    s.tabUrl = url;
    s.isSecure = loadedSecure;
    // No callbacks are needed, since nothing is activated here.
    menu.setSnapshot(s, {});
    QCOMPARE(menu.chipHost(), host);
    QCOMPARE(menu.chipSecure(), secure);
    QCOMPARE(BrowserMenu::tabCountText(99), QStringLiteral("99"));
    QCOMPARE(BrowserMenu::tabCountText(100), QStringLiteral("99+"));
}

void BrowserMenuTest::placement()
{
    BrowserPrefs &prefs = BrowserPrefs::instance();
    prefs.set(BrowserPrefs::Setting::MenuPlacement, QStringLiteral("bottom_sheet"));
    // A large window gets the side panel even though the bottom sheet is the stored choice; in a
    // small one the stored choice decides.
    QVERIFY(BrowserMenu::usesSidePanel(1280, 720));
    QVERIFY(!BrowserMenu::usesSidePanel(800, 500));
    prefs.set(BrowserPrefs::Setting::MenuPlacement, QStringLiteral("side_drawer"));
    QVERIFY(BrowserMenu::usesSidePanel(800, 500));
    // init() does not reset the placement, so the side drawer choice is replaced here and does not
    // reach later tests.
    prefs.set(BrowserPrefs::Setting::MenuPlacement, QStringLiteral("bottom_sheet"));
    QCOMPARE(BrowserMenu::sidePanelWidth(2000), 460.0);
    // The width is 36 percent of the window, held between 360 and 460: 1100 gives 396, while 2000
    // would give 720 and is cut to 460, and 800 would give 288 and is raised to 360.
    QCOMPARE(BrowserMenu::sidePanelWidth(1100), 396.0);
    QCOMPARE(BrowserMenu::sidePanelWidth(800), 360.0);
}

// Ticking appends, unticking removes the first occurrence only, unknown ids stay.
void BrowserMenuTest::quickActionSheetTicks()
{
    BrowserPrefs &prefs = BrowserPrefs::instance();
    prefs.set(BrowserPrefs::Setting::QuickActionIds,
              QStringList{QStringLiteral("back"), QStringLiteral("warp"), QStringLiteral("back")});
    BrowserMenu menu(m_scripts);
    // The full number of choices on offer, whatever is ticked; it has to be updated when an action
    // is added or removed.
    QCOMPARE(menu.quickActionChoices().size(), 41);
    menu.setQuickActionTicked(QStringLiteral("debug"), true);
    menu.setQuickActionTicked(QStringLiteral("back"), false);
    // Ticking gives back, warp, back, debug; unticking then takes out the first "back". Unlike a
    // drop on the strip, these edits keep "warp" in the stored list.
    QCOMPARE(prefs.quickActionIds(),
             (QStringList{QStringLiteral("warp"), QStringLiteral("back"), QStringLiteral("debug")}));
}

// The menu sheet's edits go through the merge: the desktop-site tile keeps its place, settings
// cannot be removed.
void BrowserMenuTest::menuSheetEdits()
{
    BrowserPrefs &prefs = BrowserPrefs::instance();
    prefs.set(BrowserPrefs::Setting::MenuTileIds,
              QStringList{QStringLiteral("find_in_page"), QStringLiteral("desktop_site"), QStringLiteral("share_page"),
                          QStringLiteral("settings")});
    BrowserMenu menu(m_scripts);
    // Four ids are stored but desktop_site is not shown in the sheet, so three remain; shown and
    // hidden tiles add up to 22.
    QCOMPARE(menu.shownTiles().size(), 3);
    QCOMPARE(menu.hiddenTiles().size(), 22 - 3);
    menu.removeTile(QStringLiteral("share_page"));
    QCOMPARE(prefs.menuTileIds(), (QStringList{QStringLiteral("find_in_page"), QStringLiteral("desktop_site"),
                                               QStringLiteral("settings")}));
    menu.addTile(QStringLiteral("history"));
    QCOMPARE(prefs.menuTileIds(), (QStringList{QStringLiteral("find_in_page"), QStringLiteral("desktop_site"),
                                               QStringLiteral("settings"), QStringLiteral("history")}));
    menu.removeTile(QStringLiteral("settings"));
    QCOMPARE(prefs.menuTileIds().size(), 4);
    // The indexes skip desktop_site: the sheet shows find_in_page, settings, history. Moving 0
    // into gap 2 gives settings, find_in_page, history, and the merge then puts desktop_site back
    // at its stored position, index 1.
    menu.moveTile(0, 2);
    QCOMPARE(prefs.menuTileIds(), (QStringList{QStringLiteral("settings"), QStringLiteral("desktop_site"),
                                               QStringLiteral("find_in_page"), QStringLiteral("history")}));
}

// The guiless main creates a QCoreApplication, so the tests need no display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(BrowserMenuTest)
#include "browsermenutest.moc"
