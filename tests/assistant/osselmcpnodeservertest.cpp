/*
 * Exercises the tool-server client and the settings page state over real HTTP against a Node child
 * process on the local machine. NodeToolServer launches the script and learns its port from the
 * first line of output, and serverAt turns that into a server entry for OsselMcpService. init and
 * cleanup run around every case and data row, giving each a new service with a stored token. The
 * cases cover handshake, listing and calls, repeated handshakes with a server restart, and the
 * texts for refused authentication.
 */
#include "assistant/mcpserverspagestate.h"
#include "assistant/osselmcpservice.h"
#include "i18n/accountstrings.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "settings/browserprefs.h"
#include "support/awaittask.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace corvane;
using namespace corvane::assistant;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;

namespace {

// The tool server of tests/assistant/toolserver (the protocol package's own server side) as a
// child process on 127.0.0.1: stateful, with a bearer check in front.
class NodeToolServer {
public:
    NodeToolServer(QString mode, QString token)
        : m_mode(std::move(mode))
        , m_token(std::move(token))
    {
    }
    // Stops the child, so a check that fails and returns early leaves no server process running.
    ~NodeToolServer() { stop(); }

    // Starts on port (0: a free one); false with the reason in error().
    bool start(quint16 port = 0)
    {
        const QString node = QStandardPaths::findExecutable(u"node"_s);
        if (node.isEmpty()) {
            m_error = u"node is not installed (scripts/setup installs it)"_s;
            return false;
        }
        if (!QFileInfo::exists(QStringLiteral(CORVANE_TOOLSERVER_MODULES "/@modelcontextprotocol/sdk/package.json"))) {
            m_error = u"the tool server's packages are missing in " CORVANE_TOOLSERVER_MODULES " (run scripts/setup)"_s;
            return false;
        }
        // Sends the script's errors to the test's own output and keeps standard output for the
        // line with the port.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(node, {QStringLiteral(CORVANE_TOOLSERVER_SCRIPT), QStringLiteral(CORVANE_TOOLSERVER_MODULES), m_mode,
                               m_token, QString::number(port)});
        QByteArray out;
        // The line may arrive in pieces, so reading goes on until a newline. The 60 seconds apply
        // to each wait, not to the whole start. A timeout or an early exit ends the loop, and the
        // prefix check below then reports whatever was read.
        while (!out.contains('\n') && m_process.waitForReadyRead(60000))
            out += m_process.readAllStandardOutput();
        if (!out.startsWith("listening ")) {
            m_error = u"the tool server did not start: "_s + QString::fromUtf8(out);
            return false;
        }
        // "listening " is 10 characters long, so "listening 43817\n" gives 43817. Text that is not
        // a number gives 0, which counts as a failed start.
        m_port = quint16(out.mid(10).trimmed().toUInt());
        return m_port != 0;
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        // Waits for the process to end, because restart() needs the same port again at once.
        m_process.waitForFinished();
    }
    bool restart()
    {
        stop();
        // Reuses the earlier port, so url() and the server entries already built from it stay
        // valid.
        return start(m_port);
    }
    QString error() const { return m_error; }
    QString url() const { return u"http://127.0.0.1:%1/mcp"_s.arg(m_port); }

private:
    QString m_mode;
    QString m_token;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

const QString kToken = u"node-secret"_s;

} // namespace

// The tool-server client and the settings page's test against a real server of the protocol
// package, once answering with event streams and once with JSON.
class OsselMcpNodeServerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void handshakeListAndCall_data() { modes(); }
    void handshakeListAndCall();
    void testTwiceThenRestart_data() { modes(); }
    void testTwiceThenRestart();
    void authTexts();

private:
    void modes();
    // The entry holds the key under which the token is stored, not the token. Without a token the
    // key is empty.
    settings::McpServer serverAt(const NodeToolServer &node, bool withToken = true) const
    {
        return {u"node"_s, u"Weather"_s, node.url(), true, withToken ? OsselMcpService::tokenKeyFor(u"node"_s) : QString()};
    }
    platform::FakeSecureStore m_secrets;
    platform::PrefsStore m_prefs;
    platform::HttpClient m_http;
    // Each case's own client, over the test's client and secure store.
    std::unique_ptr<OsselMcpService> m_mcp;
};

void OsselMcpNodeServerTest::modes()
{
    QTest::addColumn<QString>("mode");
    QTest::addRow("event-stream replies") << u"stream"_s;
    QTest::addRow("json replies") << u"json"_s;
}

void OsselMcpNodeServerTest::init()
{
    platform::PrefsStore::setInstance(&m_prefs);
    m_mcp = std::make_unique<OsselMcpService>(m_http, m_secrets);
    // Stores the token under the id "node", the same id that serverAt uses to build its key.
    awaitTask(m_mcp->setToken(u"node"_s, kToken));
}

void OsselMcpNodeServerTest::cleanup()
{
    m_mcp.reset();
    // Takes the entry out while the test's preferences are still installed. BrowserPrefs is
    // reached through a shared instance, so the entry could otherwise reach the next case.
    settings::BrowserPrefs::instance().removeMcpServer(u"node"_s);
    platform::PrefsStore::setInstance(nullptr);
}

