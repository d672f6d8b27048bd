/*
 * Gives extensions cookies, web requests and files from extension folders, answering in JSON with
 * an "error" text where a request is refused. Cookie calls go through the mirror of the requesting
 * view, and fetches through the script service's HTTP client. Both measure the address against the
 * entry's host permissions first, and a fetch repeats that at each redirect. A file of another
 * extension is served in two steps: the owner's manifest must open it to the asking page, and then
 * the same reader as for an extension's own files returns it.
 */
#include "extensions/runtime/network.h"

#include "extensions/runtime/extensionruntime.h"

#include "extensions/extensionfetch.h"
#include "extensions/extensionmessages.h"
#include "browser/logging.h"
#include "filtering/hostpermissions.h"
#include "filtering/userscriptservice.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "webview/cookiemirror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QNetworkCookie>
#include <QStringDecoder>

#include <memory>

namespace corvane::extensions {

using filtering::UserScript;

namespace {

// Takes off one dot at most: ".example.com" becomes "example.com", and a domain without a dot
// comes back unchanged.
QString withoutLeadingDot(QString domain)
{
    if (domain.startsWith(u'.'))
        domain.remove(0, 1);
    return domain;
}

// The expiry is given in seconds with a fraction, so 1700000000500 ms becomes 1700000000.5; a
// session cookie has null there. sameSite and storeId are fixed texts, not read from the cookie.
QJsonObject cookieObject(const QNetworkCookie &cookie)
{
    const bool session = cookie.isSessionCookie();
    return {{QStringLiteral("name"), QString::fromUtf8(cookie.name())},
            {QStringLiteral("value"), QString::fromUtf8(cookie.value())},
            {QStringLiteral("domain"), cookie.domain()},
            {QStringLiteral("path"), cookie.path()},
            {QStringLiteral("secure"), cookie.isSecure()},
            {QStringLiteral("httpOnly"), cookie.isHttpOnly()},
            {QStringLiteral("session"), session},
            {QStringLiteral("expirationDate"),
             session ? QJsonValue(QJsonValue::Null) : QJsonValue(double(cookie.expirationDate().toMSecsSinceEpoch()) / 1000.0)},
            {QStringLiteral("sameSite"), QStringLiteral("unspecified")},
            {QStringLiteral("storeId"), QStringLiteral("0")}};
}

// The endings are in lower case and must stay so, because the lookup compares them with a
// lower-cased path. Each holds its only dot at the front, so no name can match two different
// endings and the order does not matter: "a.mjs" does not end in ".js".
const QList<std::pair<QLatin1StringView, QLatin1StringView>> &resourceTypes()
{
    static const QList<std::pair<QLatin1StringView, QLatin1StringView>> types = {
        {QLatin1StringView(".html"), QLatin1StringView("text/html")},
        {QLatin1StringView(".htm"), QLatin1StringView("text/html")},
        {QLatin1StringView(".css"), QLatin1StringView("text/css")},
        {QLatin1StringView(".js"), QLatin1StringView("application/javascript")},
        {QLatin1StringView(".mjs"), QLatin1StringView("application/javascript")},
        {QLatin1StringView(".json"), QLatin1StringView("application/json")},
        {QLatin1StringView(".txt"), QLatin1StringView("text/plain")},
        {QLatin1StringView(".svg"), QLatin1StringView("image/svg+xml")},
        {QLatin1StringView(".xml"), QLatin1StringView("application/xml")},
        {QLatin1StringView(".csv"), QLatin1StringView("text/csv")},
        {QLatin1StringView(".md"), QLatin1StringView("text/markdown")},
        {QLatin1StringView(".png"), QLatin1StringView("image/png")},
        {QLatin1StringView(".jpg"), QLatin1StringView("image/jpeg")},
        {QLatin1StringView(".jpeg"), QLatin1StringView("image/jpeg")},
        {QLatin1StringView(".gif"), QLatin1StringView("image/gif")},
        {QLatin1StringView(".webp"), QLatin1StringView("image/webp")},
        {QLatin1StringView(".ico"), QLatin1StringView("image/x-icon")},
        {QLatin1StringView(".woff"), QLatin1StringView("font/woff")},
        {QLatin1StringView(".woff2"), QLatin1StringView("font/woff2")},
        {QLatin1StringView(".ttf"), QLatin1StringView("font/ttf")},
        {QLatin1StringView(".otf"), QLatin1StringView("font/otf")},
        {QLatin1StringView(".mp3"), QLatin1StringView("audio/mpeg")},
        {QLatin1StringView(".mp4"), QLatin1StringView("video/mp4")},
        {QLatin1StringView(".wasm"), QLatin1StringView("application/wasm")},
    };
    return types;
}

// Expects a path already in lower case. These endings are sent as text if their bytes allow it,
// all others as base64, so a new text type has to be added here as well as to the table above.
bool isTextResource(const QString &lower)
{
    for (const char *end : {".html", ".htm", ".css", ".js", ".mjs", ".json", ".txt", ".svg", ".xml", ".csv", ".md"}) {
        if (lower.endsWith(QLatin1StringView(end)))
            return true;
    }
    return false;
}

// A reply without a content type counts as text. Matching parts of the value copes with parameters
// and compound types: "application/json; charset=utf-8" and "image/svg+xml" are text, "image/png"
// is not.
bool isTextual(const QByteArray &contentType)
{
    const QByteArray lower = contentType.toLower();
    return lower.isEmpty() || lower.contains("text/") || lower.contains("json") || lower.contains("xml")
           || lower.contains("javascript") || lower.contains("csv");
}

} // namespace

ExtensionNetwork::ExtensionNetwork(ExtensionRuntime &runtime, filtering::UserScriptService &scripts)
    : m_runtime(runtime)
    , m_scripts(scripts)
{
}

// The permissions are worked out once and kept inside the returned function, which can then be
// asked at each hop. An empty answer lets the redirect go on; a text stops it and is the reason
// reported.
platform::RedirectCheck ExtensionNetwork::grantedHostsCheck(const filtering::UserScript &entry)
{
    return [permissions = filtering::HostPermissions::of(entry)](const QUrl &next) -> std::optional<QString> {
        if (permissions.grants(next))
            return std::nullopt;
        return QStringLiteral("No host permission for ") + next.host() + QStringLiteral(" (redirect)");
    };
}

// Exact comparison with the declared names, so "Cookies" would not count as "cookies".
bool ExtensionNetwork::extensionHasPermission(const UserScript &entry, const QString &permission)
{
    return entry.declaredPermissions.contains(permission);
}

// Returns null exactly when it has set *error. The caller relies on this pairing: once its error
// text is empty, it uses the mirror without a further null check.
webview::CookieMirror *ExtensionNetwork::cookieMirror(const ExtRequester &requester, const UserScript &entry,
                                                      QString *error) const
{
    if (!extensionHasPermission(entry, QStringLiteral("cookies"))) {
        *error = QStringLiteral("Extension has no cookies permission");
        return nullptr;
    }
    if (!requester.view || !requester.view->cookieMirror()) {
        *error = QStringLiteral("No cookie store");
        return nullptr;
    }
    // A private view is refused with the same text as a missing store, so the answer does not tell
    // the extension that the view is private.
    if (m_runtime.isPrivateView(requester.view) && !entry.runsInPrivate()) {
        *error = QStringLiteral("No cookie store");
        return nullptr;
    }
    return requester.view->cookieMirror();
}

QJsonObject ExtensionNetwork::performCookieAction(const ExtRequester &requester, const QString &action,
                                                  const QJsonObject &request, const UserScript &entry)
{
    QString error;
    // An error from here is held back until the request's form has been checked. A cookiesGet with
    // neither address nor domain therefore gets a plain empty list, even from an extension without
    // the permission.
    webview::CookieMirror *mirror = cookieMirror(requester, entry, &error);
    const QString url = request.value(u"url").toString();
    if (action == QLatin1StringView("cookiesGet")) {
        const QJsonValue name = request.value(u"name");
        const QJsonValue domain = request.value(u"domain");
        if (url.isEmpty() && !domain.isString())
            return {{QStringLiteral("cookies"), QJsonArray()}};
        const QUrl lookup(url.isEmpty() ? QStringLiteral("https://") + withoutLeadingDot(domain.toString()) + u'/' : url);
        // The test for a mirror keeps an earlier error from being overwritten: with no mirror, the
        // reason is already in place.
        if (mirror && !filtering::HostPermissions::of(entry).grants(lookup))
            error = QStringLiteral("No host permission for ") + lookup.host();
        if (!error.isEmpty())
            return {{QStringLiteral("cookies"), QJsonArray()}, {QStringLiteral("error"), error}};
        QJsonArray cookies;
        const QString wantDomain = withoutLeadingDot(domain.toString());
        for (const QNetworkCookie &cookie : mirror->cookiesForUrl(lookup)) {
            // A name that is missing or not a text filters nothing, so all names pass.
            if (name.isString() && QString::fromUtf8(cookie.name()) != name.toString())
                continue;
            if (domain.isString() && (cookie.domain().isEmpty() || !cookie.domain().endsWith(wantDomain)))
                continue;
            cookies.append(cookieObject(cookie));
        }
        return {{QStringLiteral("cookies"), cookies}};
    }
    // From here on the request is a change: cookiesRemove has its own branch, and any other action
    // sets a cookie.
    const QString name = request.value(u"name").toString();
    const QJsonObject notOk{{QStringLiteral("ok"), false}};
    const QUrl target(url);
    if (url.isEmpty() || name.isEmpty() || target.host().isEmpty())
        return notOk;
    if (mirror && !filtering::HostPermissions::of(entry).grants(target))
        error = QStringLiteral("No host permission for ") + target.host();
    if (!error.isEmpty())
        return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
    QNetworkCookie cookie(name.toUtf8());
    if (action == QLatin1StringView("cookiesRemove")) {
        cookie.setDomain(target.host());
        cookie.setPath(QStringLiteral("/"));
        // 31536000 seconds are 365 days, which puts the expiry clearly in the past. Removal is
        // thus a set call with an expired cookie.
        cookie.setExpirationDate(platform::Clock::instance().now().addSecs(-31536000));
        // The store drops an expired cookie; the mirror forgets it with it.
        mirror->setCookie(cookie);
        return {{QStringLiteral("ok"), true}};
    }
    // A missing date makes a session cookie, while null or a text is refused because it is present
    // but not a number.
    const QJsonValue expiry = request.value(u"expirationDate");
    if (!expiry.isUndefined() && !expiry.isDouble())
        return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("expirationDate must be a number")}};
    const std::optional<QDateTime> expires = extmessages::cookieExpiryOf(expiry);
    // Without this test a number that cannot be turned into a date would quietly produce a session
    // cookie.
    if (expiry.isDouble() && !expires)
        return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("expirationDate is out of range")}};
    // A cookie set for a domain is a domain cookie, which every host under the domain gets: the
    // address must lie in the domain, and the extension must reach the domain itself, not only the
    // address's host. Without a domain it belongs to the address's host.
    const QString domain = withoutLeadingDot(request.value(u"domain").toString().trimmed().toLower());
    if (!domain.isEmpty()) {
        const QString host = target.host().toLower();
        // The added dot makes the match stop at a label boundary. For the domain "example.com",
        // the host "shop.example.com" is accepted, while "badexample.com" is refused although its
        // last letters agree.
        if (host != domain && !host.endsWith(u'.' + domain))
            return {{QStringLiteral("ok"), false},
                    {QStringLiteral("error"), QStringLiteral("The cookie domain %1 does not contain %2").arg(domain, host)}};
        // An extension granted only shop.example.com passes the earlier address check but stops
        // here when it names example.com, since such a cookie would reach the sibling hosts too.
        if (!filtering::HostPermissions::of(entry).grantsHost(target.scheme().toLower(), domain))
            return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("No host permission for cookie domain ") + domain}};
    }
    cookie.setValue(request.value(u"value").toString().toUtf8());
    // The leading dot marks a domain cookie: ".example.com" covers the hosts below it, while a
    // bare "shop.example.com" stands for that host alone.
    cookie.setDomain(domain.isEmpty() ? target.host() : u'.' + domain);
    cookie.setPath(request.value(u"path").isString() ? request.value(u"path").toString() : QStringLiteral("/"));
    // Only a real JSON true switches these flags on; the text "true" or the number 1 leaves them
    // off.
    cookie.setSecure(request.value(u"secure").toBool(false) == true && request.value(u"secure").isBool());
    cookie.setHttpOnly(request.value(u"httpOnly").toBool(false) == true && request.value(u"httpOnly").isBool());
    if (expires)
        cookie.setExpirationDate(*expires);
    mirror->setCookie(cookie);
    return {{QStringLiteral("ok"), true}};
}

