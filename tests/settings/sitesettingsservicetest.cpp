/*
 * Checks the store of per-site permissions: how hosts are normalised, how overrides and visit
 * times are kept, when old sites are dropped and how a missing, partly unknown or damaged record
 * is read. The service answers from memory and writes its sites and cleanup period as one JSON
 * record in a PrefsStore. The tests therefore look at both sides, the service's answers and the
 * raw record, and a second service over the same store plays the next run of the program. Where
 * age matters, a FakeClock is created first and moved by hand, so days pass without waiting.
 */
#include "platform/clock.h"
#include "platform/prefsstore.h"
#include "settings/sitesettingsservice.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace corvane::settings;
using corvane::platform::FakeClock;
using corvane::platform::PrefsStore;

namespace {

// In milliseconds, like the time stamps in the record.
constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kDay = 24 * 60 * kMinute;

// A missing or unreadable record gives an empty object, so a test then sees no keys instead of
// failing on the way.
QJsonObject storedRecord(const PrefsStore &store)
{
    return QJsonDocument::fromJson(store.getString(SiteSettingsService::recordKey()).value_or(QString()).toUtf8())
        .object();
}

QJsonObject storedSites(const PrefsStore &store)
{
    return storedRecord(store).value(QStringLiteral("sites")).toObject();
}

} // namespace

class SiteSettingsServiceTest : public QObject {
    Q_OBJECT

private slots:
    // Sends the standard paths to test locations, away from the user's own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Any warning fails the test unless it was announced with ignoreMessage. The tests for quiet
    // behaviour rest on this.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void normalizeHost_data();
    void normalizeHost();
    void hostWithoutEntryAsksForEverything();
    void overridesPersistAcrossRuns();
    void askOnTheLastOverrideRemovesTheSite();
    void visitsWriteAtMostHourly();
    void loadDropsSitesOlderThanThePeriod_data();
    void loadDropsSitesOlderThanThePeriod();
    void cleanupAfterTheChosenDays();
    void setAutoCleanupDaysClamps_data();
    void setAutoCleanupDaysClamps();
    void lowerPeriodRemovesOldSitesAtOnce();
    void sitesListNewestFirst();
    void absentRecordKeepsDefaultsQuietly();
    void unknownStoredKeysSurvive();
    void damagedRecordIsReplacedByTheNextWrite();
    void changesBeforeLoadKeepTheStoredSites();
};

void SiteSettingsServiceTest::normalizeHost_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("host");
    QTest::newRow("bare") << QStringLiteral("example.com") << QStringLiteral("example.com");
    QTest::newRow("scheme, www, case, port, path")
        << QStringLiteral("  HTTPS://WWW.Example.COM:8443/path/page?x=1 ") << QStringLiteral("example.com");
    QTest::newRow("plain http") << QStringLiteral("http://example.com/") << QStringLiteral("example.com");
    QTest::newRow("subdomain kept") << QStringLiteral("m.example.com") << QStringLiteral("m.example.com");
    QTest::newRow("empty") << QStringLiteral("  ") << QString();
}

void SiteSettingsServiceTest::normalizeHost()
{
    QFETCH(QString, input);
    QFETCH(QString, host);
    QCOMPARE(SiteSettingsService::normalizeHost(input), host);
}

// Asking for an unknown host yields a complete answer and not an error: the normalised host, Ask
// for each capability and a last visit of 0, the epoch, meaning none.
void SiteSettingsServiceTest::hostWithoutEntryAsksForEverything()
{
    PrefsStore store;
    SiteSettingsService service(&store);
    const SitePermissions permissions = service.permissionsFor(QStringLiteral("WWW.Nowhere.example"));
    QCOMPARE(permissions.host, QStringLiteral("nowhere.example"));
    for (const SiteCapability capability : kAllSiteCapabilities)
        QCOMPARE(permissions.stateFor(capability), SitePermissionState::Ask);
    QCOMPARE(permissions.changedCount(), 0);
    QCOMPARE(permissions.lastVisit.toMSecsSinceEpoch(), 0);
}

