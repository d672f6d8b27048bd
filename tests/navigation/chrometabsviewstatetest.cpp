/*
 * Exercises ChromeTabsViewState against a fake host, without a window or a browser. In most tests
 * the host is filled with tabs and groups and handed to the state with setHost. The test then
 * calls an action and reads the outcome from two sides: the state's own getters and the calls the
 * host recorded. Tabs are addressed by position throughout, so a removal shifts later positions.
 * Writing to the host's fields tells nobody, so a test that changes them after setHost has to emit
 * overviewChanged itself.
 */
#include "navigation/chrometabsviewstate.h"
#include "navigation/mainnavcontrollerstate.h"
#include "platform/clock.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using namespace corvane::navigation;

namespace {

// A host that keeps its tabs and groups as the tabs sheet does and records every call.
class RecordingHost : public TabsOverviewHost {
public:
    QList<OverviewTab> tabs;
    int current = 0;
    QList<browser::TabGroup> groups;
    QStringList calls;
    // Holds every group passed to groupChanged, in call order and including the emptied ones, so
    // tests can check the order of reports as well as the final groups.
    QList<browser::TabGroup> reports;
    // Positions as they were at the moment of each close. Since later tabs move down, the same
    // number can appear twice for different tabs.
    QList<int> closed;
    // One entry per bookmarkTabs call, so a bulk bookmark of three tabs shows up as one list of
    // three addresses rather than three lists.
    QList<QStringList> bookmarked;

    QList<OverviewTab> overviewTabs() const override { return tabs; }
    int overviewCurrentIndex() const override { return current; }
    QHash<QString, QByteArray> overviewThumbnails() const override { return {}; }
    QList<browser::TabGroup> overviewGroups() const override { return groups; }
    void selectTab(int index) override { calls << QStringLiteral("select %1").arg(index); }
    // Records the position before checking its range, so even a request for a missing tab would be
    // seen. The signal goes out after the removal, so a directly connected listener already reads
    // the shortened list.
    void closeTab(int index) override
    {
        closed << index;
        if (index >= 0 && index < tabs.size())
            tabs.removeAt(index);
        emit overviewChanged(false);
    }
    void newTab() override { calls << QStringLiteral("newTab"); }
    void newIncognitoTab() override { calls << QStringLiteral("newIncognitoTab"); }
    void closeAll() override { calls << QStringLiteral("closeAll"); }
    void openSettings() override { calls << QStringLiteral("settings"); }
    // A group without members means the group is gone: the old entry is removed and nothing is
    // added. Otherwise the new value replaces the old one by id and moves to the end of the list.
    // No signal is sent back to the caller.
    void groupChanged(const browser::TabGroup &group) override
    {
        reports << group;
        groups.removeIf([&group](const browser::TabGroup &g) { return g.id == group.id; });
        if (!group.indices.isEmpty())
            groups << group;
    }
    // The position must be valid, as it is used directly. No overviewChanged follows, so whatever
    // the state announces after a pin has to come from the state itself. The flag is written as a
    // number, giving for example "pin 3 1".
    void togglePin(int index, bool pinned) override
    {
        calls << QStringLiteral("pin %1 %2").arg(index).arg(pinned);
        tabs[index].isPinned = pinned;
    }
    void bookmarkTabs(const QList<OverviewTab> &list) override
    {
        QStringList urls;
        for (const OverviewTab &t : list)
            urls << t.url;
        bookmarked << urls;
    }
    void openUrl(const QString &url, bool isPrivate) override { calls << QStringLiteral("open %1 %2").arg(url).arg(isPrivate); }
    void replaceGroups(const QList<browser::TabGroup> &list)
    {
        groups = list;
        emit overviewChanged(true);
    }
};

// The parameter order differs from the field order in the returned value, where the pinned flag
// comes before the private one. Both are bool, so swapping them would compile without complaint.
OverviewTab tab(const QString &url, bool isPrivate = false, bool pinned = false, const QString &title = QStringLiteral("T"))
{
    // The counter runs on across all tests in the process, so no two tabs share an id, even when
    // sites() is called twice and produces the same addresses.
    static int next = 0;
    return {QStringLiteral("tab_%1").arg(++next), url, title, pinned, isPrivate};
}

// The number in address and title equals the tab's position. "site5" without a space matches the
// address alone, while "Site 1" with a space matches the title alone. Keep to ten tabs or fewer
// when searching for site1, since an eleventh would be site10 and match too.
QList<OverviewTab> sites(int count)
{
    QList<OverviewTab> out;
    for (int i = 0; i < count; ++i)
        out << tab(QStringLiteral("https://site%1.example/").arg(i), false, false, QStringLiteral("Site %1").arg(i));
    return out;
}

// Members keep the order given, so a test can pass them unsorted on purpose. The id doubles as the
// name.
browser::TabGroup group(const QString &id, QList<int> members, QRgb color = 0xFF00796B)
{
    browser::TabGroup g;
    g.id = id;
    g.name = id;
    g.accent = QColor::fromRgba(color);
    g.indices = std::move(members);
    return g;
}

// Returns -1 as a lone member when the group is missing, which keeps "no such group" apart from "a
// group with an empty member list".
QList<int> indicesOf(const QList<browser::TabGroup> &groups, const QString &id)
{
    for (const auto &g : groups)
        if (g.id == id)
            return g.indices;
    return {-1};
}

// Flattens the mixed list into short strings: a tab becomes its position, and an item with a
// negative index is a group, written as "g:" and its id.
QStringList layout(const ChromeTabsViewState &state)
{
    QStringList out;
    for (const auto &item : state.allTabItems())
        out << (item.index >= 0 ? QString::number(item.index) : QStringLiteral("g:") + item.groupId);
    return out;
}

// Differs from all the fixed group colours checked below, so a comparison shows whether a group
// took the accent or one of those.
const QRgb accent = 0xFF0A84FF;

QStringList words(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out << QString::fromLatin1(item);
    return out;
}

} // namespace

class ChromeTabsViewStateTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test and points the standard locations at test directories, so
    // nothing here can touch the user's real settings or data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Qt Test runs each private slot as a test. A slot with the same name plus _data supplies its
    // rows and is not run as a test itself, so the two names must stay in step.
    void listsPinnedFirstAndGroupsAtTheirFirstTab_data();
    void listsPinnedFirstAndGroupsAtTheirFirstTab();
    void columnsFollowTheWindowWidth_data();
    void columnsFollowTheWindowWidth();
    void dropOnAnUngroupedTabMakesANamedColouredGroup();
    void droppingTheLastMemberReportsTheNewGroupThenPrunesTheOld();
    void dropsThatChangeNothing();
    void theSeventhGroupTakesTheAccentAgain();
    void newGroupsTakeTheirColoursInTurn();
    void removingFromAGroupCanBeUndone();
    void closeWithUndoOffersUndoForFiveSeconds();
    void createGroupTakesTabsOutOfOtherGroups();
    void hostUpdatesPruneGroupsSelectionAndTheOpenGroup();
    void selectAllAndBulkActions();
    void privateTabsDisableBulkActions();
    void shareTextJoinsTitlesAndAddresses();
    void swipeNeedsSpeed();
    void aDragTellsWhereItLeftFrom();
    void theSelectionTellsEveryChangeOfWhatItAllows();
    void groupSeedAndCreateMembers();
    void cardFacts();
    void createdAgo_data();
    void createdAgo();
};

void ChromeTabsViewStateTest::listsPinnedFirstAndGroupsAtTheirFirstTab_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    // Ten tabs: 4 and 7 pinned, 9 private; group A holds 5 and 2, group B holds 8.
    QTest::addRow("all") << int(ChromeTabsViewState::All) << QString()
                         << words({"4", "7", "0", "1", "g:A", "3", "6", "g:B", "9"});
    // Tabs 4 and 7 are pinned but not private, so being pinned does not carry them past the
    // filter.
    QTest::addRow("private: no groups") << int(ChromeTabsViewState::Private) << QString() << words({"9"});
    QTest::addRow("regular") << int(ChromeTabsViewState::Regular) << QString()
                             << words({"4", "7", "0", "1", "g:A", "3", "6", "g:B"});
    // Only tab 5 matches, and tab 2 of the same group does not. One match is enough to keep the
    // group, and the capitals show that case is ignored.
    QTest::addRow("search keeps a group with one listed member") << int(ChromeTabsViewState::All)
                                                                 << QStringLiteral("SITE5") << words({"g:A"});
    QTest::addRow("search hides a group whose members are all filtered out") << int(ChromeTabsViewState::All)
                                                                             << QStringLiteral("site8") << words({"g:B"});
    QTest::addRow("search matches nothing") << int(ChromeTabsViewState::All) << QStringLiteral("nowhere") << QStringList{};
}

void ChromeTabsViewStateTest::listsPinnedFirstAndGroupsAtTheirFirstTab()
{
    QFETCH(int, filter);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    RecordingHost host;
    host.tabs = sites(10);
    host.tabs[4].isPinned = true;
    host.tabs[7].isPinned = true;
    host.tabs[9].isIncognito = true;
    // A is given as 5 then 2, yet its card is expected at the place of tab 2, between 1 and 3. The
    // lowest position decides, not the first member in the list.
    host.groups = {group(QStringLiteral("A"), {5, 2}), group(QStringLiteral("B"), {8})};
    ChromeTabsViewState state;
    state.setHost(&host);
    state.setPrivacyFilter(filter);
    state.setQuery(query);
    QCOMPARE(layout(state), expected);
    // The groups page lists every group with members, whatever the search.
    QCOMPARE(state.groupItems().size(), 2);
    // These texts are checked even in rows where the list has entries, so they depend on the query
    // and the filter and not on the list being empty.
    if (!query.isEmpty()) {
        QCOMPARE(state.emptyTitle(), QStringLiteral("Search tabs"));
        QVERIFY(state.emptyDescription().isEmpty());
    } else if (filter == ChromeTabsViewState::Private) {
        QCOMPARE(state.emptyTitle(), QStringLiteral("No private tabs open"));
    }
}

