#include "support/videositefake.h"

#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace corvane::testsupport {

namespace {
const char *const kMappedHosts[] = {VideoSiteFake::kWebHost, VideoSiteFake::kShortHost, VideoSiteFake::kImageHost,
                                    VideoSiteFake::kAbuseHost, VideoSiteFake::kCdnHost};

QByteArray pathOnly(const QByteArray &path)
{
    const qsizetype query = path.indexOf('?');
    return query < 0 ? path : path.left(query);
}
} // namespace

VideoSiteFake::VideoSiteFake(QObject *parent)
    : QObject(parent)
{
    m_server.setHandler([this](const RecordedRequest &request) { return answer(request); });
}

VideoSiteFake::~VideoSiteFake() { platform::HttpClient::clearTestHostMap(); }

bool VideoSiteFake::start()
{
    if (!m_server.listen())
        return false;
    for (const char *host : kMappedHosts)
        platform::HttpClient::mapTestHost(QString::fromLatin1(host), m_server.port());
    auto &hosts = platform::ServiceHosts::instance();
    hosts.setBaseUrl(QStringLiteral("videosite.web"), QUrl(QStringLiteral("https://") + QLatin1String(kWebHost)));
    hosts.setBaseUrl(QStringLiteral("videosite.shortLink"), QUrl(QStringLiteral("https://") + QLatin1String(kShortHost)));
    hosts.setBaseUrl(QStringLiteral("videosite.image"), QUrl(QStringLiteral("https://") + QLatin1String(kImageHost)));
    hosts.setBaseUrl(QStringLiteral("videosite.antiAbuse"), QUrl(QStringLiteral("https://abuse.test")));
    hosts.setBaseUrl(QStringLiteral("videosite.linkDomain"), QUrl(QStringLiteral("https://vsite.test")));
    auto &prefs = platform::PrefsStore::instance();
    prefs.setString(QStringLiteral("videosite.browseKey"), QString::fromLatin1(kBrowseKey));
    prefs.setString(QStringLiteral("videosite.playerKey"), QString::fromLatin1(kPlayerKey));
    return true;
}

QString VideoSiteFake::keyOf(const QString &host, const QByteArray &path) { return host.toLower() + QString::fromLatin1(pathOnly(path)); }

void VideoSiteFake::serve(const QString &host, const QByteArray &path, const ScriptedResponse &response) { m_served.insert(keyOf(host, path), response); }

void VideoSiteFake::enqueue(const QString &host, const QByteArray &path, const ScriptedResponse &response)
{
    m_queued[keyOf(host, path)].append(response);
}

void VideoSiteFake::servePlayer(const QString &clientName, const QByteArray &json, int status)
{
    auto response = ScriptedResponse::ok(json, "application/json");
    response.status = status;
    m_players.insert(clientName, response);
}

QList<RecordedRequest> VideoSiteFake::requests(const QString &host, const QByteArray &path) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &request : m_server.requests()) {
        const QString to = QString::fromLatin1(request.header(platform::HttpClient::kOriginalHostHeader)).toLower();
        if (to == host.toLower() && (path.isEmpty() || pathOnly(request.path) == pathOnly(path)))
            out.append(request);
    }
    return out;
}

std::optional<ScriptedResponse> VideoSiteFake::answer(const RecordedRequest &request)
{
    const QString host = QString::fromLatin1(request.header(platform::HttpClient::kOriginalHostHeader));
    const QString key = keyOf(host, request.path);
    auto queued = m_queued.find(key);
    if (queued != m_queued.end() && !queued->isEmpty())
        return queued->takeFirst();
    if (m_served.contains(key))
        return m_served.value(key);
    if (host == QLatin1String(kWebHost) && pathOnly(request.path) == "/youtubei/v1/player") {
        const QString client = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("context")).toObject().value(QStringLiteral("client")).toObject().value(QStringLiteral("clientName")).toString();
        if (m_players.contains(client))
            return m_players.value(client);
        if (m_hasDefaultPlayer)
            return m_defaultPlayer;
    }
    return ScriptedResponse::withStatus(404, "not here");
}

QString VideoSiteFake::cdnUrl(const QByteArray &path) { return QStringLiteral("https://") + QLatin1String(kCdnHost) + QString::fromLatin1(path); }

void VideoSiteFake::serveStream(const QByteArray &path, qint64 length, int headStatus)
{
    ScriptedResponse response = ScriptedResponse::ok(QByteArray(length, 'x'), "video/mp4");
    response.status = headStatus;
    serve(QString::fromLatin1(kCdnHost), path, response);
}

void VideoSiteFake::serveVideo(const QString &, const QByteArray &playerJson, const QByteArray &initialDataJson)
{
    auto page = ScriptedResponse::ok(watchPage(playerJson, initialDataJson), "text/html; charset=utf-8");
    page.headers.emplaceBack("Set-Cookie", "YSC=abc123; Domain=.vsite.test; Path=/; Secure; HttpOnly");
    page.headers.emplaceBack("Set-Cookie", "VISITOR_INFO1_LIVE=v1; Expires=Thu, 01 Jan 2026 00:00:00 GMT; Path=/");
    serve(QString::fromLatin1(kWebHost), "/watch", page);
    serve(QString::fromLatin1(kWebHost), "/sw.js_data", ScriptedResponse::ok(visitorData(), "application/json"));
    m_defaultPlayer = ScriptedResponse::ok(playerJson, "application/json");
    m_hasDefaultPlayer = true;
}

