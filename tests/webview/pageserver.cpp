/*
 * Answers HTTP requests from tables of bodies, content types and extra header lines, all keyed by
 * path. Each connection has its own buffer, which grows until the blank line after the headers
 * arrives; then one answer is written and the connection closes. The request's headers are stored
 * before served() is emitted, so a slot on that signal can already read them.
 */
#include "pageserver.h"

#include <QTcpSocket>

PageServer::PageServer(QObject *parent)
    : QTcpServer(parent)
{
    connect(this, &QTcpServer::newConnection, this, &PageServer::handleConnection);
}

bool PageServer::start(quint16 port)
{
    // Port 0 lets the system pick a free port. Both url() forms read serverPort(), so call them
    // only after this has returned true.
    return listen(QHostAddress::LocalHost, port);
}

QUrl PageServer::url(const QByteArray &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(QString::fromLatin1(path)));
}

QUrl PageServer::url(const QString &host, const QByteArray &path) const
{
    return QUrl(QStringLiteral("http://%1:%2%3").arg(host).arg(serverPort()).arg(QString::fromLatin1(path)));
}

void PageServer::handleConnection()
{
    while (QTcpSocket *socket = nextPendingConnection()) {
        // The lambda shares ownership of the buffer, which therefore lives as long as the socket's
        // connection to it.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // A TLS record starts with its content type, 0x16 for a handshake: no plain request.
            if (!buffer->isEmpty() && buffer->at(0) == char(0x16)) {
                buffer->clear();
                ++tlsAttempts;
                socket->write("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                emit tlsAttempted();
                return;
            }
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // Splitting at the line feed leaves a carriage return on the lines, which trimmed()
            // removes.
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            QByteArray path = requestLine.value(1);
            // The query is dropped: "/a?x=1" and "/a?x=2" get the same page and share one entry in
            // seenHeaders.
            if (const qsizetype q = path.indexOf('?'); q >= 0)
                path.truncate(q);
            QHash<QByteArray, QByteArray> headers;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                // Only the first colon splits, so "Host: localhost:80" keeps its port in the
                // value.
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            seenHeaders.insert(path, headers);
            const auto page = m_pages.constFind(path);
            QByteArray body = page != m_pages.constEnd() ? *page : QByteArrayLiteral("not found");
            QByteArray status = page != m_pages.constEnd() ? QByteArrayLiteral("200 OK") : QByteArrayLiteral("404 Not Found");
            QByteArray extra;
            for (const QByteArray &line : m_headers.value(path))
                extra += line + "\r\n";
            socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + m_types.value(path, "text/html; charset=utf-8")
                          + "\r\nContent-Length: " + QByteArray::number(body.size())
                          + "\r\nConnection: close\r\nCache-Control: no-store\r\n" + extra + "\r\n" + body);
            socket->disconnectFromHost();
            emit served(path);
        });
    }
}
