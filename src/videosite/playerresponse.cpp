/*
 * Reads the player JSON of one video: a text is decoded once into a shared, constant document, and
 * the getters look up their keys in it on demand. Absent objects are replaced by an empty one, so
 * a lookup through several levels ends in "nothing found", and each getter then decides whether
 * that is an error, a default or an empty optional. Stream lists are built on first request and
 * kept; each format in them holds its own piece of JSON and answers by the same rules.
 */
#include "videosite/playerresponse.h"

#include "platform/labeltext.h"
#include "videosite/errors.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace corvane::videosite {

namespace {
// A function-local static, because objectAt returns a reference: a temporary object would be gone
// before its caller could look into it.
const Json &emptyObject()
{
    static const Json empty = Json::object();
    return empty;
}

// Makes lookups chainable. With "microformat" absent, the next objectAt searches the empty object,
// finds nothing either, and the final getter reports a missing value with no test at each level.
// The reference points into root, so root must outlive it.
const Json &objectAt(const Json &root, const char *key)
{
    const Json *value = GetOrNullMap::get(root, key);
    return value ? *value : emptyObject();
}

// The text is itself a query string, with the address as one escaped item. Full decoding turns %3D
// back into = and %26 into &, so the result can be used as an address. An item that is present but
// empty counts as found.
std::optional<QString> queryUrl(const QString &queryText)
{
    const QUrlQuery query(queryText);
    if (!query.hasQueryItem(QStringLiteral("url")))
        return std::nullopt;
    return query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
}

// Accepts blanks around the number but nothing else: " 212 " gives 212, while "3.5", an empty text
// or a number beyond 64 bits throws. The what text only names the value in the message.
qint64 parseWhole(const QString &text, const char *what)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw FormatError(QStringLiteral("Invalid %1: %2").arg(QLatin1String(what), text));
    return value;
}
} // namespace

qint64 PlayerFormatInfo::tag() const
{
    const auto value = GetOrNullMap::getInt(m_json, "itag");
    if (!value)
        throw StateError(QStringLiteral("A player format without itag"));
    return *value;
}

QString PlayerFormatInfo::url() const
{
    if (const auto direct = GetOrNullMap::getString(m_json, "url"))
        return *direct;
    // A cipher text without a url item does not end the search; the next key is still tried, and
    // only when both fail does the error below follow.
    for (const char *key : {"cipher", "signatureCipher"}) {
        if (const auto cipher = GetOrNullMap::getString(m_json, key)) {
            if (const auto inner = queryUrl(*cipher))
                return *inner;
        }
    }
    throw StateError(QStringLiteral("A player format without a usable URL"));
}

std::optional<qint64> PlayerFormatInfo::contentLength() const
{
    // A text that is not a whole number is treated like a missing one, and the length is then
    // sought in the address.
    if (const auto text = GetOrNullMap::getString(m_json, "contentLength")) {
        bool ok = false;
        const qint64 value = text->toLongLong(&ok);
        if (ok)
            return value;
    }
    // The leading ? or & pins the match to a whole parameter name: "&clen=1234" gives 1234,
    // "&xclen=1234" gives nothing. Only the plain url is searched, not one inside a cipher.
    static const QRegularExpression clen(QStringLiteral("[\\?&]clen=(\\d+)"));
    const auto direct = GetOrNullMap::getString(m_json, "url");
    if (direct) {
        const auto match = clen.match(*direct);
        if (match.hasMatch())
            return match.captured(1).toLongLong();
    }
    return std::nullopt;
}

std::optional<qint64> PlayerFormatInfo::bitrate() const { return GetOrNullMap::getInt(m_json, "bitrate"); }

MediaType PlayerFormatInfo::codec() const
{
    // Parsed once, since container(), codecs() and isAudioOnly() all come through here. A missing
    // mimeType throws before anything is stored, so a later call throws again.
    if (!m_codec) {
        const auto text = GetOrNullMap::getString(m_json, "mimeType");
        if (!text)
            throw StateError(QStringLiteral("A player format without mimeType"));
        m_codec = MediaType::parse(*text);
    }
    return *m_codec;
}

std::optional<QString> PlayerFormatInfo::codecs() const
{
    const MediaType type = codec();
    if (!type.hasParameter(QStringLiteral("codecs")))
        return std::nullopt;
    return type.parameter(QStringLiteral("codecs")).toLower();
}