void ChromeTabsViewStateTest::columnsFollowTheWindowWidth_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("groups");
    // The widths sit on the edges: 1100 gives five tab columns and 1099 four, 650 gives three and
    // 649 two. The lower bound belongs to the wider layout. Group columns stay at three from 650
    // upwards.
    QTest::addRow("1100") << 1100.0 << 5 << 3;
    QTest::addRow("1099") << 1099.0 << 4 << 3;
    QTest::addRow("900") << 900.0 << 4 << 3;
    QTest::addRow("650") << 650.0 << 3 << 3;
    QTest::addRow("649") << 649.0 << 2 << 2;
}

void ChromeTabsViewStateTest::columnsFollowTheWindowWidth()
{
    QFETCH(double, width);
    QFETCH(int, tabs);
    QFETCH(int, groups);
    // No host is set, so the column counts must come from the width alone.
    ChromeTabsViewState state;
    state.setWindowWidth(width);
    QCOMPARE(state.gridColumns(), tabs);
    QCOMPARE(state.groupColumns(), groups);
}

void ChromeTabsViewStateTest::dropOnAnUngroupedTabMakesANamedColouredGroup()
{
    RecordingHost host;
    host.tabs = {tab(QStringLiteral("https://www.shop.example.com/cart")), tab(QStringLiteral("https://news.example/")),
                 tab(QStringLiteral("https://localhost/x"))};
    ChromeTabsViewState state;
    // The accent has to be set before the drop, because the first group takes its colour from it
    // at the moment it is made.
    state.setAccent(QColor::fromRgba(accent));
    state.setHost(&host);
    // The dragged tab comes first and the target second. The target leads the new group, hence 0
    // before 1 below.
    state.handleTabDropOnTab(1, 0);
    QCOMPARE(host.reports.size(), 1);
    const browser::TabGroup made = host.reports.first();
    QCOMPARE(made.indices, (QList<int>{0, 1}));
    QCOMPARE(made.name, QStringLiteral("Shop"));
    QCOMPARE(made.accent.rgba(), accent);
    QCOMPARE(state.groupIdForTab(1), made.id);
    // A second drop joins the target's group; the group card accepts only non-members.
    QVERIFY(state.groupAccepts(made.id, 2));
    QVERIFY(!state.groupAccepts(made.id, 1));
    state.dropOnGroup(2, made.id);
    QCOMPARE(host.reports.last().indices, (QList<int>{0, 1, 2}));
}

void ChromeTabsViewStateTest::droppingTheLastMemberReportsTheNewGroupThenPrunesTheOld()
{
    RecordingHost host;
    host.tabs = sites(6);
    // A blank page has no site to name a group after, which forces the numbered fallback name.
    host.tabs[5].url = QStringLiteral("about:blank");
    host.groups = {group(QStringLiteral("A"), {3})};
    ChromeTabsViewState state;
    state.setAccent(QColor::fromRgba(accent));
    state.setHost(&host);
    state.openGroup(QStringLiteral("A"));
    // Tab 3 is the sole member of A, so this one drop both creates a group and empties another.
    // The members come out as 5, 3, target first and not sorted.
    state.handleTabDropOnTab(3, 5);
    // The new group is named and coloured while A still counts: second colour, number 2.
    QCOMPARE(host.reports.size(), 2);
    QCOMPARE(host.reports.at(0).indices, (QList<int>{5, 3}));
    QCOMPARE(host.reports.at(0).accent.rgba(), 0xFF1565C0u);
    QCOMPARE(host.reports.at(0).name, QStringLiteral("New group 2"));
    QCOMPARE(host.reports.at(1).id, QStringLiteral("A"));
    QVERIFY(host.reports.at(1).indices.isEmpty());
    QCOMPARE(state.groups().size(), 1);
    // The open group has disappeared, so its page must close instead of pointing at an id that no
    // longer exists.
    QVERIFY(state.openGroupId().isEmpty());
}

void ChromeTabsViewStateTest::dropsThatChangeNothing()
{
    RecordingHost host;
    host.tabs = sites(5);
    host.tabs[4].isIncognito = true;
    host.groups = {group(QStringLiteral("A"), {0, 1})};
    ChromeTabsViewState state;
    state.setHost(&host);
    state.handleTabDropOnTab(1, 0); // its own group
    state.handleTabDropOnTab(2, 2); // its own card
    state.handleTabDropOnTab(4, 3); // a private tab
    state.handleTabDropOnTab(3, 4); // onto a private tab
    // With five tabs the valid positions are 0 to 4, so this call and the next lie just outside on
    // either side.
    state.handleTabDropOnTab(-1, 3);
    state.handleTabDropOnTab(3, 5);
    QVERIFY(host.reports.isEmpty());
    QVERIFY(state.groupIdForTab(4).isEmpty());
}

