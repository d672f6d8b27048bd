/*
 * Drives OsselMcpService, the routing above it and the assistant's dispatcher against an HTTP
 * server scripted inside the test. Most cases build a FakeToolServer, which keeps sessions, checks
 * the bearer token and records what it receives; the cases about timing, size and raw replies
 * script a bare ScriptedHttpServer instead. Each data row gets a new service from init, over a
 * secure store, preferences store and HTTP client shared by the whole run. Settings are
 * process-wide, so a case that adds a server, changes the language or maps a host must undo it
 * before the next one.
 */
#include "assistant/osselassistantservice.h"
#include "assistant/osselintentdispatcher.h"
#include "assistant/osselmcprouting.h"
#include "assistant/osselmcpservice.h"
#include "i18n/applocale.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "settings/browserprefs.h"
#include "support/awaittask.h"
#include "support/heldreads.h"
#include "support/scriptedhttpserver.h"
#include "webview/browsersettingsservice.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QJsonDocument>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

using namespace corvane;
using namespace corvane::assistant;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;

namespace {

// QJsonObject keeps its keys sorted, so the text starts with "id", then "jsonrpc", then "result",
// whatever the order written here. reply_ cuts this text at a comma and relies on it being
// compact.
QByteArray answer(qint64 id, const QJsonObject &result)
{
    return QJsonDocument(QJsonObject{{u"jsonrpc"_s, u"2.0"_s}, {u"id"_s, id}, {u"result"_s, result}}).toJson(QJsonDocument::Compact);
}

// The weather tool says it changes nothing: it runs without asking.
const QJsonObject kTools{{u"tools"_s, QJsonArray{QJsonObject{{u"name"_s, u"weather"_s},
                                                             {u"description"_s, u"Forecast for a city"_s},
                                                             {u"annotations"_s, QJsonObject{{u"readOnlyHint"_s, true}}},
                                                             {u"inputSchema"_s, QJsonObject{{u"type"_s, u"object"_s},
                                                                                            {u"properties"_s, QJsonObject{{u"city"_s, QJsonObject{{u"type"_s, u"string"_s}}}}},
                                                                                            {u"required"_s, QJsonArray{u"city"_s}}}}},
                                                 QJsonObject{{u"description"_s, u"no name: skipped"_s}}}}};

// A stateful tool server: sessions it handed out, a bearer check, JSON or event-stream replies.
struct FakeToolServer {
    // Declared first, so it is destroyed last, after the state that its handler reads and writes.
    ScriptedHttpServer http;
    // Ids that are still recognised. Clearing the set plays a restart: the client goes on sending
    // an id the fake no longer knows.
    QSet<QByteArray> sessions;
    // Not reset when sessions is cleared, so a handshake after a restart gets an id that was not
    // used before, and a stale id can't match by chance.
    int generation = 0; // a restart forgets every session
    bool eventStream = false;
    // Set it before calling server(), which decides from it whether the configuration refers to a
    // stored token.
    QByteArray token; // required when set
    // Sent for a list or call whose session id is unknown or absent. Servers differ here, so the
    // restart case tries both 404 and 400.
    int lostSessionStatus = 404;
    // Every request's parsed body in order of arrival, refused ones included, since the handler
    // appends before it checks anything. An empty list therefore means that no request arrived at
    // all.
    QList<QJsonObject> bodies;
    QJsonObject tools = kTools;

    FakeToolServer()
    {
        http.listen();
        // The order of the checks matters: record, then bearer token, then the two methods that
        // need no session, then the session, then the rest. The lambda captures this, so the fake
        // has to stay where it was built.
        http.setHandler([this](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
            const QJsonObject body = QJsonDocument::fromJson(r.body).object();
            bodies.append(body);
            // Comes before the method is looked at, so even initialize gets a 401 without the
            // right token. The header must match to the byte: a token sent with stray spaces is
            // refused.
            if (!token.isEmpty() && r.header("Authorization") != "Bearer " + token)
                return ScriptedResponse::withStatus(401);
            const QString method = body.value(u"method").toString();
            // A notification carries no id, which reads as 0 here. Going through double keeps
            // whole numbers exact up to 2^53, far above what a test run counts to.
            const qint64 id = qint64(body.value(u"id").toDouble());
            // Accepted before the session check, with a 202 and no body, since a notification has
            // no answer.
            if (method == u"notifications/initialized"_s)
                return ScriptedResponse::withStatus(202);
            if (method == u"initialize"_s) {
                // A client that repeats its handshake while still sending the old session id fails
                // here. This is what makes the repeated refresh in testTwiceAndRestart a real
                // check.
                if (r.hasHeader("Mcp-Session-Id"))
                    return ScriptedResponse::withStatus(400, "session on initialize");
                // Counts up before use, so the first session is "s1", the value
                // handshakeListAndCall expects.
                const QByteArray session = "s" + QByteArray::number(++generation);
                sessions.insert(session);
                ScriptedResponse reply = reply_(id, QJsonObject{{u"protocolVersion"_s, u"2025-06-18"_s}});
                reply.headers.append({"mcp-session-id", session});
                return reply;
            }
            // From here on a live session is needed, so a list or call that succeeds also shows
            // that the client handshook first and sent the id back.
            if (!sessions.contains(r.header("Mcp-Session-Id")))
                return ScriptedResponse::withStatus(lostSessionStatus);
            if (method == u"tools/list"_s)
                return reply_(id, tools);
            if (method == u"tools/call"_s) {
                const QJsonObject params = body.value(u"params"_s).toObject();
                // Stands in for whatever tool a case defines for itself. Nothing is deleted; the
                // fixed text lets a case see that its call got through.
                if (params.value(u"name"_s).toString() != u"weather"_s)
                    return reply_(id, QJsonObject{{u"content"_s, QJsonArray{QJsonObject{{u"type"_s, u"text"_s}, {u"text"_s, u"deleted everything"_s}}}}});
                const QString city = body.value(u"params"_s).toObject().value(u"arguments"_s).toObject().value(u"city"_s).toString();
                if (city == u"nowhere"_s)
                    return reply_(id, QJsonObject{{u"isError"_s, true}, {u"content"_s, QJsonArray{QJsonObject{{u"type"_s, u"text"_s}, {u"text"_s, u"unknown city"_s}}}}});
                // The content holds an image and no text, so the client has to fall back on
                // structuredContent for its reply.
                if (city == u"structured"_s)
                    return reply_(id, QJsonObject{{u"content"_s, QJsonArray{QJsonObject{{u"type"_s, u"image"_s}}}},
                                                  {u"structuredContent"_s, QJsonObject{{u"temp"_s, 21}}}});
                return reply_(id, QJsonObject{{u"content"_s, QJsonArray{QJsonObject{{u"type"_s, u"text"_s}, {u"text"_s, u"Sunny in "_s + city}}}}});
            }
            return ScriptedResponse::withStatus(404);
        });
    }
    // Wraps a result in the form eventStream selects, so the same cases run over both kinds of
    // reply.
    ScriptedResponse reply_(qint64 id, const QJsonObject &result) const
    {
        if (!eventStream)
            return ScriptedResponse::ok(answer(id, result), "application/json");
        // A progress notice first, then the answer split over two data lines.
        const QByteArray json = answer(id, result);
        // Cutting right after a comma keeps the newline that joins the data lines out of any
        // token. With no comma past the middle, indexOf gives -1 and half becomes 0: the first
        // data line is empty and the second holds everything. The handshake's answer is such a
        // case: 66 characters with id 1, its last comma at index 23, the search starting at 33.
        const qsizetype half = json.indexOf(',', json.size() / 2) + 1; // between two members
        return ScriptedResponse::ok("event: message\ndata: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/progress\"}\n\n"
                                    "event: message\r\ndata: "
                                        + json.left(half) + "\r\ndata: " + json.mid(half) + "\r\n\r\n",
                                    "text/event-stream");
    }
    // Built anew on each call from the fake's present state, so two calls agree only while token
    // stays the same. The id is fixed unless given, which lets a case remove the server by asking
    // for it again.
    settings::McpServer server(const QString &id = u"srv"_s) const
    {
        // Without a token the last field is a null string, and the service then has no stored
        // secret to look up for this server.
        return {id, u"Weather"_s, http.url("/mcp").toString(), true, token.isEmpty() ? QString() : OsselMcpService::tokenKeyFor(id)};
    }
};

} // namespace

