#include "extensions/runtime/userscriptchannel.h"

#include "extensions/runtime/extensionruntime.h"

#include "browser/browsertab.h"
#include "extensions/extensionfetch.h"
#include "extensions/extensionmessages.h"
#include "browser/logging.h"
#include "browser/pagescripttokens.h"
#include "filtering/hostform.h"
#include "filtering/userscriptservice.h"
#include "platform/clock.h"
#include "platform/clockwait.h"
#include "platform/httpclient.h"
#include "platform/offthreadread.h"
#include "platform/prefsstore.h"
#include "webview/cookiemirror.h"
#include "webview/pagechannels.h"

#include <QStringDecoder>

#include <memory>

namespace corvane::extensions {

using filtering::UserScript;
using filtering::UserScriptService;

namespace {

// host and the @connect names in the one host form (any case, a final dot, an international name
// in either of its forms): a name allows itself and the names under it, "*" every host.
bool hostAllowed(const QString &host, const QStringList &connectHosts)
{
    for (const QString &raw : connectHosts) {
        const QString trimmed = raw.trimmed();
        if (trimmed == QLatin1StringView("*"))
            return true;
        const QString allowed = filtering::hostForm(trimmed);
        if (!allowed.isEmpty() && (host == allowed || host.endsWith(u'.' + allowed)))
            return true;
    }
    return false;
}

// The body as the response's charset names it; none when UTF-8 applies and the bytes are not UTF-8.
std::optional<QString> decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray lower = contentType.toLower();
    QByteArray charset;
    if (const qsizetype at = lower.indexOf("charset="); at >= 0) {
        charset = lower.mid(at + 8).trimmed();
        if (const qsizetype end = charset.indexOf(';'); end >= 0)
            charset = charset.left(end).trimmed();
        charset.replace('"', QByteArray());
    }
    std::optional<QStringDecoder::Encoding> encoding;
    if (!charset.isEmpty())
        encoding = QStringConverter::encodingForName(charset.constData());
    else if (lower.contains("application/json"))
        encoding = QStringDecoder::Utf8;
    QStringDecoder decoder(encoding.value_or(QStringDecoder::Latin1));
    const QString text = decoder.decode(body);
    if (decoder.hasError() && encoding.value_or(QStringDecoder::Latin1) == QStringDecoder::Utf8)
        return std::nullopt;
    return text;
}

using GmRequest = extmessages::UserScriptFetch;

qint64 timeoutOf(const GmRequest &args)
{
    return args.timeoutMs.value_or(UserScriptChannel::requestDefaultTimeoutMs);
}

platform::HttpRequest gmHttpRequest(const GmRequest &args, const QUrl &url, const QUrl &pageUrl, webview::IWebViewController *view)
{
    platform::HttpRequest http;
    http.url = url;
    // Only the requested address's own cookies go with it.
    if (!args.anonymous && view && view->cookieMirror()) {
        if (const QString cookie = view->cookieMirror()->cookieHeaderForUrl(url); !cookie.isEmpty())
            http.headers.append({"Cookie", cookie.toUtf8()});
    }
    http.headers.append({"Referer", pageUrl.toString().toUtf8()});
    for (auto it = args.headers.constBegin(); it != args.headers.constEnd(); ++it) {
        const QByteArray name = it.key().toUtf8();
        http.headers.removeIf([&name](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
        http.headers.append({name, it.value().toVariant().toString().toUtf8()});
    }
    const QString &method = args.method;
    if (method == QLatin1StringView("POST") || method == QLatin1StringView("PUT") || method == QLatin1StringView("DELETE")
        || method == QLatin1StringView("PATCH")) {
        http.method = method.toUtf8();
        if (args.hasBody)
            http.body = args.body;
    } else if (method == QLatin1StringView("HEAD")) {
        http.method = "HEAD";
    } else {
        http.method = "GET";
    }
    http.connectTimeoutMs = int(std::max<qint64>(timeoutOf(args), 1));
    http.idleTimeoutMs = int(std::max<qint64>(timeoutOf(args), 1));
    return http;
}

// What one escape in a JSON string takes for a character: itself, a backslash pair, or a \uXXXX.
// Line and paragraph separators and surrogates without their other half are escaped too, so the
// text is read the same by any script engine and survives the way into the page whole.
int escapedLength(QStringView text, qsizetype at)
{
    const char16_t c = text[at].unicode();
    if (c == u'"' || c == u'\\' || c == u'\b' || c == u'\f' || c == u'\n' || c == u'\r' || c == u'\t')
        return 2;
    if (c < 0x20 || c == 0x2028 || c == 0x2029)
        return 6;
    if (QChar::isHighSurrogate(c))
        return at + 1 < text.size() && QChar::isLowSurrogate(text[at + 1].unicode()) ? 1 : 6;
    if (QChar::isLowSurrogate(c))
        return at > 0 && QChar::isHighSurrogate(text[at - 1].unicode()) ? 1 : 6;
    return 1;
}

// The length of text as a quoted JSON string.
qint64 literalLength(QStringView text)
{
    qint64 length = 2;
    for (qsizetype at = 0; at < text.size(); ++at)
        length += escapedLength(text, at);
    return length;
}

// Writes text quoted at out, as literalLength counted it; returns where it ends.
QChar *writeLiteral(QChar *out, QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    *out++ = u'"';
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        switch (escapedLength(text, at)) {
        case 1:
            *out++ = QChar(c);
            break;
        case 2:
            *out++ = u'\\';
            *out++ = QChar(c == u'\b'   ? u'b'
                           : c == u'\f' ? u'f'
                           : c == u'\n' ? u'n'
                           : c == u'\r' ? u'r'
                           : c == u'\t' ? u't'
                                        : c);
            break;
        default:
            *out++ = u'\\';
            *out++ = u'u';
            for (int shift = 12; shift >= 0; shift -= 4)
                *out++ = QLatin1Char(hex[(c >> shift) & 0xf]);
        }
    }
    *out++ = u'"';
    return out;
}

QChar *writeLatin1(QChar *out, QLatin1StringView text)
{
    for (const char c : text)
        *out++ = QLatin1Char(c);
    return out;
}

// The answer's script: the request's id and one object of JSON text, each text quoted once, as the
// arguments of the page's resolver. Its length is counted before anything is made: none when it
// would be longer than the page is given.
struct AnswerText {
    QLatin1StringView name;
    QStringView text;
};

std::optional<QString> answerScript(const QString &id, int status, std::initializer_list<AnswerText> texts)
{
    static constexpr QLatin1StringView head("try{window.__cvXhrResolve(");
    static constexpr QLatin1StringView tail("});}catch(e){}");
    const QByteArray statusField = ",{\"status\":" + QByteArray::number(status);
    qint64 length = head.size() + literalLength(id) + statusField.size() + tail.size();
    for (const AnswerText &field : texts)
        length += 4 + field.name.size() + literalLength(field.text);
    if (length > UserScriptChannel::requestAnswerMaxChars)
        return std::nullopt;
    QString script(qsizetype(length), Qt::Uninitialized);
    QChar *out = writeLatin1(script.data(), head);
    out = writeLiteral(out, id);
    out = writeLatin1(out, QLatin1StringView(statusField));
    for (const AnswerText &field : texts) {
        out = writeLatin1(out, QLatin1StringView(",\""));
        out = writeLatin1(out, field.name);
        out = writeLatin1(out, QLatin1StringView("\":"));
        out = writeLiteral(out, field.text);
    }
    out = writeLatin1(out, tail);
    Q_ASSERT(out == script.data() + script.size());
    return script;
}

QString failureScript(const QString &id, const QString &error)
{
    // Empty only for an id longer than any answer may be: such a request gets no answer.
    return answerScript(id, 0, {{QLatin1StringView("error"), error}, {QLatin1StringView("body"), {}}}).value_or(QString());
}

QString responseScript(const QString &id, const platform::HttpResult &result, const QString &address)
{
    if (!result)
        return failureScript(id, result.error().message);
    const platform::HttpResponse &response = result.value();
    const std::optional<QString> text = decodeBody(response.body, response.header("content-type"));
    if (!text)
        return failureScript(id, QStringLiteral("the response body is not valid UTF-8"));
    QString lines;
    for (const auto &[name, value] : response.headers)
        lines += QString::fromUtf8(name) + QStringLiteral(": ") + QString::fromUtf8(value) + u'\n';
    const QString reason = QString::fromUtf8(response.reason);
    const QString finalUrl = response.url.isValid() ? response.url.toString() : address;
    const std::optional<QString> script = answerScript(id, response.status,
                                                       {{QLatin1StringView("statusText"), reason},
                                                        {QLatin1StringView("body"), *text},
                                                        {QLatin1StringView("headers"), lines},
                                                        {QLatin1StringView("finalUrl"), finalUrl}});
    return script ? *script : failureScript(id, QStringLiteral("response too large"));
}

} // namespace

QString UserScriptChannel::requestAnswerScript(const QString &id, const platform::HttpResult &result, const QString &address)
{
    return responseScript(id, result, address);
}

UserScriptChannel::UserScriptChannel(ExtensionRuntime &runtime, UserScriptService &scripts, platform::PrefsStore &prefs)
    : m_runtime(runtime)
    , m_scripts(scripts)
    , m_prefs(prefs)
{
}

void UserScriptChannel::connect(browser::BrowserTab *tab, webview::IWebViewController *controller)
{
    const QPointer<browser::BrowserTab> guard(tab);
    controller->registerChannel(webview::PageChannels::UserScriptBridge, [this, guard](const webview::ChannelMessage &message) {
        if (guard)
            handleMessage(guard, message);
    });
}

std::optional<UserScript> UserScriptChannel::senderOf(browser::BrowserTab *tab, const webview::ChannelMessage &message) const
{
    if (!tab->controller())
        return std::nullopt;
    const std::optional<QString> entryId = browser::PageScriptTokens::senderOf(tab->controller(), message);
    if (!entryId)
        return std::nullopt;
    for (const UserScript &entry : m_scripts.scripts()) {
        if (entry.id == *entryId)
            return entry.enabled ? std::optional<UserScript>(entry) : std::nullopt;
    }
    return std::nullopt;
}

QCoro::Task<> UserScriptChannel::handleMessage(browser::BrowserTab *tab, webview::ChannelMessage message)
{
    const QPointer<UserScriptChannel> self(this);
    const QPointer<browser::BrowserTab> guard(tab);
    QString error;
    const std::optional<extmessages::UserScriptMessage> decoded = extmessages::decodeUserScriptMessage(message.payload, &error);
    if (!decoded) {
        qCWarning(lcBrowser).noquote() << "[GMChannel] handler threw —" << error;
        co_return;
    }
    const QJsonObject request = decoded->request;
    const QString kind = decoded->kind;
    const QString ns = decoded->ns;
    const QString key = decoded->key;
    const QString value = decoded->value;
    if (kind != QLatin1StringView("set") && kind != QLatin1StringView("del") && kind != QLatin1StringView("tab")
        && kind != QLatin1StringView("xhr"))
        co_return;
    const std::optional<UserScript> sender = senderOf(tab, message);
    if (!sender) {
        qCInfo(lcBrowser).noquote() << "[GMChannel] request without a script's token ignored:" << kind;
        co_return;
    }
    // The user-script channel is the user scripts' alone: an extension's content scripts have the
    // extension API, with its host permissions and its own gate on tabs.
    if (sender->isExtension()) {
        qCInfo(lcBrowser).noquote() << "[GMChannel] an extension's request on the user-script channel ignored:" << kind;
        co_return;
    }
    if (kind == QLatin1StringView("set") || kind == QLatin1StringView("del")) {
        // A script writes only its own values: under its own prefix, and never a name that would
        // make the key another script's (the values of "a_b" are not those of "a" named "b_...").
        const QString stored = UserScriptService::gmValuePrefix(sender->id) + key;
        if (ns != UserScriptService::gmValuePrefix(sender->id) || m_scripts.gmValueOwner(stored) != sender->id)
            co_return;
        if (kind == QLatin1StringView("set"))
            m_prefs.setString(stored, value);
        else
            m_prefs.remove(stored);
        co_return;
    }
    if (kind == QLatin1StringView("tab")) {
        const std::optional<QString> address = extmessages::textField(request, u"url");
        if (!address) {
            qCWarning(lcBrowser).noquote() << "[GMChannel] handler threw — field url is not a text";
            co_return;
        }
        const QString url = *address;
        const bool gesture = m_runtime.currentPage().hadRecentUserGesture(tab->id(), tabGestureWindowMs);
        if (url.isEmpty() || !m_runtime.currentPage().isMounted())
            co_return;
        if (!m_runtime.mayOpenFor(*sender, QUrl(url))) {
            qCInfo(lcBrowser).noquote() << "[GM] tab: refused, an internal page of the extensions";
            co_return;
        }
        if (!gesture) {
            qCInfo(lcBrowser).noquote() << QStringLiteral("[GM] tab: rejected (no recent gesture). url=") + url;
            m_runtime.currentPage().countBlockedPopup();
            co_return;
        }
        const bool background = request.value(u"background").isBool() && request.value(u"background").toBool();
        co_await platform::nextTurn(this);
        if (self && guard && m_runtime.currentPage().isMounted())
            m_runtime.currentPage().openChildTab(url, guard, !background);
        co_return;
    }
    co_await performRequest(tab, request, *sender, message.world);
}

QCoro::Task<> UserScriptChannel::performRequest(browser::BrowserTab *tab, QJsonObject request, UserScript sender,
                                                webview::ScriptWorld world)
{
    const QPointer<UserScriptChannel> self(this);
    const QPointer<browser::BrowserTab> guard(tab);
    QString error;
    const std::optional<GmRequest> args = extmessages::decodeUserScriptFetch(request, &error);
    if (!args)
        qCWarning(lcBrowser).noquote() << "[GMChannel] handler threw —" << error;
    if (!args || args->id.isEmpty() || args->address.isEmpty())
        co_return;
    webview::IWebViewController *view = tab->controller();
    const QUrl pageUrl = view ? view->url() : QUrl(tab->url());
    const QUrl url(args->address, QUrl::StrictMode);
    const QString host = filtering::hostForm(url);
    QString script;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || host.isEmpty() || (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https"))) {
        script = failureScript(args->id, QStringLiteral("bad url"));
    } else if (host != filtering::hostForm(pageUrl) && !hostAllowed(host, sender.connectHosts)) {
        script = failureScript(args->id, QStringLiteral("host not allowed by @connect: ") + host);
    } else {
        // A redirect may lead only where the request itself could have gone.
        const QString pageHost = filtering::hostForm(pageUrl);
        const auto mayReach = [pageHost, connectHosts = sender.connectHosts](const QUrl &next) -> std::optional<QString> {
            const QString nextHost = filtering::hostForm(next);
            if (nextHost == pageHost || hostAllowed(nextHost, connectHosts))
                return std::nullopt;
            return QStringLiteral("redirect to a host not allowed by @connect: ") + nextHost;
        };
        const ExtensionFetchLimits limits{timeoutOf(*args), QStringLiteral("timeout"), requestMaxBytes};
        auto fetching = fetchCheckingEachHop(m_scripts.http(), gmHttpRequest(*args, url, pageUrl, view), mayReach, limits);
        const ExtensionFetchResult fetched = co_await fetching;
        if (!self)
            co_return;
        if (fetched.tooLarge) {
            script = failureScript(args->id, QStringLiteral("response too large"));
        } else {
            // An answer of up to requestMaxBytes is decoded and quoted: not on the UI thread.
            auto making = platform::readOffThread(platform::CancelToken(), [id = args->id, result = fetched.result, address = args->address] {
                return requestAnswerScript(id, result, address);
            });
            std::optional<QString> made = co_await making;
            if (!self || !made)
                co_return;
            script = std::move(*made);
        }
    }
    // Answered in the page that asked, wherever it is now, while the page and the tab are there.
    if (!self || !m_runtime.currentPage().isMounted() || !guard || !guard->controller())
        co_return;
    // Answered in the world that asked (the token was good only there).
    m_runtime.currentPage().safeRunJS(guard->controller(), script, QStringLiteral("GM_xhr"), world);
}

} // namespace corvane::extensions
