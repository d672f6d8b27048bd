/*
 * Runs the block-counting service against a PrefsStore and checks both the snapshots it returns
 * and the JSON record it stores. Blocks enter through recordBlock, are gathered in the service and
 * reach the store after a delay, which several tests step through with a FakeClock instead of
 * waiting. Change notices arrive through the event loop, so the tests poll for them with
 * QTRY_COMPARE. Each test builds its own store before the service that points to it, so the
 * service is destroyed first.
 */
#include "platform/clock.h"
#include "platform/prefsstore.h"
#include "settings/safetyauditservice.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

using namespace corvane::settings;
using corvane::platform::FakeClock;
using corvane::platform::PrefsStore;

namespace {

// A missing record becomes an empty string, which parses to a null document and so yields an empty
// object; a lookup then gives 0 instead of failing.
QJsonObject storedRecord(const PrefsStore &store)
{
    return QJsonDocument::fromJson(store.getString(SafetyAuditService::recordKey()).value_or(QString()).toUtf8())
        .object();
}

} // namespace

// Qt Test runs the private slots in declaration order and feeds a test from the slot of the same
// name ending in _data, so the two names must stay paired.
class SafetyAuditServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Qt drops this setting after each test function, so it is renewed here. The pattern matches
    // any text, which means even the malformed records in storedCounts must load without a
    // warning.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void burstIsWrittenOnceAfterTheQuietPeriod();
    void emptyHostCountsOnlyTheKind();
    void countsPersistAcrossRuns();
    void storedCounts_data();
    void storedCounts();
    void countsDuringFirstLoadAddToStoredOnes();
    void topHosts_data();
    void topHosts();
    void freshInstallTotalsZero();
    void resetEmptiesTheRecordAndTellsOnce();
    void blocksFromOtherThreadsAreCounted();
};

void SafetyAuditServiceTest::burstIsWrittenOnceAfterTheQuietPeriod()
{
    FakeClock clock;
    PrefsStore store;
    SafetyAuditService audit(&store);
    QSignalSpy written(&store, &PrefsStore::valueChanged);
    QSignalSpy changed(&audit, &SafetyAuditService::changed);
    for (int i = 0; i < 3; ++i) {
        audit.recordBlock(SafetyAuditCategory::Ads, QStringLiteral("Ads.Example.COM "));
        // Blocks fall at 0, 400 and 800 ms and the loop ends at 1200, already 400 ms into the last
        // quiet period.
        clock.advance(400);
    }
    // Brings the time since the last block to kSaveDelayMs - 1. A delay counted from the first
    // block would have expired by now, so this proves that each block restarts it.
    clock.advance(SafetyAuditService::kSaveDelayMs - 401);
    QCOMPARE(written.size(), 0);
    clock.advance(1);
    QCOMPARE(written.size(), 1);
    // The exact text also pins the host clean-up: case and the trailing space are gone, so the
    // three blocks share one key.
    QCOMPARE(store.getString(SafetyAuditService::recordKey()).value(),
             QStringLiteral("{\"counts\":{\"ads\":3},\"hosts\":{\"ads.example.com\":3}}"));
    clock.advance(60 * 1000);
    QCOMPARE(written.size(), 1);
    // Only the writes are merged; every block still gives its own notice.
    QTRY_COMPARE(changed.size(), 3);
}

void SafetyAuditServiceTest::emptyHostCountsOnlyTheKind()
{
    PrefsStore store;
    SafetyAuditService audit(&store);
    // Blanks alone trim to an empty host, which must not become a key in hostCounts.
    audit.recordBlock(SafetyAuditCategory::Popups, QStringLiteral("  "));
    const SafetyAuditSnapshot snapshot = audit.readSnapshot();
    QCOMPARE(snapshot.countFor(SafetyAuditCategory::Popups), 1);
    QVERIFY(snapshot.hostCounts.isEmpty());
}

void SafetyAuditServiceTest::countsPersistAcrossRuns()
{
    FakeClock clock;
    PrefsStore store;
    {
        SafetyAuditService audit(&store);
        audit.recordBlock(SafetyAuditCategory::Trackers, QStringLiteral("t.example"));
        audit.recordBlock(SafetyAuditCategory::HttpsUpgrades, QStringLiteral("h.example"));
        audit.recordBlock(SafetyAuditCategory::Trackers, QStringLiteral("t.example"));
        // The save has to fall due while the first service still exists, since the next one gets
        // its counts from the store alone.
        clock.advance(SafetyAuditService::kSaveDelayMs);
    }
    SafetyAuditService nextRun(&store);
    const SafetyAuditSnapshot snapshot = nextRun.readSnapshot();
    QCOMPARE(snapshot.countFor(SafetyAuditCategory::Trackers), 2);
    QCOMPARE(snapshot.countFor(SafetyAuditCategory::HttpsUpgrades), 1);
    QCOMPARE(snapshot.countFor(SafetyAuditCategory::Ads), 0);
    QCOMPARE(snapshot.totalBlocked(), 3);
    QCOMPARE(snapshot.topHosts().first(), std::make_pair(QStringLiteral("t.example"), qint64(2)));
}

