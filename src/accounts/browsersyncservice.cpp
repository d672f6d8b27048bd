#include "accounts/browsersyncservice.h"

#include "accounts/logging.h"
#include "accounts/sitestoreservice.h"
#include "platform/cloudauth.h"
#include "platform/clouddocs.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/prefsstore.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace corvane::accounts {

namespace {
bool g_applyingRemote = false;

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

CloudSyncPeers &storedPeers()
{
    static CloudSyncPeers peers = completed({});
    return peers;
}

// The uid whose documents sync writes, as the sync policy allows it (anonymous data stays here).
std::optional<QString> syncUid() { return platform::CloudSyncPolicy::syncUid(); }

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

void writeLocalList(const QString &key, const QJsonArray &list)
{
    platform::PrefsStore &prefs = platform::PrefsStore::instance();
    const QString text = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    if (prefs.getString(key) == text)
        return;
    g_applyingRemote = true;
    prefs.setString(key, text);
    g_applyingRemote = false;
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
};

QCoro::Task<Fetched> fetch(QString path)
{
    Fetched fetched;
    platform::CloudDocs *docs = platform::CloudDocs::instance();
    const auto result = co_await docs->get(path, BrowserSyncService::timeoutMs);
    if (!result) {
        fetched.error = errorText(result.error());
        co_return fetched;
    }
    fetched.ok = true;
    fetched.data = *result;
    co_return fetched;
}

QCoro::Task<platform::CloudDocsStatus> mergeWithTime(QString path, QJsonObject data)
{
    return platform::CloudDocs::instance()->merge(std::move(path), std::move(data), QStringList(kUpdatedAt),
                                                  BrowserSyncService::timeoutMs);
}

// One of the two preference lists that sync as a whole document ("bookmarks", "history").
struct ListSync {
    const char *toggle;
    QString collection;      // the document is <collection>/<uid>
    QString key;             // the preference key and the document's field
    qsizetype pushLimit;     // how many entries a push sends (-1: all)
    QJsonArray (*merge)(const QJsonArray &local, const QJsonArray &remote);
    const char *pushed;      // "[Sync] Pushed <n> ..." ends with this
    const char *pushError;
    const char *pulled;
    const char *pullError;
};

QCoro::Task<bool> pushList(ListSync list)
{
    const auto uid = syncUid();
    if (!uid || !platform::CloudDocs::instance() || !toggleOn(list.toggle))
        co_return true;
    QString error;
    const std::optional<QJsonArray> local = localList(list.key, error);
    if (!local) {
        qCWarning(lcSync).noquote() << list.pushError << error;
        co_return false;
    }
    QJsonArray sent;
    for (qsizetype i = 0; i < local->size() && (list.pushLimit < 0 || i < list.pushLimit); ++i)
        sent.append(local->at(i));
    QJsonObject data;
    data.insert(list.key, sent);
    const auto written = co_await mergeWithTime(list.collection + QLatin1Char('/') + *uid, data);
    if (!written) {
        qCWarning(lcSync).noquote() << list.pushError << errorText(written.error());
        co_return false;
    }
    qCInfo(lcSync).noquote() << "[Sync] Pushed" << sent.size() << list.pushed;
    co_return true;
}

QCoro::Task<bool> pullList(ListSync list)
{
    const auto uid = syncUid();
    if (!uid || !platform::CloudDocs::instance() || !toggleOn(list.toggle))
        co_return true;
    const Fetched fetched = co_await fetch(list.collection + QLatin1Char('/') + *uid);
    QString error = fetched.error;
    if (fetched.ok && !fetched.data)
        co_return true;
    std::optional<QJsonArray> local;
    QJsonArray remote;
    if (fetched.ok) {
        const QJsonValue value = fetched.data->value(list.key);
        if (!value.isUndefined() && !value.isArray())
            error = QStringLiteral("the cloud \"%1\" is not a list").arg(list.key);
        else
            remote = value.toArray();
    }
    if (error.isEmpty())
        local = localList(list.key, error);
    if (error.isEmpty() && wellFormed(*local, error) && wellFormed(remote, error)) {
        const QJsonArray merged = list.merge(*local, remote);
        writeLocalList(list.key, merged);
        qCInfo(lcSync).noquote() << list.pulled << merged.size() << "total";
        co_return true;
    }
    qCWarning(lcSync).noquote() << list.pullError << error;
    co_return false;
}

ListSync bookmarksSync()
{
    return {"sync_toggle_bookmarks", QStringLiteral("userBookmarks"), kBookmarks, -1, &BrowserSyncService::mergeBookmarks,
            "bookmarks to Firestore", "[Sync] Bookmark push error:", "[Sync] Pulled & merged bookmarks:",
            "[Sync] Bookmark pull error:"};
}

ListSync historySync()
{
    return {"sync_toggle_history", QStringLiteral("userHistory"), kHistory, BrowserSyncService::historyLimit,
            &BrowserSyncService::mergeHistory, "history items to Firestore", "[Sync] History push error:",
            "[Sync] Pulled & merged history:", "[Sync] History pull error:"};
}
} // namespace