void SiteSettingsServiceTest::overridesPersistAcrossRuns()
{
    FakeClock clock;
    PrefsStore store;
    {
        SiteSettingsService service(&store);
        QSignalSpy changed(&service, &SiteSettingsService::changed);
        // A full address here and the bare host below must end in the same entry; the single site
        // in the record shows that they do.
        service.setPermission(QStringLiteral("https://www.Example.com:443/a"), SiteCapability::Camera,
                              SitePermissionState::Grant);
        service.setPermission(QStringLiteral("example.com"), SiteCapability::Popups, SitePermissionState::Block);
        QCOMPARE(changed.size(), 2);
    }
    const QString text = store.getString(SiteSettingsService::recordKey()).value();
    const qint64 now = clock.now().toMSecsSinceEpoch();
    // The whole text is compared, which also fixes the key order; a QJsonObject would sort
    // autoCleanupDays before version. Grant is written as 1 and Block as 2, and capabilities left
    // at Ask do not appear. The 60 days are the default, as the test sets no period.
    QCOMPARE(text, QStringLiteral("{\"version\":1,\"autoCleanupDays\":60,\"sites\":{\"example.com\":"
                                  "{\"cam\":1,\"pop\":2,\"ts\":%1}}}")
                       .arg(now));

    SiteSettingsService nextRun(&store);
    // A new service knows nothing of the record until it is loaded.
    nextRun.load();
    const SitePermissions permissions = nextRun.permissionsFor(QStringLiteral("EXAMPLE.com"));
    QCOMPARE(permissions.stateFor(SiteCapability::Camera), SitePermissionState::Grant);
    QCOMPARE(permissions.stateFor(SiteCapability::Popups), SitePermissionState::Block);
    QCOMPARE(permissions.stateFor(SiteCapability::Cookies), SitePermissionState::Ask);
    QCOMPARE(permissions.changedCount(), 2);
    // Setting a permission stamps the site with the current time, although no visit was noted.
    QCOMPARE(permissions.lastVisit.toMSecsSinceEpoch(), now);
}

void SiteSettingsServiceTest::askOnTheLastOverrideRemovesTheSite()
{
    FakeClock clock;
    PrefsStore store;
    SiteSettingsService service(&store);
    service.setPermission(QStringLiteral("a.example"), SiteCapability::Microphone, SitePermissionState::Block);
    service.setPermission(QStringLiteral("b.example"), SiteCapability::Location, SitePermissionState::Grant);
    // Ask is the default and is stored as absence. Taking back the only override thus leaves an
    // entry with nothing in it, and the whole site goes, time stamp included, from memory and from
    // the record.
    service.setPermission(QStringLiteral("a.example"), SiteCapability::Microphone, SitePermissionState::Ask);
    QCOMPARE(service.sites().size(), 1);
    QCOMPARE(service.sites().at(0).host, QStringLiteral("b.example"));
    QCOMPARE(storedSites(store).keys(), QStringList{QStringLiteral("b.example")});
}

void SiteSettingsServiceTest::visitsWriteAtMostHourly()
{
    FakeClock clock;
    PrefsStore store;
    SiteSettingsService service(&store);
    service.setPermission(QStringLiteral("a.example"), SiteCapability::Cookies, SitePermissionState::Block);
    // Both spies start after the first write, so they count only what the visits cause.
    QSignalSpy written(&store, &PrefsStore::valueChanged);
    QSignalSpy changed(&service, &SiteSettingsService::changed);

    // A visit to a host without overrides creates no entry, so ordinary browsing leaves no trace
    // in the record.
    service.noteVisit(QStringLiteral("unknown.example"));
    QCOMPARE(written.size(), 0);

    // 61 minutes after the stamp that setPermission stored is past the hour, so this visit is
    // written.
    clock.advance(61 * kMinute);
    service.noteVisit(QStringLiteral("https://a.example/page"));
    QCOMPARE(written.size(), 1);
    const qint64 firstVisit = clock.now().toMSecsSinceEpoch();
    QCOMPARE(storedSites(store).value(QStringLiteral("a.example")).toObject().value(QStringLiteral("ts")).toInteger(),
             firstVisit);

    // Only ten minutes after the last write, so the new time is kept in memory and the stored one
    // lags behind. Reading lastVisit from the service still gives the newer value.
    clock.advance(10 * kMinute);
    service.noteVisit(QStringLiteral("a.example"));
    QCOMPARE(written.size(), 1);
    QCOMPARE(service.permissionsFor(QStringLiteral("a.example")).lastVisit.toMSecsSinceEpoch(),
             clock.now().toMSecsSinceEpoch());
    // Visits do not emit changed, even when they write.
    QCOMPARE(changed.size(), 0);
}