void SafetyAuditServiceTest::storedCounts_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<qint64>("ads");
    QTest::addColumn<qint64>("total");
    QTest::newRow("numbers") << QStringLiteral("{\"counts\":{\"ads\":4,\"popups\":2}}") << qint64(4) << qint64(6);
    // Keys match by exact case, so "Ads" adds nothing to "ads" and the total stays 4, not 18.
    QTest::newRow("unknown category skipped") << QStringLiteral("{\"counts\":{\"ads\":4,\"Ads\":9,\"cookies\":5}}")
                                              << qint64(4) << qint64(4);
    QTest::newRow("decimal text") << QStringLiteral("{\"counts\":{\"ads\":\"12\"}}") << qint64(12) << qint64(12);
    QTest::newRow("text that is no integer") << QStringLiteral("{\"counts\":{\"ads\":\"many\"}}") << qint64(0)
                                             << qint64(0);
    // The fraction is cut off, not rounded: 2.9 gives 2.
    QTest::newRow("fraction made whole") << QStringLiteral("{\"counts\":{\"ads\":2.9}}") << qint64(2) << qint64(2);
    QTest::newRow("not JSON") << QStringLiteral("{\"counts\":") << qint64(0) << qint64(0);
    QTest::newRow("not an object") << QStringLiteral("[1]") << qint64(0) << qint64(0);
}

void SafetyAuditServiceTest::storedCounts()
{
    QFETCH(QString, record);
    QFETCH(qint64, ads);
    QFETCH(qint64, total);
    PrefsStore store;
    store.setString(SafetyAuditService::recordKey(), record);
    SafetyAuditService audit(&store);
    const SafetyAuditSnapshot snapshot = audit.readSnapshot();
    QCOMPARE(snapshot.countFor(SafetyAuditCategory::Ads), ads);
    QCOMPARE(snapshot.totalBlocked(), total);
}

void SafetyAuditServiceTest::countsDuringFirstLoadAddToStoredOnes()
{
    FakeClock clock;
    PrefsStore store;
    store.setString(SafetyAuditService::recordKey(),
                    QStringLiteral("{\"counts\":{\"mixedContent\":5},\"hosts\":{\"m.example\":5}}"));
    SafetyAuditService audit(&store);
    // Recorded before anything has asked for a snapshot. The save must write 5 + 1 = 6; writing
    // only the new block would leave 1 and lose the stored history.
    audit.recordBlock(SafetyAuditCategory::MixedContent, QStringLiteral("m.example"));
    clock.advance(SafetyAuditService::kSaveDelayMs);
    QCOMPARE(storedRecord(store).value(QStringLiteral("counts")).toObject().value(QStringLiteral("mixedContent")).toInt(),
             6);
    QCOMPARE(storedRecord(store).value(QStringLiteral("hosts")).toObject().value(QStringLiteral("m.example")).toInt(),
             6);
}

void SafetyAuditServiceTest::topHosts_data()
{
    QTest::addColumn<int>("hosts");
    QTest::addColumn<int>("listed");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("fewer than the cut") << 5 << 5;
    QTest::newRow("more than the cut") << 45 << 30;
}

void SafetyAuditServiceTest::topHosts()
{
    QFETCH(int, hosts);
    QFETCH(int, listed);
    SafetyAuditSnapshot snapshot;
    // As 7 and 45 share no factor, 45 hosts get each count from 1 to 45 once, in mixed order (1,
    // 8, 15, ...), so the list must really be sorted.
    for (int i = 0; i < hosts; ++i)
        snapshot.hostCounts.append({QStringLiteral("h%1.example").arg(i), qint64((i * 7) % 45 + 1)});
    const auto top = snapshot.topHosts();
    QCOMPARE(top.size(), listed);
    for (qsizetype i = 1; i < top.size(); ++i)
        QVERIFY(top.at(i - 1).second >= top.at(i).second);
    if (hosts == 45)
        QCOMPARE(top.last().second, qint64(16)); // counts 45 down to 16
}

void SafetyAuditServiceTest::freshInstallTotalsZero()
{
    PrefsStore store;
    SafetyAuditService audit(&store);
    QCOMPARE(audit.readSnapshot().totalBlocked(), 0);
    QVERIFY(audit.readSnapshot().topHosts().isEmpty());
}

void SafetyAuditServiceTest::resetEmptiesTheRecordAndTellsOnce()
{
    FakeClock clock;
    PrefsStore store;
    SafetyAuditService audit(&store);
    audit.recordBlock(SafetyAuditCategory::FingerprintAttempts, QStringLiteral("f.example"));
    QSignalSpy changed(&audit, &SafetyAuditService::changed);
    QTRY_COMPARE(changed.size(), 1);
    // Drops the block's notice so that the next count covers the reset alone.
    changed.clear();
    audit.reset();
    // The clock has not moved, so reset writes at once and does not wait for the save delay.
    QCOMPARE(store.getString(SafetyAuditService::recordKey()).value(), QStringLiteral("{\"counts\":{},\"hosts\":{}}"));
    QTRY_COMPARE(changed.size(), 1);
    // The save the block had started is void: the reset stays written.
    QSignalSpy written(&store, &PrefsStore::valueChanged);
    clock.advance(SafetyAuditService::kSaveDelayMs);
    QCOMPARE(written.size(), 0);
    QCOMPARE(audit.readSnapshot().totalBlocked(), 0);
}

void SafetyAuditServiceTest::blocksFromOtherThreadsAreCounted()
{
    PrefsStore store;
    SafetyAuditService audit(&store);
    QThread *worker = QThread::create([&audit] {
        for (int i = 0; i < 50; ++i)
            audit.recordBlock(SafetyAuditCategory::Ads, QStringLiteral("x.example"));
    });
    worker->start();
    // The main thread runs no events while it waits, so recordBlock must return without needing an
    // answer from it.
    QVERIFY(worker->wait(5000));
    delete worker;
    // Polling lets the event loop run, so counts handed over from the worker can still arrive.
    QTRY_COMPARE(audit.readSnapshot().countFor(SafetyAuditCategory::Ads), 50);
}

// Supplies the QCoreApplication whose event loop the polling checks rely on, with no GUI needed.
QTEST_GUILESS_MAIN(SafetyAuditServiceTest)
#include "safetyauditservicetest.moc"
