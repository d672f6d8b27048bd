#pragma once

#include "accounts/passwordfiles.h"
#include "accounts/transferfiles.h"
#include "browser/browsinglibrary.h"
#include "platform/canceltoken.h"
#include "platform/result.h"
#include "settings/neighbours.h"
#include "storage/asyncturn.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>

#include <functional>

#include <QCoroTask>

namespace corvane::platform {
class FilePicker;
class ShareSheet;
class PrefsStore;
class SecureStore;
} // namespace corvane::platform

namespace corvane::accounts {

using BookmarkJoin = browser::BrowsingLibrary::BookmarkJoin;

// The user's saved logins and their transfers: one secure-store entry holding the map from site
// host to {username, password, updatedAt[, origin]}, read afresh and rewritten whole by every
// operation. The read-modify-writes take turns, so an import running while a page saves a login
// loses neither. The settings screens reach it as their DataTransfer; the page autofill saves and
// reads logins through it. Passwords are never logged and never written to the preferences.
// It also exports and imports the history, the bookmarks and the settings record (their
// preference keys) and packs all four into one backup archive.
class DataTransferService : public QObject, public settings::DataTransfer {
    Q_OBJECT
public:
    static constexpr QLatin1StringView kCredentialsKey{"browser_saved_credentials_v1"};
    // The largest file an import reads, and the most any member of a backup may inflate to.
    static constexpr qint64 kMaxImportBytes = 64 * 1024 * 1024;
    // The largest settings record an import or a restore stores (compact JSON).
    static constexpr qint64 kMaxSettingsBytes = 1024 * 1024;
    // The most a backup's settings member may inflate to: twice the record, room for the
    // indentation of the file a backup writes, so the member is never inflated and parsed whole
    // only to be refused.
    static constexpr qint64 kMaxSettingsFileBytes = 2 * kMaxSettingsBytes;

    DataTransferService(platform::SecureStore &secrets, platform::PrefsStore &prefs, platform::FilePicker &picker, platform::ShareSheet &sheet,
                        QObject *parent = nullptr);
    ~DataTransferService() override;

    // For tests: called on the worker each time a restore of this service asks, before an entry of
    // its history, whether it was stopped (null: none); a restore started before it is set keeps
    // the watch it had. A test holds it to stop a restore in the middle of that read.
    void setRestoreHistoryEntryWatchForTests(std::function<void()> watch) { m_restoreHistoryEntryWatch = std::move(watch); }

    // Lists a file saved into the user's documents folder among the downloads (file name, kind,
    // path); the composition root points it at the download queue.
    using SavedFileRecorder = std::function<void(const QString &fileName, const QString &kind, const QString &path)>;


    // Moves logins still kept in the clear under the preferences key of the same name into the
    // secure entry (hosts already there keep theirs) and removes the key; start-up runs it.
    QCoro::Task<platform::Status> migrateLegacyCredentials();

    // The check every read of the saved logins passes first (the composition root sets it). Without
    // one nothing is refused.
    void setGate(settings::SensitiveCheck *gate) { m_gate = gate; }

    // The stored entries that are objects, after the gate passed; refused by the gate or an
    // unreadable store, it reads as empty.
    QCoro::Task<QJsonObject> loadCredentials();
    // The one host's stored entry (empty when there is none) without the gate: the page autofill
    // fills only the site's own login, and only into that site's origin.
    QCoro::Task<QJsonObject> credentialForFill(QString host);
    // Replaces the host's entry. origin ("https://host:port") is where the login was typed.
    QCoro::Task<platform::Status> saveCredential(QString host, QString username, QString password, QString origin = {});
    // What a page's sign-in did to the store: saved (the host had no login), nothing (the same login
    // is there already), or nothing yet because the host holds another login, which only the
    // user's yes replaces (saveCredential then).
    enum class PageLogin { Saved,
                           Unchanged,
                           Differs };
    QCoro::Task<platform::Result<PageLogin>> savePageLogin(QString host, QString username, QString password, QString origin);
    QCoro::Task<> deleteCredential(QString host);
    QCoro::Task<> deleteAllCredentials();
    QCoro::Task<platform::Result<settings::PasswordImportSummary>> mergeCredentials(QList<ImportedCredential> records);

