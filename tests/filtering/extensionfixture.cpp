/*
 * Builds the packages and surroundings that the extension tests run on. Files become a ZIP in
 * memory, and that archive is then wrapped by hand as CRX2 or CRX3 with a fresh RSA key, or a
 * folder on disk is handed to a real packing tool run as a child process. The hand-made headers
 * share the small byte encoders at the top, so their order of bytes is decided there. The fixture
 * points the process-wide paths and preferences at its own members, so just one can be alive at a
 * time, and its teardown order matters.
 */
#include "extensionfixture.h"

#include "extensions/installmessage.h"
#include "support/quiethttp.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QtEndian>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <signal.h>
#include <unistd.h>

namespace corvane::filteringtest {

QString outcomeOf(const filtering::InstallResult &result)
{
    if (result.ok())
        return QStringLiteral("installed");
    const QString shown = extensions::shownInstallMessage(result.error());
    return result.error().detail.isEmpty() ? shown : shown + QStringLiteral(" | ") + result.error().detail;
}

QString reasonOf(const filtering::InstallResult &result)
{
    if (result.ok())
        return QStringLiteral("installed");
    return result.error().detail.isEmpty() ? extensions::shownInstallMessage(result.error()) : result.error().detail;
}

namespace {

// Four bytes, least significant first, as the length and version fields of a CRX need them: 3
// gives 03 00 00 00 whatever the byte order of the machine.
QByteArray le32(quint32 value)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(value, out.data());
    return out;
}

// A borrowed pointer: the shared pointer in the key keeps ownership, so the result must not be
// freed and is good only while some copy of that key lives.
EVP_PKEY *pkey(const SigningKey &key) { return static_cast<EVP_PKEY *>(key.key.get()); }

// Protocol-buffer encoding of the CRX3 header, written here apart from the reader under test.
QByteArray varint(quint64 value)
{
    QByteArray out;
    // Seven bits go out per round, lowest first, with the high bit set while more follow. 300
    // gives AC 02: its low seven bits are 2C, marked as AC, and 300 >> 7 leaves 2.
    while (value >= 0x80) {
        out.append(char(quint8(value) | 0x80));
        value >>= 7;
    }
    // The last byte has a clear high bit, which ends the number. Zero skips the loop and still
    // writes its one byte 00.
    out.append(char(value));
    return out;
}

// The tag holds the field number above three bits of wire type, here 2 for length-delimited. Field
// 2 gives 12; field 10000 gives 80002, which takes three bytes, 82 F1 04.
QByteArray lengthField(quint64 number, const QByteArray &value)
{
    return varint(number << 3 | 2) + varint(quint64(value.size())) + value;
}

// The parts are fed in one after the other, so the signature is that of their concatenation and a
// large archive need not be copied behind its prefix first.
QByteArray signWith(const SigningKey &key, const EVP_MD *digest, const QList<QByteArray> &message)
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    size_t length = 0;
    QByteArray signature;
    bool ok = EVP_DigestSignInit(ctx, nullptr, digest, nullptr, pkey(key)) == 1;
    for (const QByteArray &part : message)
        ok = ok && EVP_DigestSignUpdate(ctx, part.constData(), size_t(part.size())) == 1;
    // Asked with no buffer, OpenSSL gives the largest size the signature can have. The second call
    // writes it and sets the real length, to which the array is then cut.
    if (ok && EVP_DigestSignFinal(ctx, nullptr, &length) == 1) {
        signature.resize(qsizetype(length));
        ok = EVP_DigestSignFinal(ctx, reinterpret_cast<unsigned char *>(signature.data()), &length) == 1;
        signature.resize(qsizetype(length));
    }
    EVP_MD_CTX_free(ctx);
    if (!ok)
        qFatal("cannot sign a test package");
    return signature;
}

