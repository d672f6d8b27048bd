#include "platform/jsonfileprefsstore.h"
#include "platform/paths.h"
#include "platform/pingate.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "storage/privatevaultstore.h"
#include "storage/storageservice.h"
#include "storage/vaultcipher.h"
#include "support/awaittask.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::storage;
using testsupport::awaitTask;

namespace {

// One program's stores over a folder tree. Made again over the same root and keychain, it is the
// program after a restart.
struct Rig {
    explicit Rig(const QString &root, platform::SecureStore &secrets)
        : root(root)
        , paths(root)
        , secrets(secrets)
    {
        awaitTask(storage.initialize());
        // Files move in only once a PIN exists.
        if (!awaitTask(gate.hasPin()).value())
            awaitTask(gate.setUp(QStringLiteral("2468")));
    }
    QString root;
    platform::Paths paths;
    platform::PrefsStore prefs;
    platform::SecureStore &secrets;
    platform::PinGate gate{prefs, secrets};
    StorageService storage{paths, prefs};
    PrivateVaultStore vault{paths, prefs, secrets, gate, storage};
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

// A rig over a scratch folder and a keychain of its own.
struct Fresh {
    platform::FakeSecureStore secrets;
    Rig rig{testsupport::makeScratchDir(QStringLiteral("vault")), secrets};
};

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the user finds of a file after a restart: in the gallery, in the locked folder under its
// name (and readable), or both.
struct Found {
    bool inGallery = false;
    bool locked = false;
};

Found lookFor(Rig &rig, const QString &original, const QByteArray &body)
{
    Found found;
    found.inGallery = QFile::exists(original) && contents(original) == body;
    for (const LockedFile &f : rig.vault.lockedFiles()) {
        if (f.originalName != QFileInfo(original).fileName())
            continue;
        const auto copy = awaitTask(rig.vault.openCopy(f.lockedPath));
        found.locked = copy.ok() && contents(copy.value()) == body;
    }
    return found;
}

// A copy as older versions wrote it: "CVLT1", nonce, cipher text, tag, bound to nothing.
QByteArray unboundSealed(const QByteArray &plain, const QByteArray &key)
{
    unsigned char nonce[12];
    RAND_bytes(nonce, sizeof nonce);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    QByteArray out(plain.size() + 16, Qt::Uninitialized);
    int n = 0;
    int total = 0;
    unsigned char tag[16];
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()), nonce);
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &n,
                      reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size()));
    total = n;
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + total, &n);
    total += n;
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag);
    EVP_CIPHER_CTX_free(ctx);
    return QByteArray("CVLT1") + QByteArray(reinterpret_cast<const char *>(nonce), 12) + out.left(total)
           + QByteArray(reinterpret_cast<const char *>(tag), 16);
}

void writeFile(const QString &path, const QByteArray &body)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(body);
}

// The write count the folder's list carries.
qint64 listCount(Rig &rig, const platform::FakeSecureStore &secrets)
{
    const QByteArray key = QByteArray::fromBase64(secrets.entries().value(PrivateVaultStore::kKeyKey).toLatin1());
    const auto opened = VaultCipher::decryptBytes(
        contents(rig.paths.lockedMediaDir().value() + u'/' + PrivateVaultStore::kEntriesFile), key, PrivateVaultStore::kEntriesId);
    return opened.ok() ? QJsonDocument::fromJson(opened.value()).object().value(QStringLiteral("generation")).toInteger(-1) : -1;
}

const QByteArray kCrashBody("crash test pixels, several of them");
constexpr const char *kCrashStepVar = "CORVANE_VAULT_CRASH_STEP";
constexpr const char *kCrashRootVar = "CORVANE_VAULT_CRASH_ROOT";

// The child process of moveSurvivesACrashAtEveryStep: moves the file and dies at the step.
int crashingMove()
{
    const int stop = qEnvironmentVariableIntValue(kCrashStepVar);
    const QString root = qEnvironmentVariable(kCrashRootVar);
    platform::FakeSecureStore secrets;
    awaitTask(secrets.write(PrivateVaultStore::kKeyKey, QString::fromLatin1(contents(root + QStringLiteral("/key")))));
    Rig rig(root, secrets);
    rig.vault.setStepHook([stop](PrivateVaultStore::MoveStep step) {
        if (int(step) == stop)
            ::_exit(3); // no clean-up of any kind, as a crash
    });
    awaitTask(rig.vault.moveToLockedFolder(rig.paths.imagesDir() + QStringLiteral("/crash.png")));
    return 0;
}

} // namespace

