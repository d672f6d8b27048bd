/*
 * Checks when the app lock engages, what lifts it and what it holds back meanwhile. A test sets
 * the setting, the fake authentication and the PIN first, then builds the gate and waits for
 * bootstrap(), which decides whether the app starts locked. After that, focus changes come from a
 * fake lifecycle and unlock attempts from direct calls, and the result is read from the gate and
 * from the shared AppLockStatus. Wrong PINs are counted in a PinGate whose stores can outlive a
 * gate, which lets one test imitate a restart.
 */
#include "i18n/catalogregistry.h"
#include "channels/channelnames.h"
#include "platform/clock.h"
#include "platform/lifecycle.h"
#include "platform/pingate.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "shell/applockgate.h"

#include <QCoro/QCoroSignal>
#include <QSignalSpy>
#include <QTest>

using namespace corvane::shell;
using namespace Qt::StringLiterals;

namespace {

class FakeAuth : public LocalAuth {
public:
    bool supported = false;
    // Refused by default, so a test has to ask for success explicitly.
    Outcome answer = Outcome::Refused;
    // Counts the prompts shown, not the isSupported() queries.
    int requests = 0;
    QCoro::Task<bool> isSupported() override { co_return supported; }
    QCoro::Task<Outcome> authenticate(QString reason) override
    {
        ++requests;
        lastReason = reason;
        co_return answer;
    }
    QString lastReason;
};

// The PIN gate over stores of its own.
struct Pins {
    // The gate is built over both stores, so they must be declared before it.
    corvane::platform::PrefsStore prefs;
    corvane::platform::FakeSecureStore secrets;
    corvane::platform::PinGate gate{prefs, secrets};
    // The gate reads its count of wrong PINs once, up front; reads() counts what came after.
    Pins()
    {
        QCoro::waitFor(gate.load());
        baseline = secrets.reads();
    }
    int baseline = 0;
    // Writes straight to the secure store instead of going through setUp(), so a test can also
    // store an empty PIN.
    void set(const QString &pin) { QCoro::waitFor(secrets.write(corvane::platform::PinGate::kPinKey, pin)); }
    // Measured from the end of the constructor: if load() took one read and the store now reports
    // two, this gives 1.
    int reads() const { return secrets.reads() - baseline; }
    // Lets a Pins object be passed where AppLockGateState expects a PinGate.
    operator corvane::platform::PinGate &() { return gate; }
};

struct Fixture {
    FakeAuth auth;
    Pins pins;
    AppLockSetting setting;
    corvane::platform::FakeLifecycle lifecycle;
    AppLockStatus status{nullptr};
    // Declared last so that it is destroyed first, while the objects it was built over still
    // exist.
    std::unique_ptr<AppLockGateState> gate;
    // Kept apart from construction because bootstrap() acts on the setting, PIN and authentication
    // as they are at that moment.
    void start()
    {
        gate = std::make_unique<AppLockGateState>(auth, pins, setting, lifecycle, status);
        QCoro::waitFor(gate->bootstrap());
    }
};

} // namespace

class AppLockGateTest : public QObject {
    Q_OBJECT
private slots:
    void startState_data();
    void startState();
    void locksOnFocusLossOnlyWhenOnWithPin_data();
    void locksOnFocusLossOnlyWhenOnWithPin();
    void unlocksWithRightPinOnly();
    void fiveWrongPinsPauseAcrossRestart();
    void picksUpPinCreatedAfterStart();
    void turningOffUnlocks();
    void refusedHelloFallsBackToPin();
    void resumeAsksOnceWhileAuthRuns();
    void desktopCommandsBlockedWhileLocked();
};