void SiteSettingsServiceTest::loadDropsSitesOlderThanThePeriod_data()
{
    QTest::addColumn<QString>("tsMember"); // how the old site's "ts" is stored
    QTest::addColumn<bool>("kept");
    // A period of 30 days before the fake clock's start.
    const qint64 cutoff = FakeClock(false).now().toMSecsSinceEpoch() - 30 * kDay;
    // The limit itself still counts as recent enough; one millisecond earlier, in the next row,
    // does not.
    QTest::newRow("exactly at the cut-off") << QStringLiteral(",\"ts\":%1").arg(cutoff) << true;
    QTest::newRow("a millisecond before") << QStringLiteral(",\"ts\":%1").arg(cutoff - 1) << false;
    // A site whose age cannot be told is treated as old. The same holds for a number stored as
    // text and for one too large for a 64-bit time.
    QTest::newRow("no time stamp") << QString() << false;
    QTest::newRow("time stamp as text") << QStringLiteral(",\"ts\":\"%1\"").arg(cutoff) << false;
    QTest::newRow("time stamp out of range") << QStringLiteral(",\"ts\":1e300") << false;
}

void SiteSettingsServiceTest::loadDropsSitesOlderThanThePeriod()
{
    QFETCH(QString, tsMember);
    QFETCH(bool, kept);
    FakeClock clock;
    PrefsStore store;
    // The period is part of the record and has to be read before the sites are judged: with the
    // default of 60 days, a site one millisecond past 30 would be kept. The fresh site shows that
    // only old ones are dropped.
    store.setString(SiteSettingsService::recordKey(),
                    QStringLiteral("{\"autoCleanupDays\":30,\"sites\":{\"old.example\":{\"js\":2") + tsMember + QStringLiteral("},\"fresh.example\":{\"js\":2,\"ts\":%1}}}").arg(clock.now().toMSecsSinceEpoch()));
    QSignalSpy written(&store, &PrefsStore::valueChanged);
    SiteSettingsService service(&store);
    service.load();
    QCOMPARE(service.autoCleanupDays(), 30);
    // The stored js value is one override, so the count tells whether the site survived: 1 if
    // kept, 0 if dropped.
    QCOMPARE(service.permissionsFor(QStringLiteral("old.example")).changedCount(), kept ? 1 : 0);
    QCOMPARE(service.permissionsFor(QStringLiteral("fresh.example")).changedCount(), 1);
    QCOMPARE(written.size(), 0); // the load itself writes nothing
}

void SiteSettingsServiceTest::cleanupAfterTheChosenDays()
{
    FakeClock clock;
    PrefsStore store;
    SiteSettingsService service(&store);
    service.setAutoCleanupDays(14);
    service.setPermission(QStringLiteral("idle.example"), SiteCapability::Autoplay, SitePermissionState::Block);
    service.setPermission(QStringLiteral("busy.example"), SiteCapability::Autoplay, SitePermissionState::Block);
    QSignalSpy changed(&service, &SiteSettingsService::changed);

    // Day 13: both sites are within the 14 days, so nothing is dropped and no signal is sent. The
    // visit moves the stamp of busy.example to this day.
    clock.advance(13 * kDay);
    service.noteVisit(QStringLiteral("busy.example"));
    QCOMPARE(service.runAutoCleanup(), 0);
    QCOMPARE(changed.size(), 0);

    // Day 15: idle.example is 15 days old and goes, while busy.example was visited two days ago
    // and stays. The return value is the number of sites dropped.
    clock.advance(2 * kDay);
    QCOMPARE(service.runAutoCleanup(), 1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(storedSites(store).keys(), QStringList{QStringLiteral("busy.example")});

    // A later run that finds the store already clean also drops nothing.
    SiteSettingsService nextRun(&store);
    // Day 25: the stored visit of day 13 is 12 days old, so the load keeps the site. Five days
    // later it is 17 days old and the cleanup removes it. The new service takes the 14 days from
    // the record.
    clock.advance(10 * kDay);
    nextRun.load();
    QCOMPARE(nextRun.sites().size(), 1);
    clock.advance(5 * kDay);
    QCOMPARE(nextRun.runAutoCleanup(), 1);
    QVERIFY(storedSites(store).isEmpty());
}

void SiteSettingsServiceTest::setAutoCleanupDaysClamps_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("stored");
    // The period is held between 7 and 365 days; a value outside is moved to the nearer end, not
    // refused.
    QTest::newRow("below the minimum") << 3 << 7;
    QTest::newRow("above the maximum") << 400 << 365;
    QTest::newRow("within") << 90 << 90;
}