// Audio-only formats return the whole codecs text. Otherwise the audio codec is the last of at
// least two entries: "avc1.42001e, mp4a.40.2" gives "mp4a.40.2", and a single entry is taken as
// video alone and gives nothing.
std::optional<QString> PlayerFormatInfo::audioCodec() const
{
    const auto all = codecs();
    if (isAudioOnly())
        return all;
    if (!all)
        return std::nullopt;
    const QStringList parts = all->split(u',');
    if (parts.size() >= 2)
        return parts.last().trimmed();
    return std::nullopt;
}

std::optional<QString> PlayerFormatInfo::videoCodec() const
{
    if (isAudioOnly())
        return std::nullopt;
    const auto all = codecs();
    if (!all)
        return std::nullopt;
    // split() returns at least one part even for an empty text, so first() has something to
    // return; the emptiness test then turns that part into "no codec".
    const QString first = all->split(u',').first().trimmed();
    return first.isEmpty() ? std::nullopt : std::optional<QString>(first);
}

QString PlayerFormatInfo::qualityLabel() const { return GetOrNullMap::getString(m_json, "qualityLabel").value_or(QString()); }
std::optional<qint64> PlayerFormatInfo::videoWidth() const { return GetOrNullMap::getInt(m_json, "width"); }
std::optional<qint64> PlayerFormatInfo::videoHeight() const { return GetOrNullMap::getInt(m_json, "height"); }
std::optional<qint64> PlayerFormatInfo::framerate() const { return GetOrNullMap::getInt(m_json, "fps"); }

std::optional<AudioTrack> PlayerFormatInfo::audioTrack() const
{
    const Json *track = GetOrNullMap::get(m_json, "audioTrack");
    if (!track)
        return std::nullopt;
    const auto name = GetOrNullMap::getString(*track, "displayName");
    const auto id = GetOrNullMap::getString(*track, "id");
    const auto isDefault = GetOrNullMap::getBool(*track, "audioIsDefault");
    // Tests whether the three values are present, not what they are: a track with audioIsDefault
    // set to false passes. A format without any audioTrack is normal, a half-filled one is an
    // error.
    if (!name || !id || !isDefault)
        throw StateError(QStringLiteral("An audio track without displayName, id or audioIsDefault"));
    return AudioTrack{*name, *id, *isDefault};
}

// The document goes behind a shared pointer to const, so copies of the response share it. The
// object check is in parse(); a caller of this constructor has to bring an object itself.
PlayerResponse::PlayerResponse(Json root)
    : m_root(std::make_shared<const Json>(std::move(root)))
{
}

PlayerResponse PlayerResponse::parse(const QString &text, const platform::ReadStop &stop)
{
    Json root = decodeJson(text, stop);
    if (!root.is_object())
        throw StateError(QStringLiteral("The player response is not a JSON object"));
    return PlayerResponse(std::move(root));
}

// A missing outer object and a missing key end in the same error, for example "The player response
// has no videoDetails.title".
QString PlayerResponse::requiredText(const char *object, const char *key) const
{
    const auto value = GetOrNullMap::getString(objectAt(root(), object), key);
    if (!value)
        throw StateError(QStringLiteral("The player response has no %1.%2").arg(QLatin1String(object), QLatin1String(key)));
    return *value;
}

QString PlayerResponse::playabilityStatus() const { return requiredText("playabilityStatus", "status"); }

std::optional<QString> PlayerResponse::videoPlayabilityError() const
{
    return GetOrNullMap::getString(objectAt(root(), "playabilityStatus"), "reason");
}

