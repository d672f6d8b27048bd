// The extension server on real sockets: which file a request gets, what it refuses (escapes out of
// the folder, links out of it, other methods, requests without this run's token or for a foreign
// Host), HEAD and OPTIONS, the head block of served pages, the fallback port and the migration.
#include "extensions/extensionserver.h"
#include "extensions/extensionstorage.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "support/runtimeservices.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace corvane;
using extensions::ExtensionServer;
using namespace Qt::StringLiterals;
using testsupport::writeFile;

namespace {

// Thirty-two lower-case letters. The id is part of the host name in an extension's origin, and
// host names ignore case, which is why tests also pass it in capitals.
const QString kId = QStringLiteral("abcdefghijklmnopabcdefghijklmnop");

// A default Reply has status 0, which no test expects, so a request that gets no answer in time
// shows up as a wrong status.
struct Reply {
    int status = 0;
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
};


} // namespace

class ExtensionServerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void servesFiles_data();
    void servesFiles();
    void refuses_data();
    void refuses();
    void headAndOptions();
    void servedPageHead_data();
    void servedPageHead();
    void takenPortFallsBack();
    void migrationOnPreferredPort();
    void addressesBeforeListening();
    void tokenOnlyForOwnRequests_data();
    void tokenOnlyForOwnRequests();

private:
    // An empty host stands for the extension's own origin. The token is sent unless a test turns
    // it off, and extra holds whole header lines, each with its own line end.
    Reply send(const QByteArray &method, const QByteArray &target, const QByteArray &host = {}, bool token = true,
               const QByteArray &extra = {});
    // This is worked out anew on each call, because each test gets a fresh server on a port the
    // system picks.
    QByteArray originHost() const { return kId.toLatin1() + ".localhost:" + QByteArray::number(m_server->port()); }

    // The global instance is a plain pointer to this object, so it has to live as long as a server
    // may look up its folder.
    std::unique_ptr<platform::Paths> m_paths;
    platform::PrefsStore m_prefs;
    std::unique_ptr<ExtensionServer> m_server;
    QString m_folder;
};

void ExtensionServerTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The server is built from a port and nothing else, so it finds the extension folder and the
    // stored values through these global instances. They have to be set before the first server
    // starts.
    m_paths = std::make_unique<platform::Paths>(testsupport::makeScratchDir(QStringLiteral("extensionserver")));
    platform::Paths::setInstance(m_paths.get());
    platform::PrefsStore::setInstance(&m_prefs);
    // The files are written once and shared by all tests. Each serves some row: options.html and
    // popup.html compete as index page, empty has no page at all, and secret.txt lies one level
    // above the folder, where no request may reach it.
    m_folder = m_paths->extensionsDir() + u'/' + kId;
    writeFile(m_folder + QStringLiteral("/options.html"), "<html><head><title>o</title></head><body>opts</body></html>");
    writeFile(m_folder + QStringLiteral("/popup.html"), "<html><body>popup</body></html>");
    writeFile(m_folder + QStringLiteral("/ui/main.html"), "<html><body>main</body></html>");
    writeFile(m_folder + QStringLiteral("/empty/readme.txt"), "nothing");
    writeFile(m_folder + QStringLiteral("/js/app.js"), "var x = 1;");
    writeFile(m_folder + QStringLiteral("/a..b.js"), "var y = 2;");
    writeFile(m_folder + QStringLiteral("/manifest.json"), "{\"name\": \"Ext\", \"version\": \"1\"}");
    writeFile(m_folder + QStringLiteral("/__corvane_wrapper_options.html"), "<html><head></head><body>as stored</body></html>");
    writeFile(m_paths->extensionsDir() + QStringLiteral("/secret.txt"), "outside");
    // The link itself lies inside the folder and its target outside, so a check of the requested
    // path alone would let it through.
    QVERIFY(QFile::link(m_paths->extensionsDir() + QStringLiteral("/secret.txt"), m_folder + QStringLiteral("/leak.txt")));
}