class PrivateVaultStoreTest : public QObject {
    Q_OBJECT
private slots:
    void moveAndRestoreRoundTrip();
    void failedDeleteOfOriginalIsAFailure();
    void changedLockedFileIsNotRestored();
    void noKeyNoMove();
    void viewingCopyLeavesWhenLocked();
    void cipherStreamsLargeFiles();
    void concurrentFirstMovesShareOneKey();
    void missingKeyIsAnErrorNeverANewKey();
    void entriesStayInTheFolderEncrypted();
    void olderListLeavesThePreferences();
    void moveSurvivesACrashAtEveryStep_data();
    void moveSurvivesACrashAtEveryStep();
    void strayFilesAreReconciled();
    void noPinNoMove();
    void plainFilesOfAnOlderVersionAreEncrypted();
    void copiesOpenOnlyUnderTheirOwnEntry_data();
    void copiesOpenOnlyUnderTheirOwnEntry();
    void todaysCopiesAreReboundOnce();
    void olderBoundEntriesAreRefused();
    void eachFolderKeepsItsOwnCount();
};

void PrivateVaultStoreTest::moveAndRestoreRoundTrip()
{
    Fresh f;
    Rig &rig = f.rig;
    const QByteArray body("\x89PNG\r\n\x1a\n pixels", 16);
    const QString original = rig.saved(QStringLiteral("holiday.png"), body);
    const auto moved = awaitTask(rig.vault.moveToLockedFolder(original));
    QVERIFY(moved.ok());
    QVERIFY(!QFile::exists(original));
    QVERIFY(moved.value().startsWith(rig.paths.lockedMediaDir().value() + u'/'));
    QVERIFY(!moved.value().contains(QStringLiteral("holiday")));
    // Encrypted: neither the name nor the bytes give the picture away.
    QVERIFY(!contents(moved.value()).contains("pixels"));
    QVERIFY(!contents(moved.value()).contains("PNG"));
    QCOMPARE(QFile(moved.value()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    QVERIFY(!rig.storage.downloadedFiles().contains(original));
    QVERIFY(!awaitTask(rig.storage.getDownloadedFiles()).contains(original));
    QCOMPARE(rig.vault.lockedFiles().size(), 1);
    QCOMPARE(rig.vault.lockedFiles().at(0).type, QStringLiteral("image"));

    const auto restored = awaitTask(rig.vault.restore(moved.value()));
    QVERIFY(restored.ok());
    QCOMPARE(QFileInfo(restored.value()).fileName(), QStringLiteral("holiday.png"));
    QCOMPARE(contents(restored.value()), body);
    QVERIFY(!QFile::exists(moved.value()));
    QVERIFY(rig.vault.lockedFiles().isEmpty());
}

void PrivateVaultStoreTest::failedDeleteOfOriginalIsAFailure()
{
    Fresh f;
    Rig &rig = f.rig;
    const QString original = rig.saved(QStringLiteral("keep.png"), "img");
    rig.storage.setFileRemover([](const QString &) { return false; });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not delete")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not delete the original")));
    const auto moved = awaitTask(rig.vault.moveToLockedFolder(original));
    QVERIFY(!moved.ok());
    QVERIFY(QFile::exists(original));
    QVERIFY(rig.vault.lockedFiles().isEmpty());
    // Only the (empty) entries are left in the folder.
    QCOMPARE(QDir(rig.paths.lockedMediaDir().value()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QString(PrivateVaultStore::kEntriesFile)});
    QVERIFY(rig.storage.downloadedFiles().contains(original));
}

void PrivateVaultStoreTest::changedLockedFileIsNotRestored()
{
    Fresh f;
    Rig &rig = f.rig;
    const QString original = rig.saved(QStringLiteral("doc.png"), QByteArray(5000, 'z'));
    const QString locked = awaitTask(rig.vault.moveToLockedFolder(original)).value();
    QFile file(locked);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // One byte turned into another (writing a fixed byte would change nothing where the cipher
    // text already holds it).
    QVERIFY(file.seek(100));
    char byte = 0;
    QVERIFY(file.getChar(&byte));
    QVERIFY(file.seek(100));
    QVERIFY(file.putChar(char(byte ^ 0x5a)));
    file.close();
    QVERIFY(!awaitTask(rig.vault.restore(locked)).ok());
    QVERIFY(QFile::exists(locked));
    QCOMPARE(rig.vault.lockedFiles().size(), 1);
    QVERIFY(!QFile::exists(rig.paths.imagesDir() + QStringLiteral("/doc.png")));
}

void PrivateVaultStoreTest::noKeyNoMove()
{
    Fresh f;
    Rig &rig = f.rig;
    const QString original = rig.saved(QStringLiteral("kept.png"), "img");
    f.secrets.setFailure(platform::Error{platform::Error::Code::Unavailable, QStringLiteral("locked keyring")});
    QVERIFY(!awaitTask(rig.vault.moveToLockedFolder(original)).ok());
    QVERIFY(QFile::exists(original));
    QVERIFY(rig.vault.lockedFiles().isEmpty());
}