void ChromeTabsViewStateTest::theSeventhGroupTakesTheAccentAgain()
{
    RecordingHost host;
    host.tabs = sites(10);
    // Six groups of one tab each use up the accent and the five fixed colours.
    for (int i = 0; i < 6; ++i)
        host.groups << group(QStringLiteral("g%1").arg(i), {i});
    ChromeTabsViewState state;
    state.setAccent(QColor::fromRgba(accent));
    state.setHost(&host);
    // Six existing groups bring the turn back to the start, so this one gets the accent. The next
    // drop sees seven groups and gets the second colour.
    state.handleTabDropOnTab(7, 6);
    state.handleTabDropOnTab(9, 8);
    QCOMPARE(host.reports.at(0).accent.rgba(), accent);
    QCOMPARE(host.reports.at(1).accent.rgba(), 0xFF1565C0u);
    // Both groups are made in quick succession and must still get different ids, since the host
    // replaces groups by id and a repeated one would overwrite the first.
    QVERIFY(host.reports.at(0).id != host.reports.at(1).id);
}

// A group made by a drop takes the accent, then five colours in turn; the create dialog offers
// five choices of its own after the accent.
void ChromeTabsViewStateTest::newGroupsTakeTheirColoursInTurn()
{
    QList<QRgb> made;
    // The argument is the number of groups that already exist. Going up to 6 covers the whole
    // cycle of six and the first step of the next.
    for (qsizetype groups = 0; groups < 7; ++groups)
        made << NewGroupColours::next(groups, QColor::fromRgba(accent)).rgba();
    QCOMPARE(made, (QList<QRgb>{accent, 0xFF1565C0, 0xFF2E7D32, 0xFFEF6C00, 0xFF6A1B9A, 0xFF00897B, accent}));
    QList<QRgb> offered;
    for (const QVariant &choice : ChromeTabsViewState::newGroupColours())
        offered << choice.value<QColor>().rgba();
    // This list looks like the one above but differs in its third and fourth entries after the
    // shared pair: the orange is F57C00 instead of EF6C00 and the purple 7B1FA2 instead of 6A1B9A.
    // The two cannot be merged.
    QCOMPARE(offered, (QList<QRgb>{0xFF1565C0, 0xFF2E7D32, 0xFFF57C00, 0xFF7B1FA2, 0xFF00897B}));
}

void ChromeTabsViewStateTest::removingFromAGroupCanBeUndone()
{
    // Time is never advanced in this test, so the offer to undo cannot run out between the steps.
    platform::FakeClock clock;
    RecordingHost host;
    host.tabs = sites(4);
    host.groups = {group(QStringLiteral("A"), {0, 2, 3}), group(QStringLiteral("B"), {1})};
    ChromeTabsViewState state;
    state.setHost(&host);
    state.removeTabFromGroups(2);
    QCOMPARE(indicesOf(host.groups, QStringLiteral("A")), (QList<int>{0, 3}));
    QCOMPARE(state.undo()->undoMessage(), QStringLiteral("Removed from group"));
    // Undo puts tab 2 back between 0 and 3, not at the end, and also takes the message away.
    state.undo()->runUndo();
    QCOMPARE(indicesOf(host.groups, QStringLiteral("A")), (QList<int>{0, 2, 3}));
    QVERIFY(state.undo()->undoMessage().isEmpty());

    // The open group's last member: the page closes; undo brings the group back at the end.
    state.openGroup(QStringLiteral("B"));
    state.removeTabFromGroups(1);
    QVERIFY(state.openGroupId().isEmpty());
    // The group is missing altogether here: it was reported without members and the host dropped
    // it.
    QCOMPARE(indicesOf(host.groups, QStringLiteral("B")), QList<int>{-1});
    state.undo()->runUndo();
    QCOMPARE(state.groups().last().id, QStringLiteral("B"));
    QCOMPARE(indicesOf(host.groups, QStringLiteral("B")), QList<int>{1});
}

