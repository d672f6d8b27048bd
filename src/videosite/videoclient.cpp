/*
 * Fetches a video's details, streams, related videos and captions through a shared
 * YoutubeHttpClient. For streams, a client profile shapes the player request, the answer names
 * streams and possibly DASH and HLS manifests, and the providers from these sources become one
 * list that is merged across profiles. Coroutines do the downloading, while player, manifest and
 * caption answers are parsed through readOffThread under the client's read stop. Missing optional
 * parts of an answer lead to skipped items or defaults, missing required ones to an exception.
 * Where retry is used it wraps a whole attempt, so a fetch and the reading of its answer fail
 * together.
 */
#include "videosite/videoclient.h"

#include "videosite/errors.h"
#include "videosite/offthread.h"
#include "videosite/xmlinput.h"
#include "videosite/youtubehttpclient.h"

#include "platform/labeltext.h"
#include "platform/logging.h"

#include <pugixml.hpp>

#include <cstring>
#include <limits>
#include <vector>

namespace corvane::videosite {

// ---- Profiles ----

namespace {
// Puts client under context, adds the extra members and pairs the payload with the player URL.
// headers are kept apart, since playerRequest lays them over its own.
YoutubeApiClient profile(Json client, const QString &query, Json extra = Json::object(),
                         QList<std::pair<QString, QString>> headers = {})
{
    Json context = Json::object();
    context["client"] = std::move(client);
    Json payload = Json::object();
    payload["context"] = std::move(context);
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        // context is merged member by member, because assigning it would replace the object that
        // already holds client. For tv(), user and request join client inside context, while
        // contentCheckOk goes to the top level.
        if (it.key() == "context") {
            for (auto inner = it.value().begin(); inner != it.value().end(); ++inner)
                payload["context"][inner.key()] = inner.value();
        } else {
            payload[it.key()] = it.value();
        }
    }
    return YoutubeApiClient{payload, site::webUrl(QStringLiteral("/youtubei/v1/player"), query).toString(QUrl::FullyEncoded), headers};
}

// Gives an object for an empty list too. A key listed twice keeps its last value.
Json orderedObject(std::initializer_list<std::pair<const char *, Json>> members)
{
    Json object = Json::object();
    for (const auto &[key, value] : members)
        object[key] = value;
    return object;
}
} // namespace

// The header list becomes one object, so of two headers with the same name the later one stays.
Json YoutubeApiClient::toJson() const
{
    Json headerObject = Json::object();
    for (const auto &[name, value] : headers)
        headerObject[toStd(name)] = toStd(value);
    return orderedObject({{"payload", payload}, {"apiUrl", toStd(apiUrl)}, {"headers", headerObject}});
}

// Returns an empty text when the payload has no such member, so the log lines of getManifest can
// be written for a profile without a name. playerRequest reads the same value strictly and throws.
QString YoutubeApiClient::clientName() const
{
    const Json *name = GetOrNullMap::getJson(payload, QStringLiteral("context/client/clientName"));
    return name && name->is_string() ? fromStd(name->get<std::string>()) : QString();
}

// playerRequest recognises this profile by its clientName "IOS" and asks for visitor data.
// extractVisitorData then needs the userAgent given here, so neither member can be dropped alone.
YoutubeApiClient YoutubeApiClient::ios()
{
    return profile(orderedObject({{"clientName", "IOS"}, {"clientVersion", "20.10.4"}, {"deviceMake", "Apple"}, {"deviceModel", "iPhone16,2"}, {"userAgent", "com.google.ios.youtube/20.10.4 (iPhone16,2; U; CPU iOS 18_3_2 like Mac OS X;)"}, {"hl", "en"}, {"platform", "MOBILE"}, {"osName", "IOS"}, {"osVersion", "18.1.0.22B83"}, {"timeZone", "UTC"}, {"gl", "US"}, {"utcOffsetMinutes", 0}}),
                   QStringLiteral("key=%1&prettyPrint=false").arg(site::playerKey()));
}

// The profile getManifest starts with when the caller passes no list.
YoutubeApiClient YoutubeApiClient::android()
{
    return profile(orderedObject({{"clientName", "ANDROID"}, {"clientVersion", "20.10.38"}, {"userAgent", "com.google.android.youtube/20.10.38 (Linux; U; Android 11) gzip"}, {"hl", "en"}, {"timeZone", "UTC"}, {"utcOffsetMinutes", 0}, {"osName", "Android"}, {"osVersion", "11"}}),
                   QStringLiteral("prettyPrint=false"));
}

// Has no userAgent, which playerRequest accepts by leaving out the User-Agent header.
YoutubeApiClient YoutubeApiClient::androidVr()
{
    return profile(orderedObject({{"clientName", "ANDROID_VR"}, {"clientVersion", "1.56.21"}, {"deviceModel", "Quest 3"}, {"osVersion", "12"}, {"osName", "Android"}, {"androidSdkVersion", "32"}, {"hl", "en"}, {"timeZone", "UTC"}, {"utcOffsetMinutes", 0}}),
                   QStringLiteral("prettyPrint=false"));
}