// Two kinds of error screen can name a trailer. One states the id outright; the other carries a
// base64 text in which the id follows "video_id=". Text that does not decode throws, while decoded
// text without an id only means there is no preview.
std::optional<QString> PlayerResponse::previewVideoId() const
{
    const Json &status = objectAt(root(), "playabilityStatus");
    const Json &screen = objectAt(status, "errorScreen");
    if (const auto trailer = GetOrNullMap::getString(objectAt(screen, "playerLegacyDesktopYpcTrailerRenderer"), "trailerVideoId"))
        return trailer;
    const auto encoded = GetOrNullMap::getString(objectAt(screen, "ypcTrailerRenderer"), "playerResponse");
    if (!encoded)
        return std::nullopt;
    QString normal = *encoded;
    // Maps the URL-safe base64 alphabet to the standard one, "ab-_" to "ab+/". The strict decoding
    // below would refuse the - and _ characters.
    normal.replace(u'-', u'+').replace(u'_', u'/');
    const auto decoded = QByteArray::fromBase64Encoding(normal.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw FormatError(QStringLiteral("The preview text is not base64"));
    static const QRegularExpression form(QStringLiteral("video_id=(.{11})"));
    const auto match = form.match(QString::fromUtf8(*decoded));
    // The pattern takes exactly eleven characters of any kind, so eleven blanks would match too;
    // they are turned away here.
    if (!match.hasMatch() || match.captured(1).trimmed().isEmpty())
        return std::nullopt;
    return match.captured(1);
}

// The title as the site sent it is outside text: cleaned here, where it enters.
QString PlayerResponse::videoTitle() const { return platform::LabelText::clean(requiredText("videoDetails", "title")); }
QString PlayerResponse::videoAuthor() const { return platform::LabelText::clean(requiredText("videoDetails", "author")); }
QString PlayerResponse::videoChannelId() const { return requiredText("videoDetails", "channelId"); }
QString PlayerResponse::videoDescription() const { return requiredText("videoDetails", "shortDescription"); }
Duration PlayerResponse::videoDuration() const { return Duration(parseWhole(requiredText("videoDetails", "lengthSeconds"), "length")); }
qint64 PlayerResponse::videoViewCount() const { return parseWhole(requiredText("videoDetails", "viewCount"), "view count"); }

QStringList PlayerResponse::videoKeywords() const
{
    QStringList keywords;
    const Json *list = GetOrNullMap::getList(objectAt(root(), "videoDetails"), "keywords");
    if (!list)
        return keywords;
    for (const Json &keyword : *list) {
        // A keyword of another kind fails the whole list instead of being skipped, and the check
        // must come before get<std::string>(). A missing list is no error and gives an empty one.
        if (!keyword.is_string())
            throw InvalidTypeError(QStringLiteral("Invalid type: %1 should be String").arg(jsonKindName(keyword)));
        keywords << fromStd(keyword.get<std::string>());
    }
    return keywords;
}

bool PlayerResponse::isLive() const { return GetOrNullMap::getBool(objectAt(root(), "videoDetails"), "isLive").value_or(false); }

std::optional<QString> PlayerResponse::videoUploadDateRaw() const
{
    return GetOrNullMap::getString(objectAt(objectAt(root(), "microformat"), "playerMicroformatRenderer"), "uploadDate");
}

std::optional<QDateTime> PlayerResponse::videoUploadDate() const { return StringUtility2::tryParseDateTime(videoUploadDateRaw()); }

std::optional<QDateTime> PlayerResponse::videoPublishDate() const
{
    return StringUtility2::tryParseDateTime(
        GetOrNullMap::getString(objectAt(objectAt(root(), "microformat"), "playerMicroformatRenderer"), "publishDate"));
}

std::optional<QString> PlayerResponse::hlsManifestUrl() const { return GetOrNullMap::getString(objectAt(root(), "streamingData"), "hlsManifestUrl"); }
std::optional<QString> PlayerResponse::dashManifestUrl() const { return GetOrNullMap::getString(objectAt(root(), "streamingData"), "dashManifestUrl"); }

// Every entry is copied into its provider, so a stream stays usable after the response is gone.
// One entry that is not an object fails the whole list.
QList<std::shared_ptr<StreamInfoProvider>> PlayerResponse::formats(const char *key, StreamSource source) const
{
    QList<std::shared_ptr<StreamInfoProvider>> out;
    const Json *list = GetOrNullMap::getList(objectAt(root(), "streamingData"), key);
    if (!list)
        return out;
    for (const Json &format : *list) {
        if (!format.is_object())
            throw StateError(QStringLiteral("A player format that is not an object"));
        out.append(std::make_shared<PlayerFormatInfo>(format, source));
    }
    return out;
}

const QList<std::shared_ptr<StreamInfoProvider>> &PlayerResponse::muxedStreams() const
{
    // The list is stored only once formats() has returned; if it throws, nothing is kept and the
    // next call reads the JSON again. The returned reference lasts as long as this response.
    if (!m_muxed)
        m_muxed = formats("formats", StreamSource::muxed);
    return *m_muxed;
}

const QList<std::shared_ptr<StreamInfoProvider>> &PlayerResponse::adaptiveStreams() const
{
    if (!m_adaptive)
        m_adaptive = formats("adaptiveFormats", StreamSource::adaptive);
    return *m_adaptive;
}

} // namespace corvane::videosite