void ChromeTabsViewStateTest::closeWithUndoOffersUndoForFiveSeconds()
{
    // Being declared first, the clock and the host are destroyed after the state, which holds a
    // pointer to the host.
    platform::FakeClock clock;
    RecordingHost host;
    host.tabs = {tab(QStringLiteral("https://a.example/")), tab(QStringLiteral("about:blank")),
                 tab(QStringLiteral("https://p.example/"), true), tab(QStringLiteral("https://b.example/")),
                 tab(QStringLiteral("https://c.example/"))};
    ChromeTabsViewState state;
    state.setHost(&host);
    state.closeTabWithUndo(2); // private: no toast
    state.closeTabWithUndo(1); // about:blank: no toast
    QVERIFY(state.undo()->undoMessage().isEmpty());
    QCOMPARE(host.closed, (QList<int>{2, 1}));
    // The two closes above removed positions 2 and 1, leaving a, b and c. This closes a, the next
    // close of 0 takes b, and the last one takes c.
    state.closeTabWithUndo(0);
    QCOMPARE(state.undo()->undoMessage(), QStringLiteral("Tab closed"));
    clock.advance(4000);
    // A second close within the 5 s replaces the toast and restarts the time.
    state.closeTabWithUndo(0);
    clock.advance(4000);
    QCOMPARE(state.undo()->undoMessage(), QStringLiteral("Tab closed"));
    state.undo()->runUndo();
    // Undo reopens b, the latest closed tab, and not a. The trailing 0 means not private. The host
    // just records the call, so its list still holds c alone.
    QCOMPARE(host.calls, QStringList{QStringLiteral("open https://b.example/ 0")});
    state.closeTabWithUndo(0);
    // Together with the next step this pins the limit to the millisecond: the offer still stands
    // at 4999 and is gone at 5000.
    clock.advance(4999);
    QVERIFY(!state.undo()->undoMessage().isEmpty());
    clock.advance(1);
    QVERIFY(state.undo()->undoMessage().isEmpty());
    // No tab is left by now, so the position is invalid. The count stays at five, which shows that
    // the state turns the request away before it reaches the host.
    state.closeTabWithUndo(7);
    QCOMPARE(host.closed.size(), 5);
}

void ChromeTabsViewStateTest::createGroupTakesTabsOutOfOtherGroups()
{
    RecordingHost host;
    host.tabs = sites(6);
    host.tabs[5].isIncognito = true;
    host.groups = {group(QStringLiteral("A"), {0, 1}), group(QStringLiteral("B"), {2})};
    ChromeTabsViewState state;
    state.setHost(&host);
    // Selection mode is entered first so that the check below can show that creating a group
    // leaves it.
    state.enterSelectionMode();
    // From 2, 1, 1, 5, 9 remain 1 and 2: the repeated 1 counts once, 5 is private, 9 does not
    // exist, and the rest is sorted. The blank name leads to the numbered fallback.
    state.createGroup({2, 1, 1, 5, 9}, QStringLiteral("   "), QColor(0xFF7B1FA2));
    // A lost a member, B was emptied: both reported (B empty) before the new group.
    QCOMPARE(host.reports.size(), 3);
    QCOMPARE(host.reports.at(0).id, QStringLiteral("A"));
    QCOMPARE(host.reports.at(0).indices, QList<int>{0});
    QCOMPARE(host.reports.at(1).id, QStringLiteral("B"));
    QVERIFY(host.reports.at(1).indices.isEmpty());
    QCOMPARE(host.reports.at(2).indices, (QList<int>{1, 2}));
    // The fallback counts the groups there were before.
    QCOMPARE(host.reports.at(2).name, QStringLiteral("New group 3"));
    QVERIFY(!state.selection()->selectionMode());
    // Renaming to blanks keeps the name.
    const QString id = host.reports.at(2).id;
    state.renameGroup(id, QStringLiteral("  "));
    QCOMPARE(host.reports.last().name, QStringLiteral("New group 3"));
    state.renameGroup(id, QStringLiteral(" Work "));
    QCOMPARE(host.reports.last().name, QStringLiteral("Work"));
    state.ungroup(id);
    // Ungrouping is told to the host as a report without members, the same form as for a group
    // that lost its last tab.
    QVERIFY(host.reports.last().indices.isEmpty());
    QVERIFY(state.groupIdForTab(1).isEmpty());
}

void ChromeTabsViewStateTest::hostUpdatesPruneGroupsSelectionAndTheOpenGroup()
{
    RecordingHost host;
    host.tabs = sites(5);
    host.groups = {group(QStringLiteral("A"), {3, 4})};
    ChromeTabsViewState state;
    state.setHost(&host);
    state.openGroup(QStringLiteral("A"));
    state.enterSelectionMode();
    // Opened again after selection mode starts, so that A is the open group when its tabs go,
    // whatever entering the mode did to it.
    state.openGroup(QStringLiteral("A"));
    state.selection()->toggleTabSelection(4);
    state.selection()->toggleTabSelection(1);
    // Three tabs with new ids replace the five. Positions 3 and 4 vanish, taking group A and the
    // selected 4 with them. Selected position 1 stays although its tab has another id, so pruning
    // goes by position.
    host.tabs = sites(3);
    emit host.overviewChanged(false);
    QCOMPARE(state.selection()->selectedIndices(), QList<int>{1});
    QVERIFY(state.openGroupId().isEmpty());
    QVERIFY(state.groups().isEmpty());
    host.tabs.clear();
    emit host.overviewChanged(false);
    // With no tabs left there is nothing to choose from, so the mode ends by itself.
    QVERIFY(!state.selection()->selectionMode());
}

