#include "platform/clock.h"
#include "platform/pingate.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "support/awaittask.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace corvane::platform;
using corvane::testsupport::awaitTask;

namespace {

// One program's stores; a gate made over them again is the program after a restart.
struct Stores {
    PrefsStore prefs;
    FakeSecureStore secrets;
};

PinGate::Check checked(PinGate &gate, const QString &pin)
{
    const Result<PinGate::Check> c = awaitTask(gate.check(pin));
    return c.ok() ? c.value() : PinGate::Check::NoPin;
}

} // namespace

class PinGateTest : public QObject {
    Q_OBJECT
private slots:
    void legacyPinMovesIntoSecureStore();
    void setUpOnlyWithoutPin_data();
    void setUpOnlyWithoutPin();
    void changeNeedsTheCurrentPin();
    void pauseAfterFiveWrongSurvivesRestart();
    void wallClockDoesNotMoveThePause_data();
    void wallClockDoesNotMoveThePause();
    void preferencesCannotResetThePause();
    void rebootStartsWhatIsLeftAgain();
    void anotherGateSeesTheCount();
};

void PinGateTest::legacyPinMovesIntoSecureStore()
{
    Stores s;
    PinGate gate(s.prefs, s.secrets);
    QVERIFY(!awaitTask(gate.readPin()).value());
    s.prefs.setString(PinGate::kLegacyPinPref, QStringLiteral("1234"));
    const auto pin = awaitTask(gate.readPin());
    QVERIFY(pin.ok());
    QCOMPARE(pin.value().value_or(QString()), QStringLiteral("1234"));
    QVERIFY(!s.prefs.contains(PinGate::kLegacyPinPref));
    QCOMPARE(s.secrets.entries().value(PinGate::kPinKey), QStringLiteral("1234"));
    s.secrets.setFailure(Error{Error::Code::Unavailable, QStringLiteral("locked")});
    QVERIFY(!awaitTask(gate.readPin()).ok());
    QVERIFY(!awaitTask(gate.check(QStringLiteral("1234"))).ok());
}

void PinGateTest::setUpOnlyWithoutPin_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("taken");
    QTest::addRow("first PIN") << QString() << "0042" << true;
    QTest::addRow("letters") << QString() << "12a4" << false;
    QTest::addRow("five digits") << QString() << "12345" << false;
    QTest::addRow("three digits") << QString() << "123" << false;
    QTest::addRow("a PIN exists") << "2468"
                                  << "1357" << false;
}

// Setting up never replaces a PIN: replacing one goes through change(), which checks it.
void PinGateTest::setUpOnlyWithoutPin()
{
    QFETCH(QString, existing);
    QFETCH(QString, pin);
    QFETCH(bool, taken);
    Stores s;
    PinGate gate(s.prefs, s.secrets);
    if (!existing.isEmpty())
        QVERIFY(awaitTask(gate.setUp(existing)).ok());
    QCOMPARE(awaitTask(gate.setUp(pin)).ok(), taken);
    QCOMPARE(s.secrets.entries().value(PinGate::kPinKey), taken ? pin : existing);
}

void PinGateTest::changeNeedsTheCurrentPin()
{
    Stores s;
    PinGate gate(s.prefs, s.secrets);
    QCOMPARE(awaitTask(gate.change(QStringLiteral("0000"), QStringLiteral("1111"))).error().code, Error::Code::NotFound);
    QVERIFY(awaitTask(gate.setUp(QStringLiteral("2468"))).ok());
    const Status wrong = awaitTask(gate.change(QStringLiteral("0000"), QStringLiteral("1111")));
    QCOMPARE(wrong.error().code, Error::Code::Denied);
    QCOMPARE(gate.failures(), 1); // a wrong current PIN counts like any other
    QVERIFY(awaitTask(gate.change(QStringLiteral("2468"), QStringLiteral("1111"))).ok());
    QCOMPARE(checked(gate, QStringLiteral("1111")), PinGate::Check::Correct);
}

