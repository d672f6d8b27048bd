/*
 * Checks the rules that decide which actions and tiles the browser's bars and menu may hold, in
 * what order and how many fit a given width. Most tests are table-driven: a slot ending in _data
 * fills rows of input and expected output, and Qt Test runs the slot of the same name once per
 * row. The rules are mostly called as plain functions on id lists and widths, so these rows need
 * no window. Two tests keep state: the reset test writes to the shared preferences, and the drag
 * test steps one drag object through begin, move and finish.
 */
#include "chrome/browsermenu.h"
#include "chrome/menutiles.h"
#include "chrome/quickactions.h"
#include "chrome/reorderableliststate.h"
#include "chrome/toolbarlayout.h"
#include "uikit/platformglyphs.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace corvane;
using namespace corvane::chrome;
using settings::BrowserPrefs;

namespace {
// The check on the first character matters because splitting an empty string yields a list holding
// one empty id, not an empty list. The text must not be null, and a doubled comma would leave an
// empty id in the result.
QStringList ids(const char *text) { return text[0] ? QString::fromLatin1(text).split(u',') : QStringList(); }
} // namespace

// The vocabularies of the browser's bars and menu, the pill's and the customiser's list rules, the
// menu sheet's merge and the zoom step.
class ToolbarRulesTest : public QObject {
    Q_OBJECT
    platform::PrefsStore m_store;
private slots:
    // Qt Test runs initTestCase once before the other slots, then the tests in the order declared
    // here. A _data slot is matched to its test by name alone, so both must be renamed together.
    void initTestCase();
    void catalogues();
    void quickActionById_data();
    void quickActionById();
    void labels();
    void limitedBottomIds_data();
    void limitedBottomIds();
    void searchField_data();
    void searchField();
    void surfaceLimits_data();
    void surfaceLimits();
    void shownIds_data();
    void shownIds();
    void resetRestoresTheDefaultsAndTrimsQuickAccess();
    void syncCopiesOneBarOntoTheOther();
    void movedToGap_data();
    void movedToGap();
    void mergeAvailableOrder_data();
    void mergeAvailableOrder();
    void reorderDrag_data();
    void reorderDrag();
    void zoomStep_data();
    void zoomStep();
};

void ToolbarRulesTest::initTestCase()
{
    // The store goes in first so that the preferences are initialised with this test's store in
    // place. It is handed over by address, and as a member it lives as long as the test object.
    platform::PrefsStore::setInstance(&m_store);
    BrowserPrefs::instance().initialize();
}

void ToolbarRulesTest::catalogues()
{
    QCOMPARE(kAllQuickActions().size(), 41);
    QCOMPARE(kAllMenuTiles().size(), 23);
    // The default strip: every action but the search bar, pop-ups and debug.
    QStringList missing;
    // Ids left out of the default strip are gathered in catalogue order, so the comparison after
    // the loop also fixes the relative order of those three entries.
    for (const QuickAction &a : kAllQuickActions()) {
        // The translation key is tied to the id: an action with id "back" must carry the key
        // "qa_back".
        QCOMPARE(a.labelKey, QStringLiteral("qa_") + a.id);
        if (!BrowserPrefs::defaultQuickActionIds().contains(a.id))
            missing.append(a.id);
        QVERIFY2(!uikit::PlatformGlyphs::stock(a.icon).text.isEmpty(), qPrintable(a.icon));
    }
    QCOMPARE(missing, ids("url_bar,block_popups,debug"));
    QStringList tileIds;
    for (const MenuTile &t : kAllMenuTiles()) {
        tileIds.append(t.id);
        QVERIFY2(!uikit::PlatformGlyphs::stock(t.icon).text.isEmpty(), qPrintable(t.icon));
        QCOMPARE(t.locked, t.id == QLatin1StringView("settings"));
        // Only desktop_site is in the catalogue yet unavailable, which is what the merge rows
        // further down rely on.
        QCOMPARE(isMenuTileAvailable(t.id), t.id != QLatin1StringView("desktop_site"));
    }
    // Comparing whole lists fixes the order as well as the content, so a new tile has to take the
    // same position in the catalogue and in the defaults.
    QCOMPARE(tileIds, BrowserPrefs::defaultMenuTileIds());
    QVERIFY(!isMenuTileAvailable(QStringLiteral("nope")));
}

