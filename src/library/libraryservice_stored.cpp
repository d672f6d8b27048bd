/*
 * Turns the stored favourites and playlists texts into lists, and merges lists pulled from the
 * cloud into the ones held. Reading goes from text to JSON array to entries, passing over elements
 * that do not parse, and repeated favourites are folded through an index of places by id. The
 * merge keeps a running character count per list, takes what still fits under the cap, records
 * what does not, and builds a text only for a list it touched. The functions share no state: all
 * they need comes through their arguments, so lists, indexes and counts must be kept in step
 * within each call.
 */
#include "library/libraryservice_stored.h"

#include "platform/prefsstore.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <utility>

namespace corvane::library {

namespace {

// The elements of a stored list; none when a text is there and is not a JSON array.
std::optional<QJsonArray> storedArray(const QString &text, bool &unreadable)
{
    // An empty text is a list with nothing saved, not a damaged one; the JSON parser would report
    // an error for it, so it is answered before parsing.
    if (text.isEmpty())
        return QJsonArray();
    std::optional<QJsonArray> array = parseStoredArray(text);
    // The flag is only ever raised here: the two lists share it, and a good second text must not
    // clear what a damaged first one set.
    unreadable = unreadable || !array;
    return array;
}

QString toJsonText(const QJsonArray &array) { return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)); }

// Appends the remote tracks the playlist lacks while the playlists' text stays within cap; true
// when it appended any.
bool mergeTracks(audio::AudioPlaylist &playlist, const QList<audio::LibraryTrack> &remote, qsizetype cap, qsizetype &chars, int &leftOut)
{
    // Tracks are gathered in a copy, so a playlist that gains nothing stays untouched.
    QList<audio::LibraryTrack> merged = playlist.tracks;
    QSet<QString> held;
    held.reserve(merged.size());
    for (const audio::LibraryTrack &track : std::as_const(merged))
        held.insert(track.id());
    bool appended = false;
    for (const audio::LibraryTrack &track : remote) {
        const QString id = track.id();
        if (held.contains(id))
            continue;
        const qsizetype grows = storedCharsOf(track.toJson());
        // The walk goes on after a track that does not fit, as a shorter one may still do so: with
        // a cap of 100 and 90 used, a track of 15 is left out and a following one of 8 is taken,
        // making 98.
        if (chars + grows > cap) {
            ++leftOut;
            continue;
        }
        // The count covers all the playlists, since they are stored in one text: room taken here
        // is gone for the playlists merged next.
        chars += grows;
        held.insert(id);
        merged.append(track);
        appended = true;
    }
    if (appended)
        playlist = playlist.copyWith(std::nullopt, merged);
    return appended;
}

} // namespace

std::optional<QJsonArray> parseStoredArray(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Valid JSON with an object at its top is refused too, so a caller can tell "no list" from an
    // empty list.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}

void putFavourite(QList<audio::LibraryTrack> &favourites, QHash<QString, qsizetype> &index, const audio::LibraryTrack &track)
{
    const QString id = track.id();
    if (const auto at = index.constFind(id); at != index.constEnd()) {
        favourites[*at] = track;
        return;
    }
    // The size before the append is the place the track is about to take; appending first would
    // record a place one too far.
    index.insert(id, favourites.size());
    favourites.append(track);
}

QHash<QString, qsizetype> indexById(const QList<audio::LibraryTrack> &tracks)
{
    QHash<QString, qsizetype> index;
    index.reserve(tracks.size());
    for (qsizetype i = 0; i < tracks.size(); ++i)
        index.insert(tracks[i].id(), i);
    return index;
}

StoredLibrary readStoredLibrary(const QString &favouritesText, const QString &playlistsText, const std::atomic_bool *stopped)
{
    // Relaxed order is enough, as the flag guards no other data: seeing it late only costs a few
    // more elements.
    const auto stop = [stopped] { return stopped && stopped->load(std::memory_order_relaxed); };
    StoredLibrary stored;
    // A text that is no array leaves this list empty and the playlists are still read, so damage
    // to one does not lose the other.
    if (const std::optional<QJsonArray> array = storedArray(favouritesText, stored.unreadable)) {
        QHash<QString, qsizetype> index;
        for (const QJsonValue &element : *array) {
            if (stop())
                return stored;
            if (!element.isObject())
                continue;
            if (std::optional<audio::LibraryTrack> track = audio::LibraryTrack::fromJson(element.toObject()))
                putFavourite(stored.favourites, index, *track);
        }
    }
    // Checked again here because parsing the second text cannot be interrupted once begun.
    if (stop())
        return stored;
    if (const std::optional<QJsonArray> array = storedArray(playlistsText, stored.unreadable)) {
        for (const QJsonValue &element : *array) {
            if (stop())
                return stored;
            if (!element.isObject())
                continue;
            std::optional<audio::AudioPlaylist> playlist = audio::AudioPlaylist::fromJson(element.toObject());
            if (playlist && !playlist->id.isEmpty())
                stored.playlists.append(std::move(*playlist));
        }
    }
    return stored;
}

// Decoded back to a QString before counting, so that UTF-16 units are counted, not UTF-8 bytes:
// "é" is two bytes but one unit. An empty object counts 3, "{}" and the comma.
qsizetype storedCharsOf(const QJsonObject &entry) { return QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)).size() + 1; }

