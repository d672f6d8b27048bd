/*
 * Reads HTTP requests from loopback connections and answers each connection once. Bytes gather in
 * m_buffers, one entry per unanswered socket, until the head and the declared body are complete;
 * then the handler runs and respond() writes the answer and lets the socket go. Separately, a
 * table shared by all servers of the process, guarded by a mutex, holds the listening ports:
 * listen() and close() maintain it and isOwnOrigin() reads it.
 */
#include "platform/loopbackhttpserver.h"

#include "platform/hostnames.h"

#include <QHostAddress>
#include <QMultiHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <mutex>

namespace corvane::platform {

namespace {
constexpr qsizetype kHeadLimit = 16 * 1024;
constexpr qint64 kBodyLimit = 1024 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    // A status not listed still gets a well-formed status line; clients go by the number.
    default: return "Status";
    }
}
} // namespace

QByteArray LoopbackRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool LoopbackRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Replaces the first header of that name in place, keeping its spelling and position, so setting
// Content-Type on a text() answer does not send it twice.
void LoopbackResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    }
    headers.emplaceBack(name, value);
}

LoopbackResponse LoopbackResponse::text(int status, const QByteArray &body)
{
    LoopbackResponse response;
    response.status = status;
    response.body = body;
    if (!body.isEmpty())
        response.setHeader("Content-Type", "text/plain; charset=utf-8");
    return response;
}

namespace {

// The ports the program's own servers listen on (a port may be noted twice: a closed server's
// port taken again by another).
struct OwnPorts {
    std::mutex lock;
    QMultiHash<quint16, const void *> ports;
};

OwnPorts &ownPorts()
{
    static OwnPorts own;
    return own;
}

} // namespace

bool LoopbackHttpServer::isOwnOrigin(const QUrl &url)
{
    if (url.scheme() != QLatin1StringView("http") || url.port() <= 0)
        return false;
    const QString host = url.host();
    if (!isLoopbackHost(host) && !host.endsWith(QLatin1StringView(".localhost"), Qt::CaseInsensitive))
        return false;
    OwnPorts &own = ownPorts();
    const std::lock_guard guard(own.lock);
    return own.ports.contains(quint16(url.port()));
}

LoopbackHttpServer::LoopbackHttpServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::handleNewConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() { close(); }

bool LoopbackHttpServer::listen(quint16 port)
{
    if (!m_server->listen(QHostAddress::LocalHost, port))
        return false;
    OwnPorts &own = ownPorts();
    const std::lock_guard guard(own.lock);
    if (m_ownPort != 0)
        own.ports.remove(m_ownPort, this);
    // With port 0 the system picks the number, so the real one is read back from the socket. It is
    // noted only after listening succeeded.
    m_ownPort = m_server->serverPort();
    own.ports.insert(m_ownPort, this);
    return true;
}

QString LoopbackHttpServer::errorString() const { return m_server->errorString(); }

bool LoopbackHttpServer::isListening() const { return m_server->isListening(); }

quint16 LoopbackHttpServer::port() const { return m_server->serverPort(); }

QString LoopbackHttpServer::origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

