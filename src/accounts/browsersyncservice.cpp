#include "accounts/browsersyncservice.h"

#include "accounts/logging.h"
#include "accounts/sitestoreservice.h"
#include "browser/browsinglibrary.h"
#include "platform/clock.h"
#include "platform/clouddocs.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/datawipe.h"
#include "platform/deletionrecords.h"
#include "platform/offthreadread.h"
#include "platform/prefsstore.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>

namespace corvane::accounts {

struct BrowserSyncService::State {
    // The document store the composition root handed in (none: the build has no cloud project).
    QPointer<platform::CloudDocs> docs;
    CloudSyncPeers peers;
    // Who syncs, as the document store says (none without one: nobody).
    QPointer<const platform::CloudSyncPolicy> policy;
    // Set while a pull writes a local list.
    bool applyingRemote = false;
};

namespace {
using State = BrowserSyncService::State;

const QString kBookmarks = QStringLiteral("bookmarks");
const QString kHistory = QStringLiteral("history");
const QString kUpdatedAt = QStringLiteral("updatedAt");

QCoro::Task<bool> succeed(QString) { co_return true; }
QCoro::Task<> nothingFor(QString) { co_return; }
QCoro::Task<bool> succeedNow() { co_return true; }
QCoro::Task<> nothing() { co_return; }

CloudSyncPeers completed(CloudSyncPeers peers)
{
    if (!peers.pushExtensions)
        peers.pushExtensions = succeed;
    if (!peers.pullExtensions)
        peers.pullExtensions = succeed;
    if (!peers.setExtensionSyncUid)
        peers.setExtensionSyncUid = [](QString) {};
    if (!peers.syncSavedLinks)
        peers.syncSavedLinks = nothingFor;
    if (!peers.mediaPullAll)
        peers.mediaPullAll = succeedNow;
    if (!peers.mediaPushAll)
        peers.mediaPushAll = succeedNow;
    if (!peers.mediaPushLibrary)
        peers.mediaPushLibrary = nothing;
    if (!peers.mediaPushPlayHistory)
        peers.mediaPushPlayHistory = nothing;
    return peers;
}

// The uid whose documents sync writes, as the sync policy allows it (anonymous data stays here).
std::optional<QString> syncUid(const State &sync) { return sync.policy ? sync.policy->syncUid() : std::nullopt; }

bool toggleOn(const char *key)
{
    return platform::PrefsStore::instance().getBool(QLatin1StringView(key)).value_or(true);
}

// The local list under key: absent is empty; anything but a JSON array is an error.
std::optional<QJsonArray> localList(const QString &key, QString &error)
{
    const QString text = platform::PrefsStore::instance().getString(key).value_or(QString());
    if (text.isEmpty())
        return QJsonArray();
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parse);
    if (!doc.isArray()) {
        error = QStringLiteral("the local \"%1\" is not a list").arg(key);
        return std::nullopt;
    }
    return doc.array();
}

// Through the library's writer, which keeps the list to its cap whatever the cloud sent.
void writeLocalList(State &sync, const QString &key, const QJsonArray &list)
{
    platform::PrefsStore &prefs = platform::PrefsStore::instance();
    const QString text = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    if (prefs.getString(key) == text)
        return;
    sync.applyingRemote = true;
    browser::BrowsingLibrary::writeList(prefs, key, list);
    sync.applyingRemote = false;
}

QString errorText(const platform::CloudDocsError &error)
{
    return error.message.isEmpty() ? error.code : error.code + QStringLiteral(": ") + error.message;
}

// Checks every element of a list a pull merges: an object whose "url", when present, is text.
bool wellFormed(const QJsonArray &list, QString &error)
{
    for (const QJsonValue &item : list) {
        if (!item.isObject()) {
            error = QStringLiteral("an entry is not an object");
            return false;
        }
        const QJsonValue url = item.toObject().value(QStringLiteral("url"));
        if (!url.isUndefined() && !url.isString()) {
            error = QStringLiteral("an entry's \"url\" is not text");
            return false;
        }
    }
    return true;
}

// The cloud document of a pull: none when it does not exist, an error text on failure.
struct Fetched {
    bool ok = false;
    std::optional<QJsonObject> data;
    QString error;
    // The document is past what a read takes: no device can read it.
    bool tooLong = false;
};

QCoro::Task<Fetched> fetch(std::shared_ptr<State> sync, QString path)
{
    Fetched fetched;
    QPointer<platform::CloudDocs> docs = sync->docs;
    if (!docs) {
        fetched.error = QStringLiteral("the cloud is not available");
        co_return fetched;
    }
    const auto result = co_await docs->get(path, BrowserSyncService::timeoutMs);
    if (!result) {
        fetched.error = errorText(result.error());
        fetched.tooLong = result.error().code == platform::replyTooLongCode;
        co_return fetched;
    }
    fetched.ok = true;
    fetched.data = *result;
    co_return fetched;
}

QCoro::Task<platform::CloudDocsStatus> mergeWithTime(std::shared_ptr<State> sync, QString path, QJsonObject data)
{
    QPointer<platform::CloudDocs> docs = sync->docs;
    if (!docs)
        co_return platform::CloudDocsError{QStringLiteral("UNAVAILABLE"), QStringLiteral("the cloud is not available")};
    co_return co_await docs->merge(std::move(path), std::move(data), QStringList(kUpdatedAt), BrowserSyncService::timeoutMs);
}

// One of the two preference lists that sync as a whole document ("bookmarks", "history").
struct ListSync {
    const char *toggle;
    QString collection;  // the document is <collection>/<uid>
    QString key;         // the preference key and the document's field
    qsizetype pushLimit; // how many entries a push sends (-1: all)
    QJsonArray (*merge)(const QJsonArray &local, const QJsonArray &remote);
    const char *pushed; // "[Sync] Pushed <n> ..." ends with this
    const char *pushError;
    const char *pulled;
    const char *pullError;
    QString timeField; // each entry's own time: a deletion covers this entry and older ones
    bool clearable;    // a removed preference key is a clear of the whole list
    std::shared_ptr<State> sync = {};
};

// What sync remembers of a list between runs, per account (under "sync_state_<key>"): the entries
// as the last sync left them (url -> their time), the deletions seen since (url -> the time of
// the entry that went, and when it went) and the time of the last clear. A deletion is found as an
// entry of the last sync that is no longer in the list; it travels with every push, so that a copy
// on another device or in the cloud cannot bring the entry back, until it leaves the window of
// platform::DeletionRecords (here and, trimmed by the pulls, in the cloud).
struct ListState {
    QString uid;
    // The provider account the list was last synced with, when another than uid, and the entries
    // synced there (the list was that account's before this one signed in); empty otherwise.
    QString previous;
    QSet<QString> foreign;
    QHash<QString, QString> base;
    QHash<QString, QString> deleted;
    QHash<QString, QString> deletedAt;
    QString clearedAt;
    // The cloud's times dated ahead, as the pulls counted them (platform::DeletionRecords::AheadTimes).
    QJsonObject ahead;
};

QString stateKey(const QString &key) { return QStringLiteral("sync_state_") + key; }

QJsonObject hashToObject(const QHash<QString, QString> &hash)
{
    QJsonObject object;
    for (auto it = hash.begin(); it != hash.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QHash<QString, QString> objectToHash(const QJsonObject &object)
{
    QHash<QString, QString> hash;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            hash.insert(it.key(), it.value().toString());
    }
    return hash;
}

QString heldKey(const QString &key) { return QStringLiteral("sync_held_") + key; }

QJsonArray deletionsAsRecords(const QJsonObject &state, const QString &owner)
{
    QJsonArray records;
    const QJsonObject deleted = state.value(QStringLiteral("deleted")).toObject();
    const QJsonObject deletedAt = state.value(QStringLiteral("deletedAt")).toObject();
    for (auto it = deleted.begin(); it != deleted.end(); ++it)
        records.append(QJsonObject{{QStringLiteral("url"), it.key()}, {QStringLiteral("at"), it.value()}, {QStringLiteral("deletedAt"), deletedAt.value(it.key())}, {platform::AccountRecords::field, owner}});
    if (const QString cleared = state.value(QStringLiteral("clearedAt")).toString(); !cleared.isEmpty())
        records.append(QJsonObject{{QStringLiteral("clearedAt"), cleared}, {platform::AccountRecords::field, owner}});
    return records;
}

// The state of the list for uid. Another account's (or none) starts afresh: nothing of it counts as
// deleted here; its deletion records not yet in its cloud copy go aside with its entries
// (platform::HeldRecords), and those of uid set aside at its last switch come back.
ListState readState(const QString &key, const QString &uid)
{
    platform::PrefsStore &prefs = platform::PrefsStore::instance();
    const QString text = prefs.getString(stateKey(key)).value_or(QString());
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    ListState state;
    state.uid = uid;
    const QString owner = object.value(QStringLiteral("uid")).toString();
    if (owner != uid) {
        if (!owner.isEmpty()) {
            state.previous = owner;
            const QJsonObject base = object.value(QStringLiteral("base")).toObject();
            for (auto it = base.begin(); it != base.end(); ++it)
                state.foreign.insert(it.key());
        }
        const platform::HeldRecords::Taken records =
            platform::HeldRecords(prefs, heldKey(key)).takeOver(QStringLiteral("deleted"), deletionsAsRecords(object, owner), uid);
        for (const QJsonValue &item : records.back) {
            const QJsonObject record = item.toObject();
            if (const QString cleared = record.value(QStringLiteral("clearedAt")).toString(); !cleared.isEmpty()) {
                state.clearedAt = cleared;
                continue;
            }
            const QString url = record.value(QStringLiteral("url")).toString();
            if (url.isEmpty())
                continue;
            state.deleted.insert(url, record.value(QStringLiteral("at")).toString());
            state.deletedAt.insert(url, record.value(QStringLiteral("deletedAt")).toString());
        }
        return state;
    }
    state.base = objectToHash(object.value(QStringLiteral("base")).toObject());
    state.deleted = objectToHash(object.value(QStringLiteral("deleted")).toObject());
    state.deletedAt = objectToHash(object.value(QStringLiteral("deletedAt")).toObject());
    // Deletions stored before they carried their time count from now.
    const QString now = platform::DeletionRecords::timeText(platform::Clock::instance().now());
    for (auto it = state.deleted.cbegin(); it != state.deleted.cend(); ++it) {
        if (!state.deletedAt.contains(it.key()))
            state.deletedAt.insert(it.key(), now);
    }
    state.clearedAt = object.value(QStringLiteral("clearedAt")).toString();
    state.ahead = object.value(QStringLiteral("ahead")).toObject();
    return state;
}

void writeState(const QString &key, const ListState &state)
{
    QJsonObject object{{QStringLiteral("uid"), state.uid},
                       {QStringLiteral("base"), hashToObject(state.base)},
                       {QStringLiteral("deleted"), hashToObject(state.deleted)},
                       {QStringLiteral("deletedAt"), hashToObject(state.deletedAt)}};
    if (!state.clearedAt.isEmpty())
        object.insert(QStringLiteral("clearedAt"), state.clearedAt);
    if (!state.ahead.isEmpty())
        object.insert(QStringLiteral("ahead"), state.ahead);
    platform::PrefsStore::instance().setString(stateKey(key),
                                               QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

QString laterOf(const QString &a, const QString &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return BrowserSyncService::parseTs(QJsonValue(b)) > BrowserSyncService::parseTs(QJsonValue(a)) ? b : a;
}

QString entryTime(const QJsonObject &entry, const QString &field)
{
    const QJsonValue value = entry.value(field);
    return value.isString() ? value.toString() : QString();
}

// Deletions that left the window are no longer sent (the pulls trim the cloud's copy alike), nor
// remembered as counted.
void trimDeletions(ListState &state)
{
    QHash<QString, QDateTime> times;
    for (auto it = state.deleted.cbegin(); it != state.deleted.cend(); ++it)
        times.insert(it.key(), platform::DeletionRecords::parseTime(state.deletedAt.value(it.key())));
    for (const QString &url : platform::DeletionRecords::expired(times, platform::Clock::instance().now())) {
        state.deleted.remove(url);
        state.deletedAt.remove(url);
    }
    for (auto it = state.ahead.begin(); it != state.ahead.end();)
        it = it.key().isEmpty() || state.deleted.contains(it.key()) ? std::next(it) : state.ahead.erase(it);
}

// Entries of the last sync that the list lost are deletions; a removed key with entries then is a clear.
// Returns the entries let go, all of them, before the trim drops the records past the window.
QSet<QString> noteLocalChanges(ListState &state, const QJsonArray &local, bool present, bool clearable)
{
    QSet<QString> urls;
    for (const QJsonValue &item : local)
        urls.insert(item.toObject().value(QStringLiteral("url")).toString());
    const QDateTime now = platform::Clock::instance().now();
    QSet<QString> letGo;
    for (auto it = state.base.begin(); it != state.base.end(); ++it) {
        if (!urls.contains(it.key())) {
            letGo.insert(it.key());
            state.deleted.insert(it.key(), laterOf(state.deleted.value(it.key()), it.value()));
            state.deletedAt.insert(it.key(), platform::DeletionRecords::timeText(now));
        }
    }
    if (clearable && !present && !state.base.isEmpty())
        state.clearedAt = laterOf(state.clearedAt, now.toUTC().toString(Qt::ISODateWithMs));
    trimDeletions(state);
    return letGo;
}

void rebase(ListState &state, const QJsonArray &list, const QString &timeField)
{
    state.base.clear();
    for (const QJsonValue &item : list) {
        const QJsonObject entry = item.toObject();
        const QString url = entry.value(QStringLiteral("url")).toString();
        if (!url.isEmpty())
            state.base.insert(url, entryTime(entry, timeField));
    }
}

// The list as uid's before anything of it reaches uid's documents: every entry names the account it
// was made under (entries synced with the account before, from before entries named theirs, are
// that account's), and another account's go aside until it syncs here again (platform::HeldRecords),
// while uid's own set aside before come back. Entries made signed out go on with the list.
QJsonArray separateAccounts(const ListState &state, const ListSync &list, const QJsonArray &local)
{
    QJsonArray named;
    for (const QJsonValue &item : local) {
        QJsonObject entry = item.toObject();
        if (!state.previous.isEmpty() && entry.value(platform::AccountRecords::field).toString().isEmpty()
            && state.foreign.contains(entry.value(QStringLiteral("url")).toString()))
            entry.insert(platform::AccountRecords::field, state.previous);
        named.append(entry);
    }
    const platform::HeldRecords::Taken taken =
        platform::HeldRecords(platform::PrefsStore::instance(), heldKey(list.key)).takeOver(list.key, named, state.uid);
    if (!taken.changed)
        return local;
    const QJsonArray own = taken.back.isEmpty() ? taken.own : list.merge(taken.own, taken.back);
    if (const qsizetype aside = local.size() - taken.own.size(); aside > 0 || !taken.back.isEmpty())
        qCInfo(lcSync).noquote() << "[Sync] The" << list.key << "of other accounts stay with them:" << aside << "set aside,"
                                 << taken.back.size() << "back";
    writeLocalList(*list.sync, list.key, own);
    return own;
}

// A URL as a field name of the cloud's map of deletions: plain letters and digits.
QString deletionField(const QString &url)
{
    return QLatin1Char('u') + QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QJsonObject deletionsForCloud(const ListState &state)
{
    QJsonObject map;
    for (auto it = state.deleted.begin(); it != state.deleted.end(); ++it) {
        QJsonObject record{{QStringLiteral("url"), it.key()}, {QStringLiteral("at"), it.value()}};
        if (const QString at = state.deletedAt.value(it.key()); !at.isEmpty())
            record.insert(platform::DeletionRecords::kDeletedAtField, at);
        map.insert(deletionField(it.key()), record);
    }
    return map;
}

// The cloud's map of deletions as a pull reads it, walked whole on a worker (another device may
// have left as many records as a document holds, every one dated ahead), so that the UI thread
// applies a result no larger than what this device keeps of it: lookups by URL, at most
// platform::DeletionRecords::kMaxCount records of its own to add, and the write that removes the rest.
struct CloudDeletions {
    // By URL, the latest time of its records, those dated ahead as this device counts them (fromCloud).
    QHash<QString, QString> byUrl;
    // The records dated ahead, by URL, as counted; and each count as the next pull must meet it.
    QHash<QString, QString> aheadCounted;
    QJsonObject aheadMet;
    // Of those, the ones that can stay among this device's own records (in the window, not let go by
    // the cloud): no other can outlast the trim of this device's records.
    QStringList aheadKept;
    // The merge that removes from the document the fields that left the window (no field: none), and
    // the URLs they hold.
    platform::CloudWrite trim;
    QSet<QString> expiredUrls;
};

// stateText: this device's stored state of the list (its counts of the times dated ahead, when uid's).
CloudDeletions readCloudDeletions(const QJsonObject &map, const QDateTime &now, const QString &stateText,
                                  const QString &uid, const QString &path)
{
    CloudDeletions read;
    const QJsonObject state = QJsonDocument::fromJson(stateText.toUtf8()).object();
    platform::DeletionRecords::AheadTimes ahead(state.value(QStringLiteral("uid")).toString() == uid
                                                    ? state.value(QStringLiteral("ahead")).toObject()
                                                    : QJsonObject());
    QHash<QString, QDateTime> times;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QJsonObject record = it.value().toObject();
        times.insert(it.key(), platform::DeletionRecords::parseTime(record.value(platform::DeletionRecords::kDeletedAtField).toString()));
        const QString url = record.value(QStringLiteral("url")).toString();
        if (url.isEmpty())
            continue;
        QString at = record.value(QStringLiteral("at")).toString();
        if (!at.isEmpty()) {
            const QDateTime time = BrowserSyncService::parseTs(QJsonValue(at));
            if (const QDateTime counted = ahead.counted(url, at, time, now); counted != time) {
                at = platform::DeletionRecords::timeText(counted);
                read.aheadCounted.insert(url, laterOf(read.aheadCounted.value(url), at));
            }
        }
        read.byUrl.insert(url, laterOf(read.byUrl.value(url), at));
    }
    read.aheadMet = ahead.toJson();
    read.trim = platform::CloudWrite{platform::CloudWrite::Kind::Merge, path, {}, {}};
    const QStringList expired = platform::DeletionRecords::expired(times, now);
    for (const QString &field : expired) {
        read.expiredUrls.insert(map.value(field).toObject().value(QStringLiteral("url")).toString());
        read.trim.removedFields.append(QStringList{QStringLiteral("deleted"), field});
    }
    // This device keeps no more of its records than the window's newest (trimDeletions): of those dated
    // ahead, only the newest of the window can be among them.
    QHash<QString, QDateTime> candidates;
    for (auto it = read.aheadCounted.cbegin(); it != read.aheadCounted.cend(); ++it) {
        if (!read.expiredUrls.contains(it.key()))
            candidates.insert(it.key(), platform::DeletionRecords::parseTime(it.value()));
    }
    const QStringList beyond = platform::DeletionRecords::expired(candidates, now);
    for (const QString &url : beyond)
        candidates.remove(url);
    read.aheadKept = candidates.keys();
    return read;
}

// A time of the cloud's copy (a clear, key empty, or the deletion of an address) as this device counts
// it: one dated ahead counts from the pull that first met it (platform::DeletionRecords::AheadTimes).
// Such a time is this device's own from then on (state), so the next push writes it back as counted.
QString fromCloud(ListState &state, platform::DeletionRecords::AheadTimes &ahead, const QString &key, const QString &text)
{
    if (text.isEmpty())
        return text;
    const QDateTime at = BrowserSyncService::parseTs(QJsonValue(text));
    const QDateTime counted = ahead.counted(key, text, at, platform::Clock::instance().now());
    if (counted == at)
        return text;
    const QString countedText = platform::DeletionRecords::timeText(counted);
    if (key.isEmpty()) {
        state.clearedAt = laterOf(state.clearedAt, countedText);
    } else {
        state.deleted.insert(key, laterOf(state.deleted.value(key), countedText));
        state.deletedAt.insert(key, laterOf(state.deletedAt.value(key), countedText));
    }
    return countedText;
}

// The records of the cloud dated ahead that this device keeps as its own (fromCloud): those of its
// own records' URLs, and those that can stay among its records; the rest would go at its next trim.
void takeCloudDeletions(ListState &state, const CloudDeletions &cloud)
{
    QStringList urls = cloud.aheadKept;
    for (auto it = state.deleted.cbegin(); it != state.deleted.cend(); ++it) {
        if (cloud.aheadCounted.contains(it.key()))
            urls.append(it.key());
    }
    for (const QString &url : std::as_const(urls)) {
        const QString counted = cloud.aheadCounted.value(url);
        state.deleted.insert(url, laterOf(state.deleted.value(url), counted));
        state.deletedAt.insert(url, laterOf(state.deletedAt.value(url), counted));
    }
}

// Leaves out every entry a deletion of its URL (the cloud's or this device's), or the clear, covers (not
// later than either).
QJsonArray withoutDeleted(const QJsonArray &list, const QHash<QString, QString> &cloud, const QHash<QString, QString> &own,
                          const QString &clearedAt, const QString &timeField)
{
    const std::optional<QDateTime> cleared =
        clearedAt.isEmpty() ? std::nullopt : std::optional<QDateTime>(BrowserSyncService::parseTs(QJsonValue(clearedAt)));
    QJsonArray out;
    for (const QJsonValue &item : list) {
        const QJsonObject entry = item.toObject();
        const QDateTime at = BrowserSyncService::parseTs(entry.value(timeField));
        const QString url = entry.value(QStringLiteral("url")).toString();
        const QString gone = laterOf(cloud.value(url), own.value(url));
        if (!gone.isEmpty() && at <= BrowserSyncService::parseTs(QJsonValue(gone)))
            continue;
        if (cleared && at <= *cleared)
            continue;
        out.append(entry);
    }
    return out;
}

// The list a push writes: this device's entries (own), then those of the cloud's copy it does not
// hold, which another device wrote (left out here at the list's cap or for their size, or not pulled
// yet), save those this device's deletions or its clear cover, as far as platform::CloudValues::kPushedListBudget goes; a
// capped list (the history) keeps its own newest entries of both. The push writes the list whole, so
// an entry left out of it here would leave the cloud for every device.
QJsonArray withCloudEntries(const ListSync &list, const QJsonArray &own, const QJsonObject &document,
                            const QHash<QString, QString> &deleted, const QString &clearedAt, const QDateTime &now,
                            const QSet<QString> &letGo)
{
    // The copy's own deletions and clear (another device's, not pulled here yet) cover its entries
    // too; one dated ahead counts from now.
    const auto notAhead = [&now](const QString &text) {
        return text.isEmpty() || BrowserSyncService::parseTs(QJsonValue(text)) <= now ? text
                                                                                      : platform::DeletionRecords::timeText(now);
    };
    QHash<QString, QString> cloudDeleted;
    const QJsonObject map = document.value(QStringLiteral("deleted")).toObject();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QJsonObject record = it.value().toObject();
        const QString url = record.value(QStringLiteral("url")).toString();
        if (!url.isEmpty())
            cloudDeleted.insert(url, laterOf(cloudDeleted.value(url), notAhead(record.value(QStringLiteral("at")).toString())));
    }
    const QString cleared = laterOf(clearedAt, notAhead(document.value(QStringLiteral("clearedAt")).toString()));
    const QJsonArray cloud = document.value(list.key).toArray();
    // What this device held at its last sync and no longer holds, it let go: the cloud's copy of it
    // stays out even when its deletion record was trimmed away (more let go at once than the records
    // keep), so that it does not come back to every device.
    QSet<QString> held = letGo;
    qsizetype size = 0;
    for (const QJsonValue &item : own) {
        held.insert(item.toObject().value(QStringLiteral("url")).toString());
        size += platform::CloudValues::storedSize(item);
    }
    const QJsonArray others = platform::CloudValues::keptBeside(
        withoutDeleted(cloud, cloudDeleted, deleted, cleared, list.timeField),
        [](const QJsonObject &entry) {
            const QJsonValue url = entry.value(QStringLiteral("url"));
            return url.isString() ? url.toString() : QString();
        },
        held, size);
    if (others.isEmpty())
        return own;
    if (list.pushLimit >= 0)
        return list.merge(own, others);
    QJsonArray pushed = own;
    for (const QJsonValue &item : std::as_const(others))
        pushed.append(item);
    return pushed;
}

QCoro::Task<bool> pushList(ListSync list)
{
    const auto uid = syncUid(*list.sync);
    if (!uid || !list.sync->docs || !toggleOn(list.toggle))
        co_return true;
    const platform::SyncStep step(list.sync->policy, *uid);
    QString error;
    std::optional<QJsonArray> local = localList(list.key, error);
    if (!local) {
        qCWarning(lcSync).noquote() << list.pushError << error;
        co_return false;
    }
    ListState state = readState(list.key, *uid);
    local = separateAccounts(state, list, *local);
    const QSet<QString> letGo =
        noteLocalChanges(state, *local, platform::PrefsStore::instance().contains(list.key), list.clearable);
    writeState(list.key, state);
    QJsonArray sent;
    for (qsizetype i = 0; i < local->size() && (list.pushLimit < 0 || i < list.pushLimit); ++i)
        sent.append(local->at(i));
    // The cloud's entries this device does not hold go on beside its own, read on a worker.
    const QString path = list.collection + QLatin1Char('/') + *uid;
    auto fetching = fetch(list.sync, path);
    const Fetched cloud = co_await fetching;
    if (!step.stillHolds() || !toggleOn(list.toggle))
        co_return true;
    // A copy no device can read is replaced by this device's list, which every device can.
    if (!cloud.ok && !cloud.tooLong) {
        qCWarning(lcSync).noquote() << list.pushError << cloud.error;
        co_return false;
    }
    QJsonArray pushed = sent;
    if (cloud.data && cloud.data->value(list.key).isArray()) {
        auto keeping = platform::readOffThread(platform::CancelToken(), [list, sent, document = *cloud.data, deleted = state.deleted,
                                                                         clearedAt = state.clearedAt, letGo,
                                                                         now = platform::Clock::instance().now()] {
            return withCloudEntries(list, sent, document, deleted, clearedAt, now, letGo);
        });
        std::optional<QJsonArray> kept = co_await keeping;
        if (!kept || !step.stillHolds() || !toggleOn(list.toggle))
            co_return true;
        pushed = std::move(*kept);
    }
    QJsonObject data;
    data.insert(list.key, pushed);
    // The deletions go as fields of a map, so that those of other devices stay beside them.
    if (!state.deleted.isEmpty())
        data.insert(QStringLiteral("deleted"), deletionsForCloud(state));
    if (!state.clearedAt.isEmpty())
        data.insert(QStringLiteral("clearedAt"), state.clearedAt);
    const auto written = co_await mergeWithTime(list.sync, path, data);
    if (!written) {
        qCWarning(lcSync).noquote() << list.pushError << errorText(written.error());
        co_return false;
    }
    // The data deleted, or another account signed in, while the cloud answered: the list and its
    // state are no longer what this push sent.
    if (!step.stillHolds())
        co_return true;
    // The state as it stands now (a pull may have run meanwhile), with what this push sent as synced.
    ListState after = readState(list.key, *uid);
    for (auto it = state.deleted.begin(); it != state.deleted.end(); ++it)
        after.base.remove(it.key());
    for (const QJsonValue &item : std::as_const(sent)) {
        const QJsonObject entry = item.toObject();
        const QString url = entry.value(QStringLiteral("url")).toString();
        if (!url.isEmpty())
            after.base.insert(url, entryTime(entry, list.timeField));
    }
    writeState(list.key, after);
    qCInfo(lcSync).noquote() << "[Sync] Pushed" << sent.size() << list.pushed;
    co_return true;
}

// A pulled list as the local one keeps it: each entry claimed for uid, up to the list's cap, and
// only while its stored text stays within the store's (an entry's UTF-8 is never shorter than its
// text), so that the store never refuses it. What the list cannot keep is not taken as synced
// either (it would read as deleted here next time).
QJsonArray claimedWithinCap(const QString &key, const QJsonArray &items, const QString &uid)
{
    const qsizetype cap = browser::BrowsingLibrary::capOf(key);
    QJsonArray kept;
    qsizetype chars = 2;
    for (const QJsonValue &item : items) {
        if (cap >= 0 && kept.size() >= cap)
            break;
        const QJsonObject entry = platform::AccountRecords::claimed(item.toObject(), uid);
        const qsizetype size = QJsonDocument(entry).toJson(QJsonDocument::Compact).size() + 1;
        if (chars + size > platform::PrefsStore::kMaxValueChars)
            continue;
        chars += size;
        kept.append(entry);
    }
    if (const qsizetype leftOut = items.size() - kept.size(); leftOut > 0)
        qCWarning(lcSync).noquote() << "[Sync] The list" << key << "is full at" << cap << "entries; left out of the pull:" << leftOut;
    return kept;
}

// The cloud's copy of a list as a pull takes it: the document, and its list checked whole and cut
// by the list's own merge to the entries it can keep (the merge of the cloud's list alone: one
// entry a URL, no more than the list's cap), both on a worker, so that the UI thread merges no more
// than those with the local list however long the cloud's is; its map of deletions is read on a
// worker next. Nothing when the data was deleted or the account left (or its switch went off)
// meanwhile: that pull writes nothing.
struct PulledList {
    Fetched fetched;
    QJsonArray kept;
    CloudDeletions deletions;
    QString error;
};

QCoro::Task<std::optional<PulledList>> fetchPulled(ListSync list, QString uid, platform::SyncStep step)
{
    PulledList pulled;
    pulled.fetched = co_await fetch(list.sync, list.collection + QLatin1Char('/') + uid);
    if (!step.stillHolds() || !toggleOn(list.toggle))
        co_return std::nullopt;
    pulled.error = pulled.fetched.error;
    if (!pulled.fetched.ok || !pulled.fetched.data)
        co_return pulled;
    const QJsonValue value = pulled.fetched.data->value(list.key);
    if (!value.isUndefined() && !value.isArray()) {
        pulled.error = QStringLiteral("the cloud \"%1\" is not a list").arg(list.key);
        co_return pulled;
    }
    auto cutting = platform::readOffThread(platform::CancelToken(), [merge = list.merge, remote = value.toArray()] {
        std::pair<QJsonArray, QString> cut;
        if (wellFormed(remote, cut.second))
            cut.first = merge(QJsonArray(), remote);
        return cut;
    });
    std::optional<std::pair<QJsonArray, QString>> cut = co_await cutting;
    if (!cut || !step.stillHolds() || !toggleOn(list.toggle))
        co_return std::nullopt;
    pulled.kept = std::move(cut->first);
    pulled.error = std::move(cut->second);
    if (!pulled.error.isEmpty())
        co_return pulled;
    auto reading = platform::readOffThread(
        platform::CancelToken(), [map = pulled.fetched.data->value(QStringLiteral("deleted")).toObject(),
                                  now = platform::Clock::instance().now(),
                                  state = platform::PrefsStore::instance().getString(stateKey(list.key)).value_or(QString()), uid,
                                  path = list.collection + QLatin1Char('/') + uid] { return readCloudDeletions(map, now, state, uid, path); });
    std::optional<CloudDeletions> deletions = co_await reading;
    if (!deletions || !step.stillHolds() || !toggleOn(list.toggle))
        co_return std::nullopt;
    pulled.deletions = std::move(*deletions);
    co_return pulled;
}

QCoro::Task<bool> pullList(ListSync list)
{
    const auto uid = syncUid(*list.sync);
    if (!uid || !list.sync->docs || !toggleOn(list.toggle))
        co_return true;
    const platform::SyncStep step(list.sync->policy, *uid);
    auto fetching = fetchPulled(list, *uid, step);
    const std::optional<PulledList> pulled = co_await fetching;
    // Of before a wipe, or for an account left meanwhile (or its switch turned off): nothing is written.
    if (!pulled) {
        qCInfo(lcSync).noquote() << list.pulled << "dropped: the data or the account changed while it waited";
        co_return true;
    }
    const Fetched &fetched = pulled->fetched;
    QString error = pulled->error;
    if (fetched.ok && !fetched.data)
        co_return true;
    std::optional<QJsonArray> local;
    const QJsonArray &remote = pulled->kept;
    if (error.isEmpty())
        local = localList(list.key, error);
    if (error.isEmpty() && wellFormed(*local, error) && wellFormed(remote, error)) {
        ListState state = readState(list.key, *uid);
        local = separateAccounts(state, list, *local);
        noteLocalChanges(state, *local, platform::PrefsStore::instance().contains(list.key), list.clearable);
        // Deletions and clears of either side hold on both: documents without them have none.
        const CloudDeletions &cloud = pulled->deletions;
        takeCloudDeletions(state, cloud);
        platform::DeletionRecords::AheadTimes clear(state.ahead);
        state.clearedAt =
            laterOf(state.clearedAt, fromCloud(state, clear, QString(), fetched.data->value(QStringLiteral("clearedAt")).toString()));
        state.ahead = clear.toJson();
        // What came from uid's copy is uid's here too.
        const QJsonArray merged = claimedWithinCap(
            list.key, withoutDeleted(list.merge(*local, remote), cloud.byUrl, state.deleted, state.clearedAt, list.timeField), *uid);
        if (merged.isEmpty() && !platform::PrefsStore::instance().contains(list.key)) {
            // Still cleared: the key stays absent.
        } else {
            writeLocalList(*list.sync, list.key, merged);
        }
        // A record the cloud lets go is not sent again from here.
        const auto letGo = [&cloud](std::pair<const QString &, QString &> record) { return cloud.expiredUrls.contains(record.first); };
        state.deleted.removeIf(letGo);
        state.deletedAt.removeIf(letGo);
        // The counts of the times dated ahead go with the records this device keeps.
        for (auto it = state.deleted.cbegin(); it != state.deleted.cend(); ++it) {
            if (const QJsonValue met = cloud.aheadMet.value(it.key()); !met.isUndefined())
                state.ahead.insert(it.key(), met);
        }
        trimDeletions(state);
        rebase(state, merged, list.timeField);
        writeState(list.key, state);
        qCInfo(lcSync).noquote() << list.pulled << merged.size() << "total";
        if (const qsizetype expired = cloud.trim.removedFields.size(); expired > 0 && list.sync->docs) {
            auto trimming = list.sync->docs->commit({cloud.trim}, BrowserSyncService::timeoutMs);
            const platform::CloudDocsStatus trimmed = co_await trimming;
            if (!trimmed)
                qCWarning(lcSync).noquote() << list.pullError << errorText(trimmed.error());
            else
                qCInfo(lcSync).noquote() << "[Sync] Dropped" << expired << "expired deletion records of" << list.key;
        }
        co_return true;
    }
    qCWarning(lcSync).noquote() << list.pullError << error;
    co_return false;
}

ListSync bookmarksSync(std::shared_ptr<State> sync)
{
    return {"sync_toggle_bookmarks", QStringLiteral("userBookmarks"), kBookmarks, -1, &BrowserSyncService::mergeBookmarks,
            "bookmarks to Firestore", "[Sync] Bookmark push error:", "[Sync] Pulled & merged bookmarks:",
            "[Sync] Bookmark pull error:", QStringLiteral("added"), false, std::move(sync)};
}

ListSync historySync(std::shared_ptr<State> sync)
{
    return {"sync_toggle_history", QStringLiteral("userHistory"), kHistory, BrowserSyncService::historyLimit,
            &BrowserSyncService::mergeHistory, "history items to Firestore", "[Sync] History push error:",
            "[Sync] Pulled & merged history:", "[Sync] History pull error:", QStringLiteral("timestamp"), true, std::move(sync)};
}
QCoro::Task<bool> pushSiteStore(std::shared_ptr<State> sync)
{
    const auto uid = syncUid(*sync);
    if (!uid || !sync->docs)
        co_return true;
    // The store, or the sync with it, may go while the cloud answers (the program quits): it is
    // looked up again after every wait.
    QPointer<SiteStoreService> store = sync->peers.siteStore;
    if (!store)
        co_return true;
    auto loading = store->load();
    co_await loading;
    if (!(store = sync->peers.siteStore))
        co_return false;
    store->separateFrom(*uid);
    const QJsonArray categories = store->toJsonList();
    QJsonObject data;
    data.insert(QStringLiteral("categories"), categories);
    // The records go as map fields, beside those of other devices.
    if (const QJsonObject deleted = store->deletedJson(); !deleted.isEmpty())
        data.insert(QStringLiteral("deleted"), deleted);
    const auto written = co_await mergeWithTime(sync, QStringLiteral("users/%1/siteStore/data").arg(*uid), data);
    if (!written) {
        qCWarning(lcSync).noquote() << "[Sync] Site Store push error:" << errorText(written.error());
        co_return false;
    }
    if (!(store = sync->peers.siteStore))
        co_return false;
    // Synced are the categories this push sent (a change meanwhile starts its own push).
    if (store->toJsonList() == categories)
        store->markSynced(*uid);
    qCInfo(lcSync).noquote() << "[Sync] Pushed" << categories.size() << "site-store categories to Firestore";
    co_return true;
}

// The extensions go one way through the peer that holds them; what it says is logged.
QCoro::Task<bool> syncExtensions(std::shared_ptr<State> sync, bool push)
{
    const auto uid = syncUid(*sync);
    if (!uid || !toggleOn("sync_toggle_extensions"))
        co_return true;
    QCoro::Task<bool> moving = push ? sync->peers.pushExtensions(*uid) : sync->peers.pullExtensions(*uid);
    const bool moved = co_await moving;
    if (!moved) {
        qCWarning(lcSync).noquote() << (push ? "[Sync] Extension push error: the extension store could not write"
                                             : "[Sync] Extension pull error: the extension store could not read");
        co_return false;
    }
    qCInfo(lcSync).noquote() << (push ? "[Sync] Pushed extensions to Firestore" : "[Sync] Pulled extensions from Firestore");
    co_return true;
}

QCoro::Task<bool> pullSiteStore(std::shared_ptr<State> sync)
{
    const auto uid = syncUid(*sync);
    if (!uid || !sync->docs)
        co_return true;
    const platform::SyncStep step(sync->policy, *uid);
    const Fetched fetched = co_await fetch(sync, QStringLiteral("users/%1/siteStore/data").arg(*uid));
    // Of before a wipe, or for an account left meanwhile: nothing is merged.
    if (!step.stillHolds()) {
        qCInfo(lcSync).noquote() << "[Sync] Site Store pull dropped: the data or the account changed while it waited";
        co_return true;
    }
    if (!fetched.ok) {
        qCWarning(lcSync).noquote() << "[Sync] Site Store pull error:" << fetched.error;
        co_return false;
    }
    if (!fetched.data)
        co_return true;
    const QJsonValue categories = fetched.data->value(QStringLiteral("categories"));
    if (!categories.isArray())
        co_return true;
    QPointer<SiteStoreService> store = sync->peers.siteStore; // looked up again after every wait, as above
    if (!store)
        co_return true;
    auto loading = store->load();
    co_await loading;
    if (!(store = sync->peers.siteStore))
        co_return false;
    store->separateFrom(*uid);
    auto merging = store->mergeRemote(categories, fetched.data->value(QStringLiteral("deleted")));
    co_await merging;
    if (!(store = sync->peers.siteStore))
        co_return false;
    store->markSynced(*uid);
    qCInfo(lcSync).noquote() << "[Sync] Pulled" << categories.toArray().size() << "site-store categories from Firestore";
    // The cloud's records the merge no longer keeps (they left the window) go from the document.
    const QJsonObject cloudDeleted = fetched.data->value(QStringLiteral("deleted")).toObject();
    const QJsonObject kept = store->deletedJson();
    platform::CloudWrite trim{platform::CloudWrite::Kind::Merge, QStringLiteral("users/%1/siteStore/data").arg(*uid), {}, {}};
    const QJsonObject ourCategories = kept.value(QStringLiteral("categories")).toObject();
    const QJsonObject theirCategories = cloudDeleted.value(QStringLiteral("categories")).toObject();
    for (auto it = theirCategories.begin(); it != theirCategories.end(); ++it) {
        if (!ourCategories.contains(it.key()))
            trim.removedFields.append(QStringList{QStringLiteral("deleted"), QStringLiteral("categories"), it.key()});
    }
    // A site's record is known by its category and address, whatever field holds it.
    const auto siteOf = [](const QJsonValue &record) {
        return record.toObject().value(QStringLiteral("category")).toString() + QLatin1Char('\n')
               + record.toObject().value(QStringLiteral("url")).toString();
    };
    QSet<QString> ourSites;
    for (const QJsonValue &record : kept.value(QStringLiteral("sites")).toObject())
        ourSites.insert(siteOf(record));
    const QJsonObject theirSites = cloudDeleted.value(QStringLiteral("sites")).toObject();
    for (auto it = theirSites.begin(); it != theirSites.end(); ++it) {
        if (!ourSites.contains(siteOf(it.value())))
            trim.removedFields.append(QStringList{QStringLiteral("deleted"), QStringLiteral("sites"), it.key()});
    }
    if (!trim.removedFields.isEmpty() && sync->docs) {
        auto trimming = sync->docs->commit({trim}, BrowserSyncService::timeoutMs);
        const platform::CloudDocsStatus trimmed = co_await trimming;
        if (!trimmed)
            qCWarning(lcSync).noquote() << "[Sync] Site Store pull error:" << errorText(trimmed.error());
    }
    co_return true;
}

QCoro::Task<bool> pushAll(std::shared_ptr<State> sync)
{
    auto bookmarks = pushList(bookmarksSync(sync));
    auto history = pushList(historySync(sync));
    auto extensions = syncExtensions(sync, true);
    auto siteStore = pushSiteStore(sync);
    const bool a = co_await std::move(bookmarks);
    const bool b = co_await std::move(history);
    const bool c = co_await std::move(extensions);
    const bool d = co_await std::move(siteStore);
    co_return a &&b &&c &&d;
}

QCoro::Task<bool> pullAll(std::shared_ptr<State> sync)
{
    auto bookmarks = pullList(bookmarksSync(sync));
    auto history = pullList(historySync(sync));
    auto extensions = syncExtensions(sync, false);
    auto siteStore = pullSiteStore(sync);
    const bool a = co_await std::move(bookmarks);
    const bool b = co_await std::move(history);
    const bool c = co_await std::move(extensions);
    const bool d = co_await std::move(siteStore);
    co_return a &&b &&c &&d;
}

QCoro::Task<bool> pullThenPushAll(std::shared_ptr<State> sync)
{
    co_await pullAll(sync);
    co_return co_await pushAll(sync);
}

QCoro::Task<bool> pullThenPushMedia(std::shared_ptr<State> sync)
{
    co_await sync->peers.mediaPullAll();
    co_return co_await sync->peers.mediaPushAll();
}
} // namespace

QJsonArray BrowserSyncService::mergeBookmarks(const QJsonArray &local, const QJsonArray &remote)
{
    // Local order first; a cloud entry with a URL already present replaces it in place. No more
    // entries of either side are walked than the stored list keeps, however long the cloud's is.
    QList<QJsonObject> merged;
    QHash<QString, qsizetype> at;
    const auto take = [&](const QJsonArray &list) {
        const qsizetype walked = std::min<qsizetype>(list.size(), browser::BrowsingLibrary::bookmarksCap);
        for (qsizetype i = 0; i < walked; ++i) {
            const QJsonValue item = list.at(i);
            const QJsonObject entry = item.toObject();
            const QString url = entry.value(QStringLiteral("url")).toString();
            if (url.isEmpty())
                continue;
            if (const auto it = at.constFind(url); it != at.constEnd()) {
                merged[*it] = entry;
            } else {
                at.insert(url, merged.size());
                merged.append(entry);
            }
        }
    };
    take(local);
    take(remote);
    QJsonArray out;
    for (const QJsonObject &entry : std::as_const(merged))
        out.append(entry);
    return out;
}

QJsonArray BrowserSyncService::mergeHistory(const QJsonArray &local, const QJsonArray &remote)
{
    // The newer visit of a URL wins; on equal times the local one stays.
    struct Visit {
        QJsonObject entry;
        QDateTime at;
    };
    QList<Visit> merged;
    QHash<QString, qsizetype> index;
    const auto take = [&](const QJsonArray &list) {
        for (const QJsonValue &item : list) {
            const QJsonObject entry = item.toObject();
            const QString url = entry.value(QStringLiteral("url")).toString();
            if (url.isEmpty())
                continue;
            const QDateTime at = parseTs(entry.value(QStringLiteral("timestamp")));
            if (const auto it = index.constFind(url); it != index.constEnd()) {
                if (at > merged[*it].at)
                    merged[*it] = Visit{entry, at};
            } else {
                index.insert(url, merged.size());
                merged.append(Visit{entry, at});
            }
        }
    };
    take(local);
    take(remote);
    std::stable_sort(merged.begin(), merged.end(), [](const Visit &a, const Visit &b) { return a.at > b.at; });
    QJsonArray out;
    for (qsizetype i = 0; i < merged.size() && i < historyLimit; ++i)
        out.append(merged.at(i).entry);
    return out;
}

BrowserSyncService::BrowserSyncService(platform::CloudDocs *docs, CloudSyncPeers peers)
    : m_state(std::make_shared<State>(
        State{.docs = docs, .peers = completed(std::move(peers)), .policy = docs ? &docs->syncPolicy() : nullptr}))
{
}

platform::CloudDocs *BrowserSyncService::docs() const { return m_state->docs; }

const platform::CloudSyncPolicy *BrowserSyncService::syncPolicy() const { return m_state->policy; }

BrowserSyncService::~BrowserSyncService()
{
    // What is still under way reaches none of the peers, which may go with the sync.
    m_state->peers = completed({});
}

CloudSyncPeers &BrowserSyncService::peers() { return m_state->peers; }

bool BrowserSyncService::isApplyingRemote() const { return m_state->applyingRemote; }

QDateTime BrowserSyncService::parseTs(const QJsonValue &value)
{
    if (value.isString() && !value.toString().isEmpty()) {
        QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (!parsed.isValid())
            parsed = QDateTime::fromString(value.toString(), Qt::ISODate);
        if (parsed.isValid())
            return parsed;
    }
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime);
}

bool BrowserSyncService::claimNewEntries(const QString &key) const
{
    const QString account = platform::AccountRecords::current(m_state->policy);
    if (account.isEmpty())
        return false;
    platform::PrefsStore &prefs = platform::PrefsStore::instance();
    const QJsonDocument doc = QJsonDocument::fromJson(prefs.getString(key).value_or(QString()).toUtf8());
    if (!doc.isArray())
        return false;
    // Entries synced with another account before entries named theirs are that account's.
    const QJsonObject state = QJsonDocument::fromJson(prefs.getString(stateKey(key)).value_or(QString()).toUtf8()).object();
    const QString synced = state.value(QStringLiteral("uid")).toString();
    const QJsonObject base = synced == account ? QJsonObject() : state.value(QStringLiteral("base")).toObject();
    QJsonArray list;
    bool changed = false;
    for (const QJsonValue &item : doc.array()) {
        if (!item.isObject()) {
            list.append(item);
            continue;
        }
        const bool theirs = !synced.isEmpty() && base.contains(item.toObject().value(QStringLiteral("url")).toString());
        const QJsonObject claimed = platform::AccountRecords::claimed(item.toObject(), theirs ? synced : account);
        changed = changed || claimed != item.toObject();
        list.append(claimed);
    }
    if (changed)
        browser::BrowsingLibrary::writeList(prefs, key, list);
    return changed;
}

QCoro::Task<bool> BrowserSyncService::pushBookmarks() { return pushList(bookmarksSync(m_state)); }

QCoro::Task<bool> BrowserSyncService::pushHistory() { return pushList(historySync(m_state)); }

QCoro::Task<bool> BrowserSyncService::pullBookmarks() { return pullList(bookmarksSync(m_state)); }

QCoro::Task<bool> BrowserSyncService::pullHistory() { return pullList(historySync(m_state)); }

QCoro::Task<bool> BrowserSyncService::pushSiteStore() { return accounts::pushSiteStore(m_state); }

QCoro::Task<bool> BrowserSyncService::pullSiteStore() { return accounts::pullSiteStore(m_state); }

QCoro::Task<bool> BrowserSyncService::pushExtensions() { return syncExtensions(m_state, true); }

QCoro::Task<bool> BrowserSyncService::pullExtensions() { return syncExtensions(m_state, false); }

QCoro::Task<bool> BrowserSyncService::pushAll() { return accounts::pushAll(m_state); }

QCoro::Task<bool> BrowserSyncService::pullAll() { return accounts::pullAll(m_state); }

QCoro::Task<bool> BrowserSyncService::pullThenPushAll() { return accounts::pullThenPushAll(m_state); }

QCoro::Task<bool> BrowserSyncService::pullThenPushMedia() { return accounts::pullThenPushMedia(m_state); }

} // namespace corvane::accounts