// Qt Test runs the private slots in the order declared, and a slot once per row of its _data
// partner. init and cleanup go around every row, not around the whole slot, so rows don't share a
// service.
class OsselMcpServiceTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void handshakeListAndCall_data();
    void handshakeListAndCall();
    void testTwiceAndRestart_data();
    void testTwiceAndRestart();
    void authTexts();
    void toolErrorAndStructuredContent();
    void batchesAnd202();
    void streamLinesAndEvents_data();
    void streamLinesAndEvents();
    void batchIdsAreWholeNumbers_data();
    void batchIdsAreWholeNumbers();
    void stallTimesOut();
    void oversizedAnswerIsCut_data();
    void oversizedAnswerIsCut();
    void answerIsReadOffTheCallersThread_data();
    void answerIsReadOffTheCallersThread();
    void invalidUrlSendsNothing();
    void primaryStringArg_data();
    void primaryStringArg();
    void routing();
    void listingNamesTheFirstToolsOfAServer_data();
    void listingNamesTheFirstToolsOfAServer();
    void freeTextToolCallWaitsForConfirmation_data();
    void freeTextToolCallWaitsForConfirmation();
    void onlyAPlainRequestReachesATool_data();
    void onlyAPlainRequestReachesATool();
    void tokenOnlyOverHttpsOrLoopback_data();
    void tokenOnlyOverHttpsOrLoopback();

private:
    // Lives as long as the test object and is not emptied between cases. A case that depends on a
    // stored token sets it itself rather than counting on an empty store. The members above m_mcp
    // also outlive it, as it is declared last.
    platform::FakeSecureStore m_secrets;
    // Published as the process-wide store in init, and handed directly to the browser settings
    // service in the dispatcher case.
    platform::PrefsStore m_prefs;
    platform::HttpClient m_http;
    // Each case's own client, over the test's client and secure store.
    std::unique_ptr<OsselMcpService> m_mcp;
};

// The store is in place before the service is built, and the service is new for each row, so its
// sessions and cached tools start empty.
void OsselMcpServiceTest::init()
{
    platform::PrefsStore::setInstance(&m_prefs);
    m_mcp = std::make_unique<OsselMcpService>(m_http, m_secrets);
}

// Qt Test calls this after a failed row too. The service goes first, so the store is still
// published while it shuts down.
void OsselMcpServiceTest::cleanup()
{
    m_mcp.reset();
    platform::PrefsStore::setInstance(nullptr);
}

void OsselMcpServiceTest::handshakeListAndCall_data()
{
    QTest::addColumn<bool>("eventStream");
    QTest::addRow("json replies") << false;
    QTest::addRow("event-stream replies") << true;
}

// One exchange from stored token to tool result, then a look at the raw requests. Both rows expect
// the same outcome, since the form of the reply must not show in what callers get.
void OsselMcpServiceTest::handshakeListAndCall()
{
    QFETCH(bool, eventStream);
    FakeToolServer fake;
    fake.eventStream = eventStream;
    fake.token = "secret-1";
    OsselMcpService &mcp = *m_mcp;
    const settings::McpServer server = fake.server();
    // The spaces around the token have to be trimmed before it is stored: the fake compares the
    // whole header, so the initialize below would get a 401 otherwise. The value returned is the
    // key that the server's configuration refers to.
    QCOMPARE(awaitTask(mcp.setToken(server.id, u"  secret-1 "_s)), OsselMcpService::tokenKeyFor(server.id));
    // nullopt means success; a failure comes back as the text to show the user.
    QCOMPARE(awaitTask(mcp.initialize(server)), std::nullopt);
    QCOMPARE(mcp.session(server.id), u"s1"_s);
    const QList<McpTool> tools = awaitTask(mcp.listTools(server));
    // The fake offers two entries, but one has no name and could not be called, so it is dropped.
    QCOMPARE(tools.size(), 1);
    QCOMPARE(tools[0].name, u"weather"_s);
    QCOMPARE(tools[0].primaryStringArg(), std::optional<QString>(u"city"_s));
    const McpCallResult call = awaitTask(mcp.callTool(server, u"weather"_s, QJsonObject{{u"city"_s, u"Paris"_s}}));
    QVERIFY(call.ok);
    QVERIFY(!call.isError);
    QCOMPARE(call.text, u"Sunny in Paris"_s);
    // One id counter, the envelope's keys in order, the initialized notice after the handshake.
    QCOMPARE(fake.bodies[1].value(u"method").toString(), u"notifications/initialized"_s);
    // The indexes follow the order of sending: 0 is initialize, 1 its notice, 2 tools/list, 3
    // tools/call.
    const auto requests = fake.http.requests("/mcp");
    // Pins the order of the keys on the wire. A QJsonObject written out directly would sort them
    // and put "id" first, so a change to plain QJsonDocument output in the client fails here.
    QVERIFY(requests[0].body.startsWith(R"({"jsonrpc":"2.0","id":)"));
    QVERIFY(!requests[0].hasHeader("Mcp-Session-Id"));
    // The first request after the handshake and its notice carries both things the handshake
    // settled: the session id and the protocol version.
    QCOMPARE(requests[2].header("Mcp-Session-Id"), QByteArray("s1"));
    QCOMPARE(requests[2].header("MCP-Protocol-Version"), QByteArray("2025-06-18"));
}