QJsonArray BrowserSyncService::mergeBookmarks(const QJsonArray &local, const QJsonArray &remote)
{
    // Local order first; a cloud entry with a URL already present replaces it in place.
    QList<QJsonObject> merged;
    QHash<QString, qsizetype> at;
    const auto take = [&](const QJsonArray &list) {
        for (const QJsonValue &item : list) {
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

CloudSyncPeers &BrowserSyncService::peers() { return storedPeers(); }

void BrowserSyncService::setPeers(CloudSyncPeers peers) { storedPeers() = completed(std::move(peers)); }

bool BrowserSyncService::isApplyingRemote() { return g_applyingRemote; }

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

QCoro::Task<bool> BrowserSyncService::pushBookmarks() { return pushList(bookmarksSync()); }

QCoro::Task<bool> BrowserSyncService::pushHistory() { return pushList(historySync()); }

QCoro::Task<bool> BrowserSyncService::pullBookmarks() { return pullList(bookmarksSync()); }

QCoro::Task<bool> BrowserSyncService::pullHistory() { return pullList(historySync()); }

QCoro::Task<bool> BrowserSyncService::pushSiteStore()
{
    const auto uid = syncUid();
    if (!uid || !platform::CloudDocs::instance())
        co_return true;
    const QJsonArray categories = SiteStoreService::instance().toJsonList();
    QJsonObject data;
    data.insert(QStringLiteral("categories"), categories);
    const auto written = co_await mergeWithTime(QStringLiteral("users/%1/siteStore/data").arg(*uid), data);
    if (!written) {
        qCWarning(lcSync).noquote() << "[Sync] Site Store push error:" << errorText(written.error());
        co_return false;
    }
    qCInfo(lcSync).noquote() << "[Sync] Pushed" << categories.size() << "site-store categories to Firestore";
    co_return true;
}

QCoro::Task<bool> BrowserSyncService::pushExtensions()
{
    const auto uid = syncUid();
    if (!uid || !toggleOn("sync_toggle_extensions"))
        co_return true;
    const bool pushed = co_await peers().pushExtensions(*uid);
    if (!pushed) {
        qCWarning(lcSync).noquote() << "[Sync] Extension push error: the extension store could not write";
        co_return false;
    }
    qCInfo(lcSync).noquote() << "[Sync] Pushed extensions to Firestore";
    co_return true;
}

QCoro::Task<bool> BrowserSyncService::pullExtensions()
{
    const auto uid = syncUid();
    if (!uid || !toggleOn("sync_toggle_extensions"))
        co_return true;
    const bool pulled = co_await peers().pullExtensions(*uid);
    if (!pulled) {
        qCWarning(lcSync).noquote() << "[Sync] Extension pull error: the extension store could not read";
        co_return false;
    }
    qCInfo(lcSync).noquote() << "[Sync] Pulled extensions from Firestore";
    co_return true;
}

QCoro::Task<bool> BrowserSyncService::pullSiteStore()
{
    const auto uid = syncUid();
    if (!uid || !platform::CloudDocs::instance())
        co_return true;
    const Fetched fetched = co_await fetch(QStringLiteral("users/%1/siteStore/data").arg(*uid));
    if (!fetched.ok) {
        qCWarning(lcSync).noquote() << "[Sync] Site Store pull error:" << fetched.error;
        co_return false;
    }
    if (!fetched.data)
        co_return true;
    const QJsonValue categories = fetched.data->value(QStringLiteral("categories"));
    if (!categories.isArray())
        co_return true;
    SiteStoreService &store = SiteStoreService::instance();
    co_await store.load();
    co_await store.applyRemote(categories);
    qCInfo(lcSync).noquote() << "[Sync] Pulled" << categories.toArray().size() << "site-store categories from Firestore";
    co_return true;
}

QCoro::Task<bool> BrowserSyncService::pushAll()
{
    auto bookmarks = pushBookmarks();
    auto history = pushHistory();
    auto extensions = pushExtensions();
    auto siteStore = pushSiteStore();
    const bool a = co_await std::move(bookmarks);
    const bool b = co_await std::move(history);
    const bool c = co_await std::move(extensions);
    const bool d = co_await std::move(siteStore);
    co_return a && b && c && d;
}

QCoro::Task<bool> BrowserSyncService::pullAll()
{
    auto bookmarks = pullBookmarks();
    auto history = pullHistory();
    auto extensions = pullExtensions();
    auto siteStore = pullSiteStore();
    const bool a = co_await std::move(bookmarks);
    const bool b = co_await std::move(history);
    const bool c = co_await std::move(extensions);
    const bool d = co_await std::move(siteStore);
    co_return a && b && c && d;
}

} // namespace corvane::accounts