void PrivateVaultStoreTest::viewingCopyLeavesWhenLocked()
{
    Fresh f;
    Rig &rig = f.rig;
    const QString original = rig.saved(QStringLiteral("view me.png"), "picture bytes");
    const QString locked = awaitTask(rig.vault.moveToLockedFolder(original)).value();
    const auto copy = awaitTask(rig.vault.openCopy(locked));
    QVERIFY(copy.ok());
    QVERIFY(copy.value().startsWith(rig.paths.tempRoot().value() + u'/'));
    QCOMPARE(QFileInfo(copy.value()).fileName(), QStringLiteral("view me.png"));
    QCOMPARE(contents(copy.value()), QByteArray("picture bytes"));
    // Only the user reads the clear copy or lists its folder.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile(copy.value()).permissions() & others, QFile::Permissions());
    QCOMPARE(QFile(QFileInfo(copy.value()).absolutePath()).permissions() & others, QFile::Permissions());
    // The store going (the program ending) takes its clear copies with it.
    const QString second = awaitTask(rig.vault.openCopy(locked)).value();
    QVERIFY(QFile::exists(second));
    rig.vault.dropViewCopies();
    QVERIFY(!QFile::exists(copy.value()));
    QVERIFY(!QFileInfo::exists(QFileInfo(second).absolutePath()));
    QString third;
    {
        Rig again(rig.root, f.secrets);
        QVERIFY(awaitTask(again.vault.open()).ok());
        third = awaitTask(again.vault.openCopy(locked)).value();
        QVERIFY(QFile::exists(third));
    }
    QVERIFY(!QFileInfo::exists(QFileInfo(third).absolutePath()));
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
    const QString id = QStringLiteral("5f0c2a4e-entry");
    QVERIFY(VaultCipher::encryptFile(f.fileName(), dir + QStringLiteral("/locked"), key, id).ok());
    QVERIFY(VaultCipher::isEncrypted(dir + QStringLiteral("/locked")));
    QCOMPARE(VaultCipher::boundId(dir + QStringLiteral("/locked")), id);
    QVERIFY(VaultCipher::decryptFile(dir + QStringLiteral("/locked"), dir + QStringLiteral("/back"), key, id).ok());
    QCOMPARE(contents(dir + QStringLiteral("/back")), body);
    QVERIFY(!VaultCipher::decryptFile(dir + QStringLiteral("/locked"), dir + QStringLiteral("/wrong"), VaultCipher::newKey(), id).ok());
    QVERIFY(!QFile::exists(dir + QStringLiteral("/wrong")));
    // Another entry's id does not open it, nor does the same copy with the id in its header changed.
    QVERIFY(!VaultCipher::decryptFile(dir + QStringLiteral("/locked"), dir + QStringLiteral("/other"), key, QStringLiteral("5f0c2a4e-entrz")).ok());
    QByteArray relabelled = contents(dir + QStringLiteral("/locked"));
    relabelled[5 + 1 + id.size() - 1] = 'z';
    writeFile(dir + QStringLiteral("/relabelled"), relabelled);
    QCOMPARE(VaultCipher::boundId(dir + QStringLiteral("/relabelled")), QStringLiteral("5f0c2a4e-entrz"));
    QVERIFY(!VaultCipher::decryptFile(dir + QStringLiteral("/relabelled"), dir + QStringLiteral("/other"), key, QStringLiteral("5f0c2a4e-entrz")).ok());
    QVERIFY(!QFile::exists(dir + QStringLiteral("/other")));
    // An older, unbound copy is rebound without a clear copy on the way, and opens only bound.
    writeFile(dir + QStringLiteral("/old"), unboundSealed(body, key));
    QVERIFY(!VaultCipher::decryptFile(dir + QStringLiteral("/old"), dir + QStringLiteral("/other"), key, id).ok());
    QVERIFY(VaultCipher::rebindFile(dir + QStringLiteral("/old"), dir + QStringLiteral("/rebound"), key, id).ok());
    QVERIFY(VaultCipher::decryptFile(dir + QStringLiteral("/rebound"), dir + QStringLiteral("/back2"), key, id).ok());
    QCOMPARE(contents(dir + QStringLiteral("/back2")), body);
    const auto sealed = VaultCipher::encryptBytes("secret list", key, QStringLiteral(".entries"));
    QVERIFY(sealed.ok() && !sealed.value().contains("secret list"));
    QCOMPARE(VaultCipher::decryptBytes(sealed.value(), key, QStringLiteral(".entries")).value(), QByteArray("secret list"));
    QVERIFY(!VaultCipher::decryptBytes(sealed.value(), key, QStringLiteral(".other")).ok());
    QVERIFY(!VaultCipher::decryptBytes(sealed.value(), VaultCipher::newKey(), QStringLiteral(".entries")).ok());
}

