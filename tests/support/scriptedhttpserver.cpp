/*
 * Answers HTTP requests on a local port with responses set up beforehand, and records each request
 * it answers. Sockets feed handleReadyRead until one whole request is buffered; pick then chooses
 * the response, and pump sends its body with the stalls, chunks or reset it asks for. The
 * Connection object carries the sending state between socket signals, timers and gates, and each
 * of these resumes the work by calling pump again. A connection carries one request and is closed
 * after its answer. TLS has to be switched on before listening starts.
 */
#include "support/scriptedhttpserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include <sys/socket.h>

namespace corvane::testsupport {

namespace {
// Serves both as the backlog above which pump stops writing and as the largest single write, so at
// most about 2 MiB wait in a socket however large the body is.
constexpr qint64 kMaxBuffered = 1 << 20;

// A status outside the table still gets a non-empty phrase, so the status line keeps its three
// parts.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Responses are stored and looked up by this form, so "/a?x=1" and "/a" share one script.
QByteArray pathOnly(const QByteArray &path)
{
    const qsizetype query = path.indexOf('?');
    return query < 0 ? path : path.left(query);
}

// A single "bytes=a-b", "bytes=a-" or "bytes=-n" range against a body of size bytes. Returns
// {first, last} or {-1, -1} for unsatisfiable; std::nullopt when the header is not a single range.
std::optional<std::pair<qint64, qint64>> parseRange(const QByteArray &header, qint64 size)
{
    // Both numbers are optional in the pattern, so a bare "bytes=-" matches too and is turned away
    // by the length checks below. A list such as "bytes=0-1,4-5" doesn't match, and the caller
    // then sends the full body.
    static const QRegularExpression form(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const auto match = form.match(QString::fromLatin1(header.trimmed()));
    if (!match.hasMatch() || (match.capturedLength(1) == 0 && match.capturedLength(2) == 0))
        return std::nullopt;
    // No first number means the last n bytes: "bytes=-3" of 10 bytes gives {7, 9}, and a suffix
    // longer than the body starts at 0.
    if (match.capturedLength(1) == 0) {
        const qint64 suffix = match.captured(2).toLongLong();
        if (suffix == 0 || size == 0)
            return std::make_pair(qint64(-1), qint64(-1));
        return std::make_pair(qMax<qint64>(0, size - suffix), size - 1);
    }
    const qint64 first = match.captured(1).toLongLong();
    qint64 last = match.capturedLength(2) ? match.captured(2).toLongLong() : size - 1;
    if (first >= size || last < first)
        return std::make_pair(qint64(-1), qint64(-1));
    // An end past the body is cut to its last byte: "bytes=4-99" of 10 bytes gives {4, 9}.
    last = qMin(last, size - 1);
    return std::make_pair(first, last);
}
// abort throws away what the socket still has to write, while disconnectFromHost sends it first. A
// caller that resets must therefore wait until nothing is left to write, or the client loses bytes
// meant to arrive before the cut.
void drop(QTcpSocket *socket, bool reset, bool tcpReset = false)
{
    if (tcpReset && socket->socketDescriptor() >= 0) {
        // No lingering: closing the socket sends a reset instead of the end of the stream.
        const linger noLinger{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
    }
    if (reset)
        socket->abort();
    else
        socket->disconnectFromHost();
}
} // namespace

// Names compare without regard to case, and the first of several equal headers wins. An absent
// header and an empty one both give an empty value; hasHeader tells them apart.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

ScriptedResponse ScriptedResponse::ok(const QByteArray &body, const QByteArray &contentType)
{
    ScriptedResponse response;
    response.body = body;
    response.headers.emplaceBack("Content-Type", contentType);
    return response;
}

// Ranges are off, so a Range header in the request can't turn this status into 206 or 416.
ScriptedResponse ScriptedResponse::withStatus(int status, const QByteArray &body)
{
    ScriptedResponse response;
    response.status = status;
    response.body = body;
    response.rangesSupported = false;
    return response;
}

ScriptedResponse ScriptedResponse::redirect(const QByteArray &location, int status)
{
    ScriptedResponse response = withStatus(status);
    response.headers.emplaceBack("Location", location);
    return response;
}

// The sending state of one accepted socket. It is shared by the socket's signal handlers and by
// waiting timers and gates, so what one of them changes the next pump call sees. Offsets count
// bytes of the answer's body, without its head, and -1 means no such point.
struct ScriptedHttpServer::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    // Set once the whole request is in; later bytes on the connection are buffered but never
    // parsed.
    bool answered = false;
    // The response being sent.
    QByteArray body;
    qint64 total = 0; // bytes of the answer: body.size(), or more when the body repeats
    qint64 sent = 0;
    qint64 stallAt = -1;
    int stallMs = 0;
    qint64 resetAt = -1;
    bool tcpReset = false;
    qint64 chunkBytes = 0;
    int chunkDelayMs = 0;
    // Kept here so that the gate outlives the picked response while the connection waits on it.
    std::shared_ptr<ResponseGate> gate;
    bool waiting = false; // a timer will call pump() again
    // The answer has ended, by completion or reset, and only buffered bytes remain to be written
    // before the drop.
    bool closing = false;
    bool reset = false;
};

ScriptedHttpServer::ScriptedHttpServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::handleNewConnection);
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    for (const auto &connection : std::as_const(m_connections)) {
        if (connection->socket) {
            // abort emits disconnected at once, and that handler removes the entry from
            // m_connections, which would change the container under this loop.
            connection->socket->disconnect(this);
            connection->socket->abort();
        }
    }
}

