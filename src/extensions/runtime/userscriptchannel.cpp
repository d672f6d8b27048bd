#include "extensions/runtime/userscriptchannel.h"

#include "extensions/runtime/extensionruntime.h"

#include "browser/browsertab.h"
#include "extensions/extensionbridgejson.h"
#include "extensions/extensionfetch.h"
#include "extensions/extensionmessages.h"
#include "browser/logging.h"
#include "browser/pagescripttokens.h"
#include "filtering/userscriptservice.h"
#include "platform/clock.h"
#include "platform/clockwait.h"
#include "platform/httpclient.h"
#include "platform/offthreadread.h"
#include "platform/prefsstore.h"
#include "webview/cookiemirror.h"
#include "webview/pagechannels.h"

#include <QJsonDocument>
#include <QStringDecoder>

#include <memory>

namespace corvane::extensions {

using filtering::UserScript;
using filtering::UserScriptService;
using extjson::jsonText;

namespace {

bool hostAllowed(const QString &host, const QStringList &connectHosts)
{
    for (const QString &raw : connectHosts) {
        const QString allowed = raw.trimmed().toLower();
        if (allowed == QLatin1StringView("*") || (!allowed.isEmpty() && (host == allowed || host.endsWith(u'.' + allowed))))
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

QJsonObject gmFailure(const QString &error)
{
    return QJsonObject{{QStringLiteral("status"), 0}, {QStringLiteral("error"), error}, {QStringLiteral("body"), QString()}};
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

QJsonObject gmResponsePayload(const platform::HttpResult &result, const QString &address)
{
    if (!result)
        return gmFailure(result.error().message);
    const platform::HttpResponse &response = result.value();
    const std::optional<QString> text = decodeBody(response.body, response.header("content-type"));
    if (!text)
        return gmFailure(QStringLiteral("the response body is not valid UTF-8"));
    QString lines;
    for (const auto &[name, value] : response.headers)
        lines += QString::fromUtf8(name) + QStringLiteral(": ") + QString::fromUtf8(value) + u'\n';
    return QJsonObject{{QStringLiteral("status"), response.status},
                       {QStringLiteral("statusText"), QString::fromUtf8(response.reason)},
                       {QStringLiteral("body"), *text},
                       {QStringLiteral("headers"), lines},
                       {QStringLiteral("finalUrl"), response.url.isValid() ? response.url.toString() : address}};
}

QString answerScript(const QString &id, const QJsonObject &payload)
{
    return QStringLiteral("try{window.__cvXhrResolve(%1,JSON.parse(%2));}catch(e){}")
        .arg(jsonText(QJsonValue(id)), jsonText(QJsonValue(jsonText(payload))));
}

} // namespace

QString UserScriptChannel::requestAnswerScript(const QString &id, const platform::HttpResult &result, const QString &address)
{
    return answerScript(id, gmResponsePayload(result, address));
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
    const QString host = url.host().toLower();
    QString script;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || host.isEmpty() || (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https"))) {
        script = answerScript(args->id, gmFailure(QStringLiteral("bad url")));
    } else if (host != pageUrl.host().toLower() && !hostAllowed(host, sender.connectHosts)) {
        script = answerScript(args->id, gmFailure(QStringLiteral("host not allowed by @connect: ") + host));
    } else {
        // A redirect may lead only where the request itself could have gone.
        const QString pageHost = pageUrl.host().toLower();
        const auto mayReach = [pageHost, connectHosts = sender.connectHosts](const QUrl &next) -> std::optional<QString> {
            const QString nextHost = next.host().toLower();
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
            script = answerScript(args->id, gmFailure(QStringLiteral("response too large")));
        } else {
            // An answer of up to requestMaxBytes is decoded and quoted twice: not on the UI thread.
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
