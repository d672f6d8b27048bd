/*
 * Runs the tab service against a preferences store and a scratch cache directory, so what it keeps
 * can be read back. Most tests import or plant a tab list, act on it, then check the service's own
 * list, the JSON in the store, or both. A restart is played by building a second service on the
 * same store and directory and calling initialize(), which is what loads the saved tabs. Update
 * signals arrive through the event loop, so tests of them have to wait after the call.
 */
#include "i18n/applocale.h"
#include "navigation/tabmanagementservice.h"
#include "platform/prefsstore.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using navigation::TabManagementService;
using navigation::TabRecord;
using navigation::TabUpdateType;

namespace {

// The number goes into the id, address and title alike, so a check on any of them tells which tab
// it is.
TabRecord tab(int n, bool isPrivate = false)
{
    TabRecord t;
    t.id = QStringLiteral("tab_%1").arg(n);
    t.url = QStringLiteral("https://site%1.test/").arg(n);
    t.title = QStringLiteral("Site %1").arg(n);
    t.isIncognito = isPrivate;
    return t;
}

// Each tab's number is its position at import, so tab_10 standing first in a stored list means ten
// were cut from the front.
QList<TabRecord> tabs(int count)
{
    QList<TabRecord> out;
    for (int i = 0; i < count; ++i)
        out.append(tab(i));
    return out;
}

// An absent key or unreadable text gives an empty array, so a caller's size check fails plainly.
QJsonArray storedArray(const platform::PrefsStore &store)
{
    return QJsonDocument::fromJson(store.getString(TabManagementService::tabsKey()).value_or(QString()).toUtf8()).array();
}

// The service is built from the store's address and the cache path, so both must be declared
// before it. Members are destroyed in reverse order, so the store also outlives the service.
struct Fixture {
    platform::PrefsStore store;
    QString cache = testsupport::makeScratchDir(QStringLiteral("tabstore"));
    TabManagementService service{&store, cache};
    // This has to name the very folder the service uses under its cache directory, since the
    // thumbnail test plants files there behind its back.
    QString thumbs() const { return QDir(cache).filePath(QStringLiteral("tab_thumbnails")); }
};

} // namespace

class TabManagementServiceTest : public QObject {
    Q_OBJECT
private slots:
    void keepsTheLastFiftyWithTheCurrentTab_data();
    void keepsTheLastFiftyWithTheCurrentTab();
    void privateTabsAreNeverStored();
    void storedObjectsKeepTheirKeyOrder();
    void signInPopupsAreDroppedAndTheListRewritten();
    void entriesWithoutIdOrTitleLoad();
    void closingMovesTheCurrentPosition_data();
    void closingMovesTheCurrentPosition();
    void eventsComeAfterTheChange();
    void importCurrentPopupStandsForItsOpener();
    void thumbnailsMigrateAndOrphansGo();
    void scrollOffset_data();
    void scrollOffset();
};

void TabManagementServiceTest::keepsTheLastFiftyWithTheCurrentTab_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("storedIndex");
    QTest::addColumn<int>("restoredCurrent");
    // Of 60 tabs the first ten are cut, so position 55 is stored as 55 - 10 = 45.
    QTest::addRow("current among the kept") << 55 << 45 << 45;
    // Position 5 lies among the cut tabs and is stored unclamped as 5 - 10 = -5. Only the next
    // load turns it into 0.
    QTest::addRow("current cut off") << 5 << -5 << 0;
}

void TabManagementServiceTest::keepsTheLastFiftyWithTheCurrentTab()
{
    QFETCH(int, current);
    QFETCH(int, storedIndex);
    QFETCH(int, restoredCurrent);
    Fixture f;
    f.service.importTabsFromPlatformBrowser(tabs(60), current);
    const QJsonArray stored = storedArray(f.store);
    QCOMPARE(stored.size(), 50);
    QCOMPARE(stored.first().toObject().value(QStringLiteral("id")).toString(), QStringLiteral("tab_10"));
    QCOMPARE(stored.last().toObject().value(QStringLiteral("id")).toString(), QStringLiteral("tab_59"));
    QCOMPARE(f.store.getInt(TabManagementService::currentIndexKey()), std::optional<qint64>(storedIndex));

    TabManagementService restarted(&f.store, f.cache);
    restarted.initialize();
    QCOMPARE(restarted.count(), 50);
    QCOMPARE(restarted.currentIndex(), restoredCurrent);
    // The position alone could be right by chance. The id shows that it still names the tab that
    // was current before the cut, 45 + 10 = 55.
    if (restoredCurrent == 45)
        QCOMPARE(restarted.tabs().at(45).id, QStringLiteral("tab_55"));
}