YoutubeApiClient YoutubeApiClient::web()
{
    return profile(orderedObject({{"clientName", "WEB"}, {"clientVersion", "2.20250312.04.00"}, {"userAgent", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/15.5 Safari/605.1.15,gzip(gfe)"}, {"hl", "en"}, {"timeZone", "UTC"}, {"utcOffsetMinutes", 0}}),
                   QStringLiteral("prettyPrint=false"));
}

// getManifest falls back to this profile when its default one finds nothing. playerRequest already
// sets all three headers listed here, so these replace its values rather than adding to them.
YoutubeApiClient YoutubeApiClient::tv()
{
    Json client = orderedObject({{"deviceMake", ""}, {"deviceModel", ""}, {"userAgent", "Mozilla/5.0 (ChromiumStylePlatform) Cobalt/Version,gzip(gfe)"}, {"clientName", "TVHTML5"}, {"clientVersion", "7.20251105.10.00"}, {"hl", "en"}, {"timeZone", "UTC"}, {"gl", "US"}, {"utcOffsetMinutes", 0}, {"originalUrl", toStd(site::webUrl(QStringLiteral("/tv")).toString())}, {"theme", "CLASSIC"}, {"platform", "DESKTOP"}, {"clientFormFactor", "UNKNOWN_FORM_FACTOR"}, {"webpSupport", false}, {"configInfo", Json::object()}, {"tvAppInfo", orderedObject({{"appQuality", "TV_APP_QUALITY_FULL_ANIMATION"}})}, {"acceptHeader", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"}});
    Json extra = orderedObject({{"context", orderedObject({{"user", orderedObject({{"lockedSafetyMode", false}})},
                                                           {"request", orderedObject({{"useSsl", true}})}})},
                                {"contentCheckOk", true},
                                {"racyCheckOk", true}});
    return profile(client, QStringLiteral("prettyPrint=false"), extra,
                   {{QStringLiteral("Sec-Fetch-Mode"), QStringLiteral("navigate")},
                    {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                    {QStringLiteral("Origin"), site::webOrigin()}});
}

// ---- Player requests ----

namespace {
// HTTP header names ignore case, so "content-type" replaces "Content-Type" where it stands instead
// of being sent as a second header. A name that is not found is appended.
void setHeader(platform::HttpHeaders &headers, const QString &name, const QString &value)
{
    for (auto &header : headers) {
        if (QString::fromLatin1(header.first).compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value.toUtf8();
            return;
        }
    }
    headers.emplaceBack(name.toLatin1(), value.toUtf8());
}

// For members a request cannot do without: a missing value and one that is not a text both throw a
// StateError that names the key.
QString requiredClientText(const YoutubeApiClient &profile, const char *key)
{
    const Json *value = GetOrNullMap::getJson(profile.payload, QStringLiteral("context/client/") + QLatin1String(key));
    if (!value || !value->is_string())
        throw StateError(QStringLiteral("The profile's %1 is not a text").arg(QLatin1String(key)));
    return fromStd(value->get<std::string>());
}
} // namespace

namespace {
// Holds what can be settled without waiting. needsVisitorData tells getPlayerResponse that one
// value must still be fetched and put into body.
struct PlayerRequest {
    Json body;
    platform::HttpHeaders headers;
    bool needsVisitorData = false;
};

// A plain function that does not suspend, so the raw page pointer and the config pointer into that
// page need to hold only for this call. page may be null; the signature timestamp, the visitor
// header and the cookies are then left out.
PlayerRequest playerRequest(const VideoId &videoId, const YoutubeApiClient &profile, const WatchPage *page)
{
    const Json *agentValue = GetOrNullMap::getJson(profile.payload, QStringLiteral("context/client/userAgent"));
    const std::optional<QString> userAgent = agentValue && agentValue->is_string()
                                                 ? std::optional<QString>(fromStd(agentValue->get<std::string>()))
                                                 : std::nullopt;
    const Json *config = page ? &page->ytCfg() : nullptr;

    PlayerRequest request;
    // Works on a copy of the payload, so that videoId and playbackContext stay out of the profile,
    // which may serve further attempts.
    request.body = profile.payload;
    request.body["videoId"] = toStd(videoId.value());
    if (config && config->contains("STS")) {
        const Json &sts = (*config)["STS"];
        // STS is accepted as a text or a number, and signatureTimestamp is sent as a text in both
        // cases. dump() turns the number 20123 into "20123", but it would put quote marks around a
        // text, hence the branch.
        const std::string stsText = sts.is_string() ? sts.get<std::string>() : sts.dump();
        request.body["playbackContext"] = orderedObject(
            {{"contentPlaybackContext", orderedObject({{"html5Preference", "HTML5_PREF_WANTS"}, {"signatureTimestamp", stsText}})}});
    }
    const QString clientName = requiredClientText(profile, "clientName");
    const QString clientVersion = requiredClientText(profile, "clientVersion");
    request.needsVisitorData = clientName == QLatin1String("IOS");

    platform::HttpHeaders &headers = request.headers;
    if (userAgent)
        headers.emplaceBack("User-Agent", userAgent->toUtf8());
    headers.emplaceBack("X-Youtube-Client-Name", clientName.toUtf8());
    headers.emplaceBack("X-Youtube-Client-Version", clientVersion.toUtf8());
    if (config) {
        // Once a page is given its visitor data is required: a page without it fails the request
        // here, before anything is sent.
        const auto visitor = GetOrNullMap::getJsonString(*config, QStringLiteral("INNERTUBE_CONTEXT/client/visitorData"));
        if (!visitor)
            throw StateError(QStringLiteral("The configuration object has no visitor data"));
        headers.emplaceBack("X-Goog-Visitor-Id", visitor->toUtf8());
    }
    headers.emplaceBack("Origin", site::webOrigin().toUtf8());
    headers.emplaceBack("Sec-Fetch-Mode", "navigate");
    headers.emplaceBack("Content-Type", "application/json");
    if (page)
        headers.emplaceBack("Cookie", page->cookieString().toUtf8());
    // Applied last, so the profile's own headers win over the ones set above.
    for (const auto &[name, value] : profile.headers)
        setHeader(headers, name, value);
    return request;
}
} // namespace

// videoId and profile are references that are read again after a suspension, so the caller must
// keep both alive until the task ends. getStreams does so by holding them by value in its own
// frame. page may be null.
QCoro::Task<PlayerResponse> VideoController::getPlayerResponse(const VideoId &videoId, const YoutubeApiClient &profile,
                                                               std::shared_ptr<const WatchPage> page)
{
    PlayerRequest request = playerRequest(videoId, profile, page.get());
    if (request.needsVisitorData) {
        const QString visitorData = co_await extractVisitorData(profile);
        // Last member of the client object.
        request.body["context"]["client"]["visitorData"] = toStd(visitorData);
    }
    const QString text = co_await m_client->postString(QUrl(profile.apiUrl), request.body, request.headers);
    const platform::ReadStop stop = m_client->readStop();
    // The lambda holds its own copies of text and stop, so the worker reads nothing from this
    // coroutine's frame.
    QCoro::Task<PlayerResponse> reading = readOffThread(stop, m_client->closeToken(), [text, stop] { return PlayerResponse::parse(text, stop); });
    PlayerResponse parsed = co_await reading;
    co_return parsed;
}

// Gives the visitor data from m_visitorData, or fetches it and stores it there. The member is set
// after the last check, so a failed call leaves it empty and the next call tries again.
QCoro::Task<QString> VideoController::extractVisitorData(const YoutubeApiClient &profile)
{
    // Copies: a coroutine's co_return of a member would move it out.
    if (m_visitorData) {
        const QString known = *m_visitorData;
        co_return known;
    }
    // A profile without a userAgent throws here, before a request is sent.
    const QString userAgent = requiredClientText(profile, "userAgent");
    platform::HttpHeaders headers;
    headers.emplaceBack(QByteArray("User-Agent"), userAgent.toUtf8());
    headers.emplaceBack(QByteArray("Content-Type"), QByteArray("application/json"));
    QString text = co_await m_client->getString(site::webUrl(QStringLiteral("/sw.js_data")), headers, kMaxJsonBytes);
    // This prefix keeps the answer from running as a script. Its four characters are not JSON and
    // must be removed before decoding; an answer without them is left as it is.
    if (text.startsWith(QLatin1String(")]}'")))
        text = text.mid(4);
    const platform::ReadStop stop = m_client->readStop();
    QCoro::Task<Json> reading = readOffThread(stop, m_client->closeToken(), [text, stop] { return decodeJson(text, stop); });
    const Json data = co_await reading;
    // value points into data at every step, so data must stay alive and unchanged until the text
    // has been copied out below.
    const Json *value = &data;
    static constexpr size_t kPath[] = {0, 2, 0, 0, 13};
    for (const size_t index : kPath) {
        // Type and length are both tested before indexing, since operator[] on a const array does
        // not check its bounds. The last index, 13, needs an array of at least 14 elements.
        if (!value->is_array() || index >= value->size())
            throw StateError(QStringLiteral("The visitor-data document has another shape"));
        value = &(*value)[index];
    }
    if (!value->is_string())
        throw StateError(QStringLiteral("The visitor data is not a text"));
    const QString visitorData = fromStd(value->get<std::string>());
    m_visitorData = visitorData;
    co_return visitorData;
}

// Both kinds are fetched under the manifests' own size limit and read whole (the DASH streams too)
// on a worker, under the client's read stop.
QCoro::Task<DashManifest> ManifestController::getDashManifest(const QString &url)
{
    const QString xml = co_await m_client->getString(QUrl(url), {}, kMaxManifestBytes);
    const platform::ReadStop stop = m_client->readStop();
    QCoro::Task<DashManifest> reading = readOffThread(stop, m_client->closeToken(), [xml, stop] {
        DashManifest manifest = DashManifest::parse(xml, stop);
        manifest.streams();
        return manifest;
    });
    DashManifest manifest = co_await reading;
    co_return manifest;
}

QCoro::Task<HlsManifest> ManifestController::getHlsManifest(const QString &url)
{
    const QString text = co_await m_client->getString(QUrl(url), {}, kMaxManifestBytes);
    const platform::ReadStop stop = m_client->readStop();
    QCoro::Task<HlsManifest> reading = readOffThread(stop, m_client->closeToken(), [text, stop] { return HlsManifest::parse(text, stop); });
    HlsManifest manifest = co_await reading;
    co_return manifest;
}

// ---- Stream manifests ----

namespace {
void logManifestAttempt(const VideoId &videoId, const QString &clientName)
{
    qCDebug(lcVideoSiteStreams).noquote() << "Getting stream manifest for video" << videoId.value() << "with client:" << clientName;
}

// The failure text may contain URLs, so it passes through redactUrlsInText before it reaches the
// log.
void logManifestFailure(const VideoId &videoId, const QString &clientName, const std::exception_ptr &failure)
{
    qCWarning(lcVideoSiteStreams).noquote() << "Failed to get stream manifest for video" << videoId.value() << "with client:"
                                            << clientName << ". Reason:" << platform::redactUrlsInText(failureLogLine(failure));
}
} // namespace

// Asks the profiles in turn and merges what they give. A failing profile is logged and does not
// stop the others, and the call succeeds if at least one stream was found. Without ytClients it
// starts with android() and, if that finds nothing, calls itself with tv(); the explicit list
// passed there keeps the second run from falling back again.
QCoro::Task<StreamManifest> StreamClient::getManifest(std::variant<VideoId, QString> videoIdOrUrl,
                                                      std::optional<QList<YoutubeApiClient>> ytClients, bool once)
{
    const VideoId videoId = VideoId::fromString(videoIdOrUrl);
    QList<YoutubeApiClient> profiles;
    if (ytClients)
        profiles = *ytClients;
    else
        profiles.append(YoutubeApiClient::android());
    QList<StreamInfo> found;
    std::exception_ptr lastFailure;
    for (const YoutubeApiClient &profile : profiles) {
        const QString clientName = profile.clientName();
        logManifestAttempt(videoId, clientName);
        std::exception_ptr failure;
        try {
            // A lambda coroutine reads its captures from the closure, not from its own frame.
            // attempt is therefore a named local that outlives the awaited task; a temporary
            // closure would leave the captures dangling after the first suspension.
            const std::function<QCoro::Task<QList<StreamInfo>>()> attempt = [this, videoId, profile, once]() -> QCoro::Task<QList<StreamInfo>> {
                const QList<StreamInfo> list = co_await getStreams(videoId, profile, once);
                // An empty list is turned into a failure, so that it is logged with a reason and
                // list.first() below has an element.
                if (list.isEmpty())
                    throw VideoUnavailableException(QStringLiteral("Video \"%1\" does not contain any playable streams.").arg(videoId.value()));
                // One HEAD request stands for the whole list: status 403 on the first stream
                // rejects all of them, while other statuses pass this check.
                const platform::HttpResponse probe = co_await m_client->head(list.first().url);
                if (probe.status == 403)
                    throw SorvexException(QStringLiteral("Video %1 returned 403 (stream: %2)").arg(videoId.value()).arg(list.first().tag));
                co_return list;
            };
            // With once the attempt is called directly, so its first failure is final for this
            // profile.
            QCoro::Task<QList<StreamInfo>> retried = once ? attempt() : retry<QList<StreamInfo>>(m_client, attempt);
            const QList<StreamInfo> streams = co_await retried;
            for (const StreamInfo &stream : streams) {
                // found grows during the loop, so repeats within one answer are dropped as well as
                // repeats across profiles. The first stream seen is the one kept, which gives
                // earlier profiles precedence.
                const bool known = std::any_of(found.cbegin(), found.cend(), [&](const StreamInfo &other) { return other.sameStream(stream); });
                if (!known)
                    found.append(stream);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            logManifestFailure(videoId, clientName, failure);
            // Kept as an exception_ptr, so the last failure can be rethrown with its own type
            // after the loop.
            lastFailure = failure;
        }
    }
    if (found.isEmpty()) {
        if (!ytClients) {
            QList<YoutubeApiClient> fallback;
            fallback.append(YoutubeApiClient::tv());
            auto awaited = co_await getManifest(videoId, fallback);
            co_return awaited;
        }
        if (lastFailure)
            std::rethrow_exception(lastFailure);
        // Reached when the caller passed an empty profile list, since a profile that was tried
        // leaves either streams or a failure behind.
        throw VideoUnavailableException(QStringLiteral("Video \"%1\" has no available streams").arg(videoId.value()));
    }
    co_return StreamManifest(found);
}

// Runs one attempt with one profile: watch page, player answer, then up to two manifests. The
// parameters are taken by value because this coroutine suspends many times and goes on reading
// them.
QCoro::Task<QList<StreamInfo>> StreamClient::getStreams(VideoId videoId, YoutubeApiClient profile, bool once)
{
    const std::shared_ptr<const WatchPage> page = co_await WatchPage::get(m_client, videoId.value(), once);
    const PlayerResponse player = co_await m_controller.getPlayerResponse(videoId, profile, page);
    // The checks go from the specific reason to the general one. A preview id or a reason
    // containing "payment" is reported as a purchase, and what is left as unplayable with the
    // player's own text; testing isVideoPlayable first would hide the purchase cases behind the
    // general error.
    const auto preview = player.previewVideoId();
    if (preview && !preview->trimmed().isEmpty())
        throw VideoRequiresPurchaseException::preview(videoId.value(), VideoId(*preview).value());
    const auto error = player.videoPlayabilityError();
    if (error && error->contains(QLatin1String("payment")))
        throw VideoRequiresPurchaseException(videoId.value());
    if (!player.isVideoPlayable())
        throw VideoUnplayableException::unplayable(videoId.value(), error.value_or(QString()));

    // The player's own streams come first, then DASH, then HLS. This order decides which stream
    // getManifest probes and which of two equal ones it keeps. A manifest that cannot be fetched
    // or parsed fails the whole attempt, including the streams already collected.
    QList<StreamInfo> streams = co_await parseStreamInfo(videoId, player.streams());
    const auto dash = player.dashManifestUrl();
    if (dash && !dash->trimmed().isEmpty()) {
        const DashManifest manifest = co_await m_controller.getDashManifest(*dash);
        streams += co_await parseStreamInfo(videoId, manifest.streams());
    }
    const auto hls = player.hlsManifestUrl();
    if (hls && !hls->trimmed().isEmpty()) {
        const HlsManifest manifest = co_await m_controller.getHlsManifest(*hls);
        streams += co_await parseStreamInfo(videoId, manifest.streams());
    }
    co_return streams;
}

namespace {
// Turns one description into a StreamInfo and chooses its kind: HLS by the provider's flags, the
// other sources by which codecs they name. length is at least 1, as parseStreamInfo has checked.
// An unsupported container name throws from parse, and parseStreamInfo does not catch it, so it
// ends the whole listing.
StreamInfo buildStream(const VideoId &videoId, const StreamInfoProvider &provider, qint64 tag, const QUrl &url, qint64 length)
{
    StreamInfo stream;
    stream.videoId = videoId;
    stream.tag = tag;
    stream.url = url;
    stream.container = StreamContainer::parse(provider.container());
    stream.size = FileSize{length};
    // A description without a bit rate (every DASH one) gets 0 rather than failing the attempt.
    stream.bitrate = Bitrate{provider.bitrate().value_or(0)};
    stream.codec = provider.codec();

    // Fills the members shared by the kinds with video. A label of "1080p60" gives high1080, from
    // which qualityLabel becomes "1080p"; the frame rate is held in framerate alone.
    const auto fillVideo = [&] {
        stream.framerate = Framerate{provider.framerate().value_or(24)};
        stream.videoQuality = VideoQualityUtil::fromLabel(provider.qualityLabel());
        const auto width = provider.videoWidth();
        const auto height = provider.videoHeight();
        // Width and height must both be known. If either is missing, "720p" yields 1280x720 and an
        // unrecognised label yields -1 by -1.
        stream.videoResolution = width && height ? VideoResolution{*width, *height}
                                                 : VideoQualityUtil::standardResolution(stream.videoQuality);
        stream.qualityLabel = VideoQualityUtil::labelText(stream.videoQuality);
    };
    const auto audioCodec = provider.audioCodec();
    const auto videoCodec = provider.videoCodec();
    // A codec of blanks counts as none, so an empty text in a description does not decide the
    // kind.
    const bool usableVideo = videoCodec && !videoCodec->trimmed().isEmpty();
    const bool usableAudio = audioCodec && !audioCodec->trimmed().isEmpty();
    const StreamSource source = provider.source();
    // HLS is classified by flags, so a variant that names no codec can still be placed. audioOnly
    // is tested before videoOnly, and a variant with neither flag is taken as muxed.
    if (source == StreamSource::hls && !provider.audioOnly()) {
        fillVideo();
        // A variant that names no codec keeps the empty text rather than failing the attempt.
        stream.videoCodec = videoCodec.value_or(QString());
        if (!provider.videoOnly()) {
            stream.kind = StreamInfo::Kind::HlsMuxed;
            stream.audioCodec = audioCodec.value_or(QString());
        } else {
            stream.kind = StreamInfo::Kind::HlsVideo;
            stream.audioItag = provider.audioItag();
        }
    } else if (source == StreamSource::hls) {
        stream.kind = StreamInfo::Kind::HlsAudio;
        stream.audioCodec = QString();
        stream.qualityLabel = QString();
    } else if (usableVideo && usableAudio && source != StreamSource::adaptive) {
        // Adaptive sources do not get here even with both codecs set; if they name a video codec
        // they become VideoOnly in the next branch.
        stream.kind = StreamInfo::Kind::Muxed;
        stream.audioCodec = *audioCodec;
        stream.videoCodec = *videoCodec;
        fillVideo();
    } else if (usableVideo) {
        stream.kind = StreamInfo::Kind::VideoOnly;
        stream.videoCodec = *videoCodec;
        fillVideo();
        stream.fragments = provider.fragments().value_or(QList<Fragment>());
    } else if (!usableAudio) {
        // Both codecs are missing or blank, so no kind fits. This ends the whole listing, unlike
        // an unusable URL, which skips one stream.
        throw SorvexException(QStringLiteral("Could not extract stream codec"));
    } else {
        stream.kind = StreamInfo::Kind::AudioOnly;
        stream.audioCodec = *audioCodec;
        stream.fragments = provider.fragments().value_or(QList<Fragment>());
        // The provider's label is kept as it stands, since fillVideo is not run for audio.
        stream.qualityLabel = provider.qualityLabel();
        stream.audioTrack = provider.audioTrack();
    }
    return stream;
}

// The provider's URL, or none when it cannot be read or parsed (the stream is then skipped).
std::optional<QUrl> streamUrl(const StreamInfoProvider &provider)
{
    // A Defect from provider.url() counts as no URL, while other exceptions pass through. A text
    // such as "/videoplayback?id=1" is valid to QUrl as a relative reference, so the scheme has to
    // be tested as well.
    try {
        const QUrl url(provider.url(), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            return url;
    } catch (const Defect &) {
    }
    return std::nullopt;
}
} // namespace

// Builds a stream from each provider that has a usable URL and a size. The parameters are taken by
// value, since the loop can suspend in getContentLength and the frame must own what it goes on
// reading.
QCoro::Task<QList<StreamInfo>> StreamClient::parseStreamInfo(VideoId videoId, QList<std::shared_ptr<StreamInfoProvider>> providers)
{
    QList<StreamInfo> out;
    for (const auto &provider : providers) {
        // Read outside the try block of streamUrl, so a provider whose tag cannot be read fails
        // the listing instead of being skipped.
        const qint64 tag = provider->tag();
        const std::optional<QUrl> url = streamUrl(*provider);
        if (!url)
            continue;
        // The request for a missing length is awaited inside the loop, so such lookups run one
        // after another and the order of the streams is kept.
        std::optional<qint64> length = provider->contentLength();
        if (!length)
            length = co_await m_client->getContentLength(*url);
        // A length that is still missing counts as 0 and the stream is dropped. This test also
        // guarantees that *length below holds a value.
        if (length.value_or(0) < 1)
            continue;
        out.append(buildStream(videoId, *provider, tag, *url, *length));
    }
    co_return out;
}

// ---- Videos ----

QString Video::url() const { return site::webUrl(QStringLiteral("/watch"), QStringLiteral("v=") + id.value()).toString(); }

QString Video::toString() const
{
    const auto date = [](const std::optional<QDateTime> &value) { return value ? value->toString(Qt::ISODate) : QStringLiteral("null"); };
    // arg() fills the lowest-numbered places that are still free, so the first call takes %1 to %9
    // and the second %10 to %15. A new field must keep the numbers and the order of the arguments
    // in step.
    return QStringLiteral("Video(id: %1, title: %2, author: %3, channelId: %4, uploadDate: %5, uploadDateRaw: %6, publishDate: %7, "
                          "description: %8, duration: %9, thumbnails: %10, keywords: [%11], engagement: %12, isLive: %13, "
                          "musicData: %14 entries, watchPage: %15)")
        .arg(id.value(), title, author, channelId.value(), date(uploadDate), uploadDateRaw.value_or(QStringLiteral("null")),
             date(publishDate), description, duration ? QString::number(duration->count()) + u's' : QStringLiteral("null"))
        .arg(thumbnails.toString(), keywords.join(QStringLiteral(", ")), engagement.toString(),
             isLive ? QStringLiteral("true") : QStringLiteral("false"), QString::number(musicData.size()),
             watchPage ? QStringLiteral("WatchPage") : QStringLiteral("null"));
}

namespace {
// Combines the player answer with data from the page around it. The page itself is stored in the
// result, so RelatedVideosClient::get can use it without another fetch.
Video videoFromPage(const VideoId &videoId, const std::shared_ptr<const WatchPage> &page)
{
    const PlayerResponse &player = page->playerResponse();
    // Fallback for a date that the player answer lacks, read from the content attribute of a meta
    // element. A missing element gives nullopt, and the date stays unset.
    const auto metaDate = [&](const char *selector) -> std::optional<QDateTime> {
        const auto element = page->root()->selectFirst(QString::fromLatin1(selector));
        return element ? StringUtility2::tryParseDateTime(element->attribute(QStringLiteral("content"))) : std::nullopt;
    };
    std::optional<QDateTime> uploadDate = player.videoUploadDate();
    if (!uploadDate)
        uploadDate = metaDate("meta[itemprop=uploadDate]");
    std::optional<QDateTime> publishDate = player.videoPublishDate();
    if (!publishDate)
        publishDate = metaDate("meta[itemprop=datePublished]");
    // A page without music data gives an empty list in the result rather than an error.
    const std::optional<QList<MusicRecord>> music = page->initialData().getMusicData();
    return Video{
        .id = videoId,
        .title = player.videoTitle(),
        .author = player.videoAuthor(),
        .channelId = ChannelId(player.videoChannelId()),
        .uploadDate = uploadDate,
        .uploadDateRaw = player.videoUploadDateRaw(),
        .publishDate = publishDate,
        .description = player.videoDescription(),
        .duration = player.videoDuration(),
        .thumbnails = ThumbnailSet(videoId.value()),
        .keywords = player.videoKeywords(),
        .engagement = Engagement{player.videoViewCount(), page->videoLikeCount(), page->videoDislikeCount()},
        .isLive = player.isLive(),
        .musicData = music.value_or(QList<MusicRecord>()),
        .watchPage = page,
    };
}
} // namespace

QCoro::Task<Video> VideoClient::get(std::variant<VideoId, QString> videoIdOrUrl)
{
    const VideoId videoId = VideoId::fromString(videoIdOrUrl);
    const std::shared_ptr<const WatchPage> page = co_await WatchPage::get(m_client, videoId.value());
    co_return videoFromPage(videoId, page);
}

// ---- Related videos ----

QCoro::Task<std::optional<RelatedVideosList>> VideoClient::getRelatedVideos(Video video)
{
    // get() returns nullopt when the page carries no related items, and that result is tried up to
    // three times with no pause here. If the video brings no page, each run asks for the page
    // again. An exception ends the loop at once.
    for (int run = 0; run < 3; ++run) {
        const std::optional<RelatedVideosClient> related = co_await RelatedVideosClient::get(m_client, video);
        if (related)
            co_return related->relatedVideos();
    }
    co_return std::nullopt;
}

// Uses the page the video already carries and fetches one only if it has none. nullopt means that
// the page has no list of related items; a failed fetch throws instead.
QCoro::Task<std::optional<RelatedVideosClient>> RelatedVideosClient::get(YoutubeHttpClient *client, Video video)
{
    std::shared_ptr<const WatchPage> page = video.watchPage;
    if (!page) {
        const QString id = video.id.value();
        // Not a coroutine itself: it returns the task of WatchPage::get. Its captures are copies,
        // so retry can call it several times.
        const std::function<QCoro::Task<std::shared_ptr<const WatchPage>>()> attempt = [client, id] { return WatchPage::get(client, id); };
        QCoro::Task<std::shared_ptr<const WatchPage>> retried = retry<std::shared_ptr<const WatchPage>>(client, attempt);
        page = co_await retried;
    }
    const auto items = getRelatedVideosContent(page->initialDataJson());
    if (!items)
        co_return std::nullopt;
    co_return RelatedVideosClient(*items);
}

// Follows object members down to the results list and copies it out. secondaryResults is listed
// twice because one object of that name sits inside another.
std::optional<Json> RelatedVideosClient::getRelatedVideosContent(const Json &initialData)
{
    const Json *step = &initialData;
    for (const char *key : {"contents", "twoColumnWatchNextResults", "secondaryResults", "secondaryResults"}) {
        // contains must come before operator[], since looking up a missing key in a const Json is
        // undefined behaviour.
        if (!step->is_object() || !step->contains(key) || !(*step)[key].is_object())
            return std::nullopt;
        step = &(*step)[key];
    }
    if (!step->contains("results"))
        return std::nullopt;
    const Json &results = (*step)["results"];
    // In a list of two whose second element is an itemSectionRenderer, the items sit inside that
    // section: [x, {itemSectionRenderer: {contents: [a, b]}}] gives [a, b]. A list of another
    // shape is returned as it is.
    if (results.is_array() && results.size() == 2) {
        const Json *inner = GetOrNullMap::getJson(results[1], QStringLiteral("itemSectionRenderer/contents"));
        if (results[1].is_object() && results[1].contains("itemSectionRenderer") && results[1]["itemSectionRenderer"].is_object()
            && inner && inner->is_array())
            return *inner;
    }
    if (results.is_array())
        return results;
    return std::nullopt;
}

// Items of another kind and items the parsers turn down are left out, and the order is kept. An
// exception from a parser ends the whole list, not just the item.
QList<Video> RelatedVideosClient::relatedVideos() const
{
    QList<Video> videos;
    for (const Json &item : m_items) {
        std::optional<Video> video;
        if (item.is_object() && item.contains("compactVideoRenderer"))
            video = parseCompactVideo(item["compactVideoRenderer"]);
        else if (item.is_object() && item.contains("lockupViewModel"))
            video = parseLockupView(item["lockupViewModel"]);
        if (video)
            videos.append(*video);
    }
    return videos;
}

namespace {
// Gives the text at a slash-separated path, in which a number picks an array element, as in
// "0/text". A value of another type counts as missing and is not converted.
std::optional<QString> textAt(const Json &object, const QString &path)
{
    const Json *value = GetOrNullMap::getJson(object, path);
    return value && value->is_string() ? std::optional<QString>(fromStd(value->get<std::string>())) : std::nullopt;
}

// What is left after stripNonDigits must parse as a 64-bit number. An empty or too large remainder
// throws a FormatError instead of passing on the 0 that toLongLong returns.
qint64 digitsAsInteger(const QString &text)
{
    bool ok = false;
    const qint64 value = StringUtility::stripNonDigits(text).toLongLong(&ok);
    if (!ok)
        throw FormatError(QStringLiteral("Invalid number: %1").arg(text));
    return value;
}
} // namespace

// Strict: a renderer that lacks one of the texts read here gives nullopt, and relatedVideos leaves
// it out. A view count without a readable number throws instead.
std::optional<Video> RelatedVideosClient::parseCompactVideo(const Json &renderer)
{
    const auto id = textAt(renderer, QStringLiteral("videoId"));
    const auto title = textAt(renderer, QStringLiteral("title/simpleText"));
    const Json *runs = GetOrNullMap::getJson(renderer, QStringLiteral("longBylineText/runs"));
    // Exactly one byline run is accepted, because author and channel are both taken from element
    // 0.
    if (!id || !title || !runs || !runs->is_array() || runs->size() != 1)
        return std::nullopt;
    const auto author = textAt(*runs, QStringLiteral("0/text"));
    const auto channel = textAt(*runs, QStringLiteral("0/navigationEndpoint/browseEndpoint/browseId"));
    const auto published = textAt(renderer, QStringLiteral("publishedTimeText/simpleText"));
    const auto length = textAt(renderer, QStringLiteral("lengthText/simpleText"));
    const auto views = textAt(renderer, QStringLiteral("viewCountText/simpleText"));
    if (!author || !channel || !published || !length || !views)
        return std::nullopt;
    const VideoId videoId(*id);
    // One text serves both dates: uploadDate and publishDate get the same value, and the raw text
    // is kept beside them.
    const auto date = StringUtility2::toDateTime(published);
    return Video{.id = videoId, .title = platform::LabelText::clean(*title), .author = platform::LabelText::clean(*author), .channelId = ChannelId(*channel), .uploadDate = date, .uploadDateRaw = published, .publishDate = date, .description = {}, .duration = StringUtility::toDuration(*length), .thumbnails = ThumbnailSet(videoId.value()), .keywords = {}, .engagement = Engagement{digitsAsInteger(*views), {}, {}}, .isLive = false, .musicData = {}, .watchPage = nullptr};
}

// Looser than parseCompactVideo: id, title and channel are required, while a missing author
// becomes an empty text and a missing view count becomes 0.
std::optional<Video> RelatedVideosClient::parseLockupView(const Json &lockup)
{
    const auto text = [&](const char *path) { return GetOrNullMap::getJsonString(lockup, QString::fromLatin1(path)); };
    const auto id = text("rendererContext/commandContext/onTap/innertubeCommand/watchEndpoint/videoId");
    const auto title = text("metadata/lockupMetadataViewModel/title/content");
    const auto channel = text("metadata/lockupMetadataViewModel/image/decoratedAvatarViewModel/rendererContext/commandContext/onTap/innertubeCommand/browseEndpoint/browseId");
    const auto badge = text("contentImage/thumbnailViewModel/overlays/0/thumbnailOverlayBadgeViewModel/thumbnailBadges/0/thumbnailBadgeViewModel/text");
    const auto published = text("metadata/lockupMetadataViewModel/metadata/contentMetadataViewModel/metadataRows/1/metadataParts/1/text/content");
    const auto views = text("metadata/lockupMetadataViewModel/metadata/contentMetadataViewModel/metadataRows/1/metadataParts/0/text/content");
    const auto author = text("metadata/lockupMetadataViewModel/metadata/contentMetadataViewModel/metadataRows/0/metadataParts/0/text/content");
    if (!id || !title || !channel)
        return std::nullopt;
    const VideoId videoId(*id);
    const auto date = StringUtility2::toDateTime(published);
    // An empty optional does not equal "LIVE", so a missing badge means not live. The same badge
    // otherwise holds the length, which is why the duration below is read from it only when the
    // video is not live.
    const bool live = badge == QStringLiteral("LIVE");
    return Video{.id = videoId, .title = platform::LabelText::clean(*title), .author = platform::LabelText::clean(author.value_or(QString())), .channelId = ChannelId(*channel), .uploadDate = date, .uploadDateRaw = published, .publishDate = date, .description = {}, .duration = badge && !live ? StringUtility::toDuration(*badge) : std::nullopt, .thumbnails = ThumbnailSet(videoId.value()), .keywords = {}, .engagement = Engagement{digitsAsInteger(views.value_or(QStringLiteral("0"))), {}, {}}, .isLive = live, .musicData = {}, .watchPage = nullptr};
}

// ---- Captions ----

const QList<ClosedCaptionFormat> &ClosedCaptionFormat::all()
{
    // Built once, on first use. The order here is the order in which manifestFromAnswer lists the
    // formats of a track.
    static const QList<ClosedCaptionFormat> formats{{QStringLiteral("srv1")}, {QStringLiteral("srv2")}, {QStringLiteral("srv3")}, {QStringLiteral("ttml")}, {QStringLiteral("vtt")}};
    return formats;
}

Json ClosedCaptionTrackInfo::toJson() const
{
    return orderedObject({{"url", toStd(url.toString(QUrl::FullyEncoded))},
                          {"language", orderedObject({{"code", toStd(language.code)}, {"name", toStd(language.name)}})},
                          {"isAutoGenerated", isAutoGenerated},
                          {"format", orderedObject({{"formatCode", toStd(format.formatCode)}})}});
}

QList<ClosedCaptionTrackInfo> ClosedCaptionManifest::getByLanguage(const QString &language) const
{
    const QString wanted = language.toLower();
    QList<ClosedCaptionTrackInfo> out;
    for (const ClosedCaptionTrackInfo &track : tracks) {
        if (!track.isAutoGenerated && (track.language.code.toLower() == wanted || track.language.name.toLower() == wanted))
            out.append(track);
    }
    return out;
}

QString ClosedCaption::toString() const
{
    // offset counts microseconds. 3,723,500,000 gives 1 hour, 62 % 60 = 2 minutes and 3.5 seconds,
    // printed as 1:02:03.500000. The width of 9 covers two digits, the point and six decimals, so
    // the seconds keep their leading zero.
    const qint64 us = offset.count();
    const qint64 hours = us / 3600000000LL;
    const qint64 minutes = (us / 60000000LL) % 60;
    const double seconds = double(us % 60000000LL) / 1e6;
    return QStringLiteral("Text(%1:%2:%3): %4")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 9, 'f', 6, QLatin1Char('0'))
        .arg(text);
}

Json ClosedCaption::toJson() const
{
    Json list = Json::array();
    for (const ClosedCaptionPart &part : parts)
        list.push_back(part.toJson());
    // The times go out as plain counts, offset in the microseconds that toString divides, and not
    // as formatted text.
    return orderedObject({{"text", toStd(text)}, {"offset", offset.count()}, {"duration", duration.count()}, {"parts", list}});
}

Json ClosedCaptionTrack::toJson() const
{
    Json list = Json::array();
    for (const ClosedCaption &caption : captions)
        list.push_back(caption.toJson());
    return orderedObject({{"captions", list}});
}

namespace {
// Describes a client of its own instead of using YoutubeApiClient::android(), and also carries
// androidSdkVersion. A change to one of the two does not reach the other.
QByteArray captionRequestBody(const VideoId &videoId)
{
    Json client = orderedObject({{"clientName", "ANDROID"}, {"clientVersion", "20.10.38"}, {"androidSdkVersion", 30}, {"userAgent", "com.google.android.youtube/20.10.38 (Linux; U; Android 11) gzip"}, {"hl", "en"}, {"timeZone", "UTC"}, {"utcOffsetMinutes", 0}, {"osName", "Android"}, {"osVersion", "11"}});
    return encodeJson(orderedObject({{"context", orderedObject({{"client", client}})}, {"videoId", toStd(videoId.value())}})).toUtf8();
}

// fmt names the caption format. manifestFromAnswer uses this to make one URL per format, and get()
// to ask for the format that parseTrack reads.
QUrl withFormat(const QUrl &url, const QString &formatCode)
{
    return UriUtils::replaceQueryParameters(url, {{QStringLiteral("fmt"), formatCode}});
}

// Runs on a worker and uses nothing but its arguments. A status other than 200 throws a
// TransientFailureException that carries the status, while an answer without a track list gives an
// empty manifest, so a video without captions is not an error.
ClosedCaptionManifest manifestFromAnswer(const VideoId &videoId, const platform::HttpResponse &response,
                                         const platform::ReadStop &stop)
{
    if (response.status != 200)
        throw TransientFailureException(QStringLiteral("Failed to get caption tracks for video %1: HTTP %2").arg(videoId.value()).arg(response.status));
    const Json root = decodeJson(YoutubeHttpClient::decodeBody(response), stop);
    if (!root.is_object())
        throw FormatError(QStringLiteral("The caption answer is not a JSON object"));
    ClosedCaptionManifest manifest;
    const Json *tracks = GetOrNullMap::getJson(root, QStringLiteral("captions/playerCaptionsTracklistRenderer/captionTracks"));
    if (!tracks || !tracks->is_array())
        return manifest;
    for (const Json &track : *tracks) {
        const auto baseUrl = textAt(track, QStringLiteral("baseUrl"));
        const auto code = textAt(track, QStringLiteral("languageCode"));
        if (!baseUrl || !code)
            continue;
        const QString name = textAt(track, QStringLiteral("name/runs/0/text")).value_or(QString());
        const auto vssId = textAt(track, QStringLiteral("vssId"));
        const bool automatic = vssId && vssId->toLower().startsWith(QLatin1String("a."));
        // Each track becomes one entry per format, alike except for the format and the fmt in the
        // URL, so two different tracks give ten entries.
        for (const ClosedCaptionFormat &format : ClosedCaptionFormat::all()) {
            const ClosedCaptionTrackInfo info{withFormat(QUrl(*baseUrl), format.formatCode), Language{*code, name}, automatic, format};
            // An entry equal to an earlier one, as when the answer lists a track twice, is added
            // once.
            if (!manifest.tracks.contains(info))
                manifest.tracks.append(info);
        }
    }
    return manifest;
}
} // namespace

QCoro::Task<ClosedCaptionManifest> ClosedCaptionClient::getManifest(std::variant<VideoId, QString> videoIdOrUrl)
{
    const VideoId videoId = VideoId::fromString(videoIdOrUrl);
    const QUrl url = site::webUrl(QStringLiteral("/youtubei/v1/player"), QStringLiteral("prettyPrint=false"));
    const platform::HttpResponse response = co_await m_client->post(url, captionRequestBody(videoId), {}, kMaxJsonBytes);
    const platform::ReadStop stop = m_client->readStop();
    // The whole response is captured by value, because manifestFromAnswer looks at the status as
    // well as the body on the worker.
    QCoro::Task<ClosedCaptionManifest> reading = readOffThread(stop, m_client->closeToken(), [videoId, response, stop] { return manifestFromAnswer(videoId, response, stop); });
    ClosedCaptionManifest manifest = co_await reading;
    co_return manifest;
}

namespace {

// One walk over a caption track: each text belongs to the innermost cue (p) around it, and to the
// innermost part (s) of that cue, so a cue's text is its own and is read once, however cues nest.
// A cue nested past kMaxCueNesting others is read as part of the one around it.
class CaptionCues {
public:
    // The nodes are handles into the document that was read, so a Cue must not be used after that
    // document is gone. parseTrack reads the time attributes through them.
    struct Cue {
        pugi::xml_node node;
        QString text;
        QList<std::pair<pugi::xml_node, QString>> parts;
    };

    // Walks the tree depth first in a loop rather than by recursion, so a deeply nested document
    // does not use up the call stack. A node is entered before its children and left after them,
    // and the cues come out in the order in which they open.
    static std::vector<Cue> read(const pugi::xml_document &document)
    {
        CaptionCues reader;
        for (pugi::xml_node node = document.first_child(); node;) {
            reader.enter(node);
            if (const pugi::xml_node child = node.first_child()) {
                node = child;
                continue;
            }
            // Climbs until a node has a next sibling, leaving each node on the way. Arriving at
            // the document itself sets node to null, which ends the outer loop as well.
            while (node && !node.next_sibling()) {
                reader.leave(node);
                node = node.parent();
                if (node == document)
                    node = pugi::xml_node();
            }
            if (node) {
                // The node is left before moving sideways, so a cue that ends here is closed
                // before the text of its sibling is read.
                reader.leave(node);
                node = node.next_sibling();
            }
        }
        // m_cues is a member and not a local, so a plain return would copy it.
        return std::move(reader.m_cues);
    }

private:
    static constexpr std::size_t kMaxNesting = ClosedCaptionClient::kMaxCueNesting;

    void enter(const pugi::xml_node &node)
    {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            // Text outside a cue, such as the line breaks between cues, belongs to nobody and is
            // dropped.
            if (m_openCues.empty())
                return;
            const QString text = QString::fromUtf8(node.value());
            // The open cue is looked up by index, because adding a nested cue can reallocate
            // m_cues and would invalidate a stored pointer.
            Cue &cue = m_cues[std::size_t(m_openCues.back())];
            cue.text += text;
            // The innermost part may belong to an outer cue. If a p holds "a" and an s with "b",
            // and that s holds another p with "c", the outer cue reads "ab" with the part "b", and
            // the inner cue reads "c" with no part.
            if (!m_openParts.empty() && m_openParts.back().cue == m_openCues.back())
                cue.parts[m_openParts.back().part].second += text;
            return;
        }
        if (node.type() != pugi::node_element)
            return;
        // A p at the limit is not opened, so its text goes to the innermost cue that is. The limit
        // bounds both stacks, whatever the depth of the document.
        if (std::strcmp(node.name(), "p") == 0 && m_openCues.size() < kMaxNesting) {
            // Taken before the cue is added, the size is the index the new cue will have, so these
            // two lines must keep their order.
            m_openCues.push_back(qsizetype(m_cues.size()));
            m_cues.push_back(Cue{node, {}, {}});
        } else if (std::strcmp(node.name(), "s") == 0 && !m_openCues.empty() && m_openParts.size() < kMaxNesting) {
            Cue &cue = m_cues[std::size_t(m_openCues.back())];
            // Here too the size is read before the append below and so gives the index of the new
            // part.
            m_openParts.push_back({m_openCues.back(), cue.parts.size(), node});
            cue.parts.append({node, QString()});
        }
    }

    // Undoes what enter opened for this node. It compares nodes and not names, so a p or s that
    // the limit kept from opening does not close the one around it; text and other elements match
    // neither stack.
    void leave(const pugi::xml_node &node)
    {
        if (!m_openParts.empty() && m_openParts.back().node == node)
            m_openParts.pop_back();
        else if (!m_openCues.empty() && m_cues[std::size_t(m_openCues.back())].node == node)
            m_openCues.pop_back();
    }

    // cue is an index into m_cues and part an index into that cue's parts. Both stay right when
    // the lists grow.
    struct OpenPart {
        qsizetype cue;
        qsizetype part;
        pugi::xml_node node;
    };
    std::vector<Cue> m_cues;
    std::vector<qsizetype> m_openCues; // innermost last
    std::vector<OpenPart> m_openParts;
};

} // namespace

// Loads the XML, collects the cues and turns those with text into captions. document must live to
// the end of the function, since the cues refer to its nodes. One invalid time fails the whole
// track.
ClosedCaptionTrack ClosedCaptionClient::parseTrack(const QString &xml, const platform::ReadStop &stop)
{
    pugi::xml_document document;
    // Cue nesting is bounded as the cues are read, so the tree's own depth is not checked.
    const XmlLimits limits{kMaxTrackBytes, kMaxTrackElements, 2 * kMaxTrackElements, 0};
    loadXml(document, xml, limits, QStringLiteral("The caption track"), stop);
    // Reads an attribute in milliseconds and returns microseconds: "1500" gives 1,500,000. A
    // missing attribute counts as 0, while a present one that is not a whole number throws.
    const auto millis = [](const pugi::xml_node &node, const char *name) {
        const pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute)
            return std::chrono::microseconds(0);
        bool ok = false;
        const qint64 value = QString::fromUtf8(attribute.value()).toLongLong(&ok);
        // In microseconds the time must still fit 64 bits.
        if (!ok || value > std::numeric_limits<qint64>::max() / 1000 || value < std::numeric_limits<qint64>::min() / 1000)
            throw FormatError(QStringLiteral("Invalid caption time: %1").arg(QString::fromUtf8(attribute.value())));
        return std::chrono::microseconds(value * 1000);
    };
    ClosedCaptionTrack track;
    std::vector<CaptionCues::Cue> cues = CaptionCues::read(document);
    // The cue walk does not look at stop, so this test keeps a stopped read from going on to build
    // the captions.
    if (stop.stopped())
        throw HttpClientClosedException();
    for (const CaptionCues::Cue &cue : cues) {
        // Cues of blank text are passed over before their times are read, so an invalid time on
        // such a cue does not fail the track.
        if (cue.text.trimmed().isEmpty())
            continue;
        ClosedCaption caption{cue.text, millis(cue.node, "t"), millis(cue.node, "d"), {}};
        // The parts do not have to add up to the caption's text: a cue with "a" outside and "b"
        // inside an s has the text "ab" and the single part "b".
        for (const auto &[node, text] : cue.parts)
            caption.parts.append(ClosedCaptionPart{text, millis(node, "t")});
        track.captions.append(caption);
    }
    return track;
}

QCoro::Task<ClosedCaptionTrack> ClosedCaptionClient::get(ClosedCaptionTrackInfo trackInfo)
{
    // Whatever format the track info names, the timed-text document is what gets parsed.
    const QUrl url = withFormat(trackInfo.url, QStringLiteral("srv3"));
    // Fetching and parsing belong to one attempt, so a document that fails to parse also reaches
    // retry as a failure. The captures live in this closure, so attempt must stay in scope until
    // retried has been awaited.
    const std::function<QCoro::Task<ClosedCaptionTrack>()> attempt = [this, url]() -> QCoro::Task<ClosedCaptionTrack> {
        const QString xml = co_await m_client->getString(url, {}, kMaxTrackBytes);
        const platform::ReadStop stop = m_client->readStop();
        QCoro::Task<ClosedCaptionTrack> reading = readOffThread(stop, m_client->closeToken(), [xml, stop] { return parseTrack(xml, stop); });
        ClosedCaptionTrack track = co_await reading;
        co_return track;
    };
    QCoro::Task<ClosedCaptionTrack> retried = retry<ClosedCaptionTrack>(m_client, attempt);
    auto awaited = co_await retried;
    co_return awaited;
}

} // namespace corvane::videosite
