#pragma once

#include "platform/canceltoken.h"

#include <QByteArray>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <atomic>
#include <memory>
#include <optional>

namespace corvane::settings {
class DataTransfer;
struct PickedImportFile;
class SensitiveCheck;
struct RestoreSummary;
}

namespace corvane::settingsui {

// The eight flows behind the backup rows (and the passwords page's export and import): the PIN
// check, the format dialog, the file choice, the delivery sheet, the confirmation and every result
// message. The dialogs are the page's: a flow asks with a ...Requested signal and waits for the
// page's answer. A flow whose page has gone stops silently after its wait.
class DataTransferFlows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A password file being read, and how far (0 to 1); cancelImport gives it up.
    Q_PROPERTY(bool importing READ importing NOTIFY importChanged)
    Q_PROPERTY(double importProgress READ importProgress NOTIFY importChanged)
    // A confirmed backup restore running; cancelRestore stops it.
    Q_PROPERTY(bool restoring READ restoring NOTIFY restoringChanged)
public:
    explicit DataTransferFlows(QObject *parent = nullptr);
    DataTransferFlows(settings::DataTransfer *transfer, settings::SensitiveCheck *check, QObject *parent = nullptr);
    // A picked file still being read is given up, and its worker ends; a restore stops as its
    // cancel stops it.
    ~DataTransferFlows() override;

    Q_INVOKABLE void exportPasswords();
    Q_INVOKABLE void importPasswords();
    Q_INVOKABLE void exportHistory();
    Q_INVOKABLE void importHistory();
    Q_INVOKABLE void exportSettings();
    Q_INVOKABLE void importSettings();
    Q_INVOKABLE void createBackup();
    Q_INVOKABLE void restoreBackup();
    Q_INVOKABLE void cancelImport();
    // Stops the restore in progress: the members still being read are given up, and no part not
    // yet applied is; the user is told what came back before it stopped.
    Q_INVOKABLE void cancelRestore();
    bool importing() const { return bool(m_importCancel); }
    bool restoring() const { return m_restoring; }
    double importProgress() const { return m_importProgress; }

    QCoro::Task<> exportPasswordsFlow();
    QCoro::Task<> importPasswordsFlow();
    QCoro::Task<> exportHistoryFlow();
    QCoro::Task<> importHistoryFlow();
    QCoro::Task<> exportSettingsFlow();
    QCoro::Task<> importSettingsFlow();
    QCoro::Task<> createBackupFlow();
    QCoro::Task<> restoreBackupFlow();

    // The page's answers: a format id ("" cancelled), a delivery action ("save", "share", ""
    // closed) and the restore confirmation.
    Q_INVOKABLE void answerFormat(const QString &formatId) { emit formatAnswered(formatId); }
    Q_INVOKABLE void answerDelivery(const QString &action) { emit deliveryAnswered(action); }
    Q_INVOKABLE void answerRestore(bool confirmed) { emit restoreAnswered(confirmed); }

    // "Backup restored: History, Bookmarks" and the like; empty when nothing came back.
    static QString restoredParts(const settings::RestoreSummary &summary);

signals:
    // {id, text} per choice.
    void formatRequested(const QVariantList &choices, bool showPasswordWarning);
    // showPasswordWarning: the file holds passwords in plain text (a backup of saved logins).
    void deliveryRequested(const QString &fileName, bool showPasswordWarning);
    void restoreConfirmRequested();
    void formatAnswered(const QString &formatId);
    void deliveryAnswered(const QString &action);
    void restoreAnswered(bool confirmed);
    // A result message was shown (for tests and the page).
    void messageShown(const QString &text);
    void importChanged();
    void restoringChanged();

private:
    QCoro::Task<bool> passCheck();
    QCoro::Task<QString> chooseFormat(QVariantList choices, bool warning);
    QCoro::Task<> deliver(QByteArray bytes, QString fileName, QString mediaType, bool passwordWarning = false);
    // The file the user chose, read off the UI thread under m_reads; none when the choice was given
    // up, the flows went or another file was picked meanwhile, or the file passed the import limit
    // or did not read (the user is told so).
    QCoro::Task<std::optional<settings::PickedImportFile>> pickFile(QStringList extensions);
    void message(const QString &text);
    void message(const char *key);

    void setImportProgress(double fraction);

    settings::DataTransfer *m_transfer;
    settings::SensitiveCheck *m_check;
    std::shared_ptr<std::atomic_bool> m_importCancel; // set while a password file is read
    platform::CancelToken m_reads;                    // the picked files being read
    platform::CancelToken m_restore;                  // the restore in progress
    bool m_restoring = false;
    double m_importProgress = 0;
};

} // namespace corvane::settingsui
