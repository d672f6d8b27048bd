/*
 * Drives the fake secure store through writing, reading, removing and a set failure, then checks
 * that the keychain store answers with errors when no keychain can be reached. initTestCase runs
 * before the tests and points the home, config and data folders at a scratch folder, and the
 * session bus at a dead address. The keychain test relies on that: it searches the same folder to
 * show that the secret was not written there in plain form.
 */
#include "platform/securestore.h"
#include "support/testsupport.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <QCoroTask>

using namespace corvane::platform;

namespace {
bool anyFileContains(const QString &dir, const QByteArray &needle)
{
    // Hidden also makes the walk enter hidden folders, which it must, as the config and data paths
    // set below are .config and .local/share.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be opened counts as not holding the needle.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            return true;
    }
    return false;
}
} // namespace

class SecureStoreTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // No keychain reachable in this process: a bus address that leads nowhere, a fresh home.
        m_home = corvane::testsupport::makeScratchDir(QStringLiteral("securehome"));
        qputenv("HOME", QFile::encodeName(m_home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home + QStringLiteral("/.config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home + QStringLiteral("/.local/share")));
        // Set before the first store is made, since a bus connection already open would not follow
        // a later change.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvane-test-bus");
    }

    void fakeStoreKeepsSecrets()
    {
        FakeSecureStore store;
        QVERIFY(QCoro::waitFor(store.write(QStringLiteral("pin"), QStringLiteral("1234"))));
        const auto read = QCoro::waitFor(store.read(QStringLiteral("pin")));
        QVERIFY(read);
        QCOMPARE(read.value(), std::optional<QString>(QStringLiteral("1234")));
        QVERIFY(QCoro::waitFor(store.remove(QStringLiteral("pin"))));
        // Removing a key that is already gone still succeeds.
        QVERIFY(QCoro::waitFor(store.remove(QStringLiteral("pin"))));
        const auto gone = QCoro::waitFor(store.read(QStringLiteral("pin")));
        QVERIFY(gone);
        // A missing entry is a successful read holding an empty optional, which keeps it apart
        // from a failed read.
        QVERIFY(!gone.value().has_value());
    }

    void fakeStoreFailsLikeALockedKeychain()
    {
        FakeSecureStore store;
        QVERIFY(QCoro::waitFor(store.write(QStringLiteral("token"), QStringLiteral("old"))));
        store.setFailure(Error{Error::Code::Denied, QStringLiteral("locked")});
        const Status write = QCoro::waitFor(store.write(QStringLiteral("token"), QStringLiteral("new")));
        QVERIFY(!write);
        QCOMPARE(write.error().code, Error::Code::Denied);
        QVERIFY(!QCoro::waitFor(store.read(QStringLiteral("token"))));
        store.setFailure(std::nullopt);
        // With the failure lifted the old value is back, so the refused write changed nothing.
        QCOMPARE(QCoro::waitFor(store.read(QStringLiteral("token"))).value(), std::optional<QString>(QStringLiteral("old")));
    }

    void unreachableKeychainIsAnErrorNotAFallback()
    {
        KeychainSecureStore store(QStringLiteral("CorvaneTest"));
        const QString secret = QStringLiteral("s3cr3t-never-on-disk");
        // Has to come before the call that logs; the test also fails if the warning never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Secure store write failed")));
        const Status write = QCoro::waitFor(store.write(QStringLiteral("k"), secret));
        QVERIFY(!write);
        QVERIFY(!write.error().message.isEmpty());
        // A failed read is an error, not "no entry".
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Secure store read failed")));
        QVERIFY(!QCoro::waitFor(store.read(QStringLiteral("k"))));
        QVERIFY(!anyFileContains(m_home, secret.toUtf8()));
    }

private:
    QString m_home;
};

QTEST_GUILESS_MAIN(SecureStoreTest)
#include "securestoretest.moc"
