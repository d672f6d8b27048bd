/*
 * Turns the JSON replies of two music catalogues into lists of Hit that keep the order of the
 * reply. A caller first takes the result array out of the reply with resultsOf, then passes it to
 * the reader for that catalogue. The forDuration flag picks what a hit is for: a track length or a
 * cover image, and the other of the two is left unset. Nothing is kept between calls, and
 * malformed elements are skipped, so one bad entry doesn't lose the rest.
 */
#include "audio/cataloguehits.h"

#include "platform/checkednumbers.h"

#include <QJsonObject>
#include <QJsonValue>

#include <initializer_list>
#include <utility>

namespace corvane::audio::catalogue {

namespace {

// A number, null or missing field gives an empty string, as does text of blanks alone, so callers
// need only test isEmpty().
QString jsonText(const QJsonValue &value) { return value.isString() ? value.toString().trimmed() : QString(); }

// The order of the keys is the order of preference.
QString firstNonEmpty(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QString text = jsonText(object.value(QLatin1String(key)));
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// Asks for a larger image by rewriting the size in the file name: ".../100x100bb.jpg" becomes
// ".../1200x1200bb.jpg". A URL with none of these endings comes back unchanged.
QString largeArtwork(QString url)
{
    static const std::pair<const char *, const char *> sizes[] = {
        {"100x100bb.jpg", "1200x1200bb.jpg"},
        {"100x100bb.png", "1200x1200bb.png"},
        {"60x60bb.jpg", "1200x1200bb.jpg"},
        {"60x60bb.png", "1200x1200bb.png"},
        {"30x30bb.jpg", "1200x1200bb.jpg"},
        {"30x30bb.png", "1200x1200bb.png"},
    };
    for (const auto &[from, to] : sizes)
        url.replace(QLatin1String(from), QLatin1String(to));
    return url;
}

} // namespace

QJsonArray resultsOf(const QJsonDocument &reply, const char *field)
{
    // On a reply that isn't an object, object() is empty, so this lookup is harmless before the
    // check below.
    const QJsonValue found = reply.object().value(QLatin1String(field));
    if (!reply.isObject() || !found.isArray())
        return QJsonArray();
    return found.toArray();
}

QList<Hit> itunesHits(const QJsonArray &results, bool forDuration)
{
    QList<Hit> hits;
    for (const QJsonValue &element : results) {
        if (!element.isObject())
            continue;
        const QJsonObject item = element.toObject();
        Hit hit;
        hit.title = firstNonEmpty(item, {"trackName", "collectionName"});
        hit.artist = jsonText(item.value(QLatin1String("artistName")));
        hit.album = jsonText(item.value(QLatin1String("collectionName")));
        if (forDuration) {
            // A length no track has (negative, NaN, past 64 bits) is no hit.
            hit.durationMs = platform::checked::jsonInt64(item.value(QLatin1String("trackTimeMillis")),
                                                          platform::checked::Fraction::TowardZero, 0);
            if (!hit.durationMs)
                continue;
        } else {
            hit.imageUrl = firstNonEmpty(item, {"artworkUrl100", "artworkUrl60", "artworkUrl30"});
            if (hit.imageUrl.isEmpty())
                continue;
            hit.imageUrl = largeArtwork(hit.imageUrl);
        }
        hits.append(hit);
    }
    return hits;
}

QList<Hit> deezerHits(const QJsonArray &data, bool forDuration)
{
    QList<Hit> hits;
    for (const QJsonValue &element : data) {
        if (!element.isObject())
            continue;
        const QJsonObject item = element.toObject();
        const QJsonValue artistValue = item.value(QLatin1String("artist"));
        const QJsonValue albumValue = item.value(QLatin1String("album"));
        // With no album object, the album title and covers read as empty, which drops the hit in
        // cover mode.
        const QJsonObject albumObject = albumValue.isObject() ? albumValue.toObject() : QJsonObject();
        Hit hit;
        // Only cover hits prefer the short title; duration hits carry the full one.
        hit.title = forDuration ? jsonText(item.value(QLatin1String("title"))) : firstNonEmpty(item, {"title_short", "title"});
        hit.artist = artistValue.isObject() ? jsonText(artistValue.toObject().value(QLatin1String("name"))) : QString();
        hit.album = jsonText(albumObject.value(QLatin1String("title")));
        if (forDuration) {
            const QJsonValue seconds = item.value(QLatin1String("duration"));
            // Lengths arrive in seconds: 215 becomes 215000 ms. Unlike in itunesHits, an entry
            // without a positive length is still appended.
            if (seconds.isDouble() && seconds.toDouble() > 0) {
                if (const auto whole = platform::checked::jsonInt64(seconds))
                    hit.durationMs = platform::checked::multiply(*whole, 1000);
            }
        } else {
            hit.imageUrl = firstNonEmpty(albumObject, {"cover_xl", "cover_big", "cover_medium"});
            if (hit.imageUrl.isEmpty())
                continue;
        }
        hits.append(hit);
    }
    return hits;
}

} // namespace corvane::audio::catalogue
