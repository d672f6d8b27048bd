#pragma once

#include "platform/result.h"
#include "storage/asyncturn.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QFileInfo;

namespace corvane::platform {
class Paths;
class PrefsStore;
class SecureStore;
} // namespace corvane::platform

namespace corvane::storage {

class StorageService;

// One file the user moved into the locked folder.
struct LockedFile {
    QString lockedPath;   // the encrypted copy, under <Documents>/LockedMedia, with a random name
    QString originalName; // the name it had in the product's folders; restore saves it under this name
    QString type;         // "image", "video", "audio" or "document"
    QDateTime movedAt;
    // Until the move has finished: where the original was. A crash before the original was
    // deleted leaves it there, and the next start drops the copy instead.
    QString originalPath;
    bool finished = true;
    bool operator==(const LockedFile &) const = default;
};

// The locked folder: the encrypted copies of the files the user locked away, their entries
// (original names, types, dates; kept in the folder itself, encrypted like the files) and the
// moves in and out. The gallery moves files in; the locked-folder screen lists, views, restores
// and deletes once the PIN gate let the user in. The encryption key lives in the secure store and
// is made once, by the first move into an empty folder.
class PrivateVaultStore : public QObject {
    Q_OBJECT
public:
    // The key of the locked files, in the secure store.
    static constexpr QLatin1StringView kKeyKey{"corvane_locked_folder_key_v1"};
    // Where older versions kept the entries, in the clear; taken over and removed when opened.
    static constexpr QLatin1StringView kLegacyListPref{"corvane_locked_files_v1"};
    // The encrypted entries, inside the locked folder.
    static constexpr QLatin1StringView kEntriesFile{".entries.cvlt"};

    // The steps of a move, in order, for tests that stop the process between them.
    enum class MoveStep { Recorded, Encrypted, OriginalDeleted, Finished };

    PrivateVaultStore(const platform::Paths &paths, platform::PrefsStore &prefs, platform::SecureStore &secrets,
                      StorageService &storage, QObject *parent = nullptr);
    ~PrivateVaultStore() override;

    static PrivateVaultStore &instance();
    static void setInstance(PrivateVaultStore *store);

    // Whether anything is locked away (entries, an older list in the preferences, an encrypted
    // file). Start-up opens the folder only then: opening asks the keychain for the key.
    bool hasContent() const;
    bool isOpen() const { return m_opened; }
    // Reads the entries, takes over a list still kept in the preferences, and puts right what a
    // crash left: an unfinished move whose original is still there loses its copy, one whose
    // original is gone is finished; entries without their file go; an encrypted file without an
    // entry is listed under a name of its own. Runs once; calls made meanwhile wait for it. A
    // missing key while encrypted files exist is an error, never a new key.
    QCoro::Task<platform::Status> open();

    // The finished entries, newest first (empty until open()).
    QList<LockedFile> lockedFiles() const;
    QString originalName(const QString &lockedPath) const;

    // Locks a saved file away: records the entry, writes the encrypted copy (mode 0600), then
    // deletes the original through the storage service's delete road and marks the entry
    // finished. Each step waits for the one before; a failure undoes what was done, so a file is
    // always either in the gallery or in the locked folder with its name. Answers the locked path.
    QCoro::Task<platform::Result<QString>> moveToLockedFolder(QString path);
    // Saves the locked file back into the product's folders under its original name, then
    // deletes the locked copy. Answers the restored path.
    QCoro::Task<platform::Result<QString>> restore(QString lockedPath);
    // A readable copy for viewing, in the private temporary root under the original name; the
    // caller deletes it when the folder locks again (start-up sweeps what a crash left).
    QCoro::Task<platform::Result<QString>> openCopy(QString lockedPath);
    // Deletes the locked copy for good.
    platform::Status deletePermanently(const QString &lockedPath);

    void setStepHook(std::function<void(MoveStep)> hook) { m_stepHook = std::move(hook); }

signals:
    void lockedFilesChanged();

private:
    QString entriesPath() const;
    bool hasEncryptedContent() const;
    QCoro::Task<platform::Result<QByteArray>> key(bool create);
    platform::Status readEntries(const QByteArray &key);
    platform::Status writeEntries();
    bool reconcile();
    void takeOverLegacyList();
    void step(MoveStep s) const;
    std::optional<LockedFile> find(const QString &lockedPath) const;
    // The steps of a move into the locked folder.
    QString freeLockedPath(const QString &dir) const;
    platform::Status recordEntry(const QFileInfo &source, const QString &target);
    void dropEntry(const QString &target);
    void finishEntry(const QString &target);
    QCoro::Task<platform::Status> decryptTo(QString lockedPath, QString target);

    const platform::Paths &m_paths;
    platform::PrefsStore &m_prefs;
    platform::SecureStore &m_secrets;
    StorageService &m_storage;
    std::function<void(MoveStep)> m_stepHook;
    QList<LockedFile> m_entries;
    std::optional<QByteArray> m_key;
    AsyncTurn m_keyTurn;
    AsyncTurn m_openTurn;
    bool m_opened = false;
};

} // namespace corvane::storage
