/*
 * Speaks the Model Context Protocol to tool servers as JSON-RPC over HTTP POST, and keeps their
 * tools and sessions by server id. refreshAll takes each server through the required order: the
 * initialize handshake, which may hand out a session, then the initialized notice, then the tool
 * list that fills the cache. Listing and calling go through exchange, which renews a lost session
 * once; beneath it rpc sends one request under one time limit and has answerOf read the reply on a
 * worker. Tokens stay in the secure store and are read for each request that needs one.
 */
#include "assistant/osselmcpservice.h"

#include "assistant/logging.h"
#include "i18n/catalogregistry.h"
#include "platform/canceltoken.h"
#include "platform/cappedfetch.h"
#include "platform/checkednumbers.h"
#include "platform/clock.h"
#include "platform/hostnames.h"
#include "platform/httpclient.h"
#include "platform/offthreadread.h"
#include "platform/orderedjson.h"
#include "platform/securestore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace corvane::assistant {

namespace {

// Sent both in the handshake's parameters and in a header of every request, so the two must keep
// coming from this one constant.
const QString kProtocolVersion = u"2025-06-18"_s;

// A failure as the settings page and the assistant show it, in the app's language.
QString failure(const QString &key, const i18n::Params &params = {})
{
    return i18n::catalogText(u"mcp"_s, key, params);
}

// The seconds shown are derived from the limit itself, so changing the limit keeps the message
// true.
QString timedOutText()
{
    return failure(u"mcp_error_timed_out"_s, {{u"seconds"_s, QString::number(OsselMcpService::kExchangeLimitMs / 1000)}});
}

// Request pieces are built outside the coroutines: GCC 12 mishandles initializer lists inside them.
QByteArray envelope(qint64 id, const QString &method, const QJsonObject &params)
{
    // Keys in this order: jsonrpc, id, method, params (QJsonObject would sort them).
    const QByteArray p = QJsonDocument(params).toJson(QJsonDocument::Compact);
    // The method is quoted and escaped by way of a one-element array: ["tools/list"] loses its
    // first and last character and leaves "tools/list" with its quotes.
    return "{\"jsonrpc\":\"2.0\",\"id\":" + QByteArray::number(id) + ",\"method\":"
           + QJsonDocument(QJsonArray{method}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + ",\"params\":" + p + "}";
}

// Carries no id, which in JSON-RPC makes it a notification: the server owes no answer to it.
QByteArray initializedNotice() { return R"({"jsonrpc":"2.0","method":"notifications/initialized"})"; }

// The empty capabilities object tells the server that this client offers none of the protocol's
// optional features.
QJsonObject initializeParams()
{
    return {{u"protocolVersion"_s, kProtocolVersion},
            {u"clientInfo"_s, QJsonObject{{u"name"_s, u"Corvane Ossel"_s}, {u"version"_s, u"1.1.8"_s}}},
            {u"capabilities"_s, QJsonObject()}};
}

QJsonObject callParams(const QString &tool, const QJsonObject &arguments)
{
    return {{u"name"_s, tool}, {u"arguments"_s, arguments}};
}

// Both answer types must be accepted, as a server may reply with one JSON body or with an event
// stream; answerOf tells them apart by the Content-Type.
platform::HttpHeaders baseHeaders()
{
    return {{"Content-Type", "application/json"},
            {"Accept", "application/json, text/event-stream"},
            {"MCP-Protocol-Version", kProtocolVersion.toUtf8()}};
}

// A host is required as well as the scheme: an address can parse without one, and there would be
// nowhere to send the request.
bool usableUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http"_s || scheme == u"https"_s);
}

// A server with a token reached over plain http elsewhere than this machine: nothing is sent.
bool refusesToken(const settings::McpServer &server, const QUrl &url)
{
    return server.hasAuth() && !OsselMcpService::tokenMayTravelTo(url);
}

// Our request ids are whole numbers; an answer's id that is a fraction or past 64 bits is no one's.
bool idMatches(const QJsonObject &o, qint64 id)
{
    return platform::checked::jsonInt64(o.value(u"id"), platform::checked::Fraction::Refuse) == id;
}
// Tells an answer from the requests and notices a server may send in the same batch or stream,
// which have neither field.
bool answers(const QJsonObject &o) { return o.contains(u"result") || o.contains(u"error"); }

// Turns whatever JSON type a server put in a field into text: null or missing gives an empty
// string, arrays and objects their compact JSON.
QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        const std::optional<qint64> whole = platform::checked::toInt64(d, platform::checked::Fraction::Refuse);
        // Whole numbers are printed as integers, because the default format for doubles would turn
        // 1000000 into "1e+06".
        return whole ? QString::number(*whole) : QString::number(d);
    }
    if (v.isBool())
        return v.toBool() ? u"true"_s : u"false"_s;
    if (v.isNull() || v.isUndefined())
        return QString();
    return QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                         : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

} // namespace

