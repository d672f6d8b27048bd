/*
 * Checks that tab groups, which are stored as tab positions, keep pointing at the same tabs while
 * the tab store changes under them. The tests import tabs, apply groups to TabGroupStore, change
 * the tabs through the store, a host or a page, and compare the result, mostly with the raw JSON
 * in the preferences. Three ways of counting meet here: positions in the tab store, positions from
 * the first stored tab, and positions on a browser page, where private tabs count too. One test
 * covers bulk bookmarking from the tab overview instead.
 */
#include "browser/browsertab.h"
#include "support/testbrowserpage.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "browser/tablistmodel.h"
#include "navigation/browsersession.h"
#include "navigation/tabgroupstore.h"
#include "navigation/tabmanagementservice.h"
#include "navigation/tabsoverviewhosts.h"
#include "platform/prefsstore.h"
#include "support/testsupport.h"
#include "webview/fakewebviewcontroller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using namespace corvane::navigation;

namespace {

// The number goes into id, address and title, so a tab can still be recognised after it has moved.
TabRecord record(int n)
{
    TabRecord t;
    t.id = QStringLiteral("tab_%1").arg(n);
    t.url = QStringLiteral("https://s%1.test/").arg(n);
    t.title = QStringLiteral("S%1").arg(n);
    return t;
}

QList<TabRecord> records(int count)
{
    QList<TabRecord> out;
    for (int i = 0; i < count; ++i)
        out << record(i);
    return out;
}

// The id doubles as the name, and members are positions, not tab ids.
browser::TabGroup group(const QString &id, QList<int> members)
{
    browser::TabGroup g;
    g.id = id;
    g.name = id;
    g.accent = QColor(0xFF00796B);
    g.indices = std::move(members);
    return g;
}

// The stored groups as id -> positions.
QMap<QString, QList<int>> stored(const platform::PrefsStore &prefs)
{
    QMap<QString, QList<int>> out;
    // A key that was never written reads as an empty string, which parses to a document with an
    // empty array, so the result is simply an empty map.
    const auto doc = QJsonDocument::fromJson(prefs.getString(browser::TabGroup::prefsKey).value_or(QString()).toUtf8());
    for (const QJsonValue &v : doc.array()) {
        QList<int> members;
        for (const QJsonValue &i : v.toObject().value(QStringLiteral("indices")).toArray())
            members << i.toInt();
        out.insert(v.toObject().value(QStringLiteral("id")).toString(), members);
    }
    return out;
}

// Members are built in this order and destroyed in reverse: prefs must come first because the
// others refer to it, and tabs must come before groups, which holds its address.
struct Fixture {
    platform::PrefsStore prefs;
    QString cache = testsupport::makeScratchDir(QStringLiteral("groupstore"));
    TabManagementService tabs{&prefs, cache};
    TabGroupStore groups{&prefs, &tabs};
    browser::BrowsingLibrary library{prefs};
};

} // namespace

// The one holder of the tab groups: members follow their tabs through every change of the tab
// store, whichever screen made it, and the stored positions match the stored tabs.
class TabGroupStoreTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void closingATabShiftsTheMembers();
    void anImportMovesMembersWithTheirTabs();
    void closeAllAndEmptyReportsRemoveGroups();
    void storedPositionsCountFromTheFirstStoredTab();
    void bulkBookmarksSkipPrivateBlankAndKnownAddresses();
    void theBrowserPageSeesGroupsAtItsOwnPositions();
};

void TabGroupStoreTest::closingATabShiftsTheMembers()
{
    Fixture f;
    f.tabs.importTabsFromPlatformBrowser(records(5), 0);
    f.groups.apply(group(QStringLiteral("A"), {1, 2, 4}));
    f.groups.apply(group(QStringLiteral("B"), {0}));
    StoreTabsHost host(&f.tabs, &f.groups, &f.library);
    // Member 2 is closed and drops out, member 1 stays, and member 4 moves down by one, so {1, 2,
    // 4} becomes {1, 3}.
    host.closeTab(2);
    QCOMPARE(stored(f.prefs).value(QStringLiteral("A")), (QList<int>{1, 3}));
    // Tab 0 was the only member of B and lies before both members of A, so B runs empty and A goes
    // from {1, 3} to {0, 2}.
    host.closeTab(0);
    // A group left without members stays, stored empty.
    QVERIFY(stored(f.prefs).contains(QStringLiteral("B")));
    QVERIFY(stored(f.prefs).value(QStringLiteral("B")).isEmpty());
    QCOMPARE(stored(f.prefs).value(QStringLiteral("A")), (QList<int>{0, 2}));
}