// Two moves into a fresh folder at once, over a keychain that answers after 50 ms as the real one
// does over the session bus: the second waits for the first one's key, and both files open.
void PrivateVaultStoreTest::concurrentFirstMovesShareOneKey()
{
    platform::FakeSecureStore secrets;
    secrets.setAnswerDelayMs(50);
    const QString root = testsupport::makeScratchDir(QStringLiteral("vault-race"));
    {
        Rig rig(root, secrets);
        const QString a = rig.saved(QStringLiteral("a.png"), "first picture");
        const QString b = rig.saved(QStringLiteral("b.png"), "second picture");
        auto first = rig.vault.moveToLockedFolder(a);
        auto second = rig.vault.moveToLockedFolder(b);
        const auto one = awaitTask(std::move(first));
        const auto two = awaitTask(std::move(second));
        QVERIFY2(one.ok(), qPrintable(one.ok() ? QString() : one.error().message));
        QVERIFY2(two.ok(), qPrintable(two.ok() ? QString() : two.error().message));
    }
    // After a restart, with the one key in the keychain, both copies decrypt.
    Rig rig(root, secrets);
    QVERIFY(awaitTask(rig.vault.open()).ok());
    QCOMPARE(rig.vault.lockedFiles().size(), 2);
    QCOMPARE(lookFor(rig, rig.paths.imagesDir() + QStringLiteral("/a.png"), "first picture").locked, true);
    QCOMPARE(lookFor(rig, rig.paths.imagesDir() + QStringLiteral("/b.png"), "second picture").locked, true);
}

void PrivateVaultStoreTest::missingKeyIsAnErrorNeverANewKey()
{
    platform::FakeSecureStore secrets;
    const QString root = testsupport::makeScratchDir(QStringLiteral("vault-nokey"));
    QString locked;
    {
        Rig rig(root, secrets);
        locked = awaitTask(rig.vault.moveToLockedFolder(rig.saved(QStringLiteral("a.png"), "pixels"))).value();
    }
    awaitTask(secrets.remove(PrivateVaultStore::kKeyKey));
    Rig rig(root, secrets);
    QVERIFY(rig.vault.hasContent());
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("key is missing")));
    QCOMPARE(awaitTask(rig.vault.open()).error().code, platform::Error::Code::NotFound);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("key is missing")));
    const QString other = rig.saved(QStringLiteral("b.png"), "more pixels");
    QVERIFY(!awaitTask(rig.vault.moveToLockedFolder(other)).ok());
    QVERIFY(!secrets.entries().contains(PrivateVaultStore::kKeyKey));
    QVERIFY(QFile::exists(other));
    QVERIFY(QFile::exists(locked));
}

// The entries (original names, types, dates) are kept in the locked folder, encrypted; the
// preferences file holds no locked file's name, nor does anything else the program writes there.
void PrivateVaultStoreTest::entriesStayInTheFolderEncrypted()
{
    platform::FakeSecureStore secrets;
    const QString root = testsupport::makeScratchDir(QStringLiteral("vault-prefs"));
    platform::Paths paths(root);
    platform::JsonFilePrefsStore prefs(root + QStringLiteral("/prefs.json"));
    QVERIFY(prefs.load().ok());
    StorageService storage(paths, prefs);
    platform::PinGate gate(prefs, secrets);
    QVERIFY(awaitTask(gate.setUp(QStringLiteral("2468"))).ok());
    PrivateVaultStore vault(paths, prefs, secrets, gate, storage);
    awaitTask(storage.initialize());
    QDir().mkpath(paths.videosDir());
    const QString original = paths.videosDir() + QStringLiteral("/Birthday surprise.mp4");
    QFile file(original);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("video bytes");
    file.close();
    storage.insertDownloadedFile(original);
    QVERIFY(prefs.flush().ok());
    QVERIFY(contents(prefs.filePath()).contains("Birthday surprise"));

    QVERIFY(awaitTask(vault.moveToLockedFolder(original)).ok());
    QVERIFY(prefs.flush().ok());
    QVERIFY2(!contents(prefs.filePath()).contains("Birthday"), contents(prefs.filePath()).constData());
    const QByteArray entries = contents(paths.lockedMediaDir().value() + u'/' + PrivateVaultStore::kEntriesFile);
    QVERIFY(!entries.isEmpty());
    QVERIFY(!entries.contains("Birthday"));

    PrivateVaultStore again(paths, prefs, secrets, gate, storage);
    QVERIFY(awaitTask(again.open()).ok());
    QCOMPARE(again.lockedFiles().size(), 1);
    QCOMPARE(again.lockedFiles().at(0).originalName, QStringLiteral("Birthday surprise.mp4"));
    QCOMPARE(again.lockedFiles().at(0).type, QStringLiteral("video"));
}

