#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QString>

#include <optional>

// The readers of the music catalogues' search replies that the artwork and track-length lookups
// ask, apart from the requests and the caches: each keeps, of every result, the texts the lookup
// scores and the picture or length it wants.
namespace corvane::audio::catalogue {

// One result of a catalogue's search, as the lookup scores it.
struct Hit {
    QString title;
    QString artist;
    QString album;
    QString imageUrl;
    std::optional<qint64> durationMs;
};

// The array under field of a decoded reply; empty when the reply holds none.
QJsonArray resultsOf(const QJsonDocument &reply, const char *field);

// The first catalogue's results ("results"): with a picture each (its large size), or with a
// length each when forDuration.
QList<Hit> itunesHits(const QJsonArray &results, bool forDuration);
// The second catalogue's results ("data"): with its album's cover each, or with a length each
// when forDuration.
QList<Hit> deezerHits(const QJsonArray &data, bool forDuration);

} // namespace corvane::audio::catalogue