void ChromeTabsViewStateTest::selectAllAndBulkActions()
{
    RecordingHost host;
    host.tabs = sites(6);
    host.tabs[3].isPinned = true;
    host.groups = {group(QStringLiteral("A"), {1, 3})};
    ChromeTabsViewState state;
    state.setHost(&host);
    state.enterSelectionMode();
    state.selection()->toggleTabSelection(0);
    // Tab 0 is selected before searching. Changing the query must keep the selection, unlike
    // changing the privacy filter.
    state.setQuery(QStringLiteral("site"));
    state.setQuery(QStringLiteral("Site 1"));
    // Only tab 1 matches "Site 1". Tab 3 is in the same group but is not added, so selecting all
    // goes by matching tabs and not by whole groups.
    state.selection()->toggleSelectAll();
    QCOMPARE(state.selection()->selectedIndices(), (QList<int>{0, 1}));
    // "All" refers to the listed tabs: one of six is listed, and it is selected.
    QVERIFY(state.selection()->allTabsSelected());
    state.selection()->toggleSelectAll();
    // Only the listed tab goes; the one selected before the search stays.
    QCOMPARE(state.selection()->selectedIndices(), QList<int>{0});
    state.setQuery(QString());

    // The group cell ungroups only when every selected tab is in a group.
    state.selection()->toggleTabSelection(0);
    state.selection()->toggleTabSelection(1);
    state.selection()->toggleTabSelection(3);
    QVERIFY(state.selection()->selectedTabsCanUngroup());
    state.selection()->toggleTabSelection(4);
    // Tabs 1 and 3 are both in A, but 4 is in no group, and that one tab is enough to rule out
    // ungrouping.
    QVERIFY(!state.selection()->selectedTabsCanUngroup());

    // Pin with a mix pins all, again unpins all.
    QVERIFY(!state.selection()->selectedTabsArePinned());
    state.togglePinSelectedTabs();
    QVERIFY(state.selection()->selectedTabsArePinned());
    QVERIFY(state.selection()->selectionMode());
    state.togglePinSelectedTabs();
    QVERIFY(!state.selection()->selectedTabsArePinned());
    // Tab 3 was pinned from the start and still gets its pin call, exactly once: the second toggle
    // sends "pin 3 0".
    QCOMPARE(host.calls.count(QStringLiteral("pin 3 1")), 1);

    state.bookmarkSelectedTabs();
    QCOMPARE(host.bookmarked.size(), 1);
    QCOMPARE(host.bookmarked.first().size(), 3);
    // Bookmarking ends selection mode, whereas pinning above leaves it on so the choice can be
    // used again.
    QVERIFY(!state.selection()->selectionMode());

    state.enterSelectionMode();
    for (int p : {1, 4, 3})
        state.selection()->toggleTabSelection(p);
    state.closeSelectedTabs();
    // Chosen as 1, 4, 3 but closed from the highest down. The host removes each tab at once, so
    // closing 1 first would make 3 and 4 refer to other tabs.
    QCOMPARE(host.closed, (QList<int>{4, 3, 1}));
    QVERIFY(!state.selection()->selectionMode());
}

void ChromeTabsViewStateTest::privateTabsDisableBulkActions()
{
    RecordingHost host;
    host.tabs = sites(3);
    host.tabs[2].isIncognito = true;
    ChromeTabsViewState state;
    state.setHost(&host);
    QSignalSpy notices(&state, &ChromeTabsViewState::noticeRequested);
    state.enterSelectionMode();
    state.selection()->toggleTabSelection(0);
    QVERIFY(state.selection()->bulkActionsEnabled());
    state.selection()->toggleTabSelection(2);
    QVERIFY(!state.selection()->bulkActionsEnabled());
    state.selection()->toggleTabSelection(0);
    // Only the private tab 2 is still selected. The request ends in a notice and the host gets
    // nothing.
    state.bookmarkSelectedTabs();
    QCOMPARE(notices.count(), 1);
    QVERIFY(host.bookmarked.isEmpty());
    state.closeSelectedTabs();
    // Closing is still allowed for private tabs, and the refused bookmark left the selection in
    // place for it.
    QCOMPARE(host.closed, QList<int>{2});
    // Changing the filter empties the selection.
    state.enterSelectionMode();
    state.selection()->toggleTabSelection(0);
    state.setPrivacyFilter(ChromeTabsViewState::Regular);
    QCOMPARE(state.selection()->selectedCount(), 0);
}

void ChromeTabsViewStateTest::shareTextJoinsTitlesAndAddresses()
{
    const QString text = ChromeTabsViewState::shareText(
        {tab(QStringLiteral("https://a.example/"), false, false, QStringLiteral("  ")),
         tab(QStringLiteral("  "), false, false, QStringLiteral("Nothing")),
         tab(QStringLiteral("https://b.example/"), false, false, QStringLiteral(" B "))});
    // A blank title leaves the address alone, a blank address drops the tab even though it has a
    // title, and both parts are trimmed. An empty line separates the tabs.
    QCOMPARE(text, QStringLiteral("https://a.example/\n\nB\nhttps://b.example/"));
}

