#include "accounts/datatransferservice.h"

#include "accounts/logging.h"
#include "platform/clock.h"
#include "platform/filepicker.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>

#include <stdexcept>

namespace corvane::accounts {

using namespace Qt::StringLiterals;

namespace {

DataTransferService *&installed()
{
    static DataTransferService *service = nullptr;
    return service;
}

// Files picked for an import are read whole; nothing a user exports comes near this.
constexpr qint64 kMaxImportBytes = 64 * 1024 * 1024;

std::optional<QJsonObject> objectOf(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

[[noreturn]] void notBuilt(const char *operation)
{
    qCWarning(lcPersonalData).noquote() << "[DataTransfer]" << operation << "is not available in this build";
    throw std::runtime_error("not available in this build");
}

} // namespace

DataTransferService::DataTransferService(platform::SecureStore &secrets, platform::PrefsStore &prefs, QObject *parent)
    : QObject(parent)
    , m_secrets(secrets)
    , m_prefs(prefs)
{
}

DataTransferService::~DataTransferService()
{
    if (installed() == this)
        installed() = nullptr;
}

DataTransferService *DataTransferService::instance() { return installed(); }

void DataTransferService::setInstance(DataTransferService *service) { installed() = service; }

QCoro::Task<platform::Result<QJsonObject>> DataTransferService::readMap()
{
    const auto text = co_await m_secrets.read(kCredentialsKey.toString());
    if (!text.ok())
        co_return text.error();
    if (!text.value() || text.value()->isEmpty())
        co_return QJsonObject();
    const std::optional<QJsonObject> map = objectOf(*text.value());
    if (!map)
        co_return platform::Error{platform::Error::Code::Corrupt, u"the saved logins are not a JSON object"_s};
    co_return *map;
}

QCoro::Task<platform::Status> DataTransferService::writeMap(QJsonObject map)
{
    const platform::Status written =
        co_await m_secrets.write(kCredentialsKey.toString(), QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact)));
    if (written.ok())
        emit credentialsChanged();
    co_return written;
}

QCoro::Task<platform::Status> DataTransferService::migrateLegacyCredentials()
{
    const QString key = kCredentialsKey.toString();
    const QString legacyText = m_prefs.getString(key).value_or(QString());
    if (legacyText.isEmpty())
        co_return platform::Status();
    const std::optional<QJsonObject> legacy = objectOf(legacyText);
    if (!legacy) {
        qCWarning(lcPersonalData) << "[DataTransfer] the older saved logins cannot be read; left where they are";
        co_return platform::Status();
    }
    QPointer<DataTransferService> self(this);
    storage::AsyncTurn::Held turn = co_await m_turn.acquire();
    if (!self)
        co_return platform::Error{platform::Error::Code::Cancelled, u"closed"_s};
    const auto read = co_await readMap();
    if (!read.ok())
        co_return read.error();
    QJsonObject map = read.value();
    for (auto it = legacy->begin(); it != legacy->end(); ++it) {
        if (it.value().isObject() && !map.contains(it.key()))
            map.insert(it.key(), it.value());
    }
    const platform::Status written = co_await writeMap(map);
    if (!written.ok())
        co_return written;
    m_prefs.remove(key);
    co_return platform::Status();
}

QCoro::Task<QJsonObject> DataTransferService::loadCredentials()
{
    const auto read = co_await readMap();
    if (!read.ok()) {
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] loadCredentials error:" << read.error().message;
        co_return QJsonObject();
    }
    QJsonObject entries;
    const QJsonObject &map = read.value();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.value().isObject())
            entries.insert(it.key(), it.value());
    }
    co_return entries;
}

QCoro::Task<platform::Status> DataTransferService::saveCredential(QString host, QString username, QString password, QString origin)
{
    QPointer<DataTransferService> self(this);
    storage::AsyncTurn::Held turn = co_await m_turn.acquire();
    if (!self)
        co_return platform::Error{platform::Error::Code::Cancelled, u"closed"_s};
    auto read = co_await readMap();
    if (!read.ok())
        co_return read.error();
    QJsonObject map = read.value();
    QJsonObject entry{{u"username"_s, username},
                      {u"password"_s, password},
                      {u"updatedAt"_s, platform::Clock::instance().now().toMSecsSinceEpoch()}};
    if (!origin.isEmpty())
        entry.insert(u"origin"_s, origin);
    map.insert(host, entry);
    co_return co_await writeMap(map);
}

QCoro::Task<> DataTransferService::deleteCredential(QString host)
{
    QPointer<DataTransferService> self(this);
    storage::AsyncTurn::Held turn = co_await m_turn.acquire();
    if (!self)
        co_return;
    auto read = co_await readMap();
    if (!read.ok()) {
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] deleteCredential error:" << read.error().message;
        co_return;
    }
    QJsonObject map = read.value();
    map.remove(host);
    const platform::Status written = co_await writeMap(map);
    if (!written.ok())
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] deleteCredential error:" << written.error().message;
}

QCoro::Task<> DataTransferService::deleteAllCredentials()
{
    QPointer<DataTransferService> self(this);
    storage::AsyncTurn::Held turn = co_await m_turn.acquire();
    if (!self)
        co_return;
    m_prefs.remove(kCredentialsKey.toString());
    const platform::Status removed = co_await m_secrets.remove(kCredentialsKey.toString());
    if (!removed.ok())
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] deleteAllCredentials error:" << removed.error().message;
    else if (self)
        emit credentialsChanged();
}

