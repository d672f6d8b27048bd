#include "storage/privatevaultstore.h"

#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "storage/filenaming.h"
#include "storage/logging.h"
#include "storage/mediatypes.h"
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
#include <QPointer>
#include <QRandomGenerator>
#include <QSaveFile>

using namespace corvane::platform;

namespace corvane::storage {

namespace {

PrivateVaultStore *g_instance = nullptr;

QString randomName(const QString &extension)
{
    QByteArray seed(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(seed.data()), seed.size() / 4);
    const QString hex = QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toHex().left(32));
    return extension.isEmpty() ? hex : hex + u'.' + extension;
}

QString typeWord(const QString &name)
{
    switch (mediaTypeForExtension(FileNaming::split(name).extension)) {
    case MediaType::Image: return QStringLiteral("image");
    case MediaType::Video: return QStringLiteral("video");
    case MediaType::Audio: return QStringLiteral("audio");
    case MediaType::Document: break;
    }
    return QStringLiteral("document");
}

QJsonObject toJson(const LockedFile &f)
{
    QJsonObject o{{QStringLiteral("lockedPath"), f.lockedPath},
                  {QStringLiteral("originalName"), f.originalName},
                  {QStringLiteral("type"), f.type},
                  {QStringLiteral("movedAt"), f.movedAt.toString(Qt::ISODateWithMs)}};
    if (!f.finished) {
        o.insert(QStringLiteral("originalPath"), f.originalPath);
        o.insert(QStringLiteral("finished"), false);
    }
    return o;
}

LockedFile fromJson(const QJsonObject &o)
{
    LockedFile f;
    f.lockedPath = o.value(u"lockedPath").toString();
    f.originalName = o.value(u"originalName").toString();
    f.type = o.value(u"type").toString();
    if (f.type.isEmpty())
        f.type = typeWord(f.originalName);
    f.movedAt = QDateTime::fromString(o.value(u"movedAt").toString(), Qt::ISODateWithMs);
    f.originalPath = o.value(u"originalPath").toString();
    f.finished = o.value(u"finished").toBool(true);
    return f;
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

QString PrivateVaultStore::entriesPath() const
{
    // Empty while the folder is refused as not private: nothing is read from or written there.
    const Result<QString> dir = m_paths.lockedMediaDir();
    return dir.ok() ? dir.value() + u'/' + kEntriesFile : QString();
}

bool PrivateVaultStore::hasEncryptedContent() const
{
    const Result<QString> locked = m_paths.lockedMediaDir();
    // A folder refused as not private cannot be shown to be empty: no new key is made over it.
    if (!locked.ok())
        return true;
    const QDir dir(locked.value());
    if (!dir.exists())
        return false;
    if (QFileInfo::exists(entriesPath()))
        return true;
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden);
    return std::any_of(files.begin(), files.end(), [&](const QString &name) { return VaultCipher::isEncrypted(dir.filePath(name)); });
}

bool PrivateVaultStore::hasContent() const
{
    return m_prefs.contains(kLegacyListPref) || hasEncryptedContent();
}

void PrivateVaultStore::step(MoveStep s) const
{
    if (m_stepHook)
        m_stepHook(s);
}

QCoro::Task<Result<QByteArray>> PrivateVaultStore::key(bool create)
{
    // Handed out as copies: GCC 12 moves from the member when it is co_returned as it is.
    if (m_key)
        co_return QByteArray(*m_key);
    // One read (and at most one new key) at a time: two first moves must not make two keys.
    AsyncTurn::Held turn = co_await m_keyTurn.acquire();
    if (m_key)
        co_return QByteArray(*m_key);
    const QString name = kKeyKey;
    const Result<std::optional<QString>> stored = co_await m_secrets.read(name);
    if (!stored.ok())
        co_return stored.error();
    if (stored.value() && !stored.value()->isEmpty()) {
        const QByteArray k = QByteArray::fromBase64(stored.value()->toLatin1());
        if (k.size() != VaultCipher::kKeyBytes)
            co_return Error{Error::Code::Corrupt, QStringLiteral("the locked folder's key is unusable")};
        m_key = k;
        co_return k;
    }
    if (hasEncryptedContent()) {
        // A new key would open none of them: leave them as they are for the key to come back.
        qCCritical(lcStorage) << "the locked folder holds encrypted files but its key is missing";
        co_return Error{Error::Code::NotFound, QStringLiteral("the locked folder's key is missing")};
    }
    if (!create)
        co_return Error{Error::Code::NotFound, QStringLiteral("the locked folder has no key")};
    const QByteArray fresh = VaultCipher::newKey();
    const QString encoded = QString::fromLatin1(fresh.toBase64());
    const Status written = co_await m_secrets.write(name, encoded);
    if (!written.ok())
        co_return written.error();
    m_key = fresh;
    co_return fresh;
}

Status PrivateVaultStore::readEntries(const QByteArray &key)
{
    QFile file(entriesPath());
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return Error{Error::Code::Io, file.errorString()};
    const Result<QByteArray> plain = VaultCipher::decryptBytes(file.readAll(), key);
    if (!plain.ok())
        return plain.error();
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(plain.value(), &parsed);
    if (!doc.isArray())
        return Error{Error::Code::Corrupt, QStringLiteral("the locked folder's entries are unreadable")};
    m_entries.clear();
    for (const QJsonValue &v : doc.array()) {
        const LockedFile f = fromJson(v.toObject());
        if (!f.lockedPath.isEmpty())
            m_entries.append(f);
    }
    return {};
}

Status PrivateVaultStore::writeEntries()
{
    if (!m_key)
        return Error{Error::Code::NotFound, QStringLiteral("the locked folder has no key")};
    QJsonArray list;
    for (const LockedFile &f : std::as_const(m_entries))
        list.append(toJson(f));
    const Result<QByteArray> sealed
        = VaultCipher::encryptBytes(QJsonDocument(list).toJson(QJsonDocument::Compact), *m_key);
    if (!sealed.ok())
        return sealed.error();
    if (const Result<QString> locked = m_paths.lockedMediaDir(); !locked.ok())
        return locked.error();
    // Written whole and renamed into place: a crash leaves the old entries or the new ones.
    QSaveFile out(entriesPath());
    if (!out.open(QIODevice::WriteOnly) || out.write(sealed.value()) != sealed.value().size())
        return Error{Error::Code::Io, out.errorString()};
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!out.commit())
        return Error{Error::Code::Io, out.errorString()};
    return {};
}