// Runs from the destructor too, and a repeated call finds no port and no sockets left to handle.
void LoopbackHttpServer::close()
{
    m_server->close();
    if (m_ownPort != 0) {
        OwnPorts &own = ownPorts();
        const std::lock_guard guard(own.lock);
        // Removes only this server's entry; another server noted under the same port stays.
        own.ports.remove(m_ownPort, this);
        m_ownPort = 0;
    }
    // The sockets are copied out and the map emptied before any is aborted. Disconnecting first
    // keeps abort() from running the disconnected handler, which would otherwise change m_buffers
    // during the clean-up.
    const QList<QTcpSocket *> sockets = m_buffers.keys();
    m_buffers.clear();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void LoopbackHttpServer::handleNewConnection()
{
    // One newConnection signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { handleReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

// Runs on every arrival of data and parses the buffer from its start each time, so a request split
// over several reads needs no saved parser state. respond() removes the buffer that the local
// reference points into, so each path must return right after calling it.
void LoopbackHttpServer::handleReadyRead(QTcpSocket *socket)
{
    const auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    QByteArray &buffer = *it;
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        // Stops a client that never ends its head from growing the buffer without bound. The check
        // further down catches a head that arrived complete but is over the limit.
        if (buffer.size() > kHeadLimit)
            respond(socket, LoopbackResponse::text(431, "Request head too large"));
        return;
    }
    if (headEnd > kHeadLimit) {
        respond(socket, LoopbackResponse::text(431, "Request head too large"));
        return;
    }
    // Splitting at '\n' leaves a '\r' on each line, which trimmed() takes off.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
        respond(socket, LoopbackResponse::text(400, "Bad request"));
        return;
    }
    LoopbackRequest request;
    request.method = requestLine.at(0);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        // Refuses a line without a colon as well as one with an empty name.
        if (colon <= 0) {
            respond(socket, LoopbackResponse::text(400, "Bad request"));
            return;
        }
        request.headers.emplaceBack(lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed());
    }
    // Requests addressed to any other name are refused, whatever they carry.
    const QByteArray host = request.header("Host");
    // A filter replaces the default comparison altogether. A request without a Host header is
    // checked as an empty value, which the default refuses.
    const bool hostOk = m_hostFilter ? m_hostFilter(host)
                                     : host.compare(QStringLiteral("127.0.0.1:%1").arg(port()).toLatin1(), Qt::CaseInsensitive) == 0;
    if (!hostOk) {
        respond(socket, LoopbackResponse::text(403, "Invalid host."));
        return;
    }
    // The end of the body is found from Content-Length alone, so any transfer coding is refused.
    if (request.hasHeader("Transfer-Encoding")) {
        respond(socket, LoopbackResponse::text(400, "Bad request"));
        return;
    }
    bool lengthOk = true;
    const QByteArray lengthText = request.header("Content-Length");
    // An absent or empty length means no body. A number too large for 64 bits fails the conversion
    // and gets 400.
    const qint64 length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&lengthOk);
    if (!lengthOk || length < 0) {
        respond(socket, LoopbackResponse::text(400, "Bad request"));
        return;
    }
    // Judged by the declared length before waiting for the body: 1048576 is accepted, 1048577 gets
    // 413 at once.
    if (length > kBodyLimit) {
        respond(socket, LoopbackResponse::text(413, "Request body too large"));
        return;
    }
    // The 4 is the blank line's "\r\n\r\n". With a declared length of 10 and 4 body bytes here, it
    // returns and the next readyRead tries again.
    if (buffer.size() - headEnd - 4 < length)
        return;
    // Bytes past the declared length are ignored, since the connection takes one request.
    request.body = buffer.mid(headEnd + 4, length);
    const QUrl target(QString::fromLatin1(requestLine.at(1)), QUrl::StrictMode);
    if (!target.isValid() || !requestLine.at(1).startsWith('/')) {
        respond(socket, LoopbackResponse::text(400, "Bad request"));
        return;
    }
    request.target = requestLine.at(1);
    request.path = target.path();
    request.query = QUrlQuery(target);
    respond(socket, m_handler ? m_handler(request) : LoopbackResponse::text(404, "Not found"));
}

void LoopbackHttpServer::respond(QTcpSocket *socket, const LoopbackResponse &response)
{
    // One answer per connection: nothing more is read from it.
    m_buffers.remove(socket);
    // Also drops the handler that deletes the socket on disconnect, which is why deletion is
    // connected afresh below, with the socket itself as context.
    socket->disconnect(this);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // A headOnly answer sends no body, so a length counted from it could mislead; the handler sets
    // its own if it wants one.
    if (!response.headOnly)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    // The answered connection no longer belongs to the server: closing the server does not cut
    // the answer short; the socket goes once the answer is out.
    socket->setParent(nullptr);
    socket->write(response.headOnly ? head : head + response.body);
    socket->flush();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    // The socket may already be disconnected, after the signal was emitted or before the
    // connection above existed. Nothing else would then delete it.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}

} // namespace corvane::platform
