#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QUrl>

// A tiny HTTP server on 127.0.0.1 for web-view tests: serves fixed pages by path and remembers the
// request headers it saw. Each connection answers one request and closes.
class PageServer : public QTcpServer {
    Q_OBJECT
public:
    explicit PageServer(QObject *parent = nullptr);
    bool start(quint16 port = 0);
    void setPage(const QByteArray &path, const QByteArray &html) { m_pages.insert(path, html); }
    // A page of another type, with header lines of its own ("Name: value").
    void setPage(const QByteArray &path, const QByteArray &body, const QByteArray &contentType,
                 const QList<QByteArray> &headers)
    {
        m_pages.insert(path, body);
        m_types.insert(path, contentType);
        m_headers.insert(path, headers);
    }
    QUrl url(const QByteArray &path) const;
    // The same page under another name of this machine ("localhost", or one the engine maps here).
    QUrl url(const QString &host, const QByteArray &path) const;
    // Connections that opened with a TLS handshake (an https:// load sent here); each is refused.
    int tlsAttempts = 0;
    // Request headers by path, lower-cased names, the latest request of each path.
    QHash<QByteArray, QHash<QByteArray, QByteArray>> seenHeaders;

signals:
    void served(const QByteArray &path);
    void tlsAttempted();

private:
    void handleConnection();
    QHash<QByteArray, QByteArray> m_pages;
    QHash<QByteArray, QByteArray> m_types;
    QHash<QByteArray, QList<QByteArray>> m_headers;
};
