#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrlQuery>

#include <functional>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace corvane::platform {

// One request as the loopback server read it.
struct LoopbackRequest {
    QByteArray method;
    QByteArray target; // the request target exactly as received (path and query)
    QString path;      // decoded, without the query
    QUrlQuery query;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // First value of a header, the name compared case-insensitively; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

struct LoopbackResponse {
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // An answer to HEAD: the headers only, with no Content-Length but the one set here.
    bool headOnly = false;

    void setHeader(const QByteArray &name, const QByteArray &value);
    static LoopbackResponse text(int status, const QByteArray &body);
};

// A small HTTP/1.1 server on 127.0.0.1, port chosen by the system, for the program's loopback
// callbacks (the system browser's sign-in). It answers only requests whose Host is its own address
// (so a page of another site cannot reach it under a name it resolves to 127.0.0.1), hands each one
// to the handler, answers once and closes the connection. Heads are capped at 16 KiB and bodies at
// 1 MiB. close() stops listening and drops every connection still open.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<LoopbackResponse(const LoopbackRequest &)>;

    explicit LoopbackHttpServer(QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    // Port 0: one the system chooses.
    bool listen(quint16 port = 0);
    QString errorString() const;
    // Which Host values the server answers (its own "127.0.0.1:<port>" by default); the others get 403.
    void setHostFilter(std::function<bool(const QByteArray &host)> accepts) { m_hostFilter = std::move(accepts); }
    void close();
    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString origin() const;
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Whether the address is served by one of this program's own servers while it listens: http
    // to this machine (a loopback host, or a name under ".localhost", which the engine sends here)
    // at the port of one of them. Such origins are the program's own pages, never web content.
    static bool isOwnOrigin(const QUrl &url);

private:
    void handleNewConnection();
    void handleReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const LoopbackResponse &response);

    QTcpServer *m_server;
    Handler m_handler;
    std::function<bool(const QByteArray &host)> m_hostFilter;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    // The port noted among the program's own while listening (0: none).
    quint16 m_ownPort = 0;
};

} // namespace corvane::platform