void ExtensionServerTest::init()
{
    // Port 0 lets the system choose a free one, so tests do not clash with a running program. Such
    // a port is not a preferred one, so these servers leave the migration key unset, as
    // takenPortFallsBack relies on.
    m_server = std::make_unique<ExtensionServer>(0);
    QVERIFY(m_server->start().result());
}

void ExtensionServerTest::cleanup() { m_server.reset(); }

Reply ExtensionServerTest::send(const QByteArray &method, const QByteArray &target, const QByteArray &host, bool token,
                                const QByteArray &extra)
{
    // The request is written by hand on a raw socket because a regular HTTP client could tidy up
    // the path or set its own Host header, and the refusal rows need both to arrive exactly as
    // given.
    QTcpSocket socket;
    QByteArray data;
    connect(&socket, &QTcpSocket::readyRead, &socket, [&] { data += socket.readAll(); });
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    socket.connectToHost(QHostAddress::LocalHost, m_server->port());
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: " + (host.isEmpty() ? originHost() : host) + "\r\n";
    if (token)
        request += QByteArray(ExtensionServer::kTokenHeader) + ": " + m_server->token() + "\r\n";
    socket.write(request + extra + "\r\n");
    // The reply counts as complete when the server closes the connection. The state is checked
    // first, since a signal that has already fired would make the wait run its full ten seconds
    // for nothing.
    if (socket.state() != QAbstractSocket::UnconnectedState && !closed.wait(10000))
        return {};
    data += socket.readAll();
    Reply reply;
    // The head ends at the first empty line, and the body starts four bytes later. The head is
    // split at line feeds, and trimming removes the carriage returns that remain.
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = data.left(headEnd).split('\n');
    // From "HTTP/1.1 200 OK" the second word gives 200. value() answers an empty array where a
    // part is missing, so a broken reply gives 0 and not a failed index.
    reply.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        reply.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    reply.body = data.mid(headEnd + 4);
    return reply;
}

// The server can learn the extension's id from the host name, from the first part of the path or
// from the Referer, and there are rows for all three. The %1 in hosts and headers stands for the
// port, which is not known while the table is filled.
void ExtensionServerTest::servesFiles_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("host"); // empty: the extension's origin
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QByteArray>("bodyHas");
    QTest::addColumn<QByteArray>("type");
    QTest::addRow("root: options before popup") << QByteArray("/") << QByteArray() << QByteArray() << QByteArray("opts")
                                                << QByteArray("text/html; charset=utf-8");
    QTest::addRow("sub-folder with a slash: main.html") << QByteArray("/ui/") << QByteArray() << QByteArray() << QByteArray("main")
                                                        << QByteArray("text/html; charset=utf-8");
    // A folder gives its page with or without a slash at the end, so /ui and /ui/ both answer with
    // main.html.
    QTest::addRow("sub-folder without one") << QByteArray("/ui") << QByteArray() << QByteArray() << QByteArray("main")
                                            << QByteArray("text/html; charset=utf-8");
    // The query takes no part in finding the file, so app.js?v=2 reads app.js.
    QTest::addRow("script") << QByteArray("/js/app.js?v=2") << QByteArray() << QByteArray() << QByteArray("var x = 1;")
                            << QByteArray("application/javascript; charset=utf-8");
    // Two dots inside a name are no segment of their own: the installer keeps such a file.
    QTest::addRow("two dots in a name") << QByteArray("/a..b.js") << QByteArray() << QByteArray() << QByteArray("var y = 2;")
                                        << QByteArray("application/javascript; charset=utf-8");
    // %61 is the letter a, so the path names app.js once decoded. Refusing every escape would
    // break such ordinary requests.
    QTest::addRow("escaped letters") << QByteArray("/js/%61pp.js") << QByteArray() << QByteArray() << QByteArray("var x = 1;")
                                     << QByteArray("application/javascript; charset=utf-8");
    QTest::addRow("id in capitals, path form") << "/" + kId.toUpper().toLatin1() + "/manifest.json" << QByteArray("127.0.0.1:%1")
                                               << QByteArray() << QByteArray("\"Ext\"") << QByteArray("application/json; charset=utf-8");
    // Neither the host nor the path names an extension here, so the id can come from the Referer
    // alone. In the table below, the same target without that header ends as 404.
    QTest::addRow("by referer") << QByteArray("/js/app.js") << QByteArray("127.0.0.1:%1")
                                << "Referer: http://" + kId.toLatin1() + ".localhost:%1/options.html\r\n"
                                << QByteArray("var x = 1;")
                                << QByteArray("application/javascript; charset=utf-8");
    QTest::addRow("own wrapper, as stored") << QByteArray("/__corvane_wrapper_options.html") << QByteArray() << QByteArray()
                                            << QByteArray("<html><head></head><body>as stored</body></html>")
                                            << QByteArray("text/html; charset=utf-8");
}

