#include "library/libraryservice.h"

#include <utility>

#include "library/logging.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QRandomGenerator>

namespace corvane::library {

namespace {

LibraryService *g_instance = nullptr;

// The instance nobody installed (a caller before the composition root ran, a test without a
// library) keeps no cloud copy; the installed one pushes through the media sync.
void keepNoCloudCopy() {}

QString toJsonText(const QJsonArray &array) { return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)); }

// The array a stored text holds, or none when it is not a JSON array.
std::optional<QJsonArray> parseArray(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}

qsizetype indexOfId(const QList<audio::LibraryTrack> &tracks, const QString &id)
{
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        if (tracks[i].id() == id)
            return i;
    }
    return -1;
}

// favourites[id] = track: a known id keeps its place, a new one goes to the end.
void putFavourite(QList<audio::LibraryTrack> &favourites, const audio::LibraryTrack &track)
{
    const qsizetype at = indexOfId(favourites, track.id());
    if (at >= 0)
        favourites[at] = track;
    else
        favourites.append(track);
}

} // namespace

LibraryService::LibraryService(platform::PrefsStore &prefs, std::function<void()> push, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_push(std::move(push))
{
    Q_ASSERT(m_push);
}

LibraryService::~LibraryService()
{
    if (g_instance == this)
        g_instance = nullptr;
}

LibraryService &LibraryService::instance()
{
    if (!g_instance) {
        static LibraryService fallback(platform::PrefsStore::instance(), &keepNoCloudCopy);
        return fallback;
    }
    return *g_instance;
}

void LibraryService::setInstance(LibraryService *service) { g_instance = service; }

void LibraryService::initialize() { ensureLoaded(); }

void LibraryService::reload()
{
    m_loaded = false;
    // ensureLoaded() announces the list it read.
    ensureLoaded();
}

void LibraryService::ensureLoaded()
{
    if (m_loaded)
        return;
    if (m_prefs.getInt(kSchemaVersionKey).value_or(1) < kSchemaVersion)
        migrateFromV1();

    m_favourites.clear();
    if (const QString text = m_prefs.getString(kFavouritesKey).value_or(QString()); !text.isEmpty()) {
        const std::optional<QJsonArray> array = parseArray(text);
        m_unreadable = m_unreadable || !array;
        if (array) {
            for (const QJsonValue &element : *array) {
                if (!element.isObject())
                    continue;
                if (std::optional<audio::LibraryTrack> track = audio::LibraryTrack::fromJson(element.toObject()))
                    putFavourite(m_favourites, *track);
            }
        }
    }
    m_playlists.clear();
    if (const QString text = m_prefs.getString(kPlaylistsKey).value_or(QString()); !text.isEmpty()) {
        const std::optional<QJsonArray> array = parseArray(text);
        m_unreadable = m_unreadable || !array;
        if (array) {
            for (const QJsonValue &element : *array) {
                if (!element.isObject())
                    continue;
                std::optional<audio::AudioPlaylist> playlist = audio::AudioPlaylist::fromJson(element.toObject());
                if (playlist && !playlist->id.isEmpty())
                    m_playlists.append(std::move(*playlist));
            }
        }
    }
    m_loaded = true;
    emit changed();
}

void LibraryService::migrateFromV1()
{
    if (m_prefs.contains(kFavouritesV1Key) && !m_prefs.getStringList(kFavouritesV1Key)) {
        // The version is left unwritten, so the next start tries again.
        qCWarning(lcLibrary) << "migration failed: the version 1 favourites are not a list of texts";
        return;
    }
    const QStringList paths = m_prefs.getStringList(kFavouritesV1Key).value_or(QStringList());
    if (!paths.isEmpty()) {
        QJsonArray favourites;
        for (const QString &path : paths)
            favourites.append(audio::LibraryTrack::local(path).toJson());
        m_prefs.setString(kFavouritesKey, toJsonText(favourites));
    }
    const QString v1Playlists = m_prefs.getString(kPlaylistsV1Key).value_or(QString());
    if (!v1Playlists.isEmpty()) {
        const std::optional<QJsonArray> array = parseArray(v1Playlists);
        if (!array) {
            qCWarning(lcLibrary) << "v1 playlists migration failed: not a JSON array";
        } else {
            QJsonArray converted;
            for (const QJsonValue &element : *array) {
                if (!element.isObject())
                    continue;
                const QJsonObject old = element.toObject();
                QJsonObject playlist;
                playlist.insert(QStringLiteral("id"), old.value(QStringLiteral("id")).isString() ? old.value(QStringLiteral("id")) : QJsonValue(QString()));
                playlist.insert(QStringLiteral("name"), old.value(QStringLiteral("name")).isString() ? old.value(QStringLiteral("name")) : QJsonValue(QString()));
                const QJsonValue createdAt = old.value(QStringLiteral("createdAt"));
                playlist.insert(QStringLiteral("createdAt"),
                                createdAt.isUndefined() || createdAt.isNull()
                                    ? QJsonValue(audio::AudioPlaylist::formatCreatedAt(platform::Clock::instance().now().toUTC()))
                                    : createdAt);
                QJsonArray tracks;
                for (const QJsonValue &path : old.value(QStringLiteral("tracks")).toArray()) {
                    if (path.isString())
                        tracks.append(audio::LibraryTrack::local(path.toString()).toJson());
                }
                playlist.insert(QStringLiteral("tracks"), tracks);
                converted.append(playlist);
            }
            m_prefs.setString(kPlaylistsKey, toJsonText(converted));
        }
    }
    m_prefs.setInt(kSchemaVersionKey, kSchemaVersion);
}

void LibraryService::persistFavourites()
{
    QJsonArray array;
    for (const audio::LibraryTrack &track : std::as_const(m_favourites))
        array.append(track.toJson());
    m_prefs.setString(kFavouritesKey, toJsonText(array));
    schedulePush();
}

void LibraryService::persistPlaylists()
{
    QJsonArray array;
    for (const audio::AudioPlaylist &playlist : std::as_const(m_playlists))
        array.append(playlist.toJson());
    m_prefs.setString(kPlaylistsKey, toJsonText(array));
    schedulePush();
}

void LibraryService::schedulePush()
{
    // A merge of pulled data is not pushed back.
    if (!m_applyingRemote && m_push)
        m_push();
}

QList<audio::LibraryTrack> LibraryService::favourites() const { return m_favourites; }

bool LibraryService::isFavourite(const audio::LibraryTrack &track) const { return indexOfId(m_favourites, track.id()) >= 0; }

bool LibraryService::isFavouritePath(const QString &path) const { return isFavourite(audio::LibraryTrack::local(path)); }

bool LibraryService::toggleFavourite(const audio::LibraryTrack &track)
{
    ensureLoaded();
    const qsizetype at = indexOfId(m_favourites, track.id());
    if (at >= 0)
        m_favourites.removeAt(at);
    else
        m_favourites.append(track);
    persistFavourites();
    emit changed();
    return at < 0;
}

bool LibraryService::toggleFavouritePath(const QString &path) { return toggleFavourite(audio::LibraryTrack::local(path)); }

QString LibraryService::newPlaylistId()
{
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QString id = QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('_');
    for (int i = 0; i < 6; ++i)
        id.append(alphabet.at(int(QRandomGenerator::system()->bounded(quint32(alphabet.size())))));
    return id;
}

audio::AudioPlaylist LibraryService::createPlaylist(const QString &name)
{
    ensureLoaded();
    const QString trimmed = name.trimmed();
    audio::AudioPlaylist playlist{newPlaylistId(), trimmed.isEmpty() ? QStringLiteral("Untitled") : trimmed, platform::Clock::instance().now().toUTC(), {}};
    m_playlists.append(playlist);
    persistPlaylists();
    emit changed();
    return playlist;
}

qsizetype LibraryService::indexOfPlaylist(const QString &id) const
{
    for (qsizetype i = 0; i < m_playlists.size(); ++i) {
        if (m_playlists[i].id == id)
            return i;
    }
    return -1;
}

void LibraryService::renamePlaylist(const QString &id, const QString &name)
{
    ensureLoaded();
    const qsizetype at = indexOfPlaylist(id);
    if (at < 0)
        return;
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty())
        m_playlists[at] = m_playlists[at].copyWith(trimmed);
    persistPlaylists();
    emit changed();
}

