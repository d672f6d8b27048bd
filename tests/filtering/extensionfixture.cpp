#include "extensionfixture.h"

#include "filtering/crxsignature.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>
#include <QThreadPool>
#include <QtEndian>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace corvane::filteringtest {

namespace {

QByteArray le32(quint32 value)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(value, out.data());
    return out;
}

EVP_PKEY *pkey(const SigningKey &key) { return static_cast<EVP_PKEY *>(key.key.get()); }

bool runTool(const QString &program, const QStringList &arguments, const QString &home)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        qWarning().noquote() << program << "failed:" << process.readAll().right(2000);
        return false;
    }
    return true;
}

} // namespace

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
        file.close();
    }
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

SigningKey makeSigningKey(const QString &folder)
{
    EVP_PKEY *raw = EVP_RSA_gen(2048);
    if (!raw)
        qFatal("cannot make an RSA key");
    SigningKey key;
    key.key = std::shared_ptr<void>(raw, [](void *p) { EVP_PKEY_free(static_cast<EVP_PKEY *>(p)); });
    unsigned char *der = nullptr;
    const int length = i2d_PUBKEY(raw, &der);
    key.publicKeyDer = QByteArray(reinterpret_cast<const char *>(der), length);
    OPENSSL_free(der);
    key.extensionId = filtering::CrxSignature::extensionIdForKey(key.publicKeyDer);
    QDir().mkpath(folder);
    key.pemPath = folder + QStringLiteral("/key-") + key.extensionId + QStringLiteral(".pem");
    BIO *bio = BIO_new_file(QFile::encodeName(key.pemPath).constData(), "w");
    if (!bio || PEM_write_bio_PrivateKey(bio, raw, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        qFatal("cannot write the key");
    BIO_free(bio);
    return key;
}

QByteArray crx2Of(const QByteArray &zip, const SigningKey &key)
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    size_t length = 0;
    QByteArray signature;
    if (EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, pkey(key)) == 1
        && EVP_DigestSignUpdate(ctx, zip.constData(), size_t(zip.size())) == 1
        && EVP_DigestSignFinal(ctx, nullptr, &length) == 1) {
        signature.resize(qsizetype(length));
        EVP_DigestSignFinal(ctx, reinterpret_cast<unsigned char *>(signature.data()), &length);
        signature.resize(qsizetype(length));
    }
    EVP_MD_CTX_free(ctx);
    return QByteArray("Cr24") + le32(2) + le32(quint32(key.publicKeyDer.size())) + le32(quint32(signature.size()))
        + key.publicKeyDer + signature + zip;
}

QByteArray crx3ByChromium(const QString &folder, const SigningKey &key, const QString &scratch)
{
    const QString output = QDir::cleanPath(folder) + QStringLiteral(".crx");
    QFile::remove(output);
    const QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                QStringLiteral("--user-data-dir=") + scratch + QStringLiteral("/chromium-profile"),
                                QStringLiteral("--pack-extension=") + QDir::cleanPath(folder),
                                QStringLiteral("--pack-extension-key=") + key.pemPath};
    if (!runTool(QStringLiteral("chromium"), arguments, scratch))
        return {};
    QFile crx(output);
    return crx.open(QIODevice::ReadOnly) ? crx.readAll() : QByteArray();
}

QByteArray xpiByWebExt(const QString &folder, const QString &scratch)
{
    const QString tool = QStringLiteral(CORVANE_SOURCE_DIR "/.deps/npm/node_modules/.bin/web-ext");
    const QString artifacts = scratch + QStringLiteral("/web-ext-artifacts");
    QDir(artifacts).removeRecursively();
    const QStringList arguments{QStringLiteral("build"), QStringLiteral("--source-dir"), folder, QStringLiteral("--artifacts-dir"),
                                artifacts, QStringLiteral("--overwrite-dest"), QStringLiteral("--no-input")};
    if (!runTool(tool, arguments, scratch))
        return {};
    const QStringList built = QDir(artifacts).entryList({QStringLiteral("*.zip")}, QDir::Files);
    QFile xpi(artifacts + QLatin1Char('/') + built.value(0));
    return built.isEmpty() || !xpi.open(QIODevice::ReadOnly) ? QByteArray() : xpi.readAll();
}

ExtensionFixture::ExtensionFixture()
    : root(testsupport::makeScratchDir(QStringLiteral("extensions")))
    , paths(root)
{
    platform::Paths::setInstance(&paths);
    platform::PrefsStore::setInstance(&prefs);
    clock.setWallTime(QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC));
    store = std::make_unique<filtering::UserScriptService>();
    filtering::UserScriptService::setInstance(store.get());
    QObject::connect(store.get(), &filtering::UserScriptService::events, store.get(),
                     [this](const filtering::UserScriptEvent &event) { events.append(event); });
}

ExtensionFixture::~ExtensionFixture()
{
    // Folder deletions run on workers; none may outlive the folder they work in.
    QThreadPool::globalInstance()->waitForDone();
    filtering::UserScriptService::setInstance(nullptr);
    store.reset();
    platform::PrefsStore::setInstance(nullptr);
    platform::Paths::setInstance(nullptr);
}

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
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace corvane::filteringtest