void PinGateTest::pauseAfterFiveWrongSurvivesRestart()
{
    FakeClock clock;
    Stores s;
    {
        PinGate gate(s.prefs, s.secrets);
        QVERIFY(awaitTask(gate.setUp(QStringLiteral("2468"))).ok());
        for (int i = 0; i < PinGate::kFreeAttempts - 1; ++i)
            QCOMPARE(checked(gate, QStringLiteral("0000")), PinGate::Check::Wrong);
        QCOMPARE(gate.retryAfterMs(), 0);
        QCOMPARE(checked(gate, QStringLiteral("0000")), PinGate::Check::Wrong);
        QCOMPARE(gate.retryAfterMs(), PinGate::kFirstPauseMs);
    }
    // A new gate over the same stores: the count and the pause are still there.
    PinGate gate(s.prefs, s.secrets);
    QVERIFY(awaitTask(gate.load()).ok());
    QCOMPARE(gate.failures(), PinGate::kFreeAttempts);
    QCOMPARE(checked(gate, QStringLiteral("2468")), PinGate::Check::Paused); // not even compared
    clock.advance(PinGate::kFirstPauseMs - 1);
    QCOMPARE(checked(gate, QStringLiteral("2468")), PinGate::Check::Paused);
    clock.advance(1);
    // One more wrong PIN doubles the pause; the right one ends it all.
    QCOMPARE(checked(gate, QStringLiteral("0000")), PinGate::Check::Wrong);
    QCOMPARE(gate.retryAfterMs(), 2 * PinGate::kFirstPauseMs);
    clock.advance(2 * PinGate::kFirstPauseMs);
    QCOMPARE(checked(gate, QStringLiteral("2468")), PinGate::Check::Correct);
    QCOMPARE(gate.failures(), 0);
    QCOMPARE(gate.retryAfterMs(), 0);
}

void PinGateTest::wallClockDoesNotMoveThePause_data()
{
    QTest::addColumn<int>("days");
    QTest::addRow("date set back") << -30;
    QTest::addRow("date set forward") << 30;
    // The monotonic clock ahead by a day while the date stays (a run in a time namespace of its own).
    QTest::addRow("monotonic clock ahead") << 0;
}

// The pause runs on the monotonic clock: setting the date either way changes nothing.
void PinGateTest::wallClockDoesNotMoveThePause()
{
    QFETCH(int, days);
    FakeClock clock;
    Stores s;
    PinGate gate(s.prefs, s.secrets);
    QVERIFY(awaitTask(gate.setUp(QStringLiteral("2468"))).ok());
    for (int i = 0; i < PinGate::kFreeAttempts; ++i)
        checked(gate, QStringLiteral("0000"));
    if (days == 0) {
        const QDateTime wall = clock.now();
        clock.advance(24 * 3600 * 1000);
        clock.setWallTime(wall);
    } else {
        clock.setWallTime(clock.now().addDays(days));
    }
    QCOMPARE(gate.retryAfterMs(), PinGate::kFirstPauseMs);
    QCOMPARE(checked(gate, QStringLiteral("2468")), PinGate::Check::Paused);
    // Once both clocks have gone on by the pause, it is over.
    clock.advance(PinGate::kFirstPauseMs);
    QCOMPARE(gate.retryAfterMs(), 0);
}