void LibraryService::deletePlaylist(const QString &id)
{
    ensureLoaded();
    m_playlists.removeIf([&id](const audio::AudioPlaylist &playlist) { return playlist.id == id; });
    persistPlaylists();
    emit changed();
}

void LibraryService::addToPlaylist(const QString &playlistId, const audio::LibraryTrack &track)
{
    ensureLoaded();
    const qsizetype at = indexOfPlaylist(playlistId);
    if (at < 0 || indexOfId(m_playlists[at].tracks, track.id()) >= 0)
        return;
    QList<audio::LibraryTrack> tracks = m_playlists[at].tracks;
    tracks.append(track);
    m_playlists[at] = m_playlists[at].copyWith(std::nullopt, tracks);
    persistPlaylists();
    emit changed();
}

void LibraryService::removeFromPlaylist(const QString &playlistId, const audio::LibraryTrack &track)
{
    ensureLoaded();
    const qsizetype at = indexOfPlaylist(playlistId);
    if (at < 0)
        return;
    QList<audio::LibraryTrack> tracks = m_playlists[at].tracks;
    const QString id = track.id();
    tracks.removeIf([&id](const audio::LibraryTrack &t) { return t.id() == id; });
    m_playlists[at] = m_playlists[at].copyWith(std::nullopt, tracks);
    persistPlaylists();
    emit changed();
}