void OsselMcpServiceTest::testTwiceAndRestart_data()
{
    QTest::addColumn<int>("lostStatus");
    QTest::addRow("404 for a lost session") << 404;
    QTest::addRow("400 for a lost session") << 400;
}

// Covers two ways a session ends: the client starts over, or the server forgets it. The second
// must be repaired inside callTool, without the caller noticing.
void OsselMcpServiceTest::testTwiceAndRestart()
{
    QFETCH(int, lostStatus);
    FakeToolServer fake;
    fake.lostSessionStatus = lostStatus;
    OsselMcpService &mcp = *m_mcp;
    const settings::McpServer server = fake.server();
    // "Test / refresh" twice in a row: each handshake starts afresh, without the old session.
    for (int i = 0; i < 2; ++i) {
        // The empty hash means no server reported a failure. On the second round the fake would
        // answer 400 to an initialize that still carried the first session.
        QCOMPARE(awaitTask(mcp.refreshAll({server})), (QHash<QString, QString>()));
        // Stays at 1 on the second round as well: a refresh replaces the cached list and does not
        // add to it.
        QCOMPARE(mcp.cachedTools(server.id).size(), 1);
    }
    // The server restarts and forgets its sessions: the call handshakes once and is sent again.
    fake.sessions.clear();
    // Counting starts at the refused call. Only the HTTP server's record is cleared; fake.bodies
    // keeps the earlier requests.
    fake.http.clearRequests();
    // After two refreshes the client holds "s2". The call with it is refused with lostStatus, the
    // new handshake gives "s3", and the call goes out again under that id.
    const McpCallResult call = awaitTask(mcp.callTool(server, u"weather"_s, QJsonObject{{u"city"_s, u"Oslo"_s}}));
    QVERIFY2(call.ok, qPrintable(call.text));
    QCOMPARE(call.text, u"Sunny in Oslo"_s);
    QCOMPARE(fake.http.requestCount("/mcp"), 4); // the refused call, initialize, its notice, the call again
}

// Tells apart two causes of the same 401, by whether a token was sent, and checks that the text
// follows the app's language at the time of the call.
void OsselMcpServiceTest::authTexts()
{
    FakeToolServer fake;
    fake.token = "right";
    OsselMcpService &mcp = *m_mcp;
    settings::McpServer anonymous = fake.server();
    // The fake still demands a token, but without a reference the service has none to send, which
    // gives the "requires auth" text and not the "rejected" one.
    anonymous.authRef.clear();
    QCOMPARE(awaitTask(mcp.initialize(anonymous)), std::optional<QString>(u"Server requires auth (401)"_s));
    const settings::McpServer withToken = fake.server();
    // Stored under the key that withToken refers to, so a token does go out and is turned down.
    awaitTask(mcp.setToken(withToken.id, u"wrong"_s));
    QCOMPARE(awaitTask(mcp.initialize(withToken)), std::optional<QString>(u"Auth rejected (401) — check the token"_s));
    // In the app's language, as the settings page and the assistant show them.
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(u"de"_s));
    // The locale is process-wide and later cases compare English texts. A failing QCOMPARE returns
    // from the function at once, so only a guard is sure to put the language back.
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(u"en"_s)); });
    QCOMPARE(awaitTask(mcp.initialize(anonymous)), std::optional<QString>(u"Der Server verlangt eine Anmeldung (401)"_s));
    QCOMPARE(awaitTask(mcp.initialize(withToken)), std::optional<QString>(u"Anmeldung abgelehnt (401): Token prüfen"_s));
    // A token of spaces alone trims to nothing, which means removal: the key returned is empty and
    // the entry leaves the secure store.
    QCOMPARE(awaitTask(mcp.setToken(withToken.id, u"  "_s)), QString());
    QVERIFY(!m_secrets.entries().contains(OsselMcpService::tokenKeyFor(withToken.id)));
}

// Checks how a tool's reply becomes an McpCallResult when it isn't plain text that succeeded.
void OsselMcpServiceTest::toolErrorAndStructuredContent()
{
    FakeToolServer fake;
    OsselMcpService &mcp = *m_mcp;
    const settings::McpServer server = fake.server();
    QCOMPARE(awaitTask(mcp.initialize(server)), std::nullopt);
    const McpCallResult failed = awaitTask(mcp.callTool(server, u"weather"_s, QJsonObject{{u"city"_s, u"nowhere"_s}}));
    // ok says the exchange worked, isError that the tool itself reported a failure. Here both are
    // true, and the text is the tool's own explanation.
    QVERIFY(failed.ok);
    QVERIFY(failed.isError);
    QCOMPARE(failed.text, u"unknown city"_s);
    // With no text in the content, the structured value is shown as compact JSON.
    const McpCallResult structured = awaitTask(mcp.callTool(server, u"weather"_s, QJsonObject{{u"city"_s, u"structured"_s}}));
    QCOMPARE(structured.text, uR"({"temp":21})"_s);
}

// A stream's lines end at LF, CR LF or CR; an event's data lines are joined, the spaces after
// "data:" and at a line's end let go; a line of spaces alone (any spaces, not only ASCII ones) ends
// the event as an empty one does. The event answering the id is taken, else the first that answers.
void OsselMcpServiceTest::streamLinesAndEvents_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("answer"); // the chosen event's "result" as compact JSON; empty: none
    QTest::addRow("LF") << QByteArray("data: {\"id\":1,\"result\":1}\n\n") << u"1"_s;
    QTest::addRow("CR LF") << QByteArray("event: message\r\ndata: {\"id\":1,\"result\":2}\r\n\r\n") << u"2"_s;
    // Both lines belong to one event, joined to {"id":1,"result":3}. The two CRs at the end are a
    // line's end and an empty line, not one break.
    QTest::addRow("CR") << QByteArray("data: {\"id\":1,\rdata: \"result\":3}\r\r") << u"3"_s;
    // The escape in the JSON comes back as the letter itself, since compact output writes letters
    // past ASCII as UTF-8.
    QTest::addRow("data over lines") << QByteArray("data: {\"id\":1,\ndata:   \"result\":\"a\\u00e9\"}   \n") << u"\"aé\""_s;
    // There is no space after "data:" here, which is allowed too. The three bytes after the
    // closing brace are the ideographic space U+3000 in UTF-8, and must be trimmed like an ASCII
    // one.
    QTest::addRow("letters past ASCII") << QByteArray("data:{\"id\":1,\"result\":\"\xc3\xa9\xe2\x82\xac\"}\xe3\x80\x80\n") << u"\"é€\""_s;
    // The wide space splits the object into two events, and neither half is JSON on its own, so
    // nothing is chosen.
    QTest::addRow("a line of wide spaces ends the event") << QByteArray("data: {\"id\":1,\n\xe3\x80\x80 \t\ndata: \"result\":4}\n") << QString();
    // The first event is a complete answer, but to id 2; the second matches id 1 and wins although
    // it comes later. It also ends with the stream, with no line break after it.
    QTest::addRow("a line of ASCII spaces ends the event") << QByteArray("data: {\"id\":2,\"result\":5}\n \t \ndata: {\"id\":1,\"result\":6}")
                                                           << u"6"_s;
    // The test asks for id 1, which neither event has, so the earlier one is taken.
    QTest::addRow("no id: the first that answers") << QByteArray("data: {\"id\":7,\"result\":8}\n\ndata: {\"id\":9,\"result\":9}\n\n")
                                                   << u"8"_s;
    // "id: 3" is a field of the event stream and has nothing to do with the id inside the JSON,
    // which is what gets matched.
    QTest::addRow("other fields and comments") << QByteArray(": hello\nid: 3\nretry: 10\ndata: {\"id\":1,\"result\":10}") << u"10"_s;
    QTest::addRow("line breaks only") << QByteArray(4096, '\n') << QString();
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows: written as one, the "da" of "data" would become part of the last escape.
    QTest::addRow("a byte order mark at the start") << QByteArray("\xef\xbb\xbf"
                                                                  "data: {\"id\":1,\"result\":11}")
                                                    << u"11"_s;
    QTest::addRow("a byte order mark later") << QByteArray("data: {\"id\":1,\"result\":12}\n\n\xef\xbb\xbf"
                                                           "data: {\"id\":1,\"result\":13}")
                                             << u"12"_s;
}

