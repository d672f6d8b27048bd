#include "downloadsui/linkstorageservice.h"

#include "downloadsui/logging.h"
#include "platform/clock.h"
#include "platform/clouddocs.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/datawipe.h"
#include "platform/deletionrecords.h"
#include "platform/prefsstore.h"

#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace corvane::downloadsui {

namespace {

qint64 g_lastId = 0;

LinkTime now()
{
    return LinkTime::fromDateTime(platform::Clock::instance().now());
}

platform::Result<StoredLinks, QString> decodeArray(const QJsonArray &array)
{
    StoredLinks links;
    for (const QJsonValue &value : array) {
        QString error;
        const auto link = StoredLink::fromJson(value.toObject(), &error);
        if (!link)
            return error;
        links.append(*link);
    }
    return links;
}

QJsonArray toArray(const StoredLinks &links)
{
    QJsonArray array;
    for (const StoredLink &link : links)
        array.append(link.toJson());
    return array;
}

QJsonArray deletionsToArray(const LinkDeletions &deleted)
{
    QJsonArray array;
    for (const LinkDeletion &d : deleted) {
        QJsonObject record{{QStringLiteral("id"), d.id}, {QStringLiteral("deletedAt"), d.deletedAt.toText()}};
        if (!d.account.isEmpty())
            record.insert(platform::AccountRecords::field, d.account);
        array.append(record);
    }
    return array;
}

// The cloud keeps the records as a map from id to time, so that a push (a merge of the fields it
// names) adds its own records without dropping those other devices wrote.
QJsonObject deletionsToMap(const LinkDeletions &deleted)
{
    QJsonObject map;
    for (const LinkDeletion &d : deleted)
        map.insert(d.id, d.deletedAt.toText());
    return map;
}

LinkDeletions deletionsFromMap(const QJsonObject &map)
{
    LinkDeletions deleted;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (const auto at = LinkTime::parse(it.value().toString()); at && !it.key().isEmpty())
            deleted.append(LinkDeletion{it.key(), *at});
    }
    return deleted;
}

// Records without an id or a readable time are skipped: they cannot cover any link.
LinkDeletions deletionsFromArray(const QJsonArray &array)
{
    LinkDeletions deleted;
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        const QString id = object.value(QStringLiteral("id")).toString();
        const auto at = LinkTime::parse(object.value(QStringLiteral("deletedAt")).toString());
        if (!id.isEmpty() && at)
            deleted.append(LinkDeletion{id, *at, object.value(platform::AccountRecords::field).toString()});
    }
    return deleted;
}

void saveDeletions(const LinkDeletions &deleted)
{
    platform::PrefsStore::instance().setString(
        LinkStorageService::deletedKey,
        QString::fromUtf8(QJsonDocument(deletionsToArray(deleted)).toJson(QJsonDocument::Compact)));
}

// One record per id (the later one), the newest first, at most deletionLimit of them, none older
// than the deletion records' window.
LinkDeletions normalised(const LinkDeletions &all)
{
    QHash<QString, qsizetype> at;
    LinkDeletions out;
    for (const LinkDeletion &d : all) {
        if (const auto it = at.constFind(d.id); it != at.constEnd()) {
            if (d.deletedAt.micros > out[*it].deletedAt.micros)
                out[*it] = d;
            continue;
        }
        at.insert(d.id, out.size());
        out.append(d);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const LinkDeletion &a, const LinkDeletion &b) { return a.deletedAt.micros > b.deletedAt.micros; });
    QHash<QString, QDateTime> times;
    for (const LinkDeletion &d : std::as_const(out))
        times.insert(d.id, d.deletedAt.toDateTime());
    const QStringList expired =
        platform::DeletionRecords::expired(times, platform::Clock::instance().now(), LinkStorageService::deletionLimit);
    if (!expired.isEmpty()) {
        const QSet<QString> gone(expired.cbegin(), expired.cend());
        out.removeIf([&gone](const LinkDeletion &d) { return gone.contains(d.id); });
    }
    return out;
}

// Which account the list was last synced with, and the ids it synced: after a switch to another
// account those links stay with the one they were synced with.
struct SyncedWith {
    QString uid;
    QSet<QString> ids;
};

SyncedWith syncedWith()
{
    const QString text = platform::PrefsStore::instance().getString(LinkStorageService::syncedKey).value_or(QString());
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    SyncedWith synced;
    synced.uid = object.value(QStringLiteral("uid")).toString();
    for (const QJsonValue &id : object.value(QStringLiteral("ids")).toArray())
        synced.ids.insert(id.toString());
    return synced;
}