QCoro::Task<platform::Result<settings::PasswordImportSummary>> DataTransferService::mergeCredentials(QList<ImportedCredential> records)
{
    QPointer<DataTransferService> self(this);
    storage::AsyncTurn::Held turn = co_await m_turn.acquire();
    if (!self)
        co_return platform::Error{platform::Error::Code::Cancelled, u"closed"_s};
    auto read = co_await readMap();
    if (!read.ok())
        co_return read.error();
    QJsonObject map = read.value();
    settings::PasswordImportSummary summary;
    const qint64 now = platform::Clock::instance().now().toMSecsSinceEpoch();
    for (const ImportedCredential &record : records) {
        std::optional<QString> host = PasswordFiles::hostFromUrl(record.url);
        if (!host)
            host = PasswordFiles::hostFromUrl(record.name);
        const QString username = record.username.trimmed();
        if (!host || username.isEmpty() || record.password.isEmpty()) {
            ++summary.skipped;
            continue;
        }
        const QJsonValue existing = map.value(*host);
        const QJsonObject old = existing.toObject();
        if (existing.isObject() && old.value(u"username"_s).toString() == username
            && old.value(u"username"_s).isString() && old.value(u"password"_s).isString()
            && old.value(u"password"_s).toString() == record.password) {
            ++summary.skipped;
            continue;
        }
        if (existing.isUndefined())
            ++summary.added;
        else
            ++summary.updated;
        map.insert(*host, QJsonObject{{u"username"_s, username}, {u"password"_s, record.password}, {u"updatedAt"_s, now}});
    }
    const platform::Status written = co_await writeMap(map);
    if (!written.ok())
        co_return written.error();
    co_return summary;
}

QCoro::Task<bool> DataTransferService::hasSavedPasswords()
{
    const QJsonObject map = co_await loadCredentials();
    co_return !map.isEmpty();
}

QCoro::Task<QString> DataTransferService::exportPasswordsCsv()
{
    const QJsonObject map = co_await loadCredentials();
    co_return PasswordFiles::exportCsv(map);
}

QCoro::Task<QString> DataTransferService::exportPasswordsJson()
{
    const QJsonObject map = co_await loadCredentials();
    co_return PasswordFiles::exportJson(map, platform::Clock::instance().now().toLocalTime());
}

QCoro::Task<settings::PasswordImportSummary> DataTransferService::importPasswords(QString text)
{
    const PasswordFiles::Parsed parsed = PasswordFiles::parsePasswordFile(text);
    if (!parsed.ok())
        throw std::runtime_error(parsed.error().message.toStdString());
    const auto merged = co_await mergeCredentials(parsed.value());
    if (!merged.ok())
        throw std::runtime_error(merged.error().message.toStdString());
    co_return merged.value();
}

bool DataTransferService::hasHistory()
{
    return !m_prefs.getString(u"history"_s).value_or(QString()).isEmpty();
}

QString DataTransferService::exportHistoryJson() { notBuilt("exportHistoryJson"); }
QString DataTransferService::exportHistoryHtml() { notBuilt("exportHistoryHtml"); }
QString DataTransferService::exportSettingsJson() { notBuilt("exportSettingsJson"); }
int DataTransferService::importHistoryJson(const QString &) { notBuilt("importHistoryJson"); }
bool DataTransferService::importSettingsJson(const QString &) { notBuilt("importSettingsJson"); }

QCoro::Task<QByteArray> DataTransferService::buildFullBackupZip()
{
    notBuilt("buildFullBackupZip");
    co_return QByteArray();
}

QCoro::Task<settings::RestoreSummary> DataTransferService::restoreFullBackup(QByteArray)
{
    notBuilt("restoreFullBackup");
    co_return settings::RestoreSummary();
}

QString DataTransferService::dateStamp()
{
    return platform::Clock::instance().now().toLocalTime().date().toString(u"yyyy-MM-dd"_s);
}

QCoro::Task<std::optional<settings::PickedImportFile>> DataTransferService::pickImportFile(QStringList extensions)
{
    const std::optional<QString> path = co_await platform::FilePicker::instance().openFile(QString(), extensions);
    if (!path || path->isEmpty())
        co_return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] pickImportFile error:" << file.errorString();
        co_return std::nullopt;
    }
    if (file.size() > kMaxImportBytes) {
        qCWarning(lcPersonalData) << "[DataTransfer] pickImportFile error: the file is larger than" << kMaxImportBytes << "bytes";
        co_return std::nullopt;
    }
    const QByteArray bytes = file.read(kMaxImportBytes + 1);
    if (bytes.isEmpty() || bytes.size() > kMaxImportBytes)
        co_return std::nullopt;
    co_return settings::PickedImportFile{QFileInfo(*path).fileName(), bytes};
}

QCoro::Task<std::optional<QString>> DataTransferService::saveToDevice(QByteArray, QString)
{
    qCWarning(lcPersonalData) << "[DataTransfer] saveToDevice is not available in this build";
    co_return std::nullopt;
}

QCoro::Task<bool> DataTransferService::shareFile(QByteArray, QString, QString, QRectF)
{
    // No share sheet on this platform: the caller shows "Export failed".
    co_return false;
}

} // namespace corvane::accounts