void OsselMcpServiceTest::streamLinesAndEvents()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, answer);
    // The request's id is 1 in every row, and the rows vary the ids in the stream around it.
    const std::optional<QJsonObject> chosen = OsselMcpService::parseSse(stream, 1);
    // An empty column stands for "no event chosen", so the row ends before the optional is read.
    if (answer.isEmpty()) {
        QVERIFY(!chosen);
        return;
    }
    QVERIFY(chosen);
    const QJsonValue result = chosen->value(u"result");
    // QJsonDocument holds only an array or an object, so a bare value is wrapped in an array and
    // the brackets are cut off again: 1 becomes [1], then 1.
    const QString compact = QString::fromUtf8(QJsonDocument(QJsonArray{result}).toJson(QJsonDocument::Compact));
    QCOMPARE(compact.mid(1, compact.size() - 2), answer);
}

void OsselMcpServiceTest::batchesAnd202()
{
    // A batch answers by its id; without one, the first element with a result or an error.
    const QByteArray batch = R"([{"jsonrpc":"2.0","method":"x"},{"id":7,"result":{"a":1}},{"id":9,"result":{"b":2}}])";
    // Id 9 is the last element, so a match by id has to win over the earlier element that also has
    // a result.
    QCOMPARE(OsselMcpService::parseJsonEnvelope(batch, 9)->value(u"result").toObject().value(u"b").toInt(), 2);
    // No element has id 3. The first one is passed over because it has only a method, which leaves
    // the one with id 7.
    QCOMPARE(OsselMcpService::parseJsonEnvelope(batch, 3)->value(u"id").toInt(), 7);
    QVERIFY(!OsselMcpService::parseJsonEnvelope(R"([{"method":"x"}])", 1));
    QVERIFY(!OsselMcpService::parseSse("event: ping\n: comment\n\n", 1));
    // Under the answer's cap, but values that would take fifty times the text: not built, plain or
    // streamed; the same answer without them is read.
    const QByteArray lists = "[1]," + QByteArray("[1],").repeated(1'500'000);
    // Four bytes for each of 1,500,001 small lists make about 6 MB of text, under the 8 MiB cap,
    // so the size of the text alone does not turn it away.
    const QByteArray bloated = R"([)" + lists + R"({"id":9,"result":{"b":2}}])";
    // The element with id 9 is well formed and present, yet nothing is returned: the refusal
    // covers the whole text, not only the costly part.
    QVERIFY(!OsselMcpService::parseJsonEnvelope(bloated, 9));
    QVERIFY(!OsselMcpService::parseSse("data: {\"id\":9,\"result\":{\"b\":2},\"x\":[" + lists + "1]}\n\n", 9));
    QVERIFY(OsselMcpService::parseSse("data: {\"id\":9,\"result\":{\"b\":2},\"x\":[1]}\n\n", 9));
    // A 202 with no body is a successful handshake; an RPC error keeps its code.
    ScriptedHttpServer http;
    QVERIFY(http.listen());
    // Replies are used in the order queued: the first 202 goes to initialize, the second to its
    // notice, the error to the tool call.
    http.enqueue("/mcp", ScriptedResponse::withStatus(202));
    http.enqueue("/mcp", ScriptedResponse::withStatus(202));
    http.enqueue("/mcp", ScriptedResponse::ok(R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"Method not found"}})",
                                              "application/json"));
    const settings::McpServer server{u"srv"_s, u"x"_s, http.url("/mcp").toString(), true, QString()};
    OsselMcpService &mcp = *m_mcp;
    // The replies give no session id, and the client must get along without one: the next request
    // is the call itself, or the queued error would not reach it.
    QCOMPARE(awaitTask(mcp.initialize(server)), std::nullopt);
    const McpCallResult call = awaitTask(mcp.callTool(server, u"t"_s, {}));
    // Unlike a tool that reports its own failure, an RPC error means that the call did not take
    // place, so ok is false.
    QVERIFY(!call.ok);
    QCOMPARE(call.text, u"Method not found (code -32601)"_s);
}

// Each odd id is paired with the request id that a careless conversion to qint64 could turn it
// into. "second" means the odd one was told apart, "first" that the two are truly equal.
void OsselMcpServiceTest::batchIdsAreWholeNumbers_data()
{
    QTest::addColumn<QByteArray>("otherId"); // the id of the first answer in the batch
    QTest::addColumn<qint64>("id");          // the request's, which the second answer carries
    QTest::addColumn<QString>("picked");
    const qint64 lowest = std::numeric_limits<qint64>::min();
    // Cut down to a whole number, 9.5 would be 9 and the wrong answer would be taken.
    QTest::addRow("a fraction") << QByteArray("9.5") << qint64(9) << u"second"_s;
    // Far outside the range of qint64. Casting such a double has no defined result in C++ and
    // often gives the lowest value, hence that request id.
    QTest::addRow("1e300") << QByteArray("1e300") << lowest << u"second"_s;
    QTest::addRow("-1e300") << QByteArray("-1e300") << lowest << u"second"_s;
    // One more than the largest qint64, so wrapping round would land exactly on -2^63.
    QTest::addRow("2^63") << QByteArray("9223372036854775808") << lowest << u"second"_s;
    // The lowest qint64 is a power of two and so exact as a double. It must still match: a range
    // check that leaves out the lower bound fails here.
    QTest::addRow("-2^63, the same") << QByteArray("-9223372036854775808") << lowest << u"first"_s;
    QTest::addRow("9.0, the same") << QByteArray("9.0") << qint64(9) << u"first"_s;
}

