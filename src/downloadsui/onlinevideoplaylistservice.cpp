#include "downloadsui/onlinevideoplaylistservice.h"

#include <utility>

#include "downloadsui/logging.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>
#include <QUrl>

#include <cmath>

using namespace Qt::StringLiterals;

namespace corvane::downloadsui {

namespace {

// A JSON value as text, the way the stored copy was written by any earlier version: a string as
// it is, a whole number without a fraction, containers as compact JSON; null and missing as none.
std::optional<QString> textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d);
    }
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return std::nullopt;
    }
}

qint64 integerOf(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        return std::isfinite(d) ? qint64(std::trunc(d)) : 0;
    }
    bool ok = false;
    const qint64 parsed = textOf(value).value_or(QString()).trimmed().toLongLong(&ok, 10);
    return ok ? parsed : 0;
}

} // namespace

OnlineVideoPlaylistEntry OnlineVideoPlaylistEntry::fromJson(const QJsonObject &object)
{
    OnlineVideoPlaylistEntry entry;
    entry.url = textOf(object.value(u"url"_s)).value_or(QString());
    entry.title = textOf(object.value(u"title"_s)).value_or(QString());
    entry.thumb = textOf(object.value(u"thumb"_s));
    entry.yt = object.value(u"yt"_s).isBool() && object.value(u"yt"_s).toBool();
    entry.ts = integerOf(object.value(u"ts"_s));
    return entry;
}

QJsonObject OnlineVideoPlaylistEntry::toJson() const
{
    return {{u"url"_s, url},
            {u"title"_s, title},
            {u"thumb"_s, thumb ? QJsonValue(*thumb) : QJsonValue(QJsonValue::Null)},
            {u"yt"_s, yt},
            {u"ts"_s, ts}};
}

OnlineVideoPlaylist OnlineVideoPlaylist::fromJson(const QJsonObject &object)
{
    OnlineVideoPlaylist playlist;
    playlist.id = textOf(object.value(u"id"_s)).value_or(QString());
    playlist.name = textOf(object.value(u"name"_s)).value_or(u"Playlist"_s);
    const QJsonValue entries = object.value(u"entries"_s);
    if (entries.isArray())
        for (const QJsonValue &e : entries.toArray())
            if (e.isObject())
                playlist.entries.append(OnlineVideoPlaylistEntry::fromJson(e.toObject()));
    return playlist;
}

QJsonObject OnlineVideoPlaylist::toJson() const
{
    QJsonArray list;
    for (const OnlineVideoPlaylistEntry &entry : entries)
        list.append(entry.toJson());
    return {{u"id"_s, id}, {u"name"_s, name}, {u"entries"_s, list}};
}

OnlineVideoPlaylistService::OnlineVideoPlaylistService(platform::PrefsStore *prefs, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
{
    connect(this, &OnlineVideoPlaylistService::changed, this, [this] { ++m_revision; });
}

platform::PrefsStore &OnlineVideoPlaylistService::prefs() const
{
    return m_prefs ? *m_prefs : platform::PrefsStore::instance();
}

void OnlineVideoPlaylistService::initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    ++m_revision;
    const QString text = prefs().getString(prefsKey).value_or(QString());
    if (text.isEmpty())
        return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        // Kept aside: the next save writes the list over the key.
        prefs().setString(unreadableKey, text);
        m_unreadable = true;
        qCWarning(lcDownloadsUi) << "the stored video playlists cannot be read; kept under" << unreadableKey;
        return;
    }
    for (const QJsonValue &value : document.array())
        if (value.isObject())
            m_playlists.append(OnlineVideoPlaylist::fromJson(value.toObject()));
}

bool OnlineVideoPlaylistService::takeUnreadable()
{
    initialize();
    return std::exchange(m_unreadable, false);
}

void OnlineVideoPlaylistService::reload()
{
    m_playlists.clear();
    m_initialized = false;
    initialize();
    emit changed();
}

int OnlineVideoPlaylistService::indexOf(const QString &id) const
{
    for (int i = 0; i < m_playlists.size(); ++i)
        if (m_playlists.at(i).id == id)
            return i;
    return -1;
}