void OsselMcpNodeServerTest::handshakeListAndCall()
{
    QFETCH(QString, mode);
    NodeToolServer node(mode, kToken);
    QVERIFY2(node.start(), qPrintable(node.error()));
    OsselMcpService &mcp = *m_mcp;
    const settings::McpServer server = serverAt(node);
    // initialize reports an error text, so nullopt means success.
    QCOMPARE(awaitTask(mcp.initialize(server)), std::nullopt);
    QVERIFY(!mcp.session(server.id).isEmpty());

    QList<McpTool> tools = awaitTask(mcp.listTools(server));
    // Sorts by name so that the indexes below do not depend on the order in which the server lists
    // its tools.
    std::sort(tools.begin(), tools.end(), [](const McpTool &a, const McpTool &b) { return a.name < b.name; });
    QCOMPARE(tools.size(), 2);
    QCOMPARE(tools[0].name, u"temperature"_s);
    QCOMPARE(tools[1].name, u"weather"_s);
    QCOMPARE(tools[1].description, u"Forecast for a city"_s);
    QCOMPARE(tools[1].primaryStringArg(), std::optional<QString>(u"city"_s));

    const McpCallResult call = awaitTask(mcp.callTool(server, u"weather"_s, QJsonObject{{u"city"_s, u"Paris"_s}}));
    QVERIFY2(call.ok, qPrintable(call.text));
    QVERIFY(!call.isError);
    QCOMPARE(call.text, u"Sunny in Paris"_s);
    // A tool that throws: the exchange succeeds, the result is the tool's error.
    const McpCallResult failed = awaitTask(mcp.callTool(server, u"weather"_s, QJsonObject{{u"city"_s, u"nowhere"_s}}));
    QVERIFY(failed.ok);
    QVERIFY(failed.isError);
    QCOMPARE(failed.text, u"unknown city"_s);
    // Only an image as content: the structured result is the answer.
    const McpCallResult structured = awaitTask(mcp.callTool(server, u"temperature"_s, QJsonObject{{u"city"_s, u"Oslo"_s}}));
    QVERIFY(structured.ok);
    QCOMPARE(structured.text, uR"({"celsius":21,"city":"Oslo"})"_s);
    // A tool the server does not have: the protocol error with its code.
    const McpCallResult unknown = awaitTask(mcp.callTool(server, u"tide"_s, QJsonObject()));
    QVERIFY(!unknown.ok);
    // -32602 is JSON-RPC's "invalid params". Just the tool's name and the code are checked,
    // leaving the rest of the server's wording free.
    QVERIFY2(unknown.text.contains(u"tide"_s) && unknown.text.endsWith(u"(code -32602)"_s), qPrintable(unknown.text));
}

void OsselMcpNodeServerTest::testTwiceThenRestart()
{
    QFETCH(QString, mode);
    NodeToolServer node(mode, kToken);
    QVERIFY2(node.start(), qPrintable(node.error()));
    const settings::McpServer server = serverAt(node);
    auto &prefs = settings::BrowserPrefs::instance();
    prefs.initialize();
    prefs.upsertMcpServer(server);
    McpServersPageState page(*m_mcp);
    page.load();
    // Reads the page afresh on each call. Without a server in the list, value(0) gives an empty
    // status instead of an invalid access.
    const auto status = [&page] { return page.servers().value(0).toMap().value(u"statusText"_s).toString(); };
    const QString reachable = i18n::McpStrings::get(u"mcp_reachable"_s, {{u"count"_s, u"2"_s}});
    OsselMcpService &mcp = *m_mcp;

    // "Test / refresh" twice in a row: each handshake is a new session, the old one is not offered.
    QStringList sessions;
    for (int i = 0; i < 2; ++i) {
        page.testServer(server.id);
        // Runs the event loop for up to 30 seconds until the test has finished. This relies on
        // testServer setting "testing" before it returns, otherwise the wait would end at once.
        QTRY_COMPARE_WITH_TIMEOUT(page.servers().value(0).toMap().value(u"statusKind"_s).toString() != u"testing"_s, true, 30000);
        QCOMPARE(status(), reachable);
        sessions.append(mcp.session(server.id));
    }
    QVERIFY(!sessions[0].isEmpty());
    QVERIFY(sessions[0] != sessions[1]);

    // The server restarts and knows no session any more (it answers 400): the call handshakes
    // once and is sent again.
    QVERIFY2(node.restart(), qPrintable(node.error()));
    const McpCallResult call = awaitTask(mcp.callTool(server, u"weather"_s, QJsonObject{{u"city"_s, u"Oslo"_s}}));
    QVERIFY2(call.ok, qPrintable(call.text));
    QCOMPARE(call.text, u"Sunny in Oslo"_s);
    // A different session id shows that the call went through a new handshake.
    QVERIFY(mcp.session(server.id) != sessions[1]);
}

void OsselMcpNodeServerTest::authTexts()
{
    NodeToolServer node(u"json"_s, kToken);
    QVERIFY2(node.start(), qPrintable(node.error()));
    OsselMcpService &mcp = *m_mcp;
    // Both refusals are a 401; the text depends on whether a token was sent. Here the entry names
    // none, although init stored one.
    QCOMPARE(awaitTask(mcp.initialize(serverAt(node, false))), std::optional<QString>(u"Server requires auth (401)"_s));
    // Replaces the token from init under the same key. The next init stores the right one again.
    awaitTask(mcp.setToken(u"node"_s, u"wrong"_s));
    QCOMPARE(awaitTask(mcp.initialize(serverAt(node))), std::optional<QString>(u"Auth rejected (401) — check the token"_s));
}

QTEST_GUILESS_MAIN(OsselMcpNodeServerTest)
#include "osselmcpnodeservertest.moc"
