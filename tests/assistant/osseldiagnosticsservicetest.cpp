/*
 * Runs the assistant's diagnostics against a loopback server and checks the card that each probe
 * leaves. The setup points the service hosts at path prefixes of that server, scripts a good, an
 * unparsable and an empty answer, and stores three tool servers in the browser preferences.
 * runAll() then probes the services first and the enabled tool servers after them, and the cases
 * read results() by position, so the order of the cards is part of what is checked. Both cases
 * share one diagnostics object, server and set of preferences.
 */
#include "assistant/osselbrainservice.h"
#include "assistant/osseldiagnosticsservice.h"
#include "assistant/osselmcpservice.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "platform/servicehosts.h"
#include "settings/browserprefs.h"
#include "support/awaittask.h"
#include "support/scriptedhttpserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace corvane;
using namespace corvane::assistant;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;

// The diagnostics probes against loopback fakes of the three services and a tool server.
class OsselDiagnosticsServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cardsPerServiceAndServer();
    void anAnswerPastTheCapFailsItsCard();

private:
    ScriptedHttpServer m_server;
    platform::PrefsStore m_prefs;
    platform::FakeSecureStore m_secrets;
    platform::HttpClient m_http;
    // Built from the two members above, as m_diagnostics is built from this one, so the order of
    // the declarations has to stay.
    OsselMcpService m_mcp{m_http, m_secrets};
    OsselDiagnosticsService m_diagnostics{m_http, m_mcp};
};

void OsselDiagnosticsServiceTest::initTestCase()
{
    QVERIFY(m_server.listen());
    // Set before the browser preferences are initialised below, so that they work on this store.
    platform::PrefsStore::setInstance(&m_prefs);
    auto &hosts = platform::ServiceHosts::instance();
    hosts.setBaseUrl(OsselBrainService::kInstantAnswerService, m_server.url("/ddg"));
    hosts.setBaseUrl(OsselBrainService::encyclopediaService(u"en"_s), m_server.url("/wiki"));
    hosts.setBaseUrl(OsselBrainService::kReaderService, m_server.url("/reader"));
    m_server.setHandler([](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        // Well-formed, but larger than any answer the assistant reads.
        if (r.path.startsWith("/huge"))
            return ScriptedResponse::ok(R"({"AbstractText":"  A program.  ","more":")" + QByteArray(3 * 1024 * 1024, 'x') + R"("})",
                                        "application/json");
        if (r.path.startsWith("/ddg"))
            return ScriptedResponse::ok(R"({"AbstractText":"  A program.  "})", "application/json");
        // The status is 200 and only the body is wrong, so this card has to fail on the parse and
        // not on the status.
        if (r.path == "/wiki/api/rest_v1/page/summary/Web_browser")
            return ScriptedResponse::ok("not json", "text/plain");
        if (r.path.startsWith("/reader/"))
            return ScriptedResponse::ok(QByteArray());
        if (r.path == "/mcp") {
            // The id is sent back because a JSON-RPC client matches an answer to its request by
            // it; a method other than tools/list gets an empty result.
            const QJsonObject body = QJsonDocument::fromJson(r.body).object();
            QJsonObject result;
            if (body.value(u"method").toString() == u"tools/list"_s) {
                QJsonArray tools;
                // Eight tools, two more than a card names.
                for (int i = 1; i <= 8; ++i)
                    tools.append(QJsonObject{{u"name"_s, u"t%1"_s.arg(i)}});
                result.insert(u"tools"_s, tools);
            }
            return ScriptedResponse::ok(QJsonDocument(QJsonObject{{u"jsonrpc"_s, u"2.0"_s}, {u"id"_s, body.value(u"id")}, {u"result"_s, result}})
                                            .toJson(QJsonDocument::Compact),
                                        "application/json");
        }
        return ScriptedResponse::withStatus(404);
    });
    auto &prefs = settings::BrowserPrefs::instance();
    prefs.initialize();
    // The first server works, the second is switched off and the third has a scheme that the check
    // refuses.
    prefs.upsertMcpServer({u"a"_s, u"Tools"_s, m_server.url("/mcp").toString(), true, QString()});
    prefs.upsertMcpServer({u"b"_s, u"Off"_s, m_server.url("/mcp").toString(), false, QString()});
    prefs.upsertMcpServer({u"c"_s, u"Ftp"_s, u"ftp://example.test/mcp"_s, true, QString()});
}