// The count and the pause live beside the PIN in the secure store: a preferences file emptied
// between two starts (or one that never had the keys) resets neither.
void PinGateTest::preferencesCannotResetThePause()
{
    FakeClock clock;
    FakeSecureStore secrets;
    {
        PrefsStore prefs;
        PinGate gate(prefs, secrets);
        QVERIFY(awaitTask(gate.setUp(QStringLiteral("2468"))).ok());
        for (int i = 0; i < PinGate::kFreeAttempts; ++i)
            QCOMPARE(checked(gate, QStringLiteral("0000")), PinGate::Check::Wrong);
        QVERIFY(!prefs.contains(PinGate::kFailuresPref));
        QVERIFY(!prefs.contains(PinGate::kPausedUntilPref));
        QVERIFY(!prefs.contains(PinGate::kPauseLengthPref));
    }
    PrefsStore fresh;
    PinGate gate(fresh, secrets);
    QCOMPARE(checked(gate, QStringLiteral("2468")), PinGate::Check::Paused);
    QCOMPARE(gate.failures(), PinGate::kFreeAttempts);
    clock.advance(PinGate::kFirstPauseMs / 2);
    QCOMPARE(gate.retryAfterMs(), PinGate::kFirstPauseMs / 2);
    clock.advance(PinGate::kFirstPauseMs / 2);
    QCOMPARE(checked(gate, QStringLiteral("2468")), PinGate::Check::Correct);
    QVERIFY(!secrets.entries().contains(PinGate::kAttemptsKey));

    // A count an older version left in the preferences is taken over, and its keys go.
    FakeSecureStore other;
    PrefsStore older;
    awaitTask(other.write(PinGate::kPinKey, QStringLiteral("1357")));
    // A huge count written there gives no more than the first pause.
    older.setInt(PinGate::kFailuresPref, 1'000'000);
    PinGate upgraded(older, other);
    QCOMPARE(checked(upgraded, QStringLiteral("1357")), PinGate::Check::Paused);
    QCOMPARE(upgraded.retryAfterMs(), PinGate::kFirstPauseMs);
    QVERIFY(!older.contains(PinGate::kFailuresPref));
    QVERIFY(other.entries().contains(PinGate::kAttemptsKey));
}

// After a reboot the monotonic clock starts again: what was left of the pause counts from the
// start, never less.
void PinGateTest::rebootStartsWhatIsLeftAgain()
{
    FakeClock clock;
    Stores s;
    {
        PinGate gate(s.prefs, s.secrets);
        QVERIFY(awaitTask(gate.setUp(QStringLiteral("2468"))).ok());
        for (int i = 0; i < PinGate::kFreeAttempts; ++i)
            checked(gate, QStringLiteral("0000"));
        clock.advance(10'000);
        QCOMPARE(gate.retryAfterMs(), PinGate::kFirstPauseMs - 10'000);
    }
    QJsonObject kept = QJsonDocument::fromJson(s.secrets.entries().value(PinGate::kAttemptsKey).toUtf8()).object();
    QCOMPARE(kept.value(u"remainingMs").toInteger(), PinGate::kFirstPauseMs);
    QCOMPARE(kept.value(u"boot").toString(), PinGate::bootId());
    // What the record says after 10 s of a pause written on another boot, the clock since at 0.
    kept.insert(QStringLiteral("boot"), QStringLiteral("an-earlier-boot"));
    kept.insert(QStringLiteral("remainingMs"), PinGate::kFirstPauseMs - 10'000);
    kept.insert(QStringLiteral("atMs"), qint64(1) << 40);
    awaitTask(s.secrets.write(PinGate::kAttemptsKey, QString::fromUtf8(QJsonDocument(kept).toJson())));
    PinGate gate(s.prefs, s.secrets);
    QCOMPARE(checked(gate, QStringLiteral("2468")), PinGate::Check::Paused);
    QCOMPARE(gate.retryAfterMs(), PinGate::kFirstPauseMs - 10'000);
    clock.advance(PinGate::kFirstPauseMs - 10'000);
    QCOMPARE(checked(gate, QStringLiteral("2468")), PinGate::Check::Correct);
}

void PinGateTest::anotherGateSeesTheCount()
{
    Stores s;
    PinGate appLock(s.prefs, s.secrets);
    PinGate lockedFolder(s.prefs, s.secrets);
    QVERIFY(awaitTask(appLock.setUp(QStringLiteral("2468"))).ok());
    QSignalSpy told(&lockedFolder, &PinGate::pinChanged);
    checked(appLock, QStringLiteral("0000"));
    QCOMPARE(lockedFolder.failures(), 1);
    QVERIFY(awaitTask(lockedFolder.change(QStringLiteral("2468"), QStringLiteral("1357"))).ok());
    QCOMPARE(told.count(), 1);
    QCOMPARE(appLock.failures(), 0);
    QCOMPARE(checked(appLock, QStringLiteral("1357")), PinGate::Check::Correct);
}

QTEST_GUILESS_MAIN(PinGateTest)
#include "pingatetest.moc"
