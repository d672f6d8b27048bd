#include "storage/privatevaultstore.h"

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "storage/filenaming.h"
#include "storage/logging.h"
#include "storage/storageservice.h"
#include "storage/vaultcipher.h"

#include <QCoro/QCoroFuture>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

using namespace corvane::platform;

namespace corvane::storage {

namespace {

PrivateVaultStore *g_instance = nullptr;

// Same length and every character looked at, so the time taken says nothing about the PIN.
bool sameSecret(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    unsigned diff = unsigned(x.size() ^ y.size());
    const qsizetype n = std::max(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char cx = i < x.size() ? uchar(x[i]) : 0;
        const unsigned char cy = i < y.size() ? uchar(y[i]) : 0;
        diff |= unsigned(cx ^ cy);
    }
    return diff == 0;
}

QString randomName(const QString &extension)
{
    QByteArray seed(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(seed.data()), seed.size() / 4);
    const QString hex = QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toHex().left(32));
    return extension.isEmpty() ? hex : hex + u'.' + extension;
}

} // namespace

PrivateVaultStore::PrivateVaultStore(const Paths &paths, PrefsStore &prefs, SecureStore &secrets,
                                     StorageService &storage, QObject *parent)
    : QObject(parent), m_paths(paths), m_prefs(prefs), m_secrets(secrets), m_storage(storage)
{
}

PrivateVaultStore::~PrivateVaultStore()
{
    if (g_instance == this)
        g_instance = nullptr;
}

PrivateVaultStore &PrivateVaultStore::instance()
{
    if (!g_instance) {
        static PrivateVaultStore fallback(Paths::instance(), PrefsStore::instance(), SecureStore::instance(),
                                          StorageService::instance());
        return fallback;
    }
    return *g_instance;
}

void PrivateVaultStore::setInstance(PrivateVaultStore *store)
{
    g_instance = store;
}

