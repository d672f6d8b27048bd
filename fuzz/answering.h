#pragma once

// A server on 127.0.0.1 for the harnesses whose readers sit behind a request: it answers every
// request, once its head has come, with the body the harness set (HEAD with the head only), its
// type told from how the body starts. The harness maps the hosts its readers ask to port() through
// the HTTP client's test host map, and runs each reader to its end with waitFor().
#include <QByteArray>
#include <QCoreApplication>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <QCoroTask>

#include <memory>

namespace corvane::fuzzing {

inline QByteArray contentTypeOf(const QByteArray &body)
{
    const QByteArray start = body.left(64).trimmed();
    if (start.startsWith('{') || start.startsWith('['))
        return "application/json";
    if (start.startsWith("#EXTM3U"))
        return "application/vnd.apple.mpegurl";
    return "text/html; charset=utf-8";
}

// Answers every request, once its head has come, with the current body; HEAD gets the head only.
class Answering : public QObject {
public:
    Answering()
    {
        static int argc = 1;
        static char name[] = "fuzz";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                auto head = std::make_shared<QByteArray>();
                auto answered = std::make_shared<bool>(false);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head, answered] {
                    *head += socket->readAll();
                    if (*answered || !head->contains("\r\n\r\n"))
                        return;
                    *answered = true;
                    const bool bare = head->startsWith("HEAD ");
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + contentTypeOf(body) + "\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
                    if (!bare)
                        socket->write(body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QByteArray body;

private:
    QTcpServer m_server;
};

// Runs a reader's task on the event loop until it ends.
template <typename T>
T waitFor(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace corvane::fuzzing
