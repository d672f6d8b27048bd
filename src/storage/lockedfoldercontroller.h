#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace corvane::storage {

class PrivateVaultStore;

// The state behind the locked-folder screen: its own lock (PIN set-up, unlock, change, lock now)
// and, while unlocked, the locked files with restore and permanent delete. Nothing of the folder's
// content is given out while it is locked.
class LockedFolderController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Stage stage READ stage NOTIFY stageChanged)
    // Each locked file as {path, name} while unlocked.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY filesChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    enum class Stage { Loading, NeedsPin, Locked, Unlocked };
    Q_ENUM(Stage)

    explicit LockedFolderController(QObject *parent = nullptr);
    explicit LockedFolderController(PrivateVaultStore &vault, QObject *parent = nullptr);
    ~LockedFolderController() override;

    Stage stage() const { return m_stage; }
    QStringList files() const;
    QVariantList entries() const;
    QString errorText() const { return m_errorText; }
    bool busy() const { return m_busy; }

    // Finds out whether a PIN exists (NeedsPin or Locked). The screen calls it when shown.
    Q_INVOKABLE void load();
    QCoro::Task<void> loadNow();
    // The set-up dialog's two entries; they must match.
    Q_INVOKABLE void setUpPin(const QString &pin, const QString &confirmation);
    QCoro::Task<bool> setUp(QString pin, QString confirmation);
    Q_INVOKABLE void unlock(const QString &pin);
    QCoro::Task<bool> unlockWith(QString pin);
    // Checks the current PIN first; the new one must be entered twice.
    Q_INVOKABLE void changePin(const QString &current, const QString &newPin, const QString &confirmation);
    QCoro::Task<bool> change(QString current, QString newPin, QString confirmation);
    Q_INVOKABLE void lock();
    Q_INVOKABLE void restore(const QStringList &lockedPaths);
    QCoro::Task<int> restoreFiles(QStringList lockedPaths);
    Q_INVOKABLE int deletePermanently(const QStringList &lockedPaths);
    // Decrypts a copy for viewing; previewReady(path) hands it to the view. Copies are deleted
    // when the folder locks again.
    Q_INVOKABLE void preview(const QString &lockedPath);
    QCoro::Task<QString> previewCopy(QString lockedPath);

signals:
    void stageChanged();
    void filesChanged();
    void errorTextChanged();
    void busyChanged();
    // A text for the message bar.
    void message(const QString &text);
    void previewReady(const QString &path);

private:
    void setStage(Stage stage);
    void setError(const QString &text);
    void setBusy(bool busy);
    void dropPreviews();

    PrivateVaultStore &m_vault;
    Stage m_stage = Stage::Loading;
    QString m_errorText;
    bool m_busy = false;
    QStringList m_previews;
};

} // namespace corvane::storage
