#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "storage/privatevaultstore.h"
#include "storage/storageservice.h"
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
    QVERIFY(moved.value().endsWith(QStringLiteral(".png")));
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

QTEST_GUILESS_MAIN(PrivateVaultStoreTest)
#include "privatevaultstoretest.moc"
