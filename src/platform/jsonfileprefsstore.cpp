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
#include <QThread>
#include <QWaitCondition>

#include <optional>

namespace corvane::platform {

namespace {
constexpr int kFormatVersion = 1;
const QString kTypeKey = QStringLiteral("type");
const QString kValueKey = QStringLiteral("value");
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
} // namespace

// Saves snapshots of the store on its own thread. Every snapshot is the whole contents, so only
// the newest one waiting matters; the generation numbers let flush() wait for a given change.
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
    }

    void submit(const QHash<QString, QVariant> &values)
    {
        QMutexLocker lock(&m_mutex);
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
            m_pending.reset();
            lock.unlock();
            const Status status = writeFile(m_path, JsonFilePrefsStore::serialise(snapshot));
            lock.relock();
            m_attempted = generation;
            if (status) {
                m_written = generation;
                m_lastError.reset();
                m_lastSnapshot.reset();
            } else {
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
    const QString m_path;
    JsonFilePrefsStore *const m_store;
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

QByteArray JsonFilePrefsStore::serialise(const QHash<QString, QVariant> &values)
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
    const QJsonObject root{{QStringLiteral("version"), kFormatVersion}, {QStringLiteral("values"), entries}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

Result<QHash<QString, QVariant>> JsonFilePrefsStore::parse(const QByteArray &data, QStringList *leftOut)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Error{Error::Code::Corrupt, parseError.errorString()};
    const QJsonValue entries = document.object().value(QStringLiteral("values"));
    if (!document.isObject() || !entries.isObject())
        return Error{Error::Code::Corrupt, QStringLiteral("Not a preferences file")};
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
        const Result<QHash<QString, QVariant>> parsed = file.size() > kMaxFileBytes || data.size() > kMaxFileBytes
                                                            ? Result<QHash<QString, QVariant>>(Error{Error::Code::Corrupt, QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes)})
                                                            : parse(data, &leftOut);
        if (parsed) {
            if (!leftOut.isEmpty()) {
                const QString kept = m_filePath + QStringLiteral(".oversized");
                QFile::remove(kept);
                const bool keptOk = QFile::copy(m_filePath, kept) && QFile::setPermissions(kept, kOwnerOnly);
                qCCritical(lcPlatform).noquote() << "Preferences read without" << leftOut.join(QStringLiteral(", "))
                                                 << (keptOk ? "(the file is kept as .oversized)" : "(could not keep a copy)");
            }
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

void JsonFilePrefsStore::persist(const QHash<QString, QVariant> &values) { m_writer->submit(values); }

} // namespace corvane::platform