// Request and entry are copies because the coroutine outlives the call. Status 0 in an answer
// means that no HTTP response was obtained, with the cause in "error".
QCoro::Task<QJsonObject> ExtensionNetwork::performProxyFetch(QJsonObject request, UserScript entry)
{
    const QPointer<ExtensionNetwork> self(this);
    const QUrl url(request.value(u"url").toString(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https")))
        co_return QJsonObject{{QStringLiteral("error"), QStringLiteral("bad-url")}, {QStringLiteral("status"), 0}};
    if (!filtering::HostPermissions::of(entry).grants(url))
        co_return QJsonObject{{QStringLiteral("error"), QStringLiteral("No host permission for ") + url.host()}, {QStringLiteral("status"), 0}};
    const QByteArray method = request.value(u"method").toString(QStringLiteral("GET")).toUpper().toUtf8();
    platform::HttpRequest http;
    http.url = url;
    // Compared in lower case, so "Cookie" and "COOKIE" are dropped alike. The extension's
    // remaining headers go out with the spelling it used.
    static const QList<QByteArray> dropped = {"host", "origin", "referer", "content-length", "connection", "cookie", "accept-encoding"};
    const QJsonObject headers = request.value(u"headers").toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        const QByteArray name = it.key().toUtf8();
        if (!dropped.contains(name.toLower()))
            http.headers.append({name, it.value().toVariant().toString().toUtf8()});
    }
    // Only these four methods carry a body. A method not named here, for example "options", is
    // sent as GET, and its body is left out.
    if (method == "POST" || method == "PUT" || method == "DELETE" || method == "PATCH") {
        http.method = method;
        http.body = request.value(u"body").toString().toUtf8();
    } else if (method == "HEAD") {
        http.method = method;
    } else {
        http.method = "GET";
    }
    // One limit serves for connecting, for idle time and, through the limits below, for the fetch.
    http.connectTimeoutMs = int(proxyFetchLimitMs);
    http.idleTimeoutMs = int(proxyFetchLimitMs);
    // Every address a redirect leads to needs the same host access as the first one.
    const platform::RedirectCheck mayReach = grantedHostsCheck(entry);
    const ExtensionFetchLimits limits{proxyFetchLimitMs, QStringLiteral("timed out"), proxyFetchMaxBytes};
    // The request, the check and the limits are locals of this coroutine, so they stay alive in
    // its frame while the fetch is awaited.
    auto fetching = fetchCheckingEachHop(m_scripts.http(), http, mayReach, limits);
    const ExtensionFetchResult fetched = co_await fetching;
    // The object may have been destroyed during the wait; the empty answer is then formed without
    // touching a member.
    if (!self)
        co_return QJsonObject();
    // Set when the fetch itself reports the reply as over the limit. The size of a completed body
    // is compared once more below, so both ways give the same "too-large" answer with the status
    // received.
    if (fetched.tooLarge)
        co_return QJsonObject{{QStringLiteral("error"), QStringLiteral("too-large")}, {QStringLiteral("status"), fetched.tooLargeStatus}};
    const platform::HttpResult &result = fetched.result;
    if (!result) {
        co_return QJsonObject{{QStringLiteral("error"), result.error().message}, {QStringLiteral("status"), 0}};
    }
    const platform::HttpResponse &response = result.value();
    if (response.body.size() > proxyFetchMaxBytes)
        co_return QJsonObject{{QStringLiteral("error"), QStringLiteral("too-large")}, {QStringLiteral("status"), response.status}};
    QJsonObject replyHeaders;
    // Names are lower-cased so that the page side can look them up without regard to spelling. Of
    // repeated headers, the last one stays, as an object holds one value for each key.
    for (const auto &[name, value] : response.headers)
        replyHeaders.insert(QString::fromUtf8(name).toLower(), QString::fromUtf8(value));
    // A response with an unsuccessful status still gets a full reply, body included; ok is then
    // false and there is no "error" key.
    QJsonObject reply{{QStringLiteral("ok"), response.isSuccess()},
                      {QStringLiteral("status"), response.status},
                      {QStringLiteral("statusText"), QString::fromUtf8(response.reason)},
                      {QStringLiteral("headers"), replyHeaders},
                      {QStringLiteral("finalUrl"), response.url.isValid() ? response.url.toString() : url.toString()}};
    // The body goes into exactly one of the two keys, so the receiver can tell from the key
    // whether it has to decode base64.
    if (isTextual(response.header("content-type")))
        reply.insert(QStringLiteral("text"), QString::fromUtf8(response.body));
    else
        reply.insert(QStringLiteral("base64"), QString::fromLatin1(response.body.toBase64()));
    co_return reply;
}

// Decides from the owner's manifest whether a page may load a file. Doubt means no: an unusable
// path, a missing folder, or a manifest that cannot be opened or parsed all end in false.
bool ExtensionNetwork::isWebAccessibleResource(const UserScript &entry, const QString &path, const QUrl &pageUrl)
{
    QStringList segments;
    // Empty and "." parts are dropped just as performGetExtResource drops them, so the path judged
    // here is the path served there: "/img//./a.png" becomes "img/a.png". A ".." part is refused
    // below, not dropped.
    for (const QString &segment : path.split(u'/')) {
        if (!segment.isEmpty() && segment != QLatin1StringView("."))
            segments.append(segment);
    }
    const QString relative = segments.join(u'/');
    if (relative.isEmpty() || segments.contains(QStringLiteral("..")) || !entry.extensionDir)
        return false;
    // Read afresh on each call, so a changed manifest takes effect at once.
    QFile f(*entry.extensionDir + QStringLiteral("/manifest.json"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QJsonArray declared = QJsonDocument::fromJson(f.readAll()).object().value(u"web_accessible_resources").toArray();
    // A glob's "*" stands for any run of characters, "/" included.
    auto covers = [&relative](const QJsonValue &glob) {
        QString pattern = glob.toString();
        while (pattern.startsWith(u'/'))
            pattern.remove(0, 1);
        if (pattern.isEmpty())
            return false;
        const QString re = u'^' + QRegularExpression::escape(pattern).replace(QStringLiteral("\\*"), QStringLiteral(".*")) + u'$';
        return QRegularExpression(re).match(relative).hasMatch();
    };
    const QString page = pageUrl.toString();
    // Another extension's page is let in by its id (or "*") among a group's extension_ids, never by
    // the sites a group names.
    const QString askingExtension = pageUrl.scheme().compare(QLatin1StringView("chrome-extension"), Qt::CaseInsensitive) == 0
                                        ? pageUrl.host().toLower()
                                        : QString();
    for (const QJsonValue &item : declared) {
        // A plain text entry names no sites, so a matching one opens the file to whatever page
        // asks.
        if (item.isString()) {
            if (covers(item))
                return true;
            continue;
        }
        const QJsonObject group = item.toObject();
        // An entry that is an object must pass twice: the asking page has to be admitted, and then
        // one of its resources has to cover the path. A failure in one group does not end the
        // search, since a later group may admit the page.
        bool siteMatches = false;
        if (!askingExtension.isEmpty()) {
            for (const QJsonValue &id : group.value(u"extension_ids").toArray()) {
                if (id.toString() == QLatin1StringView("*") || id.toString().toLower() == askingExtension)
                    siteMatches = true;
            }
        } else {
            for (const QJsonValue &m : group.value(u"matches").toArray()) {
                const QString pattern = m.toString();
                if (pattern == QLatin1StringView("<all_urls>") || (!pattern.isEmpty() && filtering::UserScriptService::matchChrome(pattern, page)))
                    siteMatches = true;
            }
        }
        if (!siteMatches)
            continue;
        for (const QJsonValue &glob : group.value(u"resources").toArray()) {
            if (covers(glob))
                return true;
        }
    }
    return false;
}

// owner must be in lower case, because it is compared with a lower-cased id. An extension that is
// absent or disabled and a file that is not opened to the page give the same "not-found", so the
// answer does not reveal which it was.
QJsonObject ExtensionNetwork::performOtherExtensionResource(const QJsonObject &request, const UserScript &asking,
                                                            const QString &owner, const QUrl &pageUrl)
{
    const QJsonObject notFound{{QStringLiteral("error"), QStringLiteral("not-found")}};
    std::optional<UserScript> files;
    for (const UserScript &candidate : m_scripts.scripts()) {
        const std::optional<QString> id = filtering::UserScriptService::extensionIdOf(candidate);
        if (id && id->toLower() == owner && candidate.enabled && candidate.extensionDir && !candidate.extensionDir->isEmpty()) {
            // A copy is kept, so the entry no longer depends on the service's list once the loop
            // has ended.
            files = candidate;
            break;
        }
    }
    if (!files)
        return notFound;
    // On the asking extension's own page the file is loaded by that extension, not by a web site.
    QUrl loadedBy = pageUrl;
    const QString askingId = ExtensionRuntime::extensionKeyOf(asking).toLower();
    if (!askingId.isEmpty() && m_runtime.extensionIdOfPage(pageUrl) == askingId) {
        loadedBy = QUrl(QStringLiteral("chrome-extension://") + askingId + u'/');
        loadedBy.setPath(pageUrl.path().isEmpty() ? QStringLiteral("/") : pageUrl.path());
    }
    if (!isWebAccessibleResource(*files, request.value(u"path").toString(), loadedBy))
        return notFound;
    return performGetExtResource(request, *files);
}

// Reads one file from the extension's folder. Whether a page may have it is not decided here, so a
// request from outside the extension has to go through performOtherExtensionResource first.
QJsonObject ExtensionNetwork::performGetExtResource(const QJsonObject &request, const UserScript &entry)
{
    const QString path = request.value(u"path").toString();
    const QString folder = entry.extensionDir.value_or(QString());
    if (path.isEmpty() || folder.isEmpty())
        return {{QStringLiteral("error"), QStringLiteral("no-dir-or-path")}};
    QStringList segments;
    for (const QString &segment : path.split(u'/')) {
        // Dropping ".." does not climb a level: "a/../b.js" is looked up as "a/b.js".
        if (!segment.isEmpty() && segment != QLatin1StringView(".") && segment != QLatin1StringView(".."))
            segments.append(segment);
    }
    const QString relative = segments.join(u'/');
    const QFileInfo file(folder + u'/' + relative);
    // The canonical path has its links resolved and is empty if the folder does not exist. The
    // slash added in the comparison below keeps a sibling out: with the root "/data/ext", a file
    // in "/data/ext2" does not match.
    const QString root = QFileInfo(folder).canonicalFilePath();
    // A link inside the folder must not lead out of it.
    if (relative.isEmpty() || !file.isFile() || root.isEmpty() || !file.canonicalFilePath().startsWith(root + u'/'))
        return {{QStringLiteral("error"), QStringLiteral("not-found")}};
    const QString lower = relative.toLower();
    QString mime;
    for (const auto &[ending, type] : resourceTypes()) {
        if (lower.endsWith(ending)) {
            mime = type;
            break;
        }
    }
    // Opens the resolved path, the same one that was compared with the root, rather than the path
    // as requested.
    QFile f(file.canonicalFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return {{QStringLiteral("error"), f.errorString()}};
    const QByteArray bytes = f.readAll();
    if (isTextResource(lower)) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        // Storing the result as a QString is what runs the decoder, so hasError may be asked only
        // after this line.
        const QString text = decoder.decode(bytes);
        // A file with a text ending whose bytes are not valid UTF-8 falls through to base64, which
        // carries the bytes unchanged.
        if (!decoder.hasError())
            return {{QStringLiteral("text"), text}, {QStringLiteral("mime"), mime.isEmpty() ? QStringLiteral("text/plain") : mime}};
    }
    // The type found by the ending is kept here too, so a stylesheet that could not be decoded
    // still says "text/css". Only an unknown ending gets the general binary type.
    return {{QStringLiteral("base64"), QString::fromLatin1(bytes.toBase64())},
            {QStringLiteral("mime"), mime.isEmpty() ? QStringLiteral("application/octet-stream") : mime}};
}

} // namespace corvane::extensions