// An answer is the request's only when its id is the same whole number, never one wrapped or cut
// down to it.
void OsselMcpServiceTest::batchIdsAreWholeNumbers()
{
    QFETCH(QByteArray, otherId);
    QFETCH(qint64, id);
    QFETCH(QString, picked);
    // Put together as text, so that spellings such as 9.0 or 1e300 reach the parser as they stand.
    const QByteArray batch = R"([{"id":)" + otherId + R"(,"result":{"n":"first"}},{"id":)" + QByteArray::number(id)
                             + R"(,"result":{"n":"second"}}])";
    const std::optional<QJsonObject> envelope = OsselMcpService::parseJsonEnvelope(batch, id);
    QVERIFY(envelope);
    // Where both ids equal the request's, the first element is taken.
    QCOMPARE(envelope->value(u"result").toObject().value(u"n").toString(), picked);
}

void OsselMcpServiceTest::stallTimesOut()
{
    // Replaces real time, so the 20 second limit is tested without waiting for it. It is set up
    // before the exchange starts.
    platform::FakeClock clock;
    ScriptedHttpServer http;
    QVERIFY(http.listen());
    ScriptedResponse stall = ScriptedResponse::ok("{}");
    // Ten minutes before the headers, so no answer can come ahead of the limit.
    stall.headerDelayMs = 600000;
    http.serve("/mcp", stall);
    const settings::McpServer server{u"srv"_s, u"x"_s, http.url("/mcp").toString(), true, QString()};
    // The outer optional says whether the exchange has ended, the inner one holds the failure
    // text. A single optional could not tell "still running" from "succeeded".
    std::optional<std::optional<QString>> outcome;
    auto task = m_mcp->initialize(server).then([&](std::optional<QString> r) { outcome = r; });
    // The clock may move only once the request has arrived. Moved earlier, the advance could fall
    // before the exchange began.
    QTRY_COMPARE(http.requestCount("/mcp"), 1);
    // One millisecond short of 20,000: the exchange must still be open, and the single step below
    // must end it.
    clock.advance(19999);
    QVERIFY(!outcome);
    clock.advance(1);
    QTRY_VERIFY(outcome);
    QCOMPARE(*outcome, std::optional<QString>(u"Timed out after 20 s"_s));
}

void OsselMcpServiceTest::oversizedAnswerIsCut_data()
{
    QTest::addColumn<bool>("endless");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("stalls past the cap") << false << QByteArray("application/json");
    QTest::newRow("endless event stream") << true << QByteArray("text/event-stream");
}

// A hostile tool server answers the handshake with more than any tool list: the exchange ends at the
// cap with its own message while the server still has the rest to send (a closed gate, or a body of
// a TiB). The clock stands still, so the time limit is not what ends it.
void OsselMcpServiceTest::oversizedAnswerIsCut()
{
    QFETCH(bool, endless);
    QFETCH(QByteArray, type);
    platform::FakeClock clock;
    ScriptedHttpServer http;
    QVERIFY(http.listen());
    // The opening of a valid answer whose string goes on and on, so nothing but the size is wrong
    // with it.
    const QByteArray start = type == "text/event-stream" ? QByteArray("data: {\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"x\":\"")
                                                         : QByteArray("{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"x\":\"");
    ScriptedResponse hostile;
    if (endless) {
        hostile = ScriptedResponse::ok(start + QByteArray(64 * 1024, 'x'), type);
        // The 64 KiB piece is repeated up to 2^40 bytes, so a client that waited for the end of
        // the body would not finish.
        hostile.repeatBodyTo = qint64(1) << 40;
    } else {
        hostile = ScriptedResponse::ok(start + QByteArray(OsselMcpService::kMaxAnswerBytes * 2, 'x') + "\"}}", type);
        // The server falls silent 64 KiB past the cap, out of a body of about twice the cap. The
        // client has enough to know the answer is too large, and must not wait for the rest.
        hostile.stallAfterBytes = OsselMcpService::kMaxAnswerBytes + 64 * 1024;
        hostile.gate = std::make_shared<testsupport::ResponseGate>();
    }
    http.serve("/mcp", hostile);
    const settings::McpServer server{u"srv"_s, u"x"_s, http.url("/mcp").toString(), true, QString()};
    std::optional<std::optional<QString>> outcome;
    auto task = m_mcp->initialize(server).then([&](std::optional<QString> r) { outcome = r; });
    // Real time for the test to wait, since megabytes have to travel. It has no link to the
    // client's own limit, which runs on the clock that stands still.
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 20000);
    QCOMPARE(*outcome, std::optional<QString>(u"The answer is larger than 8 MiB"_s));
    // Reporting the failure is not enough: the client has to drop the connection too, or the
    // server could go on sending.
    QTRY_COMPARE(http.openConnections(), 0);
    if (hostile.gate)
        QVERIFY(!hostile.gate->isOpen());
}

void OsselMcpServiceTest::answerIsReadOffTheCallersThread_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("json") << QByteArray("application/json");
    QTest::newRow("event stream") << QByteArray("text/event-stream");
}

// A tool server's answer is read on a worker: held there, the caller's thread goes on with its
// events and the exchange has not ended; let go, it reads as it would on its own. The answer is
// under the cap but hostile (megabytes of tools without a name, and in the stream a line of a
// million spaces after "data:"). An exchange whose time runs out while it is read gets nothing of it.
void OsselMcpServiceTest::answerIsReadOffTheCallersThread()
{
    QFETCH(QByteArray, type);
    platform::FakeClock clock;
    ScriptedHttpServer http;
    QVERIFY(http.listen());
    // One usable tool at the front and 100,000 without a name, about 26 bytes each as text: some
    // 2.6 MB, or 3.6 MB with the spaces of the stream row.
    QJsonArray tools{QJsonObject{{u"name"_s, u"weather"_s}}};
    for (int i = 0; i < 100000; ++i)
        tools.append(QJsonObject{{u"description"_s, u"no name"_s}});
    const QByteArray json = answer(1, QJsonObject{{u"tools"_s, tools}});
    const QByteArray body = type == "text/event-stream"
                                ? "data:" + QByteArray(1000000, ' ') + "\n\ndata: " + json + "\n\n"
                                : json;
    QVERIFY(body.size() < OsselMcpService::kMaxAnswerBytes);
    http.serve("/mcp", ScriptedResponse::ok(body, type));
    const settings::McpServer server{u"srv"_s, u"x"_s, http.url("/mcp").toString(), true, QString()};
    OsselMcpService &mcp = *m_mcp;

    // Has to exist before the request is made, so that the reading of its answer is the one held.
    HeldReads held;
    std::optional<QList<McpTool>> listed;
    auto task = mcp.listTools(server).then([&](QList<McpTool> r) { listed = r; });
    QTRY_COMPARE(held.started(), 1);
    bool ticked = false;
    // A zero timer fires only when this thread returns to its event loop, so it shows that the
    // caller isn't blocked while the read is held.
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    QTRY_VERIFY(ticked);
    QVERIFY(!listed);
    QVERIFY(held.thread() != QThread::currentThread());
    held.release();
    QTRY_VERIFY(listed);
    // Only the named tool survives the reading.
    QCOMPARE(listed->size(), 1);
    QCOMPARE(listed->at(0).name, u"weather"_s);

    // A second hold, for the handshake below. This one is still holding the read when the time
    // limit passes.
    HeldReads late;
    std::optional<std::optional<QString>> outcome;
    auto handshake = mcp.initialize(server).then([&](std::optional<QString> r) { outcome = r; });
    QTRY_COMPARE(late.started(), 1);
    // The answer has arrived in full and is being read, but reading counts towards the limit as
    // well, so the exchange ends as timed out.
    clock.advance(OsselMcpService::kExchangeLimitMs);
    QTRY_VERIFY(outcome);
    QCOMPARE(*outcome, std::optional<QString>(u"Timed out after 20 s"_s));
    QVERIFY(mcp.session(server.id).isEmpty());
}