void saveSyncedWith(const QString &uid, const StoredLinks &links)
{
    QJsonArray ids;
    for (const StoredLink &link : links)
        ids.append(link.id);
    const QJsonObject object{{QStringLiteral("uid"), uid}, {QStringLiteral("ids"), ids}};
    platform::PrefsStore::instance().setString(LinkStorageService::syncedKey,
                                               QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

bool savedUnder(const std::optional<QString> &account, const QString &uid)
{
    return !account || account->isEmpty() || *account == uid;
}

// The list as uid's: the links and deletion records of other accounts go aside for them, those set
// aside for uid come back, and what was saved signed out is uid's from now on.
StoredLinks takeOverFor(const QString &uid, const StoredLinks &local)
{
    platform::HeldRecords held(platform::PrefsStore::instance(), LinkStorageService::heldKey);
    const platform::HeldRecords::Taken links = held.takeOver(QStringLiteral("links"), toArray(local), uid);
    const platform::HeldRecords::Taken deletions =
        held.takeOver(QStringLiteral("deleted"), deletionsToArray(LinkStorageService::deletions()), uid);
    if (!links.changed && !deletions.changed)
        return local;
    StoredLinks own;
    QSet<QString> ids;
    for (const QJsonArray &list : {links.own, links.back}) {
        for (const QJsonValue &value : list) {
            std::optional<StoredLink> link = StoredLink::fromJson(value.toObject());
            if (link && !ids.contains(link->id)) {
                ids.insert(link->id);
                own.append(*link);
            }
        }
    }
    LinkDeletions deleted = deletionsFromArray(deletions.own);
    deleted.append(deletionsFromArray(deletions.back));
    std::stable_sort(own.begin(), own.end(),
                     [](const StoredLink &a, const StoredLink &b) { return a.createdAt.micros > b.createdAt.micros; });
    saveDeletions(normalised(deleted));
    LinkStorageService::save(own);
    return own;
}

// Links of another account saved before they named their account, and its deletion records of
// then, stay with it, in its own cloud copy (those that name it are set aside by takeOverFor).
StoredLinks separateUnnamed(const QString &uid, StoredLinks own)
{
    const SyncedWith synced = syncedWith();
    if (synced.uid.isEmpty() || synced.uid == uid)
        return own;
    const qsizetype left = own.removeIf([&synced](const StoredLink &link) { return !link.account && synced.ids.contains(link.id); });
    qCInfo(lcDownloadsUi).noquote() << "[LinkSync] Another account's links stay with it:" << left;
    LinkDeletions deleted = LinkStorageService::deletions();
    deleted.removeIf([](const LinkDeletion &d) { return d.account.isEmpty(); });
    saveDeletions(deleted);
    LinkStorageService::save(own);
    saveSyncedWith(uid, {});
    return own;
}

QString nextId(const StoredLinks &links)
{
    qint64 id = std::max(platform::Clock::instance().now().toMSecsSinceEpoch(), g_lastId + 1);
    const LinkDeletions deleted = LinkStorageService::deletions();
    const auto taken = [&links, &deleted](qint64 candidate) {
        const QString text = QString::number(candidate);
        return std::any_of(links.begin(), links.end(), [&text](const StoredLink &l) { return l.id == text; })
               || std::any_of(deleted.begin(), deleted.end(), [&text](const LinkDeletion &d) { return d.id == text; });
    };
    while (taken(id))
        ++id;
    g_lastId = id;
    return QString::number(id);
}

// The cloud operations, defined below.
QCoro::Task<> pushLinks(QPointer<platform::CloudDocs> docs, StoredLinks links);
QCoro::Task<> pushLinksOf(QPointer<platform::CloudDocs> docs, QString uid, StoredLinks links, QStringList dropDeletions);
QCoro::Task<> pullLinks(QPointer<platform::CloudDocs> docs, QString uid);

} // namespace

LinksResult LinkStorageService::getAll()
{
    const QString text = platform::PrefsStore::instance().getString(prefsKey).value_or(QString());
    if (!platform::PrefsStore::instance().contains(prefsKey))
        return StoredLinks{};
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("the saved links are not JSON: ") + parseError.errorString();
    if (!doc.isArray())
        return QStringLiteral("the saved links are not a list");
    return decodeArray(doc.array());
}

LinkDeletions LinkStorageService::deletions()
{
    const QString text = platform::PrefsStore::instance().getString(deletedKey).value_or(QString());
    return deletionsFromArray(QJsonDocument::fromJson(text.toUtf8()).array());
}

QByteArray LinkStorageService::encode(const StoredLinks &links)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < links.size(); ++i) {
        if (i)
            out += ',';
        out += links.at(i).toJsonText();
    }
    return out + ']';
}

