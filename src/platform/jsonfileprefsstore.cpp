#include "platform/jsonfileprefsstore.h"

#include "platform/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::platform {

namespace {
constexpr int kFormatVersion = 1;
const QString kTypeKey = QStringLiteral("type");
const QString kValueKey = QStringLiteral("value");
const QString kWipesKey = QStringLiteral("wipes");
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                             | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// The temporary copies a save that never finished leaves beside the file: its name, a dot and the
// six letters or digits QSaveFile adds.
void removeStaleCopies(const QString &path)
{
    const QFileInfo info(path);
    const QRegularExpression stale(QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(info.fileName())));
    const QDir dir = info.absoluteDir();
    const QStringList names = dir.entryList({info.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!stale.match(name).hasMatch())
            continue;
        if (QFile::remove(dir.filePath(name)))
            qCInfo(lcPlatform) << "Removed an unfinished save of the preferences:" << name;
        else
            qCWarning(lcPlatform) << "Cannot remove an unfinished save of the preferences:" << name;
    }
}

QString typeName(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return QStringLiteral("bool");
    case QMetaType::LongLong: return QStringLiteral("int");
    case QMetaType::Double: return QStringLiteral("double");
    case QMetaType::QString: return QStringLiteral("string");
    case QMetaType::QStringList: return QStringLiteral("stringList");
    default: return {};
    }
}

std::optional<QVariant> readEntry(const QJsonValue &entry)
{
    const QJsonObject object = entry.toObject();
    const QString type = object.value(kTypeKey).toString();
    const QJsonValue value = object.value(kValueKey);
    if (type == QLatin1String("bool") && value.isBool())
        return QVariant(value.toBool());
    if (type == QLatin1String("int") && value.isDouble()) {
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return number;
        const double d = value.toDouble();
        if (d == double(qint64(d)))
            return QVariant(qint64(d));
        return std::nullopt;
    }
    if (type == QLatin1String("double") && value.isDouble())
        return QVariant(value.toDouble());
    if (type == QLatin1String("string") && value.isString())
        return QVariant(value.toString());
    if (type == QLatin1String("stringList") && value.isArray()) {
        QStringList list;
        for (const QJsonValue &item : value.toArray()) {
            if (!item.isString())
                return std::nullopt;
            list.append(item.toString());
        }
        return QVariant(list);
    }
    return std::nullopt;
}

Status writeFile(const QString &path, const QByteArray &data)
{
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        return Error{Error::Code::Io, QStringLiteral("Cannot make folder %1").arg(dir)};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error{Error::Code::Io, QStringLiteral("Cannot write %1: %2").arg(path, file.errorString())};
    // The file holds the account's restore code and other personal values: owner-only, set on the
    // temporary file before anything is in it (QSaveFile would otherwise copy an older file's mode).
    if (!file.setPermissions(kOwnerOnly)) {
        file.cancelWriting();
        return Error{Error::Code::Io, QStringLiteral("Cannot restrict %1: %2").arg(path, file.errorString())};
    }
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return Error{Error::Code::Io, QStringLiteral("Cannot write %1: %2").arg(path, file.errorString())};
    }
    if (!file.commit())
        return Error{Error::Code::Io, QStringLiteral("Cannot save %1: %2").arg(path, file.errorString())};
    return {};
}

// Holds the advisory lock on the sidecar file for one save; another process saving the same file
// waits on it. Without a lock file (its folder cannot be made or written) the save goes ahead
// unlocked and reports its own error.
class SaveLock {
public:
    explicit SaveLock(int fd)
        : m_fd(fd)
    {
        if (m_fd < 0)
            return;
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_fd = -1;
                return;
            }
        }
    }
    ~SaveLock()
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_UN);
    }
    SaveLock(const SaveLock &) = delete;
    SaveLock &operator=(const SaveLock &) = delete;

private:
    int m_fd;
};
} // namespace