void TabManagementServiceTest::privateTabsAreNeverStored()
{
    Fixture f;
    QList<TabRecord> mixed = {tab(0), tab(1, true), tab(2)};
    // The list now has one regular tab, one private tab and one sign-in popup. Only the first may
    // survive the import, in memory as well as in the store, even though the private one is passed
    // as current.
    mixed[2].isAuthPopup = true;
    f.service.importTabsFromPlatformBrowser(mixed, 1);
    QCOMPARE(f.service.count(), 1);
    const QJsonArray stored = storedArray(f.store);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().toObject().value(QStringLiteral("id")).toString(), QStringLiteral("tab_0"));
    // Searching the raw text catches the private address under whatever key it might have been
    // written.
    QVERIFY(!f.store.getString(TabManagementService::tabsKey())->contains(QStringLiteral("site1.test")));

    // Only private tabs: the store empties and says so.
    QSignalSpy events(&f.service, &TabManagementService::tabUpdated);
    f.service.importTabsFromPlatformBrowser({tab(5, true)}, 0);
    QCOMPARE(f.service.count(), 0);
    QCOMPARE(f.store.getString(TabManagementService::tabsKey()), std::optional<QString>(QStringLiteral("[]")));
    QCOMPARE(f.store.getInt(TabManagementService::currentIndexKey()), std::optional<qint64>(0));
    QVERIFY(events.wait());
    QCOMPARE(events.first().first().value<TabUpdateType>(), TabUpdateType::Imported);
}

void TabManagementServiceTest::storedObjectsKeepTheirKeyOrder()
{
    // The comparison is of bytes because QJsonObject sorts its keys, so parsing the text would
    // hide a changed order. Optional fields that are unset must appear as null and not be left
    // out.
    TabRecord t = tab(3);
    t.openerTabId = QStringLiteral("tab_1");
    QCOMPARE(TabManagementService::encodeTab(t),
             QByteArrayLiteral("{\"id\":\"tab_3\",\"url\":\"https://site3.test/\",\"title\":\"Site 3\",\"isPinned\":false,"
                               "\"isIncognito\":false,\"isAuthPopup\":false,\"openerTabId\":\"tab_1\",\"groupId\":null,"
                               "\"groupLabel\":null,\"cookieStoreId\":null}"));
}

void TabManagementServiceTest::signInPopupsAreDroppedAndTheListRewritten()
{
    Fixture f;
    // Two of the four are to go: b carries the popup flag, while c has no flag but has an opener
    // and a sign-in address. The last, d, is on the same host without an opener and stays.
    const QJsonArray array = {
        QJsonObject{{QStringLiteral("id"), QStringLiteral("a")}, {QStringLiteral("url"), QStringLiteral("https://a.test/")}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("b")}, {QStringLiteral("url"), QStringLiteral("https://b.test/")}, {QStringLiteral("isAuthPopup"), true}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("c")}, {QStringLiteral("openerTabId"), QStringLiteral("a")}, {QStringLiteral("url"), QStringLiteral("https://accounts.google.com/o/oauth2")}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("d")}, {QStringLiteral("url"), QStringLiteral("https://accounts.google.com/")}},
    };
    f.store.setString(TabManagementService::tabsKey(), QString::fromUtf8(QJsonDocument(array).toJson()));
    f.store.setInt(TabManagementService::currentIndexKey(), 3);
    f.service.initialize();
    QCOMPARE(f.service.count(), 2);
    QCOMPARE(f.service.tabs().at(1).id, QStringLiteral("d"));
    // The stored position 3 named d. With b and c gone from before it, d stands at 3 - 2 = 1.
    QCOMPARE(f.service.currentIndex(), 1);
    // Loading itself writes the shortened list back, with no further change to the tabs needed.
    QCOMPARE(storedArray(f.store).size(), 2);
}

