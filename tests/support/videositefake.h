#pragma once

#include "support/scriptedhttpserver.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

namespace corvane::testsupport {

// The video site on loopback: one ScriptedHttpServer behind made-up hosts that the HTTP client's
// test host map sends to it, routed by the host each request was meant for. start() points the
// client's hosts and keys at it; the destructor takes the map down again. Answers are scripted
// per host and path like ScriptedHttpServer's (queued first, then served, else 404); the player
// API answers per client name (the "clientName" of the request body).
class VideoSiteFake : public QObject {
    Q_OBJECT
public:
    static constexpr auto kWebHost = "www.vsite.test";
    static constexpr auto kShortHost = "vs.test";
    static constexpr auto kImageHost = "img.vsite.test";
    static constexpr auto kAbuseHost = "www.abuse.test";
    static constexpr auto kCdnHost = "cdn.vsite.test";
    // Made-up keys of the site's shape.
    static constexpr auto kBrowseKey = "AIzaSyFakeBrowseKey00000000000000000001";
    static constexpr auto kPlayerKey = "AIzaSyFakePlayerKey00000000000000000002";

    explicit VideoSiteFake(QObject *parent = nullptr);
    ~VideoSiteFake() override;

    bool start();
    ScriptedHttpServer &server() { return m_server; }

    void serve(const QString &host, const QByteArray &path, const ScriptedResponse &response);
    void enqueue(const QString &host, const QByteArray &path, const ScriptedResponse &response);
    void servePlayer(const QString &clientName, const QByteArray &json, int status = 200);
    QList<RecordedRequest> requests(const QString &host, const QByteArray &path = {}) const;
    int requestCount(const QString &host, const QByteArray &path = {}) const { return int(requests(host, path).size()); }

    // https://<cdn host><path>: a stream URL whose HEAD the fake answers with its length.
    static QString cdnUrl(const QByteArray &path);
    void serveStream(const QByteArray &path, qint64 length, int headStatus = 200);

    // A whole video: its watch page (with set-cookie, configuration, embedded player response and
    // the given initial data), the visitor-data document and the player answer for every client
    // not served otherwise.
    void serveVideo(const QString &videoId, const QByteArray &playerJson, const QByteArray &initialDataJson = "{}");

    // Fixtures.
    static QByteArray watchPage(const QByteArray &playerJson, const QByteArray &initialDataJson, bool available = true);
    static QByteArray scriptPage(const QByteArray &initialDataJson, const char *separator = "var ytInitialData = ");
    static QByteArray playerResponse(const QString &videoId, const QByteArray &formats, const QByteArray &adaptiveFormats,
                                     const QByteArray &extraStreamingData = {}, const QByteArray &playability = "{\"status\":\"OK\"}");
    static QByteArray format(int itag, const QByteArray &mimeType, const QString &url, const QByteArray &extra = {});
    static QByteArray visitorData();
    // A segment-list DASH manifest (video 137 in three pieces, audio 140) and an HLS master
    // playlist (audio rendition 233, video-only variant 270), streams on the CDN host.
    static QByteArray dashManifest();
    static QByteArray hlsManifest();

private:
    std::optional<ScriptedResponse> answer(const RecordedRequest &request);
    static QString keyOf(const QString &host, const QByteArray &path);

    ScriptedHttpServer m_server;
    QHash<QString, QList<ScriptedResponse>> m_queued;
    QHash<QString, ScriptedResponse> m_served;
    QHash<QString, ScriptedResponse> m_players;
    ScriptedResponse m_defaultPlayer;
    bool m_hasDefaultPlayer = false;
};

} // namespace corvane::testsupport