// What identifies one version of the file: every save renames a new file into place, so a save
// by anyone else changes at least the inode.
struct PrefsFileStamp {
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeSec = 0;
    qint64 mtimeNsec = 0;
    bool operator==(const PrefsFileStamp &) const = default;

    static std::optional<PrefsFileStamp> of(const QString &path)
    {
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return std::nullopt;
        return PrefsFileStamp{quint64(info.st_ino), qint64(info.st_size), qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec)};
    }
};

// Saves snapshots of the store on its own thread. Every snapshot is the whole contents, so only
// the newest one waiting matters; the generation numbers let flush() wait for a given change.
//
// Another process over the same profile (a detached window) keeps its own copy and saves too.
// So the writer remembers which keys this process changed since its last save, and the file as it
// left it. When the file on disk is still that one, the snapshot is written whole; when someone
// else saved meanwhile, the file is read back and only this process's changes are laid over it, so
// neither process undoes the other's. Both steps run under a lock on <file>.lock.
//
// A clear() writes the file whole and counts one more wipe in it. A process that finds the file's
// count past its own holds values read before that wipe: it writes nothing of them, and the store
// takes the file's values (clearedByAnotherProcess) before it saves again.
class PrefsFileWriter : public QThread {
public:
    PrefsFileWriter(QString path, JsonFilePrefsStore *store)
        : m_path(std::move(path))
        , m_store(store)
    {
    }

    ~PrefsFileWriter() override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_stopping = true;
            m_wake.wakeAll();
        }
        wait();
        if (m_lockFd >= 0)
            ::close(m_lockFd);
    }

    // The file as load() found it (none when it was missing), before anything is saved.
    void setLoaded(std::optional<PrefsFileStamp> stamp, qint64 wipes)
    {
        QMutexLocker lock(&m_mutex);
        m_stamp = stamp;
        m_wipes = wipes;
    }

    void setKeysOwnedElsewhere(const QStringList &keys)
    {
        QMutexLocker lock(&m_mutex);
        m_ownedElsewhere = QSet<QString>(keys.begin(), keys.end());
    }

    // On the store's thread, once it holds the file's values after another process's wipe: what
    // it changed before then was read before the wipe and is dropped.
    void adopted()
    {
        QMutexLocker lock(&m_mutex);
        m_dirty.clear();
        m_replace = false;
        m_pending.reset();
        m_lastSnapshot.reset();
        m_lastError.reset();
        m_attempted = m_written = m_submitted;
        m_adopting = false;
        m_done.wakeAll();
    }

    quint64 mergedSaves() const { return m_merges.load(); }

    void submit(const QHash<QString, QVariant> &values, const QString &key, bool wholeReplace)
    {
        QMutexLocker lock(&m_mutex);
        if (wholeReplace) {
            m_replace = true;
            m_dirty.clear();
        } else {
            m_dirty.insert(key);
        }
        m_pending = values;
        ++m_submitted;
        if (!isRunning())
            start();
        m_wake.wakeAll();
    }

    Status flush()
    {
        QMutexLocker lock(&m_mutex);
        // A failed save is retried here, so flush() reports on the current contents.
        if (m_lastError && !m_pending && m_written < m_submitted && m_lastSnapshot) {
            m_pending = m_lastSnapshot;
            ++m_submitted;
            if (!isRunning())
                start();
            m_wake.wakeAll();
        }
        const quint64 target = m_submitted;
        while (m_attempted < target)
            m_done.wait(&m_mutex);
        if (m_written >= target)
            return {};
        return m_lastError.value_or(Error{Error::Code::Io, QStringLiteral("Save failed")});
    }