audio::LibraryTrack LibraryService::trackFromPath(const QString &trackPath)
{
    const auto prefixed = [&trackPath](QLatin1StringView prefix) {
        return trackPath.startsWith(prefix) && trackPath.size() > prefix.size();
    };
    if (prefixed(QLatin1StringView("yt:")))
        return audio::LibraryTrack::youtube(trackPath.mid(3));
    if (prefixed(QLatin1StringView("url:")))
        return audio::LibraryTrack::directUrl(trackPath.mid(4));
    if (prefixed(QLatin1StringView("local:")))
        return audio::LibraryTrack::local(trackPath.mid(6));
    return audio::LibraryTrack::local(trackPath);
}

void LibraryService::addPathToPlaylist(const QString &playlistId, const QString &trackPath)
{
    addToPlaylist(playlistId, trackFromPath(trackPath));
}

void LibraryService::removePathFromPlaylist(const QString &playlistId, const QString &trackPath)
{
    removeFromPlaylist(playlistId, trackFromPath(trackPath));
}

std::optional<audio::AudioPlaylist> LibraryService::playlistFor(const QString &id) const
{
    const qsizetype at = indexOfPlaylist(id);
    if (at < 0)
        return std::nullopt;
    return m_playlists[at];
}

audio::AudioPlaylist LibraryService::getOrCreateFromLinksPlaylist()
{
    ensureLoaded();
    for (const audio::AudioPlaylist &playlist : std::as_const(m_playlists)) {
        if (playlist.name == kFromLinksName)
            return playlist;
    }
    return createPlaylist(kFromLinksName);
}

void LibraryService::pruneMissing(const std::function<bool(const QString &path)> &exists)
{
    ensureLoaded();
    const auto gone = [&exists](const audio::LibraryTrack &track) { return track.isLocalFile() && !exists(track.ref); };
    bool removed = m_favourites.removeIf(gone) > 0;
    for (audio::AudioPlaylist &playlist : m_playlists) {
        QList<audio::LibraryTrack> kept = playlist.tracks;
        if (kept.removeIf(gone) > 0) {
            playlist = playlist.copyWith(std::nullopt, kept);
            removed = true;
        }
    }
    if (!removed)
        return;
    persistFavourites();
    persistPlaylists();
    emit changed();
}

