/*
 * Runs the site catalogue store through loading, local changes and cloud data, each test with
 * preferences of its own. A local change goes through one of the store's task methods, which
 * QCoro::waitFor runs to its end, and is then checked in three places: the categories in memory,
 * the JSON under storeKey and the count of pushes started. Cloud data enters through applyRemote,
 * which replaces the catalogue, or mergeRemote, which joins it with the local one under removal
 * records. The expected JSON is compared as text, so member order and compact form matter too.
 */
#include "accounts/sitestoreservice.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <QCoroTask>

using namespace corvane;
using accounts::SiteStoreCategory;
using accounts::SiteStoreService;

namespace {
// Lets JSON be written with single quotes, so 'id' becomes "id". Every apostrophe is replaced, so
// a value cannot contain one.
QString json(const char *text) { return QString::fromUtf8(QByteArray(text).replace('\'', '"')); }

// Counts the pushes the store starts.
struct PushCounter {
    int pushes = 0;
    explicit PushCounter(SiteStoreService &store)
    {
        // The push keeps this counter's address, so the counter must stay where it is for as long
        // as the store may push. It answers true at once, so awaiting a change never waits on a
        // real upload.
        store.setCloudPush([this]() -> QCoro::Task<bool> {
            ++pushes;
            co_return true;
        });
    }
};
} // namespace

class SiteStoreServiceTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the slot with the _data suffix first, then runs the test of the same name once
    // per row.
    void storedValuesReadTolerantly_data();
    void storedValuesReadTolerantly();
    void loadNotifiesOnce();
    void changesWriteAndPush();
    void refusedChangesWriteNothing();
    void eachStorePushesThroughItsOwn();
    void applyRemoteReplacesWholesale();
    void mergeRemoteKeepsLocalAndHonoursRecords();
};

// names holds the expected category names in order, and sites the number of sites over all
// categories. In "odd members" the 5 is skipped, the id 7 is read as the text "7", a null name
// becomes "Category" while an empty one stays empty, and of cat_2's two sites only the object
// counts, which gives 1.
void SiteStoreServiceTest::storedValuesReadTolerantly_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("sites");
    QTest::addRow("nothing stored") << QString() << QStringList{} << 0;
    QTest::addRow("not JSON") << QStringLiteral("[{") << QStringList{} << 0;
    QTest::addRow("an object, not a list") << json("{'id':'cat_1','name':'A'}") << QStringList{} << 0;
    QTest::addRow("one empty object") << json("[{}]") << QStringList{QStringLiteral("Category")} << 0;
    QTest::addRow("odd members")
        << json("[5,{'id':7,'name':null,'sites':'no'},{'id':'cat_2','name':'','sites':[1,{'url':null,'title':3}]}]")
        << QStringList{QStringLiteral("Category"), QString()} << 1;
}

void SiteStoreServiceTest::storedValuesReadTolerantly()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, names);
    QFETCH(int, sites);
    platform::PrefsStore prefs;
    if (!stored.isEmpty())
        prefs.setString(SiteStoreService::storeKey, stored);
    SiteStoreService store(&prefs);
    // Just the two rows whose whole value is no list warn. An expected message that never comes
    // fails the test, so rows with a readable list must not be included here.
    if (stored == QLatin1StringView("[{") || stored.startsWith(QLatin1Char('{')))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a list")));
    QCoro::waitFor(store.load());
    QStringList loaded;
    int siteCount = 0;
    for (const SiteStoreCategory &category : store.categories()) {
        loaded.append(category.name);
        siteCount += int(category.sites.size());
        // An object without an id is given one starting with "cat_"; the number 7 is kept as text.
        QVERIFY(category.id.startsWith(QLatin1StringView("cat_")) || category.id == QLatin1StringView("7"));
    }
    QCOMPARE(loaded, names);
    QCOMPARE(siteCount, sites);
    QCOMPARE(store.isEmpty(), names.isEmpty());
    // A null url reads as empty and the number 3 as the title "3"; the entry is kept despite
    // having no address.
    if (sites)
        QCOMPARE(store.categories().last().sites.first(), (accounts::SiteStoreEntry{QString(), QStringLiteral("3")}));
    // Reading changes nothing stored.
    QCOMPARE(prefs.getString(SiteStoreService::storeKey).value_or(QString()), stored);
}

void SiteStoreServiceTest::loadNotifiesOnce()
{
    platform::PrefsStore prefs;
    SiteStoreService store(&prefs);
    // The spy is attached before the first load so that its signal is counted; the second load
    // must add none.
    QSignalSpy changed(&store, &SiteStoreService::changed);
    QCoro::waitFor(store.load());
    QCoro::waitFor(store.load());
    QCOMPARE(changed.size(), 1);
    QVERIFY(store.isLoaded());
}