QByteArray VideoSiteFake::watchPage(const QByteArray &playerJson, const QByteArray &initialDataJson, bool available)
{
    QByteArray html = "<!DOCTYPE html><html><head><title>video</title>";
    if (available)
        html += "<meta property=\"og:url\" content=\"https://www.vsite.test/watch?v=x\">";
    html += "<meta itemprop=\"uploadDate\" content=\"2021-03-04T05:06:07+00:00\">";
    html += "<script>ytcfg.set({\"STS\":20123,\"INNERTUBE_CONTEXT\":{\"client\":{\"visitorData\":\"CgtWaXNpdG9y\"}}}); window.x = 1;</script>";
    html += "</head><body><div id=\"player\"></div>";
    html += "<script>var ytInitialPlayerResponse = " + playerJson + "; var meta = {a: {b: 1}};</script>";
    html += "<script>var ytInitialData = " + initialDataJson + "; function f() { return {}; }</script>";
    html += "</body></html>";
    return html;
}

QByteArray VideoSiteFake::scriptPage(const QByteArray &initialDataJson, const char *separator)
{
    return "<!DOCTYPE html><html><head></head><body><script>" + QByteArray(separator) + initialDataJson
           + ";</script></body></html>";
}

QByteArray VideoSiteFake::playerResponse(const QString &videoId, const QByteArray &formats, const QByteArray &adaptiveFormats,
                                         const QByteArray &extraStreamingData, const QByteArray &playability)
{
    QByteArray streaming = "{\"formats\":[" + formats + "],\"adaptiveFormats\":[" + adaptiveFormats + "]";
    if (!extraStreamingData.isEmpty())
        streaming += "," + extraStreamingData;
    streaming += "}";
    return "{\"playabilityStatus\":" + playability + ",\"streamingData\":" + streaming
           + ",\"videoDetails\":{\"videoId\":\"" + videoId.toLatin1()
           + "\",\"title\":\"A video\",\"author\":\"An author\",\"channelId\":\"UCabcdefghijklmnopqrstuv\","
             "\"shortDescription\":\"About it\",\"lengthSeconds\":\"213\",\"viewCount\":\"1234\",\"keywords\":[\"one\",\"two\"],"
             "\"isLive\":false},\"microformat\":{\"playerMicroformatRenderer\":{\"publishDate\":\"2021-03-04T05:06:07-08:00\"}}}";
}

QByteArray VideoSiteFake::format(int itag, const QByteArray &mimeType, const QString &url, const QByteArray &extra)
{
    QByteArray escaped = mimeType;
    escaped.replace('"', "\\\"");
    QByteArray json = "{\"itag\":" + QByteArray::number(itag) + ",\"mimeType\":\"" + escaped + "\",\"url\":\"" + url.toUtf8() + "\"";
    if (!extra.isEmpty())
        json += "," + extra;
    return json + "}";
}

QByteArray VideoSiteFake::visitorData()
{
    return ")]}'[[\"x\",null,[[[null,null,null,null,null,null,null,null,null,null,null,null,null,\"VISITOR-DATA-1\"]]]]]";
}

QByteArray VideoSiteFake::dashManifest()
{
    return "<?xml version=\"1.0\"?><MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\"><Period>"
           "<AdaptationSet mimeType=\"video/mp4\"><Representation id=\"137\" width=\"1920\" height=\"1080\" frameRate=\"30\">"
           "<BaseURL>https://cdn.vsite.test/dash/137/</BaseURL><SegmentList><Initialization sourceURL=\"init.mp4\"/>"
           "<SegmentTimeline><S d=\"5000\" r=\"1\"/></SegmentTimeline><SegmentURL media=\"sq/1\"/><SegmentURL media=\"sq/2\"/>"
           "</SegmentList></Representation></AdaptationSet>"
           "<AdaptationSet mimeType=\"audio/mp4\"><Representation id=\"140\"><BaseURL>https://cdn.vsite.test/dash/140/</BaseURL>"
           "</Representation></AdaptationSet></Period></MPD>";
}

QByteArray VideoSiteFake::hlsManifest()
{
    return "#EXTM3U\n#EXT-X-INDEPENDENT-SEGMENTS\n"
           "#EXT-X-MEDIA:URI=\"https://cdn.vsite.test/hls/itag/233/sgoap/clen%3D1000000%3Bdur%3D100.000/index.m3u8\",TYPE=AUDIO,GROUP-ID=\"233\"\n"
           "#EXT-X-STREAM-INF:BANDWIDTH=1500000,CODECS=\"mp4a.40.2,avc1.4d401f\",RESOLUTION=1280x720,FRAME-RATE=30,AUDIO=\"233\"\n"
           "https://cdn.vsite.test/hls/itag/270/sgovp/clen%3D5000/index.m3u8\n";
}

} // namespace corvane::testsupport
