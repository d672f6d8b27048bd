#include "settingsui/datatransferflows.h"

#include "i18n/catalogregistry.h"
#include "platform/zone.h"
#include "settings/browserprefs.h"
#include "settings/logging.h"
#include "settings/neighbours.h"
#include "settingsui/settingskit.h"

#include <QPointer>

#include <QCoroSignal>

namespace corvane::settingsui {

using settings::BrowserPrefs;
using settings::DataTransfer;
using settings::PasswordImportSummary;
using settings::PickedImportFile;
using settings::RestoreSummary;
using settings::SensitiveCheck;
using settings::SettingsNeighbours;

namespace {

QString dtText(const char *key, const i18n::Params &params = {})
{
    return i18n::catalogText(QStringLiteral("data_transfer"), QString::fromLatin1(key), params);
}

QVariantMap format(const char *id, const char *key)
{
    return {{QStringLiteral("id"), QString::fromLatin1(id)}, {QStringLiteral("text"), dtText(key)}};
}

} // namespace

DataTransferFlows::DataTransferFlows(QObject *parent)
    : DataTransferFlows(SettingsNeighbours::current().dataTransfer, SettingsNeighbours::current().sensitiveCheck, parent)
{
}

DataTransferFlows::DataTransferFlows(DataTransfer *transfer, SensitiveCheck *check, QObject *parent)
    : QObject(parent)
    , m_transfer(transfer)
    , m_check(check)
{
}

DataTransferFlows::~DataTransferFlows()
{
    m_reads.cancel();
    m_restore.cancel();
}

void DataTransferFlows::exportPasswords() { platform::Zone::spawn(exportPasswordsFlow()); }
void DataTransferFlows::importPasswords() { platform::Zone::spawn(importPasswordsFlow()); }
void DataTransferFlows::exportHistory() { platform::Zone::spawn(exportHistoryFlow()); }
void DataTransferFlows::importHistory() { platform::Zone::spawn(importHistoryFlow()); }
void DataTransferFlows::exportSettings() { platform::Zone::spawn(exportSettingsFlow()); }
void DataTransferFlows::importSettings() { platform::Zone::spawn(importSettingsFlow()); }
void DataTransferFlows::createBackup() { platform::Zone::spawn(createBackupFlow()); }
void DataTransferFlows::restoreBackup() { platform::Zone::spawn(restoreBackupFlow()); }

void DataTransferFlows::message(const QString &text)
{
    SettingsKit::snack(text);
    emit messageShown(text);
}

void DataTransferFlows::message(const char *key) { message(dtText(key)); }

QCoro::Task<std::optional<PickedImportFile>> DataTransferFlows::pickFile(QStringList extensions)
{
    QPointer<DataTransferFlows> self(this);
    // One picked file is read at a time: a new choice gives up the one still being read (a pipe that
    // never ends), so that a screen holds at most one worker.
    m_reads.cancel();
    m_reads = platform::CancelToken();
    auto picking = m_transfer->pickImportFile(extensions, m_reads);
    std::optional<PickedImportFile> file = co_await std::move(picking);
    if (!self || !file)
        co_return std::nullopt;
    if (file->tooLarge || file->unreadable) {
        message(file->tooLarge ? "dt_file_too_large" : "dt_import_failed");
        co_return std::nullopt;
    }
    co_return file;
}

QCoro::Task<bool> DataTransferFlows::passCheck()
{
    if (!m_check)
        co_return false;
    co_return co_await m_check->authenticate(dtText("dt_auth_reason"));
}

QCoro::Task<QString> DataTransferFlows::chooseFormat(QVariantList choices, bool warning)
{
    auto answer = qCoro(this, &DataTransferFlows::formatAnswered);
    emit formatRequested(choices, warning);
    co_return co_await answer;
}

QCoro::Task<> DataTransferFlows::deliver(QByteArray bytes, QString fileName, QString mediaType, bool passwordWarning)
{
    QPointer<DataTransferFlows> self(this);
    auto answer = qCoro(this, &DataTransferFlows::deliveryAnswered);
    emit deliveryRequested(fileName, passwordWarning);
    const QString action = co_await answer;
    // The chosen action finishes even when the page has gone; only its message needs the page.
    DataTransfer *transfer = m_transfer;
    if (action == QLatin1StringView("save")) {
        const std::optional<QString> path = co_await transfer->saveToDevice(bytes, fileName);
        if (!self)
            co_return;
        if (path)
            message(dtText("dt_saved_to", {{QStringLiteral("path"), *path}}));
        else
            message("dt_export_failed");
    } else if (action == QLatin1StringView("share")) {
        const bool shared = co_await transfer->shareFile(bytes, fileName, mediaType, QRectF());
        if (!shared && self)
            message("dt_export_failed");
    }
}

QCoro::Task<> DataTransferFlows::exportPasswordsFlow()
{
    QPointer<DataTransferFlows> self(this);
    if (!m_transfer || !co_await passCheck() || !self)
        co_return;
    DataTransfer *transfer = m_transfer;
    const bool any = co_await transfer->hasSavedPasswords();
    if (!self)
        co_return;
    if (!any) {
        message("dt_nothing_to_export");
        co_return;
    }
    const QVariantList formats{format("csv", "dt_format_csv"), format("json", "dt_format_json")};
    const QString id = co_await chooseFormat(formats, true);
    if (!self || id.isEmpty())
        co_return;
    try {
        const QString text = id == QLatin1StringView("csv") ? co_await transfer->exportPasswordsCsv()
                                                            : co_await transfer->exportPasswordsJson();
        if (!self)
            co_return;
        const QString name = QStringLiteral("corvane_passwords_") + m_transfer->dateStamp() + u'.' + id;
        co_await deliver(text.toUtf8(), name,
                         id == QLatin1StringView("csv") ? QStringLiteral("text/csv") : QStringLiteral("application/json"));
    } catch (const std::exception &error) {
        qCWarning(lcSettings) << "password export failed:" << error.what();
        if (self)
            message("dt_export_failed");
    }
}

QCoro::Task<> DataTransferFlows::importPasswordsFlow()
{
    QPointer<DataTransferFlows> self(this);
    if (!m_transfer || !co_await passCheck() || !self)
        co_return;
    const QStringList extensions{QStringLiteral("csv"), QStringLiteral("json"), QStringLiteral("txt")};
    if (importing())
        co_return;
    const std::optional<QString> path = co_await m_transfer->pickImportPath(extensions);
    if (!self || !path || importing())
        co_return;
    // The file is read off the UI thread; the page shows how far and can give it up.
    const auto cancel = std::make_shared<std::atomic_bool>(false);
    m_importCancel = cancel;
    m_importProgress = 0;
    emit importChanged();
    settings::PasswordImportControl control;
    control.cancelled = cancel;
    control.progress = [self, cancel](double fraction) {
        if (self && self->m_importCancel == cancel)
            self->setImportProgress(fraction);
    };
    std::optional<PasswordImportSummary> summary;
    try {
        DataTransfer *transfer = m_transfer;
        summary = co_await transfer->importPasswordFile(*path, control);
    } catch (const std::exception &error) {
        qCWarning(lcSettings) << "password import failed:" << error.what();
    }
    if (!self)
        co_return;
    if (m_importCancel == cancel) {
        m_importCancel.reset();
        emit importChanged();
    }
    // The file's own problems are told as the other imports tell them.
    if (!summary || summary->unreadable)
        message("dt_import_failed");
    else if (summary->tooLarge)
        message("dt_file_too_large");
    else if (summary->cancelled)
        message("dt_import_cancelled");
    else
        message(dtText("dt_import_result", {{QStringLiteral("added"), QString::number(summary->added)},
                                            {QStringLiteral("updated"), QString::number(summary->updated)},
                                            {QStringLiteral("skipped"), QString::number(summary->skipped)}}));
}

void DataTransferFlows::cancelImport()
{
    if (m_importCancel)
        m_importCancel->store(true);
}

void DataTransferFlows::setImportProgress(double fraction)
{
    if (qFuzzyCompare(fraction + 1, m_importProgress + 1))
        return;
    m_importProgress = fraction;
    emit importChanged();
}

QCoro::Task<> DataTransferFlows::exportHistoryFlow()
{
    QPointer<DataTransferFlows> self(this);
    if (!m_transfer)
        co_return;
    if (!m_transfer->hasHistory()) {
        message("dt_nothing_to_export");
        co_return;
    }
    const QVariantList formats{format("json", "dt_format_json"), format("html", "dt_format_html")};
    const QString id = co_await chooseFormat(formats, false);
    if (!self || id.isEmpty())
        co_return;
    try {
        const bool json = id == QLatin1StringView("json");
        const QString text = json ? m_transfer->exportHistoryJson() : m_transfer->exportHistoryHtml();
        const QString name = QStringLiteral("corvane_history_") + m_transfer->dateStamp() + u'.' + id;
        co_await deliver(text.toUtf8(), name, json ? QStringLiteral("application/json") : QStringLiteral("text/html"));
    } catch (const std::exception &error) {
        qCWarning(lcSettings) << "history export failed:" << error.what();
        if (self)
            message("dt_export_failed");
    }
}

QCoro::Task<> DataTransferFlows::importHistoryFlow()
{
    QPointer<DataTransferFlows> self(this);
    if (!m_transfer)
        co_return;
    const QStringList extensions{QStringLiteral("json"), QStringLiteral("txt")};
    const auto file = co_await pickFile(extensions);
    if (!self || !file)
        co_return;
    try {
        DataTransfer *transfer = m_transfer;
        QCoro::Task<int> importing = transfer->importHistoryJson(file->asText());
        const int added = co_await std::move(importing);
        if (!self)
            co_return;
        message(dtText("dt_history_imported", {{QStringLiteral("n"), QString::number(added)}}));
    } catch (const std::exception &error) {
        qCWarning(lcSettings) << "history import failed:" << error.what();
        if (self)
            message("dt_import_failed");
    }
}

QCoro::Task<> DataTransferFlows::exportSettingsFlow()
{
    QPointer<DataTransferFlows> self(this);
    if (!m_transfer)
        co_return;
    try {
        const QString text = m_transfer->exportSettingsJson();
        const QString name = QStringLiteral("corvane_settings_") + m_transfer->dateStamp() + QStringLiteral(".json");
        co_await deliver(text.toUtf8(), name, QStringLiteral("application/json"));
    } catch (const std::exception &error) {
        qCWarning(lcSettings) << "settings export failed:" << error.what();
        if (self)
            message("dt_export_failed");
    }
}

QCoro::Task<> DataTransferFlows::importSettingsFlow()
{
    QPointer<DataTransferFlows> self(this);
    if (!m_transfer)
        co_return;
    const QStringList extensions{QStringLiteral("json"), QStringLiteral("txt")};
    const auto file = co_await pickFile(extensions);
    if (!self || !file)
        co_return;
    try {
        DataTransfer *transfer = m_transfer;
        QCoro::Task<bool> importing = transfer->importSettingsJson(file->asText());
        const bool imported = co_await std::move(importing);
        if (!self)
            co_return;
        if (!imported) {
            message("dt_import_failed");
            co_return;
        }
        // The running record takes the imported values at once, so that the next change made on a
        // screen does not write the old ones back over the import.
        BrowserPrefs::instance().initialize();
        message("dt_settings_imported");
    } catch (const std::exception &error) {
        qCWarning(lcSettings) << "settings import failed:" << error.what();
        if (self)
            message("dt_import_failed");
    }
}

QCoro::Task<> DataTransferFlows::createBackupFlow()
{
    QPointer<DataTransferFlows> self(this);
    if (!m_transfer || !co_await passCheck() || !self)
        co_return;
    try {
        DataTransfer *transfer = m_transfer;
        const QByteArray zip = co_await transfer->buildFullBackupZip();
        if (!self)
            co_return;
        // A backup holds the saved logins in plain text, as their export does: the same warning
        // stands above the choice where it goes.
        const bool withPasswords = co_await transfer->hasSavedPasswords();
        if (!self)
            co_return;
        const QString name = QStringLiteral("corvane_backup_") + m_transfer->dateStamp() + QStringLiteral(".zip");
        co_await deliver(zip, name, QStringLiteral("application/zip"), withPasswords);
    } catch (const std::exception &error) {
        qCWarning(lcSettings) << "backup failed:" << error.what();
        if (self)
            message("dt_export_failed");
    }
}

QString DataTransferFlows::restoredParts(const RestoreSummary &summary)
{
    QStringList parts;
    if (summary.passwords)
        parts << dtText("dt_passwords_header");
    if (summary.historyRestored)
        parts << dtText("dt_history_header");
    if (summary.bookmarksRestored)
        parts << i18n::catalogText(QStringLiteral("bookmark"), QStringLiteral("bm_title"));
    if (summary.settingsRestored)
        parts << dtText("dt_settings_header");
    return parts.join(QStringLiteral(", "));
}

QCoro::Task<> DataTransferFlows::restoreBackupFlow()
{
    QPointer<DataTransferFlows> self(this);
    if (!m_transfer || restoring() || !co_await passCheck() || !self)
        co_return;
    const QStringList extensions{QStringLiteral("zip")};
    const auto file = co_await pickFile(extensions);
    if (!self || !file)
        co_return;
    auto answer = qCoro(this, &DataTransferFlows::restoreAnswered);
    emit restoreConfirmRequested();
    const bool confirmed = co_await answer;
    if (!self || !confirmed || m_restoring)
        co_return;
    // The page shows the restore running and can stop it; leaving the page stops it too.
    const platform::CancelToken stop;
    m_restore = stop;
    m_restoring = true;
    emit restoringChanged();
    const auto finished = [self] {
        if (self && self->m_restoring) {
            self->m_restoring = false;
            emit self->restoringChanged();
        }
    };
    try {
        DataTransfer *transfer = m_transfer;
        QCoro::Task<RestoreSummary> restoring = transfer->restoreFullBackup(file->bytes, stop);
        const RestoreSummary summary = co_await std::move(restoring);
        finished();
        if (!self)
            co_return;
        const QString parts = restoredParts(summary);
        if (summary.settingsRestored)
            BrowserPrefs::instance().initialize();
        if (summary.cancelled) {
            if (parts.isEmpty())
                message("dt_import_cancelled");
            else
                message(dtText("dt_restore_cancelled", {{QStringLiteral("parts"), parts}}));
            co_return;
        }
        if (parts.isEmpty()) {
            message("dt_import_failed");
            co_return;
        }
        message(dtText("dt_backup_restored", {{QStringLiteral("parts"), parts}}));
        if (summary.bookmarksLeftOut > 0)
            message(dtText("dt_bookmarks_left_out", {{QStringLiteral("count"), QString::number(summary.bookmarksLeftOut)}}));
        if (summary.settingsRestored)
            message("dt_settings_imported");
    } catch (const std::exception &error) {
        finished();
        qCWarning(lcSettings) << "restore failed:" << error.what();
        if (self)
            message("dt_import_failed");
    }
}

void DataTransferFlows::cancelRestore()
{
    if (m_restoring)
        m_restore.cancel();
}

} // namespace corvane::settingsui