void ToolbarRulesTest::quickActionById_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("label");
    QTest::addRow("menu") << "menu"
                          << "Menu";
    // Lookup is case-sensitive: "Menu" finds nothing although "menu" exists. An empty label in a
    // row stands for no match.
    QTest::addRow("capital letter") << "Menu"
                                    << "";
    QTest::addRow("empty") << ""
                           << "";
    QTest::addRow("unknown") << "warp"
                             << "";
    QTest::addRow("last") << "debug"
                          << "Debug";
}

void ToolbarRulesTest::quickActionById()
{
    QFETCH(QString, id);
    QFETCH(QString, label);
    // The namespace is spelled out because the test slot has the same name and would hide the
    // function inside this class.
    const QuickAction *action = chrome::quickActionById(id);
    // A miss returns a null pointer, which is turned into an empty label here; QString treats null
    // and empty as equal in comparisons.
    QCOMPARE(action ? action->label : QString(), label);
}

void ToolbarRulesTest::labels()
{
    // A key no catalog has shows the English label; only the extensions entry gets the tag.
    QCOMPARE(quickActionLabel(*chrome::quickActionById(QStringLiteral("reload_no_cache"))), QStringLiteral("Hard reload"));
    QVERIFY(quickActionLabel(*chrome::quickActionById(QStringLiteral("extensions"))).endsWith(QStringLiteral(" \u00B7 Beta")));
    for (const QuickAction &a : kAllQuickActions()) {
        if (a.id != QLatin1StringView("extensions"))
            QVERIFY2(!quickActionLabel(a).contains(u'\u00B7'), qPrintable(a.id));
    }
    QVERIFY(menuTileLabel(*menuTileById(QStringLiteral("extensions"))).endsWith(QStringLiteral(" \u00B7 Beta")));
    QCOMPARE(menuTileLabel(*menuTileById(QStringLiteral("settings"))), QStringLiteral("Settings"));
}

void ToolbarRulesTest::limitedBottomIds_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<double>("width");
    QTest::addColumn<QStringList>("shown");
    QTest::addRow("empty") << QStringList() << 800.0 << ids("app_home,menu");
    // The old id "home" becomes app_home, the repeat is dropped, and the missing menu is added at
    // the end.
    QTest::addRow("home twice") << ids("home,home,back") << 800.0 << ids("app_home,back,menu");
    QTest::addRow("misspelt id") << ids("back,bakc,menu") << 800.0 << ids("back,menu,app_home");
    const QStringList ten = ids("back,forward,reload,tabs,downloads,new_tab,bookmarks,history,app_home,menu");
    // Below 600 there are seven places. app_home and menu are kept although they come last, so
    // only the first five of the other eight survive; at 600 there are nine places and seven
    // survive.
    QTest::addRow("ten at 599") << ten << 599.0 << ids("back,forward,reload,tabs,downloads,app_home,menu");
    QTest::addRow("ten at 600") << ten << 600.0
                                << ids("back,forward,reload,tabs,downloads,new_tab,bookmarks,app_home,menu");
}

void ToolbarRulesTest::limitedBottomIds()
{
    QFETCH(QStringList, stored);
    QFETCH(double, width);
    QFETCH(QStringList, shown);
    QCOMPARE(NavPill::limitedBottomIds(stored, width), shown);
}

void ToolbarRulesTest::searchField_data()
{
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("field");
    const QStringList seven = ids("back,forward,search,app_home,tabs,downloads,menu");
    QTest::addRow("six others at 400") << seven << 400.0 << true;
    QTest::addRow("six others at 350") << seven << 350.0 << false;
    // The boundary is inclusive. With 96 left at 368, the six other entries take 272, so 400
    // leaves 128 and shows the field, while 350 leaves 78 and does not.
    QTest::addRow("exactly 96 left") << seven << 368.0 << true;
    QTest::addRow("no search") << ids("back,app_home,menu") << 1000.0 << false;
}

