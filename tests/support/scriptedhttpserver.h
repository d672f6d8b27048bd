#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QSslConfiguration;
class QTcpServer;
class QTcpSocket;

namespace corvane::testsupport {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// Holds the answers that carry it until the test opens it: a state that lasts while a server has
// not answered yet, frozen for as long as the test needs, without any timer.
class ResponseGate : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return m_open; }
    // Lets every answer held here go on; answers that come later pass at once.
    void open()
    {
        if (m_open)
            return;
        m_open = true;
        emit opened();
    }

signals:
    void opened();

private:
    bool m_open = false;
};

// One request as the server read it off the wire.
struct RecordedRequest {
    QByteArray method;  // "GET", "HEAD", "POST", ...
    QByteArray path;    // path with query, exactly as sent ("/file.bin?x=1")
    HeaderList headers; // in the order sent, names as sent
    QByteArray body;

    // First value of a header, name compared case-insensitively; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

// What the server answers to one request. The body is the whole resource: when rangesSupported is
// on, a "Range: bytes=a-b" request gets 206 with Content-Range and that slice of it (a range past
// the end gets 416 with "Content-Range: bytes */<size>"), and every 200 or 206 says
// "Accept-Ranges: bytes". Faults (stall, reset) count bytes of the body actually sent, so with a
// range they count from the range's start.
struct ScriptedResponse {
    int status = 200;
    HeaderList headers{}; // extra headers, sent as given (e.g. Content-Type, Location)
    QByteArray body{};
    bool rangesSupported = true;   // off: Range is ignored (200 with the whole body), no Accept-Ranges
    bool sendContentLength = true; // off: no Content-Length; the body ends when the connection closes
    int headerDelayMs = 0;         // wait this long before sending anything (a slow or dead server)
    qint64 stallAfterBytes = -1;   // after this many body bytes, send nothing for stallMs
    int stallMs = 0;
    qint64 resetAfterBytes = -1; // after this many body bytes, drop the connection
    bool tcpReset = false;       // with resetAfterBytes: the drop is a TCP reset, not a close
    qint64 chunkBytes = 0;       // > 0: send the body in pieces of this size ...
    int chunkDelayMs = 0;        // ... this far apart (a slow link, to pause or cancel mid-body)
    // > 0: the body is sent over and over until this many bytes have gone (Content-Length says so
    // when sent): a huge or endless answer that the test never holds. Ranges are not served then.
    qint64 repeatBodyTo = -1;
    // Set and still closed: the answer waits for it before its headers, or, with stallAfterBytes,
    // after that many body bytes (instead of stallMs).
    std::shared_ptr<ResponseGate> gate{};

    // Conveniences for the common cases.
    static ScriptedResponse ok(const QByteArray &body, const QByteArray &contentType = "application/octet-stream");
    static ScriptedResponse withStatus(int status, const QByteArray &body = {});
    static ScriptedResponse redirect(const QByteArray &location, int status = 302);
};

// A scripted HTTP/1.1 server on 127.0.0.1 (port chosen by the system) for tests of anything that
// talks HTTP: the download engine, the service clients, the HTTP client itself. Runs on the test's
// own event loop. Every response closes its connection. Typical use:
//
//     ScriptedHttpServer server;
//     QVERIFY(server.listen());
//     const QByteArray body = ScriptedHttpServer::makeBody(10 * 1024 * 1024);
//     server.serve("/file.bin", ScriptedResponse::ok(body));            // every request to the path
//     server.enqueue("/file.bin", ScriptedResponse::withStatus(503));   // ... but the next one fails
//     auto stalled = ScriptedResponse::ok(body);
//     stalled.stallAfterBytes = 4096; stalled.stallMs = 5000;
//     server.enqueue("/file.bin", stalled);
//     ... run the code under test against server.url("/file.bin") ...
//     QCOMPARE(server.requests("/file.bin").last().header("Range"), "bytes=4096-");
//
// For a path, answers queued with enqueue() go first, one per request, in order; then the answer
// given to serve(); then the handler, if set; else 404.
class ScriptedHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<std::optional<ScriptedResponse>(const RecordedRequest &)>;

    explicit ScriptedHttpServer(QObject *parent = nullptr);
    ~ScriptedHttpServer() override;

    // 127.0.0.1 unless told otherwise (another loopback address, 127.0.0.2, makes a second "host").
    bool listen(const QHostAddress &address = QHostAddress::LocalHost);
    // Before listen: every connection is TLS with the given server side (TlsIdentity makes one), and
    // url() says https. A client that refuses the certificate gets no answer and is not recorded.
    void useTls(const QSslConfiguration &tls);
    quint16 port() const;
    // http://<address>:<port><path> (https:// with TLS); path may carry a query.
    QUrl url(const QByteArray &path = "/") const;

    // Path matching ignores the query string.
    void serve(const QByteArray &path, const ScriptedResponse &response);
    void enqueue(const QByteArray &path, const ScriptedResponse &response);
    void setHandler(Handler handler);

    // Every request received so far, in order of arrival (all paths, or only those to path).
    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requests(const QByteArray &path) const;
    int requestCount(const QByteArray &path) const { return int(requests(path).size()); }
    void clearRequests() { m_requests.clear(); }
    // Connections open right now that carry a request (arriving or being answered). One on which
    // nothing has arrived is left out: an HTTP client may open a spare connection to the host while
    // another request of its own is still in flight there, and keep it idle for later.
    int openConnections() const;

    // Deterministic pseudo-random bytes (same size and seed, same bytes): bodies that show any
    // misplaced or repeated range.
    static QByteArray makeBody(qint64 size, quint32 seed = 1);

signals:
    void requestReceived(const corvane::testsupport::RecordedRequest &request);

private:
    struct Connection;
    void handleNewConnection();
    void handleReadyRead(const std::shared_ptr<Connection> &connection);
    void pump(const std::shared_ptr<Connection> &connection);
    ScriptedResponse pick(const RecordedRequest &request);

    QTcpServer *m_server = nullptr;
    bool m_tls = false;
    QHash<QByteArray, QList<ScriptedResponse>> m_queued;
    QHash<QByteArray, ScriptedResponse> m_served;
    Handler m_handler;
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket *, std::shared_ptr<Connection>> m_connections;
};

} // namespace corvane::testsupport