void ChromeTabsViewStateTest::swipeNeedsSpeed()
{
    RecordingHost host;
    host.tabs = sites(2);
    host.groups = {group(QStringLiteral("A"), {0})};
    ChromeTabsViewState state;
    state.setHost(&host);
    // The threshold is 240 and counts as fast enough. A positive speed moves to the groups page, a
    // negative one back to the tabs.
    state.swipe(239);
    QVERIFY(!state.showGroups());
    state.swipe(240);
    QVERIFY(state.showGroups());
    state.openGroup(QStringLiteral("A"));
    state.swipe(-600); // with a group open: nothing
    QCOMPARE(state.openGroupId(), QStringLiteral("A"));
    // With a group open, the positive direction closes that group first; the groups page stays in
    // view behind it.
    state.swipe(300);
    QVERIFY(state.openGroupId().isEmpty());
    // During a card drag the same movement must not turn the page, so the fast swipe is ignored
    // until endDrag.
    state.drag()->startDrag(1);
    state.swipe(-600);
    QVERIFY(state.showGroups());
    state.drag()->endDrag();
    state.swipe(-600);
    QVERIFY(!state.showGroups());
}

void ChromeTabsViewStateTest::aDragTellsWhereItLeftFrom()
{
    RecordingHost host;
    host.tabs = sites(2);
    host.groups = {group(QStringLiteral("A"), {0})};
    ChromeTabsViewState state;
    state.setHost(&host);
    TabsCardDrag &drag = *state.drag();
    QSignalSpy changed(&drag, &TabsCardDrag::dragChanged);
    QCOMPARE(drag.draggingIndex(), -1);
    drag.startDrag(0);
    QCOMPARE(drag.draggingIndex(), 0);
    QVERIFY(drag.draggingFromGroup());
    drag.endDrag();
    drag.endDrag(); // no drag left to end: nothing to tell
    // One signal for the start and one for the first end; the repeated end adds none.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(drag.draggingIndex(), -1);
    QVERIFY(!drag.draggingFromGroup());
    drag.startDrag(1);
    QCOMPARE(drag.draggingIndex(), 1);
    QVERIFY(!drag.draggingFromGroup());
}

void ChromeTabsViewStateTest::theSelectionTellsEveryChangeOfWhatItAllows()
{
    RecordingHost host;
    host.tabs = sites(2);
    ChromeTabsViewState state;
    state.setHost(&host);
    TabsSelection &selection = *state.selection();
    QSignalSpy changed(&selection, &TabsSelection::selectionChanged);
    state.enterSelectionMode();
    QCOMPARE(changed.count(), 1);
    QVERIFY(selection.selectionMode());
    selection.toggleTabSelection(0);
    QCOMPARE(changed.count(), 2);
    QVERIFY(!selection.selectedTabsArePinned());
    // The tabs changed, not the choice: what the choice allows is told again.
    state.togglePin(0);
    // Checked as more than two because the exact number of signals is left open. The host sends no
    // overviewChanged on a pin, so the state has to pass the news to the selection itself.
    QCOMPARE_GT(changed.count(), 2);
    QVERIFY(selection.selectedTabsArePinned());
}

void ChromeTabsViewStateTest::groupSeedAndCreateMembers()
{
    RecordingHost host;
    ChromeTabsViewState state;
    state.setHost(&host);
    // Without tabs there is no seed, which is reported as -1.
    QCOMPARE(state.defaultGroupSeedIndex(), -1);
    host.tabs = sites(3);
    host.tabs[1].isIncognito = true;
    host.current = 1;
    emit host.overviewChanged(false);
    // The seed follows the current tab even when it is private; leaving private tabs out is the
    // task of createDialogMembers.
    QCOMPARE(state.defaultGroupSeedIndex(), 1);
    // A private current tab opens no dialog.
    QVERIFY(state.createDialogMembers({state.defaultGroupSeedIndex()}).isEmpty());
    host.current = 7;
    emit host.overviewChanged(false);
    // Position 7 lies outside the three tabs, so the seed falls back to the first one.
    QCOMPARE(state.defaultGroupSeedIndex(), 0);
}