void PrivateVaultStoreTest::olderListLeavesThePreferences()
{
    Fresh f;
    Rig &rig = f.rig;
    // What an older version left: an encrypted copy, its key, and its entry in the preferences.
    const QByteArray key = VaultCipher::newKey();
    awaitTask(f.secrets.write(PrivateVaultStore::kKeyKey, QString::fromLatin1(key.toBase64())));
    QDir().mkpath(rig.paths.lockedMediaDir().value());
    const QString plain = rig.root + QStringLiteral("/plain");
    QFile source(plain);
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write("old secret");
    source.close();
    const QString locked = rig.paths.lockedMediaDir().value() + QStringLiteral("/0123456789abcdef.cvlt");
    writeFile(locked, unboundSealed("old secret", key));
    const QJsonArray list{QJsonObject{{QStringLiteral("lockedPath"), locked},
                                      {QStringLiteral("originalName"), QStringLiteral("diary.txt")},
                                      {QStringLiteral("movedAt"), QStringLiteral("2024-05-01T10:00:00.000Z")}}};
    rig.prefs.setString(PrivateVaultStore::kLegacyListPref, QString::fromUtf8(QJsonDocument(list).toJson()));

    QVERIFY(rig.vault.hasContent());
    QVERIFY(awaitTask(rig.vault.open()).ok());
    QVERIFY(!rig.prefs.contains(PrivateVaultStore::kLegacyListPref));
    QCOMPARE(rig.vault.lockedFiles().size(), 1);
    QCOMPARE(rig.vault.originalName(locked), QStringLiteral("diary.txt"));
    QCOMPARE(rig.vault.lockedFiles().at(0).type, QStringLiteral("document"));
    QVERIFY(!contents(rig.paths.lockedMediaDir().value() + u'/' + PrivateVaultStore::kEntriesFile).contains("diary"));
    const auto copy = awaitTask(rig.vault.openCopy(locked));
    QCOMPARE(contents(copy.value()), QByteArray("old secret"));
}

void PrivateVaultStoreTest::moveSurvivesACrashAtEveryStep_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("inGallery");
    using S = PrivateVaultStore::MoveStep;
    QTest::addRow("after the entry") << int(S::Recorded) << true;
    QTest::addRow("after the copy") << int(S::Encrypted) << true;
    QTest::addRow("after deleting the original") << int(S::OriginalDeleted) << false;
    QTest::addRow("after finishing") << int(S::Finished) << false;
}

// A child process moves a file and dies between two steps; after a restart over the same folders
// and keychain the file is in the gallery or in the locked folder with its name, never neither
// (and never both).
void PrivateVaultStoreTest::moveSurvivesACrashAtEveryStep()
{
    QFETCH(int, step);
    QFETCH(bool, inGallery);
    const QString root = testsupport::makeScratchDir(QStringLiteral("vault-crash"));
    const QByteArray key = VaultCipher::newKey();
    {
        QFile k(root + QStringLiteral("/key"));
        QVERIFY(k.open(QIODevice::WriteOnly));
        k.write(key.toBase64());
    }
    platform::FakeSecureStore secrets;
    awaitTask(secrets.write(PrivateVaultStore::kKeyKey, QString::fromLatin1(key.toBase64())));
    const QString original = [&] {
        Rig rig(root, secrets);
        return rig.saved(QStringLiteral("crash.png"), kCrashBody);
    }();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kCrashStepVar), QString::number(step));
    env.insert(QString::fromLatin1(kCrashRootVar), root);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 3);

    Rig rig(root, secrets);
    QVERIFY(awaitTask(rig.vault.open()).ok());
    const Found found = lookFor(rig, original, kCrashBody);
    QCOMPARE(found.inGallery, inGallery);
    QCOMPARE(found.locked, !inGallery);
    // Nothing half-done is left in the locked folder.
    QCOMPARE(QDir(rig.paths.lockedMediaDir().value()).entryList(QDir::Files).size(), inGallery ? 0 : 1);
}

void PrivateVaultStoreTest::strayFilesAreReconciled()
{
    Fresh f;
    Rig &rig = f.rig;
    const QString kept = awaitTask(rig.vault.moveToLockedFolder(rig.saved(QStringLiteral("kept.png"), "kept"))).value();
    const QString gone = awaitTask(rig.vault.moveToLockedFolder(rig.saved(QStringLiteral("gone.png"), "gone"))).value();
    QVERIFY(QFile::remove(gone));
    // An encrypted file whose entry was lost (an older version deleted first and wrote after).
    const QString stray = rig.paths.lockedMediaDir().value() + QStringLiteral("/feedfacecafebeef.cvlt");
    const QByteArray key = QByteArray::fromBase64(f.secrets.entries().value(PrivateVaultStore::kKeyKey).toLatin1());
    writeFile(stray, unboundSealed("lost", key));
    // A copy of a locked file under another name names that file's entry: it is not listed.
    const QString copied = rig.paths.lockedMediaDir().value() + QStringLiteral("/0badc0de0badc0de.cvlt");
    QVERIFY(QFile::copy(kept, copied));
    // A file made to look like a locked copy of an entry that never was: not listed either.
    const QString fake = rig.paths.lockedMediaDir().value() + QStringLiteral("/fa4efa4efa4efa4e.cvlt");
    writeFile(fake, QByteArray("CVLT2") + char(7) + QByteArray("made-up") + QByteArray(12 + 40 + 16, 'x'));
    QCOMPARE(VaultCipher::boundId(fake), QStringLiteral("made-up"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("without an entry")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("without an entry")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("another entry's id")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("does not open under its entry")));
    Rig again(rig.root, f.secrets);
    QVERIFY(awaitTask(again.vault.open()).ok());
    QStringList names;
    for (const LockedFile &file : again.vault.lockedFiles())
        names << file.originalName;
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("kept.png"), QStringLiteral("recovered-feedface")}));
    QCOMPARE(contents(awaitTask(again.vault.openCopy(stray)).value()), QByteArray("lost"));
    QCOMPARE(VaultCipher::formOf(stray), VaultCipher::Form::Bound);
    QVERIFY(!awaitTask(again.vault.openCopy(copied)).ok());
    QVERIFY(!awaitTask(again.vault.openCopy(fake)).ok());
}

