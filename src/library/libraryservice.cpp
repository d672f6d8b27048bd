#include "library/libraryservice.h"

#include <utility>

#include "library/logging.h"
#include "i18n/applocale.h"
#include "i18n/catalogregistry.h"
#include "platform/clock.h"
#include "platform/datawipe.h"
#include "platform/messagebarhost.h"
#include "platform/offthreadread.h"
#include "platform/prefsstore.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QRandomGenerator>

#include <algorithm>

namespace corvane::library {

namespace {

// The id of the playlist the add-by-link sheet fills.
const QString kFromLinksIdKey = QStringLiteral("corvane_audio_from_links_id_v1");
// The name that playlist is stored under, and the one older stores knew it by; views show the
// catalog's name in its place.
const QLatin1StringView kStoredFromLinksName("From Links");

QString toJsonText(const QJsonArray &array) { return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)); }

QString favouritesText(const QList<audio::LibraryTrack> &favourites)
{
    QJsonArray array;
    for (const audio::LibraryTrack &track : favourites)
        array.append(track.toJson());
    return toJsonText(array);
}

QString playlistsText(const QList<audio::AudioPlaylist> &playlists)
{
    QJsonArray array;
    for (const audio::AudioPlaylist &playlist : playlists)
        array.append(playlist.toJson());
    return toJsonText(array);
}

// The characters of a text as the compact writer stores it, quotes included: an escaped quote,
// backslash or control character takes two or six, any other character itself (a lone surrogate
// is counted as its six-character escape, never fewer than it takes).
qsizetype textChars(const QString &text)
{
    qsizetype chars = 2 + text.size();
    const ushort *const end = text.utf16() + text.size();
    for (const ushort *c = text.utf16(); c != end; ++c) {
        const char16_t u = char16_t(*c);
        if (u >= 0x20 && u != u'"' && u != u'\\' && !QChar::isSurrogate(u))
            continue;
        if (u == u'"' || u == u'\\' || u == u'\b' || u == u'\f' || u == u'\n' || u == u'\r' || u == u'\t')
            chars += 1;
        else if (u < 0x20)
            chars += 5;
        else if (QChar::isHighSurrogate(u) && c + 1 != end && QChar::isLowSurrogate(c[1]))
            ++c;
        else
            chars += 5;
    }
    return chars;
}

// A field of an object: its quoted name, a colon, the value, and a comma before every field but the first.
qsizetype fieldChars(qsizetype nameChars, qsizetype valueChars) { return nameChars + 3 + valueChars + 1; }

qsizetype trackChars(const audio::LibraryTrack &track)
{
    qsizetype chars = 2 - 1;
    chars += fieldChars(4, track.kind == audio::LibraryTrackKind::LocalFile ? 11 : track.kind == audio::LibraryTrackKind::DirectUrl ? 11
                                                                                                                                    : 9);
    chars += fieldChars(3, textChars(track.ref));
    if (track.title)
        chars += fieldChars(5, textChars(*track.title));
    if (track.artist)
        chars += fieldChars(6, textChars(*track.artist));
    if (track.artworkUrl)
        chars += fieldChars(10, textChars(*track.artworkUrl));
    if (track.durationMs)
        chars += fieldChars(10, QByteArray::number(*track.durationMs).size());
    return chars;
}

// An array's characters from its items' (brackets, and commas between them).
qsizetype arrayChars(qsizetype items, qsizetype itemChars) { return 2 + itemChars + std::max<qsizetype>(items - 1, 0); }

} // namespace

// The characters of the lists' stored texts, counted without building them (a large library takes a
// while to write out).
qsizetype storedChars(const QList<audio::LibraryTrack> &tracks)
{
    qsizetype chars = 0;
    for (const audio::LibraryTrack &track : tracks)
        chars += trackChars(track);
    return arrayChars(tracks.size(), chars);
}

