#pragma once

#include "downloadsui/storedlink.h"
#include "platform/result.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace corvane::platform {
class CloudDocs;
}

namespace corvane::downloadsui {

using StoredLinks = QList<StoredLink>;
using LinksResult = platform::Result<StoredLinks, QString>;
using LinkResult = platform::Result<StoredLink, QString>;
using LinkStatus = platform::Result<void, QString>;

// The user's saved links: a list under the preferences key "stored_links", mirrored whole to the
// cloud document userLinks/{uid} while someone is signed in. No state of its own: each operation
// reads the stored list, changes it and writes it back. The saved-links screen adds, edits and
// deletes; the account service starts a pull each time cloud sync starts.
// The list is read and written in one turn of the UI thread, so local changes never interleave; a
// pull merges with the list as it stands when the cloud has answered, so nothing added, edited or
// deleted while it waited is lost.
class LinkStorageService {
public:
    static inline const QString prefsKey = QStringLiteral("stored_links");
    static inline const QString collection = QStringLiteral("userLinks");
    static constexpr int cloudTimeoutMs = 8000;

    // An absent value reads as an empty list; one that cannot be read fails with the reason.
    static LinksResult getAll();
    // A new link at the top; its id is its creation time in epoch milliseconds (moved on by one
    // until it is unique in the list and after the last id given out). Starts a push.
    static QCoro::Task<LinkResult> add(QString url, QString title, std::optional<QString> ogImage = std::nullopt,
                                       std::optional<QString> ogDesc = std::nullopt);
    // Replaces the stored link with link's id (updatedAt set to now) and pushes; an unknown id
    // writes nothing.
    static QCoro::Task<LinkStatus> update(StoredLink link);
    // Removes every link with that id, rewrites the list (also when nothing matched) and pushes.
    static QCoro::Task<LinkStatus> remove(QString id);
    // Pulls userLinks/{uid}: the union of both lists by id (the cloud's version wins), newest
    // first, saved and pushed back. No document, or one without a "links" list: uploads the local
    // list. Never fails; failures are logged.
    static QCoro::Task<> syncFromFirestore(QString uid);

    static void save(const StoredLinks &links);
    static QCoro::Task<> syncToFirestore(StoredLinks links);
    static QCoro::Task<> syncToFirestoreForUid(QString uid, StoredLinks links);
    static platform::CloudDocs *firestoreInstance();
    static std::optional<QString> currentUid();

    // The merge of a pull: local order, then cloud-only entries; a cloud entry replaces the local
    // one with its id in place; then sorted by creation time, newest first.
    static StoredLinks merge(const StoredLinks &local, const StoredLinks &remote);
    static QByteArray encode(const StoredLinks &links);
};

} // namespace corvane::downloadsui
