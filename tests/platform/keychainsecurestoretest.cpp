#include "platform/jsonfileprefsstore.h"
#include "platform/securestore.h"
#include "support/testsupport.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <QCoroTask>

using namespace corvane::platform;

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

QTEST_GUILESS_MAIN(KeychainSecureStoreTest)
#include "keychainsecurestoretest.moc"