void ExtensionServerTest::servesFiles()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, extra);
    QFETCH(QByteArray, bodyHas);
    QFETCH(QByteArray, type);
    const QByteArray port = QByteArray::number(m_server->port());
    const Reply r = send("GET", target, QByteArray(host).replace("%1", port), true, QByteArray(extra).replace("%1", port));
    QCOMPARE(r.status, 200);
    QVERIFY2(r.body.contains(bodyHas), r.body.constData());
    QCOMPARE(r.headers.value("content-type"), type);
    QCOMPARE(r.headers.value("cache-control"), QByteArray("no-store"));
    QCOMPARE(r.headers.value("access-control-allow-origin"), "http://" + kId.toLatin1() + ".localhost:" + port);
    // Other pages get a block of script inserted, so for them it is enough that the text occurs. A
    // wrapper already holds what it needs and must come back byte for byte.
    if (target.startsWith("/__corvane_"))
        QCOMPARE(r.body, bodyHas);
}

// A path that tries to leave the folder gets 403, and so does a request without the token or for a
// foreign Host. A file that is merely missing gets 404, and another method 405.
void ExtensionServerTest::refuses_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("token");
    QTest::addColumn<int>("status");
    QTest::addRow("dots escaped") << QByteArray("GET") << QByteArray("/%2e%2e/secret.txt") << QByteArray() << true << 403;
    // One decoding turns %252e into %2e and a second turns that into a dot. The path has to be
    // refused even though a single decoding shows no dots.
    QTest::addRow("dots escaped twice") << QByteArray("GET") << QByteArray("/%252e%252e/secret.txt") << QByteArray() << true << 403;
    // Fully decoded, this is js/../manifest.json, which would end at a file inside the folder. It
    // is refused all the same: a parent step is not allowed, wherever it leads.
    QTest::addRow("slash escaped twice") << QByteArray("GET") << QByteArray("/js%252f..%252fmanifest.json") << QByteArray() << true << 403;
    QTest::addRow("backslash escaped") << QByteArray("GET") << QByteArray("/js%5c..%5cmanifest.json") << QByteArray() << true << 403;
    // %2500 becomes %00 and then a NUL byte, which could cut the name short for the file system,
    // so that the name checked and the name opened would differ.
    QTest::addRow("NUL") << QByteArray("GET") << QByteArray("/js/app.js%2500") << QByteArray() << true << 403;
    QTest::addRow("link out of the folder") << QByteArray("GET") << QByteArray("/leak.txt") << QByteArray() << true << 403;
    QTest::addRow("missing file") << QByteArray("GET") << QByteArray("/nope.js") << QByteArray() << true << 404;
    QTest::addRow("folder without a page") << QByteArray("GET") << QByteArray("/empty/") << QByteArray() << true << 404;
    QTest::addRow("no id anywhere") << QByteArray("GET") << QByteArray("/js/app.js") << QByteArray("127.0.0.1:%1") << true << 404;
    QTest::addRow("PUT") << QByteArray("PUT") << QByteArray("/js/app.js") << QByteArray() << true << 405;
    QTest::addRow("without the token") << QByteArray("GET") << QByteArray("/options.html") << QByteArray() << false << 403;
    QTest::addRow("foreign host") << QByteArray("GET") << QByteArray("/options.html") << QByteArray("evil.test:%1") << true << 403;
    QTest::addRow("right name, other port") << QByteArray("GET") << QByteArray("/options.html")
                                            << kId.toLatin1() + ".localhost:1" << true << 403;
    // The Host header is sent as a single dash. An empty column would not do, because send()
    // replaces it with the extension's own origin.
    QTest::addRow("no host") << QByteArray("GET") << QByteArray("/options.html") << QByteArray("-") << true << 403;
}

