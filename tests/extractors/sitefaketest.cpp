/*
 * Fetches public-looking https addresses through the real HTTP client and checks both ends of the
 * exchange: what the client returns and what the fake recorded. Each test starts a fake of its
 * own, then registers hosts and routes, and fetches last, so no request count carries over between
 * rows. The fetch helper is given no reference to the fake, so a fake has to be running while it
 * is called.
 */
#include "platform/httpclient.h"

#include "support/awaittask.h"
#include "support/sitefake.h"

#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;

namespace {

// Blocks until the client has answered, so the client and the request can be locals. With the
// default rangeStart of -1 the tests get whole answers; a start of 600 is sent as "Range:
// bytes=600-".
platform::HttpResult fetch(const QString &url, const QByteArray &method = "GET", platform::HttpHeaders headers = {},
                           qint64 rangeStart = -1)
{
    platform::HttpClient client;
    platform::HttpRequest request;
    request.url = QUrl(url);
    request.method = method;
    request.headers = std::move(headers);
    request.rangeStart = rangeStart;
    return awaitTask(client.fetch(request));
}

} // namespace

// The loopback site fake the extractor tests stand on: routing, HEAD, redirects across site hosts,
// ranges and what it records.
class SiteFakeTest : public QObject {
    Q_OBJECT
private slots:
    // Qt's test mode moves the standard writable folders away from the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void routesByHostMethodPathAndQuery_data();
    void routesByHostMethodPathAndQuery();
    void redirectChainAcrossSiteHosts();
    void rangesAndRecordedHeaders();
};

void SiteFakeTest::routesByHostMethodPathAndQuery_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addRow("query item picks its route") << u"https://www.reddit.com/api?id=1"_s << QByteArray("GET") << 200 << QByteArray("one");
    // Three routes fit this link: the bare one, "id=1" and "id=1&p=2". The last names two matching
    // items, so "one-two" is expected.
    QTest::addRow("most query items win, in any order") << u"https://reddit.com/api?p=2&id=1"_s << QByteArray("GET") << 200
                                                        << QByteArray("one-two");
    QTest::addRow("other queries take the bare route") << u"https://reddit.com/api?x=9"_s << QByteArray("GET") << 200
                                                       << QByteArray("any");
    // The host is registered but has no route, which gives a 404 answer and not a failed transfer.
    QTest::addRow("another host") << u"https://v.redd.it/api?id=1"_s << QByteArray("GET") << 404 << QByteArray();
    // The route would send "one" to a GET; the HEAD gets its status and no body.
    QTest::addRow("HEAD answered by the GET route") << u"https://reddit.com/api?id=1"_s << QByteArray("HEAD") << 200 << QByteArray();
    QTest::addRow("HEAD route of its own") << u"https://cdn.example.test/file"_s << QByteArray("HEAD") << 403 << QByteArray();
    QTest::addRow("no GET route beside it") << u"https://cdn.example.test/file"_s << QByteArray("GET") << 404 << QByteArray();
    QTest::addRow("queued answer first") << u"https://cdn.example.test/flaky"_s << QByteArray("GET") << 522 << QByteArray();
}

