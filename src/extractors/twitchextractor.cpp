// Twitch clips: one GraphQL request for the clip's title, thumbnail, playback access token and
// renditions; each rendition URL is signed with the token.

#include "extractors/sitehosts.h"
#include "extractors/sitesupport.h"

#include "platform/prefsstore.h"

namespace corvane::extractors {

using namespace site;
using namespace SiteHosts;

namespace {

const QString kClientIdKey = QStringLiteral("extractors.twitchClientId");
const QString kDefaultClientId = QStringLiteral("qd4ztp2wyv8hnf1cs7ea0ruxlb5gm3");

const char *const kQueryLines[] = {
    "query VideoAccessToken_Clip($slug: ID!, $platform: String!) {",
    "  clip(slug: $slug) {",
    "    id",
    "    title",
    "    thumbnailURL(width: 480, height: 272)",
    "    playbackAccessToken(params: {platform: $platform, playerBackend: \"mediaplayer\", playerType: \"clips\"}) {",
    "      signature",
    "      value",
    "    }",
    "    videoQualities {",
    "      frameRate",
    "      quality",
    "      sourceURL",
    "    }",
    "  }",
    "}",
};

QByteArray requestBody(const QString &slug)
{
    std::string query;
    for (const char *line : kQueryLines) {
        if (!query.empty())
            query += '\n';
        query += line;
    }
    Json body = Json::object();
    body["operationName"] = "VideoAccessToken_Clip";
    body["variables"] = Json::object();
    body["variables"]["slug"] = slug.toStdString();
    body["variables"]["platform"] = "web";
    body["query"] = query;
    return QByteArray::fromStdString(body.dump());
}

QCoro::Task<Extraction> twitchSteps(Service *service, QString url)
{
    static const QRegularExpression underChannel =
        pattern(QStringLiteral("%1/[^/]+/clip/([^?/]+)").arg(QRegularExpression::escape(QLatin1String(kTwitchDomain))));
    static const QRegularExpression onClipHost =
        pattern(QStringLiteral("%1/([^?/]+)").arg(QRegularExpression::escape(QLatin1String(kTwitchClipHost))));
    std::optional<QString> slug = firstGroup(underChannel, url);
    if (!slug)
        slug = firstGroup(onClipHost, url);
    if (!slug)
        co_return std::nullopt;

    const QString origin = QStringLiteral("https://") + QLatin1String(kTwitchClipHost);
    SiteRequest request = get(homePage(kTwitchGqlHost) + QStringLiteral("gql"),
                              {{"Client-ID", Service::twitchClientId().toUtf8()},
                               {"Content-Type", "application/json"},
                               {"Origin", origin.toUtf8()},
                               {"Referer", (origin + QLatin1Char('/')).toUtf8()}});
    request.method = "POST";
    request.body = requestBody(*slug);
    auto fetching = fetchJson(service, request);
    const Json reply = co_await fetching;
    const Json *answer = &reply;
    if (reply.is_array())
        answer = reply.empty() ? nullptr : &reply.front();
    const Json *clip = objectOrNull(member(objectOrNull(member(answer, "data")), "clip"));
    if (!clip)
        co_return std::nullopt;
    const QString title = Service::clean(textOr(member(clip, "title"), QString::fromLatin1(Text::kTwitchTitle)));
    const Json *token = member(clip, "playbackAccessToken");
    const std::optional<QString> value = text(member(token, "value"));
    const std::optional<QString> signature = text(member(token, "signature"));
    const Json *qualities = member(clip, "videoQualities");
    if (!isList(qualities) || qualities->empty())
        co_return std::nullopt;

    MediaFormats formats;
    for (const Json &quality : *qualities) {
        QString source = textOr(member(quality, "sourceURL"), QString());
        if (value && signature) {
            source += source.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
            source += QStringLiteral("sig=") + *signature + QStringLiteral("&token=")
                      + uriComponent(*value);
        }
        const QString label = textOr(member(quality, "quality"), QString());
        bool isNumber = false;
        const qint64 height = label.toLongLong(&isNumber);
        formats.append(format(label + QLatin1Char('p'), isNumber ? height : 720, source));
    }
    sortByQuality(formats);
    ExtractionResult found = result(formats.first().text(QStringLiteral("url")), title, title + QStringLiteral(".mp4"),
                                    QStringLiteral("twitch"));
    setThumbnail(found, text(member(clip, "thumbnailURL")));
    setFormats(found, formats, 1);
    co_return found;
}

} // namespace

QString MultiPlatformDownloadService::twitchClientId()
{
    const std::optional<QString> set = platform::PrefsStore::instance().getString(kClientIdKey);
    return set && !set->trimmed().isEmpty() ? set->trimmed() : kDefaultClientId;
}

QCoro::Task<Service::Extraction> MultiPlatformDownloadService::twitch(QString url)
{
    return guarded(QString::fromLatin1(Text::kTwitchPrefix), twitchSteps(this, std::move(url)));
}

} // namespace corvane::extractors