// Nothing moves in while no PIN exists: whoever opened the folder first would set one and see it.
void PrivateVaultStoreTest::noPinNoMove()
{
    Fresh f;
    Rig &rig = f.rig;
    awaitTask(f.secrets.remove(platform::PinGate::kPinKey));
    const QString original = rig.saved(QStringLiteral("private.png"), "pixels");
    const auto moved = awaitTask(rig.vault.moveToLockedFolder(original));
    QVERIFY(!moved.ok());
    QVERIFY(PrivateVaultStore::isNoPin(moved.error()));
    QVERIFY(QFile::exists(original));
    QVERIFY(rig.storage.downloadedFiles().contains(original));
    QVERIFY(rig.vault.lockedFiles().isEmpty());
    QVERIFY(!f.secrets.entries().contains(PrivateVaultStore::kKeyKey));
    QVERIFY(!QDir(rig.paths.lockedMediaDir().value()).exists() || QDir(rig.paths.lockedMediaDir().value()).isEmpty());
    // Once a PIN is set up the same move goes through.
    QVERIFY(awaitTask(rig.gate.setUp(QStringLiteral("1357"))).ok());
    QVERIFY(awaitTask(rig.vault.moveToLockedFolder(original)).ok());
    QVERIFY(!QFile::exists(original));
}