void ToolbarRulesTest::searchField()
{
    QFETCH(QStringList, shown);
    QFETCH(double, width);
    QFETCH(bool, field);
    QCOMPARE(NavPill::showsSearchField(shown, width), field);
}

void ToolbarRulesTest::surfaceLimits_data()
{
    QTest::addColumn<QString>("surface");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("limit");
    QTest::addRow("bottom at 599") << "bottom_nav" << 599.0 << 7;
    QTest::addRow("bottom at 600") << "bottom_nav" << 600.0 << 9;
    // The top bar's limit follows its width but is held between 4 and 30, whereas the bottom bar
    // has just the two limits seen above.
    QTest::addRow("top floor") << "top_bar" << 150.0 << 4;
    QTest::addRow("top ceiling") << "top_bar" << 1300.0 << 30;
    QTest::addRow("top at 679") << "top_bar" << 679.0 << 16;
    QTest::addRow("strip") << "menu_strip" << 300.0 << 28;
}

void ToolbarRulesTest::surfaceLimits()
{
    QFETCH(QString, surface);
    QFETCH(double, width);
    QFETCH(int, limit);
    QCOMPARE(ToolbarLayout::maxActionsFor(surface, width), limit);
}

void ToolbarRulesTest::shownIds_data()
{
    QTest::addColumn<QString>("surface");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<double>("width");
    QTest::addColumn<QStringList>("shown");
    QTest::addRow("default top bar loses menu")
        << "top_bar" << BrowserPrefs::defaultTopBarActions() << 1280.0 << ids("back,forward,app_home,url_bar,tabs,downloads");
    // Repair for the bottom bar: home becomes app_home, the second tabs goes, and the missing
    // search and menu are added with search ahead of menu.
    QTest::addRow("home, tabs, tabs") << "bottom_nav" << ids("home,tabs,tabs") << 1280.0 << ids("app_home,tabs,search,menu");
    // On the top bar the missing required pair, app_home and url_bar, goes to the front instead of
    // the end.
    QTest::addRow("top bar without required") << "top_bar" << ids("tabs,back") << 1280.0 << ids("app_home,url_bar,tabs,back");
    // Four places less the two required entries leave two, filled by back and forward in stored
    // order. Trimming puts the required pair after them, though it was stored first.
    QTest::addRow("top-bar limit of 4") << "top_bar" << ids("app_home,url_bar,back,forward,tabs") << 150.0
                                        << ids("back,forward,app_home,url_bar");
    QTest::addRow("5-wide top bar") << "top_bar" << ids("back,forward,app_home,url_bar,tabs,downloads") << 200.0
                                    << ids("back,forward,tabs,app_home,url_bar");
    // A missing search goes directly before menu wherever menu stands, not at the end of the list.
    QTest::addRow("search before menu") << "bottom_nav" << ids("back,menu,app_home") << 1280.0
                                        << ids("back,search,menu,app_home");
    QTest::addRow("disallowed ids") << "top_bar" << ids("app_home,url_bar,new_tab,incognito,menu,zoom_in") << 1280.0
                                    << ids("app_home,url_bar");
    // The strip drops repeats too, but keeps "home" as it is instead of turning it into app_home.
    QTest::addRow("quick access repeat") << "menu_strip" << ids("back,home,back") << 1280.0 << ids("back,home");
}

void ToolbarRulesTest::shownIds()
{
    QFETCH(QString, surface);
    QFETCH(QStringList, stored);
    QFETCH(double, width);
    QFETCH(QStringList, shown);
    QCOMPARE(ToolbarLayout::shownIds(surface, stored, width), shown);
    // A repaired list is its own repair, so the store does not repeat.
    QCOMPARE(ToolbarLayout::shownIds(surface, shown, width), shown);
}