void PrivateVaultStore::takeOverLegacyList()
{
    const QJsonArray list = QJsonDocument::fromJson(m_prefs.getString(kLegacyListPref).value_or(QString()).toUtf8()).array();
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        LockedFile f;
        f.lockedPath = o.value(u"lockedPath").toString();
        f.originalName = o.value(u"originalName").toString();
        f.type = typeWord(f.originalName);
        f.movedAt = QDateTime::fromString(o.value(u"movedAt").toString(), Qt::ISODateWithMs);
        if (!f.lockedPath.isEmpty() && !find(f.lockedPath))
            m_entries.append(f);
    }
}

bool PrivateVaultStore::reconcile()
{
    bool changed = false;
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        LockedFile &f = m_entries[i];
        const bool copyThere = QFileInfo(f.lockedPath).isFile();
        if (!f.finished) {
            if (!f.originalPath.isEmpty() && QFileInfo::exists(f.originalPath)) {
                // Stopped before the original went: the gallery still has it.
                QFile::remove(f.lockedPath);
                m_entries.removeAt(i);
            } else if (copyThere && VaultCipher::isEncrypted(f.lockedPath)) {
                // Stopped after the original went: finish the move.
                const QString original = f.originalPath;
                f.finished = true;
                f.originalPath.clear();
                if (!original.isEmpty())
                    m_storage.deleteFile(original);
            } else {
                qCCritical(lcStorage) << "an unfinished move left neither the original nor its copy";
                m_entries.removeAt(i);
            }
            changed = true;
            continue;
        }
        if (!copyThere) {
            m_entries.removeAt(i);
            changed = true;
        }
    }
    // An encrypted file without an entry (left by an older version that lost its entry) stays
    // reachable under a name of its own.
    const Result<QString> locked = m_paths.lockedMediaDir();
    if (!locked.ok())
        return changed;
    const QDir dir(locked.value());
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString path = info.absoluteFilePath();
        if (info.fileName() == kEntriesFile || find(path) || !VaultCipher::isEncrypted(path))
            continue;
        LockedFile f;
        f.lockedPath = path;
        f.originalName = QStringLiteral("recovered-") + FileNaming::baseNameOf(info.fileName()).left(8);
        f.type = QStringLiteral("document");
        f.movedAt = info.lastModified().toUTC();
        m_entries.append(f);
        qCWarning(lcStorage) << "a locked file without an entry is listed as" << f.originalName;
        changed = true;
    }
    return changed;
}