protected:
    void run() override
    {
        QMutexLocker lock(&m_mutex);
        for (;;) {
            while (!m_pending && !m_stopping)
                m_wake.wait(&m_mutex);
            if (!m_pending)
                return;
            const QHash<QString, QVariant> snapshot = *m_pending;
            const quint64 generation = m_submitted;
            const QSet<QString> dirty = std::exchange(m_dirty, {});
            const bool replace = std::exchange(m_replace, false);
            const QSet<QString> ownedElsewhere = m_ownedElsewhere;
            const bool adopting = m_adopting;
            m_pending.reset();
            lock.unlock();
            // While the store takes the file's values after another's wipe, its changes are of
            // values read before it and are not written.
            const Status status = adopting ? Status{} : save(snapshot, dirty, replace, ownedElsewhere);
            lock.relock();
            // adopted() may have settled later changes meanwhile: the counts never go back.
            m_attempted = std::max(m_attempted, generation);
            if (status) {
                m_written = std::max(m_written, generation);
                m_lastError.reset();
                m_lastSnapshot.reset();
            } else {
                // The changes stay owed: the retry lays them over the file again.
                if (replace) {
                    m_replace = true;
                } else if (!m_replace) {
                    m_dirty.unite(dirty);
                }
                m_lastError = status.error();
                m_lastSnapshot = snapshot;
                const QString message = status.error().message;
                qCCritical(lcPlatform) << "Preferences not saved:" << message;
                QMetaObject::invokeMethod(
                    m_store, [store = m_store, message] { emit store->saveFailed(message); },
                    Qt::QueuedConnection);
            }
            m_done.wakeAll();
        }
    }

private:
    int lockFd()
    {
        if (m_lockFd < 0 && QDir().mkpath(QFileInfo(m_path).absolutePath()))
            m_lockFd = ::open(QFile::encodeName(m_path + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        return m_lockFd;
    }

    // The file on disk, when it is one another process saved and it reads back, with its count
    // of clears.
    std::optional<QHash<QString, QVariant>> readOthers(qint64 &wipes)
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > JsonFilePrefsStore::kMaxFileBytes)
            return std::nullopt;
        const QByteArray data = file.read(JsonFilePrefsStore::kMaxFileBytes + 1);
        if (data.size() > JsonFilePrefsStore::kMaxFileBytes)
            return std::nullopt;
        Result<QHash<QString, QVariant>> parsed = JsonFilePrefsStore::parse(data, nullptr, &wipes);
        if (!parsed)
            return std::nullopt;
        return std::move(*parsed);
    }

    // Runs on the writer thread only; m_stamp and m_wipes are its own once load() is done.
    Status save(const QHash<QString, QVariant> &snapshot, const QSet<QString> &dirty, bool replace,
                const QSet<QString> &ownedElsewhere)
    {
        const SaveLock guard(lockFd());
        const std::optional<PrefsFileStamp> onDisk = PrefsFileStamp::of(m_path);
        const bool savedByOthers = onDisk && onDisk != m_stamp;
        std::optional<QHash<QString, QVariant>> others;
        qint64 wipesOnDisk = m_wipes;
        if (onDisk && (savedByOthers || !ownedElsewhere.isEmpty()))
            others = readOthers(wipesOnDisk);
        if (replace) {
            // A clear is written whole, and counted past any the file has seen.
            m_wipes = std::max(m_wipes, wipesOnDisk) + 1;
            const Status status = writeFile(m_path, JsonFilePrefsStore::serialise(snapshot, m_wipes));
            if (status)
                m_stamp = PrefsFileStamp::of(m_path);
            return status;
        }
        if (savedByOthers && others && wipesOnDisk > m_wipes) {
            qCInfo(lcPlatform) << "Preferences cleared by another window; dropping this window's copies of them";
            m_wipes = wipesOnDisk;
            m_stamp.reset();
            {
                QMutexLocker lock(&m_mutex);
                m_adopting = true;
            }
            QMetaObject::invokeMethod(
                m_store, [store = m_store, values = std::move(*others)] { store->adoptFile(values); }, Qt::QueuedConnection);
            return {};
        }
        QHash<QString, QVariant> data;
        if (savedByOthers && others) {
            data = std::move(*others);
            for (const QString &key : dirty) {
                if (ownedElsewhere.contains(key))
                    continue;
                if (const auto it = snapshot.constFind(key); it != snapshot.constEnd())
                    data.insert(key, *it);
                else
                    data.remove(key);
            }
            if (m_merges.fetch_add(1) == 0)
                qCInfo(lcPlatform) << "Preferences changed by another window; saving only this window's changes over them";
        } else {
            data = snapshot;
            // The file's own values of the keys another process owns, or none.
            for (const QString &key : ownedElsewhere) {
                if (others && others->contains(key))
                    data.insert(key, others->value(key));
                else
                    data.remove(key);
            }
        }
        const Status status = writeFile(m_path, JsonFilePrefsStore::serialise(data, m_wipes));
        // After a merge the file holds more than this process knows, so the next save merges again.
        if (status)
            m_stamp = savedByOthers && others ? std::nullopt : PrefsFileStamp::of(m_path);
        return status;
    }

    const QString m_path;
    JsonFilePrefsStore *const m_store;
    int m_lockFd = -1;
    std::optional<PrefsFileStamp> m_stamp;
    qint64 m_wipes = 0;
    std::atomic<quint64> m_merges{0};
    QSet<QString> m_ownedElsewhere;
    bool m_adopting = false;
    QSet<QString> m_dirty;
    bool m_replace = false;
    QMutex m_mutex;
    QWaitCondition m_wake;
    QWaitCondition m_done;
    std::optional<QHash<QString, QVariant>> m_pending;
    std::optional<QHash<QString, QVariant>> m_lastSnapshot;
    std::optional<Error> m_lastError;
    quint64 m_submitted = 0;
    quint64 m_attempted = 0;
    quint64 m_written = 0;
    bool m_stopping = false;
};

