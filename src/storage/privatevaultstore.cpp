#include "storage/privatevaultstore.h"

#include "platform/paths.h"
#include "platform/pingate.h"
#include "platform/zone.h"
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

#include <cstdio>

using namespace corvane::platform;

namespace corvane::storage {

namespace {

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
                  {QStringLiteral("movedAt"), f.movedAt.toString(Qt::ISODateWithMs)},
                  {QStringLiteral("id"), f.id}};
    if (f.bound)
        o.insert(QStringLiteral("bound"), true);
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
    f.id = o.value(u"id").toString();
    f.bound = o.value(u"bound").toBool(false);
    return f;
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A copy's path while it is being written, beside the copy, so the rename is atomic.
QString partPath(const QString &lockedPath)
{
    return lockedPath + QStringLiteral(".part");
}

} // namespace

PrivateVaultStore::PrivateVaultStore(const Paths &paths, PrefsStore &prefs, SecureStore &secrets, PinGate &gate,
                                     StorageService &storage, QObject *parent)
    : QObject(parent)
    , m_paths(paths)
    , m_prefs(prefs)
    , m_secrets(secrets)
    , m_gate(gate)
    , m_storage(storage)
{
}

QString PrivateVaultStore::noPinReason()
{
    return QStringLiteral("no_pin");
}

bool PrivateVaultStore::isNoPin(const Error &error)
{
    return error.code == Error::Code::Denied && error.message == noPinReason();
}

