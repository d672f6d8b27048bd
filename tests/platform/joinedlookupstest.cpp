/*
 * Drives JoinedLookups with lookups that stay suspended until the test completes or fails a
 * SharedCompletion by hand. Callers go through a recording coroutine that copies the value or
 * error text into an Outcome the test also holds. The checks follow each complete() or fail()
 * directly, with no event loop turn between, so they rely on waiters being resumed inside that
 * call.
 */
#include "platform/joinedlookups.h"

#include <QTest>

#include <memory>
#include <stdexcept>

using corvane::platform::JoinedLookups;
using corvane::platform::SharedCompletion;

namespace {

// A lookup that ends when the test completes its gate.
QCoro::Task<int> gated(SharedCompletion<int> gate)
{
    // The coroutine holds its own copy of the gate, so completing the test's copy must reach this
    // one.
    auto waiting = gate.wait();
    const int value = co_await waiting;
    co_return value;
}

// The gates complete with non-zero values, so a delivered result can't be mistaken for the initial
// 0.
struct Outcome {
    bool done = false;
    int value = 0;
    QString failure;
};

// Both parameters are taken by value: the coroutine frame then owns the task and a share of the
// Outcome while suspended.
QCoro::Task<void> record(QCoro::Task<int> task, std::shared_ptr<Outcome> out)
{
    try {
        const int value = co_await std::move(task);
        out->value = value;
    } catch (const std::exception &error) {
        out->failure = QString::fromUtf8(error.what());
    }
    // Reached after a value and after a caught exception alike, so done alone doesn't mean
    // success.
    out->done = true;
}

} // namespace

class JoinedLookupsTest : public QObject {
    Q_OBJECT
private slots:
    void callersOfOneKeyShareOneLookup();
    void aFailureReachesEveryCaller();
    void aRestartTakesTheKey();
    void theOwnerMayGoWhileALookupRuns();
};

void JoinedLookupsTest::callersOfOneKeyShareOneLookup()
{
    JoinedLookups<QString, int> lookups;
    int started = 0;
    SharedCompletion<int> gate;
    const auto start = [&] {
        ++started;
        return gated(gate);
    };
    auto first = std::make_shared<Outcome>(), second = std::make_shared<Outcome>();
    auto a = record(lookups.run(QStringLiteral("k"), start), first);
    auto b = record(lookups.run(QStringLiteral("k"), start), second);
    QCOMPARE(started, 1);
    QVERIFY(lookups.isRunning(QStringLiteral("k")));
    QVERIFY(!first->done && !second->done);
    gate.complete(7);
    QVERIFY(first->done && second->done);
    QCOMPARE(first->value, 7);
    QCOMPARE(second->value, 7);
    // Once it ended the key is free: the next caller looks up afresh.
    QVERIFY(!lookups.isRunning(QStringLiteral("k")));
    SharedCompletion<int> again;
    auto third = std::make_shared<Outcome>();
    // The counter going from 1 to 2 shows that this call ran its own start function.
    auto c = record(lookups.run(QStringLiteral("k"), [&] { ++started; return gated(again); }), third);
    QCOMPARE(started, 2);
    again.complete(8);
    QCOMPARE(third->value, 8);
}

void JoinedLookupsTest::aFailureReachesEveryCaller()
{
    JoinedLookups<QString, int> lookups;
    SharedCompletion<int> gate;
    auto first = std::make_shared<Outcome>(), second = std::make_shared<Outcome>();
    auto a = record(lookups.run(QStringLiteral("k"), [&] { return gated(gate); }), first);
    auto b = record(lookups.run(QStringLiteral("k"), [&] { return gated(gate); }), second);
    // The exception is rethrown where gated() waits and has to travel through the shared lookup to
    // both recorders.
    gate.fail(std::make_exception_ptr(std::runtime_error("unreachable")));
    QCOMPARE(first->failure, QStringLiteral("unreachable"));
    QCOMPARE(second->failure, QStringLiteral("unreachable"));
    QVERIFY(!lookups.isRunning(QStringLiteral("k")));
}

void JoinedLookupsTest::aRestartTakesTheKey()
{
    JoinedLookups<QString, int> lookups;
    SharedCompletion<int> old, fresh;
    auto before = std::make_shared<Outcome>(), forced = std::make_shared<Outcome>(), after = std::make_shared<Outcome>();
    auto a = record(lookups.run(QStringLiteral("k"), [&] { return gated(old); }), before);
    auto b = record(lookups.restart(QStringLiteral("k"), [&] { return gated(fresh); }), forced);
    // Joins the restarted lookup, so its own start function goes unused. Had it waited on old, it
    // would end with 1 below instead of 2.
    auto c = record(lookups.run(QStringLiteral("k"), [&] { return gated(old); }), after);
    // The old lookup ending does not free the key the restart holds.
    old.complete(1);
    QCOMPARE(before->value, 1);
    QVERIFY(!after->done);
    QVERIFY(lookups.isRunning(QStringLiteral("k")));
    fresh.complete(2);
    QCOMPARE(forced->value, 2);
    QCOMPARE(after->value, 2);
    QVERIFY(!lookups.isRunning(QStringLiteral("k")));
}

void JoinedLookupsTest::theOwnerMayGoWhileALookupRuns()
{
    auto lookups = std::make_unique<JoinedLookups<QString, int>>();
    SharedCompletion<int> gate;
    auto out = std::make_shared<Outcome>();
    auto a = record(lookups->run(QStringLiteral("k"), [&] { return gated(gate); }), out);
    // Destroys the owner while the lookup is still suspended; completing the gate afterwards must
    // still deliver 3 to the caller.
    lookups.reset();
    gate.complete(3);
    QVERIFY(out->done);
    QCOMPARE(out->value, 3);
}

QTEST_GUILESS_MAIN(JoinedLookupsTest)
#include "joinedlookupstest.moc"