void ChromeTabsViewStateTest::cardFacts()
{
    RecordingHost host;
    host.tabs = {tab(QStringLiteral("about:blank"), false, false, QString()),
                 tab(QStringLiteral("https://abcdefghijklmno/"), true),
                 tab(QStringLiteral("https://www.abcdefghijklmn/")), tab(QStringLiteral("https://b.example/")),
                 tab(QStringLiteral("https://c.example/")), tab(QStringLiteral("https://d.example/")),
                 tab(QStringLiteral("https://e.example/")), tab(QStringLiteral("https://f.example/"))};
    // The first group starts at position 2, so cells 0 and 1 are still the blank and the private
    // tab read below.
    host.groups = {group(QStringLiteral("five"), {2, 3, 4, 5, 6}), group(QStringLiteral("one"), {7})};
    ChromeTabsViewState state;
    state.setHost(&host);
    const QVariantList cells = state.items();
    const QVariantMap blank = cells.at(0).toMap();
    // An empty title becomes a single space instead of an empty string.
    QCOMPARE(blank.value(QStringLiteral("title")).toString(), QStringLiteral(" "));
    QVERIFY(!blank.value(QStringLiteral("showSiteIcon")).toBool());
    QVERIFY(blank.value(QStringLiteral("previewDomain")).toString().isEmpty());
    const QVariantMap privateCell = cells.at(1).toMap();
    QCOMPARE(privateCell.value(QStringLiteral("accessibleName")).toString(), QStringLiteral("Private tab: T"));
    QVERIFY(!privateCell.value(QStringLiteral("draggable")).toBool());
    // Fifteen characters are cut to twelve and an ellipsis, while the fourteen on the next line
    // stay whole.
    QCOMPARE(ChromeTabsViewState::shortDomain(QStringLiteral("abcdefghijklmno")), QStringLiteral("abcdefghijkl…"));
    QCOMPARE(ChromeTabsViewState::shortDomain(QStringLiteral("abcdefghijklmn")), QStringLiteral("abcdefghijklmn"));
    QCOMPARE(ChromeTabsViewState::domain(QStringLiteral("https://www.shop.example/")), QStringLiteral("shop.example"));
    // Without a scheme the text parses as a path and has no host, so the result is empty rather
    // than a guess.
    QCOMPARE(ChromeTabsViewState::domain(QStringLiteral("example.com/path")), QString());

    // Reduces a group's mosaic to its cell kinds, except that a "plus" cell gives its text so the
    // count can be checked. An unknown id gives an empty list.
    auto mosaicOf = [&state](const QString &id) {
        QStringList out;
        for (const QVariant &g : state.groupItems()) {
            if (g.toMap().value(QStringLiteral("id")).toString() != id)
                continue;
            for (const QVariant &c : g.toMap().value(QStringLiteral("mosaic")).toList()) {
                const QVariantMap m = c.toMap();
                out << (m.value(QStringLiteral("kind")).toString() == QLatin1StringView("plus") ? m.value(QStringLiteral("text")).toString()
                                                                                                : m.value(QStringLiteral("kind")).toString());
            }
        }
        return out;
    };
    // The mosaic has four cells. Five members fill three with sites and the last with the
    // remaining two; a single member leaves three cells empty.
    QCOMPARE(mosaicOf(QStringLiteral("five")), (words({"site", "site", "site", "+2"})));
    QCOMPARE(mosaicOf(QStringLiteral("one")), (words({"site", "empty", "empty", "empty"})));
    QCOMPARE(ChromeTabsViewState::previewColor(QStringLiteral("m.youtube.com")).rgba(), 0xFFD32F2Fu);
    QCOMPARE(ChromeTabsViewState::previewColor(QStringLiteral("some.site")), ChromeTabsViewState::previewColor(QStringLiteral("some.site")));
}

void ChromeTabsViewStateTest::createdAgo_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");
    // Typed as qint64 so that the products below match the column type, which Qt Test checks when
    // a row is filled.
    const qint64 day = 86400;
    QTest::addRow("59 s") << qint64(59) << QStringLiteral("Created just now");
    QTest::addRow("1 min") << qint64(60) << QStringLiteral("Created 1 minute ago");
    QTest::addRow("2 h") << qint64(7300) << QStringLiteral("Created 2 hours ago");
    // Units are rounded down: 13 days are one full week and six days, and 7300 seconds above are
    // two hours and 100 seconds.
    QTest::addRow("13 days") << 13 * day << QStringLiteral("Created 1 week ago");
    QTest::addRow("14 days") << 14 * day << QStringLiteral("Created 2 weeks ago");
    QTest::addRow("59 days") << 59 * day << QStringLiteral("Created 1 month ago");
    QTest::addRow("400 days") << 400 * day << QStringLiteral("Created 1 year ago");
}

void ChromeTabsViewStateTest::createdAgo()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);
    // One reading serves as both the base and the reference, so the difference is exactly the
    // row's seconds however slowly the test runs.
    const QDateTime now = QDateTime::currentDateTime();
    QCOMPARE(ChromeTabsViewState::formatCreatedAgo(now.addSecs(-seconds), now), expected);
}

// Supplies a main function with a core application and event loop but no GUI, so no display is
// needed. The moc include below is required because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_GUILESS_MAIN(ChromeTabsViewStateTest)
#include "chrometabsviewstatetest.moc"