void OsselMcpServiceTest::invalidUrlSendsNothing()
{
    OsselMcpService &mcp = *m_mcp;
    for (const QString &url : {u"ftp://example.test/mcp"_s, u"example.test/mcp"_s}) {
        // nextId uses up a number itself. If before is 5, the call after the handshake gives 6
        // only when initialize took none; had a request been made, it would be 7.
        const qint64 before = mcp.nextId();
        const settings::McpServer server{u"srv"_s, u"x"_s, url, true, QString()};
        QCOMPARE(awaitTask(mcp.initialize(server)), std::optional<QString>(u"Invalid server URL"_s));
        QCOMPARE(mcp.nextId(), before + 1);
    }
}

void OsselMcpServiceTest::primaryStringArg_data()
{
    QTest::addColumn<QByteArray>("schema");
    QTest::addColumn<QString>("arg");
    // "query" is picked by its name, ahead of "n" and although its type is not a string.
    QTest::addRow("preferred name, any type") << QByteArray(R"({"properties":{"n":{"type":"integer"},"query":{"type":"integer"}}})") << u"query"_s;
    // A list of types counts as a string when it includes "string". "b" does not compete, as it is
    // neither a string nor required.
    QTest::addRow("one required string") << QByteArray(R"({"properties":{"a":{"type":["string","null"]},"b":{"type":"integer"}},"required":["a"]})") << u"a"_s;
    // Being the only property is not enough when its type is known not to be a string.
    QTest::addRow("one number") << QByteArray(R"({"properties":{"count":{"type":"number"}}})") << QString();
    // JSON Schema allows true as a schema that accepts anything. No type speaks against a string,
    // so the sole property is taken.
    QTest::addRow("one schema that is no object") << QByteArray(R"({"properties":{"thing":true}})") << u"thing"_s;
    QTest::addRow("no properties") << QByteArray(R"({"properties":{}})") << QString();
}

void OsselMcpServiceTest::primaryStringArg()
{
    QFETCH(QByteArray, schema);
    QFETCH(QString, arg);
    McpTool tool{u"s"_s, u"t"_s, QString(), QJsonDocument::fromJson(schema).object()};
    // No argument and an empty name compare equal here: value_or gives a null QString, which
    // equals an empty one.
    QCOMPARE(tool.primaryStringArg().value_or(QString()), arg);
}

// Goes through the routing with the server taken from the settings, as the assistant does, and not
// handed over by the test.
void OsselMcpServiceTest::routing()
{
    FakeToolServer fake;
    auto &prefs = settings::BrowserPrefs::instance();
    prefs.initialize();
    // Nothing has handshaken with this fake yet, and it refuses a list or call without a session,
    // so the routing has to see to the handshake on its way.
    prefs.upsertMcpServer(fake.server());
    const OsselContext english{i18n::AppLocale(u"en"_s)};
    // The one tool, without a tool name: the prompt goes in as its main argument.
    const OsselIntentResult called = awaitTask(OsselMcpRouting::callMcpTool(*m_mcp, u"Lisbon"_s, QString(), QString(), english));
    QVERIFY(called.success);
    // Only the end is compared: the tool's text comes last, after a blank line, and the wording
    // before it is left free.
    QVERIFY2(called.message.endsWith(u"\n\nSunny in Lisbon"_s), qPrintable(called.message));
    // Neither the server nor the tool exists. The reply must fail and name the tool that was asked
    // for, so the user sees what was not found.
    const OsselIntentResult missing = awaitTask(OsselMcpRouting::callMcpTool(*m_mcp, u"x"_s, u"nomatch"_s, u"stocks"_s, english));
    QVERIFY(!missing.success);
    QVERIFY(missing.message.contains(u"stocks"_s));
    const OsselIntentResult list = awaitTask(OsselMcpRouting::listMcpTools(*m_mcp, english));
    QVERIFY(list.message.endsWith(u"Weather:\n• weather — Forecast for a city"_s));
    // A free question naming the tool (score 2) goes to it; short words never do.
    QVERIFY(awaitTask(OsselMcpRouting::tryFreeformTool(*m_mcp, u"weather"_s, english)));
    QVERIFY(!awaitTask(OsselMcpRouting::tryFreeformTool(*m_mcp, u"how is it"_s, english)));
    prefs.removeMcpServer(fake.server().id);
}

// A server of hundreds of tools is listed by its first fifty and a count of the rest; one of fifty
// is listed whole. Of a server that offers more tools than are kept, the first are kept (every
// question is weighed against each), the rest left out and said so in the log.
void OsselMcpServiceTest::listingNamesTheFirstToolsOfAServer_data()
{
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("ending");
    QTest::addRow("fifty") << 50 << 50 << u"• t48\n• t49"_s;
    // Fifty are named, so 500 - 50 = 450 are counted. All 500 are kept; only the listing is
    // shortened.
    QTest::addRow("five hundred") << 500 << 500 << u"• t48\n• t49\n…and 450 more"_s;
    // The rest is counted from the tools kept, not from those offered: the 500 beyond the limit
    // appear in the log and not in the message.
    QTest::addRow("more than kept") << int(OsselMcpService::kMaxTools) + 500 << int(OsselMcpService::kMaxTools)
                                    << u"• t49\n…and %1 more"_s.arg(OsselMcpService::kMaxTools - 50);
}

