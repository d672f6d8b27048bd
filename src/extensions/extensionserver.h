#pragma once

#include "platform/loopbackhttpserver.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace corvane::extensions {

// Serves the unpacked files of installed extensions on 127.0.0.1, each extension under its own
// origin http://<id>.localhost:<port> (port 17891 when free, so the origins stay the same between
// runs), HTML pages with the head block that gives them their stored data, messages, manifest and
// the extension API. Only requests carrying this run's token are answered: the request hook of the
// web profiles adds it to requests an extension's own pages (or the browser itself) make for that
// extension's origin, so no other page or local process reads extensions' files or data. The
// browser page starts it; the extension page loader, the navigation policy and the backgrounds use
// its addresses.
class ExtensionServer : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kPreferredPort = 17891;
    static constexpr auto kOriginSchemaKey = "corvane_extension_origin_schema_v1";
    static constexpr auto kTokenHeader = "X-Corvane-Ext-Token";

    explicit ExtensionServer(quint16 preferredPort = kPreferredPort, QObject *parent = nullptr);
    ~ExtensionServer() override;

    // Binds once; later calls share the first start, or answer true at once while listening.
    QFuture<bool> start();
    bool isListening() const;
    quint16 port() const { return isListening() ? m_port : 0; }
    // This run's token (random, never stored or logged).
    QByteArray token() const { return m_token; }
    QString origin() const;
    QString originFor(const QString &extensionId) const;
    QString urlFor(const QString &extensionId, const QString &relativePath) const;
    std::optional<QString> extIdFromUrl(const QUrl &url) const;
    bool isServedUrl(const QUrl &url) const;
    // Who asked the engine for an address: the program itself (a top-level load it started, or the
    // reload or history step of one), or anything else (a page, a frame, a sub-resource).
    enum class Requester { Program,
                           Other };
    // Whether a request of the engine for url, made by initiator, may carry the token. A request
    // without initiator carries it only when the program made it: a sandboxed frame's requests
    // have none either.
    bool mayCarryToken(const QUrl &url, const QUrl &initiator, Requester requester) const;

    static QByteArray contentTypeFor(const QString &lowerPath);

private:
    bool bind();
    void migrateToStableOriginIfNeeded();
    platform::LoopbackResponse handle(const platform::LoopbackRequest &request) const;
    QString injectHtml(const QString &html, const QString &extensionId, const QString &folder, const QString &pageUrl) const;
    bool hostAccepted(const QByteArray &host) const;

    quint16 m_preferredPort;
    std::unique_ptr<platform::LoopbackHttpServer> m_server;
    quint16 m_port = 0;
    QString m_root;
    QByteArray m_token;
};

} // namespace corvane::extensions
