/*
 * Converts tracks and playlists to and from their stored JSON and derives the id by which tracks
 * are compared. An id joins a prefix for the kind with the ref; only a direct URL is normalised
 * for it, and the stored ref stays as given. Reading is strict about types: a wrong one refuses
 * the track or the playlist that holds the field, but a playlist skips a track that cannot be read
 * and keeps the rest. Titles and artists get the same cleaning in the factories that take them and
 * in fromJson.
 */
#include "audio/librarytrack.h"

#include "platform/checkednumbers.h"
#include "platform/labeltext.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QTimeZone>
#include <QUrl>

namespace corvane::audio {

// These texts are stored, and fromJson refuses a kind it cannot match, so renaming one makes
// existing records unreadable.
QString kindName(LibraryTrackKind kind)
{
    switch (kind) {
    case LibraryTrackKind::LocalFile:
        return QStringLiteral("localFile");
    case LibraryTrackKind::DirectUrl:
        return QStringLiteral("directUrl");
    case LibraryTrackKind::Youtube:
        return QStringLiteral("youtube");
    }
    return {};
}

std::optional<LibraryTrackKind> kindFromName(const QString &name)
{
    // Searches through kindName so that the texts exist once. A new kind has to join this list
    // too, or toJson would write it and fromJson refuse it.
    for (LibraryTrackKind kind : {LibraryTrackKind::LocalFile, LibraryTrackKind::DirectUrl, LibraryTrackKind::Youtube}) {
        if (kindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

LibraryTrack LibraryTrack::local(const QString &path, std::optional<qint64> durationMs)
{
    LibraryTrack track;
    track.kind = LibraryTrackKind::LocalFile;
    track.ref = path;
    track.durationMs = durationMs;
    return track;
}

namespace {
// Titles and artists come from pages, sites, stores and syncs: kept cleaned, as the screens show them.
std::optional<QString> label(const std::optional<QString> &text)
{
    // An absent text stays absent and does not become an empty one, which toJson would write out.
    return text ? std::optional<QString>(platform::LabelText::clean(*text)) : std::nullopt;
}
} // namespace

LibraryTrack LibraryTrack::directUrl(const QString &url, std::optional<QString> title, std::optional<QString> artist,
                                     std::optional<QString> artworkUrl, std::optional<qint64> durationMs)
{
    // Filled by position, in the order the fields are declared. Title, artist and artwork share
    // one type, so swapping those fields would still compile and mix up their values.
    return LibraryTrack{LibraryTrackKind::DirectUrl, url, label(title), label(artist), std::move(artworkUrl), durationMs};
}

LibraryTrack LibraryTrack::youtube(const QString &videoId, std::optional<QString> title, std::optional<QString> artist,
                                   std::optional<QString> artworkUrl, std::optional<qint64> durationMs)
{
    return LibraryTrack{LibraryTrackKind::Youtube, videoId, label(title), label(artist), std::move(artworkUrl), durationMs};
}

QString LibraryTrack::id() const
{
    switch (kind) {
    case LibraryTrackKind::Youtube:
        return QStringLiteral("yt:") + ref;
    case LibraryTrackKind::DirectUrl:
        return QStringLiteral("url:") + normaliseUrl(ref);
    case LibraryTrackKind::LocalFile:
        return QStringLiteral("local:") + ref;
    }
    return {};
}

namespace {

bool isTrackingKey(const QString &key)
{
    static const QStringList keys{QStringLiteral("utm_source"), QStringLiteral("utm_medium"), QStringLiteral("utm_campaign"),
                                  QStringLiteral("utm_term"), QStringLiteral("utm_content"), QStringLiteral("fbclid"),
                                  QStringLiteral("igshid")};
    // Only whole keys match, in any case: "UTM_Source" is dropped, a longer key that merely starts
    // like one is kept.
    return keys.contains(key.toLower());
}

QString formDecode(QByteArray text)
{
    // Plus signs are turned into spaces before the percent decoding, so an encoded plus survives:
    // "a+b%2Bc" gives "a b+c".
    text.replace('+', ' ');
    return QUrl::fromPercentEncoding(text);
}

QString formEncode(const QString &text)
{
    QString out;
    for (const char byte : text.toUtf8()) {
        // Plain char may be signed; without the cast a byte from 0x80 up could widen to a huge
        // number and print more than two hex digits. "é" is the bytes C3 A9 and gives "%C3%A9".
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_'
            || c == '~')
            out.append(QLatin1Char(char(c)));
        else if (c == ' ')
            out.append(QLatin1Char('+'));
        else
            out.append(QStringLiteral("%%1").arg(uint(c), 2, 16, QLatin1Char('0')).toUpper());
    }
    return out;
}

} // namespace

// Parses the query into decoded pairs, drops the tracking keys and encodes the rest again, so
// different spellings of one query meet in one text. "?id=5&utm_source=x" becomes "?id=5".
// Parameters keep their order and are not sorted. Text that is not a valid URL comes back merely
// trimmed.
QString LibraryTrack::normaliseUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return trimmed;
    QList<std::pair<QString, QString>> pairs;
    // Holds positions in pairs rather than pointers, which would dangle when the list grows.
    QHash<QString, qsizetype> indexOf;
    const QByteArray query = url.query(QUrl::FullyEncoded).toUtf8();
    for (const QByteArray &part : query.split('&')) {
        if (part.isEmpty())
            continue;
        const qsizetype eq = part.indexOf('=');
        const QString key = formDecode(eq < 0 ? part : part.left(eq));
        const QString value = eq < 0 ? QString() : formDecode(part.mid(eq + 1));
        if (key.isEmpty())
            continue;
        if (const auto it = indexOf.constFind(key); it != indexOf.constEnd()) {
            // A repeated key keeps its first place and takes its last value: "b=1&a=2&b=3" becomes
            // "b=3&a=2".
            pairs[*it].second = value;
        } else {
            indexOf.insert(key, pairs.size());
            pairs.append({key, value});
        }
    }
    QStringList kept;
    for (const auto &[key, value] : std::as_const(pairs)) {
        if (isTrackingKey(key))
            continue;
        // A key with an empty value is written bare, so "a" and "a=" give the same text.
        kept.append(value.isEmpty() ? formEncode(key) : formEncode(key) + QLatin1Char('=') + formEncode(value));
    }
    QString out = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
    out += QLatin1Char('?') + kept.join(QLatin1Char('&'));
    if (url.hasFragment())
        out += QLatin1Char('#') + url.fragment(QUrl::FullyEncoded);
    return out;
}

QJsonObject LibraryTrack::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("kind"), kindName(kind));
    object.insert(QStringLiteral("ref"), ref);
    if (title)
        object.insert(QStringLiteral("title"), *title);
    if (artist)
        object.insert(QStringLiteral("artist"), *artist);
    if (artworkUrl)
        object.insert(QStringLiteral("artworkUrl"), *artworkUrl);
    if (durationMs)
        object.insert(QStringLiteral("durationMs"), *durationMs);
    return object;
}