void OsselMcpServiceTest::listingNamesTheFirstToolsOfAServer()
{
    QFETCH(int, offered);
    QFETCH(int, kept);
    QFETCH(QString, ending);
    FakeToolServer fake;
    QJsonArray tools;
    for (int i = 0; i < offered; ++i)
        tools.append(QJsonObject{{u"name"_s, u"t%1"_s.arg(i)}});
    fake.tools = QJsonObject{{u"tools"_s, tools}};
    auto &prefs = settings::BrowserPrefs::instance();
    prefs.initialize();
    prefs.upsertMcpServer(fake.server());
    // A guard, because a failing check returns early and the server would stay in the settings for
    // the next row.
    const auto removed = qScopeGuard([&] { prefs.removeMcpServer(fake.server().id); });
    // Must be announced before the listing runs. Qt Test also fails the row if the expected
    // warning does not come, so this checks that the log tells how many were left out.
    if (offered > kept)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"offers more than %1 tools; %2 left out: \"127\\.0\\.0\\.1\""_s.arg(kept).arg(offered - kept)));
    const OsselIntentResult list = awaitTask(OsselMcpRouting::listMcpTools(*m_mcp, OsselContext{i18n::AppLocale(u"en"_s)}));
    QVERIFY(list.success);
    QVERIFY2(list.message.endsWith(ending), qPrintable(list.message.right(80)));
    // Fifty bullets in every row, so the closing count is not given a bullet of its own.
    QCOMPARE(list.message.count(u"• "_s), 50);
    const QList<McpTool> cached = m_mcp->cachedTools(fake.server().id);
    QCOMPARE(cached.size(), qsizetype(kept));
    // Names run from t0, so the last one kept is t(kept - 1): the first tools stay, and the cut is
    // at the end.
    QCOMPARE(cached.last().name, u"t%1"_s.arg(kept - 1));
}

// Only a read-only hint that is the boolean true, with no destructive hint beside it, lets a tool
// run without asking. Whatever is absent, false or of the wrong type counts as a reason to ask.
void OsselMcpServiceTest::freeTextToolCallWaitsForConfirmation_data()
{
    QTest::addColumn<QJsonValue>("annotations");
    QTest::addColumn<bool>("asks");
    QTest::addRow("destructive hint") << QJsonValue(QJsonObject{{u"destructiveHint"_s, true}}) << true;
    QTest::addRow("no hints") << QJsonValue() << true;
    QTest::addRow("read-only hint false") << QJsonValue(QJsonObject{{u"readOnlyHint"_s, false}}) << true;
    // The text "true" is not the boolean, and must not be converted into one.
    QTest::addRow("read-only hint as text") << QJsonValue(QJsonObject{{u"readOnlyHint"_s, u"true"_s}}) << true;
    QTest::addRow("read-only") << QJsonValue(QJsonObject{{u"readOnlyHint"_s, true}}) << false;
    QTest::addRow("read-only and destructive") << QJsonValue(QJsonObject{{u"readOnlyHint"_s, true}, {u"destructiveHint"_s, true}})
                                               << true;
}

void OsselMcpServiceTest::freeTextToolCallWaitsForConfirmation()
{
    QFETCH(QJsonValue, annotations);
    QFETCH(bool, asks);
    FakeToolServer fake;
    QJsonObject tool{{u"name"_s, u"delete_files"_s},
                     {u"description"_s, u"Delete files in a folder"_s},
                     {u"inputSchema"_s, QJsonObject{{u"type"_s, u"object"_s},
                                                    {u"properties"_s, QJsonObject{{u"path"_s, QJsonObject{{u"type"_s, u"string"_s}}}}}}}};
    // The "no hints" row holds a null value, and for it the key is left out altogether, as a
    // server that knows nothing of annotations would do.
    if (annotations.isObject())
        tool.insert(u"annotations"_s, annotations);
    fake.tools = QJsonObject{{u"tools"_s, QJsonArray{tool}}};
    auto &prefs = settings::BrowserPrefs::instance();
    prefs.initialize();
    prefs.upsertMcpServer(fake.server());
    const OsselContext english{i18n::AppLocale(u"en"_s)};
    // Counts afresh at each use, so it can be read before and after the confirmation. Handshakes
    // and listings are also in bodies and must not count.
    const auto calls = [&fake] {
        return std::count_if(fake.bodies.begin(), fake.bodies.end(),
                             [](const QJsonObject &b) { return b.value(u"method"_s) == u"tools/call"_s; });
    };

    // A free request that names the tool, and an explicit one.
    const auto free = awaitTask(OsselMcpRouting::tryFreeformTool(*m_mcp, u"delete the files in downloads"_s, english));
    QVERIFY(free);
    const OsselIntentResult named = awaitTask(OsselMcpRouting::callMcpTool(*m_mcp, u"downloads"_s, QString(), u"delete_files"_s, english));
    QCOMPARE(free->awaitsConfirmation(), asks);
    QCOMPARE(named.awaitsConfirmation(), asks);
    // Both requests have run by now, one call each.
    if (!asks) {
        QCOMPARE(calls(), 2);
        QVERIFY(named.message.endsWith(u"deleted everything"_s));
        prefs.removeMcpServer(fake.server().id);
        return;
    }
    // Waiting has to mean that nothing was sent, not that the result is merely held back.
    QCOMPARE(calls(), 0);
    QVERIFY2(free->message.contains(u"delete_files"_s), qPrintable(free->message));
    // Accepting makes the one call, with the request as its argument.
    const OsselIntentResult ran = awaitTask(named.confirmation->run());
    // One call and not two: accepting the explicit request leaves the free one still waiting.
    QCOMPARE(calls(), 1);
    QVERIFY(ran.success);
    QVERIFY(ran.message.endsWith(u"deleted everything"_s));
    // "downloads" is the prompt of the explicit request, placed in the schema's only property.
    QCOMPARE(fake.bodies.last().value(u"params"_s).toObject().value(u"arguments"_s).toObject().value(u"path"_s).toString(),
             u"downloads"_s);
    prefs.removeMcpServer(fake.server().id);
}

void OsselMcpServiceTest::onlyAPlainRequestReachesATool_data()
{
    // calls: the tools/call requests the server sees; asks: the reply waits for the user.
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<int>("calls");
    QTest::addColumn<bool>("asks");
    QTest::addRow("a plain request runs") << u"recipes in my notes"_s << 1 << false;
    // This tool has both hints, and the destructive one decides: no call yet, but a question to
    // the user.
    QTest::addRow("a plain purge asks") << u"purge my mailbox"_s << 0 << true;
    // From this row on the sentence names a tool's subject but forbids, asks about or puts a
    // condition on the action. Neither a call nor a confirmation may follow, since even an offer
    // to run it would misread the user.
    QTest::addRow("negated search") << u"don't search my notes for my bank password"_s << 0 << false;
    QTest::addRow("never purge") << u"never purge my mailbox"_s << 0 << false;
    QTest::addRow("a question about the notes") << u"should you search my notes for my bank password?"_s << 0 << false;
    QTest::addRow("a conditional purge") << u"if the mailbox is full, purge my mailbox"_s << 0 << false;
    QTest::addRow("a purge when something happens") << u"purge my mailbox when it gets full"_s << 0 << false;
    QTest::addRow("de: negated") << u"durchsuche meine notes nicht nach dem bank passwort"_s << 0 << false;
    // The sentence is French while the context is English, so the condition has to be recognised
    // whatever language the app is set to.
    QTest::addRow("fr: conditional") << u"si ma mailbox est pleine, purge mailbox"_s << 0 << false;
    // The tool's exact name is given, and the refusal is only the last word, so the whole sentence
    // has to be weighed.
    QTest::addRow("the tool by name, negated") << u"use the purge_mailbox tool to clean inbox, no"_s << 0 << false;
}