void ExtensionServerTest::refuses()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, host);
    QFETCH(bool, token);
    QFETCH(int, status);
    const Reply r = send(method, target, QByteArray(host).replace("%1", QByteArray::number(m_server->port())), token);
    QCOMPARE(r.status, status);
    // Beyond the status, the refusal must not carry the content along: "outside" is the text of
    // secret.txt, and "Ext" in quotes occurs in the manifest.
    QVERIFY2(!r.body.contains("outside") && !r.body.contains("\"Ext\""), r.body.constData());
}

void ExtensionServerTest::headAndOptions()
{
    Reply r = send("HEAD", "/js/app.js");
    QCOMPARE(r.status, 200);
    QCOMPARE(r.headers.value("content-type"), QByteArray("application/javascript; charset=utf-8"));
    // "var x = 1;" is ten bytes long. HEAD reports the length that GET would send, with no body
    // after it.
    QCOMPARE(r.headers.value("content-length"), QByteArray("10"));
    QCOMPARE(r.body, QByteArray());
    r = send("HEAD", "/options.html");
    QCOMPARE(r.status, 200);
    QCOMPARE(r.headers.value("content-type"), QByteArray("text/html; charset=utf-8"));
    // A page grows by the inserted block when it is served, so the size of the stored file would
    // be a wrong length. The header is left out.
    QVERIFY(!r.headers.contains("content-length"));
    QCOMPARE(r.body, QByteArray());
    // OPTIONS is answered without the token, as a browser's preflight request cannot carry custom
    // headers. The reply names no allowed origin, so it opens nothing to other sites.
    r = send("OPTIONS", "/js/app.js", {}, false);
    QCOMPARE(r.status, 204);
    QCOMPARE(r.headers.value("access-control-allow-methods"), QByteArray("GET, HEAD, OPTIONS"));
    QCOMPARE(r.headers.value("access-control-allow-headers"), QByteArray("Content-Type"));
    QVERIFY(!r.headers.contains("access-control-allow-origin"));
}

// The block has to run before any script of the page, because those scripts expect the stored
// values. It therefore goes right after the head tag, else before the first script, else in front
// of everything. Tags are found in any case, as HEAD and SCRIPT show.
void ExtensionServerTest::servedPageHead_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("before"); // what comes right before the block ("" : it opens the page)
    QTest::addColumn<QByteArray>("after");  // what follows the block
    // The policy tag sits between the two expected texts and has to vanish, since script-src
    // 'none' would stop the inserted script as well.
    QTest::addRow("after the head tag") << QByteArray("<html><HEAD lang=x><meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'\"><title>t</title></head></html>")
                                        << QByteArray("<html><HEAD lang=x>") << QByteArray("<title>t</title>");
    QTest::addRow("before the first script") << QByteArray("<p>x</p><SCRIPT src=a.js></SCRIPT>") << QByteArray("<p>x</p>")
                                             << QByteArray("<SCRIPT src=a.js>");
    QTest::addRow("in front") << QByteArray("<p>plain</p>") << QByteArray() << QByteArray("<p>plain</p>");
}