// Port 0 lets the system choose a free port, which port() reports afterwards.
bool ScriptedHttpServer::listen(const QHostAddress &address) { return m_server->listen(address, 0); }

// Replaces the plain server object, so it must run before listen: a port already taken would be
// lost with the old server.
void ScriptedHttpServer::useTls(const QSslConfiguration &tls)
{
    Q_ASSERT(!m_server->isListening());
    delete m_server;
    auto *server = new QSslServer(this);
    server->setSslConfiguration(tls);
    // A connection is handed over once its handshake is done.
    connect(server, &QSslServer::pendingConnectionAvailable, this, &ScriptedHttpServer::handleNewConnection);
    m_server = server;
    m_tls = true;
}

quint16 ScriptedHttpServer::port() const { return m_server->serverPort(); }

QUrl ScriptedHttpServer::url(const QByteArray &path) const
{
    return QUrl(QStringLiteral("%1://%2:%3%4")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(m_server->serverAddress().toString())
                    .arg(port())
                    .arg(QString::fromLatin1(path)));
}

// Counts connections that have sent at least one byte, so a client that connected but stayed
// silent is left out. A connection leaves the count when its socket disconnects.
int ScriptedHttpServer::openConnections() const
{
    return int(std::count_if(m_connections.cbegin(), m_connections.cend(),
                             [](const auto &connection) { return connection->answered || !connection->buffer.isEmpty(); }));
}

// Answers every request for the path until replaced, though queued responses for the same path go
// first.
void ScriptedHttpServer::serve(const QByteArray &path, const ScriptedResponse &response)
{
    m_served.insert(pathOnly(path), response);
}

// Each queued response is used once, in the order added.
void ScriptedHttpServer::enqueue(const QByteArray &path, const ScriptedResponse &response)
{
    m_queued[pathOnly(path)].append(response);
}

void ScriptedHttpServer::setHandler(Handler handler) { m_handler = std::move(handler); }

QList<RecordedRequest> ScriptedHttpServer::requests(const QByteArray &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : m_requests) {
        if (pathOnly(request.path) == pathOnly(path))
            matching.append(request);
    }
    return matching;
}

// The same size and seed give the same bytes, so a test can rebuild the body it expects.
QByteArray ScriptedHttpServer::makeBody(qint64 size, quint32 seed)
{
    QByteArray body(size, Qt::Uninitialized);
    // The multiplication wraps at 32 bits. The added 1 keeps seed 0 from giving state 0, which
    // xorshift would never leave.
    quint32 state = seed * 2654435761u + 1;
    for (qint64 i = 0; i < size; ++i) {
        // xorshift32: cheap and never repeats within the sizes tests use.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        body[i] = char(state >> 24);
    }
    return body;
}

