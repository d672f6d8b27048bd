#include "library/libraryservice_stored.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <utility>

namespace corvane::library {

namespace {

// The elements of a stored list; none when a text is there and is not a JSON array.
std::optional<QJsonArray> storedArray(const QString &text, bool &unreadable)
{
    if (text.isEmpty())
        return QJsonArray();
    std::optional<QJsonArray> array = parseStoredArray(text);
    unreadable = unreadable || !array;
    return array;
}

} // namespace

std::optional<QJsonArray> parseStoredArray(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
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
    const auto stop = [stopped] { return stopped && stopped->load(std::memory_order_relaxed); };
    StoredLibrary stored;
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

} // namespace corvane::library