qsizetype storedChars(const QList<audio::AudioPlaylist> &playlists)
{
    qsizetype chars = 0;
    for (const audio::AudioPlaylist &playlist : playlists) {
        chars += 2 - 1 + fieldChars(2, textChars(playlist.id)) + fieldChars(4, textChars(playlist.name))
                 + fieldChars(9, textChars(audio::AudioPlaylist::formatCreatedAt(playlist.createdAt)))
                 + fieldChars(6, storedChars(playlist.tracks));
    }
    return arrayChars(playlists.size(), chars);
}

namespace {

qsizetype indexOfId(const QList<audio::LibraryTrack> &tracks, const QString &id)
{
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        if (tracks[i].id() == id)
            return i;
    }
    return -1;
}

// The pulled lists without what the user let go of while a merge of them ran (start: the lists
// the merge began over; now: as they are): the favourites and playlists held then and no more, and
// the tracks gone from a playlist still held. A merge made again after a change does not bring them
// back.
void withoutLetGo(QJsonArray &remoteFavourites, QJsonArray &remotePlaylists, const QList<audio::LibraryTrack> &startFavourites,
                  const QList<audio::AudioPlaylist> &startPlaylists, const QList<audio::LibraryTrack> &favourites,
                  const QList<audio::AudioPlaylist> &playlists)
{
    QSet<QString> held;
    for (const audio::LibraryTrack &track : favourites)
        held.insert(track.id());
    QSet<QString> goneFavourites;
    for (const audio::LibraryTrack &track : startFavourites) {
        if (!held.contains(track.id()))
            goneFavourites.insert(track.id());
    }
    QHash<QString, QSet<QString>> heldTracks;
    for (const audio::AudioPlaylist &playlist : playlists) {
        QSet<QString> &tracks = heldTracks[playlist.id];
        for (const audio::LibraryTrack &track : playlist.tracks)
            tracks.insert(track.id());
    }
    QSet<QString> gonePlaylists;
    QHash<QString, QSet<QString>> goneTracks;
    for (const audio::AudioPlaylist &playlist : startPlaylists) {
        const auto now = heldTracks.constFind(playlist.id);
        if (now == heldTracks.cend()) {
            gonePlaylists.insert(playlist.id);
            continue;
        }
        for (const audio::LibraryTrack &track : playlist.tracks) {
            if (!now->contains(track.id()))
                goneTracks[playlist.id].insert(track.id());
        }
    }
    const auto gone = [](const QSet<QString> &ids, const QJsonValue &element) {
        const std::optional<audio::LibraryTrack> track = audio::LibraryTrack::fromJson(element.toObject());
        return track && ids.contains(track->id());
    };
    if (!goneFavourites.isEmpty()) {
        QJsonArray kept;
        for (const QJsonValue &element : std::as_const(remoteFavourites)) {
            if (!gone(goneFavourites, element))
                kept.append(element);
        }
        remoteFavourites = kept;
    }
    if (gonePlaylists.isEmpty() && goneTracks.isEmpty())
        return;
    QJsonArray kept;
    for (const QJsonValue &element : std::as_const(remotePlaylists)) {
        QJsonObject playlist = element.toObject();
        const QString id = playlist.value(QStringLiteral("id")).toString();
        if (gonePlaylists.contains(id))
            continue;
        if (const auto tracks = goneTracks.constFind(id); tracks != goneTracks.cend()) {
            QJsonArray keptTracks;
            for (const QJsonValue &track : playlist.value(QStringLiteral("tracks")).toArray()) {
                if (!gone(*tracks, track))
                    keptTracks.append(track);
            }
            playlist.insert(QStringLiteral("tracks"), keptTracks);
            kept.append(playlist);
            continue;
        }
        kept.append(element);
    }
    remotePlaylists = kept;
}

} // namespace

LibraryService::LibraryService(platform::PrefsStore &prefs, std::function<void()> push, QObject *parent)
    : QObject(parent)
    , m_store(&prefs)
    , m_prefs(prefs)
    , m_push(std::move(push))
{
    Q_ASSERT(m_push);
    // A playlist shown under the catalog's name is named again in the new language.
    connect(&i18n::AppLocaleSource::instance(), &i18n::AppLocaleSource::localeChanged, this, [this] {
        if (m_loaded && !fromLinksId().isEmpty())
            emit changed();
    });
}