QCoro::Task<Status> PrivateVaultStore::open()
{
    if (m_opened)
        co_return Status();
    AsyncTurn::Held turn = co_await m_openTurn.acquire();
    if (m_opened)
        co_return Status();
    QPointer<PrivateVaultStore> self(this);
    if (!hasContent()) {
        m_opened = true;
        co_return Status();
    }
    // A list that only an older version kept (its files unencrypted) may get the folder's first key.
    const bool legacy = m_prefs.contains(kLegacyListPref);
    auto reading = key(legacy && !hasEncryptedContent());
    const Result<QByteArray> k = co_await reading;
    if (!self)
        co_return Error{Error::Code::Cancelled, QString()};
    if (!k.ok())
        co_return k.error();
    if (const Status read = readEntries(k.value()); !read.ok()) {
        qCCritical(lcStorage) << "the locked folder's entries cannot be read:" << read.error().message;
        co_return read;
    }
    if (legacy)
        takeOverLegacyList();
    if (reconcile() || legacy) {
        if (const Status written = writeEntries(); !written.ok())
            co_return written;
    }
    // Only once the entries are safe in the folder do the names leave the preferences.
    if (legacy) {
        m_prefs.remove(kLegacyListPref);
        qCInfo(lcStorage) << "moved the locked folder's entries out of the preferences";
    }
    m_opened = true;
    emit lockedFilesChanged();
    co_return Status();
}

QList<LockedFile> PrivateVaultStore::lockedFiles() const
{
    QList<LockedFile> files;
    for (const LockedFile &f : m_entries)
        if (f.finished)
            files.append(f);
    return files;
}

std::optional<LockedFile> PrivateVaultStore::find(const QString &lockedPath) const
{
    for (const LockedFile &f : m_entries)
        if (f.lockedPath == lockedPath)
            return f;
    return std::nullopt;
}

QString PrivateVaultStore::originalName(const QString &lockedPath) const
{
    const std::optional<LockedFile> f = find(lockedPath);
    return f && f->finished ? f->originalName : QString();
}

QCoro::Task<Result<QString>> PrivateVaultStore::moveToLockedFolder(QString path)
{
    const QFileInfo source(path);
    if (!source.isFile())
        co_return Error{Error::Code::NotFound, QStringLiteral("no file at %1").arg(path)};
    if (!m_storage.isInsideOwnFolders(path))
        co_return Error{Error::Code::Denied, QStringLiteral("%1 is not in the product's folders").arg(source.fileName())};
    QPointer<PrivateVaultStore> self(this);
    const Status opened = co_await open();
    if (!self)
        co_return Error{Error::Code::Cancelled, QString()};
    if (!opened.ok())
        co_return opened.error();
    const Result<QString> lockedDir = m_paths.lockedMediaDir();
    if (!lockedDir.ok())
        co_return lockedDir.error();
    const QString dir = lockedDir.value();
    auto keying = key(true);
    const Result<QByteArray> secret = co_await keying;
    if (!self)
        co_return Error{Error::Code::Cancelled, QString()};
    if (!secret.ok())
        co_return secret.error();

    const QString target = freeLockedPath(dir);
    const QString from = source.absoluteFilePath();
    // 1. The entry first: whatever happens next, the name is not lost.
    if (const Status recorded = recordEntry(source, target); !recorded.ok())
        co_return recorded.error();
    step(MoveStep::Recorded);

    // 2. The encrypted copy.
    const QByteArray k = secret.value();
    QFuture<Status> encrypting = QtConcurrent::run(&VaultCipher::encryptFile, from, target, k);
    const Status encrypted = co_await encrypting;
    if (!self)
        co_return Error{Error::Code::Cancelled, QString()};
    if (!encrypted.ok()) {
        dropEntry(target);
        co_return encrypted.error();
    }
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    step(MoveStep::Encrypted);

    // 3. The original, by the storage service's delete road (its list, thumbnails and facts).
    if (const Status deleted = m_storage.deleteFile(from); !deleted.ok()) {
        // Still in the gallery: undo the copy so the file is not in two places.
        dropEntry(target);
        qCWarning(lcStorage) << "could not delete the original of a file being locked";
        co_return Error{Error::Code::Io, QStringLiteral("could not delete the original %1").arg(source.fileName())};
    }
    step(MoveStep::OriginalDeleted);

    // 4. Done: the entry no longer needs the original's path.
    finishEntry(target);
    step(MoveStep::Finished);
    emit lockedFilesChanged();
    co_return target;
}