PrivateVaultStore::~PrivateVaultStore()
{
    dropViewCopies();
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

Status PrivateVaultStore::readEntries(const QByteArray &key, quint64 recorded)
{
    QFile file(entriesPath());
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return Error{Error::Code::Io, file.errorString()};
    const QByteArray sealed = file.readAll();
    Result<QByteArray> plain = QByteArray();
    if (VaultCipher::isUnboundBytes(sealed)) {
        // Entries an older version wrote unbound are read once and written again bound. Once a
        // bound copy exists they were written bound: an unbound list then is an old one put back.
        const Result<QString> locked = m_paths.lockedMediaDir();
        const QDir dir(locked.ok() ? locked.value() : QString());
        const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
        const bool boundThere = std::any_of(names.begin(), names.end(), [&](const QString &name) {
            const QString id = VaultCipher::boundId(dir.filePath(name));
            return !id.isEmpty() && id != kEntriesId;
        });
        if (!locked.ok() || boundThere)
            return Error{Error::Code::Corrupt, QStringLiteral("the locked folder's entries were replaced by older ones")};
        plain = VaultCipher::decryptUnboundBytes(sealed, key);
        m_entriesUnbound = true;
    } else {
        plain = VaultCipher::decryptBytes(sealed, key, kEntriesId);
    }
    if (!plain.ok())
        return plain.error();
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(plain.value(), &parsed);
    // Lists written before the count was kept are a bare array: count 0.
    if (!doc.isArray() && !(doc.isObject() && doc.object().value(QStringLiteral("entries")).isArray()))
        return Error{Error::Code::Corrupt, QStringLiteral("the locked folder's entries are unreadable")};
    const qint64 count = doc.isObject() ? doc.object().value(QStringLiteral("generation")).toInteger(-1) : 0;
    if (count < 0)
        return Error{Error::Code::Corrupt, QStringLiteral("the locked folder's entries are unreadable")};
    // A list written for another folder (sealed with the same key) counts no write of this one.
    const bool ours = !doc.isObject() || doc.object().value(QStringLiteral("folder")).toString() == folderTag();
    if ((ours ? quint64(count) : 0) < recorded) {
        // Nothing is changed: the files stay as they are for the folder's own list to come back.
        return Error{Error::Code::Corrupt,
                     ours ? QStringLiteral("the locked folder's entries were replaced by an older copy; its files are left as they are")
                          : QStringLiteral("the locked folder's entries were replaced by another folder's; its files are left as they are")};
    }
    m_generation = quint64(count);
    m_entries.clear();
    const QJsonArray entries = doc.isObject() ? doc.object().value(QStringLiteral("entries")).toArray() : doc.array();
    for (const QJsonValue &v : entries) {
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
    const quint64 generation = m_generation + 1;
    const QJsonObject doc{{QStringLiteral("generation"), qint64(generation)},
                          {QStringLiteral("folder"), folderTag()},
                          {QStringLiteral("entries"), list}};
    const Result<QByteArray> sealed = VaultCipher::encryptBytes(QJsonDocument(doc).toJson(QJsonDocument::Compact), *m_key, kEntriesId);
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
    m_entriesUnbound = false;
    // The folder first, then the record (keepCount): a crash in between leaves a list newer than
    // the record, which is taken, never one older.
    m_generation = generation;
    return {};
}

QString PrivateVaultStore::folderTag() const
{
    // The folder by where it is: a folder moved elsewhere starts a record of its own.
    const Result<QString> locked = m_paths.lockedMediaDir();
    const QString where = locked.ok() ? QFileInfo(locked.value()).absoluteFilePath() : QString();
    return QString::fromLatin1(QCryptographicHash::hash(where.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

QString PrivateVaultStore::countKey() const
{
    return kGenerationKey + u'.' + folderTag();
}

QCoro::Task<void> PrivateVaultStore::keepCount()
{
    QPointer<PrivateVaultStore> self(this);
    AsyncTurn::Held turn = co_await m_countTurn.acquire();
    if (!self) {
        turn.abandon();
        co_return;
    }
    while (m_recordedGeneration < m_generation) {
        const quint64 count = m_generation;
        auto writing = m_secrets.write(countKey(), QString::number(count));
        const Status written = co_await writing;
        if (!self) {
            turn.abandon();
            co_return;
        }
        if (!written.ok()) {
            // The next write of the list tries again; until then an older list is refused only
            // back to the last count kept.
            qCWarning(lcStorage) << "the locked folder's write count could not be kept:" << written.error().message;
            co_return;
        }
        m_recordedGeneration = std::max(m_recordedGeneration, count);
    }
}

void PrivateVaultStore::takeOverLegacyList()
{
    const Result<QString> locked = m_paths.lockedMediaDir();
    if (!locked.ok())
        return;
    const QString dir = QFileInfo(locked.value()).canonicalFilePath();
    const QJsonArray list = QJsonDocument::fromJson(m_prefs.getString(kLegacyListPref).value_or(QString()).toUtf8()).array();
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        LockedFile f;
        f.lockedPath = o.value(u"lockedPath").toString();
        f.originalName = o.value(u"originalName").toString();
        f.type = typeWord(f.originalName);
        f.movedAt = QDateTime::fromString(o.value(u"movedAt").toString(), Qt::ISODateWithMs);
        // The preferences are anyone's to edit: only a file in the locked folder itself is taken
        // over (taking over encrypts it and deletes what it was).
        const QFileInfo info(f.lockedPath);
        if (f.lockedPath.isEmpty() || info.isSymLink() || !info.isFile() || info.canonicalPath() != dir
            || info.fileName() == kEntriesFile) {
            qCWarning(lcStorage) << "an entry of the older list names no file of the locked folder; left out";
            continue;
        }
        f.lockedPath = info.canonicalFilePath();
        if (!find(f.lockedPath))
            m_entries.append(f);
    }
}

bool PrivateVaultStore::assignIds()
{
    bool changed = false;
    for (LockedFile &f : m_entries) {
        if (f.id.isEmpty()) {
            f.id = newId();
            changed = true;
        }
    }
    return changed;
}

bool PrivateVaultStore::reconcile()
{
    bool changed = false;
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        LockedFile &f = m_entries[i];
        const bool copyThere = QFileInfo(f.lockedPath).isFile();
        if (!f.finished) {
            if (!f.originalPath.isEmpty() && QFileInfo::exists(f.originalPath)) {
                // Stopped before the original went: the gallery (or the older list) still has it.
                QFile::remove(f.lockedPath);
                QFile::remove(partPath(f.lockedPath));
                m_entries.removeAt(i);
            } else if (copyThere && VaultCipher::boundId(f.lockedPath) == f.id) {
                // Stopped after the original went: finish the move.
                const QString original = f.originalPath;
                f.finished = true;
                f.bound = true;
                f.originalPath.clear();
                if (!original.isEmpty() && m_storage.isInsideOwnFolders(original))
                    m_storage.deleteFile(original);
            } else {
                qCCritical(lcStorage) << "an unfinished move left neither the original nor its copy";
                QFile::remove(partPath(f.lockedPath));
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
    // An encrypted file without an entry (left by an older version that lost its entry, or by a
    // list put back from before it came) stays reachable under a name of its own; a copy naming
    // an id that another entry has is a copy of that entry's file, and is not listed.
    const Result<QString> locked = m_paths.lockedMediaDir();
    if (!locked.ok())
        return changed;
    const QDir dir(locked.value());
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString path = info.absoluteFilePath();
        if (info.fileName() == kEntriesFile || find(path))
            continue;
        if (info.fileName().endsWith(QStringLiteral(".part"))) {
            // What a crash left of a copy being rewritten.
            QFile::remove(path);
            continue;
        }
        const VaultCipher::Form form = VaultCipher::formOf(path);
        if (form == VaultCipher::Form::Plain)
            continue;
        const QString id = form == VaultCipher::Form::Bound ? VaultCipher::boundId(path) : newId();
        // What a crash left of the entries being written is no locked file.
        if (id == kEntriesId)
            continue;
        if (std::any_of(m_entries.begin(), m_entries.end(), [&](const LockedFile &e) { return e.id == id; })) {
            qCWarning(lcStorage) << "a locked file names another entry's id; not listed";
            continue;
        }
        LockedFile f;
        f.lockedPath = path;
        f.originalName = QStringLiteral("recovered-") + FileNaming::baseNameOf(info.fileName()).left(8);
        f.type = QStringLiteral("document");
        f.movedAt = info.lastModified().toUTC();
        f.id = id;
        f.bound = false;
        m_entries.append(f);
        qCWarning(lcStorage) << "a locked file without an entry is listed as" << f.originalName;
        changed = true;
    }
    return changed;
}

QCoro::Task<Status> PrivateVaultStore::bindCopies(QByteArray key)
{
    QPointer<PrivateVaultStore> self(this);
    // Copied first: the steps below change the list.
    const QList<LockedFile> entries = m_entries;
    for (const LockedFile &f : entries) {
        if (!f.finished || f.bound)
            continue;
        switch (VaultCipher::formOf(f.lockedPath)) {
        case VaultCipher::Form::Bound: {
            // A copy found without its entry (or bound by a run that stopped before it said so)
            // is listed only once it opens: a file made to look like one is not.
            QFuture<Status> checking = QtConcurrent::run(&VaultCipher::verifyFile, f.lockedPath, key, f.id);
            const Status whole = co_await checking;
            if (!self)
                co_return Error{Error::Code::Cancelled, QString()};
            if (!whole.ok()) {
                qCWarning(lcStorage) << "a locked file does not open under its entry; not listed";
                m_entries.removeIf([&](const LockedFile &e) { return e.lockedPath == f.lockedPath; });
                break;
            }
            for (LockedFile &e : m_entries)
                if (e.lockedPath == f.lockedPath)
                    e.bound = true;
            break;
        }
        case VaultCipher::Form::Unbound: {
            // Rewritten beside itself and renamed over: a crash leaves the old copy or the new one.
            QFuture<Status> binding = QtConcurrent::run(&VaultCipher::rebindFile, f.lockedPath, partPath(f.lockedPath), key, f.id);
            const Status bound = co_await binding;
            if (!self)
                co_return Error{Error::Code::Cancelled, QString()};
            if (!bound.ok()) {
                // Changed, cut short or not ours: not listed (the file stays where it is).
                qCWarning(lcStorage) << "a locked file could not be rewritten bound to its entry:" << bound.error().message;
                m_entries.removeIf([&](const LockedFile &e) { return e.lockedPath == f.lockedPath; });
                break;
            }
            QFile::setPermissions(partPath(f.lockedPath), QFile::ReadOwner | QFile::WriteOwner);
            if (std::rename(QFile::encodeName(partPath(f.lockedPath)).constData(), QFile::encodeName(f.lockedPath).constData()) != 0) {
                QFile::remove(partPath(f.lockedPath));
                break;
            }
            for (LockedFile &e : m_entries)
                if (e.lockedPath == f.lockedPath)
                    e.bound = true;
            break;
        }
        case VaultCipher::Form::Plain: {
            // A file an older version kept in the clear: encrypted by the steps of a move, the
            // older entry standing until the clear file is gone. Only a file of the folder itself.
            const QString plain = f.lockedPath;
            const Result<QString> locked = m_paths.lockedMediaDir();
            const QFileInfo info(plain);
            if (!locked.ok() || info.isSymLink() || info.canonicalPath() != QFileInfo(locked.value()).canonicalFilePath()) {
                qCWarning(lcStorage) << "an unencrypted entry outside the locked folder is left as it is";
                break;
            }
            auto locking = lockAway(plain, f.originalName, key, [](const QString &path) { return QFile::remove(path); });
            const Result<QString> moved = co_await locking;
            if (!self)
                co_return Error{Error::Code::Cancelled, QString()};
            if (!moved.ok()) {
                qCWarning(lcStorage) << "a file an older version left in the clear could not be encrypted:"
                                     << moved.error().message;
                break;
            }
            m_entries.removeIf([&](const LockedFile &e) { return e.lockedPath == plain && e.id == f.id; });
            for (LockedFile &e : m_entries)
                if (e.lockedPath == moved.value())
                    e.movedAt = f.movedAt;
            qCInfo(lcStorage) << "encrypted a file an older version kept in the clear";
            break;
        }
        }
    }
    co_return writeEntries();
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
    auto counting = m_secrets.read(countKey());
    const Result<std::optional<QString>> counted = co_await counting;
    if (!self)
        co_return Error{Error::Code::Cancelled, QString()};
    if (!counted.ok())
        co_return counted.error();
    const quint64 recorded = counted.value() ? counted.value()->toULongLong() : 0;
    m_recordedGeneration = std::max(m_recordedGeneration, recorded);
    if (const Status read = readEntries(k.value(), m_recordedGeneration); !read.ok()) {
        qCCritical(lcStorage) << "the locked folder's entries cannot be read:" << read.error().message;
        co_return read;
    }
    if (legacy)
        takeOverLegacyList();
    const bool unbound = m_entriesUnbound;
    const bool ided = assignIds();
    if (reconcile() || legacy || ided || unbound) {
        if (const Status written = writeEntries(); !written.ok())
            co_return written;
    }
    // Only once the entries are safe in the folder do the names leave the preferences.
    if (legacy) {
        m_prefs.remove(kLegacyListPref);
        qCInfo(lcStorage) << "moved the locked folder's entries out of the preferences";
    }
    if (std::any_of(m_entries.begin(), m_entries.end(), [](const LockedFile &f) { return f.finished && !f.bound; })) {
        auto binding = bindCopies(k.value());
        const Status bound = co_await binding;
        if (!self)
            co_return Error{Error::Code::Cancelled, QString()};
        if (!bound.ok())
            co_return bound;
    }
    auto keeping = keepCount();
    co_await keeping;
    if (!self)
        co_return Error{Error::Code::Cancelled, QString()};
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
    // Without a PIN, whoever opened the folder first would set one and see the file.
    auto asking = m_gate.hasPin();
    const Result<bool> pin = co_await asking;
    if (!self)
        co_return Error{Error::Code::Cancelled, QString()};
    if (!pin.ok())
        co_return pin.error();
    if (!pin.value())
        co_return Error{Error::Code::Denied, noPinReason()};
    const Status opened = co_await open();
    if (!self)
        co_return Error{Error::Code::Cancelled, QString()};
    if (!opened.ok())
        co_return opened.error();
    auto keying = key(true);
    const Result<QByteArray> secret = co_await keying;
    if (!self)
        co_return Error{Error::Code::Cancelled, QString()};
    if (!secret.ok())
        co_return secret.error();
    auto locking = lockAway(source.absoluteFilePath(), source.fileName(), secret.value(),
                            [this](const QString &from) { return m_storage.deleteFile(from).ok(); });
    const Result<QString> locked = co_await locking;
    if (!self)
        co_return locked;
    auto keeping = keepCount();
    co_await keeping;
    if (self && locked.ok())
        emit lockedFilesChanged();
    co_return locked;
}

QCoro::Task<Result<bool>> PrivateVaultStore::acceptsMoves()
{
    auto asking = m_gate.hasPin();
    const Result<bool> pin = co_await asking;
    co_return pin;
}

QCoro::Task<Result<QString>> PrivateVaultStore::lockAway(QString from, QString originalName, QByteArray key,
                                                         std::function<bool(const QString &)> remove)
{
    QPointer<PrivateVaultStore> self(this);
    const Result<QString> lockedDir = m_paths.lockedMediaDir();
    if (!lockedDir.ok())
        co_return lockedDir.error();
    const QString target = freeLockedPath(lockedDir.value());
    const QString id = newId();
    // 1. The entry first: whatever happens next, the name is not lost.
    if (const Status recorded = recordEntry(from, originalName, target, id); !recorded.ok())
        co_return recorded.error();
    step(MoveStep::Recorded);

    // 2. The encrypted copy, bound to the entry.
    QFuture<Status> encrypting = QtConcurrent::run(&VaultCipher::encryptFile, from, target, key, id);
    const Status encrypted = co_await encrypting;
    if (!self)
        co_return Error{Error::Code::Cancelled, QString()};
    if (!encrypted.ok()) {
        dropEntry(target);
        co_return encrypted.error();
    }
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    step(MoveStep::Encrypted);

    // 3. The original (a saved file by the storage service's delete road: its list, thumbnails and facts).
    if (!remove(from)) {
        // Still where it was: undo the copy so the file is not in two places.
        dropEntry(target);
        qCWarning(lcStorage) << "could not delete the original of a file being locked";
        co_return Error{Error::Code::Io, QStringLiteral("could not delete the original %1").arg(QFileInfo(from).fileName())};
    }
    step(MoveStep::OriginalDeleted);

    // 4. Done: the entry no longer needs the original's path.
    finishEntry(target);
    step(MoveStep::Finished);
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

Status PrivateVaultStore::recordEntry(const QString &from, const QString &originalName, const QString &target,
                                      const QString &id)
{
    LockedFile entry{target, originalName, typeWord(originalName), QDateTime::currentDateTimeUtc(), from, false, id, false};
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
            f.bound = true;
            f.originalPath.clear();
        }
    }
    if (const Status written = writeEntries(); !written.ok())
        qCWarning(lcStorage) << "the locked folder's entries could not be written:" << written.error().message;
}

QCoro::Task<Status> PrivateVaultStore::decryptTo(LockedFile entry, QString target)
{
    // Only a copy bound to this entry opens: not a file in the clear, not another entry's copy.
    if (!entry.bound || VaultCipher::formOf(entry.lockedPath) != VaultCipher::Form::Bound)
        co_return Error{Error::Code::Corrupt, QStringLiteral("the locked file is not an encrypted copy of its entry")};
    auto keying = key(false);
    const Result<QByteArray> secret = co_await keying;
    if (!secret.ok())
        co_return secret.error();
    const QByteArray k = secret.value();
    QFuture<Status> decrypting = QtConcurrent::run(&VaultCipher::decryptFile, entry.lockedPath, target, k, entry.id);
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
    const QString dir = tempRoot.value() + u'/' + Paths::kLockedViewPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Status made = Paths::ensureDir(dir, true);
    if (!made.ok())
        co_return made.error();
    m_viewDirs.append(dir);
    const QString target = dir + u'/' + FileNaming::clean(entry->originalName).fileName();
    auto decrypting = decryptTo(*entry, target);
    const Status plain = co_await decrypting;
    if (!plain.ok()) {
        QDir(dir).removeRecursively();
        co_return plain.error();
    }
    co_return target;
}

void PrivateVaultStore::dropViewCopies()
{
    for (const QString &dir : std::as_const(m_viewDirs))
        QDir(dir).removeRecursively();
    m_viewDirs.clear();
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
    const QString plain = tempRoot.value() + u'/' + Paths::kRestorePrefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto decrypting = decryptTo(*entry, plain);
    const Status decrypted = co_await decrypting;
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
    auto keeping = keepCount();
    co_await keeping;
    if (self)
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
    // A plain call cannot wait: the count is kept in the background, and the next operation
    // that writes the list waits for it.
    platform::Zone::spawn(keepCount());
    emit lockedFilesChanged();
    return written;
}

} // namespace corvane::storage