void ToolbarRulesTest::resetRestoresTheDefaultsAndTrimsQuickAccess()
{
    BrowserPrefs &prefs = BrowserPrefs::instance();
    // Both lists are first set to something other than their defaults, so the checks below can't
    // pass on values that were never reset.
    prefs.set(BrowserPrefs::Setting::QuickActionIds, ids("print"));
    prefs.set(BrowserPrefs::Setting::BottomNavActions, ids("tabs"));
    prefs.resetToolbarLayout();
    const QStringList quick = ToolbarLayout::shownIds(QStringLiteral("menu_strip"), prefs.quickActionIds(), 1280);
    // The default strip holds at least 38 actions, the 41 in the catalogue less three, so showing
    // it cuts it to the limit of 28. The size check also guards the first() and last() calls, as a
    // failed QCOMPARE leaves the function.
    QCOMPARE(quick.size(), 28);
    QCOMPARE(quick.first(), QStringLiteral("back"));
    QCOMPARE(quick.last(), QStringLiteral("zoom_out"));
    QCOMPARE(prefs.bottomNavActions(), ids("back,forward,search,app_home,tabs,downloads,menu"));
    QCOMPARE(ToolbarLayout::shownIds(QStringLiteral("top_bar"), prefs.topBarActions(), 1280).size(), 6);
}

void ToolbarRulesTest::syncCopiesOneBarOntoTheOther()
{
    // Copying to the bottom bar drops url_bar, which has no place there, and puts search before
    // menu. In the other direction search and menu go, and url_bar lands right after app_home.
    QCOMPARE(ToolbarLayout::syncedIds(QStringLiteral("bottom_nav"), BrowserPrefs::defaultTopBarActions(), 1280),
             ids("back,forward,app_home,tabs,downloads,search,menu"));
    QCOMPARE(ToolbarLayout::syncedIds(QStringLiteral("top_bar"), BrowserPrefs::defaultBottomNavActions(), 1280),
             ids("back,forward,app_home,url_bar,tabs,downloads"));
}

void ToolbarRulesTest::movedToGap_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("moved");
    QTest::addRow("last to the first gap") << 2 << 0 << ids("c,a,b");
    // Gaps are counted in the list before the entry is taken out. Moving a from 0 to gap 2 removes
    // it, leaving b,c, and inserts it at 2 - 1 = 1, giving b,a,c.
    QTest::addRow("first after the second") << 0 << 2 << ids("b,a,c");
    QTest::addRow("out of range") << 5 << 0 << ids("a,b,c");
}

void ToolbarRulesTest::movedToGap()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, moved);
    QCOMPARE(ToolbarLayout::movedToGap(ids("a,b,c"), from, to), moved);
}

void ToolbarRulesTest::mergeAvailableOrder_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("edited");
    QTest::addColumn<QStringList>("merged");
    // The edited list never contains desktop_site, as it is unavailable, so its absence must not
    // count as a removal. share_page is available and missing from the edit, so it does go.
    QTest::addRow("remove") << ids("find_in_page,desktop_site,share_page,settings") << ids("find_in_page,settings")
                            << ids("find_in_page,desktop_site,settings");
    QTest::addRow("then add") << ids("find_in_page,desktop_site,settings") << ids("find_in_page,settings,history")
                              << ids("find_in_page,desktop_site,settings,history");
    // The unavailable tile keeps its position, here index 0, and the reordered tiles fill the
    // places around it.
    QTest::addRow("reorder keeps desktop site") << ids("desktop_site,find_in_page,settings")
                                                << ids("settings,find_in_page") << ids("desktop_site,settings,find_in_page");
    QTest::addRow("unknown dropped") << ids("warp,find_in_page,settings") << ids("find_in_page,settings")
                                     << ids("find_in_page,settings");
}

void ToolbarRulesTest::mergeAvailableOrder()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, edited);
    QFETCH(QStringList, merged);
    QCOMPARE(chrome::mergeAvailableOrder(stored, edited), merged);
}

