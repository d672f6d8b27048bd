/*
 * Checks when SensitiveActionGate lets an action through: after a right PIN, within the trust
 * window that follows it, or after a successful platform prompt. Each test builds a Gate with its
 * own stores and virtual time. run starts authenticate, and its handler for pinRequested feeds
 * entries to the open dialog from the event loop while awaitTask waits for the result. Tests in
 * which no PIN dialog should open call authenticate themselves. The last test types into the QML
 * dialog.
 */
#include "accounts/sensitiveactiongate.h"
#include "i18n/applocale.h"
#include "i18n/catalogregistry.h"
#include "platform/clock.h"
#include "platform/pingate.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "platform/localauth.h"
#include "support/awaittask.h"
#include "support/gatedialogs.h"
#include "support/quickitems.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>


using namespace corvane;
using accounts::SensitiveActionGate;
using platform::PinGate;

namespace {

// A platform prompt that answers as scripted and counts its prompts.
class ScriptedLocalAuth : public platform::LocalAuth {
public:
    bool supported = true;
    Outcome outcome = Outcome::Refused;
    int prompts = 0;
    QCoro::Task<bool> isSupported() override { co_return supported; }
    QCoro::Task<Outcome> authenticate(QString) override
    {
        ++prompts;
        co_return outcome;
    }
};

// One program's stores, a gate over the PIN of the locked folder and virtual time.
struct Gate {
    platform::FakeClock clock;
    platform::PrefsStore prefs;
    platform::FakeSecureStore secrets;
    PinGate pins{prefs, secrets};
    ScriptedLocalAuth localAuth;
    // Built without a platform prompt, so authenticate goes on to the PIN. The gate works on pins,
    // and pins on prefs and secrets, which is why the declarations stand in this order.
    SensitiveActionGate gate{pins, nullptr};

    // An empty pin writes nothing, which leaves the secure store without a PIN for the legacy and
    // setup tests.
    explicit Gate(const QString &pin = QStringLiteral("1234"))
    {
        if (!pin.isEmpty())
            testsupport::awaitTask(secrets.write(PinGate::kPinKey.toString(), pin));
    }
};

// Starts authenticate and answers each PIN dialog with the next entry; "" cancels.
bool run(Gate &g, QStringList entries, int *dialogs = nullptr)
{
    // Bounds the life of the connection and the timers. The lambdas capture locals by reference,
    // so they must stop with this call; otherwise a later run on the same gate would reach
    // variables that are gone.
    QObject context;
    int asked = 0;
    QObject::connect(&g.gate, &SensitiveActionGate::pinRequested, &context, [&] {
        ++asked;
        // Answering from a timer lets the signal's emission return first, so the gate is already
        // waiting when the entry arrives.
        QTimer::singleShot(0, &context, [&] {
            // The entries go in turn to one dialog, which stays open after a wrong PIN. For 0000
            // then 1234, the first is refused, the second closes the dialog and the loop ends.
            // Another pinRequested would start again from the first entry.
            for (const QString &entry : entries) {
                if (!g.gate.pinDialogOpen())
                    return;
                if (entry.isEmpty()) {
                    g.gate.cancelPin();
                    return;
                }
                QSignalSpy refused(&g.gate, &SensitiveActionGate::pinRefused);
                QSignalSpy finished(&g.gate, &SensitiveActionGate::pinFinished);
                g.gate.submitPin(entry);
                QTRY_VERIFY(refused.size() + finished.size() > 0);
            }
        });
    });
    const bool passed = testsupport::awaitTask(g.gate.authenticate(QStringLiteral("why")));
    if (dialogs)
        *dialogs = asked;
    return passed;
}

void typePin(QQuickWindow *window, const char *digits)
{
    for (const char *d = digits; *d; ++d)
        QTest::keyClick(window, *d);
}

} // namespace

class SensitiveActionGateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void trustWindow_data();
    void trustWindow();
    void pinEntries_data();
    void pinEntries();
    void legacyPinMovesOnFirstUse();
    void withoutPinOffersSetupAndRefuses_data();
    void withoutPinOffersSetupAndRefuses();
    void unreadablePinStoreRefuses();
    void pauseAfterFiveWrongPins();
    void localAuthSuccessSkipsThePin();
    void dialogClearsWrongPinAndStays();
};

void SensitiveActionGateTest::initTestCase()
{
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en")));
}