    void setSavedFileRecorder(SavedFileRecorder recorder) { m_recordSaved = std::move(recorder); }

    // The stored lists; a missing key or a text that is no list of objects reads as empty.
    QJsonArray loadHistory() const;
    QJsonArray loadBookmarks() const;
    // Appends the links of a bookmark file that are not bookmarked yet, up to the list's cap;
    // answers how many went in and how many were left out (text and fresh empty). The file is
    // read and joined to the list off the UI thread.
    QCoro::Task<BookmarkJoin> importBookmarksHtml(QString html);

    // settings::DataTransfer
    QCoro::Task<bool> hasSavedPasswords() override;
    bool hasHistory() override;
    QCoro::Task<QString> exportPasswordsCsv() override;
    QCoro::Task<QString> exportPasswordsJson() override;
    QString exportHistoryJson() override;
    QString exportHistoryHtml() override;
    QString exportSettingsJson() override;
    QCoro::Task<QByteArray> buildFullBackupZip() override;
    QCoro::Task<settings::PasswordImportSummary> importPasswords(QString text) override;
    QCoro::Task<settings::PasswordImportSummary> importPasswordFile(QString path, settings::PasswordImportControl control) override;
    QCoro::Task<int> importHistoryJson(QString text) override;
    QCoro::Task<bool> importSettingsJson(QString text) override;
    QCoro::Task<settings::RestoreSummary> restoreFullBackup(QByteArray bytes, platform::CancelToken stop) override;
    QString dateStamp() override;
    QCoro::Task<std::optional<settings::PickedImportFile>> pickImportFile(QStringList extensions, platform::CancelToken stop) override;
    QCoro::Task<std::optional<QString>> pickImportPath(QStringList extensions) override;
    QCoro::Task<std::optional<QString>> saveToDevice(QByteArray bytes, QString fileName) override;
    QCoro::Task<bool> shareFile(QByteArray bytes, QString fileName, QString mediaType, QRectF anchor) override;

    // "Delete all data" took the stored logins: whoever shows them drops what it holds, asking the
    // gate nothing (its registered drop).
    void dropShownCredentials() { emit credentialsDropped(); }

signals:
    // The stored logins changed (saved, deleted, imported).
    void credentialsChanged();
    void credentialsDropped();

private:
    // A password file as read merged into the stored logins; a file that did not read, or a merge
    // that failed, throws its message.
    QCoro::Task<settings::PasswordImportSummary> importParsed(PasswordFiles::Parsed parsed);
    QCoro::Task<platform::Result<QJsonObject>> readMap();
    QCoro::Task<platform::Status> writeMap(QJsonObject map);

    QJsonArray loadList(const QString &key, const char *what) const;
    // What the imports and the restore write once their files were read off the UI thread.
    int applyHistory(const TransferFiles::HistoryFile &file);
    // Stores a join made on a worker against storedText; made again there when the list changed
    // meanwhile. Throws when the service went.
    QCoro::Task<BookmarkJoin> storeBookmarks(QString storedText, BookmarkJoin join);
    QString storedBookmarksText() const;
    bool applySettings(const QString &record);
    QCoro::Task<QJsonObject> readEntries();

    platform::SecureStore &m_secrets;
    platform::PrefsStore &m_prefs;
    platform::FilePicker &m_picker;
    platform::ShareSheet &m_sheet;
    storage::AsyncTurn m_turn;
    SavedFileRecorder m_recordSaved;
    settings::SensitiveCheck *m_gate = nullptr;
    // The reads of imported files in progress; they hand back nothing once the service is gone.
    platform::CancelToken m_closed;
    std::function<void()> m_restoreHistoryEntryWatch;
};

} // namespace corvane::accounts