QString PrivateVaultStore::freeLockedPath(const QString &dir) const
{
    QString target;
    do {
        target = dir + u'/' + randomName(QStringLiteral("cvlt"));
    } while (QFileInfo::exists(target) || find(target));
    return target;
}

Status PrivateVaultStore::recordEntry(const QFileInfo &source, const QString &target)
{
    LockedFile entry{target, source.fileName(), typeWord(source.fileName()), QDateTime::currentDateTimeUtc(),
                     source.absoluteFilePath(), false};
    m_entries.prepend(entry);
    if (const Status written = writeEntries(); !written.ok()) {
        m_entries.removeIf([&](const LockedFile &f) { return f.lockedPath == target; });
        return written.error();
    }
    return Status();
}

// Undoes a move that failed after its entry was written. The copy goes before its entry: a crash
// in between leaves an entry without a file, which the next start drops, never a file without a name.
void PrivateVaultStore::dropEntry(const QString &target)
{
    QFile::remove(target);
    m_entries.removeIf([&](const LockedFile &f) { return f.lockedPath == target; });
    if (const Status written = writeEntries(); !written.ok())
        qCWarning(lcStorage) << "the locked folder's entries could not be written:" << written.error().message;
}

void PrivateVaultStore::finishEntry(const QString &target)
{
    for (LockedFile &f : m_entries) {
        if (f.lockedPath == target) {
            f.finished = true;
            f.originalPath.clear();
        }
    }
    if (const Status written = writeEntries(); !written.ok())
        qCWarning(lcStorage) << "the locked folder's entries could not be written:" << written.error().message;
}

QCoro::Task<Status> PrivateVaultStore::decryptTo(QString lockedPath, QString target)
{
    if (!VaultCipher::isEncrypted(lockedPath)) {
        if (!QFile::copy(lockedPath, target))
            co_return Error{Error::Code::Io, QStringLiteral("could not read the locked file")};
        co_return Status();
    }
    auto keying = key(false);
    const Result<QByteArray> secret = co_await keying;
    if (!secret.ok())
        co_return secret.error();
    const QByteArray k = secret.value();
    QFuture<Status> decrypting = QtConcurrent::run(&VaultCipher::decryptFile, lockedPath, target, k);
    const Status plain = co_await decrypting;
    co_return plain;
}

QCoro::Task<Result<QString>> PrivateVaultStore::openCopy(QString lockedPath)
{
    const std::optional<LockedFile> entry = find(lockedPath);
    if (!entry || !entry->finished)
        co_return Error{Error::Code::NotFound, QStringLiteral("not a locked file")};
    const Result<QString> tempRoot = m_paths.tempRoot();
    if (!tempRoot.ok())
        co_return tempRoot.error();
    const QString dir = tempRoot.value() + QStringLiteral("/locked-view-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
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
    if (!entry || !entry->finished)
        co_return Error{Error::Code::NotFound, QStringLiteral("not a locked file")};
    QPointer<PrivateVaultStore> self(this);
    const Result<QString> tempRoot = m_paths.tempRoot();
    if (!tempRoot.ok())
        co_return tempRoot.error();
    const QString plain = tempRoot.value() + QStringLiteral("/restore-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Status decrypted = co_await decryptTo(lockedPath, plain);
    if (!decrypted.ok())
        co_return decrypted.error();
    const QString name = entry->originalName;
    const Result<QString> saved = co_await m_storage.saveFile(plain, name);
    QFile::remove(plain);
    if (!self)
        co_return saved;
    if (!saved.ok())
        co_return saved.error();
    if (!QFile::remove(lockedPath))
        qCWarning(lcStorage) << "restored a locked file but could not delete its locked copy";
    m_entries.removeIf([&](const LockedFile &f) { return f.lockedPath == lockedPath; });
    if (const Status written = writeEntries(); !written.ok())
        qCWarning(lcStorage) << "the locked folder's entries could not be written:" << written.error().message;
    emit lockedFilesChanged();
    co_return saved.value();
}

Status PrivateVaultStore::deletePermanently(const QString &lockedPath)
{
    const std::optional<LockedFile> entry = find(lockedPath);
    if (!entry || !entry->finished)
        return Error{Error::Code::NotFound, QStringLiteral("not a locked file")};
    if (QFileInfo::exists(lockedPath) && !QFile::remove(lockedPath))
        return Error{Error::Code::Io, QStringLiteral("could not delete the locked file")};
    m_entries.removeIf([&](const LockedFile &f) { return f.lockedPath == lockedPath; });
    const Status written = writeEntries();
    emit lockedFilesChanged();
    return written;
}

} // namespace corvane::storage
