#pragma once

#include "downloadsui/storedlink.h"
#include "platform/result.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

namespace corvane::platform {
class CloudDocs;
class CloudSyncPolicy;
} // namespace corvane::platform

namespace corvane::downloadsui {

using StoredLinks = QList<StoredLink>;
using LinksResult = platform::Result<StoredLinks, QString>;
using LinkResult = platform::Result<StoredLink, QString>;
using LinkStatus = platform::Result<void, QString>;

// The record of a deleted link, kept so that a copy still held elsewhere (the cloud, another device)
// does not bring it back: a link whose last change is not later than deletedAt stays deleted.
struct LinkDeletion {
    QString id;
    LinkTime deletedAt;
    // The account of the link that went (none: one saved signed out); only its cloud copy hears of it.
    QString account{};
    friend bool operator==(const LinkDeletion &, const LinkDeletion &) = default;
};
using LinkDeletions = QList<LinkDeletion>;

// Both lists of a pull's merge.
struct MergedLinks {
    QList<StoredLink> links;
    LinkDeletions deleted;
};

// The user's saved links: a list under the preferences key "stored_links", with the records of deleted
// links under "stored_links_deleted", both mirrored to the cloud document userLinks/{uid} ("links",
// replaced whole, and "deleted", a map from id to time that every push adds to) while a provider account is signed in (the sync policy decides; an
// anonymous account's links stay here). Made once by the composition root over its document store and
// handed by reference to the saved-links screen, the quick downloader, the assistant and the account's
// sync; it holds no list of its own: each operation reads the stored list, changes it and writes it
// back. The saved-links screen adds, edits and deletes; the account service starts a pull each time
// cloud sync starts.
// The list is read and written in one turn of the UI thread, so local changes never interleave; a
// pull merges with the list as it stands when the cloud has answered, by each link's updatedAt and
// the deletion records, so nothing added, edited or deleted while it waited is lost, and a link
// deleted on one device stays deleted on the others.
class LinkStorageService {
public:
    static inline const QString prefsKey = QStringLiteral("stored_links");
    static inline const QString deletedKey = QStringLiteral("stored_links_deleted");
    // The cloud's deletion times dated ahead, as the pulls counted them.
    static inline const QString aheadKey = QStringLiteral("stored_links_deleted_ahead");
    // The account the list was last synced with and the ids it holds there; after a switch to
    // another account those links stay with theirs.
    static inline const QString syncedKey = QStringLiteral("stored_links_synced");
    // The links and deletion records of other accounts, set aside while another account's list is
    // in use ({"<uid>": {"links": [...], "deleted": [...]}}); they come back when theirs syncs again.
    static inline const QString heldKey = QStringLiteral("stored_links_held");
    // The newest deletion records kept; older ones, and those past the window of
    // platform::DeletionRecords, are dropped (here and from the cloud's copy by a pull).
    static constexpr qsizetype deletionLimit = 1000;
    static inline const QString collection = QStringLiteral("userLinks");
    static constexpr int cloudTimeoutMs = 8000;

    // docs: the store the cloud copy is read and written in (none: the links stay on this device).
    explicit LinkStorageService(platform::CloudDocs *docs);
    LinkStorageService(const LinkStorageService &) = delete;
    LinkStorageService &operator=(const LinkStorageService &) = delete;

    // An absent value reads as an empty list; one that cannot be read fails with the reason.
    static LinksResult getAll();
    // A new link at the top; its id is its creation time in epoch milliseconds (moved on by one
    // until it is unique in the list and after the last id given out). Starts a push.
    QCoro::Task<LinkResult> add(QString url, QString title, std::optional<QString> ogImage = std::nullopt,
                                std::optional<QString> ogDesc = std::nullopt);
    // Replaces the stored link with link's id (updatedAt set to now) and pushes; an unknown id
    // writes nothing.
    QCoro::Task<LinkStatus> update(StoredLink link);
    // Removes every link with that id, rewrites the list (also when nothing matched), records the
    // deletion when something matched, and pushes.
    QCoro::Task<LinkStatus> remove(QString id);
    // Pulls userLinks/{uid}: the union of both lists by id (the later updatedAt wins, the cloud's on
    // equal times), less the links a deletion record of either side covers, newest first, saved and
    // pushed back. No document, or one without a "links" list: uploads the local list. Nothing when
    // uid is not the account the sync policy lets sync. Never fails; failures are logged.
    QCoro::Task<> syncFromFirestore(QString uid);

    // The deletion records; unreadable ones read as none.
    static LinkDeletions deletions();
    static void save(const StoredLinks &links);
    QCoro::Task<> syncToFirestore(StoredLinks links);
    // dropDeletions: deletion records to remove from the document (they left the window).
    QCoro::Task<> syncToFirestoreForUid(QString uid, StoredLinks links, QStringList dropDeletions = {});
    platform::CloudDocs *firestoreInstance() const;
    // Who syncs, as the document store says (none without one: nobody).
    const platform::CloudSyncPolicy *syncPolicy() const;

    // The merge of a pull: local order, then cloud-only entries; for an id on both sides the later
    // updatedAt wins (the cloud's on equal times) in the local one's place; links no later than a
    // deletion record of their id are left out; then sorted by creation time, newest first. The
    // deletion records are the union (the later of an id), the newest deletionLimit of them.
    static MergedLinks merge(const StoredLinks &local, const LinkDeletions &localDeleted, const StoredLinks &remote,
                             const LinkDeletions &remoteDeleted);
    static QByteArray encode(const StoredLinks &links);

private:
    QPointer<platform::CloudDocs> m_docs;
};

} // namespace corvane::downloadsui