void AppLockGateTest::startState_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("hello");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("pinEntry");
    QTest::addRow("on, PIN, no Hello: PIN entry") << true << false << u"1234"_s << true << true;
    // The fake refuses, and without a PIN there is nothing to fall back to, so the app stays
    // locked on the prompt.
    QTest::addRow("on, Hello, no PIN: prompt") << true << true << QString() << true << false;
    QTest::addRow("on, Hello and PIN: refused shows PIN") << true << true << u"1234"_s << true << true;
    // Locking with neither a PIN nor Hello would leave no way back in, so the app opens although
    // the setting is on.
    QTest::addRow("on, nothing to unlock with") << true << false << QString() << false << false;
    QTest::addRow("on, empty PIN counts as none") << true << false << u""_s << false << false;
    QTest::addRow("off") << false << false << u"1234"_s << false << false;
}

void AppLockGateTest::startState()
{
    QFETCH(bool, enabled);
    QFETCH(bool, hello);
    QFETCH(QString, pin);
    QFETCH(bool, locked);
    QFETCH(bool, pinEntry);
    Fixture f;
    f.setting.setEnabled(enabled);
    f.auth.supported = hello;
    // A null pin writes nothing while an empty one is stored, which keeps "no PIN" and "empty PIN"
    // apart as cases.
    if (!pin.isNull())
        f.pins.set(pin);
    f.start();
    QCOMPARE(f.gate->locked(), locked);
    QCOMPARE(f.gate->showPinEntry(), pinEntry);
    // The shared status has to agree with the gate, since other parts such as DesktopCommandGate
    // look only at the status.
    QCOMPARE(f.status.locked(), locked);
    // The reason is recorded only when authentication was requested, which needs both the lock and
    // Hello.
    if (locked && hello)
        QCOMPARE(f.auth.lastReason, u"Unlock to continue"_s);
}

void AppLockGateTest::locksOnFocusLossOnlyWhenOnWithPin_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("withPin");
    QTest::addColumn<bool>("locks");
    QTest::addRow("on with PIN") << true << true << true;
    QTest::addRow("on without PIN") << true << false << false;
    QTest::addRow("off with PIN") << false << true << false;
}

void AppLockGateTest::locksOnFocusLossOnlyWhenOnWithPin()
{
    QFETCH(bool, enabled);
    QFETCH(bool, withPin);
    QFETCH(bool, locks);
    Fixture f;
    if (withPin)
        f.pins.set(u"4321"_s);
    // Started with the setting still off, so bootstrap() leaves the app unlocked even in the rows
    // with a PIN.
    f.start();
    f.setting.setEnabled(enabled); // turning it on does not lock at once
    QVERIFY(!f.gate->locked());
    f.lifecycle.setState(false, false);
    // The PIN is looked up asynchronously after the focus goes, hence the polling. One read is
    // expected whenever the setting is on, even if it finds no PIN, and none when it is off.
    QTRY_COMPARE(f.pins.reads(), enabled ? 1 : 0);
    QCOMPARE(f.gate->locked(), locks);
    // Minimising after the focus went changes nothing.
    f.lifecycle.setState(false, true);
    QCOMPARE(f.gate->locked(), locks);
    // Still the same count: the second event must not trigger another lookup.
    QCOMPARE(f.pins.reads(), enabled ? 1 : 0);
}

void AppLockGateTest::unlocksWithRightPinOnly()
{
    Fixture f;
    f.setting.setEnabled(true);
    f.pins.set(u"2580"_s);
    f.start();
    QVERIFY(f.gate->locked());
    QSignalSpy shakes(f.gate.get(), &AppLockGateState::pinRejected);
    QCoro::waitFor(f.gate->checkPin(u"0000"_s));
    QCOMPARE(shakes.count(), 1);
    QVERIFY(f.gate->locked());
    // The count is kept by the PinGate, and the right PIN below must bring it back to 0.
    QCOMPARE(f.pins.gate.failures(), 1);
    QCoro::waitFor(f.gate->checkPin(u"2580"_s));
    QVERIFY(!f.gate->locked());
    QVERIFY(!f.status.locked());
    QCOMPARE(f.pins.gate.failures(), 0);
}