bool PrivateVaultStore::isValidPin(const QString &pin)
{
    if (pin.size() != kPinLength)
        return false;
    return std::all_of(pin.begin(), pin.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QCoro::Task<Result<std::optional<QString>>> PrivateVaultStore::readPin()
{
    const QString key = kPinKey;
    const Result<std::optional<QString>> stored = co_await m_secrets.read(key);
    if (!stored.ok())
        co_return stored.error();
    if (stored.value() && !stored.value()->isEmpty())
        co_return stored.value();
    const QString legacy = m_prefs.getString(kLegacyPinPref).value_or(QString());
    if (legacy.isEmpty())
        co_return std::optional<QString>();
    const Status moved = co_await m_secrets.write(key, legacy);
    if (!moved.ok())
        co_return moved.error();
    m_prefs.remove(kLegacyPinPref);
    qCInfo(lcStorage) << "moved the locked-folder PIN into the secure store";
    co_return std::optional<QString>(legacy);
}

QCoro::Task<Status> PrivateVaultStore::writePin(QString pin)
{
    if (!isValidPin(pin))
        co_return Error{Error::Code::Invalid, QStringLiteral("a PIN is four digits")};
    const QString key = kPinKey;
    const Status written = co_await m_secrets.write(key, pin);
    if (written.ok()) {
        m_prefs.remove(kLegacyPinPref);
        m_wrongInARow = 0;
        m_pausedUntilMs = 0;
    }
    co_return written;
}

qint64 PrivateVaultStore::retryAfterMs() const
{
    return std::max<qint64>(0, m_pausedUntilMs - Clock::instance().nowMs());
}

QCoro::Task<Result<PrivateVaultStore::Check>> PrivateVaultStore::checkPin(QString pin)
{
    if (retryAfterMs() > 0)
        co_return Check::Paused;
    const Result<std::optional<QString>> stored = co_await readPin();
    if (!stored.ok())
        co_return stored.error();
    if (!stored.value())
        co_return Check::NoPin;
    if (sameSecret(pin, *stored.value())) {
        m_wrongInARow = 0;
        co_return Check::Correct;
    }
    ++m_wrongInARow;
    if (m_wrongInARow >= kFreeAttempts) {
        const int doublings = std::min(m_wrongInARow - kFreeAttempts, 10);
        m_pausedUntilMs = Clock::instance().nowMs() + (kFirstPauseMs << doublings);
    }
    co_return Check::Wrong;
}

QList<LockedFile> PrivateVaultStore::lockedFiles() const
{
    QList<LockedFile> files;
    const QJsonArray list = QJsonDocument::fromJson(m_prefs.getString(kLockedFilesPref).value_or(QString()).toUtf8()).array();
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        LockedFile f{o.value(u"lockedPath").toString(), o.value(u"originalName").toString(),
                     QDateTime::fromString(o.value(u"movedAt").toString(), Qt::ISODateWithMs)};
        if (!f.lockedPath.isEmpty() && QFileInfo(f.lockedPath).isFile())
            files.append(f);
    }
    return files;
}

void PrivateVaultStore::saveList(const QList<LockedFile> &files)
{
    QJsonArray list;
    for (const LockedFile &f : files)
        list.append(QJsonObject{{QStringLiteral("lockedPath"), f.lockedPath},
                                {QStringLiteral("originalName"), f.originalName},
                                {QStringLiteral("movedAt"), f.movedAt.toString(Qt::ISODateWithMs)}});
    m_prefs.setString(kLockedFilesPref, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    emit lockedFilesChanged();
}

std::optional<LockedFile> PrivateVaultStore::find(const QString &lockedPath) const
{
    for (const LockedFile &f : lockedFiles())
        if (f.lockedPath == lockedPath)
            return f;
    return std::nullopt;
}

QCoro::Task<Result<QByteArray>> PrivateVaultStore::key(bool create)
{
    const QString name = kKeyKey;
    const Result<std::optional<QString>> stored = co_await m_secrets.read(name);
    if (!stored.ok())
        co_return stored.error();
    if (stored.value() && !stored.value()->isEmpty())
        co_return QByteArray::fromBase64(stored.value()->toLatin1());
    if (!create)
        co_return Error{Error::Code::NotFound, QStringLiteral("the locked folder has no key")};
    const QByteArray fresh = VaultCipher::newKey();
    const QString encoded = QString::fromLatin1(fresh.toBase64());
    const Status written = co_await m_secrets.write(name, encoded);
    if (!written.ok())
        co_return written.error();
    co_return fresh;
}

QCoro::Task<Result<QString>> PrivateVaultStore::moveToLockedFolder(QString path)
{
    const QFileInfo source(path);
    if (!source.isFile())
        co_return Error{Error::Code::NotFound, QStringLiteral("no file at %1").arg(path)};
    const QString dir = m_paths.lockedMediaDir();
    const Status made = Paths::ensureDir(dir, true);
    if (!made.ok())
        co_return made.error();
    const Result<QByteArray> secret = co_await key(true);
    if (!secret.ok())
        co_return secret.error();
    QString target;
    do {
        target = dir + u'/' + randomName(QStringLiteral("cvlt"));
    } while (QFileInfo::exists(target));
    const QByteArray k = secret.value();
    const QString from = source.absoluteFilePath();
    QFuture<Status> encrypting = QtConcurrent::run(&VaultCipher::encryptFile, from, target, k);
    const Status encrypted = co_await encrypting;
    if (!encrypted.ok())
        co_return encrypted.error();
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    const bool removed = m_remove ? m_remove(path) : QFile::remove(path);
    if (!removed) {
        // The original is still in the gallery: undo the copy so the file is not in two places.
        QFile::remove(target);
        qCWarning(lcStorage) << "could not delete the original of a file being locked";
        co_return Error{Error::Code::Io, QStringLiteral("could not delete the original %1").arg(source.fileName())};
    }
    QList<LockedFile> files = lockedFiles();
    files.prepend({target, source.fileName(), QDateTime::currentDateTimeUtc()});
    saveList(files);
    m_storage.removeDownloadedFile(path);
    co_return target;
}

QCoro::Task<Status> PrivateVaultStore::decryptTo(QString lockedPath, QString target)
{
    if (!VaultCipher::isEncrypted(lockedPath)) {
        if (!QFile::copy(lockedPath, target))
            co_return Error{Error::Code::Io, QStringLiteral("could not read the locked file")};
        co_return Status();
    }
    const Result<QByteArray> secret = co_await key(false);
    if (!secret.ok())
        co_return secret.error();
    const QByteArray k = secret.value();
    QFuture<Status> decrypting = QtConcurrent::run(&VaultCipher::decryptFile, lockedPath, target, k);
    const Status plain = co_await decrypting;
    co_return plain;
}

QString PrivateVaultStore::originalName(const QString &lockedPath) const
{
    const std::optional<LockedFile> f = find(lockedPath);
    return f ? f->originalName : QString();
}

QCoro::Task<Result<QString>> PrivateVaultStore::openCopy(QString lockedPath)
{
    const std::optional<LockedFile> entry = find(lockedPath);
    if (!entry)
        co_return Error{Error::Code::NotFound, QStringLiteral("not a locked file")};
    const QString dir = m_paths.tempRoot() + QStringLiteral("/locked-view-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Status made = Paths::ensureDir(dir, true);
    if (!made.ok())
        co_return made.error();
    const QString target = dir + u'/' + FileNaming::clean(entry->originalName).fileName();
    const Status plain = co_await decryptTo(lockedPath, target);
    if (!plain.ok()) {
        QDir(dir).removeRecursively();
        co_return plain.error();
    }
    co_return target;
}

QCoro::Task<Result<QString>> PrivateVaultStore::restore(QString lockedPath)
{
    const std::optional<LockedFile> entry = find(lockedPath);
    if (!entry)
        co_return Error{Error::Code::NotFound, QStringLiteral("not a locked file")};
    const Status made = Paths::ensureDir(m_paths.tempRoot(), true);
    if (!made.ok())
        co_return made.error();
    const QString plain = m_paths.tempRoot() + QStringLiteral("/restore-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Status decrypted = co_await decryptTo(lockedPath, plain);
    if (!decrypted.ok())
        co_return decrypted.error();
    const QString name = entry->originalName;
    const Result<QString> saved = co_await m_storage.saveFile(plain, name);
    QFile::remove(plain);
    if (!saved.ok())
        co_return saved.error();
    if (!QFile::remove(lockedPath))
        qCWarning(lcStorage) << "restored a locked file but could not delete its locked copy";
    QList<LockedFile> files = lockedFiles();
    files.removeIf([&](const LockedFile &f) { return f.lockedPath == lockedPath; });
    saveList(files);
    co_return saved.value();
}

Status PrivateVaultStore::deletePermanently(const QString &lockedPath)
{
    if (!find(lockedPath))
        return Error{Error::Code::NotFound, QStringLiteral("not a locked file")};
    if (QFileInfo::exists(lockedPath) && !QFile::remove(lockedPath))
        return Error{Error::Code::Io, QStringLiteral("could not delete the locked file")};
    QList<LockedFile> files = lockedFiles();
    files.removeIf([&](const LockedFile &f) { return f.lockedPath == lockedPath; });
    saveList(files);
    return {};
}

} // namespace corvane::storage