void SiteSettingsServiceTest::setAutoCleanupDaysClamps()
{
    QFETCH(int, days);
    QFETCH(int, stored);
    PrefsStore store;
    SiteSettingsService service(&store);
    QSignalSpy changed(&service, &SiteSettingsService::changed);
    service.setAutoCleanupDays(days);
    // The clamped value must be the one in memory, in the record and after a reload, so that all
    // three agree.
    QCOMPARE(service.autoCleanupDays(), stored);
    QCOMPARE(storedRecord(store).value(QStringLiteral("autoCleanupDays")).toInt(), stored);
    QCOMPARE(changed.size(), 1);
    SiteSettingsService nextRun(&store);
    nextRun.load();
    QCOMPARE(nextRun.autoCleanupDays(), stored);
}

void SiteSettingsServiceTest::lowerPeriodRemovesOldSitesAtOnce()
{
    FakeClock clock;
    PrefsStore store;
    SiteSettingsService service(&store);
    service.setPermission(QStringLiteral("old.example"), SiteCapability::Camera, SitePermissionState::Grant);
    clock.advance(20 * kDay);
    service.setPermission(QStringLiteral("new.example"), SiteCapability::Camera, SitePermissionState::Grant);
    // The first site is 20 days old, fine under the default 60 days but not under 10. Changing the
    // period does the cleanup itself; neither a load nor runAutoCleanup is called here.
    service.setAutoCleanupDays(10);
    QCOMPARE(service.sites().size(), 1);
    QCOMPARE(storedSites(store).keys(), QStringList{QStringLiteral("new.example")});
}

void SiteSettingsServiceTest::sitesListNewestFirst()
{
    FakeClock clock;
    PrefsStore store;
    SiteSettingsService service(&store);
    for (const char *host : {"a.example", "b.example", "c.example"}) {
        service.setPermission(QString::fromLatin1(host), SiteCapability::Javascript, SitePermissionState::Block);
        // The two-hour steps give the sites different stamps: a at 0, b at 2 and c at 4 hours. The
        // visit at 6 hours moves a to the front, giving a, c, b.
        clock.advance(2 * 60 * kMinute);
    }
    service.noteVisit(QStringLiteral("a.example"));
    QStringList hosts;
    for (const SitePermissions &site : service.sites())
        hosts.append(site.host);
    QCOMPARE(hosts, QStringLiteral("a.example,c.example,b.example").split(QLatin1Char(',')));
}

void SiteSettingsServiceTest::absentRecordKeepsDefaultsQuietly()
{
    PrefsStore store;
    SiteSettingsService service(&store);
    QSignalSpy changed(&service, &SiteSettingsService::changed);
    service.load();
    // Finding no record still counts as a finished load, and since nothing differs from the
    // defaults, changed is not sent.
    QVERIFY(service.isLoaded());
    QCOMPARE(service.autoCleanupDays(), 60);
    QCOMPARE(changed.size(), 0);
}

