#include "library/mediasyncservice.h"

#include "library/libraryservice.h"
#include "library/logging.h"
#include "library/playhistoryservice.h"
#include "platform/clouddocs.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/datawipe.h"
#include "platform/offthreadread.h"
#include "platform/prefsstore.h"

#include <QCoro/QCoroTask>

#include <exception>

namespace corvane::library {

namespace {

struct Target {
    platform::CloudDocs *docs = nullptr;
    QString path;
    QString uid;
};

// The preconditions of every push and pull: the switch (absent: on), a store, and a user whose data
// the sync policy lets leave the device (never an anonymous one).
std::optional<Target> target(QLatin1StringView toggle, const char *collection)
{
    MediaSyncService::Services &s = MediaSyncService::services();
    if (s.prefs && !s.prefs->getBool(toggle).value_or(true))
        return std::nullopt;
    platform::CloudDocs *docs = s.docs ? s.docs() : nullptr;
    if (!docs)
        return std::nullopt;
    const std::optional<QString> uid = s.uid ? s.uid() : std::nullopt;
    if (!uid || !platform::CloudSyncPolicy::mayLeaveDevice(*uid))
        return std::nullopt;
    return Target{docs, QLatin1String(collection) + QLatin1Char('/') + *uid, *uid};
}

platform::SyncedRecords syncedRecords(const char *collection)
{
    MediaSyncService::Services &s = MediaSyncService::services();
    platform::PrefsStore &prefs = s.prefs ? *s.prefs : platform::PrefsStore::instance();
    // The play history trims itself and has no removal of the user's; the other two do.
    const bool trims = QLatin1StringView(collection) == QLatin1StringView("userPlayHistory");
    return platform::SyncedRecords(prefs, MediaSyncService::syncedRecordsKey(QLatin1StringView(collection)),
                                   trims ? platform::SyncedRecords::Removals::Untracked : platform::SyncedRecords::Removals::Stamped);
}

platform::PrefsStore &prefsOfSync()
{
    MediaSyncService::Services &s = MediaSyncService::services();
    return s.prefs ? *s.prefs : platform::PrefsStore::instance();
}

// One store's records as the account separation sees them: the lists of its exported document, the
// record each entry is, every record it holds, and how records leave it and come back.
struct Collection {
    const char *name;
    QStringList lists;
    std::function<QJsonObject()> exported;
    std::function<QString(const QString &list, const QJsonObject &entry)> recordOf;
    std::function<QStringList()> records;
    std::function<void(const QSet<QString> &)> drop;
    std::function<QCoro::Task<>(QJsonObject back)> bringBack;
    // True once after the store could not read all it keeps (none: it always can).
    std::function<bool()> takeUnreadable = {};
};

// The ledger told every record the store holds now, after records() has loaded it.
void claimHeld(platform::SyncedRecords &ledger, const Collection &c, const QString &account)
{
    const QStringList records = c.records();
    const bool whole = !c.takeUnreadable || !c.takeUnreadable();
    ledger.claim(records, account, whole);
}

// What a push writes: the store's document with the stamps of its removals, so that a removal made
// here stays removed on the devices that still hold the record (an empty map would clear the copy's).
QJsonObject withRemovals(const Collection &c, QJsonObject data)
{
    const QJsonObject removals = syncedRecords(c.name).removals();
    if (!removals.isEmpty())
        data.insert(platform::SyncedRecords::removalsField, removals);
    return data;
}

// What a pull of uid's copy merges: the copy's removals united with this device's, and the records
// that stand removed left out of the copy and dropped from the store (a later addition of a record
// outranks its removal, on either side).
QJsonObject withoutRemoved(const Collection &c, const QString &uid, QJsonObject data)
{
    const QSet<QString> removed = syncedRecords(c.name).uniteRemovals(uid, data.value(platform::SyncedRecords::removalsField));
    data.remove(platform::SyncedRecords::removalsField);
    if (removed.isEmpty())
        return data;
    for (const QString &list : std::as_const(c.lists)) {
        if (!data.value(list).isArray())
            continue;
        QJsonArray kept;
        for (const QJsonValue &item : data.value(list).toArray()) {
            if (!item.isObject() || !removed.contains(c.recordOf(list, item.toObject())))
                kept.append(item);
        }
        data.insert(list, kept);
    }
    QSet<QString> held;
    for (const QString &record : c.records()) {
        if (removed.contains(record))
            held.insert(record);
    }
    if (!held.isEmpty() && c.drop)
        c.drop(held);
    return data;
}

// The records the store holds were made under the provider account that syncs now (none: signed
// out), whatever made them; asked at every save, before anything may fail.
void claimForCurrentAccount(const Collection &c)
{
    platform::SyncedRecords ledger = syncedRecords(c.name);
    claimHeld(ledger, c, platform::AccountRecords::current());
}

// Before a document of uid is read or written: the records made under another account (or synced
// with it, from before records were told apart) go aside until it syncs here again, those made
// signed out become uid's, and uid's own set aside before come back (platform::HeldRecords).
QCoro::Task<> separateAccounts(Collection c, QString uid)
{
    platform::SyncedRecords ledger = syncedRecords(c.name);
    ledger.takeOver(uid);
    const QJsonObject data = c.exported();
    // Read once: a library of many tracks asks of each.
    const QHash<QString, QString> madeUnder = ledger.madeUnderAll();
    platform::HeldRecords held(prefsOfSync(), QStringLiteral("media_held_") + QLatin1String(c.name));
    QJsonObject back;
    for (const QString &list : std::as_const(c.lists)) {
        QJsonArray named;
        for (const QJsonValue &item : data.value(list).toArray()) {
            QJsonObject entry = item.toObject();
            if (const QString made = madeUnder.value(c.recordOf(list, entry)); !made.isEmpty())
                entry.insert(platform::AccountRecords::field, made);
            named.append(entry);
        }
        const platform::HeldRecords::Taken taken = held.takeOver(list, named, uid);
        if (!taken.back.isEmpty())
            back.insert(list, taken.back);
    }
    QSet<QString> theirs;
    for (const QString &record : c.records()) {
        const QString made = madeUnder.value(record);
        if (!made.isEmpty() && made != uid)
            theirs.insert(record);
    }
    if (!theirs.isEmpty()) {
        qCInfo(lcLibrary).noquote() << "[MediaSync] Another account's" << QLatin1String(c.name) << "stay with it:" << theirs.size();
        if (c.drop)
            c.drop(theirs);
    }
    if (!back.isEmpty() && c.bringBack) {
        auto bringing = c.bringBack(back);
        co_await bringing;
    }
    claimHeld(ledger, c, uid);
}

QStringList libraryRecordsOf(const QJsonArray &favourites, const QJsonArray &playlists)
{
    QStringList records;
    for (const QJsonValue &element : favourites) {
        if (const std::optional<audio::LibraryTrack> track = audio::LibraryTrack::fromJson(element.toObject()))
            records.append(QStringLiteral("favourite:") + track->id());
    }
    for (const QJsonValue &element : playlists) {
        const QString id = element.toObject().value(QStringLiteral("id")).toString();
        if (!id.isEmpty())
            records.append(QStringLiteral("playlist:") + id);
    }
    return records;
}

QStringList historyRecordsOf(const QJsonObject &artists, const QJsonArray &recent)
{
    QStringList records;
    for (const QJsonValue &element : recent) {
        if (const std::optional<PlayedEntry> entry = PlayedEntry::fromJson(element.toObject()))
            records.append(QStringLiteral("recent:") + entry->track.id());
    }
    for (auto it = artists.begin(); it != artists.end(); ++it)
        records.append(QStringLiteral("artist:") + it.key());
    return records;
}

QStringList playlistIdsOf(const QJsonArray &playlists)
{
    QStringList ids;
    for (const QJsonValue &element : playlists) {
        const QString id = element.toObject().value(QStringLiteral("id")).toString();
        if (!id.isEmpty())
            ids.append(id);
    }
    return ids;
}

QString trackRecord(const char *kind, const QJsonObject &entry)
{
    const std::optional<audio::LibraryTrack> track = audio::LibraryTrack::fromJson(entry);
    return track ? QLatin1String(kind) + track->id() : QString();
}

// The records of an account set aside here come back through the store's own merge.
QCoro::Task<> bringBackLibrary(LibraryService *library, QJsonObject back)
{
    library->applyRemoteSync(back.value(QStringLiteral("favourites")).toArray(), back.value(QStringLiteral("playlists")).toArray());
    co_return;
}

QCoro::Task<> bringBackHistory(PlayHistoryService *history, QJsonObject back)
{
    auto applying = history->applyRemoteSync(QJsonObject(), back.value(QStringLiteral("recent")).toArray());
    co_await applying;
}

QCoro::Task<> bringBackVideoPlaylists(QJsonObject back)
{
    const VideoPlaylistSync &videos = MediaSyncService::services().videoPlaylists;
    if (!videos.applyRemoteSync)
        co_return;
    auto applying = videos.applyRemoteSync(back.value(QStringLiteral("playlists")).toArray());
    co_await applying;
}

Collection libraryCollection(LibraryService *library)
{
    return {"userLibrary",
            {QStringLiteral("favourites"), QStringLiteral("playlists")},
            [library] { return library->exportForSync(); },
            [](const QString &list, const QJsonObject &entry) {
                if (list == QLatin1String("favourites"))
                    return trackRecord("favourite:", entry);
                const QString id = entry.value(QStringLiteral("id")).toString();
                return id.isEmpty() ? QString() : QStringLiteral("playlist:") + id;
            },
            [library] { return library->syncRecords(); },
            [library](const QSet<QString> &theirs) { library->dropSyncRecords(theirs); },
            [library](QJsonObject back) { return bringBackLibrary(library, std::move(back)); },
            [library] { return library->takeUnreadable(); }};
}

Collection historyCollection(PlayHistoryService *history)
{
    return {"userPlayHistory",
            {QStringLiteral("recent")},
            [history] { return history->exportForSync(); },
            [](const QString &, const QJsonObject &entry) {
                const std::optional<PlayedEntry> played = PlayedEntry::fromJson(entry);
                return played ? QStringLiteral("recent:") + played->track.id() : QString();
            },
            [history] { return history->syncRecords(); },
            [history](const QSet<QString> &theirs) { history->dropSyncRecords(theirs); },
            [history](QJsonObject back) { return bringBackHistory(history, std::move(back)); }};
}

Collection videoPlaylistsCollection()
{
    const VideoPlaylistSync &videos = MediaSyncService::services().videoPlaylists;
    const auto exported = [] {
        const VideoPlaylistSync &v = MediaSyncService::services().videoPlaylists;
        return v.exportForSync ? v.exportForSync() : QJsonArray();
    };
    return {"userVideoPlaylists",
            {QStringLiteral("playlists")},
            [exported] { return QJsonObject{{QStringLiteral("playlists"), exported()}}; },
            [](const QString &, const QJsonObject &entry) { return entry.value(QStringLiteral("id")).toString(); },
            [exported] { return playlistIdsOf(exported()); },
            videos.dropPlaylists,
            &bringBackVideoPlaylists,
            videos.takeUnreadable};
}

QCoro::Task<bool> push(Target to, QJsonObject data, const char *done, const char *failed)
{
    const QStringList serverTimes{QStringLiteral("updatedAt")};
    QCoro::Task<platform::CloudDocsStatus> write = to.docs->merge(to.path, data, serverTimes, MediaSyncService::kTimeoutMs);
    const platform::CloudDocsStatus written = co_await std::move(write);
    if (!written.ok()) {
        qCWarning(lcLibrary).noquote() << QLatin1String(failed) + written.error().code + QLatin1Char(' ') + written.error().message;
        co_return false;
    }
    qCInfo(lcLibrary).noquote() << QLatin1String(done);
    co_return true;
}

// An array field: missing or null is empty, anything else but an array fails the pull.
std::optional<QJsonArray> arrayField(const QJsonObject &data, const QString &name)
{
    const QJsonValue value = data.value(name);
    if (value.isUndefined() || value.isNull())
        return QJsonArray();
    if (!value.isArray())
        return std::nullopt;
    return value.toArray();
}

std::optional<QJsonObject> mapField(const QJsonObject &data, const QString &name)
{
    const QJsonValue value = data.value(name);
    if (value.isUndefined() || value.isNull())
        return QJsonObject();
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

void logFailure(const char *prefix, const QString &error) { qCWarning(lcLibrary).noquote() << QLatin1String(prefix) + error; }

// What a pull goes on with: the document's data to merge, or, with none, how the pull ends (true
// for no document or an empty one; false for a failed read, said in the log under failed).
struct Pulled {
    std::optional<QJsonObject> data;
    bool ok = true;
};

QCoro::Task<Pulled> readForPull(Target from, const char *failed)
{
    const platform::SyncStep step(from.uid);
    const auto got = co_await from.docs->get(from.path, MediaSyncService::kTimeoutMs);
    // Of before a wipe, or for an account left meanwhile: the pull ends without writing.
    const MediaSyncService::Services &s = MediaSyncService::services();
    if (!step.stillHolds() || !s.uid || s.uid() != from.uid) {
        qCInfo(lcLibrary).noquote() << failed << "dropped: the data or the account changed while it waited";
        co_return Pulled{std::nullopt, true};
    }
    if (!got.ok()) {
        logFailure(failed, got.error().code + QLatin1Char(' ') + got.error().message);
        co_return Pulled{std::nullopt, false};
    }
    std::optional<QJsonObject> data = got.value();
    if (!data || data->isEmpty())
        co_return Pulled{};
    co_return Pulled{std::move(data), true};
}

// The document a push writes: this device's lists (own), each followed by the entries of the cloud's
// copy whose records it does not hold, which another device wrote (left out here at the store's cap,
// or not pulled yet), save those that stand removed (removed), as far as the store's reply cap lets
// every pull read the document. The push writes each list whole, so a record left out of it here
// would leave the cloud for every device.
QJsonObject withCopyEntries(const QStringList &lists, const std::function<QString(const QString &, const QJsonObject &)> &recordOf,
                            QJsonObject own, const QJsonObject &copy, const QSet<QString> &removed)
{
    QSet<QString> held;
    qsizetype size = 0;
    for (const QString &list : lists) {
        for (const QJsonValue &item : own.value(list).toArray()) {
            held.insert(recordOf(list, item.toObject()));
            size += platform::CloudValues::storedSize(item);
        }
    }
    for (const QString &list : lists) {
        QJsonArray theirs;
        for (const QJsonValue &item : copy.value(list).toArray()) {
            if (item.isObject() && !removed.contains(recordOf(list, item.toObject())))
                theirs.append(item);
        }
        const QJsonArray kept = platform::CloudValues::keptBeside(
            theirs, [&recordOf, &list](const QJsonObject &entry) { return recordOf(list, entry); }, held, size);
        if (kept.isEmpty())
            continue;
        QJsonArray pushed = own.value(list).toArray();
        for (const QJsonValue &item : kept)
            pushed.append(item);
        own.insert(list, pushed);
    }
    return own;
}

// What a push of the collection c goes on with: the document to write, or, with none, how the push
// ends (true: the data or the account changed while the copy was read; false: the read failed).
struct Kept {
    std::optional<QJsonObject> data;
    bool ok = true;
};

// The copy of to is read, and its entries this device does not hold kept beside own on a worker.
QCoro::Task<Kept> keepCopyEntries(Target to, QLatin1StringView toggle, Collection c, QJsonObject own, const char *failed)
{
    const platform::SyncStep step(to.uid);
    const auto stillFor = [&] {
        const std::optional<Target> now = target(toggle, c.name);
        return step.stillHolds() && now && now->path == to.path && now->docs == to.docs;
    };
    auto reading = to.docs->get(to.path, MediaSyncService::kTimeoutMs);
    const auto got = co_await reading;
    if (!stillFor())
        co_return Kept{std::nullopt, true};
    if (!got.ok()) {
        // A copy no device can read is replaced by this device's, which every device can.
        if (got.error().code == platform::replyTooLongCode)
            co_return Kept{std::move(own), true};
        logFailure(failed, got.error().code + QLatin1Char(' ') + got.error().message);
        co_return Kept{std::nullopt, false};
    }
    const std::optional<QJsonObject> copy = got.value();
    if (!copy || copy->isEmpty())
        co_return Kept{std::move(own), true};
    const QSet<QString> removed = syncedRecords(c.name).removedWith(to.uid, copy->value(platform::SyncedRecords::removalsField));
    auto keeping = platform::readOffThread(platform::CancelToken(), [lists = c.lists, recordOf = c.recordOf, own = std::move(own),
                                                                     copy = *copy, removed] {
        return withCopyEntries(lists, recordOf, own, copy, removed);
    });
    std::optional<QJsonObject> kept = co_await keeping;
    if (!kept || !stillFor())
        co_return Kept{std::nullopt, true};
    co_return Kept{std::move(kept), true};
}

// A push that the saving service does not wait for.
int &pushesStarted()
{
    static int count = 0;
    return count;
}

void startPush(QCoro::Task<bool> push)
{
    ++pushesStarted();
    [](QCoro::Task<bool> push) -> QCoro::Task<> {
        co_await std::move(push);
        --pushesStarted();
    }(std::move(push));
}

} // namespace

QString MediaSyncService::syncedRecordsKey(QLatin1StringView collection)
{
    return QStringLiteral("media_synced_") + collection;
}

MediaSyncService::Services &MediaSyncService::services()
{
    static Services s;
    return s;
}

void MediaSyncService::setServices(Services s) { services() = std::move(s); }

int MediaSyncService::pushesUnderWay() { return pushesStarted(); }

void MediaSyncService::startLibraryPush() { startPush(pushLibrary()); }
void MediaSyncService::startPlayHistoryPush() { startPush(pushPlayHistory()); }
void MediaSyncService::startVideoPlaylistsPush() { startPush(pushVideoPlaylists()); }

namespace {
// The installed library or play history once what it saved is read (none: no such store, or it
// went meanwhile): what a sync reads of it or claims for an account is then never the empty list of
// a load under way.
template <typename Store>
QCoro::Task<Store *> loadedStore(Store *MediaSyncService::Services::*member)
{
    Store *store = MediaSyncService::services().*member;
    if (!store)
        co_return nullptr;
    auto loading = store->untilLoaded();
    const bool loaded = co_await loading;
    co_return loaded &&MediaSyncService::services().*member == store ? store : nullptr;
}
} // namespace

QCoro::Task<bool> MediaSyncService::pushLibrary()
{
    auto loading = loadedStore(&Services::library);
    LibraryService *library = co_await loading;
    if (library)
        claimForCurrentAccount(libraryCollection(library));
    const std::optional<Target> to = target(kLibrarySwitch, "userLibrary");
    if (!to || !library)
        co_return true;
    const platform::SyncStep step(to->uid);
    auto separating = separateAccounts(libraryCollection(library), to->uid);
    co_await separating;
    // Another account signed in while records came back: nothing goes to this one's copy now.
    if (!platform::CloudSyncPolicy::mayLeaveDevice(to->uid))
        co_return true;
    const QStringList records = library->syncRecords();
    // The copy's favourites and playlists this device does not hold stay beside its own.
    const char *failed = "[MediaSync] Library push error: ";
    auto keeping = keepCopyEntries(*to, kLibrarySwitch, libraryCollection(library), library->exportForSync(), failed);
    Kept kept = co_await keeping;
    if (!kept.data)
        co_return kept.ok;
    const QJsonObject data = withRemovals(libraryCollection(library), std::move(*kept.data));
    QCoro::Task<bool> pushing = push(*to, data, "[MediaSync] Pushed audio library", failed);
    const bool ok = co_await std::move(pushing);
    if (ok && step.stillHolds())
        syncedRecords("userLibrary").markSynced(to->uid, records);
    co_return ok;
}

QCoro::Task<bool> MediaSyncService::pushPlayHistory()
{
    auto loading = loadedStore(&Services::history);
    PlayHistoryService *history = co_await loading;
    if (history)
        claimForCurrentAccount(historyCollection(history));
    const std::optional<Target> to = target(kHistorySwitch, "userPlayHistory");
    if (!to || !history)
        co_return true;
    const platform::SyncStep step(to->uid);
    auto separating = separateAccounts(historyCollection(history), to->uid);
    co_await separating;
    // Another account signed in while records came back: nothing goes to this one's copy now.
    if (!platform::CloudSyncPolicy::mayLeaveDevice(to->uid))
        co_return true;
    const QStringList records = history->syncRecords();
    const QJsonObject data = withRemovals(historyCollection(history), history->exportForSync());
    QCoro::Task<bool> pushing = push(*to, data, "[MediaSync] Pushed play history", "[MediaSync] Play-history push error: ");
    const bool ok = co_await std::move(pushing);
    if (ok && step.stillHolds())
        syncedRecords("userPlayHistory").markSynced(to->uid, records);
    co_return ok;
}

QCoro::Task<bool> MediaSyncService::pushVideoPlaylists()
{
    claimForCurrentAccount(videoPlaylistsCollection());
    const std::optional<Target> to = target(kLibrarySwitch, "userVideoPlaylists");
    if (!to)
        co_return true;
    const platform::SyncStep step(to->uid);
    auto separating = separateAccounts(videoPlaylistsCollection(), to->uid);
    co_await separating;
    // Another account signed in while records came back: nothing goes to this one's copy now.
    if (!platform::CloudSyncPolicy::mayLeaveDevice(to->uid))
        co_return true;
    const QJsonArray playlists = services().videoPlaylists.exportForSync();
    // The copy's playlists this device does not hold stay beside its own.
    const char *failed = "[MediaSync] Video-playlist push error: ";
    auto keeping = keepCopyEntries(*to, kLibrarySwitch, videoPlaylistsCollection(), {{QStringLiteral("playlists"), playlists}}, failed);
    Kept kept = co_await keeping;
    if (!kept.data)
        co_return kept.ok;
    const QJsonObject data = withRemovals(videoPlaylistsCollection(), std::move(*kept.data));
    QCoro::Task<bool> pushing = push(*to, data, "[MediaSync] Pushed video playlists", failed);
    const bool ok = co_await std::move(pushing);
    if (ok && step.stillHolds())
        syncedRecords("userVideoPlaylists").markSynced(to->uid, playlistIdsOf(playlists));
    co_return ok;
}

QCoro::Task<bool> MediaSyncService::pullLibrary()
{
    const char *failed = "[MediaSync] Library pull error: ";
    const std::optional<Target> from = target(kLibrarySwitch, "userLibrary");
    if (!from || !services().library)
        co_return true;
    auto loading = loadedStore(&Services::library);
    LibraryService *library = co_await loading;
    if (!library)
        co_return true;
    auto separating = separateAccounts(libraryCollection(library), from->uid);
    co_await separating;
    Pulled pulled = co_await readForPull(*from, failed);
    if (!pulled.data)
        co_return pulled.ok;
    pulled.data = withoutRemoved(libraryCollection(library), from->uid, std::move(*pulled.data));
    const std::optional<QJsonArray> favourites = arrayField(*pulled.data, QStringLiteral("favourites"));
    const std::optional<QJsonArray> playlists = arrayField(*pulled.data, QStringLiteral("playlists"));
    if (!favourites || !playlists) {
        logFailure(failed, QStringLiteral("\"favourites\" and \"playlists\" must be arrays"));
        co_return false;
    }
    const QSet<QString> leftOut = services().library->applyRemoteSync(*favourites, *playlists);
    // What the full library left out is not this device's copy (it would read as removed here).
    QStringList records = libraryRecordsOf(*favourites, *playlists);
    records.removeIf([&leftOut](const QString &record) { return leftOut.contains(record); });
    syncedRecords("userLibrary").markSynced(from->uid, records);
    qCInfo(lcLibrary).noquote() << "[MediaSync] Pulled & merged audio library";
    co_return true;
}

QCoro::Task<bool> MediaSyncService::pullPlayHistory()
{
    const char *failed = "[MediaSync] Play-history pull error: ";
    const std::optional<Target> from = target(kHistorySwitch, "userPlayHistory");
    if (!from || !services().history)
        co_return true;
    auto loading = loadedStore(&Services::history);
    PlayHistoryService *history = co_await loading;
    if (!history)
        co_return true;
    auto separating = separateAccounts(historyCollection(history), from->uid);
    co_await separating;
    Pulled pulled = co_await readForPull(*from, failed);
    if (!pulled.data)
        co_return pulled.ok;
    pulled.data = withoutRemoved(historyCollection(history), from->uid, std::move(*pulled.data));
    const std::optional<QJsonObject> artists = mapField(*pulled.data, QStringLiteral("artists"));
    const std::optional<QJsonArray> recent = arrayField(*pulled.data, QStringLiteral("recent"));
    if (!artists || !recent) {
        logFailure(failed, QStringLiteral("\"artists\" must be a map and \"recent\" an array"));
        co_return false;
    }
    try {
        co_await services().history->applyRemoteSync(*artists, *recent);
    } catch (const std::exception &e) {
        logFailure(failed, QString::fromUtf8(e.what()));
        co_return false;
    }
    syncedRecords("userPlayHistory").markSynced(from->uid, historyRecordsOf(*artists, *recent));
    qCInfo(lcLibrary).noquote() << "[MediaSync] Pulled & merged play history";
    co_return true;
}

QCoro::Task<bool> MediaSyncService::pullVideoPlaylists()
{
    const char *failed = "[MediaSync] Video-playlist pull error: ";
    const std::optional<Target> from = target(kLibrarySwitch, "userVideoPlaylists");
    if (!from)
        co_return true;
    auto separating = separateAccounts(videoPlaylistsCollection(), from->uid);
    co_await separating;
    Pulled pulled = co_await readForPull(*from, failed);
    if (!pulled.data)
        co_return pulled.ok;
    pulled.data = withoutRemoved(videoPlaylistsCollection(), from->uid, std::move(*pulled.data));
    const std::optional<QJsonArray> playlists = arrayField(*pulled.data, QStringLiteral("playlists"));
    if (!playlists) {
        logFailure(failed, QStringLiteral("\"playlists\" must be an array"));
        co_return false;
    }
    try {
        co_await services().videoPlaylists.applyRemoteSync(*playlists);
    } catch (const std::exception &e) {
        logFailure(failed, QString::fromUtf8(e.what()));
        co_return false;
    }
    syncedRecords("userVideoPlaylists").markSynced(from->uid, playlistIdsOf(*playlists));
    qCInfo(lcLibrary).noquote() << "[MediaSync] Pulled & merged video playlists";
    co_return true;
}

QCoro::Task<bool> MediaSyncService::pushAll()
{
    // Started together; each handles its own failure.
    QCoro::Task<bool> library = pushLibrary();
    QCoro::Task<bool> history = pushPlayHistory();
    QCoro::Task<bool> videos = pushVideoPlaylists();
    const bool a = co_await std::move(library);
    const bool b = co_await std::move(history);
    const bool c = co_await std::move(videos);
    co_return a &&b &&c;
}

QCoro::Task<bool> MediaSyncService::pullAll()
{
    QCoro::Task<bool> library = pullLibrary();
    QCoro::Task<bool> history = pullPlayHistory();
    QCoro::Task<bool> videos = pullVideoPlaylists();
    const bool a = co_await std::move(library);
    const bool b = co_await std::move(history);
    const bool c = co_await std::move(videos);
    co_return a &&b &&c;
}

} // namespace corvane::library