void TabGroupStoreTest::anImportMovesMembersWithTheirTabs()
{
    Fixture f;
    f.tabs.importTabsFromPlatformBrowser(records(4), 0);
    f.groups.apply(group(QStringLiteral("A"), {1, 3}));
    // The browser page moved tab 3 to the front, closed tab 1 and opened tab 9.
    QList<TabRecord> next{record(3), record(0), record(2), record(9)};
    f.tabs.importTabsFromPlatformBrowser(next, 0);
    // Group A held tab_1 and tab_3. tab_3 is now at 0 and tab_1 is gone, which leaves {0}. tab_9
    // took position 3, where tab_3 stood, and must not slip into the group.
    QCOMPARE(f.groups.groups().first().indices, QList<int>{0});
    QCOMPARE(stored(f.prefs).value(QStringLiteral("A")), QList<int>{0});
}

void TabGroupStoreTest::closeAllAndEmptyReportsRemoveGroups()
{
    Fixture f;
    f.tabs.importTabsFromPlatformBrowser(records(3), 0);
    f.groups.apply(group(QStringLiteral("A"), {0, 1}));
    f.groups.apply(group(QStringLiteral("B"), {2}));
    // Applying a group without members removes it, unlike a group that loses its last tab by
    // closing, which stays stored as empty.
    f.groups.apply(group(QStringLiteral("B"), {}));
    QCOMPARE(stored(f.prefs).keys(), QStringList{QStringLiteral("A")});
    StoreTabsHost host(&f.tabs, &f.groups, &f.library);
    QSignalSpy closed(&host, &StoreTabsHost::allClosed);
    host.closeAll();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(f.tabs.count(), 0);
    // Closing everything removes A as well, and the key then holds an empty array rather than
    // groups without tabs.
    QCOMPARE(f.prefs.getString(browser::TabGroup::prefsKey).value_or(QString()), QStringLiteral("[]"));
}

void TabGroupStoreTest::storedPositionsCountFromTheFirstStoredTab()
{
    platform::PrefsStore prefs;
    const QString cache = testsupport::makeScratchDir(QStringLiteral("groupcut"));
    {
        TabManagementService tabs(&prefs, cache);
        TabGroupStore groups(&prefs, &tabs);
        tabs.importTabsFromPlatformBrowser(records(60), 55);
        groups.apply(group(QStringLiteral("A"), {5, 55}));
        // Tabs 10 to 59 are stored: tab 55 is the 45th of them, tab 5 is not kept.
        QCOMPARE(stored(prefs).value(QStringLiteral("A")), QList<int>{45});
    }
    TabManagementService tabs(&prefs, cache);
    // Created before the tabs are loaded, so the stored positions have to survive the time in
    // which the tab store is still empty.
    TabGroupStore groups(&prefs, &tabs);
    tabs.initialize();
    // Waits with a running event loop until the 50 stored tabs are there, so the load need not
    // finish inside initialize.
    QTRY_COMPARE(tabs.count(), 50);
    QCOMPARE(groups.groups().size(), 1);
    // Compares the id and not the position, which proves that 45 in the restored list is the same
    // tab as 55 before.
    QCOMPARE(tabs.tabs().at(groups.groups().first().indices.first()).id, QStringLiteral("tab_55"));
}