void SiteStoreServiceTest::changesWriteAndPush()
{
    platform::PrefsStore prefs;
    prefs.setString(SiteStoreService::storeKey, json("[{'id':'cat_1','name':'Reading','sites':[]}]"));
    SiteStoreService store(&prefs);
    PushCounter counter(store);
    // A change before the first load acts on the stored catalogue.
    const SiteStoreCategory work = QCoro::waitFor(store.addCategory(QStringLiteral("  Work ")));
    QCOMPARE(work.name, QStringLiteral("Work"));
    const SiteStoreCategory blank = QCoro::waitFor(store.addCategory(QStringLiteral("  ")));
    QCOMPARE(blank.name, QStringLiteral("Category"));
    QVERIFY(blank.id != work.id);
    QCoro::waitFor(store.addSite(work.id, QStringLiteral(" https://news.test/ "), QStringLiteral("  ")));
    QCoro::waitFor(store.addSite(QStringLiteral("cat_1"), QStringLiteral("https://news.test/"), QStringLiteral("News")));
    QCoro::waitFor(store.renameCategory(QStringLiteral("cat_1"), QStringLiteral(" Later ")));
    QCoro::waitFor(store.removeCategory(blank.id));
    // Two categories added, two sites added, one rename and one removal: each change starts a push
    // of its own, 6 in all.
    QCOMPARE(counter.pushes, 6);
    // Names and addresses are stored trimmed, and a blank title falls back to the address. The
    // same address may stand in two categories, since duplicates are refused within one category.
    QCOMPARE(prefs.getString(SiteStoreService::storeKey).value(),
             json("[{'id':'cat_1','name':'Later','sites':[{'url':'https://news.test/','title':'News'}]},{'id':'%1','name':'Work',"
                  "'sites':[{'url':'https://news.test/','title':'https://news.test/'}]}]")
                 .arg(work.id));
    QCoro::waitFor(store.removeCategory(QStringLiteral("cat_none")));
    QCOMPARE(counter.pushes, 7); // written and pushed although nothing matched
}

// A store pushes through the push it was handed, and only it does: another store's changes, with
// none handed, stay on its device.
void SiteStoreServiceTest::eachStorePushesThroughItsOwn()
{
    platform::PrefsStore prefs;
    platform::PrefsStore otherPrefs;
    SiteStoreService store(&prefs);
    SiteStoreService other(&otherPrefs);
    PushCounter counter(store);
    QVERIFY(store.cloudPush());
    QVERIFY(!other.cloudPush());
    QCoro::waitFor(other.addCategory(QStringLiteral("Elsewhere")));
    QCOMPARE(counter.pushes, 0);
    QCoro::waitFor(store.addCategory(QStringLiteral("Here")));
    QCOMPARE(counter.pushes, 1);
    // An empty function takes the push away; the next change is still made, so the store ends with
    // 2 categories but the count stays at 1.
    store.setCloudPush({});
    QCoro::waitFor(store.addCategory(QStringLiteral("Kept here")));
    QCOMPARE(counter.pushes, 1);
    QCOMPARE(store.categories().size(), 2);
}

void SiteStoreServiceTest::refusedChangesWriteNothing()
{
    platform::PrefsStore prefs;
    SiteStoreService store(&prefs);
    PushCounter counter(store);
    const SiteStoreCategory category = QCoro::waitFor(store.addCategory(QStringLiteral("A")));
    QCoro::waitFor(store.addSite(category.id, QStringLiteral("https://a.test"), QStringLiteral("A")));
    // Attached after the two accepted changes, so any write it sees comes from a call that had to
    // be refused.
    QSignalSpy written(&prefs, &platform::PrefsStore::valueChanged);
    QCoro::waitFor(store.addSite(category.id, QStringLiteral("https://a.test"), QStringLiteral("Again")));
    // The same address with the spaces a paste brings is the same site.
    QCoro::waitFor(store.addSite(category.id, QStringLiteral(" https://a.test "), QStringLiteral("Spaced")));
    QCoro::waitFor(store.addSite(category.id, QStringLiteral("   "), QStringLiteral("Blank")));
    QCoro::waitFor(store.addSite(QStringLiteral("cat_none"), QStringLiteral("https://b.test"), QString()));
    QCoro::waitFor(store.renameCategory(category.id, QStringLiteral("  ")));
    // Unlike removeCategory, which writes even when no id matches, removing a site from an unknown
    // category writes nothing.
    QCoro::waitFor(store.removeSite(QStringLiteral("cat_none"), QStringLiteral("https://a.test")));
    QCOMPARE(written.size(), 0);
    QCOMPARE(counter.pushes, 2);
    QCOMPARE(store.categories().first().name, QStringLiteral("A"));
}

