#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace corvane::platform {
class CloudDocs;
class CloudSyncPolicy;
} // namespace corvane::platform

namespace corvane::accounts {

class SiteStoreService;

// The sync calls into the stores of other features (extensions and user scripts, saved links, the
// media library), which own their cloud documents, and the site store the composition root made.
// The composition root hands them to the sync as it makes it; each left out does nothing and
// answers success.
struct CloudSyncPeers {
    // UserScriptService::pushToFirestore / syncFromFirestore with the uid: false when it failed.
    std::function<QCoro::Task<bool>(QString uid)> pushExtensions;
    std::function<QCoro::Task<bool>(QString uid)> pullExtensions;
    // The uid the user-script store mirrors deletions to (empty: none).
    std::function<void(QString uid)> setExtensionSyncUid;
    // The saved links' syncFromFirestore (the one LinkStorageService of the program) with the uid.
    std::function<QCoro::Task<>(QString uid)> syncSavedLinks;
    // MediaSyncService: false when a step failed.
    std::function<QCoro::Task<bool>()> mediaPullAll;
    std::function<QCoro::Task<bool>()> mediaPushAll;
    std::function<QCoro::Task<>()> mediaPushLibrary;
    std::function<QCoro::Task<>()> mediaPushPlayHistory;
    // The site store whose catalogue syncs (none, or gone with the accounts part: the site store's
    // push and pull do nothing).
    QPointer<SiteStoreService> siteStore{};
};

// Push and pull of the browsing data of the signed-in provider account: bookmarks
// (userBookmarks/{uid}), history (userHistory/{uid}), the site store (users/{uid}/siteStore/data)
// and, through their store, extensions. Whether anything may leave the device is the sync policy's
// (platform::CloudSyncPolicy) to say: anonymous accounts keep their data here, so every operation
// does nothing for them, as for nobody signed in; a switched-off sync switch stops the push and pull
// of its data. Bookmarks and history also carry their deletions: an entry that was there at the last
// sync and is gone is recorded (the document's "deleted" map, URL and the entry's time), a removed
// history is a clear ("clearedAt"), and a pull leaves out every entry, local or cloud, that a
// deletion or the clear covers (not later than it), so nothing deleted on one device comes back
// from another. Documents without these fields read as having no deletions. Made once by the
// accounts' install, which hands it by reference to the account service, the browsing library's
// change signals and the site store. Each operation logs its own failure and answers whether it
// succeeded (nothing to do counts as success); none waits longer than 8 s for the cloud. An
// operation still under way when the sync goes ends without calling any peer again.
class BrowserSyncService {
public:
    static constexpr int timeoutMs = 8000;
    static constexpr int historyLimit = 200;

    // docs: the store the documents are read and written in (none when the build has no cloud
    // project: every operation does nothing).
    explicit BrowserSyncService(platform::CloudDocs *docs, CloudSyncPeers peers = {});
    ~BrowserSyncService();
    BrowserSyncService(const BrowserSyncService &) = delete;
    BrowserSyncService &operator=(const BrowserSyncService &) = delete;

    QCoro::Task<bool> pushBookmarks();
    QCoro::Task<bool> pushHistory();
    QCoro::Task<bool> pushSiteStore();
    QCoro::Task<bool> pushExtensions();
    QCoro::Task<bool> pullBookmarks();
    QCoro::Task<bool> pullHistory();
    QCoro::Task<bool> pullSiteStore();
    QCoro::Task<bool> pullExtensions();
    // The four at once; true when all four succeeded.
    QCoro::Task<bool> pushAll();
    QCoro::Task<bool> pullAll();
    // An account's full sync: everything pulled, then everything pushed; true when the pushes succeeded.
    QCoro::Task<bool> pullThenPushAll();
    // The media peer's full sync the same way: its pull, then its push (none once the sync has gone).
    QCoro::Task<bool> pullThenPushMedia();

    // The merges of a pull (before deletions are applied). Bookmarks: the local order, cloud-only entries after it, a cloud entry
    // replacing the local one of the same URL in place. History: the later visit of a URL wins (the
    // local one on equal times), newest first, at most 200. Entries without a URL are dropped.
    static QJsonArray mergeBookmarks(const QJsonArray &local, const QJsonArray &remote);
    static QJsonArray mergeHistory(const QJsonArray &local, const QJsonArray &remote);
    // A history "timestamp": ISO-8601 text, else 1 January 2000, 00:00 local time.
    static QDateTime parseTs(const QJsonValue &value);
    // Entries of the list under key ("history", "bookmarks") that name no account become the syncing
    // provider account's: whichever feature wrote them, they were made under it (signed out, they
    // stay unnamed and go to the next account that syncs the list). True when it rewrote the list.
    bool claimNewEntries(const QString &key) const;
    // True while a pull of this sync writes the local lists, so their change signals push nothing back.
    bool isApplyingRemote() const;

    // The document store handed in.
    platform::CloudDocs *docs() const;
    // Who syncs, as that store says (none without a store: nobody).
    const platform::CloudSyncPolicy *syncPolicy() const;

    // The peers handed in, each missing one filled with one that does nothing.
    CloudSyncPeers &peers();

    // What the running operations share with the sync (they hold it past its end, and find the
    // peers emptied then).
    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace corvane::accounts
