#pragma once

#include "platform/result.h"
#include "storage/asyncturn.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QFileInfo;

namespace corvane::platform {
class Paths;
class PinGate;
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
    // The id its encrypted copy is bound to (the copy names it and is authenticated with it).
    QString id;
    // Whether the copy is known to be bound: an unbound copy is then refused, never rebound.
    bool bound = false;
    bool operator==(const LockedFile &) const = default;
};

// The locked folder: the encrypted copies of the files the user locked away, their entries
// (original names, types, dates; kept in the folder itself, encrypted like the files) and the
// moves in and out. The gallery moves files in; the locked-folder screen lists, views, restores
// and deletes once the PIN gate let the user in. The encryption key lives in the secure store and
// is made once, by the first move into an empty folder. Nothing moves in while no PIN exists:
// whoever set the first one up would see it all.
class PrivateVaultStore : public QObject {
    Q_OBJECT
public:
    // The key of the locked files, in the secure store.
    static constexpr QLatin1StringView kKeyKey{"corvane_locked_folder_key_v1"};
    // Where older versions kept the entries, in the clear; taken over and removed when opened.
    static constexpr QLatin1StringView kLegacyListPref{"corvane_locked_files_v1"};
    // The encrypted entries, inside the locked folder, bound to an id of their own.
    static constexpr QLatin1StringView kEntriesFile{".entries.cvlt"};
    static constexpr QLatin1StringView kEntriesId{".entries"};
    // How many times the entries were written, in the secure store beside the key, one record per
    // folder (this prefix and the folder's tag): a list that counts fewer writes is an older one
    // put back, and a list written for another folder counts none; both are refused.
    static constexpr QLatin1StringView kGenerationKey{"corvane_locked_folder_entries_generation_v1"};

    // The steps of a move, in order, for tests that stop the process between them.
    enum class MoveStep { Recorded,
                          Encrypted,
                          OriginalDeleted,
                          Finished };

    PrivateVaultStore(const platform::Paths &paths, platform::PrefsStore &prefs, platform::SecureStore &secrets,
                      platform::PinGate &gate, StorageService &storage, QObject *parent = nullptr);
    ~PrivateVaultStore() override;

    // The PIN gate in front of this folder.
    platform::PinGate &gate() const { return m_gate; }

    // Whether anything is locked away (entries, an older list in the preferences, an encrypted
    // file). Start-up opens the folder only then: opening asks the keychain for the key.
    bool hasContent() const;
    bool isOpen() const { return m_opened; }
    // Reads the entries, takes over a list still kept in the preferences, and puts right what a
    // crash left: an unfinished move whose original is still there loses its copy, one whose
    // original is gone is finished; entries without their file go; an encrypted file without an
    // entry is listed under a name of its own unless its id is another entry's (a copy of it).
    // Copies an older version wrote unbound are rewritten bound to their entries, and files it
    // kept in the clear are encrypted by the steps of a move. Runs once; calls made meanwhile
    // wait for it. A missing key while encrypted files exist is an error, never a new key.
    QCoro::Task<platform::Status> open();

    // The finished entries, newest first (empty until open()).
    QList<LockedFile> lockedFiles() const;
    QString originalName(const QString &lockedPath) const;

    // Locks a saved file away: refused (isNoPin) while no PIN exists, so the caller sets one up
    // first and asks again. Records the entry, writes the encrypted copy (mode 0600), then
    // deletes the original through the storage service's delete road and marks the entry
    // finished. Each step waits for the one before; a failure undoes what was done, so a file is
    // always either in the gallery or in the locked folder with its name. Answers the locked path.
    QCoro::Task<platform::Result<QString>> moveToLockedFolder(QString path);
    // Whether a move would be taken now (a PIN exists), for callers that set one up first.
    QCoro::Task<platform::Result<bool>> acceptsMoves();
    // Saves the locked file back into the product's folders under its original name, then
    // deletes the locked copy. Answers the restored path.
    QCoro::Task<platform::Result<QString>> restore(QString lockedPath);
    // A readable copy for viewing, in a folder of its own (mode 0700) in the private temporary
    // root under the original name; the caller deletes the folder when the folder locks again
    // (start-up sweeps what a crash left). Only a copy bound to its entry opens.
    QCoro::Task<platform::Result<QString>> openCopy(QString lockedPath);
    // Deletes every readable copy openCopy made that is still there (the folder locked, the
    // program ends; also run when the store goes).
    void dropViewCopies();
    // Deletes the locked copy for good.
    platform::Status deletePermanently(const QString &lockedPath);
    // The name of this folder's write count in the secure store.
    QString countKey() const;

    void setStepHook(std::function<void(MoveStep)> hook) { m_stepHook = std::move(hook); }

    // The reason code of a move refused because no PIN exists yet: the screens show their own words
    // for it (the locked folder's move_needs_pin), in the language of the moment.
    static QString noPinReason();
    static bool isNoPin(const platform::Error &error);

signals:
    void lockedFilesChanged();

private:
    QString entriesPath() const;
    bool hasEncryptedContent() const;
    QCoro::Task<platform::Result<QByteArray>> key(bool create);
    platform::Status readEntries(const QByteArray &key, quint64 recorded);
    platform::Status writeEntries();
    QString folderTag() const;
    // Brings this folder's record up to the count of the last list written; the operations that
    // write the list await it, so none ends with a record write still under way.
    QCoro::Task<void> keepCount();
    bool reconcile();
    void takeOverLegacyList();
    bool assignIds();
    QCoro::Task<platform::Status> bindCopies(QByteArray key);
    // The steps of a move, from a file at from to a new bound copy; remove deletes the original.
    QCoro::Task<platform::Result<QString>> lockAway(QString from, QString originalName, QByteArray key,
                                                    std::function<bool(const QString &)> remove);
    void step(MoveStep s) const;
    std::optional<LockedFile> find(const QString &lockedPath) const;
    // The steps of a move into the locked folder.
    QString freeLockedPath(const QString &dir) const;
    platform::Status recordEntry(const QString &from, const QString &originalName, const QString &target,
                                 const QString &id);
    void dropEntry(const QString &target);
    void finishEntry(const QString &target);
    QCoro::Task<platform::Status> decryptTo(LockedFile entry, QString target);

    const platform::Paths &m_paths;
    platform::PrefsStore &m_prefs;
    platform::SecureStore &m_secrets;
    platform::PinGate &m_gate;
    StorageService &m_storage;
    std::function<void(MoveStep)> m_stepHook;
    QList<LockedFile> m_entries;
    std::optional<QByteArray> m_key;
    AsyncTurn m_keyTurn;
    AsyncTurn m_openTurn;
    QStringList m_viewDirs;
    bool m_opened = false;
    // The entries were read in the older, unbound form and are to be written again bound.
    bool m_entriesUnbound = false;
    // The entries' write count: the last one written to the folder, and the last one the secure
    // store holds. One record write runs at a time, always of the newest count.
    quint64 m_generation = 0;
    quint64 m_recordedGeneration = 0;
    AsyncTurn m_countTurn;
};

} // namespace corvane::storage
