#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "storage/privatevaultstore.h"
#include "storage/storageservice.h"
#include "storage/vaultcipher.h"
#include "support/awaittask.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace corvane;
using namespace corvane::storage;
using testsupport::awaitTask;

namespace {

struct Rig {
    QString root = testsupport::makeScratchDir(QStringLiteral("vault"));
    platform::Paths paths{root};
    platform::PrefsStore prefs;
    platform::FakeSecureStore secrets;
    StorageService storage{paths, prefs};
    PrivateVaultStore vault{paths, prefs, secrets, storage};
    Rig() { awaitTask(storage.initialize()); }
    QString saved(const QString &name, const QByteArray &body)
    {
        const QString dir = paths.imagesDir();
        QDir().mkpath(dir);
        QFile f(dir + u'/' + name);
        f.open(QIODevice::WriteOnly);
        f.write(body);
        f.close();
        storage.insertDownloadedFile(f.fileName());
        return f.fileName();
    }
};

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class PrivateVaultStoreTest : public QObject {
    Q_OBJECT
private slots:
    void legacyPinMovesIntoSecureStore();
    void writePinNeedsFourDigits();
    void wrongPinsPause();
    void moveAndRestoreRoundTrip();
    void failedDeleteOfOriginalIsAFailure();
    void changedLockedFileIsNotRestored();
    void noKeyNoMove();
    void viewingCopyLeavesWhenLocked();
    void cipherStreamsLargeFiles();
};

void PrivateVaultStoreTest::legacyPinMovesIntoSecureStore()
{
    Rig rig;
    QVERIFY(!awaitTask(rig.vault.readPin()).value());
    rig.prefs.setString(PrivateVaultStore::kLegacyPinPref, QStringLiteral("1234"));
    const auto pin = awaitTask(rig.vault.readPin());
    QVERIFY(pin.ok());
    QCOMPARE(pin.value().value_or(QString()), QStringLiteral("1234"));
    QVERIFY(!rig.prefs.contains(PrivateVaultStore::kLegacyPinPref));
    QCOMPARE(rig.secrets.entries().value(PrivateVaultStore::kPinKey), QStringLiteral("1234"));

    rig.secrets.setFailure(platform::Error{platform::Error::Code::Unavailable, QStringLiteral("locked")});
    QVERIFY(!awaitTask(rig.vault.readPin()).ok());
}

void PrivateVaultStoreTest::writePinNeedsFourDigits()
{
    Rig rig;
    QVERIFY(!awaitTask(rig.vault.writePin(QStringLiteral("12a4"))).ok());
    QVERIFY(!awaitTask(rig.vault.writePin(QStringLiteral("12345"))).ok());
    QVERIFY(awaitTask(rig.vault.writePin(QStringLiteral("0042"))).ok());
    QVERIFY(rig.prefs.keys().filter(QStringLiteral("pin")).isEmpty());
}

void PrivateVaultStoreTest::wrongPinsPause()
{
    platform::FakeClock clock;
    Rig rig;
    QVERIFY(awaitTask(rig.vault.writePin(QStringLiteral("2468"))).ok());
    for (int i = 0; i < PrivateVaultStore::kFreeAttempts; ++i)
        QCOMPARE(awaitTask(rig.vault.checkPin(QStringLiteral("0000"))).value(), PrivateVaultStore::Check::Wrong);
    // Even the right PIN waits out the pause.
    QCOMPARE(awaitTask(rig.vault.checkPin(QStringLiteral("2468"))).value(), PrivateVaultStore::Check::Paused);
    clock.advance(PrivateVaultStore::kFirstPauseMs);
    QCOMPARE(awaitTask(rig.vault.checkPin(QStringLiteral("2468"))).value(), PrivateVaultStore::Check::Correct);
}

void PrivateVaultStoreTest::moveAndRestoreRoundTrip()
{
    Rig rig;
    const QByteArray body("\x89PNG\r\n\x1a\n pixels", 16);
    const QString original = rig.saved(QStringLiteral("holiday.png"), body);
    const auto moved = awaitTask(rig.vault.moveToLockedFolder(original));
    QVERIFY(moved.ok());
    QVERIFY(!QFile::exists(original));
    QVERIFY(moved.value().startsWith(rig.paths.lockedMediaDir() + u'/'));
    QVERIFY(!moved.value().contains(QStringLiteral("holiday")));
    // Encrypted: neither the name nor the bytes give the picture away.
    QVERIFY(!contents(moved.value()).contains("pixels"));
    QVERIFY(!contents(moved.value()).contains("PNG"));
    QCOMPARE(QFile(moved.value()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    QVERIFY(!rig.storage.downloadedFiles().contains(original));
    QVERIFY(!awaitTask(rig.storage.getDownloadedFiles()).contains(original));
    QCOMPARE(rig.vault.lockedFiles().size(), 1);

    const auto restored = awaitTask(rig.vault.restore(moved.value()));
    QVERIFY(restored.ok());
    QCOMPARE(QFileInfo(restored.value()).fileName(), QStringLiteral("holiday.png"));
    QCOMPARE(contents(restored.value()), body);
    QVERIFY(!QFile::exists(moved.value()));
    QVERIFY(rig.vault.lockedFiles().isEmpty());
}

void PrivateVaultStoreTest::failedDeleteOfOriginalIsAFailure()
{
    Rig rig;
    const QString original = rig.saved(QStringLiteral("keep.png"), "img");
    rig.vault.setFileRemover([](const QString &) { return false; });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not delete the original")));
    const auto moved = awaitTask(rig.vault.moveToLockedFolder(original));
    QVERIFY(!moved.ok());
    QVERIFY(QFile::exists(original));
    QVERIFY(rig.vault.lockedFiles().isEmpty());
    QVERIFY(QDir(rig.paths.lockedMediaDir()).entryList(QDir::Files).isEmpty());
    QVERIFY(rig.storage.downloadedFiles().contains(original));
}

void PrivateVaultStoreTest::changedLockedFileIsNotRestored()
{
    Rig rig;
    const QString original = rig.saved(QStringLiteral("doc.png"), QByteArray(5000, 'z'));
    const QString locked = awaitTask(rig.vault.moveToLockedFolder(original)).value();
    QFile f(locked);
    QVERIFY(f.open(QIODevice::ReadWrite));
    f.seek(100);
    f.write("X");
    f.close();
    QVERIFY(!awaitTask(rig.vault.restore(locked)).ok());
    QVERIFY(QFile::exists(locked));
    QCOMPARE(rig.vault.lockedFiles().size(), 1);
    QVERIFY(!QFile::exists(rig.paths.imagesDir() + QStringLiteral("/doc.png")));
}

void PrivateVaultStoreTest::noKeyNoMove()
{
    Rig rig;
    const QString original = rig.saved(QStringLiteral("kept.png"), "img");
    rig.secrets.setFailure(platform::Error{platform::Error::Code::Unavailable, QStringLiteral("locked keyring")});
    QVERIFY(!awaitTask(rig.vault.moveToLockedFolder(original)).ok());
    QVERIFY(QFile::exists(original));
    QVERIFY(rig.vault.lockedFiles().isEmpty());
}

void PrivateVaultStoreTest::viewingCopyLeavesWhenLocked()
{
    Rig rig;
    const QString original = rig.saved(QStringLiteral("view me.png"), "picture bytes");
    const QString locked = awaitTask(rig.vault.moveToLockedFolder(original)).value();
    const auto copy = awaitTask(rig.vault.openCopy(locked));
    QVERIFY(copy.ok());
    QVERIFY(copy.value().startsWith(rig.paths.tempRoot() + u'/'));
    QCOMPARE(QFileInfo(copy.value()).fileName(), QStringLiteral("view me.png"));
    QCOMPARE(contents(copy.value()), QByteArray("picture bytes"));
}

void PrivateVaultStoreTest::cipherStreamsLargeFiles()
{
    const QString dir = testsupport::makeScratchDir(QStringLiteral("cipher"));
    QByteArray body(int(2.5 * 1024 * 1024) + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char((i * 131) % 251);
    QFile f(dir + QStringLiteral("/plain"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(body);
    f.close();
    const QByteArray key = VaultCipher::newKey();
    QVERIFY(VaultCipher::encryptFile(f.fileName(), dir + QStringLiteral("/locked"), key).ok());
    QVERIFY(VaultCipher::isEncrypted(dir + QStringLiteral("/locked")));
    QVERIFY(VaultCipher::decryptFile(dir + QStringLiteral("/locked"), dir + QStringLiteral("/back"), key).ok());
    QCOMPARE(contents(dir + QStringLiteral("/back")), body);
    QVERIFY(!VaultCipher::decryptFile(dir + QStringLiteral("/locked"), dir + QStringLiteral("/wrong"), VaultCipher::newKey()).ok());
    QVERIFY(!QFile::exists(dir + QStringLiteral("/wrong")));
}

QTEST_GUILESS_MAIN(PrivateVaultStoreTest)
#include "privatevaultstoretest.moc"