JsonFilePrefsStore::JsonFilePrefsStore(const QString &filePath, QObject *parent)
    : PrefsStore(parent)
    , m_filePath(filePath)
    , m_writer(std::make_unique<PrefsFileWriter>(filePath, this))
{
}

JsonFilePrefsStore::~JsonFilePrefsStore()
{
    const Status status = m_writer->flush();
    if (!status)
        qCCritical(lcPlatform) << "Preferences lost on exit:" << status.error().message;
}

QByteArray JsonFilePrefsStore::serialise(const QHash<QString, QVariant> &values, qint64 wipes)
{
    QJsonObject entries;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const QString type = typeName(*it);
        if (type.isEmpty())
            continue;
        QJsonValue value;
        if (it->typeId() == QMetaType::QStringList)
            value = QJsonArray::fromStringList(it->toStringList());
        else if (it->typeId() == QMetaType::LongLong)
            value = QJsonValue(it->toLongLong());
        else
            value = QJsonValue::fromVariant(*it);
        entries.insert(it.key(), QJsonObject{{kTypeKey, type}, {kValueKey, value}});
    }
    QJsonObject root{{QStringLiteral("version"), kFormatVersion}, {QStringLiteral("values"), entries}};
    if (wipes > 0)
        root.insert(kWipesKey, wipes);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

Result<QHash<QString, QVariant>> JsonFilePrefsStore::parse(const QByteArray &data, QStringList *leftOut, qint64 *wipes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Error{Error::Code::Corrupt, parseError.errorString()};
    const QJsonValue entries = document.object().value(QStringLiteral("values"));
    if (!document.isObject() || !entries.isObject())
        return Error{Error::Code::Corrupt, QStringLiteral("Not a preferences file")};
    if (wipes)
        *wipes = std::max<qint64>(0, document.object().value(kWipesKey).toInteger());
    QHash<QString, QVariant> values;
    const QJsonObject object = entries.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (const std::optional<QVariant> value = readEntry(*it)) {
            if (const qsizetype chars = charsOf(*value); chars > kMaxValueChars) {
                qCCritical(lcPlatform).noquote() << "Preference" << it.key() << "left out:" << chars
                                                 << "characters, past the cap of" << kMaxValueChars;
                if (leftOut)
                    leftOut->append(it.key());
                continue;
            }
            values.insert(it.key(), *value);
        } else
            qCWarning(lcPlatform) << "Skipping unreadable preference" << it.key();
    }
    return values;
}