void SiteFakeTest::routesByHostMethodPathAndQuery()
{
    QFETCH(QString, url);
    QFETCH(QByteArray, method);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    SiteFake sites;
    QVERIFY(sites.start());
    sites.addHost(u"cdn.example.test"_s);
    sites.addHost(u"v.redd.it"_s);
    sites.serve({u"reddit.com"_s, "/api"}, ScriptedResponse::ok("any", "text/plain"));
    sites.serve({u"reddit.com"_s, "/api", "id=1"}, ScriptedResponse::ok("one", "text/plain"));
    sites.serve({u"www.reddit.com"_s, "/api", "id=1"}, ScriptedResponse::ok("one", "text/plain"));
    sites.serve({u"reddit.com"_s, "/api", "id=1&p=2"}, ScriptedResponse::ok("one-two", "text/plain"));
    sites.serve({u"cdn.example.test"_s, "/file", {}, "HEAD"}, SiteFake::status(403));
    sites.serve({u"cdn.example.test"_s, "/flaky"}, ScriptedResponse::ok("fine", "text/plain"));
    // The standing answer for this path is "fine" with 200, so getting 522 shows that the queue is
    // used up first.
    sites.enqueue({u"cdn.example.test"_s, "/flaky"}, SiteFake::cloudflare(522));

    const platform::HttpResult result = fetch(url, method);
    // ok() holds for 403, 404 and 522 too: it says that an answer came, and the status is checked
    // apart from it.
    QVERIFY(result.ok());
    QCOMPARE(result->status, status);
    if (status == 200)
        QCOMPARE(result->body, body);
    const QList<SiteFake::Received> seen = sites.requests();
    // Exactly one request, so a repeat after the 522 would fail here.
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().host, QUrl(url).host());
    QCOMPARE(seen.first().method, method);
    // Recorded as sent: "p=2&id=1" stays in that order though its route is written "id=1&p=2".
    QCOMPARE(seen.first().query, QUrl(url).query().toUtf8());
}

void SiteFakeTest::redirectChainAcrossSiteHosts()
{
    SiteFake sites;
    QVERIFY(sites.start());
    sites.addHost(u"cdn.example.test"_s);
    // Three addresses make two hops; the last one is answered by the route below, not by a
    // redirect.
    sites.serveRedirectChain({u"https://redd.it/abc"_s, u"https://www.reddit.com/r/x/comments/abc/?utm=1"_s,
                              u"https://cdn.example.test/final.mp4"_s});
    sites.serve({u"cdn.example.test"_s, "/final.mp4"}, ScriptedResponse::ok("media", "video/mp4"));
    const platform::HttpResult result = fetch(u"https://redd.it/abc"_s, "GET", {{"Cookie", "a=1"}});
    QVERIFY(result.ok());
    QCOMPARE(result->status, 200);
    QCOMPARE(result->redirects, 2);
    QCOMPARE(result->url, QUrl(u"https://cdn.example.test/final.mp4"_s));
    QCOMPARE(sites.requestCount(u"redd.it"_s), 1);
    QCOMPARE(sites.requests(u"www.reddit.com"_s).first().query, "utm=1");
    // The site's cookie stays with its host.
    QCOMPARE(sites.requests(u"redd.it"_s).first().header("Cookie"), "a=1");
    QVERIFY(!sites.requests(u"cdn.example.test"_s).first().hasHeader("Cookie"));
    // A host outside the map never leaves the machine.
    QVERIFY(!fetch(u"https://elsewhere.example.org/"_s).ok());
}

void SiteFakeTest::rangesAndRecordedHeaders()
{
    SiteFake sites;
    QVERIFY(sites.start());
    sites.addHost(u"cdn.example.test"_s);
    sites.serve({u"cdn.example.test"_s, "/v.mp4"}, ScriptedResponse::ok(ScriptedHttpServer::makeBody(1000), "video/mp4"));
    const platform::HttpResult result = fetch(u"https://cdn.example.test/v.mp4"_s, "GET",
                                              {{"User-Agent", "UA"}, {"Referer", "https://www.bilibili.com/"}, {"Authorization", "Bearer t"}},
                                              600);
    QVERIFY(result.ok());
    QCOMPARE(result->status, 206);
    // Bytes 600 to 999 of 1000, so 400 bytes. makeBody has to give the same bytes for the same
    // size, as the expected part is built anew.
    QCOMPARE(result->body, ScriptedHttpServer::makeBody(1000).mid(600));
    const SiteFake::Received seen = sites.requests(u"cdn.example.test"_s, "/v.mp4").first();
    QCOMPARE(seen.header("Range"), "bytes=600-");
    QCOMPARE(seen.header("User-Agent"), "UA");
    QCOMPARE(seen.header("Referer"), "https://www.bilibili.com/");
    QCOMPARE(seen.header("Authorization"), "Bearer t");
}

QTEST_GUILESS_MAIN(SiteFakeTest)
#include "sitefaketest.moc"
