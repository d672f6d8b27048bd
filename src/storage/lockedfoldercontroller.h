#pragma once

#include "platform/required.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace corvane::platform {
class PinGate;
}

namespace corvane::storage {

class KeptPrivateTabs;
class PrivateVaultStore;

// What the locked folder reaches of the browser. The composition root makes it and attaches it to
// the views' engine (storage::attachViews).
struct LockedFolderNeighbours {
    // The private tabs kept behind the folder.
    KeptPrivateTabs &privateTabs;
    // Reopens a kept private tab in a private tab of the browser.
    platform::Required<void(const QString &url)> openPrivateTab;
};

// The state behind the locked-folder screen: its own lock (PIN set-up, unlock, change, lock now)
// through the app's one PIN gate (shared with the app lock: one count of wrong PINs, one pause)
// and, while unlocked, the locked files with restore and permanent delete. Nothing of the folder's
// content is given out while it is locked. Whether a PIN is set up or entered is decided here. The
// views' engine makes it as LockedFolderView.
class LockedFolderController : public QObject {
    Q_OBJECT
    Q_PROPERTY(Stage stage READ stage NOTIFY stageChanged)
    // Each locked file as {path, name, type, movedAt} while unlocked.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY filesChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The private tabs kept behind the folder as {url, title} while unlocked.
    Q_PROPERTY(QVariantList privateTabs READ privateTabs NOTIFY privateTabsChanged)
public:
    enum class Stage { Loading,
                       NeedsPin,
                       Locked,
                       Unlocked };
    Q_ENUM(Stage)

    LockedFolderController(PrivateVaultStore &vault, platform::PinGate &gate, LockedFolderNeighbours neighbours,
                           QObject *parent = nullptr);
    ~LockedFolderController() override;

    Stage stage() const { return m_stage; }
    QStringList files() const;
    QVariantList entries() const;
    QString errorText() const { return m_errorText; }
    QVariantList privateTabs() const;
    bool busy() const { return m_busy; }

    // Finds out whether a PIN exists (NeedsPin or Locked). The screen calls it when shown.
    Q_INVOKABLE void load();
    QCoro::Task<void> loadNow();
    // The PIN form's button: sets the first PIN up (pin and confirmation must match) while no PIN
    // exists, and unlocks with pin otherwise.
    Q_INVOKABLE void submitPin(const QString &pin, const QString &confirmation);
    // Only while no PIN exists: a PIN set up elsewhere in the meantime is never replaced.
    QCoro::Task<bool> setUp(QString pin, QString confirmation);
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
    // Reopens a kept private tab as a private tab once the PIN is entered again.
    Q_INVOKABLE void reopenPrivateTab(const QString &url, const QString &pin);
    QCoro::Task<bool> reopen(QString url, QString pin);
    QCoro::Task<QString> previewCopy(QString lockedPath);

signals:
    void stageChanged();
    void filesChanged();
    void errorTextChanged();
    void busyChanged();
    // A text for the message bar.
    void message(const QString &text);
    void previewReady(const QString &path);
    void privateTabsChanged();
    // The kept tab opened in a private tab; a wrong PIN gives privateTabRefused (errorText says why).
    void privateTabReopened(const QString &url);
    void privateTabRefused();

protected:
    // The view's state; its engine hands it the vault, the vault's PIN gate and the neighbours as it
    // starts it (takeGate, takeVault, takeNeighbours).
    LockedFolderController();
    void takeGate(platform::PinGate &gate);
    void takeNeighbours(LockedFolderNeighbours neighbours);
    void takeVault(PrivateVaultStore &vault);

private:
    void setStage(Stage stage);
    void setError(const QString &text);
    void setBusy(bool busy);
    void dropPreviews();
    QCoro::Task<void> openVault();

    PrivateVaultStore *m_vault = nullptr; // the engine's, from classBegin, for the QML form
    platform::PinGate *m_gate = nullptr;  // the vault's, from classBegin, for the QML form
    std::optional<LockedFolderNeighbours> m_neighbours;
    Stage m_stage = Stage::Loading;
    QString m_errorText;
    bool m_busy = false;
    QStringList m_previews;
};

// The locked-folder screen's LockedFolderController: the engine makes it and hands it the
// StorageStores' vault and the LockedFolderNeighbours attached to it.
class LockedFolderView : public LockedFolderController, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(LockedFolderController)
public:
    LockedFolderView() = default;
    void classBegin() override;
    void componentComplete() override {}
};

} // namespace corvane::storage
