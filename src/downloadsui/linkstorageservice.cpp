#include "downloadsui/linkstorageservice.h"

#include "downloadsui/logging.h"
#include "platform/clock.h"
#include "platform/cloudauth.h"
#include "platform/clouddocs.h"
#include "platform/prefsstore.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace corvane::downloadsui {

namespace {

qint64 g_lastId = 0;

LinkTime now()
{
    return LinkTime::fromDateTime(platform::Clock::instance().now().toLocalTime());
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

QString nextId(const StoredLinks &links)
{
    qint64 id = std::max(platform::Clock::instance().now().toMSecsSinceEpoch(), g_lastId + 1);
    const auto taken = [&links](qint64 candidate) {
        const QString text = QString::number(candidate);
        return std::any_of(links.begin(), links.end(), [&text](const StoredLink &l) { return l.id == text; });
    };
    while (taken(id))
        ++id;
    g_lastId = id;
    return QString::number(id);
}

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
    links.removeIf([&id](const StoredLink &l) { return l.id == id; });
    save(links);
    [[maybe_unused]] auto push = syncToFirestore(links);
    co_return LinkStatus();
}

platform::CloudDocs *LinkStorageService::firestoreInstance()
{
    return platform::CloudDocs::instance();
}

std::optional<QString> LinkStorageService::currentUid()
{
    platform::CloudAuth *auth = platform::CloudAuth::instance();
    const auto user = auth ? auth->currentUser() : std::nullopt;
    if (!user || user->uid.isEmpty())
        return std::nullopt;
    return user->uid;
}

QCoro::Task<> LinkStorageService::syncToFirestore(StoredLinks links)
{
    const auto uid = currentUid();
    if (!uid)
        co_return;
    co_await syncToFirestoreForUid(*uid, std::move(links));
}

QCoro::Task<> LinkStorageService::syncToFirestoreForUid(QString uid, StoredLinks links)
{
    platform::CloudDocs *docs = firestoreInstance();
    if (!docs)
        co_return;
    const QJsonObject data{{QStringLiteral("links"), toArray(links)},
                           {QStringLiteral("updatedAt"), now().toText()}};
    const platform::CloudDocsStatus written =
        co_await docs->set(collection + QLatin1Char('/') + uid, data, {}, cloudTimeoutMs);
    if (!written)
        qCWarning(lcDownloadsUi).noquote() << "[LinkSync] Push error:" << written.error().code << written.error().message;
}

StoredLinks LinkStorageService::merge(const StoredLinks &local, const StoredLinks &remote)
{
    StoredLinks merged;
    QHash<QString, qsizetype> index;
    const auto put = [&](const StoredLink &link) {
        const auto found = index.constFind(link.id);
        if (found != index.constEnd()) {
            merged[*found] = link;
            return;
        }
        index.insert(link.id, merged.size());
        merged.append(link);
    };
    for (const StoredLink &link : local)
        put(link);
    for (const StoredLink &link : remote)
        put(link);
    std::stable_sort(merged.begin(), merged.end(),
                     [](const StoredLink &a, const StoredLink &b) { return a.createdAt.micros > b.createdAt.micros; });
    return merged;
}

QCoro::Task<> LinkStorageService::syncFromFirestore(QString uid)
{
    platform::CloudDocs *docs = firestoreInstance();
    if (!docs || uid.isEmpty())
        co_return;
    if (LinksResult before = getAll(); !before) {
        qCWarning(lcDownloadsUi).noquote() << "[LinkSync] Pull error:" << before.error();
        co_return;
    }
    const auto read = co_await docs->get(collection + QLatin1Char('/') + uid, cloudTimeoutMs);
    if (!read) {
        qCWarning(lcDownloadsUi).noquote() << "[LinkSync] Pull error:" << read.error().code << read.error().message;
        co_return;
    }
    // The local list as it stands now: whatever changed while the cloud answered is kept.
    LinksResult local = getAll();
    if (!local) {
        qCWarning(lcDownloadsUi).noquote() << "[LinkSync] Pull error:" << local.error();
        co_return;
    }
    const std::optional<QJsonObject> &doc = read.value();
    if (!doc || !doc->value(QStringLiteral("links")).isArray()) {
        co_await syncToFirestoreForUid(uid, local.value());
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
    const StoredLinks merged = merge(local.value(), remote.value());
    save(merged);
    co_await syncToFirestoreForUid(uid, merged);
}

} // namespace corvane::downloadsui