MergedLibrary mergePulledLibrary(QList<audio::LibraryTrack> favourites, QList<audio::AudioPlaylist> playlists, const QJsonArray &remoteFavourites,
                                 const QJsonArray &remotePlaylists)
{
    // Each stored list's text is held to the store's cap: what does not fit is left out here, so
    // that memory holds what is saved. Counted from above (a comma for every entry), never below.
    constexpr qsizetype cap = platform::PrefsStore::kMaxValueChars;
    MergedLibrary merged;
    // Two entries of 40 characters count 2 + 41 + 41 = 84, one more than the real text, which has
    // a single comma.
    qsizetype favouriteChars = storedCharsOf(favourites);
    QHash<QString, qsizetype> favouriteAt = indexById(favourites);
    for (const QJsonValue &element : remoteFavourites) {
        if (!element.isObject())
            continue;
        const std::optional<audio::LibraryTrack> track = audio::LibraryTrack::fromJson(element.toObject());
        if (!track)
            continue;
        const auto held = favouriteAt.constFind(track->id());
        // Replacing a held track costs only the difference, which may be negative: 101 for the
        // pulled one against 121 held gives -20 and frees room for later entries. The iterator
        // held must not be used after putFavourite, whose insert may invalidate it.
        const qsizetype grows = storedCharsOf(track->toJson()) - (held == favouriteAt.constEnd() ? 0 : storedCharsOf(favourites[*held].toJson()));
        if (favouriteChars + grows > cap) {
            // A track held here keeps its own copy.
            if (held == favouriteAt.constEnd()) {
                merged.leftOut.insert(QStringLiteral("favourite:") + track->id());
                ++merged.tracksLeftOut;
            }
            continue;
        }
        favouriteChars += grows;
        putFavourite(favourites, favouriteAt, *track);
        merged.favouritesChanged = true;
    }
    // Each list read once: playlists by id (the first of a repeated one), tracks by id in each.
    qsizetype playlistChars = storedCharsOf(playlists);
    QHash<QString, qsizetype> playlistAt;
    // Walked backwards because insert overwrites: for the ids p, q, p the place of p is first 2,
    // then 0, so the first one stays.
    for (qsizetype i = playlists.size() - 1; i >= 0; --i)
        playlistAt.insert(playlists[i].id, i);
    for (const QJsonValue &element : remotePlaylists) {
        if (!element.isObject())
            continue;
        std::optional<audio::AudioPlaylist> remote = audio::AudioPlaylist::fromJson(element.toObject());
        if (!remote || remote->id.isEmpty())
            continue;
        const auto found = playlistAt.constFind(remote->id);
        if (found == playlistAt.constEnd()) {
            const qsizetype chars = storedCharsOf(remote->toJson());
            // A playlist not held here is taken whole or not at all. One without tracks that does
            // not fit adds 0 to the tracks left out but is still named.
            if (playlistChars + chars > cap) {
                merged.leftOut.insert(QStringLiteral("playlist:") + remote->id);
                merged.tracksLeftOut += int(remote->tracks.size());
                continue;
            }
            playlistChars += chars;
            // Indexed at once, so that the same id later in the pulled list merges into this
            // playlist instead of adding a second.
            playlistAt.insert(remote->id, playlists.size());
            playlists.append(*remote);
            merged.playlistsChanged = true;
            continue;
        }
        const qsizetype at = *found;
        // mergeTracks adds to the total of the whole merge, so only a comparison with the earlier
        // value shows whether this playlist lost any: 3 before and 5 after means two.
        const int before = merged.tracksLeftOut;
        if (mergeTracks(playlists[at], remote->tracks, cap, playlistChars, merged.tracksLeftOut))
            merged.playlistsChanged = true;
        // A playlist that could not take all its tracks here is not the cloud's copy.
        if (merged.tracksLeftOut != before)
            merged.leftOut.insert(QStringLiteral("playlist:") + remote->id);
    }
    // The text is made of the same toJson() entries that were counted, so it is no longer than the
    // count kept above.
    if (merged.favouritesChanged) {
        QJsonArray array;
        for (const audio::LibraryTrack &track : std::as_const(favourites))
            array.append(track.toJson());
        merged.favouritesText = toJsonText(array);
    }
    if (merged.playlistsChanged) {
        QJsonArray array;
        for (const audio::AudioPlaylist &playlist : std::as_const(playlists))
            array.append(playlist.toJson());
        merged.playlistsText = toJsonText(array);
    }
    // The lists are moved out last, as the texts above are built from them.
    merged.favourites = std::move(favourites);
    merged.playlists = std::move(playlists);
    return merged;
}

} // namespace corvane::library