void SensitiveActionGateTest::trustWindow_data()
{
    QTest::addColumn<qint64>("gapMs");
    QTest::addColumn<int>("secondPrompts");
    // The limit itself lies outside the trust window: 59,000 ms after the first PIN no dialog
    // opens, at 60,000 ms one does.
    QTest::addRow("59 s later: trusted") << qint64(59'000) << 0;
    QTest::addRow("60 s later: asks again") << qint64(60'000) << 1;
    QTest::addRow("two minutes later: asks again") << qint64(120'000) << 1;
}

void SensitiveActionGateTest::trustWindow()
{
    QFETCH(qint64, gapMs);
    QFETCH(int, secondPrompts);
    Gate g;
    int first = 0;
    QVERIFY(run(g, {QStringLiteral("1234")}, &first));
    QCOMPARE(first, 1);
    g.clock.advance(gapMs);
    int second = 0;
    QVERIFY(run(g, {QStringLiteral("1234")}, &second));
    QCOMPARE(second, secondPrompts);
}

void SensitiveActionGateTest::pinEntries_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("passed");
    QTest::addColumn<int>("refusals");
    QTest::addRow("right PIN") << QStringList{QStringLiteral("1234")} << true << 0;
    QTest::addRow("wrong, then right") << QStringList{QStringLiteral("0000"), QStringLiteral("1234")} << true << 1;
    QTest::addRow("wrong, then cancel") << QStringList{QStringLiteral("0000"), QString()} << false << 1;
    QTest::addRow("cancel at once") << QStringList{QString()} << false << 0;
}

void SensitiveActionGateTest::pinEntries()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, passed);
    QFETCH(int, refusals);
    Gate g;
    QSignalSpy refused(&g.gate, &SensitiveActionGate::pinRefused);
    QCOMPARE(run(g, entries), passed);
    QCOMPARE(refused.size(), refusals);
    QVERIFY(!g.gate.pinDialogOpen());
    // A failed attempt opens no trust window.
    if (!passed) {
        // Cancels at once if asked. One dialog proves that the gate asked again; a trust window
        // would have given 0.
        int dialogs = 0;
        run(g, {QString()}, &dialogs);
        QCOMPARE(dialogs, 1);
    }
}

void SensitiveActionGateTest::legacyPinMovesOnFirstUse()
{
    Gate g{QString()};
    // The PIN starts in the preferences only. The first use must find it there, accept it and move
    // it to the secure store, without offering setup.
    g.prefs.setString(PinGate::kLegacyPinPref, QStringLiteral("4321"));
    QSignalSpy setup(&g.gate, &SensitiveActionGate::setupRequested);
    QVERIFY(run(g, {QStringLiteral("4321")}));
    QCOMPARE(setup.size(), 0);
    QVERIFY(!g.prefs.contains(PinGate::kLegacyPinPref));
    QCOMPARE(g.secrets.entries().value(PinGate::kPinKey.toString()), QStringLiteral("4321"));
}

void SensitiveActionGateTest::withoutPinOffersSetupAndRefuses_data()
{
    QTest::addColumn<bool>("setUp");
    QTest::addRow("not now") << false;
    QTest::addRow("set up: the locked folder opens") << true;
}

void SensitiveActionGateTest::withoutPinOffersSetupAndRefuses()
{
    QFETCH(bool, setUp);
    Gate g{QString()};
    QSignalSpy pin(&g.gate, &SensitiveActionGate::pinRequested);
    QSignalSpy folder(&g.gate, &SensitiveActionGate::lockedFolderRequested);
    QObject context;
    QObject::connect(&g.gate, &SensitiveActionGate::setupRequested, &context,
                     [&] { QTimer::singleShot(0, &context, [&] { g.gate.answerSetup(setUp); }); });
    // Authentication fails for either answer: agreeing to set up only requests the locked folder,
    // and the action does not go on by itself.
    QVERIFY(!testsupport::awaitTask(g.gate.authenticate(QStringLiteral("why"))));
    QCOMPARE(pin.size(), 0);
    QCOMPARE(folder.size(), setUp ? 1 : 0);
}

void SensitiveActionGateTest::unreadablePinStoreRefuses()
{
    Gate g;
    g.secrets.setFailure(platform::Error{platform::Error::Code::Unavailable, QStringLiteral("locked")});
    QSignalSpy pin(&g.gate, &SensitiveActionGate::pinRequested);
    QSignalSpy setup(&g.gate, &SensitiveActionGate::setupRequested);
    // Has to be set before the call that logs. Qt Test also fails the test if the message does not
    // come, so the warning is part of what is checked.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("PIN store cannot be read")));
    QVERIFY(!testsupport::awaitTask(g.gate.authenticate(QStringLiteral("why"))));
    // A failing store is treated differently from an empty one: neither the PIN dialog nor the
    // offer to set one up appears.
    QCOMPARE(pin.size() + setup.size(), 0);
}