// An older version kept the files it listed in the preferences in the clear: taking them over
// encrypts them by the steps of a move, and the clear file is gone. A listed path outside the
// folder (anyone can edit the preferences) is neither encrypted nor deleted.
void PrivateVaultStoreTest::plainFilesOfAnOlderVersionAreEncrypted()
{
    Fresh f;
    Rig &rig = f.rig;
    const QString dir = rig.paths.lockedMediaDir().value();
    QDir().mkpath(dir);
    const QString plain = dir + QStringLiteral("/1700000000000_diary.txt");
    writeFile(plain, "dear diary, in the clear");
    const QString outside = rig.root + QStringLiteral("/not-locked.txt");
    writeFile(outside, "someone else's file");
    const QJsonArray list{QJsonObject{{QStringLiteral("lockedPath"), plain},
                                      {QStringLiteral("originalName"), QStringLiteral("diary.txt")},
                                      {QStringLiteral("movedAt"), QStringLiteral("2024-05-01T10:00:00.000Z")}},
                          QJsonObject{{QStringLiteral("lockedPath"), outside},
                                      {QStringLiteral("originalName"), QStringLiteral("bait.txt")}}};
    rig.prefs.setString(PrivateVaultStore::kLegacyListPref, QString::fromUtf8(QJsonDocument(list).toJson()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("names no file of the locked folder")));
    QVERIFY(awaitTask(rig.vault.open()).ok());
    QVERIFY(!QFile::exists(plain));
    QCOMPARE(contents(outside), QByteArray("someone else's file"));
    QCOMPARE(rig.vault.lockedFiles().size(), 1);
    const LockedFile entry = rig.vault.lockedFiles().at(0);
    QCOMPARE(entry.originalName, QStringLiteral("diary.txt"));
    QCOMPARE(entry.movedAt, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    QCOMPARE(VaultCipher::boundId(entry.lockedPath), entry.id);
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(!contents(dir + u'/' + name).contains("diary"), qPrintable(name));
    QCOMPARE(contents(awaitTask(rig.vault.openCopy(entry.lockedPath)).value()), QByteArray("dear diary, in the clear"));
    // After a restart it is still there, encrypted.
    Rig again(rig.root, f.secrets);
    QVERIFY(awaitTask(again.vault.open()).ok());
    QCOMPARE(again.vault.lockedFiles().size(), 1);
}

void PrivateVaultStoreTest::copiesOpenOnlyUnderTheirOwnEntry_data()
{
    QTest::addColumn<QString>("attack");
    QTest::addRow("two copies swapped") << "swap";
    QTest::addRow("a plain file in a copy's place") << "plant";
    QTest::addRow("a copy cut short") << "truncate";
}

// Someone with the user's disk swaps two locked copies, or puts a file of their own in a copy's
// place: neither opens, under either name.
void PrivateVaultStoreTest::copiesOpenOnlyUnderTheirOwnEntry()
{
    QFETCH(QString, attack);
    Fresh f;
    Rig &rig = f.rig;
    const QString a = awaitTask(rig.vault.moveToLockedFolder(rig.saved(QStringLiteral("a.png"), "picture A"))).value();
    const QString b = awaitTask(rig.vault.moveToLockedFolder(rig.saved(QStringLiteral("b.png"), "picture B"))).value();
    const QByteArray bytesA = contents(a);
    const QByteArray bytesB = contents(b);
    if (attack == u"swap") {
        writeFile(a, bytesB);
        writeFile(b, bytesA);
    } else if (attack == u"plant") {
        writeFile(a, "planted by someone else");
    } else {
        writeFile(a, bytesA.left(bytesA.size() - 8));
    }
    for (Rig *r : {&rig, new Rig(rig.root, f.secrets)}) {
        QVERIFY(awaitTask(r->vault.open()).ok());
        QCOMPARE(r->vault.lockedFiles().size(), 2);
        QVERIFY(!awaitTask(r->vault.openCopy(a)).ok());
        QCOMPARE(awaitTask(r->vault.openCopy(b)).ok(), attack != u"swap");
        QVERIFY(!awaitTask(r->vault.restore(a)).ok());
        QVERIFY(!QFile::exists(rig.paths.imagesDir() + QStringLiteral("/a.png")));
        if (r != &rig)
            delete r;
    }
}

// The copies and entries of today's version (unbound) open once, and are written again bound to
// their entries; the older entries put back afterwards are refused.
void PrivateVaultStoreTest::todaysCopiesAreReboundOnce()
{
    Fresh f;
    Rig &rig = f.rig;
    const QByteArray key = VaultCipher::newKey();
    awaitTask(f.secrets.write(PrivateVaultStore::kKeyKey, QString::fromLatin1(key.toBase64())));
    const QString dir = rig.paths.lockedMediaDir().value();
    QDir().mkpath(dir);
    const QString one = dir + QStringLiteral("/11111111111111111111111111111111.cvlt");
    const QString two = dir + QStringLiteral("/22222222222222222222222222222222.cvlt");
    writeFile(one, unboundSealed("first of today", key));
    writeFile(two, unboundSealed("second of today", key));
    const QJsonArray list{QJsonObject{{QStringLiteral("lockedPath"), one}, {QStringLiteral("originalName"), QStringLiteral("one.png")}, {QStringLiteral("type"), QStringLiteral("image")}, {QStringLiteral("movedAt"), QStringLiteral("2026-12-01T10:00:00.000Z")}},
                          QJsonObject{{QStringLiteral("lockedPath"), two}, {QStringLiteral("originalName"), QStringLiteral("two.png")}, {QStringLiteral("type"), QStringLiteral("image")}, {QStringLiteral("movedAt"), QStringLiteral("2026-12-02T10:00:00.000Z")}}};
    const QByteArray oldEntries = unboundSealed(QJsonDocument(list).toJson(QJsonDocument::Compact), key);
    writeFile(dir + u'/' + PrivateVaultStore::kEntriesFile, oldEntries);

    QVERIFY(awaitTask(rig.vault.open()).ok());
    QCOMPARE(rig.vault.lockedFiles().size(), 2);
    QStringList ids;
    for (const LockedFile &e : rig.vault.lockedFiles()) {
        QCOMPARE(VaultCipher::formOf(e.lockedPath), VaultCipher::Form::Bound);
        QCOMPARE(VaultCipher::boundId(e.lockedPath), e.id);
        ids << e.id;
    }
    QVERIFY(ids.at(0) != ids.at(1));
    QCOMPARE(contents(awaitTask(rig.vault.openCopy(one)).value()), QByteArray("first of today"));
    QCOMPARE(contents(awaitTask(rig.vault.openCopy(two)).value()), QByteArray("second of today"));
    QVERIFY(!VaultCipher::isUnboundBytes(contents(dir + u'/' + PrivateVaultStore::kEntriesFile)));
    // Now the bound copies swapped: refused although they were both once unbound.
    const QByteArray bytesOne = contents(one);
    writeFile(one, contents(two));
    writeFile(two, bytesOne);
    {
        Rig again(rig.root, f.secrets);
        QVERIFY(awaitTask(again.vault.open()).ok());
        QVERIFY(!awaitTask(again.vault.openCopy(one)).ok());
        QVERIFY(!awaitTask(again.vault.openCopy(two)).ok());
    }
    // The entries of before put back, which knew nothing of the binding: refused.
    writeFile(dir + u'/' + PrivateVaultStore::kEntriesFile, oldEntries);
    Rig replayed(rig.root, f.secrets);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("replaced by older ones")));
    QVERIFY(!awaitTask(replayed.vault.open()).ok());
}