// The app lock counts wrong PINs in the gate it shares with the locked folder: the fifth starts
// the pause, which a restart over the same stores keeps; the right PIN waits it out.
void AppLockGateTest::fiveWrongPinsPauseAcrossRestart()
{
    // No gate receives this clock as an argument; advancing it further down is what ends the pause
    // without real waiting.
    corvane::platform::FakeClock clock;
    // The parts are set up by hand instead of through Fixture because a second PinGate must be
    // built over the same stores.
    Pins pins;
    pins.set(u"2580"_s);
    FakeAuth auth;
    AppLockSetting setting;
    setting.setEnabled(true);
    corvane::platform::FakeLifecycle lifecycle;
    AppLockStatus status{nullptr};
    {
        // The inner scope destroys this gate before its successor exists, so two gates never react
        // to the same lifecycle.
        AppLockGateState gate(auth, pins, setting, lifecycle, status);
        QCoro::waitFor(gate.bootstrap());
        QSignalSpy shakes(&gate, &AppLockGateState::pinRejected);
        for (int i = 0; i < corvane::platform::PinGate::kFreeAttempts; ++i)
            QCoro::waitFor(gate.checkPin(u"1111"_s));
        // Each wrong PIN is rejected with its own signal, including the one that starts the pause.
        QCOMPARE(shakes.count(), corvane::platform::PinGate::kFreeAttempts);
        QVERIFY(pins.gate.retryAfterMs() > 0);
    }
    // The program starts again over the same preferences and keychain.
    corvane::platform::PinGate again(pins.prefs, pins.secrets);
    AppLockGateState gate(auth, again, setting, lifecycle, status);
    QCoro::waitFor(gate.bootstrap());
    QVERIFY(gate.locked());
    // Nobody calls load() on the new PinGate here, so the stored count must have been read by the
    // time bootstrap() finishes.
    QCOMPARE(again.failures(), corvane::platform::PinGate::kFreeAttempts);
    QSignalSpy shakes(&gate, &AppLockGateState::pinRejected);
    QCoro::waitFor(gate.checkPin(u"2580"_s));
    // During the pause even the right PIN is turned down and signalled like a wrong one.
    QCOMPARE(shakes.count(), 1);
    QVERIFY(gate.locked());
    // The right PIN during the pause is told how long to wait.
    QCOMPARE(gate.pinMessage(), corvane::i18n::catalogText(u"locked_folder"_s, u"try_again_in"_s)
                                    .replace(u"{seconds}"_s, QString::number(corvane::platform::PinGate::kFirstPauseMs / 1000)));
    // Advancing by exactly the pause length must be enough; not one millisecond more is needed.
    clock.advance(corvane::platform::PinGate::kFirstPauseMs);
    QCoro::waitFor(gate.checkPin(u"2580"_s));
    QVERIFY(!gate.locked());
    QVERIFY(gate.pinMessage().isEmpty());
    QCOMPARE(again.failures(), 0);
}

void AppLockGateTest::picksUpPinCreatedAfterStart()
{
    Fixture f;
    f.setting.setEnabled(true);
    f.start();
    // With neither PIN nor Hello the gate starts open, and hasPin() reflects what it found then.
    QVERIFY(!f.gate->hasPin());
    // The PIN is created in the locked folder while the app runs.
    QVERIFY(QCoro::waitFor(f.pins.gate.setUp(u"1470"_s)).ok());
    f.lifecycle.setState(false, true); // minimised at once
    // The gate must look the PIN up again at this point; relying on the answer from the start
    // would leave the app unlocked.
    QTRY_VERIFY(f.gate->locked());
    QVERIFY(f.gate->hasPin());
    f.lifecycle.setState(true, false);
    // Entry is offered once the window is active again.
    QTRY_VERIFY(f.gate->showPinEntry());
    // Started without waiting for the check to finish, so the next line polls for the result.
    f.gate->onPinCompleted(u"1470"_s);
    QTRY_VERIFY(!f.gate->locked());
}