void ExtensionServerTest::servedPageHead()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    writeFile(m_folder + QStringLiteral("/page.html"), page);
    // Stored text that parses as JSON is inserted as such, so [1,2] becomes an array, while abc
    // does not parse and becomes a string. Areas with nothing stored still appear, as empty
    // objects.
    m_prefs.setString(extensions::ExtensionStorage::prefix(kId, QStringLiteral("sync")) + QStringLiteral("theme"), QStringLiteral("[1,2]"));
    m_prefs.setString(extensions::ExtensionStorage::prefix(kId, QStringLiteral("local")) + QStringLiteral("raw"), QStringLiteral("abc"));
    const Reply r = send("GET", "/page.html?x=1");
    QCOMPARE(r.status, 200);
    QVERIFY2(r.body.startsWith(before), r.body.left(200).constData());
    QVERIFY(!r.body.contains("Content-Security-Policy"));
    // No web page may frame it.
    QCOMPARE(r.headers.value("content-security-policy"), QByteArray("frame-ancestors 'self'"));
    QCOMPARE(r.headers.value("x-frame-options"), QByteArray("SAMEORIGIN"));
    const qsizetype blockEnd = r.body.indexOf(after);
    // The block is whatever lies between the two texts. This fails both when the following text is
    // missing, with index -1, and when nothing was inserted, with the end equal to the start.
    QVERIFY(blockEnd > before.size());
    const QByteArray block = r.body.mid(before.size(), blockEnd - before.size());
    QVERIFY2(block.contains("{\"local\":{\"raw\":\"abc\"},\"sync\":{\"theme\":[1,2]},\"session\":{},\"managed\":{}}"), block.left(600).constData());
    QVERIFY(block.contains("__cvExtManifest"));
    // The page is told its full served address, query included, on the port in use.
    QVERIFY(block.contains("http://" + kId.toLatin1() + ".localhost:" + QByteArray::number(m_server->port()) + "/page.html?x=1"));
    // The store is shared by all tests, so the values are removed before the next row or test
    // reads it.
    m_prefs.clear();
}

void ExtensionServerTest::takenPortFallsBack()
{
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    // The holder keeps listening while the server starts, so the preferred port is taken for
    // certain and the server has to choose another.
    ExtensionServer server(holder.serverPort());
    QVERIFY(server.start().result());
    QVERIFY(server.port() != holder.serverPort());
    QCOMPARE(server.originFor(kId.toUpper()), QStringLiteral("http://%1.localhost:%2").arg(kId).arg(server.port()));
    // An address counts as served by its port as well as its name: on the holder's port, the same
    // host belongs to someone else.
    QVERIFY(!server.isServedUrl(QUrl(QStringLiteral("http://%1.localhost:%2/a.html").arg(kId).arg(holder.serverPort()))));
    QVERIFY(server.isServedUrl(QUrl(QStringLiteral("http://%1.localhost:%2/a.html").arg(kId).arg(server.port()))));
    // Origins on a passing port leave the stored data alone.
    QVERIFY(!m_prefs.contains(QString::fromLatin1(ExtensionServer::kOriginSchemaKey)));
}

void ExtensionServerTest::migrationOnPreferredPort()
{
    quint16 free = 0;
    {
        // The probe finds a free port and gives it up at the end of its scope. The server can then
        // have it as its preferred port, which the migration needs.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        free = probe.serverPort();
    }
    // Two values of the same name in different areas. The migration drops the one in local storage
    // and has to leave the synced one alone.
    const QString sentinel = extensions::ExtensionStorage::prefix(kId, QStringLiteral("local")) + QStringLiteral("app-version");
    const QString kept = extensions::ExtensionStorage::prefix(kId, QStringLiteral("sync")) + QStringLiteral("app-version");
    m_prefs.setString(sentinel, QStringLiteral("\"1.0\""));
    m_prefs.setString(kept, QStringLiteral("\"1.0\""));
    {
        // This server has to be gone before the next one starts, or the port would be taken and
        // the second start would not be on the preferred port.
        ExtensionServer server(free);
        QVERIFY(server.start().result());
        QCOMPARE(server.port(), free);
    }
    QVERIFY(!m_prefs.contains(sentinel));
    QVERIFY(m_prefs.contains(kept));
    QCOMPARE(m_prefs.getBool(QString::fromLatin1(ExtensionServer::kOriginSchemaKey)), true);
    // Once done, it never runs again.
    m_prefs.setString(sentinel, QStringLiteral("\"2.0\""));
    // The key set by the first run is still in the store, so the value written again above has to
    // survive this start.
    ExtensionServer again(free);
    QVERIFY(again.start().result());
    QVERIFY(m_prefs.contains(sentinel));
    // Leaves neither the key nor the values behind for the tests that follow.
    m_prefs.clear();
}

