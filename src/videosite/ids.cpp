/*
 * Turns text into checked video, channel and playlist ids, and gives the picture addresses, log
 * text and hash that go with them. Each id constructor hands its text to the parse function of its
 * class, which tries it first as a bare id and then as a link, and throws an ArgumentError when
 * neither reads. What a link pattern captures must pass the same validate function as a bare id,
 * so text that merely looks like a link is not enough. Host names are asked from site at the time
 * of the call.
 */
#include "videosite/ids.h"

#include "videosite/errors.h"
#include "videosite/parsing.h"
#include "videosite/site.h"

#include <QList>
#include <QRegularExpression>

namespace corvane::videosite {

namespace {

// Link patterns are written with ECMAScript meanings: "$" is the very end of the text.
struct VideoPatterns {
    QString label;
    QString shortHost;
    QList<QRegularExpression> forms;
};

// The compiled patterns are kept between calls and rebuilt only when the label or short host
// differs from the pair they were built with. The returned reference points at that kept list, so
// a later rebuild changes what it shows.
const QList<QRegularExpression> &videoLinkForms()
{
    static VideoPatterns patterns;
    const QString label = site::domainLabel();
    const QString shortHost = site::shortLinkHost();
    if (patterns.forms.isEmpty() || patterns.label != label || patterns.shortHost != shortHost) {
        // Escaped, so that a dot in a host name matches a dot and not just any character.
        const QString l = QRegularExpression::escape(label);
        const QString s = QRegularExpression::escape(shortHost);
        patterns.label = label;
        patterns.shortHost = shortHost;
        patterns.forms = {
            QRegularExpression(l + QStringLiteral("\\..+?/watch.*?v=(.*?)(?:&|/|\\z)")),
            QRegularExpression(s + QStringLiteral("/(.*?)(?:\\?|&|/|\\z)")),
            QRegularExpression(l + QStringLiteral("\\..+?/embed/(.*?)(?:\\?|&|/|\\z)")),
            QRegularExpression(l + QStringLiteral("\\..+/shorts/([A-Za-z0-9_-]+\\z)")),
            QRegularExpression(l + QStringLiteral("\\..+?/live/(.*?)(?:\\?|&|/|\\z)")),
        };
    }
    return patterns.forms;
}

// Compares code units with ASCII ranges, because QChar's own letter and digit tests would let
// other alphabets through. Empty text passes, so callers test the length themselves.
bool onlyIdCharacters(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

VideoId::VideoId(const QString &idOrUrl)
{
    const auto parsed = parseVideoId(idOrUrl);
    if (!parsed)
        throw ArgumentError(QStringLiteral("idOrUrl"), QStringLiteral("Invalid YouTube video ID or URL"), idOrUrl);
    m_value = *parsed;
}

VideoId VideoId::fromString(const std::variant<VideoId, QString> &value)
{
    // An existing VideoId was checked when it was built and is copied as it is; only the text
    // alternative is parsed, and may throw.
    if (const auto *id = std::get_if<VideoId>(&value))
        return *id;
    return VideoId(std::get<QString>(value));
}

bool VideoId::validateVideoId(const std::optional<QString> &id)
{
    // The order matters: the optional is read only once the first test has passed.
    return !StringUtility2::isNullOrWhiteSpace(id) && id->size() == 11 && onlyIdCharacters(*id);
}

std::optional<QString> VideoId::parseVideoId(const std::optional<QString> &idOrUrl)
{
    if (StringUtility2::isNullOrWhiteSpace(idOrUrl))
        return std::nullopt;
    if (validateVideoId(idOrUrl))
        return idOrUrl;
    for (const QRegularExpression &form : videoLinkForms()) {
        const auto match = form.match(*idOrUrl);
        if (!match.hasMatch())
            continue;
        const QString candidate = match.captured(1);
        // A form that matches but captures something other than an id does not end the search; the
        // later forms still get their turn.
        if (!StringUtility2::isNullOrWhiteSpace(candidate) && validateVideoId(candidate))
            return candidate;
    }
    return std::nullopt;
}

ChannelId::ChannelId(const QString &value)
{
    const auto parsed = parseChannelId(value);
    if (!parsed)
        throw ArgumentError(QStringLiteral("value"), QStringLiteral("Invalid channel id"), value);
    m_value = *parsed;
}

bool ChannelId::validateChannelId(const std::optional<QString> &value)
{
    // "UC" and 22 more id characters make up the 24.
    return !StringUtility2::isNullOrWhiteSpace(value) && value->startsWith(QLatin1String("UC")) && value->size() == 24
           && onlyIdCharacters(*value);
}

std::optional<QString> ChannelId::parseChannelId(const QString &value)
{
    if (value.isEmpty())
        return std::nullopt;
    if (validateChannelId(value))
        return value;
    // Built on each call, so it follows the current label without a cache.
    const QRegularExpression form(QRegularExpression::escape(site::domainLabel())
                                  + QStringLiteral("\\..+?/channel/(.*?)(?:\\?|&|/|\\z)"));
    const auto match = form.match(value);
    if (match.hasMatch()) {
        const QString candidate = match.captured(1);
        if (!StringUtility2::isNullOrWhiteSpace(candidate) && validateChannelId(candidate))
            return candidate;
    }
    return std::nullopt;
}

PlaylistId::PlaylistId(const QString &idOrUrl)
{
    const auto parsed = parsePlaylistId(idOrUrl);
    if (!parsed)
        throw ArgumentError(QStringLiteral("idOrUrl"), QStringLiteral("Invalid url"), idOrUrl);
    m_value = *parsed;
}

bool PlaylistId::validatePlaylistId(const QString &id)
{
    // The upper-case copy serves the checks alone; parsePlaylistId returns the text with its own
    // letter case.
    const QString upper = id.toUpper();
    if (upper.trimmed().isEmpty())
        return false;
    if (upper == QLatin1String("WL") || upper == QLatin1String("RDMM"))
        return true;
    return upper.size() >= 2 && onlyIdCharacters(upper);
}

std::optional<QString> PlaylistId::parsePlaylistId(const std::optional<QString> &idOrUrl)
{
    if (StringUtility2::isNullOrWhiteSpace(idOrUrl))
        return std::nullopt;
    // A full link holds characters such as ":" and "/", which the id check refuses, so it goes on
    // to the patterns below.
    if (validatePlaylistId(*idOrUrl))
        return idOrUrl;
    const QString l = QRegularExpression::escape(site::domainLabel());
    const QString s = QRegularExpression::escape(site::shortLinkHost());
    // Shared end of the four forms: "list=PLabc&index=2" captures "PLabc".
    const QString tail = QStringLiteral("list=(.*?)(?:&|/|\\z)");
    const QString forms[] = {
        l + QStringLiteral("\\..+?/playlist.*?") + tail,
        l + QStringLiteral("\\..+?/watch.*?") + tail,
        s + QStringLiteral("/.*?/.*?") + tail,
        l + QStringLiteral("\\..+?/embed/.*?/.*?") + tail,
    };
    for (const QString &pattern : forms) {
        const auto match = QRegularExpression(pattern).match(*idOrUrl);
        if (!match.hasMatch())
            continue;
        const QString candidate = match.captured(1);
        if (!StringUtility2::isNullOrWhiteSpace(candidate) && validatePlaylistId(candidate))
            return candidate;
    }
    return std::nullopt;
}

QString ThumbnailSet::lowResUrl() const { return site::imageUrl(QStringLiteral("/vi/%1/default.jpg").arg(m_videoId)); }
QString ThumbnailSet::mediumResUrl() const { return site::imageUrl(QStringLiteral("/vi/%1/mqdefault.jpg").arg(m_videoId)); }
QString ThumbnailSet::standardResUrl() const { return site::imageUrl(QStringLiteral("/vi/%1/sddefault.jpg").arg(m_videoId)); }
QString ThumbnailSet::highResUrl() const { return site::imageUrl(QStringLiteral("/vi/%1/hqdefault.jpg").arg(m_videoId)); }
QString ThumbnailSet::maxResUrl() const { return site::imageUrl(QStringLiteral("/vi/%1/maxresdefault.jpg").arg(m_videoId)); }

QString Thumbnail::toString() const
{
    return QStringLiteral("Thumbnail(url: %1, height: %2, width: %3)").arg(url.toString()).arg(height).arg(width);
}

QString Engagement::toString() const
{
    // An absent count prints as "null", which keeps it apart from a known count of 0.
    const auto count = [](const std::optional<qint64> &value) {
        return value ? QString::number(*value) : QStringLiteral("null");
    };
    return QStringLiteral("Engagement(viewCount: %1, likeCount: %2, dislikeCount: %3)")
        .arg(viewCount)
        .arg(count(likeCount), count(dislikeCount));
}

size_t qHash(const Engagement &engagement, size_t seed)
{
    // has_value() goes in beside the value so that an absent count and a stored -1 feed the hash
    // differently. Equal objects still hash alike, as QHash needs.
    return qHashMulti(seed, engagement.viewCount, engagement.likeCount.value_or(-1), engagement.likeCount.has_value(),
                      engagement.dislikeCount.value_or(-1), engagement.dislikeCount.has_value());
}

} // namespace corvane::videosite