void AppLockGateTest::turningOffUnlocks()
{
    Fixture f;
    f.setting.setEnabled(true);
    f.pins.set(u"1111"_s);
    f.start();
    QVERIFY(f.gate->locked());
    f.setting.setEnabled(false);
    // No event loop runs in between, so the setting's change must unlock the gate synchronously.
    QVERIFY(!f.gate->locked());
    QVERIFY(!f.gate->showPinEntry());
}

void AppLockGateTest::refusedHelloFallsBackToPin()
{
    Fixture f;
    f.setting.setEnabled(true);
    f.auth.supported = true;
    f.start();
    // No PIN: cancelling leaves the prompt, and the button asks again.
    QVERIFY(f.gate->locked());
    QVERIFY(!f.gate->showPinEntry());
    // This one request came from bootstrap(); each attemptUnlock() below adds another.
    QCOMPARE(f.auth.requests, 1);
    QCoro::waitFor(f.gate->attemptUnlock());
    QCOMPARE(f.auth.requests, 2);
    f.auth.answer = LocalAuth::Outcome::Success;
    QCoro::waitFor(f.gate->attemptUnlock());
    QVERIFY(!f.gate->locked());
}

void AppLockGateTest::resumeAsksOnceWhileAuthRuns()
{
    // An authentication that does not answer at once: the focus changes its dialog causes start no
    // second request.
    class SlowAuth : public LocalAuth {
    public:
        int requests = 0;
        QObject trigger;
        QCoro::Task<bool> isSupported() override { co_return true; }
        QCoro::Task<Outcome> authenticate(QString) override
        {
            ++requests;
            // Suspends here until the trigger's object name changes, which keeps the request open
            // for as long as the test wants.
            co_await qCoro(&trigger, &QObject::objectNameChanged);
            co_return Outcome::Success;
        }
    } auth;
    Pins pins;
    AppLockSetting setting;
    setting.setEnabled(true);
    corvane::platform::FakeLifecycle lifecycle;
    AppLockStatus status{nullptr};
    AppLockGateState gate(auth, pins, setting, lifecycle, status);
    // Not waited for, as waitFor would block on an answer that comes only later. The task runs at
    // once up to its first suspension, so the request is already open on the next line.
    auto boot = gate.bootstrap();
    QVERIFY(gate.authInProgress());
    lifecycle.setState(false, false);
    // Losing and regaining focus would normally ask again on resume; the request in progress has
    // to suppress that.
    lifecycle.setState(true, false);
    QCOMPARE(auth.requests, 1);
    // The signal fires only if the name really changes, so the new name must differ from the
    // current one.
    auth.trigger.setObjectName(u"answer"_s);
    QTRY_VERIFY(!gate.locked());
    QVERIFY(!gate.authInProgress());
}

void AppLockGateTest::desktopCommandsBlockedWhileLocked()
{
    corvane::channels::ChannelRegistry registry;
    AppLockStatus status{nullptr};
    DesktopCommandGate gate(status);
    // From here on, calls on the desktop commands channel pass through the gate before they reach
    // the downstream handler.
    gate.install(registry);
    QStringList delivered;
    gate.setDownstream([&](const corvane::channels::MethodCall &call, const corvane::channels::Responder &r) {
        delivered << call.method;
        r.success();
    });
    auto send = [&](const QString &method) {
        // The reply is ignored; the test looks only at what reached the downstream handler.
        registry.invoke(corvane::channels::kDesktopCommandsChannel, method, {}, [](const auto &) {});
    };
    send(u"newTab"_s);
    status.setLocked(true);
    send(u"closeTab"_s);
    status.setLocked(false);
    send(u"reload"_s);
    // closeTab is dropped, not queued: it does not turn up after unlocking, when reload arrives.
    QCOMPARE(delivered, (QStringList{u"newTab"_s, u"reload"_s}));
    // The handler refers to delivered, which is destroyed before the gate because it was declared
    // later, so the handler is removed first.
    gate.setDownstream({});
}

// A QCoreApplication without a GUI supplies the event loop that waitFor and the QTRY macros depend
// on.
QTEST_GUILESS_MAIN(AppLockGateTest)
#include "applockgatetest.moc"