QString OsselMcpService::insecureTokenMessage()
{
    return failure(u"mcp_error_insecure_token"_s);
}

// Finds the argument that can take the user's free text, in three steps from a familiar name to
// the only property there is. With no result, buildArgs sends no arguments.
std::optional<QString> McpTool::primaryStringArg() const
{
    const QJsonValue propsValue = inputSchema.value(u"properties");
    if (!propsValue.isObject() || propsValue.toObject().isEmpty())
        return std::nullopt;
    const QJsonObject props = propsValue.toObject();
    // The order of this list decides, not that of the schema: with both url and query present,
    // query is taken. The declared type isn't looked at in this step.
    for (const char *name : {"query", "input", "text", "prompt", "question", "q", "message", "search", "term", "content",
                             "body", "url"}) {
        if (props.contains(QLatin1StringView(name)))
            return QString::fromLatin1(name);
    }
    // If exactly one argument is required and it may be a string, it is the one: with properties
    // path and limit and only path required, the answer is path.
    const QJsonValue required = inputSchema.value(u"required");
    if (required.isArray() && required.toArray().size() == 1) {
        const QString key = textOf(required.toArray().at(0));
        const QJsonValue schema = props.value(key);
        if (schema.isObject() && isStringType(schema))
            return key;
    }
    // A lone property is taken even if its schema is no object, since then nothing says that it
    // isn't a string.
    if (props.size() == 1) {
        const QJsonValue schema = props.begin().value();
        if (!schema.isObject() || isStringType(schema))
            return props.begin().key();
    }
    return std::nullopt;
}

// A schema that names no type counts as accepting strings, and a list of types does if string is
// among them, as in ["string", "null"].
bool McpTool::isStringType(const QJsonValue &schema)
{
    if (!schema.isObject())
        return false;
    const QJsonValue type = schema.toObject().value(u"type");
    if (type.isUndefined() || type.isNull())
        return true;
    if (type.isString())
        return type.toString() == u"string"_s;
    if (type.isArray())
        return type.toArray().contains(QJsonValue(u"string"_s));
    return false;
}

// Over https a token may go to any host, over http only to this machine, and over other schemes
// nowhere.
bool OsselMcpService::tokenMayTravelTo(const QUrl &url)
{
    if (url.scheme().toLower() == u"https"_s)
        return true;
    if (url.scheme().toLower() != u"http"_s)
        return false;
    return platform::isLoopbackHost(url.host());
}

