#pragma once

#include "platform/result.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace corvane::platform {
class Clock;
class Paths;
class PrefsStore;
class SecureStore;
} // namespace corvane::platform

namespace corvane::storage {

class StorageService;

// One file the user moved into the locked folder.
struct LockedFile {
    QString lockedPath;   // where the copy lives, under <Documents>/LockedMedia
    QString originalName; // the name it had in the product's folders; restore saves it under this name
    QDateTime movedAt;
    bool operator==(const LockedFile &) const = default;
};

// The locked folder: its PIN (kept in the secure store, never in the preferences), the list of
// locked files and the moves in and out of it. The gallery moves files in, the locked-folder
// screen checks the PIN, lists, restores and deletes.
class PrivateVaultStore : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1StringView kPinKey{"corvane_locked_folder_pin_v2"};
    // Where older versions kept the PIN in the clear; moved into the secure store when read.
    static constexpr QLatin1StringView kLegacyPinPref{"locked_folder_pin"};
    static constexpr QLatin1StringView kLockedFilesPref{"corvane_locked_files_v1"};
    // The locked files' encryption key, in the secure store.
    static constexpr QLatin1StringView kKeyKey{"corvane_locked_folder_key_v1"};
    static constexpr int kPinLength = 4;
    // Wrong PINs in a row before unlocking pauses; each further wrong PIN doubles the pause.
    static constexpr int kFreeAttempts = 5;
    static constexpr qint64 kFirstPauseMs = 30'000;

    PrivateVaultStore(const platform::Paths &paths, platform::PrefsStore &prefs, platform::SecureStore &secrets,
                      StorageService &storage, QObject *parent = nullptr);
    ~PrivateVaultStore() override;

    static PrivateVaultStore &instance();
    static void setInstance(PrivateVaultStore *store);

    // Exactly four digits.
    static bool isValidPin(const QString &pin);

    // The PIN, or nothing when none was set. A PIN still in the legacy preference is written to
    // the secure store and the preference removed. Errors of the secure store reach the caller.
    QCoro::Task<platform::Result<std::optional<QString>>> readPin();
    // Stores the PIN in the secure store (Invalid unless isValidPin) and drops any legacy copy.
    QCoro::Task<platform::Status> writePin(QString pin);

    enum class Check { Correct, Wrong, NoPin, Paused };
    // Compares in constant time. After kFreeAttempts wrong PINs further checks answer Paused until
    // the pause (see retryAfterMs) has passed.
    QCoro::Task<platform::Result<Check>> checkPin(QString pin);
    // Milliseconds until the next check is taken; 0 when it is taken now.
    qint64 retryAfterMs() const;

    QList<LockedFile> lockedFiles() const;

    // Writes an encrypted copy of the file under a new random name into the locked folder (mode
    // 0600), then deletes the original and drops it from the storage service's list. When the
    // original cannot be deleted, the copy is removed again and the move fails: a file that is
    // still in the gallery was not moved. Answers the locked path.
    QCoro::Task<platform::Result<QString>> moveToLockedFolder(QString path);
    // Saves the locked file back into the product's folders under its original name, then
    // deletes the locked copy. Answers the restored path.
    QCoro::Task<platform::Result<QString>> restore(QString lockedPath);
    // A readable copy for viewing, in the private temporary root under the original name; the
    // caller deletes it when the folder locks again.
    QCoro::Task<platform::Result<QString>> openCopy(QString lockedPath);
    // The original name of a locked file ("" when it is not one).
    QString originalName(const QString &lockedPath) const;
    // Deletes the locked copy for good.
    platform::Status deletePermanently(const QString &lockedPath);

    // How originals are deleted (QFile::remove unless a test makes it fail).
    void setFileRemover(std::function<bool(const QString &path)> remover) { m_remove = std::move(remover); }

signals:
    void lockedFilesChanged();

private:
    void saveList(const QList<LockedFile> &files);
    QCoro::Task<platform::Result<QByteArray>> key(bool create);
    QCoro::Task<platform::Status> decryptTo(QString lockedPath, QString target);
    std::optional<LockedFile> find(const QString &lockedPath) const;

    const platform::Paths &m_paths;
    platform::PrefsStore &m_prefs;
    platform::SecureStore &m_secrets;
    StorageService &m_storage;
    std::function<bool(const QString &path)> m_remove;
    int m_wrongInARow = 0;
    qint64 m_pausedUntilMs = 0;
};

} // namespace corvane::storage
