#pragma once

#include "support/scriptedhttpserver.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane::testsupport {

// The media sites on loopback: one ScriptedHttpServer behind every host of the extractors' host
// tables (each also with "www."), and any host a test adds, which the HTTP client's test host map
// sends to it, https links included. Answers are routed by the host a request was meant for, its
// method, path and query; every request is kept with its headers (User-Agent, Referer, Cookie,
// Authorization, Range, ...) for the test to read. The destructor takes the host map down again.
//
//     SiteFake sites(fixtureRoot);
//     QVERIFY(sites.start());
//     sites.serveFixture({"www.example.test", "/watch"}, "generic", "og-video.html", "text/html");
//     sites.enqueue({"cdn.example.test", "/v.mp4"}, SiteFake::cloudflare(522));
//     ... run the extractor on https://www.example.test/watch ...
//     QCOMPARE(sites.requests("www.example.test").first().header("Referer"), ...);
class SiteFake : public QObject {
    Q_OBJECT
public:
    // What a route answers. query lists the query items a request must carry ("id=1&p=2"; empty: any
    // query); HEAD requests fall back to the GET route of the path (answered without a body).
    struct Route {
        Route(QString host, QByteArray path, QByteArray query = {}, QByteArray method = "GET")
            : host(std::move(host))
            , path(std::move(path))
            , query(std::move(query))
            , method(std::move(method))
        {
        }
        QString host;
        QByteArray path;
        QByteArray query;
        QByteArray method;
    };

    // One request as the fake saw it.
    struct Received {
        QString host;
        QByteArray method;
        QByteArray path;  // without the query
        QByteArray query; // as sent, without "?"
        RecordedRequest raw;
        QByteArray header(const QByteArray &name) const { return raw.header(name); }
        bool hasHeader(const QByteArray &name) const { return raw.hasHeader(name); }
    };

    explicit SiteFake(QString fixtureRoot = {}, QObject *parent = nullptr);
    ~SiteFake() override;

    bool start();
    // Sends one more host (a CDN, a made-up page host) to the fake; start() must have run.
    void addHost(const QString &host);
    ScriptedHttpServer &server() { return m_server; }

    // The most specific matching route answers (the one with the most query items; of equals, the
    // one set last): its queued answers first, one per request, then its served answer.
    void serve(const Route &route, const ScriptedResponse &response);
    void enqueue(const Route &route, const ScriptedResponse &response);

    // <fixture root>/<site>/<name>; an empty text when the file is missing.
    QByteArray fixture(const QString &site, const QString &name) const;
    void serveFixture(const Route &route, const QString &site, const QString &name, const QByteArray &contentType);
    // Each https URL of the chain redirects to the next one; the last one is left to its own routes.
    void serveRedirectChain(const QStringList &urls, int status = 302);

    // Statuses as the sites send them: a page with the code, and the cache network's pages for 520-526.
    static ScriptedResponse status(int code, const QByteArray &body = "<html><body>error</body></html>");
    static ScriptedResponse cloudflare(int code);
    // A body that arrives in pieces, chunkBytes every delayMs, or one cut off after cutAfter bytes.
    static ScriptedResponse slow(const QByteArray &body, const QByteArray &contentType, qint64 chunkBytes, int delayMs);
    static ScriptedResponse cut(const QByteArray &body, const QByteArray &contentType, qint64 cutAfter);

    // Requests so far, in order; only those to host (and path) when given.
    QList<Received> requests(const QString &host = {}, const QByteArray &path = {}) const;
    int requestCount(const QString &host = {}, const QByteArray &path = {}) const { return int(requests(host, path).size()); }
    void clearRequests() { m_server.clearRequests(); }

signals:
    void requestReceived(const QString &host, const QByteArray &path);

private:
    struct Entry {
        Route route;
        QList<ScriptedResponse> queued;
        std::optional<ScriptedResponse> served;
        int order = 0;
    };
    static Received received(const RecordedRequest &request);
    std::optional<ScriptedResponse> answer(const RecordedRequest &request);
    Entry &entryFor(const Route &route);

    QString m_fixtureRoot;
    ScriptedHttpServer m_server;
    QList<Entry> m_entries;
    int m_order = 0;
};

} // namespace corvane::testsupport
