#include "platform/jsonfileprefsstore.h"
#include "platform/pingate.h"
#include "platform/securestore.h"
#include "support/testsupport.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <QCoroTask>

using namespace corvane::platform;

namespace {

constexpr const char *kGateStepVar = "CORVANE_GATE_STEP";
constexpr const char *kGatePrefsVar = "CORVANE_GATE_PREFS";

// A run of the program's gate over the real keychain and a preferences file: "wrong" sets the PIN
// up and gives five wrong ones; "right" gives the right one, answering 0 only when it is told to wait.
int gateRun()
{
    JsonFilePrefsStore prefs(qEnvironmentVariable(kGatePrefsVar));
    if (!prefs.load())
        return 2;
    KeychainSecureStore store(QStringLiteral("CorvaneTest"));
    PinGate gate(prefs, store);
    if (qEnvironmentVariable(kGateStepVar) == u"wrong") {
        if (!QCoro::waitFor(gate.setUp(QStringLiteral("2468"))))
            return 2;
        for (int i = 0; i < PinGate::kFreeAttempts; ++i)
            QCoro::waitFor(gate.check(QStringLiteral("0000")));
        prefs.setString(QStringLiteral("accountEmail"), QStringLiteral("user@example.com"));
        return prefs.flush() ? 0 : 2;
    }
    const Result<PinGate::Check> checked = QCoro::waitFor(gate.check(QStringLiteral("2468")));
    return checked && checked.value() == PinGate::Check::Paused && gate.retryAfterMs() > 0 ? 0 : 1;
}

int runGate(const QString &step, const QString &prefsPath)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kGateStepVar), step);
    env.insert(QString::fromLatin1(kGatePrefsVar), prefsPath);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    return child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

} // namespace

// Runs against a real Secret Service (gnome-keyring in a private D-Bus session, set up by the test
// command), so it proves the keychain round trip the program relies on.
class KeychainSecureStoreTest : public QObject {
    Q_OBJECT
private slots:
    void roundTripThroughTheKeychain()
    {
        KeychainSecureStore store(QStringLiteral("CorvaneTest"));
        const QString key = QStringLiteral("refreshToken");
        const QString secret = QStringLiteral("rt-\u00e9\u2603-%1").arg(QCoreApplication::applicationPid());

        const Status written = QCoro::waitFor(store.write(key, secret));
        QVERIFY2(written, qPrintable(written ? QString() : written.error().message));
        const auto read = QCoro::waitFor(store.read(key));
        QVERIFY(read);
        QCOMPARE(read.value(), std::optional<QString>(secret));

        QVERIFY(QCoro::waitFor(store.write(key, QStringLiteral("second"))));
        QCOMPARE(QCoro::waitFor(store.read(key)).value(), std::optional<QString>(QStringLiteral("second")));

        QVERIFY(QCoro::waitFor(store.remove(key)));
        const auto gone = QCoro::waitFor(store.read(key));
        QVERIFY(gone);
        QVERIFY(!gone.value().has_value());
        QVERIFY(QCoro::waitFor(store.remove(key)));
    }

    // Five wrong PINs, the program closed, its preferences file deleted, the program started again:
    // the right PIN is still told to wait (the pause is beside the PIN in the keychain).
    void pauseOutlivesTheProgramAndItsPreferences()
    {
        const QString prefsPath = corvane::testsupport::makeScratchDir(QStringLiteral("gate")) + QStringLiteral("/prefs.json");
        QCOMPARE(runGate(QStringLiteral("wrong"), prefsPath), 0);
        QFile written(prefsPath);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(!written.readAll().contains("pin_gate"));
        written.close();
        QVERIFY(QFile::remove(prefsPath));
        QCOMPARE(runGate(QStringLiteral("right"), prefsPath), 0);
        KeychainSecureStore store(QStringLiteral("CorvaneTest"));
        QVERIFY(QCoro::waitFor(store.remove(PinGate::kAttemptsKey)));
        QVERIFY(QCoro::waitFor(store.remove(PinGate::kPinKey)));
    }

    void secretNeverReachesThePreferencesFile()
    {
        const QString prefsPath = corvane::testsupport::makeScratchDir(QStringLiteral("prefs")) + QStringLiteral("/prefs.json");
        JsonFilePrefsStore prefs(prefsPath);
        QVERIFY(prefs.load());
        PrefsStore::setInstance(&prefs);
        prefs.setString(QStringLiteral("accountEmail"), QStringLiteral("user@example.com"));

        const QByteArray secret = "pin-7731-never-in-prefs";
        KeychainSecureStore store(QStringLiteral("CorvaneTest"));
        QVERIFY(QCoro::waitFor(store.write(QStringLiteral("appLockPin"), QString::fromLatin1(secret))));
        QCOMPARE(QCoro::waitFor(store.read(QStringLiteral("appLockPin"))).value(),
                 std::optional<QString>(QString::fromLatin1(secret)));
        QVERIFY(prefs.flush());

        QFile file(prefsPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        QVERIFY(contents.contains("user@example.com"));
        QVERIFY(!contents.contains(secret));
        // Nor anywhere else in the clear: the keyring file itself is encrypted.
        QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile other(it.next());
            if (other.open(QIODevice::ReadOnly))
                QVERIFY2(!other.readAll().contains(secret), qPrintable(other.fileName()));
        }
        QVERIFY(QCoro::waitFor(store.remove(QStringLiteral("appLockPin"))));
        PrefsStore::setInstance(nullptr);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kGateStepVar))
        return gateRun();
    KeychainSecureStoreTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "keychainsecurestoretest.moc"