void ScriptedHttpServer::handleNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        m_connections.insert(socket, connection);
        // The lambdas hold the connection, so it lives as long as its socket's connections do.
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { handleReadyRead(connection); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, connection] { pump(connection); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_connections.remove(socket);
            // The socket is still emitting this signal, so it can't be deleted right here.
            socket->deleteLater();
        });
    }
}

// Runs for each piece of input and returns until the request is complete, since a request may
// arrive split at any byte.
void ScriptedHttpServer::handleReadyRead(const std::shared_ptr<Connection> &connection)
{
    connection->buffer += connection->socket->readAll();
    if (connection->answered)
        return;
    const qsizetype headerEnd = connection->buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    // Splitting at the line feed leaves a carriage return on each line, which the trimming below
    // removes.
    const QList<QByteArray> lines = connection->buffer.left(headerEnd).split('\n');
    RecordedRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.emplaceBack(lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing Content-Length reads as 0, so such a request is complete at its blank line. With
    // headers ending at byte 50 and a length of 5, the buffer must reach 59 bytes: 50, the 4 of
    // the separator, and 5.
    const qint64 bodyLength = request.header("Content-Length").toLongLong();
    if (connection->buffer.size() - headerEnd - 4 < bodyLength)
        return;
    request.body = connection->buffer.mid(headerEnd + 4, bodyLength);
    connection->answered = true;
    m_requests.append(request);
    // Sent before the response is picked, so a directly connected slot can still script the answer
    // to this very request.
    emit requestReceived(request);

    const ScriptedResponse response = pick(request);
    QByteArray body = response.body;
    int status = response.status;
    HeaderList headers = response.headers;
    const qint64 size = body.size();
    const QByteArray range = request.header("Range");
    // A repeated body has no stored whole to slice, so it is sent in full even when a range is
    // asked for.
    const bool repeats = response.repeatBodyTo > 0 && !body.isEmpty();
    if (response.rangesSupported && !repeats && (status == 200 || status == 206)) {
        headers.emplaceBack("Accept-Ranges", "bytes");
        if (!range.isEmpty()) {
            if (const auto slice = parseRange(range, size)) {
                if (slice->first < 0) {
                    status = 416;
                    body.clear();
                    headers.emplaceBack("Content-Range", "bytes */" + QByteArray::number(size));
                } else {
                    status = 206;
                    // Both ends are inclusive, hence the 1: "bytes=2-5" of 10 bytes sends 4 bytes
                    // and "bytes 2-5/10".
                    body = body.mid(slice->first, slice->second - slice->first + 1);
                    headers.emplaceBack("Content-Range", "bytes " + QByteArray::number(slice->first) + '-'
                                                             + QByteArray::number(slice->second) + '/'
                                                             + QByteArray::number(size));
                }
            }
        }
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (response.sendContentLength)
        head += "Content-Length: " + QByteArray::number(repeats ? response.repeatBodyTo : body.size()) + "\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    head += "Connection: close\r\n\r\n";

    // HEAD gets the same headers, Content-Length included, but no body bytes.
    connection->body = request.method == "HEAD" ? QByteArray() : body;
    connection->total = request.method == "HEAD" ? 0 : repeats ? response.repeatBodyTo
                                                               : body.size();
    connection->stallAt = response.stallAfterBytes;
    connection->stallMs = response.stallMs;
    connection->resetAt = response.resetAfterBytes;
    connection->tcpReset = response.tcpReset;
    connection->chunkBytes = response.chunkBytes;
    connection->chunkDelayMs = response.chunkDelayMs;
    connection->gate = response.gate;

    QPointer<QTcpSocket> socket = connection->socket;
    auto send = [this, socket, connection = connection, head] {
        if (!socket)
            return;
        socket->write(head);
        pump(connection);
    };
    // A closed gate without a stall point holds back the whole answer, head included. With a stall
    // point the head goes out now, and pump waits for the gate at that offset instead.
    if (response.gate && !response.gate->isOpen() && response.stallAfterBytes < 0) {
        connection->waiting = true;
        connect(
            response.gate.get(), &ResponseGate::opened, socket, [connection, send] {
                connection->waiting = false;
                send();
            },
            Qt::SingleShotConnection);
    } else if (response.headerDelayMs > 0) {
        connection->waiting = true;
        QTimer::singleShot(response.headerDelayMs, socket, [connection, send] {
            connection->waiting = false;
            send();
        });
    } else {
        send();
    }
}

// Writes as much of the answer as its limits allow, then returns; bytesWritten, a timer or the
// gate calls it again. The waiting flag keeps a bytesWritten from an earlier write from cutting a
// pause short.
void ScriptedHttpServer::pump(const std::shared_ptr<Connection> &connection)
{
    QTcpSocket *socket = connection->socket;
    if (!socket || connection->waiting || !connection->answered)
        return;
    if (connection->closing) {
        if (socket->bytesToWrite() == 0)
            drop(socket, connection->reset, connection->reset && connection->tcpReset);
        return;
    }
    while (connection->sent < connection->total) {
        if (socket->bytesToWrite() > kMaxBuffered)
            return; // bytesWritten brings us back
        // Tested before the stalls, so a reset at the same offset wins.
        if (connection->sent == connection->resetAt) {
            connection->closing = true;
            connection->reset = true;
            pump(connection);
            return;
        }
        if (connection->sent == connection->stallAt && connection->gate && !connection->gate->isOpen()) {
            // Cleared so that the stall happens once; otherwise stallMs would add a second wait at
            // this offset after the gate opens.
            connection->stallAt = -1;
            connection->waiting = true;
            connect(
                connection->gate.get(), &ResponseGate::opened, socket, [this, connection] {
                    connection->waiting = false;
                    pump(connection);
                },
                Qt::SingleShotConnection);
            return;
        }
        if (connection->sent == connection->stallAt && connection->stallMs > 0) {
            connection->stallAt = -1;
            connection->waiting = true;
            QTimer::singleShot(connection->stallMs, socket, [this, connection] {
                connection->waiting = false;
                pump(connection);
            });
            return;
        }
        // The write ends at the nearest limit, so that sent lands exactly on a reset or stall
        // point. With 100 bytes, a stall at 30 and chunks of 20, the writes end at 20, 30, then
        // 50.
        qint64 end = connection->total;
        for (qint64 limit : {connection->resetAt, connection->stallAt}) {
            if (limit > connection->sent)
                end = qMin(end, limit);
        }
        if (connection->chunkBytes > 0)
            end = qMin(end, connection->sent + connection->chunkBytes);
        end = qMin(end, connection->sent + kMaxBuffered);
        // The body can't be empty here, because total is above 0 only when it has bytes. A 10-byte
        // body repeated to 25 goes out as 10, 10 and 5.
        const qint64 offset = connection->sent % connection->body.size();
        end = qMin(end, connection->sent + (connection->body.size() - offset));
        socket->write(connection->body.constData() + offset, end - connection->sent);
        connection->sent = end;
        if (connection->chunkBytes > 0 && connection->chunkDelayMs > 0 && connection->sent < connection->total) {
            connection->waiting = true;
            QTimer::singleShot(connection->chunkDelayMs, socket, [this, connection] {
                connection->waiting = false;
                pump(connection);
            });
            return;
        }
    }
    // Catches a reset point equal to the total, such as 0 for an empty body, which the loop never
    // reaches. A point beyond the total leaves an ordinary close.
    if (connection->resetAt >= 0 && connection->resetAt <= connection->sent)
        connection->reset = true;
    connection->closing = true;
    if (socket->bytesToWrite() == 0)
        drop(socket, connection->reset, connection->reset && connection->tcpReset);
}


// Queued responses come first, then the standing one, then the handler; a handler that returns
// nothing leads to the 404.
ScriptedResponse ScriptedHttpServer::pick(const RecordedRequest &request)
{
    const QByteArray path = pathOnly(request.path);
    auto queued = m_queued.find(path);
    if (queued != m_queued.end() && !queued->isEmpty())
        return queued->takeFirst();
    const auto served = m_served.constFind(path);
    if (served != m_served.constEnd())
        return *served;
    if (m_handler) {
        if (std::optional<ScriptedResponse> response = m_handler(request))
            return *response;
    }
    return ScriptedResponse::withStatus(404, "not found");
}

} // namespace corvane::testsupport