OsselMcpService::OsselMcpService(platform::HttpClient &http, platform::SecureStore &secrets, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_secrets(secrets)
{
}

// An empty list doesn't count, so servers that were asked but offered nothing still leave this
// false.
bool OsselMcpService::hasAnyCachedTools() const
{
    for (const auto &list : m_toolCache)
        if (!list.isEmpty())
            return true;
    return false;
}

// Drops the tools and the session together, so the next handshake starts afresh. The stored token
// is left alone; deleteToken removes that.
void OsselMcpService::forget(const QString &serverId)
{
    m_toolCache.remove(serverId);
    m_sessions.remove(serverId);
}

std::optional<QJsonObject> OsselMcpService::parseJsonEnvelope(const QByteArray &body, qint64 id)
{
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // An answer whose values would take far more memory than its text is not built.
    if (platform::qtJsonLimit(trimmed) == platform::JsonLimit::TooLarge)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(trimmed, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    // A lone object is returned without checking its id. Only in a batch is there a choice to
    // make.
    if (doc.isObject())
        return doc.object();
    if (!doc.isArray())
        return std::nullopt;
    const QJsonArray batch = doc.array();
    // An element with the request's id wins wherever it stands in the batch; only when there is
    // none does the first one with a result or an error serve instead.
    for (const QJsonValue &v : batch)
        if (v.isObject() && idMatches(v.toObject(), id))
            return v.toObject();
    for (const QJsonValue &v : batch)
        if (v.isObject() && answers(v.toObject()))
            return v.toObject();
    return std::nullopt;
}

// Collects the data lines of each event, parses them as JSON when the event ends, and keeps the
// envelope that fits the request. Events that hold no JSON object are passed over.
std::optional<QJsonObject> OsselMcpService::parseSse(const QByteArray &body, qint64 id)
{
    std::optional<QJsonObject> chosen;
    QStringList data;
    const auto close = [&] {
        if (data.isEmpty())
            return;
        const QString text = data.join(u'\n').trimmed();
        // Cleared before the checks below, so that an event that is rejected leaves nothing behind
        // for the next one.
        data.clear();
        if (text.isEmpty())
            return;
        const QByteArray utf8 = text.toUtf8();
        if (platform::qtJsonLimit(utf8) == platform::JsonLimit::TooLarge)
            return;
        const QJsonDocument doc = QJsonDocument::fromJson(utf8);
        if (!doc.isObject())
            return;
        const QJsonObject o = doc.object();
        // A matching id replaces whatever was chosen before, while an answer with another id is
        // kept only as long as nothing else has been found.
        if (idMatches(o, id))
            chosen = o;
        else if (!chosen && answers(o))
            chosen = o;
    };
    // Lines are taken one at a time from the bytes (a list of every line first cost a string apiece:
    // 8 MiB of line breaks made 8 million of them; and the body decoded whole first was a second copy
    // of twice its size, read again). A line ends at CR LF, CR or LF, bytes no UTF-8 letter holds, so
    // each line is decoded alone, into one buffer of the longest line, as the whole body decodes:
    // a byte order mark is let go at the body's start only.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString decoded;
    const QByteArrayView all(body);
    qsizetype at = all.startsWith("\xef\xbb\xbf") ? 3 : 0;
    // The bound includes the size itself, so an empty body or one ending in a line break gets one
    // last empty line, which merely closes an event.
    while (at <= all.size()) {
        qsizetype end = at;
        while (end < all.size() && all[end] != '\r' && all[end] != '\n')
            ++end;
        const QByteArrayView bytes = all.sliced(at, end - at);
        // CR LF must count as one line end. In "data: a", CR LF, "data: b" a separate end for each
        // byte would put an empty line between the two and split one event in two.
        at = end + (end + 1 < all.size() && all[end] == '\r' && all[end + 1] == '\n' ? 2 : 1);
        if (bytes.isEmpty()) {
            close();
            continue;
        }
        // Grows only when a longer line comes along and never shrinks, so the buffer is reused
        // from line to line.
        if (decoded.size() < bytes.size())
            decoded.resize(bytes.size());
        QStringView line(decoded.data(), decoder.appendToBuffer(decoded.data(), bytes) - decoded.data());
        // A line holding nothing but spaces thereby counts as empty and ends the event.
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (line.isEmpty())
            close();
        else if (line.startsWith(u"data:")) {
            // The spaces after the field name are skipped in one pass (taking them off one at a time
            // went over the rest of the line each time).
            qsizetype start = 5;
            while (start < line.size() && line.at(start).isSpace())
                ++start;
            data.append(line.mid(start).toString());
        }
    }
    // The last event may lack its closing empty line when the stream simply ends.
    close();
    return chosen;
}

// A handshake passes false for withSession so that no old session goes along. The token is read
// from the store at each request; if it can't be read or is blank, the request goes out without an
// Authorization header.
QCoro::Task<QList<std::pair<QByteArray, QByteArray>>> OsselMcpService::headers(settings::McpServer server, bool withSession)
{
    platform::HttpHeaders out = baseHeaders();
    const QString session = m_sessions.value(server.id);
    if (withSession && !session.isEmpty())
        out.append({"Mcp-Session-Id", session.toUtf8()});
    if (server.hasAuth()) {
        const auto token = co_await m_secrets.read(server.authRef.trimmed());
        if (token.ok() && token.value() && !token.value()->trimmed().isEmpty())
            out.append({"Authorization", "Bearer " + token.value()->trimmed().toUtf8()});
    }
    co_return out;
}

// Sends one request and reports its outcome as a value: problems with the address, transport,
// size, time or status all come back as a message with ok false. Retrying is left to exchange.
QCoro::Task<OsselMcpService::RpcResponse> OsselMcpService::rpc(settings::McpServer server, QString method, QJsonObject params,
                                                               bool handshake)
{
    const qint64 id = m_nextId++;
    const QUrl url(server.url.trimmed(), QUrl::StrictMode);
    RpcResponse out;
    if (!usableUrl(url)) {
        out.message = failure(u"mcp_error_invalid_url"_s);
        co_return out;
    }
    // Checked before headers is called, so a refused server's token is not even read from the
    // store.
    if (refusesToken(server, url)) {
        qCWarning(lcAssistant) << "a tool server with a token at a plain http address was refused:" << url.host();
        out.message = insecureTokenMessage();
        co_return out;
    }
    // A handshake starts a new session: the old one is not sent.
    const bool sentSession = !handshake && !m_sessions.value(server.id).isEmpty();
    platform::HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.headers = co_await headers(server, !handshake);
    request.body = envelope(id, method, params);
    // The token belongs to this address: a redirect is answered, never followed.
    request.maxRedirects = 0;
    request.connectTimeoutMs = kExchangeLimitMs;
    request.idleTimeoutMs = kExchangeLimitMs;
    platform::CancelToken token;
    request.cancel = token;
    bool timedOut = false;
    // The connect and idle limits alone would let an answer trickle in without end; this timer
    // bounds the exchange as a whole. It sets timedOut so that the cancelled fetch can be told
    // from other failures below.
    platform::TimerHandle timer = platform::Clock::instance().singleShot(kExchangeLimitMs, this, [token, &timedOut]() mutable {
        timedOut = true;
        token.cancel(timedOutText());
    });
    auto fetching = platform::fetchCapped(m_http, request, kMaxAnswerBytes);
    const platform::CappedFetch capped = co_await std::move(fetching);
    const platform::HttpResult &result = capped.result;
    if (capped.tooLarge) {
        timer.cancel();
        // Shifting by 20 turns bytes into MiB: 8388608 becomes 8.
        out.message = failure(u"mcp_error_too_large"_s, {{u"mib"_s, QString::number(kMaxAnswerBytes >> 20)}});
        co_return out;
    }
    if (!result.ok()) {
        timer.cancel();
        // The timer and the client's own connect and idle limits all give the same text, so the
        // user sees one kind of timeout.
        out.message = timedOut || result.error().code == platform::HttpError::Code::ConnectTimeout
                              || result.error().code == platform::HttpError::Code::IdleTimeout
                          ? timedOutText()
                          : result.error().message;
        co_return out;
    }
    const platform::HttpResponse &response = result.value();
    // Only a handshake's answer sets the session; later requests to this server send it back
    // through headers.
    if (handshake) {
        const QByteArray session = response.header("Mcp-Session-Id").trimmed();
        if (!session.isEmpty())
            m_sessions.insert(server.id, QString::fromUtf8(session));
    }
    // Up to the answer cap of a server's JSON or event stream: read on a worker, under the exchange's
    // time limit (an exchange whose time runs out meanwhile gets nothing of the answer).
    auto reading = platform::readOffThread(token, [response, id, server, sentSession] {
        return answerOf(response, id, server, sentSession);
    });
    std::optional<RpcResponse> answer = co_await std::move(reading);
    // Stopped only now, since reading the answer counts towards the limit too. If the timer fired
    // first, the answer is empty and the timeout is reported.
    timer.cancel();
    if (!answer) {
        out.message = timedOutText();
        co_return out;
    }
    RpcResponse read = std::move(*answer);
    co_return read;
}

// A 2xx answer's envelope: its result, or its error's message and code.
OsselMcpService::RpcResponse OsselMcpService::envelopeAnswer(const QJsonObject &env)
{
    RpcResponse out;
    out.ok = true;
    const QJsonValue error = env.value(u"error");
    // A code of -32601 with the message "Method not found" reads "Method not found (code -32601)".
    // An error field that is no object is not treated as an error.
    if (error.isObject()) {
        const QJsonObject e = error.toObject();
        const QJsonValue message = e.value(u"message");
        out.ok = false;
        out.message = message.isUndefined() || message.isNull() ? failure(u"mcp_error_rpc"_s) : textOf(message);
        if (!e.value(u"code").isUndefined() && !e.value(u"code").isNull())
            out.message += u" (code "_s + textOf(e.value(u"code")) + u')';
        return out;
    }
    // A result of another type leaves an empty object with ok still true, so callers read it as a
    // result without fields.
    if (env.value(u"result").isObject())
        out.result = env.value(u"result").toObject();
    return out;
}

// What a tool server's answer to request id says; sentSession: the request carried a session.
OsselMcpService::RpcResponse OsselMcpService::answerOf(const platform::HttpResponse &response, qint64 id,
                                                       const settings::McpServer &server, bool sentSession)
{
    RpcResponse out;
    const int status = response.status;
    if (status >= 200 && status < 300) {
        // Looks for the type within the header's value, which may carry a parameter such as a
        // charset after it.
        const bool stream = QString::fromUtf8(response.header("Content-Type")).toLower().contains(u"text/event-stream"_s);
        const auto env = stream ? parseSse(response.body, id) : parseJsonEnvelope(response.body, id);
        out.ok = true;
        // A 2xx answer without a readable envelope counts as a success with an empty result, as
        // with a 202 that has no body.
        if (!env)
            return out;
        return envelopeAnswer(*env);
    }
    if (status == 401 || status == 403) {
        // The same statuses mean different things to the user: a token that was turned down, or
        // one that is still to be entered.
        out.message = failure(server.hasAuth() ? u"mcp_error_auth_rejected"_s : u"mcp_error_auth_required"_s,
                              {{u"status"_s, QString::number(status)}});
        return out;
    }
    out.message = failure(u"mcp_error_http"_s, {{u"status"_s, QString::number(status)}});
    // The session is gone on the server (a restart, an expiry): 404 by the protocol, 400 from some.
    out.sessionLost = sentSession && (status == 404 || status == 400);
    return out;
}

// Runs a request and, if its session turns out to be lost, makes a new handshake and sends the
// request once more. The second answer is returned whatever it says, so a server that keeps losing
// sessions can't cause a loop.
QCoro::Task<OsselMcpService::RpcResponse> OsselMcpService::exchange(settings::McpServer server, QString method, QJsonObject params)
{
    RpcResponse first = co_await rpc(server, method, params);
    if (!first.sessionLost)
        co_return first;
    m_sessions.remove(server.id);
    if (co_await initialize(server))
        co_return first; // no new session to be had: the first answer stands
    co_return co_await rpc(server, method, params);
}

// Completes the handshake. Whether the notice got through isn't reported, so a failure here
// doesn't make initialize fail.
QCoro::Task<> OsselMcpService::notifyInitialized(settings::McpServer server)
{
    const QUrl url(server.url.trimmed(), QUrl::StrictMode);
    if (!usableUrl(url) || refusesToken(server, url))
        co_return;
    platform::HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.headers = co_await headers(server, true);
    request.body = initializedNotice();
    request.maxRedirects = 0;
    request.connectTimeoutMs = kExchangeLimitMs;
    request.idleTimeoutMs = kExchangeLimitMs;
    platform::CancelToken token;
    request.cancel = token;
    platform::TimerHandle timer = platform::Clock::instance().singleShot(kExchangeLimitMs, this, [token]() mutable {
        token.cancel(timedOutText());
    });
    // The answer to a notice is not read: none of it is kept.
    auto fetching = platform::fetchCapped(m_http, request, kMaxAnswerBytes);
    co_await std::move(fetching);
    timer.cancel();
}

// Returns nothing on success and the error text on failure, so a caller's "if" around it is true
// when the handshake failed.
QCoro::Task<std::optional<QString>> OsselMcpService::initialize(settings::McpServer server)
{
    const RpcResponse reply = co_await rpc(server, u"initialize"_s, initializeParams(), true);
    if (!reply.ok)
        co_return reply.message.isEmpty() ? u"initialize failed"_s : reply.message;
    co_await notifyInitialized(server);
    co_return std::nullopt;
}

QCoro::Task<QList<McpTool>> OsselMcpService::listTools(settings::McpServer server)
{
    const RpcResponse reply = co_await exchange(server, u"tools/list"_s, QJsonObject());
    // A failed request leaves the cache untouched and returns the tools known from before, so one
    // bad moment doesn't take them away.
    if (!reply.ok)
        co_return m_toolCache.value(server.id);
    QList<McpTool> tools;
    qsizetype leftOut = 0;
    for (const QJsonValue &v : reply.result.value(u"tools").toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        const QString name = textOf(o.value(u"name")).trimmed();
        if (name.isEmpty())
            continue;
        // The loop goes on past the limit instead of stopping, so that the warning below can say
        // how many tools were left out.
        if (tools.size() == kMaxTools) {
            ++leftOut;
            continue;
        }
        const QJsonObject hints = o.value(u"annotations").toObject();
        // Only a JSON true counts: a missing hint, the string "true" or the number 1 all read as
        // false. A tool that says nothing is therefore not taken for read-only.
        const bool readOnly = hints.value(u"readOnlyHint") == QJsonValue(true);
        const bool destructive = hints.value(u"destructiveHint") == QJsonValue(true);
        tools.append({server.id, name, textOf(o.value(u"description")).trimmed(), o.value(u"inputSchema").toObject(), readOnly,
                      destructive});
    }
    if (leftOut > 0)
        qCWarning(lcAssistant) << "a tool server offers more than" << kMaxTools << "tools;" << leftOut << "left out:" << QUrl(server.url).host();
    // Replaces the server's whole list, so tools it no longer offers disappear.
    m_toolCache.insert(server.id, tools);
    co_return tools;
}

// Calls one tool and flattens its answer to text. A failed exchange leaves ok false with the
// reason as the text, never an empty one.
QCoro::Task<McpCallResult> OsselMcpService::callTool(settings::McpServer server, QString tool, QJsonObject arguments)
{
    const RpcResponse reply = co_await exchange(server, u"tools/call"_s, callParams(tool, arguments));
    McpCallResult out;
    if (!reply.ok) {
        out.text = reply.message.isEmpty() ? failure(u"mcp_error_call_failed"_s) : reply.message;
        co_return out;
    }
    // ok speaks for the exchange only; a tool that ran and failed is marked by isError and has its
    // explanation in the text.
    out.ok = true;
    out.isError = reply.result.value(u"isError") == QJsonValue(true);
    QStringList texts;
    for (const QJsonValue &v : reply.result.value(u"content").toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        const QString type = textOf(o.value(u"type"));
        QString text;
        // Text parts and the text of embedded resources are kept; other types, such as images,
        // leave the string empty and are skipped.
        if (type == u"text"_s)
            text = textOf(o.value(u"text"));
        else if (type == u"resource"_s && o.value(u"resource").isObject())
            text = textOf(o.value(u"resource").toObject().value(u"text"));
        if (!text.isEmpty())
            texts.append(text);
    }
    const QJsonValue structured = reply.result.value(u"structuredContent");
    // Structured content is used only when no text was found, since servers often send the same
    // data in both forms and it would appear twice.
    if (texts.isEmpty() && !structured.isUndefined() && !structured.isNull())
        texts.append(textOf(structured));
    out.text = texts.join(u"\n\n"_s);
    co_return out;
}

// Takes the enabled servers one after another and returns the error text of those that failed, by
// server id. A failure doesn't keep the remaining servers from being refreshed.
QCoro::Task<QHash<QString, QString>> OsselMcpService::refreshAll(QList<settings::McpServer> servers)
{
    QHash<QString, QString> failures;
    for (const settings::McpServer &server : servers) {
        if (!server.enabled)
            continue;
        try {
            // A value here is the error text, not a success. Without a handshake the tool list
            // isn't requested.
            if (const auto failed = co_await initialize(server)) {
                failures.insert(server.id, *failed);
                continue;
            }
            const QList<McpTool> tools = co_await listTools(server);
            // Notes a server without tools as an empty entry in the cache; hasAnyCachedTools
            // doesn't count it.
            if (tools.isEmpty() && m_toolCache.value(server.id).isEmpty())
                m_toolCache.insert(server.id, {});
        } catch (const std::exception &e) {
            // An exception is recorded like any other failure, so it ends the work on this server
            // but not the loop.
            failures.insert(server.id, QString::fromUtf8(e.what()));
        }
    }
    co_return failures;
}

// Returns the key under which the token was stored, not the token, so that settings need to hold
// only a reference. A blank token removes the stored one and gives an empty key.
QCoro::Task<QString> OsselMcpService::setToken(QString serverId, QString token)
{
    const QString key = tokenKeyFor(serverId);
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty()) {
        co_await m_secrets.remove(key);
        co_return QString();
    }
    co_await m_secrets.write(key, trimmed);
    co_return key;
}

// Derives the key from the server id just as setToken does, so both address the same entry.
QCoro::Task<> OsselMcpService::deleteToken(QString serverId)
{
    co_await m_secrets.remove(tokenKeyFor(serverId));
}

} // namespace corvane::assistant
