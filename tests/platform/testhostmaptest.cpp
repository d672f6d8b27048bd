/*
 * Checks the map that lets HttpClient reach made-up hosts on a local scripted server, with https
 * URLs and no real name lookup. The map belongs to the class, not to one client, so it is filled
 * through static calls and holds for clients made afterwards. Each test starts a server, maps a
 * name to its port, fetches through run() and compares what the caller sees with what the server
 * received. cleanup() empties the map again between tests.
 */
#include "platform/httpclient.h"
#include "support/scriptedhttpserver.h"

#include <QTest>

#include <QCoroTask>

using namespace Qt::Literals::StringLiterals;
using namespace corvane::platform;
using corvane::testsupport::ScriptedHttpServer;
using corvane::testsupport::ScriptedResponse;

namespace {
HttpResult run(HttpClient &client, const QString &url)
{
    HttpRequest request;
    request.url = QUrl(url);
    request.connectTimeoutMs = 5000;
    // Turns the event loop until the fetch ends, so a server living on this same thread can answer
    // meanwhile.
    return QCoro::waitFor(client.fetch(request));
}
} // namespace

class TestHostMapTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, failed ones included, so no
    // mapping carries over to the next.
    void cleanup() { HttpClient::clearTestHostMap(); }

    void httpsToMadeUpHostReachesLoopback()
    {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.serve("/page", ScriptedResponse::ok("hello", "text/plain"));
        // Mapped in mixed case and fetched in lower case: the host matches regardless of case.
        HttpClient::mapTestHost(QStringLiteral("Www.Made-Up.test"), server.port());

        HttpClient client;
        const HttpResult result = run(client, QStringLiteral("https://www.made-up.test/page?a=1"));
        QVERIFY2(result, qPrintable(result ? QString() : result.error().message));
        QCOMPARE(result->body, QByteArray("hello"));
        // The caller sees its own URL; the server sees which host was meant.
        QCOMPARE(result->url, QUrl(QStringLiteral("https://www.made-up.test/page?a=1")));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().path, QByteArray("/page?a=1"));
        QCOMPARE(server.requests().first().header(HttpClient::kOriginalHostHeader), QByteArray("www.made-up.test"));
    }

    void redirectRulesStayThoseOfTheUrl()
    {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        // Leads from https to http. The refusal is judged by the URLs as written, although the
        // mapped host is really served from loopback.
        server.serve("/down", ScriptedResponse::redirect("http://www.made-up.test/plain"));
        server.serve("/same", ScriptedResponse::redirect("/final"));
        server.serve("/final", ScriptedResponse::ok("done"));
        HttpClient::mapTestHost(QStringLiteral("www.made-up.test"), server.port());

        HttpClient client;
        const HttpResult refused = run(client, QStringLiteral("https://www.made-up.test/down"));
        QVERIFY(!refused);
        QCOMPARE(refused.error().code, HttpError::Code::InsecureRedirect);
        // The redirect is refused before its target is asked for, not after.
        QCOMPARE(server.requestCount("/plain"), 0);

        const HttpResult followed = run(client, QStringLiteral("https://www.made-up.test/same"));
        QVERIFY(followed);
        // The relative target is resolved against the made-up URL, so the server's own address and
        // port do not show.
        QCOMPARE(followed->url, QUrl(QStringLiteral("https://www.made-up.test/final")));
        QCOMPARE(followed->redirects, 1);
    }

    void lookupFailures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addRow("mapped to fail") << u"https://gone.test/x"_s;
        QTest::addRow("not in the map") << u"https://elsewhere.test/x"_s;
    }

    void lookupFailures()
    {
        QFETCH(QString, url);
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        // An unrelated entry keeps the map in use, so the row for a host not in the map fails for
        // being absent from it.
        HttpClient::mapTestHost(QStringLiteral("www.made-up.test"), server.port());
        HttpClient::failTestHostLookup(QStringLiteral("gone.test"));
        HttpClient client;
        const HttpResult result = run(client, url);
        QVERIFY(!result);
        QCOMPARE(result.error().code, HttpError::Code::HostNotFound);
        QVERIFY(result.error().message.contains(QStringLiteral("not found")));
        // Neither request falls through to the server that is mapped for another name.
        QCOMPARE(server.requests().size(), 0);
    }

    void offWhenCleared()
    {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.serve("/page", ScriptedResponse::ok("hello"));
        HttpClient::mapTestHost(QStringLiteral("localhost"), server.port());
        HttpClient client;
        // Must succeed first: it shows that the mapping is what reaches the server, which gives
        // the failure after clearing its meaning.
        QVERIFY(run(client, QStringLiteral("https://localhost/page")));
        QCOMPARE(server.requests().size(), 1);

        // Off: localhost is itself again (nothing listens on its https port), the fake hears nothing.
        HttpClient::clearTestHostMap();
        QVERIFY(!run(client, QStringLiteral("https://localhost/page")));
        QCOMPARE(server.requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestHostMapTest)
#include "testhostmaptest.moc"