// A list of entries of before put back, bound and sound, is refused by the write count the secure
// store keeps; nothing is changed, and the newer list put back opens every file again.
void PrivateVaultStoreTest::olderBoundEntriesAreRefused()
{
    Fresh f;
    Rig &rig = f.rig;
    const QString list = rig.paths.lockedMediaDir().value() + u'/' + PrivateVaultStore::kEntriesFile;
    const QString a = awaitTask(rig.vault.moveToLockedFolder(rig.saved(QStringLiteral("a.png"), "picture A"))).value();
    const QString b = awaitTask(rig.vault.moveToLockedFolder(rig.saved(QStringLiteral("b.png"), "picture B"))).value();
    const QByteArray older = contents(list);
    const QString c = awaitTask(rig.vault.moveToLockedFolder(rig.saved(QStringLiteral("c.png"), "picture C"))).value();
    QVERIFY(rig.vault.deletePermanently(a).ok());
    const QByteArray newer = contents(list);
    // The secure store comes to hold the count the newest list carries.
    const qint64 generation = listCount(rig, f.secrets);
    QVERIFY(generation > 1);
    const QString counted = QString::number(generation);
    QTRY_COMPARE(f.secrets.entries().value(rig.vault.countKey()), counted);

    writeFile(list, older);
    {
        Rig replayed(rig.root, f.secrets);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("replaced by an older copy")));
        const platform::Status opened = awaitTask(replayed.vault.open());
        QVERIFY(!opened.ok());
        QVERIFY(opened.error().message.contains(QStringLiteral("older copy")));
        QVERIFY(replayed.vault.lockedFiles().isEmpty());
    }
    // Nothing was touched: the older list, the copies and the count are as they were.
    QCOMPARE(contents(list), older);
    QVERIFY(!QFile::exists(a));
    QVERIFY(QFile::exists(b) && QFile::exists(c));
    QCOMPARE(f.secrets.entries().value(rig.vault.countKey()), counted);

    writeFile(list, newer);
    Rig restored(rig.root, f.secrets);
    QVERIFY(awaitTask(restored.vault.open()).ok());
    QCOMPARE(restored.vault.lockedFiles().size(), 2);
    QCOMPARE(contents(awaitTask(restored.vault.openCopy(b)).value()), QByteArray("picture B"));
    QCOMPARE(contents(awaitTask(restored.vault.openCopy(c)).value()), QByteArray("picture C"));
}

// Two folders over one keychain that answers after 50 ms, as over the session bus: every
// operation ends with its folder's count kept (none is left to land after its store is gone),
// each folder counts its own writes, and one folder's list put in the other's place is refused.
void PrivateVaultStoreTest::eachFolderKeepsItsOwnCount()
{
    platform::FakeSecureStore secrets;
    secrets.setAnswerDelayMs(50);
    const QString busyRoot = testsupport::makeScratchDir(QStringLiteral("vault-busy"));
    const QString quietRoot = testsupport::makeScratchDir(QStringLiteral("vault-quiet"));
    QByteArray busyList;
    QString busyKey;
    {
        Rig busy(busyRoot, secrets);
        for (const QString &name : {QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")})
            QVERIFY(awaitTask(busy.vault.moveToLockedFolder(busy.saved(name, name.toUtf8()))).ok());
        QVERIFY(listCount(busy, secrets) > 2);
        QCOMPARE(secrets.entries().value(busy.vault.countKey()), QString::number(listCount(busy, secrets)));
        busyKey = busy.vault.countKey();
    }
    const QString quietList = platform::Paths(quietRoot).lockedMediaDir().value() + u'/' + PrivateVaultStore::kEntriesFile;
    {
        Rig quiet(quietRoot, secrets);
        QVERIFY(awaitTask(quiet.vault.moveToLockedFolder(quiet.saved(QStringLiteral("d.png"), "picture D"))).ok());
    }
    {
        Rig busy(busyRoot, secrets);
        QVERIFY(awaitTask(busy.vault.moveToLockedFolder(busy.saved(QStringLiteral("e.png"), "picture E"))).ok());
        busyList = contents(busy.paths.lockedMediaDir().value() + u'/' + PrivateVaultStore::kEntriesFile);
    }
    {
        Rig quiet(quietRoot, secrets);
        QVERIFY(awaitTask(quiet.vault.open()).ok());
        QCOMPARE(quiet.vault.lockedFiles().size(), 1);
        QCOMPARE(secrets.entries().value(quiet.vault.countKey()), QString::number(listCount(quiet, secrets)));
        QVERIFY(quiet.vault.countKey() != busyKey);
    }
    // The busy folder's list (sealed with the same key, counting more writes) in the quiet one's place.
    const QByteArray own = contents(quietList);
    writeFile(quietList, busyList);
    {
        Rig quiet(quietRoot, secrets);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("another folder's")));
        const platform::Status opened = awaitTask(quiet.vault.open());
        QVERIFY(!opened.ok());
        QVERIFY(quiet.vault.lockedFiles().isEmpty());
    }
    QCOMPARE(contents(quietList), busyList);
    writeFile(quietList, own);
    Rig quiet(quietRoot, secrets);
    QVERIFY(awaitTask(quiet.vault.open()).ok());
    QCOMPARE(quiet.vault.lockedFiles().size(), 1);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kCrashStepVar))
        return crashingMove();
    PrivateVaultStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "privatevaultstoretest.moc"