void LinkStorageService::save(const StoredLinks &links)
{
    platform::PrefsStore::instance().setString(prefsKey, QString::fromUtf8(encode(links)));
}

QCoro::Task<LinkResult> LinkStorageService::add(QString url, QString title, std::optional<QString> ogImage,
                                                std::optional<QString> ogDesc)
{
    LinksResult read = getAll();
    if (!read)
        co_return read.error();
    StoredLinks links = read.value();
    StoredLink link;
    link.id = nextId(links);
    link.url = url;
    link.title = title;
    link.ogImage = ogImage;
    link.ogDesc = ogDesc;
    link.createdAt = now();
    link.updatedAt = now();
    if (const QString account = platform::AccountRecords::current(syncPolicy()); !account.isEmpty())
        link.account = account;
    links.prepend(link);
    save(links);
    [[maybe_unused]] auto push = syncToFirestore(links);
    co_return link;
}

QCoro::Task<LinkStatus> LinkStorageService::update(StoredLink link)
{
    LinksResult read = getAll();
    if (!read)
        co_return read.error();
    StoredLinks links = read.value();
    const auto it = std::find_if(links.begin(), links.end(), [&link](const StoredLink &l) { return l.id == link.id; });
    if (it == links.end())
        co_return LinkStatus();
    link.updatedAt = now();
    link.isBookmark = false;
    // An edit keeps the link with the account it was saved under.
    link.account = it->account;
    *it = link;
    save(links);
    [[maybe_unused]] auto push = syncToFirestore(links);
    co_return LinkStatus();
}

QCoro::Task<LinkStatus> LinkStorageService::remove(QString id)
{
    LinksResult read = getAll();
    if (!read)
        co_return read.error();
    StoredLinks links = read.value();
    const auto gone = std::find_if(links.cbegin(), links.cend(), [&id](const StoredLink &l) { return l.id == id; });
    const QString account = gone != links.cend() ? gone->account.value_or(QString()) : QString();
    if (links.removeIf([&id](const StoredLink &l) { return l.id == id; }) > 0) {
        // The record keeps the link from coming back from the cloud or another device.
        LinkDeletions deleted = deletions();
        deleted.prepend(LinkDeletion{id, now(), account});
        saveDeletions(normalised(deleted));
    }
    save(links);
    [[maybe_unused]] auto push = syncToFirestore(links);
    co_return LinkStatus();
}

LinkStorageService::LinkStorageService(platform::CloudDocs *docs)
    : m_docs(docs)
{
}

platform::CloudDocs *LinkStorageService::firestoreInstance() const { return m_docs; }

const platform::CloudSyncPolicy *LinkStorageService::syncPolicy() const { return m_docs ? &m_docs->syncPolicy() : nullptr; }

QCoro::Task<> LinkStorageService::syncToFirestore(StoredLinks links) { return pushLinks(m_docs, std::move(links)); }

QCoro::Task<> LinkStorageService::syncToFirestoreForUid(QString uid, StoredLinks links, QStringList dropDeletions)
{
    return pushLinksOf(m_docs, std::move(uid), std::move(links), std::move(dropDeletions));
}

QCoro::Task<> LinkStorageService::syncFromFirestore(QString uid) { return pullLinks(m_docs, std::move(uid)); }