Status JsonFilePrefsStore::load()
{
    removeStaleCopies(m_filePath);
    QFile file(m_filePath);
    // A file an older version wrote readable by everyone is narrowed before it is read.
    if (file.exists() && (file.permissions() & kOthers) && !file.setPermissions(kOwnerOnly))
        qCWarning(lcPlatform) << "Cannot make the preferences file owner-only:" << file.errorString();
    if (!file.exists()) {
        replaceAll({});
        return {};
    }
    Error error;
    if (file.open(QIODevice::ReadOnly)) {
        // Read to one byte past the cap, however far the file grows meanwhile.
        const QByteArray data = file.size() > kMaxFileBytes ? QByteArray() : file.read(kMaxFileBytes + 1);
        QStringList leftOut;
        qint64 wipes = 0;
        const Result<QHash<QString, QVariant>> parsed = file.size() > kMaxFileBytes || data.size() > kMaxFileBytes
                                                            ? Result<QHash<QString, QVariant>>(Error{Error::Code::Corrupt, QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes)})
                                                            : parse(data, &leftOut, &wipes);
        if (parsed) {
            if (!leftOut.isEmpty()) {
                const QString kept = m_filePath + QStringLiteral(".oversized");
                QFile::remove(kept);
                const bool keptOk = QFile::copy(m_filePath, kept) && QFile::setPermissions(kept, kOwnerOnly);
                qCCritical(lcPlatform).noquote() << "Preferences read without" << leftOut.join(QStringLiteral(", "))
                                                 << (keptOk ? "(the file is kept as .oversized)" : "(could not keep a copy)");
            }
            // The version read here (by the open file, whatever was renamed over it since) is the
            // one this process may write over whole.
            struct stat info {};
            if (::fstat(file.handle(), &info) == 0)
                m_writer->setLoaded(PrefsFileStamp{quint64(info.st_ino), qint64(info.st_size), qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec)}, wipes);
            replaceAll(*parsed);
            return {};
        }
        error = parsed.error();
    } else {
        error = Error{Error::Code::Io, file.errorString()};
    }
    file.close();
    // Keep the damaged file for the user instead of overwriting it with the first change.
    const QString kept = m_filePath + QStringLiteral(".damaged");
    QFile::remove(kept);
    const bool keptOk = QFile::copy(m_filePath, kept) && QFile::setPermissions(kept, kOwnerOnly);
    qCCritical(lcPlatform) << "Preferences file damaged, starting empty:" << error.message
                           << (keptOk ? "(kept as .damaged)" : "(could not keep a copy)");
    replaceAll({});
    error.message = QStringLiteral("%1: %2").arg(QFileInfo(m_filePath).fileName(), error.message);
    return error;
}

Status JsonFilePrefsStore::flush() { return m_writer->flush(); }

quint64 JsonFilePrefsStore::mergedSaves() const { return m_writer->mergedSaves(); }

void JsonFilePrefsStore::setKeysOwnedElsewhere(const QStringList &keys) { m_writer->setKeysOwnedElsewhere(keys); }

void JsonFilePrefsStore::adoptFile(const QHash<QString, QVariant> &values)
{
    replaceAll(values);
    m_writer->adopted();
    emit clearedByAnotherProcess();
}

void JsonFilePrefsStore::noteChange(const QString &key, bool wholeReplace)
{
    m_changedKey = key;
    m_changedWhole = wholeReplace;
}

void JsonFilePrefsStore::persist(const QHash<QString, QVariant> &values)
{
    m_writer->submit(values, m_changedKey, m_changedWhole);
    m_changedKey.clear();
    m_changedWhole = false;
}

} // namespace corvane::platform