std::optional<QString> OnlineVideoPlaylistService::createPlaylist(QString name)
{
    initialize();
    name = name.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    // Microseconds of the wall clock; two made within one get distinct ids.
    const qint64 micros = std::max(platform::Clock::instance().now().toMSecsSinceEpoch() * 1000, m_lastIdMicros + 1);
    m_lastIdMicros = micros;
    const QString id = u"pl_"_s + QString::number(micros);
    m_playlists.prepend({id, name, {}});
    persist();
    emit changed();
    return id;
}

bool OnlineVideoPlaylistService::addEntry(std::optional<QString> playlistId, QString url, QString title,
                                          std::optional<QString> thumb, bool isVideoSite)
{
    initialize();
    if (!playlistId)
        return false;
    const int index = indexOf(*playlistId);
    if (index < 0)
        return false;
    OnlineVideoPlaylist &playlist = m_playlists[index];
    for (const OnlineVideoPlaylistEntry &entry : std::as_const(playlist.entries))
        if (entry.url == url)
            return false;
    playlist.entries.prepend({url, title, thumb, isVideoSite, platform::Clock::instance().now().toMSecsSinceEpoch()});
    persist();
    emit changed();
    return true;
}

void OnlineVideoPlaylistService::removeEntry(QString playlistId, QString url)
{
    initialize();
    const int index = indexOf(playlistId);
    if (index < 0)
        return;
    m_playlists[index].entries.removeIf([&url](const OnlineVideoPlaylistEntry &e) { return e.url == url; });
    persist();
    emit changed();
}

void OnlineVideoPlaylistService::deletePlaylist(QString playlistId)
{
    initialize();
    m_playlists.removeIf([&playlistId](const OnlineVideoPlaylist &p) { return p.id == playlistId; });
    persist();
    emit changed();
}

QJsonArray OnlineVideoPlaylistService::exportForSync() const
{
    QJsonArray list;
    for (const OnlineVideoPlaylist &playlist : m_playlists)
        list.append(playlist.toJson());
    return list;
}

void OnlineVideoPlaylistService::applyRemoteSync(QJsonArray remote)
{
    initialize();
    m_applyingRemote = true;
    // A repeated id: the later playlist holds the index.
    QHash<QString, int> index;
    for (int i = 0; i < m_playlists.size(); ++i)
        index.insert(m_playlists.at(i).id, i);
    bool appended = false;
    for (const QJsonValue &value : remote) {
        if (!value.isObject())
            continue;
        const OnlineVideoPlaylist incoming = OnlineVideoPlaylist::fromJson(value.toObject());
        if (incoming.id.isEmpty())
            continue;
        const auto known = index.constFind(incoming.id);
        if (known == index.constEnd()) {
            index.insert(incoming.id, int(m_playlists.size()));
            m_playlists.append(incoming);
            appended = true;
            continue;
        }
        OnlineVideoPlaylist &local = m_playlists[*known];
        QSet<QString> urls;
        for (const OnlineVideoPlaylistEntry &entry : std::as_const(local.entries))
            urls.insert(entry.url);
        for (const OnlineVideoPlaylistEntry &entry : incoming.entries) {
            if (urls.contains(entry.url))
                continue;
            urls.insert(entry.url);
            local.entries.append(entry);
            appended = true;
        }
    }
    if (appended)
        persist();
    m_applyingRemote = false;
    if (appended)
        emit changed();
}

QCoro::Task<> OnlineVideoPlaylistService::applyRemoteSyncTask(QJsonArray remote)
{
    applyRemoteSync(std::move(remote));
    co_return;
}

void OnlineVideoPlaylistService::dropSyncedPlaylists(const QSet<QString> &ids)
{
    initialize();
    if (m_playlists.removeIf([&ids](const OnlineVideoPlaylist &p) { return ids.contains(p.id); }) == 0)
        return;
    m_applyingRemote = true;
    persist();
    m_applyingRemote = false;
    emit changed();
}

void OnlineVideoPlaylistService::persist()
{
    prefs().setString(prefsKey, QString::fromUtf8(QJsonDocument(exportForSync()).toJson(QJsonDocument::Compact)));
    if (!m_applyingRemote && m_push)
        m_push();
}

QString OnlineVideoPlaylistService::countText(int count)
{
    return QString::number(count) + u" video"_s + (count == 1 ? QString() : u"s"_s);
}

bool OnlineVideoPlaylistService::isOpenableUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http"_s || scheme == u"https"_s) && !url.host().isEmpty();
}

} // namespace corvane::downloadsui