LibraryService::~LibraryService()
{
    // A save still being built (or asked for) is written here, whole, so that it survives a restart.
    if (const int lists = m_unsaved | m_saving; m_loaded && lists && m_store) {
        if (lists & Favourites)
            m_prefs.setString(kFavouritesKey, favouritesText(m_favourites));
        if (lists & Playlists)
            m_prefs.setString(kPlaylistsKey, playlistsText(m_playlists));
    }
    // A read under way hands nothing back; whoever waits for it hears that the service went.
    m_stop.cancel(QStringLiteral("The library is gone"));
    m_stopped->store(true);
    if (m_wait)
        m_wait->end(false);
    platform::freeOffThread(std::move(m_favourites), std::move(m_playlists), std::move(m_pending));
}

void LibraryService::initialize() { ensureLoaded(); }

QCoro::Task<bool> LibraryService::untilLoaded()
{
    ensureLoaded();
    if (!m_loading)
        return LoadEnd::known(m_loaded);
    return LoadEnd::waitFor(m_wait);
}

void LibraryService::reload()
{
    m_stop.cancel(QStringLiteral("The library is read again"));
    m_stop = platform::CancelToken();
    m_stopped->store(true);
    m_stopped = std::make_shared<std::atomic_bool>(false);
    m_loaded = false;
    m_loading = false;
    ++m_revision;
    // A save being built holds what memory held: the store is what is read now.
    ++m_saveEpoch;
    m_unsaved = 0;
    m_saving = 0;
    m_saveRunning = false;
    m_aliases.clear();
    // What memory held goes on a worker: freeing a large library holds its thread for a while.
    platform::freeOffThread(std::exchange(m_favourites, {}), std::exchange(m_playlists, {}), std::exchange(m_pending, {}));
    // ensureLoaded() announces the list it read; a read on a worker announces it when it arrives,
    // so the list deleted is not shown meanwhile.
    ensureLoaded();
    if (m_loading)
        emit changed();
}

void LibraryService::ensureLoaded()
{
    if (m_loaded || m_loading)
        return;
    if (m_prefs.getInt(kSchemaVersionKey).value_or(1) < kSchemaVersion)
        migrateFromV1();
    QString favourites = m_prefs.getString(kFavouritesKey).value_or(QString());
    QString playlists = m_prefs.getString(kPlaylistsKey).value_or(QString());
    if (favourites.size() + playlists.size() <= kReadInlineChars) {
        finishLoading(readStoredLibrary(favourites, playlists));
        return;
    }
    m_loading = true;
    if (!m_wait)
        m_wait = std::make_shared<LoadEnd>();
    // The read goes on by itself (a task's frame outlives the task let go of): nobody waits for
    // the task, only for its end (m_wait).
    QCoro::Task<> reading = readStoredOffThread(m_stop, m_stopped, std::move(favourites), std::move(playlists));
}

QCoro::Task<> LibraryService::readStoredOffThread(platform::CancelToken stop, std::shared_ptr<std::atomic_bool> stopped,
                                                  QString favouritesText, QString playlistsText)
{
    auto reading = platform::readOffThread(stop, [stopped = std::move(stopped), favouritesText = std::move(favouritesText),
                                                  playlistsText = std::move(playlistsText)] {
        return readStoredLibrary(favouritesText, playlistsText, stopped.get());
    });
    std::optional<StoredLibrary> stored = co_await std::move(reading);
    // Stopped: the service went, or reload() started another read; this one touches nothing.
    if (!stored || stop.isCancelled())
        co_return;
    finishLoading(std::move(*stored));
}