// Runs a packing tool in its own process group, so that a hung one is killed with every process it
// started; empty when it exited with 0, else what went wrong with its output.
QString runTool(const QString &program, const QStringList &args, const QString &scratch)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        env.insert(QString::fromLatin1(name), scratch + QStringLiteral("/home"));
    env.insert(QStringLiteral("NO_UPDATE_NOTIFIER"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(scratch);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child before the program starts. The child becomes leader of a new process group
    // whose id is its own process id, which is what the kill below counts on.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(program, args);
    const bool finished = process.waitForFinished(120000);
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (!finished) {
        // The negative id addresses the whole group. A process that never started has id 0, and a
        // kill of 0 would hit the group of the test itself.
        if (process.processId() > 0)
            ::kill(-pid_t(process.processId()), SIGKILL);
        // Collects the killed child, so that the process object is not destroyed while it still
        // runs.
        process.waitForFinished(10000);
        return QStringLiteral("%1 did not finish within two minutes and was killed: %2").arg(program, output);
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("%1 failed (exit code %2): %3").arg(program).arg(process.exitCode()).arg(output);
    return {};
}

// A file that is missing and one that is empty both give an empty array; the packers below treat
// either as no package written.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

ToolPackage packWithChromium(const QString &folder, const SigningKey &key)
{
    const QString chromium = QStringLiteral(CORVANE_TEST_CHROMIUM);
    if (!QFileInfo(chromium).isExecutable())
        return {{}, QStringLiteral("Debian's chromium, the CRX packer of these tests, is missing at %1 (scripts/setup installs it)").arg(chromium)};
    QTemporaryDir scratch;
    const QString pem = scratch.path() + QStringLiteral("/key.pem");
    BIO *out = BIO_new_file(pem.toLocal8Bit().constData(), "w");
    const bool written = out && PEM_write_bio_PrivateKey(out, pkey(key), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // Closing flushes the PEM to disk, so this must come before the packer is started on it.
    BIO_free(out);
    if (!written)
        return {{}, QStringLiteral("cannot write the signing key as PEM")};
    // The packer writes <folder>.crx beside the folder.
    const QString crx = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QStringLiteral(".crx");
    // A package left by an earlier run would otherwise be read back as the result of this one.
    QFile::remove(crx);
    const QString error = runTool(chromium,
                                  {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                   QStringLiteral("--user-data-dir=") + scratch.path() + QStringLiteral("/profile"),
                                   QStringLiteral("--pack-extension=") + QFileInfo(folder).absoluteFilePath(),
                                   QStringLiteral("--pack-extension-key=") + pem},
                                  scratch.path());
    ToolPackage package{readAll(crx), error};
    QFile::remove(crx);
    // An exit code of 0 is not proof enough: without bytes the caller gets an error too, so an
    // empty error means there is a package.
    if (package.error.isEmpty() && package.bytes.isEmpty())
        package.error = QStringLiteral("chromium wrote no package at %1").arg(crx);
    return package;
}

ToolPackage buildWithWebExt(const QString &folder)
{
    const QString webExt = QStringLiteral(CORVANE_TEST_WEB_EXT);
    if (!QFileInfo::exists(webExt))
        return {{}, QStringLiteral("npm's web-ext, the XPI builder of these tests, is missing at %1 (scripts/setup installs it)").arg(webExt)};
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        return {{}, QStringLiteral("node, which runs web-ext, is missing (scripts/setup installs nodejs)")};
    QTemporaryDir scratch;
    const QString xpi = scratch.path() + QStringLiteral("/out/package.xpi");
    const QString error = runTool(node,
                                  {webExt, QStringLiteral("build"), QStringLiteral("--source-dir"), QFileInfo(folder).absoluteFilePath(),
                                   QStringLiteral("--artifacts-dir"), scratch.path() + QStringLiteral("/out"),
                                   QStringLiteral("--filename"), QStringLiteral("package.xpi"), QStringLiteral("--overwrite-dest"),
                                   QStringLiteral("--no-config-discovery")},
                                  scratch.path());
    ToolPackage package{readAll(xpi), error};
    if (package.error.isEmpty() && package.bytes.isEmpty())
        package.error = QStringLiteral("web-ext wrote no package at %1").arg(xpi);
    return package;
}

// Names go in just as given, so the tests can make archives with duplicates or with names such as
// "../x".
QByteArray zipOf(const Files &files)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        qFatal("cannot create a ZIP in memory");
    for (const auto &[name, data] : files) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
            qFatal("cannot add a ZIP entry");
        file.write(data);
        // The archive takes one open entry at a time, so each is closed before the next begins.
        file.close();
    }
    // Closing writes the central directory at the end of the buffer; bytes read earlier would not
    // be a complete ZIP.
    zip.close();
    return bytes;
}

QByteArray packageOf(const QJsonObject &manifest, const Files &files)
{
    Files all{{QStringLiteral("manifest.json"), QJsonDocument(manifest).toJson(QJsonDocument::Compact)}};
    all += files;
    return zipOf(all);
}

QString writeTree(const QString &folder, const Files &files)
{
    for (const auto &[name, data] : files) {
        const QString path = folder + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
            qFatal("cannot write a test file");
    }
    return folder;
}

SigningKey makeSigningKey()
{
    EVP_PKEY *raw = EVP_RSA_gen(2048);
    if (!raw)
        qFatal("cannot make an RSA key");
    SigningKey key;
    // The deleter travels with the pointer, so copies of the key share one EVP_PKEY, freed with
    // the last copy.
    key.key = std::shared_ptr<void>(raw, [](void *p) { EVP_PKEY_free(static_cast<EVP_PKEY *>(p)); });
    // A null pointer makes OpenSSL allocate the buffer itself, which is why it is copied and then
    // released with its own free function.
    unsigned char *der = nullptr;
    const int length = i2d_PUBKEY(raw, &der);
    key.publicKeyDer = QByteArray(reinterpret_cast<const char *>(der), length);
    OPENSSL_free(der);
    // The id: the key's SHA-256, first 16 bytes, each half-byte a letter from "a".
    for (const char byte : QCryptographicHash::hash(key.publicKeyDer, QCryptographicHash::Sha256).left(16))
        key.extensionId += QString(QLatin1Char(char('a' + (quint8(byte) >> 4)))) + QLatin1Char(char('a' + (quint8(byte) & 0xf)));
    return key;
}

// The signature covers the archive alone. Both lengths stand before the key and the signature, so
// the archive starts at 16 plus their sum.
QByteArray crx2Of(const QByteArray &zip, const SigningKey &key)
{
    const QByteArray signature = signWith(key, EVP_sha1(), {zip});
    return QByteArray("Cr24") + le32(2) + le32(quint32(key.publicKeyDer.size())) + le32(quint32(signature.size()))
           + key.publicKeyDer + signature + zip;
}

QByteArray crx3Of(const QByteArray &zip, const SigningKey &key)
{
    // SignedData { crx_id = 1 }: the first 16 bytes of the key's SHA-256.
    const QByteArray signedData = lengthField(1, QCryptographicHash::hash(key.publicKeyDer, QCryptographicHash::Sha256).left(16));
    QByteArray prefix("CRX3 SignedData");
    // The terminating zero is part of the signed text, and a QByteArray made from a literal leaves
    // it out.
    prefix.append('\0');
    const QByteArray signature = signWith(key, EVP_sha256(), {prefix, le32(quint32(signedData.size())), signedData, zip});
    // CrxFileHeader { sha256_with_rsa = 2: AsymmetricKeyProof { public_key = 1, signature = 2 },
    //                 signed_header_data = 10000 }
    const QByteArray header = lengthField(2, lengthField(1, key.publicKeyDer) + lengthField(2, signature))
                              + lengthField(10000, signedData);
    return QByteArray("Cr24") + le32(3) + le32(quint32(header.size())) + header + zip;
}

ExtensionFixture::ExtensionFixture()
    : root(testsupport::makeScratchDir(QStringLiteral("extensions")))
    , paths(root)
{
    // The instances are set before the store is made, and the pointers refer to members, so the
    // fixture must stay where it was built.
    platform::Paths::setInstance(&paths);
    platform::PrefsStore::setInstance(&prefs);
    clock.setWallTime(QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC));
    useCloud(nullptr);
}