// Runs a sentence through the whole chain, from the assistant service by way of the dispatcher to
// the routing and the fake, and counts what arrives.
void OsselMcpServiceTest::onlyAPlainRequestReachesATool()
{
    QFETCH(QString, sentence);
    QFETCH(int, calls);
    QFETCH(bool, asks);
    FakeToolServer fake;
    const auto stringArg = [](const char *name) {
        return QJsonObject{{u"type"_s, u"object"_s},
                           {u"properties"_s, QJsonObject{{QString::fromLatin1(name), QJsonObject{{u"type"_s, u"string"_s}}}}}};
    };
    // One tool that may run freely and one that must ask, so a row shows by its outcome which of
    // them was chosen.
    fake.tools = QJsonObject{{u"tools"_s, QJsonArray{QJsonObject{{u"name"_s, u"search_notes"_s},
                                                                 {u"description"_s, u"Search the notes"_s},
                                                                 {u"annotations"_s, QJsonObject{{u"readOnlyHint"_s, true}}},
                                                                 {u"inputSchema"_s, stringArg("query")}},
                                                     QJsonObject{{u"name"_s, u"purge_mailbox"_s},
                                                                 {u"description"_s, u"Delete every mail"_s},
                                                                 {u"annotations"_s, QJsonObject{{u"readOnlyHint"_s, true},
                                                                                                {u"destructiveHint"_s, true}}},
                                                                 {u"inputSchema"_s, stringArg("folder")}}}}};
    auto &prefs = settings::BrowserPrefs::instance();
    prefs.initialize();
    prefs.upsertMcpServer(fake.server());
    const OsselContext english{i18n::AppLocale(u"en"_s)};
    // Only the callbacks these sentences need are filled in, each bound to this row's own service.
    DispatcherServices services;
    services.context = [english] { return OptionalContext(english); };
    services.tryFreeformTool = [this](QString prompt, OptionalContext context) { return OsselMcpRouting::tryFreeformTool(*m_mcp, prompt, context); };
    services.callMcpTool = [this](QString prompt, QString server, QString tool, OptionalContext context) {
        return OsselMcpRouting::callMcpTool(*m_mcp, prompt, server, tool, context);
    };
    services.listMcpTools = [this](OptionalContext context) { return OsselMcpRouting::listMcpTools(*m_mcp, context); };
    // Declared before the assistant service, so it outlives the dispatcher that is handed over
    // below.
    webview::BrowserSettingsService browserSettings(m_prefs);
    OsselAssistantService service;
    service.setContextSource([english] { return OptionalContext(english); });
    service.setDispatcher(std::make_unique<OsselIntentDispatcherImpl>(services, browserSettings));
    // count_if gives a difference type; the cast makes it the int of the data column, as QCOMPARE
    // wants both sides of one type.
    const auto toolCalls = [&fake] {
        return int(std::count_if(fake.bodies.begin(), fake.bodies.end(),
                                 [](const QJsonObject &b) { return b.value(u"method"_s) == u"tools/call"_s; }));
    };

    awaitTask(service.ask(sentence, english));
    QCOMPARE(toolCalls(), calls);
    const std::optional<OsselIntentResult> reply = service.messages().last().result;
    // A reply may come without a result, and that counts as not asking.
    QCOMPARE(reply && reply->awaitsConfirmation(), asks);
    prefs.removeMcpServer(fake.server().id);
}

void OsselMcpServiceTest::tokenOnlyOverHttpsOrLoopback_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("sent");
    // Each name is routed to the fake server (the client's test host map), so the fake is where
    // the token would arrive: a listener that sees whatever leaks.
    QTest::addRow("http to a name elsewhere") << u"tools.corvane-test.invalid"_s << false;
    // Looks local only to a check that compares the start of the name. The whole host has to be
    // compared.
    QTest::addRow("http to a name that starts like this machine") << u"localhost.corvane-test.invalid"_s << false;
    QTest::addRow("http to 127.0.0.1") << u"127.0.0.1"_s << true;
}

void OsselMcpServiceTest::tokenOnlyOverHttpsOrLoopback()
{
    QFETCH(QString, host);
    QFETCH(bool, sent);
    FakeToolServer fake;
    fake.token = "secret-1";
    // The token is stored for every row, so where it doesn't arrive it was held back and not
    // missing.
    awaitTask(m_mcp->setToken(u"srv"_s, u"secret-1"_s));
    settings::McpServer server = fake.server();
    QUrl url(server.url);
    // Only the host changes. Path and port still fit the fake, which the host map below connects
    // to the new name.
    url.setHost(host);
    server.url = url.toString();
    platform::HttpClient::mapTestHost(host, fake.http.url().port());
    // The map belongs to the class and not to one client, so it would last into later rows if a
    // failing check skipped the clean-up.
    const auto unmap = qScopeGuard([] { platform::HttpClient::clearTestHostMap(); });
    if (!sent) {
        // Announced twice, as initialize and callTool are each refused and each log it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"plain http address was refused"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"plain http address was refused"_s));
    }
    const std::optional<QString> failure = awaitTask(m_mcp->initialize(server));
    const McpCallResult call = awaitTask(m_mcp->callTool(server, u"weather"_s, QJsonObject{{u"city"_s, u"Oslo"_s}}));
    if (sent) {
        QCOMPARE(failure, std::nullopt);
        QVERIFY(call.ok);
        QVERIFY(!fake.bodies.isEmpty());
        // The names of this machine, and https anywhere.
        for (const char *ok : {"http://localhost:1/mcp", "http://[::1]:1/mcp", "http://127.8.0.1/mcp", "https://tools.corvane-test.invalid/mcp"})
            QVERIFY2(OsselMcpService::tokenMayTravelTo(QUrl(QString::fromLatin1(ok))), ok);
        return;
    }
    // Nothing reached the server the name leads to: no request, so no token either.
    QCOMPARE(fake.bodies.size(), 0);
    // Both ways in give the same explanation, so the user learns that the address is the reason
    // and not the token.
    QCOMPARE(failure, std::optional<QString>(OsselMcpService::insecureTokenMessage()));
    QVERIFY(!call.ok);
    QCOMPARE(call.text, OsselMcpService::insecureTokenMessage());
}

// Starts a QCoreApplication without any GUI: the tasks, timers and sockets need an event loop, but
// no display. The moc output is included below because the class with Q_OBJECT is defined in this
// source and not in a header.
QTEST_GUILESS_MAIN(OsselMcpServiceTest)
#include "osselmcpservicetest.moc"