namespace {

// A text field: absent for missing or null, the text for a string, a failure for anything else.
bool readText(const QJsonObject &object, const QString &key, std::optional<QString> &out)
{
    // On absence, out is left untouched, so callers pass an empty optional and find it still
    // empty.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

} // namespace

std::optional<LibraryTrack> LibraryTrack::fromJson(const QJsonObject &object)
{
    LibraryTrack track;
    std::optional<QString> kind;
    std::optional<QString> ref;
    if (!readText(object, QStringLiteral("kind"), kind) || !readText(object, QStringLiteral("ref"), ref)
        || !readText(object, QStringLiteral("title"), track.title) || !readText(object, QStringLiteral("artist"), track.artist)
        || !readText(object, QStringLiteral("artworkUrl"), track.artworkUrl))
        return std::nullopt;
    // Records from before kinds were stored have none and are local files; a kind this build does
    // not know is refused rather than played as a path.
    if (kind) {
        const std::optional<LibraryTrackKind> known = kindFromName(*kind);
        if (!known)
            return std::nullopt;
        track.kind = *known;
    } else {
        track.kind = LibraryTrackKind::LocalFile;
    }
    track.ref = ref.value_or(QString());
    // A missing, null or empty ref ends here alike: without one the track has nothing to play and
    // no id of its own.
    if (track.ref.isEmpty())
        return std::nullopt;
    track.title = label(track.title);
    track.artist = label(track.artist);
    const QJsonValue duration = object.value(QStringLiteral("durationMs"));
    if (!duration.isUndefined() && !duration.isNull()) {
        // Towards zero: 1234.9 is 1234 ms. No number, or none a duration can be, refuses the record.
        track.durationMs = platform::checked::jsonInt64(duration, platform::checked::Fraction::TowardZero, 0);
        if (!track.durationMs)
            return std::nullopt;
    }
    return track;
}

AudioPlaylist AudioPlaylist::copyWith(std::optional<QString> newName, std::optional<QList<LibraryTrack>> newTracks) const
{
    // nullopt keeps the present value; an empty name or an empty list is a value and replaces it.
    return AudioPlaylist{id, newName.value_or(name), createdAt, newTracks.value_or(tracks)};
}

QStringList AudioPlaylist::trackPaths() const
{
    QStringList paths;
    for (const LibraryTrack &track : tracks)
        paths.append(track.isLocalFile() ? track.ref : track.id());
    return paths;
}

QString AudioPlaylist::formatCreatedAt(const QDateTime &time)
{
    // The two forms match what parseCreatedAt tells apart, so a UTC time reads back as UTC and a
    // local one as local.
    if (time.timeSpec() == Qt::UTC)
        return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QJsonObject AudioPlaylist::toJson() const
{
    QJsonArray list;
    for (const LibraryTrack &track : tracks)
        list.append(track.toJson());
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("createdAt"), formatCreatedAt(createdAt));
    object.insert(QStringLiteral("tracks"), list);
    return object;
}

namespace {

// A stored creation time: local without a zone; with a zone (Z or an offset), held in UTC.
QDateTime parseCreatedAt(const QString &text)
{
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Unreadable text gives the epoch instead of failing, so a bad time does not cost the user the
    // playlist.
    if (!parsed.isValid())
        return QDateTime::fromMSecsSinceEpoch(0);
    // The offset itself is not kept: 08:30+02:00 is held as 06:30 UTC and written back with Z.
    if (parsed.timeSpec() != Qt::LocalTime)
        return parsed.toUTC();
    return parsed;
}

} // namespace

std::optional<AudioPlaylist> AudioPlaylist::fromJson(const QJsonObject &object)
{
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> createdAt;
    if (!readText(object, QStringLiteral("id"), id) || !readText(object, QStringLiteral("name"), name)
        || !readText(object, QStringLiteral("createdAt"), createdAt))
        return std::nullopt;
    AudioPlaylist playlist;
    // A missing id or name becomes an empty text; only a value of the wrong type refuses the
    // playlist.
    playlist.id = id.value_or(QString());
    playlist.name = name.value_or(QString());
    playlist.createdAt = createdAt ? parseCreatedAt(*createdAt) : QDateTime::fromMSecsSinceEpoch(0);
    const QJsonValue tracks = object.value(QStringLiteral("tracks"));
    if (!tracks.isUndefined() && !tracks.isNull()) {
        // Missing or null tracks mean an empty playlist, but any other value that is not an array
        // refuses it.
        if (!tracks.isArray())
            return std::nullopt;
        for (const QJsonValue &element : tracks.toArray()) {
            if (!element.isObject())
                continue;
            if (std::optional<LibraryTrack> track = LibraryTrack::fromJson(element.toObject()))
                playlist.tracks.append(std::move(*track));
        }
    }
    return playlist;
}

} // namespace corvane::audio