void ExtensionFixture::useCloud(platform::CloudDocs *docs)
{
    store = std::make_unique<filtering::UserScriptService>(testsupport::quietHttp(), docs);
    // The store is also the context of the connection, so replacing it drops the old connection
    // and events are not recorded twice.
    QObject::connect(store.get(), &filtering::UserScriptService::events, store.get(),
                     [this](const filtering::UserScriptEvent &event) { events.append(event); });
}

ExtensionFixture::~ExtensionFixture()
{
    // Folder deletions run on workers; none may outlive the folder they work in.
    QThreadPool::globalInstance()->waitForDone();
    // The store goes while paths and preferences are still set; the pointers are cleared last,
    // before the members they refer to are destroyed.
    store.reset();
    platform::PrefsStore::setInstance(nullptr);
    platform::Paths::setInstance(nullptr);
}

// Reads the saved text and not the memory of the store, so a test can compare the two. No saved
// value gives an empty list.
QStringList ExtensionFixture::storedIds() const
{
    QStringList ids;
    const QString text = prefs.getString(QString::fromLatin1(filtering::UserScriptService::kStoreKey)).value_or(QString());
    for (const QJsonValue &item : QJsonDocument::fromJson(text.toUtf8()).array())
        ids.append(item.toObject().value(QLatin1StringView("id")).toString());
    return ids;
}

void ExtensionFixture::settle()
{
    // The second pass picks up events posted late in the first. Neither waits for a worker that is
    // still running; tests that need that wait on the thread pool.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace corvane::filteringtest