namespace {

// The operations that wait for the cloud hold the store they were started over, not the service:
// a push begun by an edit may outlive it.
QCoro::Task<> pushLinks(QPointer<platform::CloudDocs> docs, StoredLinks links)
{
    const auto uid = docs ? docs->syncPolicy().syncUid() : std::nullopt;
    if (!uid)
        co_return;
    co_await pushLinksOf(std::move(docs), *uid, std::move(links), {});
}

QCoro::Task<> pushLinksOf(QPointer<platform::CloudDocs> docs, QString uid, StoredLinks links, QStringList dropDeletions)
{
    if (!docs || !docs->syncPolicy().mayLeaveDevice(uid))
        co_return;
    // The list still holds another account's links: the pull for this one sorts them out first.
    if (const SyncedWith synced = syncedWith(); !synced.uid.isEmpty() && synced.uid != uid)
        co_return;
    // The list in use is uid's now (what was saved signed out too); only this account's links and
    // records go, those saved under another one never reach its copy.
    if (const LinksResult stored = LinkStorageService::getAll())
        takeOverFor(uid, stored.value());
    links.removeIf([&uid](const StoredLink &link) { return !savedUnder(link.account, uid); });
    for (StoredLink &link : links)
        link.account = uid;
    LinkDeletions deleted = LinkStorageService::deletions();
    deleted.removeIf([&uid](const LinkDeletion &d) { return !d.account.isEmpty() && d.account != uid; });
    QJsonObject data{{QStringLiteral("links"), toArray(links)}, {QStringLiteral("updatedAt"), now().toText()}};
    // Only the records this device holds are named: the others in the document stay.
    if (!deleted.isEmpty())
        data.insert(QStringLiteral("deleted"), deletionsToMap(deleted));
    platform::CloudWrite write{platform::CloudWrite::Kind::Merge, LinkStorageService::collection + QLatin1Char('/') + uid, data, {}};
    // Records that left the window go from the document (other devices' among them).
    for (const QString &id : std::as_const(dropDeletions))
        write.removedFields.append(QStringList{QStringLiteral("deleted"), id});
    const platform::SyncStep step(&docs->syncPolicy(), uid);
    auto writing = docs->commit({write}, LinkStorageService::cloudTimeoutMs);
    const platform::CloudDocsStatus written = co_await writing;
    if (!written) {
        qCWarning(lcDownloadsUi).noquote() << "[LinkSync] Push error:" << written.error().code << written.error().message;
        co_return;
    }
    // The data deleted, or another account signed in, meanwhile: nothing of what went is noted.
    if (!step.stillHolds())
        co_return;
    SyncedWith synced = syncedWith();
    for (const StoredLink &link : links)
        synced.ids.insert(link.id);
    QJsonArray ids;
    for (const QString &id : std::as_const(synced.ids))
        ids.append(id);
    platform::PrefsStore::instance().setString(
        LinkStorageService::syncedKey, QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("uid"), uid}, {QStringLiteral("ids"), ids}})
                                                             .toJson(QJsonDocument::Compact)));
}

} // namespace

MergedLinks LinkStorageService::merge(const StoredLinks &local, const LinkDeletions &localDeleted,
                                      const StoredLinks &remote, const LinkDeletions &remoteDeleted)
{
    MergedLinks out;
    out.deleted = normalised(localDeleted + remoteDeleted);
    QHash<QString, qint64> deletedAt;
    for (const LinkDeletion &d : std::as_const(out.deleted))
        deletedAt.insert(d.id, d.deletedAt.micros);

    StoredLinks merged;
    QHash<QString, qsizetype> index;
    const auto put = [&](const StoredLink &link, bool fromCloud) {
        const auto found = index.constFind(link.id);
        if (found != index.constEnd()) {
            // The later change wins; the cloud's copy on equal times.
            const qint64 held = merged.at(*found).updatedAt.micros;
            if (link.updatedAt.micros > held || (fromCloud && link.updatedAt.micros == held))
                merged[*found] = link;
            return;
        }
        index.insert(link.id, merged.size());
        merged.append(link);
    };
    for (const StoredLink &link : local)
        put(link, false);
    for (const StoredLink &link : remote)
        put(link, true);
    merged.removeIf([&deletedAt](const StoredLink &link) {
        const auto it = deletedAt.constFind(link.id);
        return it != deletedAt.constEnd() && link.updatedAt.micros <= *it;
    });
    std::stable_sort(merged.begin(), merged.end(),
                     [](const StoredLink &a, const StoredLink &b) { return a.createdAt.micros > b.createdAt.micros; });
    out.links = merged;
    return out;
}