void TabManagementServiceTest::entriesWithoutIdOrTitleLoad()
{
    Fixture f;
    // The first entry has no id and a null address, the second nothing but an id. Neither is a
    // reason to skip the entry: a missing id is made up, and missing text reads as empty.
    f.store.setString(TabManagementService::tabsKey(), QStringLiteral("[{\"url\":null},{\"id\":\"x\"}]"));
    f.service.initialize();
    QCOMPARE(f.service.count(), 2);
    QVERIFY(f.service.tabs().at(0).id.startsWith(QStringLiteral("tab_")));
    QCOMPARE(f.service.tabs().at(0).url, QString());
    QCOMPARE(f.service.tabs().at(1).title, QString());

    // A damaged list leaves the store as it was.
    f.store.setString(TabManagementService::tabsKey(), QStringLiteral("{not json"));
    f.service.initialize();
    // The two tabs are those of the earlier load, which the failed one does not clear from memory.
    QCOMPARE(f.service.count(), 2);
}

void TabManagementServiceTest::closingMovesTheCurrentPosition_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("closed");
    QTest::addColumn<int>("expected");
    // Closing the last tab while it is current steps back to its left neighbour.
    QTest::addRow("current closed") << 3 << 2 << 2 << 1;
    // The next tab slides into position 0, so the number stays while the tab it names changes.
    QTest::addRow("first closed while current") << 3 << 0 << 0 << 0;
    QTest::addRow("after the current") << 3 << 0 << 2 << 0;
    // The current tab itself moves down by one, from 2 to 1, and stays current.
    QTest::addRow("before the current") << 3 << 2 << 0 << 1;
    // An empty list has position 0, not -1, so a position of 0 does not prove that there is a tab.
    QTest::addRow("last remaining") << 1 << 0 << 0 << 0;
    // Position 7 of three tabs is ignored and changes nothing.
    QTest::addRow("out of range") << 3 << 1 << 7 << 1;
}

void TabManagementServiceTest::closingMovesTheCurrentPosition()
{
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(int, closed);
    QFETCH(int, expected);
    Fixture f;
    f.service.importTabsFromPlatformBrowser(tabs(count), current);
    f.service.closeTab(closed);
    QCOMPARE(f.service.currentIndex(), expected);
}

void TabManagementServiceTest::eventsComeAfterTheChange()
{
    Fixture f;
    QSignalSpy events(&f.service, &TabManagementService::tabUpdated);
    QCOMPARE(f.service.openUrl(QStringLiteral("https://new.test/")), 0);
    // Nothing may be heard before openUrl returns, so a listener finds the new tab already in the
    // list.
    QCOMPARE(events.size(), 0);
    QVERIFY(events.wait());
    QCOMPARE(events.first().first().value<TabUpdateType>(), TabUpdateType::Created);
    QCOMPARE(f.service.tabs().first().title, QStringLiteral("Loading\u2026"));
    // There is only one tab, so this switch must send no event. The count of 2 below is the
    // creation and the closing alone.
    f.service.switchToTab(5);
    f.service.closeAllTabs();
    QTRY_COMPARE(events.size(), 2);
    QCOMPARE(events.last().first().value<TabUpdateType>(), TabUpdateType::AllClosed);

    // In German, a new tab reads so until its page names itself.
    i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("de"));
    // The locale is shared by the whole process and a failed QCOMPARE returns early, so a guard
    // puts English back for the tests that follow.
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("en")); });
    f.service.openUrl(QStringLiteral("https://neu.test/"));
    QCOMPARE(f.service.tabs().last().title, QStringLiteral("Wird geladen\u2026"));
}