void LibraryService::finishLoading(StoredLibrary stored)
{
    m_loading = false;
    m_loaded = true;
    ++m_revision;
    m_favourites = std::move(stored.favourites);
    m_playlists = std::move(stored.playlists);
    m_unreadable = m_unreadable || stored.unreadable;
    m_partial = m_partial || stored.unreadable;
    adoptStoredFromLinks();
    const QList<audio::LibraryTrack> storedFavourites = m_favourites;
    const QList<audio::AudioPlaylist> storedPlaylists = m_playlists;
    // The changes made meanwhile, made again on what was stored, then saved once.
    int touched = Nothing;
    bool quiet = true;
    for (const Change &make : std::exchange(m_pending, {})) {
        const int made = make();
        touched |= made & Both;
        quiet = quiet && (made == Nothing || (made & Quiet));
    }
    if (touched != Nothing && !save(touched | (quiet ? Quiet : Nothing)))
        undoUnsaved(storedFavourites, storedPlaylists, touched);
    if (std::shared_ptr<LoadEnd> wait = std::exchange(m_wait, {}))
        wait->end(true);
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
        const std::optional<QJsonArray> array = parseStoredArray(v1Playlists);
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

int LibraryService::change(Change make)
{
    ensureLoaded();
    // What memory held before: a change the store will not hold (past its cap) is undone, so that
    // memory holds what is saved.
    const QList<audio::LibraryTrack> favourites = m_favourites;
    const QList<audio::AudioPlaylist> playlists = m_playlists;
    ++m_revision;
    const int touched = make();
    // While loading every change is kept, even one that found nothing in memory: the stored
    // library may hold what it names.
    if (m_loading) {
        m_pending.append(std::move(make));
    } else if (touched != Nothing && !save(touched)) {
        undoUnsaved(favourites, playlists, touched);
        return Nothing;
    }
    if (touched != Nothing)
        emit changed();
    return touched;
}

void LibraryService::undoUnsaved(QList<audio::LibraryTrack> favourites, QList<audio::AudioPlaylist> playlists, int touched)
{
    qCWarning(lcLibrary) << "the library is full: a change past the store's cap is undone";
    m_favourites = std::move(favourites);
    m_playlists = std::move(playlists);
    save(touched | Quiet);
    platform::MessageBarHost::instance().show(i18n::catalogText(QStringLiteral("audio_player_chrome"), QStringLiteral("library_full")), 4000);
}

bool LibraryService::save(int touched)
{
    // One push for each list saved, as each save asks for the cloud copy to follow.
    bool saved = true;
    if (touched & Favourites)
        saved = persistFavourites() && saved;
    if (!(touched & Quiet) && (touched & Favourites))
        m_push();
    if (touched & Playlists)
        saved = persistPlaylists() && saved;
    if (!(touched & Quiet) && (touched & Playlists))
        m_push();
    if (saved && (touched & Both) == Both)
        m_partial = false;
    return saved;
}

bool LibraryService::persistFavourites()
{
    Q_ASSERT(m_loaded);
    if (storedChars(m_favourites) > platform::PrefsStore::kMaxValueChars)
        return false;
    m_unsaved |= Favourites;
    if (!m_saveRunning)
        saveOffThread();
    return true;
}

bool LibraryService::persistPlaylists()
{
    Q_ASSERT(m_loaded);
    if (storedChars(m_playlists) > platform::PrefsStore::kMaxValueChars)
        return false;
    m_unsaved |= Playlists;
    if (!m_saveRunning)
        saveOffThread();
    return true;
}

QCoro::Task<> LibraryService::saveOffThread()
{
    m_saveRunning = true;
    const std::shared_ptr<std::atomic_bool> stopped = m_stopped;
    const quint64 epoch = m_saveEpoch;
    while (m_unsaved) {
        const int lists = std::exchange(m_unsaved, 0);
        m_saving = lists;
        const platform::WipeMark wipe;
        struct Texts {
            std::optional<QString> favourites;
            std::optional<QString> playlists;
        };
        auto building = platform::readOffThread(platform::CancelToken(), [lists, favourites = (lists & Favourites) ? m_favourites : QList<audio::LibraryTrack>(),
                                                                          playlists = (lists & Playlists) ? m_playlists : QList<audio::AudioPlaylist>()]() mutable {
            Texts texts;
            if (lists & Favourites)
                texts.favourites = favouritesText(favourites);
            if (lists & Playlists)
                texts.playlists = playlistsText(playlists);
            // The copies are the last owners of what a change since left behind: freed here too.
            favourites = {};
            playlists = {};
            return texts;
        });
        std::optional<Texts> texts;
        try {
            texts = co_await std::move(building);
        } catch (...) {
            // Nothing was written: the lists stay unsaved, for the next change (or the quit) to write.
            if (stopped->load() || epoch != m_saveEpoch)
                co_return;
            qCWarning(lcLibrary) << "a library save could not be built; it is tried again at the next change";
            const bool changedSince = m_unsaved != Nothing;
            m_unsaved |= std::exchange(m_saving, 0);
            if (changedSince)
                continue;
            m_saveRunning = false;
            co_return;
        }
        // The service went (its destructor wrote what was left), or the library was read again.
        if (stopped->load() || epoch != m_saveEpoch || !m_store)
            co_return;
        m_saving = 0;
        // Built from what memory held before "Delete all data": what the deletion left stays.
        if (!texts || wipe.wiped())
            continue;
        const bool written = (!texts->favourites || m_prefs.setString(kFavouritesKey, *texts->favourites))
                             && (!texts->playlists || m_prefs.setString(kPlaylistsKey, *texts->playlists));
        if (!written) {
            // Memory goes back to what the store holds, as for a change past the cap, and the user hears of it.
            qCWarning(lcLibrary) << "the library is full: a save the store refused is undone";
            platform::MessageBarHost::instance().show(i18n::catalogText(QStringLiteral("audio_player_chrome"), QStringLiteral("library_full")), 4000);
            reload();
            co_return;
        }
    }
    m_saveRunning = false;
}

QList<audio::LibraryTrack> LibraryService::favourites() const { return m_favourites; }

bool LibraryService::isFavourite(const audio::LibraryTrack &track) const { return indexOfId(m_favourites, track.id()) >= 0; }

bool LibraryService::isFavouritePath(const QString &path) const { return isFavourite(audio::LibraryTrack::local(path)); }

bool LibraryService::toggleFavourite(const audio::LibraryTrack &track)
{
    ensureLoaded();
    // What the user saw is what is toggled: kept as "now a favourite" or "now not", so that made
    // again on the stored library it ends the same way.
    const bool add = !isFavourite(track);
    change([this, track, add] {
        const qsizetype at = indexOfId(m_favourites, track.id());
        if (add && at < 0)
            m_favourites.append(track);
        else if (!add && at >= 0)
            m_favourites.removeAt(at);
        return int(Favourites);
    });
    return isFavourite(track);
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
    const QString trimmed = name.trimmed();
    const audio::AudioPlaylist playlist{newPlaylistId(), trimmed.isEmpty() ? QStringLiteral("Untitled") : trimmed, platform::Clock::instance().now().toUTC(), {}};
    change([this, playlist] {
        m_playlists.append(playlist);
        return int(Playlists);
    });
    return playlist;
}

qsizetype LibraryService::indexOfPlaylist(const QString &id) const
{
    const QString own = m_aliases.value(id, id);
    for (qsizetype i = 0; i < m_playlists.size(); ++i) {
        if (m_playlists[i].id == own)
            return i;
    }
    return -1;
}

void LibraryService::renamePlaylist(const QString &id, const QString &name)
{
    change([this, id, name] {
        const qsizetype at = indexOfPlaylist(id);
        if (at < 0)
            return int(Nothing);
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            m_playlists[at] = m_playlists[at].copyWith(trimmed);
        return int(Playlists);
    });
}

void LibraryService::deletePlaylist(const QString &id)
{
    change([this, id] {
        const QString own = m_aliases.value(id, id);
        m_playlists.removeIf([&own](const audio::AudioPlaylist &playlist) { return playlist.id == own; });
        return int(Playlists);
    });
}

void LibraryService::addToPlaylist(const QString &playlistId, const audio::LibraryTrack &track)
{
    change([this, playlistId, track] {
        const qsizetype at = indexOfPlaylist(playlistId);
        if (at < 0 || indexOfId(m_playlists[at].tracks, track.id()) >= 0)
            return int(Nothing);
        QList<audio::LibraryTrack> tracks = m_playlists[at].tracks;
        tracks.append(track);
        m_playlists[at] = m_playlists[at].copyWith(std::nullopt, tracks);
        if (m_trackAdded)
            m_trackAdded(QStringLiteral("track:") + playlistId + u'/' + track.id());
        return int(Playlists);
    });
}

void LibraryService::removeFromPlaylist(const QString &playlistId, const audio::LibraryTrack &track)
{
    change([this, playlistId, track] {
        const qsizetype at = indexOfPlaylist(playlistId);
        if (at < 0)
            return int(Nothing);
        QList<audio::LibraryTrack> tracks = m_playlists[at].tracks;
        const QString id = track.id();
        tracks.removeIf([&id](const audio::LibraryTrack &t) { return t.id() == id; });
        m_playlists[at] = m_playlists[at].copyWith(std::nullopt, tracks);
        return int(Playlists);
    });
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
    if (m_loaded) {
        adoptStoredFromLinks();
        if (const qsizetype at = indexOfPlaylist(fromLinksId()); at >= 0)
            return m_playlists[at];
    }
    const audio::AudioPlaylist made{newPlaylistId(), QString(kStoredFromLinksName), platform::Clock::instance().now().toUTC(), {}};
    // Made while loading, it gives way to the stored one: its id then names that one. Its id is
    // recorded once the stored library is there to adopt an older one first.
    change([this, made] {
        if (const QString known = fromLinksId(); indexOfPlaylist(known) >= 0) {
            if (known != made.id)
                m_aliases.insert(made.id, known);
            return int(Nothing);
        }
        if (m_loaded)
            m_prefs.setString(kFromLinksIdKey, made.id);
        m_playlists.append(made);
        return int(Playlists);
    });
    return made;
}

bool LibraryService::isFromLinks(const QString &playlistId) const
{
    const QString known = fromLinksId();
    return !known.isEmpty() && m_aliases.value(playlistId, playlistId) == known;
}

QString LibraryService::shownName(const audio::AudioPlaylist &playlist) const
{
    if (playlist.name == kStoredFromLinksName && isFromLinks(playlist.id))
        return i18n::catalogText(QStringLiteral("audio_player_chrome"), QStringLiteral("from_links_playlist"));
    return playlist.name;
}

QList<audio::AudioPlaylist> LibraryService::shownPlaylists() const
{
    QList<audio::AudioPlaylist> shown = m_playlists;
    for (audio::AudioPlaylist &playlist : shown)
        playlist.name = shownName(playlist);
    return shown;
}

QString LibraryService::fromLinksId() const { return m_prefs.getString(kFromLinksIdKey).value_or(QString()); }

// Also after a pull: a pulled links playlist is known as such at once, and so shown under the
// language's name before the library is next read.
void LibraryService::adoptStoredFromLinks()
{
    if (const QString known = fromLinksId(); !known.isEmpty() && indexOfPlaylist(known) >= 0)
        return;
    for (const audio::AudioPlaylist &playlist : std::as_const(m_playlists)) {
        if (playlist.name == kStoredFromLinksName) {
            m_prefs.setString(kFromLinksIdKey, playlist.id);
            return;
        }
    }
}

void LibraryService::pruneMissing(const std::function<bool(const QString &path)> &exists)
{
    change([this, exists] {
        const auto gone = [&exists](const audio::LibraryTrack &track) { return track.isLocalFile() && !exists(track.ref); };
        bool removed = m_favourites.removeIf(gone) > 0;
        for (audio::AudioPlaylist &playlist : m_playlists) {
            QList<audio::LibraryTrack> kept = playlist.tracks;
            if (kept.removeIf(gone) > 0) {
                playlist = playlist.copyWith(std::nullopt, kept);
                removed = true;
            }
        }
        return removed ? int(Both) : int(Nothing);
    });
}

int LibraryService::replaceIn(const QString &oldId, const audio::LibraryTrack &newTrack)
{
    int count = 0;
    if (const qsizetype at = indexOfId(m_favourites, oldId); at >= 0) {
        m_favourites.removeAt(at);
        QHash<QString, qsizetype> index = indexById(m_favourites);
        putFavourite(m_favourites, index, newTrack);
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
    return count;
}

int LibraryService::replaceTrack(const QString &oldId, const audio::LibraryTrack &newTrack)
{
    // The count of the change as made now (while loading: on the changes made meanwhile).
    auto count = std::make_shared<int>(0);
    change([this, oldId, newTrack, count] {
        *count = replaceIn(oldId, newTrack);
        return *count > 0 ? int(Both) : int(Nothing);
    });
    return *count;
}

namespace {
QJsonObject exportOf(const QList<audio::LibraryTrack> &favouriteTracks, const QList<audio::AudioPlaylist> &playlistList)
{
    QJsonArray favourites;
    for (const audio::LibraryTrack &track : favouriteTracks)
        favourites.append(track.toJson());
    QJsonArray playlists;
    for (const audio::AudioPlaylist &playlist : playlistList)
        playlists.append(playlist.toJson());
    return {{QStringLiteral("favourites"), favourites}, {QStringLiteral("playlists"), playlists}};
}
} // namespace

QJsonObject LibraryService::exportForSync() const { return exportOf(m_favourites, m_playlists); }

QCoro::Task<QJsonObject> LibraryService::exportForSyncOffThread() const
{
    // The lists are shared, not copied, until either side changes them.
    auto building = platform::readOffThread(platform::CancelToken(), [favourites = m_favourites, playlists = m_playlists] {
        return exportOf(favourites, playlists);
    });
    std::optional<QJsonObject> exported = co_await std::move(building);
    co_return exported ? std::move(*exported) : exportForSync();
}

void LibraryService::tellLeftOut(int tracks)
{
    // Once, until a pull fits whole again: every pull of the same cloud copy would say it again.
    if (tracks > 0 && !m_toldFull)
        platform::MessageBarHost::instance().show(
            i18n::catalogText(QStringLiteral("audio_player_chrome"), QStringLiteral("library_full_left_out"),
                              {{QStringLiteral("count"), QString::number(tracks)}}),
            5000);
    if (tracks > 0)
        qCWarning(lcLibrary) << "the library is full:" << tracks << "pulled tracks left out";
    m_toldFull = tracks > 0;
}

QCoro::Task<std::optional<QSet<QString>>> LibraryService::applyRemoteSync(QJsonArray remoteFavourites, QJsonArray remotePlaylists)
{
    auto loading = untilLoaded();
    if (!co_await std::move(loading))
        co_return std::nullopt;
    // The lists the last merge began over: a merge made again leaves out of the pulled lists what
    // the user let go of since (withoutLetGo), round after round, so nothing removed while a merge
    // ran comes back from the copy read before.
    QList<audio::LibraryTrack> lastFavourites;
    QList<audio::AudioPlaylist> lastPlaylists;
    bool again = false;
    for (;;) {
        // Gone or read again meanwhile (both cancel the stop): nothing of this is touched.
        const platform::CancelToken stop = m_stop;
        const quint64 revision = m_revision;
        auto merging = platform::readOffThread(stop, [favourites = m_favourites, playlists = m_playlists, remoteFavourites, remotePlaylists,
                                                      before = std::pair(std::exchange(lastFavourites, m_favourites),
                                                                         std::exchange(lastPlaylists, m_playlists)),
                                                      again]() mutable {
            if (again)
                withoutLetGo(remoteFavourites, remotePlaylists, before.first, before.second, favourites, playlists);
            MergedLibrary merged = mergePulledLibrary(std::move(favourites), std::move(playlists), remoteFavourites, remotePlaylists);
            merged.remoteFavourites = std::move(remoteFavourites);
            merged.remotePlaylists = std::move(remotePlaylists);
            return merged;
        });
        std::optional<MergedLibrary> merged = co_await std::move(merging);
        if (!merged || stop.isCancelled())
            co_return std::nullopt;
        // The lists changed while the worker merged: it merges again over them as they are now.
        if (revision != m_revision || !m_loaded) {
            remoteFavourites = std::move(merged->remoteFavourites);
            remotePlaylists = std::move(merged->remotePlaylists);
            platform::freeOffThread(std::move(*merged));
            again = true;
            continue;
        }
        m_leftOutOfPull = merged->leftOut;
        tellLeftOut(merged->tracksLeftOut);
        if (!merged->favouritesChanged && !merged->playlistsChanged) {
            platform::freeOffThread(std::move(*merged));
            co_return leftOutOfPull();
        }
        ++m_revision;
        // What the store held before: a merge it will not hold (past its cap) is undone, so that
        // memory holds what is saved. A merge of pulled data is not pushed back.
        const std::optional<QString> favouritesBefore = m_prefs.getString(kFavouritesKey);
        const std::optional<QString> playlistsBefore = m_prefs.getString(kPlaylistsKey);
        QList<audio::LibraryTrack> favourites = std::exchange(m_favourites, std::move(merged->favourites));
        QList<audio::AudioPlaylist> playlists = std::exchange(m_playlists, std::move(merged->playlists));
        bool saved = true;
        if (merged->favouritesChanged)
            saved = m_prefs.setString(kFavouritesKey, merged->favouritesText);
        if (saved && merged->playlistsChanged)
            saved = m_prefs.setString(kPlaylistsKey, merged->playlistsText);
        if (!saved) {
            qCWarning(lcLibrary) << "the library is full: a change past the store's cap is undone";
            const auto restore = [this](QLatin1StringView key, const std::optional<QString> &text) {
                if (text)
                    m_prefs.setString(key, *text);
                else
                    m_prefs.remove(key);
            };
            restore(kFavouritesKey, favouritesBefore);
            restore(kPlaylistsKey, playlistsBefore);
            platform::freeOffThread(std::exchange(m_favourites, std::move(favourites)), std::exchange(m_playlists, std::move(playlists)),
                                    std::move(*merged));
            platform::MessageBarHost::instance().show(
                i18n::catalogText(QStringLiteral("audio_player_chrome"), QStringLiteral("library_full")), 4000);
            co_return leftOutOfPull();
        }
        // A save being built holds the lists before the merge: the merged ones are written after it.
        if (m_saveRunning)
            m_unsaved |= (merged->favouritesChanged ? Favourites : Nothing) | (merged->playlistsChanged ? Playlists : Nothing);
        // What memory held goes on a worker: freeing a large library holds its thread for a while.
        platform::freeOffThread(std::move(favourites), std::move(playlists), std::move(*merged));
        adoptStoredFromLinks();
        emit changed();
        co_return leftOutOfPull();
    }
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
    change([this, records] {
        const qsizetype favourites = m_favourites.removeIf(
            [&records](const audio::LibraryTrack &track) { return records.contains(QStringLiteral("favourite:") + track.id()); });
        qsizetype playlists = m_playlists.removeIf(
            [&records](const audio::AudioPlaylist &playlist) { return records.contains(QStringLiteral("playlist:") + playlist.id); });
        // A playlist's track, "track:<playlist id>/<track id>" (either id may hold a slash).
        const bool anyTrack =
            std::any_of(records.cbegin(), records.cend(), [](const QString &record) { return record.startsWith(QLatin1String("track:")); });
        for (audio::AudioPlaylist &playlist : m_playlists) {
            if (!anyTrack)
                break;
            const QString prefix = QStringLiteral("track:") + playlist.id + QLatin1Char('/');
            QList<audio::LibraryTrack> kept = playlist.tracks;
            if (kept.removeIf([&](const audio::LibraryTrack &track) { return records.contains(prefix + track.id()); }) == 0)
                continue;
            playlist = playlist.copyWith(std::nullopt, kept);
            ++playlists;
        }
        return favourites + playlists == 0 ? int(Nothing) : int(Both | Quiet);
    });
}

} // namespace corvane::library
