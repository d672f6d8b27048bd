#pragma once

#include "settings/mcpserver.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QUrl>

#include <optional>

namespace corvane::platform {
class HttpClient;
class SecureStore;
struct HttpResponse;
}

namespace corvane::assistant {

// One tool a tool server advertised.
struct McpTool {
    QString serverId;
    QString name;
    QString description;
    QJsonObject inputSchema;
    // The server's word that the tool changes nothing (its readOnlyHint), and that it may destroy
    // something (its destructiveHint).
    bool readOnly = false;
    bool destructive = false;

    // Only a tool marked read-only and not destructive is called without asking the user first.
    bool runsUnasked() const { return readOnly && !destructive; }

    // The argument that takes the user's free text, or none.
    std::optional<QString> primaryStringArg() const;
    static bool isStringType(const QJsonValue &schema);
};

// A tool call's outcome: ok when the exchange succeeded; text is then the tool's output, else the
// failure; isError when the tool reported an error (always when not ok).
struct McpCallResult {
    bool ok = false;
    QString text;
    bool isError = true;
};

// The client of the user's Model Context Protocol tool servers over streamable HTTP: the handshake,
// the tool list and tool calls, with JSON or event-stream replies, batches and a session per server;
// 20 s per exchange and one request id counter for all servers. Each server's bearer token lives in
// the secure store it is made with, under its authRef, and goes only to that server's address (no
// redirect is followed), and only over https or to this machine: a server with a token at a plain
// http address elsewhere is refused before anything is sent. Its exchanges go through the client it
// is made with. The assistant's install makes the one of the program and hands it to the tool
// routing, the tool-server settings page and the diagnostics.
class OsselMcpService : public QObject {
    Q_OBJECT
public:
    static constexpr int kExchangeLimitMs = 20000;
    // The most of one answer read (a tool list or a tool's result); a longer one fails the exchange.
    static constexpr qint64 kMaxAnswerBytes = 8 * 1024 * 1024;
    // The tools kept of one server's list: each question the assistant is asked is weighed against
    // every kept tool, so a server that offers more has the rest left out (and said so in the log).
    static constexpr qsizetype kMaxTools = 1000;

    // http is the client every exchange goes through and secrets where the servers' bearer tokens
    // are kept (the program's keychain); both outlive the service.
    OsselMcpService(platform::HttpClient &http, platform::SecureStore &secrets, QObject *parent = nullptr);

    // None on success, else the failure text.
    QCoro::Task<std::optional<QString>> initialize(settings::McpServer server);
    QCoro::Task<QList<McpTool>> listTools(settings::McpServer server);
    QCoro::Task<McpCallResult> callTool(settings::McpServer server, QString tool, QJsonObject arguments);
    // Server id to failure text for the enabled servers whose handshake failed.
    QCoro::Task<QHash<QString, QString>> refreshAll(QList<settings::McpServer> servers);

    bool hasAnyCachedTools() const;
    QList<McpTool> cachedTools(const QString &serverId) const { return m_toolCache.value(serverId); }
    bool hasCacheEntry(const QString &serverId) const { return m_toolCache.contains(serverId); }
    void forget(const QString &serverId);
    QString session(const QString &serverId) const { return m_sessions.value(serverId); }
    qint64 nextId() const { return m_nextId; }

    // The secure-store key now holding the token, or empty when none is stored.
    QCoro::Task<QString> setToken(QString serverId, QString token);
    QCoro::Task<> deleteToken(QString serverId);
    static QString tokenKeyFor(const QString &serverId) { return QStringLiteral("mcp_token_") + serverId; }

    // The envelope answering request id in a reply body, or none.
    static std::optional<QJsonObject> parseJsonEnvelope(const QByteArray &body, qint64 id);
    static std::optional<QJsonObject> parseSse(const QByteArray &body, qint64 id);
    // Whether a token may go to this address: https, or plain http to 127.0.0.0/8, ::1 or localhost.
    static bool tokenMayTravelTo(const QUrl &url);
    // What a call refused for that says, in the app's language.
    static QString insecureTokenMessage();

private:
    struct RpcResponse {
        bool ok = false;
        QJsonObject result;
        QString message;
        bool sessionLost = false; // a 400 or 404 to a request that carried a session
    };
    QCoro::Task<RpcResponse> rpc(settings::McpServer server, QString method, QJsonObject params, bool handshake = false);
    static RpcResponse answerOf(const platform::HttpResponse &response, qint64 id, const settings::McpServer &server,
                                bool sentSession);
    static RpcResponse envelopeAnswer(const QJsonObject &env);
    QCoro::Task<RpcResponse> exchange(settings::McpServer server, QString method, QJsonObject params);
    QCoro::Task<QList<std::pair<QByteArray, QByteArray>>> headers(settings::McpServer server, bool withSession);
    QCoro::Task<> notifyInitialized(settings::McpServer server);

    platform::HttpClient &m_http;
    platform::SecureStore &m_secrets;
    QHash<QString, QList<McpTool>> m_toolCache;
    QHash<QString, QString> m_sessions;
    qint64 m_nextId = 1;
};

} // namespace corvane::assistant