void OsselDiagnosticsServiceTest::cardsPerServiceAndServer()
{
    auto &diagnostics = m_diagnostics;
    bool done = false;
    // Started but not awaited: the call returns at its first wait with the run under way, so
    // running() is already true.
    auto run = diagnostics.runAll().then([&] { done = true; });
    QVERIFY(diagnostics.running());
    awaitTask(diagnostics.runAll()); // a second run while one is under way returns at once
    QVERIFY(!done);
    QTRY_VERIFY(done);
    QVERIFY(!diagnostics.running());
    // The servers "Tools" and "Ftp" add two cards to the three of the services; the disabled one
    // gets none.
    const QList<OsselCheckResult> r = diagnostics.results();
    QCOMPARE(r.size(), 5); // three services, then each enabled server
    QCOMPARE(r[0].status, OsselCheckStatus::ok);
    // The abstract is trimmed before it is measured: "A program." has 10 characters, against 14
    // with the spaces around it.
    QVERIFY2(r[0].detail.endsWith(u"returned 10-char abstract"_s), qPrintable(r[0].detail));
    QCOMPARE(r[1].status, OsselCheckStatus::failed);
    QCOMPARE(r[1].detail, u"Could not parse JSON"_s);
    // The body is kept as it came, so the card can show what could not be parsed.
    QCOMPARE(r[1].raw, std::optional<QString>(u"not json"_s));
    QCOMPARE(r[2].status, OsselCheckStatus::failed); // a reader answer without a body
    QCOMPARE(r[2].detail, u"200 OK"_s);
    QCOMPARE(r[3].name, u"MCP · Tools"_s);
    QCOMPARE(r[3].status, OsselCheckStatus::ok);
    // All 8 tools are counted while six are named. The time in front varies, so just the end of
    // the text is compared.
    QVERIFY2(r[3].detail.endsWith(u" ms · 8 tool(s) · t1, t2, t3, t4, t5, t6"_s), qPrintable(r[3].detail));
    // An address that cannot be used still gets its card, with the reason on it, rather than being
    // left out.
    QCOMPARE(r[4].detail, u"Invalid server URL"_s);
    QVERIFY(m_server.requests("/ddg/").first().header("User-Agent").endsWith("; diagnostics)"));
}

// A service that answers with more than the assistant reads of any answer fails its card with the
// reason, and the run ends; the other cards are as ever.
void OsselDiagnosticsServiceTest::anAnswerPastTheCapFailsItsCard()
{
    auto &hosts = platform::ServiceHosts::instance();
    // The body behind this path is valid JSON of a little over 3 MiB, so its size alone can fail
    // the card.
    hosts.setBaseUrl(OsselBrainService::kInstantAnswerService, m_server.url("/huge"));
    auto &diagnostics = m_diagnostics;
    awaitTask(diagnostics.runAll());
    // Put back before the checks: a failed check returns from the case at once, and the hosts are
    // shared by the process.
    hosts.setBaseUrl(OsselBrainService::kInstantAnswerService, m_server.url("/ddg"));
    QVERIFY(!diagnostics.running());
    const QList<OsselCheckResult> r = diagnostics.results();
    QCOMPARE(r.size(), 5);
    QCOMPARE(r[0].status, OsselCheckStatus::failed);
    QCOMPARE(r[0].detail, u"The answer is larger than 2 MiB"_s);
    QCOMPARE(r[1].detail, u"Could not parse JSON"_s);
    QCOMPARE(r[3].status, OsselCheckStatus::ok);
}

QTEST_GUILESS_MAIN(OsselDiagnosticsServiceTest)
#include "osseldiagnosticsservicetest.moc"