void ExtensionServerTest::addressesBeforeListening()
{
    // This server is never started. It answers with empty texts instead of addresses that contain
    // a port of 0, and it claims no address as its own.
    ExtensionServer idle(0);
    QCOMPARE(idle.urlFor(kId, QStringLiteral("options.html")), QString());
    QCOMPARE(idle.originFor(kId), QString());
    QCOMPARE(idle.origin(), QString());
    QVERIFY(!idle.isServedUrl(QUrl(QStringLiteral("http://%1.localhost:17891/").arg(kId))));
    // Backslashes become slashes, and the leading one is not doubled after the port.
    QCOMPARE(m_server->urlFor(kId, QStringLiteral("\\options\\index.html")),
             QStringLiteral("http://%1.localhost:%2/options/index.html").arg(kId).arg(m_server->port()));
    QCOMPARE(m_server->origin(), QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()));
}

// Two things have to hold for a request to carry the token: it goes to this server, and it comes
// from the extension itself or from the program. The initiator is the origin of the page that
// asked, and it is empty where there is none.
void ExtensionServerTest::tokenOnlyForOwnRequests_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("initiator");
    QTest::addColumn<bool>("byProgram"); // a top-level load the program itself started
    QTest::addColumn<bool>("carries");
    // arg() fills %1 alone, so %2 stays in the text for the test to replace with the port.
    const QString own = QStringLiteral("http://%1.localhost:%2").arg(kId);
    const QString other = QStringLiteral("http://%1.localhost:%2").arg(QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"));
    QTest::addRow("the program's own load") << own + u"/options.html"_s << QString() << true << true;
    QTest::addRow("the extension's own page") << own + u"/js/app.js"_s << own << false << true;
    QTest::addRow("own page, path form") << "http://127.0.0.1:%2/js/app.js" << own << false << true;
    QTest::addRow("another extension's page") << own + u"/js/app.js"_s << other << false << false;
    QTest::addRow("a web page") << own + u"/options.html"_s << "https://evil.test" << false << false;
    // A foreign initiator outweighs the program flag. A link on a web page can lead to a top-level
    // load, and that must not open an extension page with the token.
    QTest::addRow("a web page's top-level load") << own + u"/options.html"_s << "https://evil.test" << true << false;
    // An empty initiator is accepted for the program's own load, as in the first row, but proves
    // nothing for other requests. A sandboxed frame also comes without a usable origin, so the
    // flag decides between the two.
    QTest::addRow("no initiator, not the program (a sandboxed frame)") << own + u"/js/app.js"_s << QString() << false << false;
    QTest::addRow("opaque initiator, not the program") << own + u"/options.html"_s << u"null"_s << false << false;
    QTest::addRow("not the server") << "http://127.0.0.1:1/x" << QString() << true << false;
    QTest::addRow("a web address") << "https://site.test/x" << QString() << true << false;
}

void ExtensionServerTest::tokenOnlyForOwnRequests()
{
    QFETCH(QString, url);
    QFETCH(QString, initiator);
    QFETCH(bool, byProgram);
    const auto requester = byProgram ? ExtensionServer::Requester::Program : ExtensionServer::Requester::Other;
    QFETCH(bool, carries);
    const QString port = QString::number(m_server->port());
    // The port goes into both address and initiator, as either may hold the marker. Rows without
    // one pass through unchanged.
    QCOMPARE(m_server->mayCarryToken(QUrl(QString(url).replace(QStringLiteral("%2"), port)),
                                     QUrl(QString(initiator).replace(QStringLiteral("%2"), port)), requester),
             carries);
}

QTEST_GUILESS_MAIN(ExtensionServerTest)
#include "extensionservertest.moc"