int LibraryService::replaceTrack(const QString &oldId, const audio::LibraryTrack &newTrack)
{
    ensureLoaded();
    int count = 0;
    if (const qsizetype at = indexOfId(m_favourites, oldId); at >= 0) {
        m_favourites.removeAt(at);
        putFavourite(m_favourites, newTrack);
        ++count;
    }
    for (audio::AudioPlaylist &playlist : m_playlists) {
        QList<audio::LibraryTrack> tracks = playlist.tracks;
        int replaced = 0;
        for (audio::LibraryTrack &track : tracks) {
            if (track.id() == oldId) {
                track = newTrack;
                ++replaced;
            }
        }
        if (replaced > 0) {
            playlist = playlist.copyWith(std::nullopt, tracks);
            count += replaced;
        }
    }
    if (count > 0) {
        persistFavourites();
        persistPlaylists();
        emit changed();
    }
    return count;
}

QJsonObject LibraryService::exportForSync() const
{
    QJsonArray favourites;
    for (const audio::LibraryTrack &track : m_favourites)
        favourites.append(track.toJson());
    QJsonArray playlists;
    for (const audio::AudioPlaylist &playlist : m_playlists)
        playlists.append(playlist.toJson());
    return {{QStringLiteral("favourites"), favourites}, {QStringLiteral("playlists"), playlists}};
}

void LibraryService::applyRemoteSync(const QJsonArray &remoteFavourites, const QJsonArray &remotePlaylists)
{
    ensureLoaded();
    m_applyingRemote = true;
    bool changedAny = false;
    for (const QJsonValue &element : remoteFavourites) {
        if (!element.isObject())
            continue;
        if (std::optional<audio::LibraryTrack> track = audio::LibraryTrack::fromJson(element.toObject())) {
            putFavourite(m_favourites, *track);
            changedAny = true;
        }
    }
    for (const QJsonValue &element : remotePlaylists) {
        if (!element.isObject())
            continue;
        std::optional<audio::AudioPlaylist> remote = audio::AudioPlaylist::fromJson(element.toObject());
        if (!remote || remote->id.isEmpty())
            continue;
        const qsizetype at = indexOfPlaylist(remote->id);
        if (at < 0) {
            m_playlists.append(*remote);
            changedAny = true;
            continue;
        }
        QList<audio::LibraryTrack> merged = m_playlists[at].tracks;
        bool appended = false;
        for (const audio::LibraryTrack &track : std::as_const(remote->tracks)) {
            if (indexOfId(merged, track.id()) < 0) {
                merged.append(track);
                appended = true;
            }
        }
        if (!appended)
            continue;
        m_playlists[at] = m_playlists[at].copyWith(std::nullopt, merged);
        changedAny = true;
    }
    if (changedAny) {
        persistFavourites();
        persistPlaylists();
    }
    m_applyingRemote = false;
    if (changedAny)
        emit changed();
}

QStringList LibraryService::syncRecords()
{
    ensureLoaded();
    QStringList records;
    for (const audio::LibraryTrack &track : std::as_const(m_favourites))
        records.append(QStringLiteral("favourite:") + track.id());
    for (const audio::AudioPlaylist &playlist : std::as_const(m_playlists))
        records.append(QStringLiteral("playlist:") + playlist.id);
    return records;
}

bool LibraryService::takeUnreadable()
{
    ensureLoaded();
    return std::exchange(m_unreadable, false);
}

void LibraryService::dropSyncRecords(const QSet<QString> &records)
{
    ensureLoaded();
    const qsizetype favourites = m_favourites.removeIf(
        [&records](const audio::LibraryTrack &track) { return records.contains(QStringLiteral("favourite:") + track.id()); });
    const qsizetype playlists = m_playlists.removeIf(
        [&records](const audio::AudioPlaylist &playlist) { return records.contains(QStringLiteral("playlist:") + playlist.id); });
    if (favourites + playlists == 0)
        return;
    m_applyingRemote = true;
    persistFavourites();
    persistPlaylists();
    m_applyingRemote = false;
    emit changed();
}

} // namespace corvane::library