void SiteStoreServiceTest::applyRemoteReplacesWholesale()
{
    platform::PrefsStore prefs;
    SiteStoreService store(&prefs);
    PushCounter counter(store);
    QCoro::waitFor(store.addCategory(QStringLiteral("Device only")));
    QCoro::waitFor(store.applyRemote(QJsonValue(QStringLiteral("not a list"))));
    QCOMPARE(store.categories().size(), 1);
    // The count stays 1 because "Device only" is replaced, not joined, so the id is what proves
    // the change.
    QCoro::waitFor(store.applyRemote(QJsonDocument::fromJson(json("[{'id':'cat_9','name':'Cloud'}]").toUtf8()).array()));
    QCOMPARE(store.categories().size(), 1);
    QCOMPARE(store.categories().first().id, QStringLiteral("cat_9"));
    // An empty list is a valid catalogue, unlike the text above: it clears the store, and "[]" is
    // written rather than the key removed.
    QCoro::waitFor(store.applyRemote(QJsonArray()));
    QVERIFY(store.isEmpty());
    QCOMPARE(prefs.getString(SiteStoreService::storeKey), std::optional<QString>(QStringLiteral("[]")));
    QCOMPARE(counter.pushes, 1); // only the local change
}

void SiteStoreServiceTest::mergeRemoteKeepsLocalAndHonoursRecords()
{
    platform::PrefsStore prefs;
    platform::FakeClock clock;
    // Fixed in UTC so that the times in the records below compare exactly: the removal happens at
    // 12:00:00 and the second adding at 12:00:01.
    clock.setWallTime(QDateTime(QDate(2024, 6, 10), QTime(12, 0), Qt::UTC));
    SiteStoreService store(&prefs);
    const SiteStoreCategory local = QCoro::waitFor(store.addCategory(QStringLiteral("Local")));
    QCoro::waitFor(store.addSite(local.id, QStringLiteral("https://back.test/"), QStringLiteral("Back")));
    QCoro::waitFor(store.removeSite(local.id, QStringLiteral("https://back.test/")));
    clock.advance(1000);
    // Added again after its removal: a cloud record of that removal (earlier) does not take it.
    QCoro::waitFor(store.addSite(local.id, QStringLiteral("https://back.test/"), QStringLiteral("Back")));
    const QString earlier = QStringLiteral("2024-06-10T12:00:00.000Z");
    const QString later = QStringLiteral("2024-06-10T13:00:00.000Z");
    // A record names its category and url itself; the keys "a" and "b" it is filed under match
    // neither.
    const auto record = [&local](const QString &url, const QString &at) {
        return QJsonObject{{QStringLiteral("category"), local.id}, {QStringLiteral("url"), url}, {QStringLiteral("at"), at}, {QStringLiteral("removed"), true}};
    };
    // cat_9 is new and joins after the local category, while cat_gone is in the cloud list but
    // also recorded as removed, so it stays out: 2 categories.
    QCoro::waitFor(store.mergeRemote(
        QJsonDocument::fromJson(json("[{'id':'cat_9','name':'Cloud'},{'id':'cat_gone','name':'Gone'}]").toUtf8()).array(),
        QJsonObject{{QStringLiteral("categories"), QJsonObject{{QStringLiteral("cat_gone"), true}}},
                    {QStringLiteral("sites"), QJsonObject{{QStringLiteral("a"), record(QStringLiteral("https://back.test/"), earlier)}}}}));
    QCOMPARE(store.categories().size(), 2);
    QCOMPARE(store.categories().first().id, local.id);
    QCOMPARE(store.categories().first().sites.size(), 1);
    QCOMPARE(store.categories().last().id, QStringLiteral("cat_9"));
    // A later removal on another device holds here (made in the past of this clock: one dated ahead
    // of it counts as now).
    clock.advance(2 * 3600 * 1000);
    // The clock now stands at 14:00:01, so 13:00 is past and later than the adding at 12:00:01.
    // The list merged is the store's own, still holding the site, so the record alone takes it
    // out.
    QCoro::waitFor(store.mergeRemote(
        store.toJsonList(),
        QJsonObject{{QStringLiteral("sites"), QJsonObject{{QStringLiteral("b"), record(QStringLiteral("https://back.test/"), later)}}}}));
    QCOMPARE(store.categories().first().sites.size(), 0);
    // A value that is not a list changes nothing.
    QCoro::waitFor(store.mergeRemote(QJsonValue(QStringLiteral("no")), QJsonValue()));
    QCOMPARE(store.categories().size(), 2);
}

// The tests need an application object but no windows. The moc include must follow because the
// class with Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(SiteStoreServiceTest)
#include "sitestoreservicetest.moc"
