#include "library/mediasyncservice.h"

#include "library/libraryservice.h"
#include "library/logging.h"
#include "library/playhistoryservice.h"
#include "platform/clouddocs.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/datawipe.h"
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
    return platform::SyncedRecords(prefs, MediaSyncService::syncedRecordsKey(QLatin1StringView(collection)));
}

// Before a document of uid is read or written: the records the store synced with another account
// leave it (they stay in that account's cloud copy).
void separateAccounts(const char *collection, const QString &uid, const std::function<void(const QSet<QString> &)> &drop)
{
    const QSet<QString> theirs = syncedRecords(collection).takeOver(uid);
    if (theirs.isEmpty())
        return;
    qCInfo(lcLibrary).noquote() << "[MediaSync] Another account's" << QLatin1String(collection) << "stay with it:" << theirs.size();
    if (drop)
        drop(theirs);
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
    const quint64 generation = platform::DataWipe::instance().generation();
    const auto got = co_await from.docs->get(from.path, MediaSyncService::kTimeoutMs);
    // Of before a wipe, or for an account left meanwhile: the pull ends without writing.
    const MediaSyncService::Services &s = MediaSyncService::services();
    if (platform::DataWipe::instance().wipedSince(generation) || !platform::CloudSyncPolicy::mayLeaveDevice(from.uid)
        || !s.uid || s.uid() != from.uid) {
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

// A push that the saving service does not wait for.
void startPush(QCoro::Task<bool> push)
{
    [](QCoro::Task<bool> push) -> QCoro::Task<> { co_await std::move(push); }(std::move(push));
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

void MediaSyncService::startLibraryPush() { startPush(pushLibrary()); }
void MediaSyncService::startPlayHistoryPush() { startPush(pushPlayHistory()); }
void MediaSyncService::startVideoPlaylistsPush() { startPush(pushVideoPlaylists()); }

QCoro::Task<bool> MediaSyncService::pushLibrary()
{
    const std::optional<Target> to = target(kLibrarySwitch, "userLibrary");
    if (!to || !services().library)
        co_return true;
    LibraryService *library = services().library;
    library->initialize();
    separateAccounts("userLibrary", to->uid, [library](const QSet<QString> &theirs) { library->dropSyncRecords(theirs); });
    const QStringList records = library->syncRecords();
    QCoro::Task<bool> pushing = push(*to, library->exportForSync(), "[MediaSync] Pushed audio library", "[MediaSync] Library push error: ");
    const bool ok = co_await std::move(pushing);
    if (ok)
        syncedRecords("userLibrary").markSynced(to->uid, records);
    co_return ok;
}

QCoro::Task<bool> MediaSyncService::pushPlayHistory()
{
    const std::optional<Target> to = target(kHistorySwitch, "userPlayHistory");
    if (!to || !services().history)
        co_return true;
    PlayHistoryService *history = services().history;
    history->ensureLoaded();
    separateAccounts("userPlayHistory", to->uid, [history](const QSet<QString> &theirs) { history->dropSyncRecords(theirs); });
    const QStringList records = history->syncRecords();
    QCoro::Task<bool> pushing =
        push(*to, history->exportForSync(), "[MediaSync] Pushed play history", "[MediaSync] Play-history push error: ");
    const bool ok = co_await std::move(pushing);
    if (ok)
        syncedRecords("userPlayHistory").markSynced(to->uid, records);
    co_return ok;
}

QCoro::Task<bool> MediaSyncService::pushVideoPlaylists()
{
    const std::optional<Target> to = target(kLibrarySwitch, "userVideoPlaylists");
    if (!to)
        co_return true;
    separateAccounts("userVideoPlaylists", to->uid, services().videoPlaylists.dropPlaylists);
    const QJsonArray playlists = services().videoPlaylists.exportForSync();
    const QJsonObject data{{QStringLiteral("playlists"), playlists}};
    QCoro::Task<bool> pushing = push(*to, data, "[MediaSync] Pushed video playlists", "[MediaSync] Video-playlist push error: ");
    const bool ok = co_await std::move(pushing);
    if (ok)
        syncedRecords("userVideoPlaylists").markSynced(to->uid, playlistIdsOf(playlists));
    co_return ok;
}

QCoro::Task<bool> MediaSyncService::pullLibrary()
{
    const char *failed = "[MediaSync] Library pull error: ";
    const std::optional<Target> from = target(kLibrarySwitch, "userLibrary");
    if (!from || !services().library)
        co_return true;
    LibraryService *library = services().library;
    library->initialize();
    separateAccounts("userLibrary", from->uid, [library](const QSet<QString> &theirs) { library->dropSyncRecords(theirs); });
    const Pulled pulled = co_await readForPull(*from, failed);
    if (!pulled.data)
        co_return pulled.ok;
    const std::optional<QJsonArray> favourites = arrayField(*pulled.data, QStringLiteral("favourites"));
    const std::optional<QJsonArray> playlists = arrayField(*pulled.data, QStringLiteral("playlists"));
    if (!favourites || !playlists) {
        logFailure(failed, QStringLiteral("\"favourites\" and \"playlists\" must be arrays"));
        co_return false;
    }
    services().library->applyRemoteSync(*favourites, *playlists);
    syncedRecords("userLibrary").markSynced(from->uid, libraryRecordsOf(*favourites, *playlists));
    qCInfo(lcLibrary).noquote() << "[MediaSync] Pulled & merged audio library";
    co_return true;
}

QCoro::Task<bool> MediaSyncService::pullPlayHistory()
{
    const char *failed = "[MediaSync] Play-history pull error: ";
    const std::optional<Target> from = target(kHistorySwitch, "userPlayHistory");
    if (!from || !services().history)
        co_return true;
    PlayHistoryService *history = services().history;
    separateAccounts("userPlayHistory", from->uid, [history](const QSet<QString> &theirs) { history->dropSyncRecords(theirs); });
    const Pulled pulled = co_await readForPull(*from, failed);
    if (!pulled.data)
        co_return pulled.ok;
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
    separateAccounts("userVideoPlaylists", from->uid, services().videoPlaylists.dropPlaylists);
    const Pulled pulled = co_await readForPull(*from, failed);
    if (!pulled.data)
        co_return pulled.ok;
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
    co_return a && b && c;
}

QCoro::Task<bool> MediaSyncService::pullAll()
{
    QCoro::Task<bool> library = pullLibrary();
    QCoro::Task<bool> history = pullPlayHistory();
    QCoro::Task<bool> videos = pullVideoPlaylists();
    const bool a = co_await std::move(library);
    const bool b = co_await std::move(history);
    const bool c = co_await std::move(videos);
    co_return a && b && c;
}

} // namespace corvane::library