void SiteSettingsServiceTest::unknownStoredKeysSurvive()
{
    FakeClock clock;
    const qint64 now = clock.now().toMSecsSinceEpoch();
    PrefsStore store;
    // One site with four odd members: an unknown key, a number that is no state, a state stored as
    // text, and a fraction. Only the last is usable: 1.9 is cut to 1, which is Grant.
    store.setString(SiteSettingsService::recordKey(),
                    QStringLiteral("{\"autoCleanupDays\":60,\"sites\":{\"a.example\":"
                                   "{\"zz\":5,\"cam\":7,\"mic\":\"2\",\"not\":1.9,\"ts\":%1}}}")
                        .arg(now));
    SiteSettingsService service(&store);
    // Changing another site rewrites the whole record, so a.example must be read in first and
    // carried over. No load() is called beforehand; the change brings in the stored sites by
    // itself.
    service.setPermission(QStringLiteral("b.example"), SiteCapability::Cookies, SitePermissionState::Block);
    const SitePermissions a = service.permissionsFor(QStringLiteral("a.example"));
    QCOMPARE(a.stateFor(SiteCapability::Camera), SitePermissionState::Ask);     // 7 is no state
    QCOMPARE(a.stateFor(SiteCapability::Microphone), SitePermissionState::Ask); // a text is skipped
    QCOMPARE(a.stateFor(SiteCapability::Notifications), SitePermissionState::Grant);
    QCOMPARE(a.changedCount(), 1);
    const QJsonObject stored = storedSites(store).value(QStringLiteral("a.example")).toObject();
    // The unknown key and the 7 are written back as they were, although the 7 is answered as Ask.
    // The text value is not carried over.
    QCOMPARE(stored.value(QStringLiteral("zz")).toInt(), 5);
    QCOMPARE(stored.value(QStringLiteral("cam")).toInt(), 7);
    QVERIFY(!stored.contains(QStringLiteral("mic")));
}

void SiteSettingsServiceTest::damagedRecordIsReplacedByTheNextWrite()
{
    FakeClock clock;
    PrefsStore store;
    // Cut off after the colon, so the text is not valid JSON and no part of it can be used.
    store.setString(SiteSettingsService::recordKey(), QStringLiteral("{\"sites\":"));
    SiteSettingsService service(&store);
    QSignalSpy changed(&service, &SiteSettingsService::changed);
    // Has to come before the load: it lets this one warning pass where init makes others fail, and
    // the test also fails if the warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[SiteSettingsService\\] load failed: ")));
    service.load();
    QVERIFY(service.isLoaded());
    QVERIFY(service.sites().isEmpty());
    // Unlike a missing record, a damaged one does send changed once, and the service counts as
    // loaded with no sites.
    QCOMPARE(changed.size(), 1);
    service.setPermission(QStringLiteral("a.example"), SiteCapability::Popups, SitePermissionState::Grant);
    QCOMPARE(storedSites(store).keys(), QStringList{QStringLiteral("a.example")});
}

void SiteSettingsServiceTest::changesBeforeLoadKeepTheStoredSites()
{
    FakeClock clock;
    const qint64 now = clock.now().toMSecsSinceEpoch();
    PrefsStore store;
    store.setString(SiteSettingsService::recordKey(),
                    QStringLiteral("{\"sites\":{\"kept.example\":{\"ck\":2,\"ts\":%1}}}").arg(now));
    SiteSettingsService service(&store);
    // Until something loads it, the store answers from memory: nothing is known yet.
    QCOMPARE(service.permissionsFor(QStringLiteral("kept.example")).changedCount(), 0);
    // Resetting a host that has no entry still makes the service read the record first. Writing
    // from the empty memory instead would lose kept.example.
    service.resetHost(QStringLiteral("new.example"));
    QCOMPARE(storedSites(store).keys(), QStringList{QStringLiteral("kept.example")});
    // The same call filled the memory, so the site that gave no overrides above now answers with
    // its stored Block.
    QCOMPARE(service.permissionsFor(QStringLiteral("kept.example")).stateFor(SiteCapability::Cookies),
             SitePermissionState::Block);
}

QTEST_GUILESS_MAIN(SiteSettingsServiceTest)
#include "sitesettingsservicetest.moc"