namespace {

platform::DeletionRecords::AheadTimes aheadTimes()
{
    const QString text = platform::PrefsStore::instance().getString(LinkStorageService::aheadKey).value_or(QString());
    return platform::DeletionRecords::AheadTimes(QJsonDocument::fromJson(text.toUtf8()).object());
}

// The cloud's deletions with their times dated ahead counted from the pull that first met them;
// being this device's records from then on, the pull's push writes them back as counted.
LinkDeletions counted(platform::DeletionRecords::AheadTimes &ahead, LinkDeletions deleted)
{
    const QDateTime now = platform::Clock::instance().now();
    for (LinkDeletion &d : deleted) {
        const QDateTime at = d.deletedAt.toDateTime();
        if (const QDateTime time = ahead.counted(d.id, d.deletedAt.toText(), at, now); time != at)
            d.deletedAt = LinkTime::fromDateTime(time);
    }
    return deleted;
}

// Those met, of the records still kept, for the next pull.
void saveAheadTimes(const platform::DeletionRecords::AheadTimes &ahead, const QSet<QString> &kept)
{
    QJsonObject met = ahead.toJson();
    for (auto it = met.begin(); it != met.end();)
        it = kept.contains(it.key()) ? std::next(it) : met.erase(it);
    platform::PrefsStore &prefs = platform::PrefsStore::instance();
    if (met.isEmpty())
        prefs.remove(LinkStorageService::aheadKey);
    else
        prefs.setString(LinkStorageService::aheadKey, QString::fromUtf8(QJsonDocument(met).toJson(QJsonDocument::Compact)));
}

QCoro::Task<> pullLinks(QPointer<platform::CloudDocs> docs, QString uid)
{
    if (!docs || !docs->syncPolicy().mayLeaveDevice(uid))
        co_return;
    if (LinksResult before = LinkStorageService::getAll(); !before) {
        qCWarning(lcDownloadsUi).noquote() << "[LinkSync] Pull error:" << before.error();
        co_return;
    }
    const platform::SyncStep step(&docs->syncPolicy(), uid);
    const auto read = co_await docs->get(LinkStorageService::collection + QLatin1Char('/') + uid, LinkStorageService::cloudTimeoutMs);
    // The answer is of before a wipe, or of an account the user has left meanwhile: nothing of it
    // is written.
    if (!step.stillHolds()) {
        qCInfo(lcDownloadsUi).noquote() << "[LinkSync] Pull dropped: the data or the account changed while it waited";
        co_return;
    }
    if (!read) {
        qCWarning(lcDownloadsUi).noquote() << "[LinkSync] Pull error:" << read.error().code << read.error().message;
        co_return;
    }
    // The local list as it stands now: whatever changed while the cloud answered is kept.
    LinksResult local = LinkStorageService::getAll();
    if (!local) {
        qCWarning(lcDownloadsUi).noquote() << "[LinkSync] Pull error:" << local.error();
        co_return;
    }
    local = separateUnnamed(uid, local.value());
    local = takeOverFor(uid, local.value());
    const std::optional<QJsonObject> &doc = read.value();
    if (!doc || !doc->value(QStringLiteral("links")).isArray()) {
        co_await pushLinksOf(docs, uid, local.value(), {});
        co_return;
    }
    const QJsonArray array = doc->value(QStringLiteral("links")).toArray();
    for (const QJsonValue &value : array) {
        if (!value.isObject()) {
            qCWarning(lcDownloadsUi).noquote() << "[LinkSync] Pull error: a cloud link is not an object";
            co_return;
        }
    }
    const LinksResult remote = decodeArray(array);
    if (!remote) {
        qCWarning(lcDownloadsUi).noquote() << "[LinkSync] Pull error:" << remote.error();
        co_return;
    }
    // Deletion records written by older versions do not exist: none is as good as an empty list.
    platform::DeletionRecords::AheadTimes ahead = aheadTimes();
    const LinkDeletions remoteDeleted = counted(ahead, deletionsFromMap(doc->value(QStringLiteral("deleted")).toObject()));
    MergedLinks merged = LinkStorageService::merge(local.value(), LinkStorageService::deletions(), remote.value(), remoteDeleted);
    // Everything in the list now is this account's, what came from its copy (written by a device
    // that did not name accounts yet) too.
    for (StoredLink &link : merged.links)
        link.account = uid;
    for (LinkDeletion &d : merged.deleted)
        d.account = uid;
    saveDeletions(merged.deleted);
    LinkStorageService::save(merged.links);
    saveSyncedWith(uid, merged.links);
    // The cloud's records the merge no longer keeps (past the window or the count, or unreadable).
    QSet<QString> keptIds;
    for (const LinkDeletion &d : merged.deleted)
        keptIds.insert(d.id);
    saveAheadTimes(ahead, keptIds);
    QStringList dropped;
    const QJsonObject cloudDeleted = doc->value(QStringLiteral("deleted")).toObject();
    for (auto it = cloudDeleted.begin(); it != cloudDeleted.end(); ++it) {
        if (!keptIds.contains(it.key()))
            dropped.append(it.key());
    }
    co_await pushLinksOf(std::move(docs), std::move(uid), std::move(merged.links), std::move(dropped));
}

} // namespace

} // namespace corvane::downloadsui