void ToolbarRulesTest::reorderDrag_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("from");
    QTest::addColumn<double>("offset");
    QTest::addColumn<int>("gap");             // -1: the drop moves nothing
    QTest::addColumn<QList<double>>("shown"); // where each entry is drawn just before the drop
    QTest::addRow("less than half a place") << 3 << 0 << 25.0 << -1 << QList<double>{25, 0, 0};
    // 56 is just over one step of 52, so the entry moves one place. Moving towards the end, the
    // gap is the new index plus one, 1 + 1 = 2, and the entry it passes shifts back by 52.
    QTest::addRow("one place on") << 3 << 0 << 56.0 << 2 << QList<double>{56, -52, 0};
    QTest::addRow("last to the first gap") << 4 << 3 << -156.0 << 0 << QList<double>{52, 52, 52, -156};
    // The drawn offset is clamped as well as the target: from index 0 of 3 the furthest travel is
    // 2 * 52 = 104, whatever the pointer reports.
    QTest::addRow("beyond the end stops at the last place") << 3 << 0 << 1000.0 << 3 << QList<double>{104, -52, -52};
    QTest::addRow("beyond the start") << 3 << 1 << -999.0 << 0 << QList<double>{52, -52, 0};
    // A NaN offset must leave every entry in place and request no move.
    QTest::addRow("not a number") << 3 << 1 << std::numeric_limits<double>::quiet_NaN() << -1 << QList<double>{0, 0, 0};
}

// One drag of a reorderable list, step 52: the gap it lands in, how the entries step aside while it
// runs, and the move it asks for.
void ToolbarRulesTest::reorderDrag()
{
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(double, offset);
    QFETCH(int, gap);
    QFETCH(QList<double>, shown);
    ReorderableListState drag;
    drag.setCount(count);
    drag.setStep(52);
    // The spy is attached before the drag begins so that it sees any request made during it, not
    // just the one at the drop.
    QSignalSpy moves(&drag, &ReorderableListState::moveRequested);
    drag.begin(from);
    QVERIFY(drag.dragging());
    drag.dragTo(offset);
    QList<double> drawn;
    for (int i = 0; i < count; ++i)
        drawn.append(drag.displacement(i));
    QCOMPARE(drawn, shown);
    // finish() reports whether a move was requested, and the drag ends either way, with the
    // dragged entry's displacement back at zero.
    QCOMPARE(drag.finish(), gap >= 0);
    QVERIFY(!drag.dragging());
    QCOMPARE(drag.displacement(from), 0.0);
    if (gap < 0) {
        QCOMPARE(moves.count(), 0);
    } else {
        // The count is checked before first() is used, because a failed QCOMPARE returns and so an
        // empty spy is never read.
        QCOMPARE(moves.count(), 1);
        QCOMPARE(moves.first().at(0).toInt(), from);
        QCOMPARE(moves.first().at(1).toInt(), gap);
    }
    // A list that shrinks under a drag drops it.
    drag.begin(count - 1);
    // The dragged entry was the last one, so its index, count - 1, is now past the end; finishing
    // afterwards must report no move.
    drag.setCount(count - 1);
    QVERIFY(!drag.dragging());
    QVERIFY(!drag.finish());
}

void ToolbarRulesTest::zoomStep_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("next"); // -1: no change
    QTest::addColumn<QString>("factor");
    QTest::addRow("100 in") << 100 << 10 << 110 << "1.1";
    // A step that overshoots is cut to the limit: 80 - 10 = 70 becomes 75, and 195 + 10 = 205
    // becomes 200. Already at a limit, there is no step at all.
    QTest::addRow("80 out") << 80 << -10 << 75 << "0.75";
    QTest::addRow("200 in") << 200 << 10 << -1 << "";
    QTest::addRow("195 in") << 195 << 10 << 200 << "2.0";
    QTest::addRow("75 out") << 75 << -10 << -1 << "";
}

void ToolbarRulesTest::zoomStep()
{
    QFETCH(int, current);
    QFETCH(int, delta);
    QFETCH(int, next);
    QFETCH(QString, factor);
    const std::optional<int> step = BrowserMenu::zoomStep(current, delta);
    // -1 can stand for an empty result because actual steps lie between 75 and 200.
    QCOMPARE(step.value_or(-1), next);
    if (step)
        QCOMPARE(BrowserMenu::zoomFactorText(*step), factor);
}

// The guiless main creates only a QCoreApplication, so code reached from these tests can't depend
// on a GUI application object. The moc include after it is needed because the Q_OBJECT class is
// defined in this source file, not in a header.
QTEST_GUILESS_MAIN(ToolbarRulesTest)
#include "toolbarrulestest.moc"