void TabGroupStoreTest::bulkBookmarksSkipPrivateBlankAndKnownAddresses()
{
    Fixture f;
    f.library.addBookmark(QStringLiteral("https://known.test/"), QStringLiteral("Known"), false);
    const QByteArray before = f.prefs.getString(browser::BrowsingLibrary::bookmarksKey).value_or(QString()).toUtf8();
    // The last field marks a private tab. The other two addresses carry extra spaces, so they are
    // skipped only if the address is trimmed before it is compared.
    QList<OverviewTab> none{{QStringLiteral("p"), QStringLiteral("https://private.test/"), QStringLiteral("P"), false, true},
                            {QStringLiteral("b"), QStringLiteral(" about:blank "), QStringLiteral("B"), false, false},
                            {QStringLiteral("k"), QStringLiteral("https://known.test/ "), QStringLiteral("K"), false, false}};
    QCOMPARE(bookmarkOverviewTabs(&f.library, none), 0);
    QCOMPARE(f.prefs.getString(browser::BrowsingLibrary::bookmarksKey).value_or(QString()).toUtf8(), before);
    // The same address twice in one call must be added once. The first tab wins, so its blank
    // title counts and New is not used.
    QList<OverviewTab> twice{{QStringLiteral("x"), QStringLiteral("https://new.test/"), QStringLiteral("  "), false, false},
                             {QStringLiteral("y"), QStringLiteral("https://new.test/"), QStringLiteral("New"), false, false}};
    QCOMPARE(bookmarkOverviewTabs(&f.library, twice), 1);
    const QJsonArray list = f.library.bookmarks();
    QCOMPARE(list.size(), 2);
    // A blank title is stored as the address.
    bool found = false;
    for (const QJsonValue &v : list) {
        if (v.toObject().value(QStringLiteral("url")).toString() == QLatin1StringView("https://new.test/")) {
            QCOMPARE(v.toObject().value(QStringLiteral("title")).toString(), QStringLiteral("https://new.test/"));
            found = true;
        }
    }
    QVERIFY(found);
}

void TabGroupStoreTest::theBrowserPageSeesGroupsAtItsOwnPositions()
{
    Fixture f;
    BrowserSession session(&f.tabs);
    // The session builds its page through this factory, so the test gets a page with fake web
    // views that shares the fixture's library.
    session.setPageFactory([&f](QObject *parent) {
        return new corvane::testsupport::TestBrowserPage(
            &f.library, [](browser::BrowserTab *tab) { return new webview::FakeWebViewController(tab->id()); }, parent);
    });
    f.tabs.importTabsFromPlatformBrowser(records(3), 0);
    QObject owner;
    browser::PlatformBrowserPageState *page = session.openPage(&owner, QStringLiteral("https://s0.test/"), false, false);
    QVERIFY(page);
    QCOMPARE(page->tabs()->count(), 3);
    // A private tab at position 1 of the page: the store still holds s0, s1, s2.
    page->pageTabs()->addNewTab(QStringLiteral("https://hidden.test/"), true);
    // Moves the last tab to position 1. The page now shows s0, hidden, s1, s2, while the store has
    // no place for the private tab.
    page->pageTabs()->reorderDesktopTab(page->tabs()->count() - 1, 1);
    QCOMPARE(page->tabs()->at(1)->isIncognito(), true);
    QCOMPARE(f.tabs.count(), 3);
    f.groups.apply(group(QStringLiteral("A"), {0, 2}));

    BrowserPageTabsHost host(&f.tabs, &f.groups);
    host.setPage(page);
    // Store positions 0 and 2 are s0 and s2; on the page the private tab pushes s2 to 3.
    QCOMPARE(host.overviewGroups().first().indices, (QList<int>{0, 3}));
    // The page reports positions that count the private tab; the store keeps its own.
    host.groupChanged(group(QStringLiteral("A"), {2, 3, 1}));
    QCOMPARE(stored(f.prefs).value(QStringLiteral("A")), (QList<int>{1, 2}));
    // Closing a tab on the page moves the members with their tabs.
    page->pageTabs()->closeTab(0);
    QCOMPARE(host.overviewGroups().first().indices, (QList<int>{1, 2}));
    QCOMPARE(stored(f.prefs).value(QStringLiteral("A")), (QList<int>{0, 1}));
    session.closePage(page);
}

QTEST_GUILESS_MAIN(TabGroupStoreTest)
#include "tabgroupstoretest.moc"