void SensitiveActionGateTest::pauseAfterFiveWrongPins()
{
    Gate g;
    QSignalSpy refused(&g.gate, &SensitiveActionGate::pinRefused);
    QStringList entries(PinGate::kFreeAttempts, QStringLiteral("0000"));
    // Paused: even the right PIN is not taken.
    entries << QStringLiteral("1234") << QString();
    // The last entry cancels, since the right PIN before it is refused during the pause. That
    // makes kFreeAttempts refusals for 0000 plus one for 1234.
    QVERIFY(!run(g, entries));
    QCOMPARE(refused.size(), PinGate::kFreeAttempts + 1);
    QVERIFY(g.pins.retryAfterMs() > 0);
    // The wrong ones are told so; the right one during the pause is told to wait, not that it is wrong.
    const QString wrong = refused.first().at(0).toString();
    const QString wait = refused.last().at(0).toString();
    QVERIFY(!wrong.isEmpty());
    QVERIFY(wait != wrong);
    // Virtual time has not moved since the pause began, so the message names the whole first
    // pause, in seconds.
    QCOMPARE(wait, i18n::catalogText(QStringLiteral("locked_folder"), QStringLiteral("try_again_in"))
                       .replace(QStringLiteral("{seconds}"), QString::number(PinGate::kFirstPauseMs / 1000)));
    g.clock.advance(PinGate::kFirstPauseMs);
    QVERIFY(run(g, {QStringLiteral("1234")}));
}

void SensitiveActionGateTest::localAuthSuccessSkipsThePin()
{
    Gate g;
    // A second gate over the same PIN, this time with the platform prompt. run is not used because
    // it is tied to g.gate.
    SensitiveActionGate gate(g.pins, &g.localAuth);
    QSignalSpy pin(&gate, &SensitiveActionGate::pinRequested);
    g.localAuth.outcome = platform::LocalAuth::Outcome::Success;
    QVERIFY(testsupport::awaitTask(gate.authenticate(QStringLiteral("why"))));
    QCOMPARE(g.localAuth.prompts, 1);
    QCOMPARE(pin.size(), 0);
}

void SensitiveActionGateTest::dialogClearsWrongPinAndStays()
{
    Gate g;
    const testsupport::OwnGateDialogs dialogs({.gate = &g.gate});
    QQmlEngine engine;
    dialogs.attachTo(engine);
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport QtQuick.Controls\n"
                      "ApplicationWindow { width: 600; height: 600; visible: true\n"
                      "  Loader { anchors.fill: parent; source: 'qrc:/Corvane/Accounts/qml/SensitiveGateDialogs.qml' } }\n",
                      QUrl(QStringLiteral("qrc:/gatetest.qml")));
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY(QTest::qWaitForWindowExposed(window));

    bool done = false;
    bool passed = false;
    auto task = g.gate.authenticate(QStringLiteral("why"));
    auto continuation = task.then([&](bool ok) {
        passed = ok;
        done = true;
    });
    QQuickItem *input = nullptr;
    // Keys go to the item with focus, so a visible input is not enough before typing starts.
    QTRY_VERIFY((input = testsupport::findItem(window->contentItem(), QStringLiteral("pinInput")))
                && input->isVisible() && input->hasActiveFocus());
    // No Enter follows: typing the digits is enough to submit the PIN.
    typePin(window, "9999");
    QQuickItem *error = nullptr;
    QTRY_VERIFY((error = testsupport::findItem(window->contentItem(), QStringLiteral("sensitivePinError")))
                && error->isVisible());
    QCOMPARE(error->property("text").toString(), QStringLiteral("Incorrect PIN"));
    // The input has to be empty by now, or the next digits would be added to the wrong ones.
    QCOMPARE(input->property("text").toString(), QString());
    QVERIFY(g.gate.pinDialogOpen());
    QVERIFY(!done);
    typePin(window, "1234");
    QTRY_VERIFY(done);
    QVERIFY(passed);
    QTRY_VERIFY(!input->isVisible());
}

QTEST_MAIN(SensitiveActionGateTest)
#include "sensitiveactiongatetest.moc"