void TabManagementServiceTest::importCurrentPopupStandsForItsOpener()
{
    Fixture f;
    QList<TabRecord> list = tabs(3);
    TabRecord popup = tab(9);
    popup.isAuthPopup = true;
    popup.openerTabId = QStringLiteral("tab_1");
    list.append(popup);
    // The popup at position 3 is current but is dropped on import, so its opener tab_1 at position
    // 1 takes its place.
    f.service.importTabsFromPlatformBrowser(list, 3);
    QCOMPARE(f.service.currentIndex(), 1);
    // With an opener that is not in the list, the position falls back to 0.
    list[3].openerTabId = QStringLiteral("tab_gone");
    f.service.importTabsFromPlatformBrowser(list, 3);
    QCOMPARE(f.service.currentIndex(), 0);
}

void TabManagementServiceTest::thumbnailsMigrateAndOrphansGo()
{
    Fixture f;
    // A fresh store holds no thumbnail version, so the first load empties the folder, subfolders
    // included, and records version 2.
    QDir().mkpath(f.thumbs() + QStringLiteral("/old"));
    QFile stale(f.thumbs() + QStringLiteral("/stale.jpg"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("x");
    stale.close();
    f.service.initialize();
    QVERIFY(!QFile::exists(f.thumbs() + QStringLiteral("/stale.jpg")));
    QVERIFY(!QDir(f.thumbs() + QStringLiteral("/old")).exists());
    QCOMPARE(f.store.getInt(TabManagementService::thumbVersionKey()), std::optional<qint64>(2));

    f.service.importTabsFromPlatformBrowser(tabs(2), 0);
    f.service.updateThumbnail(QStringLiteral("tab_0"), QByteArrayLiteral("jpeg"));
    // Empty bytes leave no thumbnail, so this tab must be absent after the restart.
    f.service.updateThumbnail(QStringLiteral("tab_1"), QByteArray());
    // Planted only after the first load, as the migration would have removed it too. With version
    // 2 recorded, the next load removes just files without a tab and leaves the folder beside
    // them.
    QFile orphan(f.thumbs() + QStringLiteral("/tab_gone.jpg"));
    QVERIFY(orphan.open(QIODevice::WriteOnly));
    orphan.write("x");
    orphan.close();
    QDir().mkpath(f.thumbs() + QStringLiteral("/keep"));

    TabManagementService restarted(&f.store, f.cache);
    restarted.initialize();
    QCOMPARE(restarted.tabThumbnails().value(QStringLiteral("tab_0")), QByteArrayLiteral("jpeg"));
    QVERIFY(!restarted.tabThumbnails().contains(QStringLiteral("tab_1")));
    QVERIFY(!QFile::exists(f.thumbs() + QStringLiteral("/tab_gone.jpg")));
    QVERIFY(QDir(f.thumbs() + QStringLiteral("/keep")).exists());
}

void TabManagementServiceTest::scrollOffset_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("maxExtent");
    QTest::addColumn<QVariant>("expected");
    // Tab 3 spans 8 + 3 * 200 = 608 to 808, so a view 500 wide must start at 808 - 500 = 308 to
    // show its end.
    QTest::addRow("revealed at the trailing edge") << 3 << 0.0 << 1000.0 << QVariant(308.0);
    QTest::addRow("revealed at the leading edge") << 0 << 300.0 << 1000.0 << QVariant(8.0);
    // Tab 1 spans 208 to 408, inside the visible 100 to 600, so no scroll is asked for.
    QTest::addRow("already visible") << 1 << 100.0 << 1000.0 << QVariant();
    // The wanted 308 is more than the list can scroll, so the result is the limit of 250.
    QTest::addRow("clamped") << 3 << 0.0 << 250.0 << QVariant(250.0);
    QTest::addRow("no tab") << -1 << 0.0 << 1000.0 << QVariant();
}

void TabManagementServiceTest::scrollOffset()
{
    QFETCH(int, index);
    QFETCH(double, offset);
    QFETCH(double, maxExtent);
    QFETCH(QVariant, expected);
    const auto result = navigation::calculateActiveTabScrollOffset(index, offset, 8, maxExtent, 0, 200, 500);
    // An empty result becomes an invalid QVariant, which matches the rows that expect no
    // scrolling.
    QCOMPARE(result ? QVariant(*result) : QVariant(), expected);
}

QTEST_GUILESS_MAIN(TabManagementServiceTest)
#include "tabmanagementservicetest.moc"
