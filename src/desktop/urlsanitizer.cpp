/*
 * Pulls the first web link out of a text and rewrites it into a short canonical form.
 * cleanAndResolve drives the path: extractFirstUrl, then maybeResolveRedirects for hosts in
 * redirectHosts, then cleanResolved, which runs the steps that need no network. Links travel
 * between the steps as strings, and the cleaning steps parse theirs anew through parse, which
 * throws on a link it cannot use. m_hosts is the one piece of object state, and the steps that do
 * not need it are static.
 */
#include "desktop/urlsanitizer.h"

#include "desktop/logging.h"
#include "platform/deadline.h"
#include "platform/httpclient.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <stdexcept>

namespace corvane::desktop {

namespace {

// Keeps the part of the path the pattern covers: with the video pattern, /@user/video/12/extra
// becomes /@user/video/12. A path that does not match comes back whole, so profile pages and other
// shapes survive.
QString cutPath(const QString &path, const char *pattern)
{
    const QRegularExpression re(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(path);
    return m.hasMatch() && m.capturedStart() == 0 ? path.left(m.capturedEnd()) : path;
}

QString stripPrefix(QString host, const char *prefix)
{
    if (host.startsWith(QLatin1StringView(prefix)))
        host.remove(0, int(qstrlen(prefix)));
    return host;
}

QUrl parse(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    // QUrl accepts a relative reference such as example.com/a as valid, with an empty scheme, so
    // the scheme is tested as well.
    if (!url.isValid() || url.scheme().isEmpty())
        throw std::invalid_argument("the link does not parse");
    return url;
}

} // namespace

const LinkCleaningHosts &LinkCleaningHosts::defaults()
{
    static const LinkCleaningHosts hosts = [] {
        LinkCleaningHosts h;
        h.redirectHosts = {QStringLiteral("t.co"), QStringLiteral("bit.ly"), QStringLiteral("tinyurl.com"),
                           QStringLiteral("goo.gl"), QStringLiteral("ow.ly"), QStringLiteral("buff.ly"),
                           QStringLiteral("rebrand.ly"), QStringLiteral("linktr.ee"), QStringLiteral("vm.tiktok.com"),
                           QStringLiteral("vt.tiktok.com"), QStringLiteral("pin.it"), QStringLiteral("lnkd.in"),
                           QStringLiteral("l.instagram.com"), QStringLiteral("fb.me"), QStringLiteral("m.facebook.com"),
                           QStringLiteral("l.facebook.com")};
        const QStringList none;
        // Hosts that are also in redirectHosts, such as pin.it, matter here when resolution fails
        // and the short link itself is cleaned.
        for (const char *host : {"twitter.com", "www.twitter.com", "x.com", "www.x.com", "instagram.com", "www.instagram.com",
                                 "threads.net", "www.threads.net", "tiktok.com", "www.tiktok.com", "m.tiktok.com",
                                 "lite.tiktok.com", "pinterest.com", "www.pinterest.com", "pin.it", "facebook.com",
                                 "www.facebook.com", "m.facebook.com", "l.facebook.com", "reddit.com", "www.reddit.com",
                                 "v.redd.it", "linkedin.com", "www.linkedin.com", "snapchat.com", "www.snapchat.com"})
            h.allowedKeys.insert(QString::fromLatin1(host), none);
        for (const char *host : {"youtube.com", "www.youtube.com", "m.youtube.com"})
            h.allowedKeys.insert(QString::fromLatin1(host), {QStringLiteral("v"), QStringLiteral("t"), QStringLiteral("list")});
        h.allowedKeys.insert(QStringLiteral("youtu.be"), {QStringLiteral("t"), QStringLiteral("list")});
        return h;
    }();
    return hosts;
}

bool UrlSanitizer::isTrackerKey(const QString &key)
{
    // The caret binds the whole group, the dollar sign single alternatives: utm_ matches as a
    // prefix, so utm_source is a tracker, but s must be the entire key, so search is not.
    static const QRegularExpression re(
        QStringLiteral("^(utm_|fbclid$|gclid$|mc_.*|igshid$|igsh$|s$|spm$|ref$|mibextid$|si$|share_id$|is_copy_url$|"
                       "is_from_webapp_v.*$|tt_from$|source$|campaign$|adid$|_hsenc$|_hsmi$)"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(key).hasMatch();
}

std::optional<QString> UrlSanitizer::extractFirstUrl(const QString &text)
{
    static const QRegularExpression start(QStringLiteral("https?://|www\\."), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = start.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    static const QRegularExpression stop(QStringLiteral("[\\s<>\"'\\])]"));
    const qsizetype from = m.capturedStart();
    qsizetype end = text.indexOf(stop, from);
    if (end < 0)
        end = text.size();
    QString link = text.mid(from, end - from).trimmed();
    if (!link.startsWith(QLatin1StringView("http://"), Qt::CaseInsensitive)
        && !link.startsWith(QLatin1StringView("https://"), Qt::CaseInsensitive))
        link.prepend(QStringLiteral("https://"));
    return link;
}

// An unlisted host, a link that does not parse and a failed resolution all give back the link
// unchanged. The link is taken by value because the coroutine may suspend and must own its text;
// http is a reference and has to outlive the wait.
QCoro::Task<QString> UrlSanitizer::maybeResolveRedirects(QString link, platform::HttpClient &http) const
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || !m_hosts.redirectHosts.contains(url.host().toLower()))
        co_return link;
    // One deadline for both requests: a short-link service that stalls does not hold the share up.
    platform::CancelToken cancel;
    QObject context;
    // Data comes in as parameters because those live in the coroutine's own frame, while captures
    // would sit in the lambda object and go away with the outer frame.
    auto resolve = [](platform::HttpClient *http, QUrl url, platform::CancelToken cancel) -> QCoro::Task<QString> {
        static const QList<QByteArray> methods = {QByteArrayLiteral("HEAD"), QByteArrayLiteral("GET")};
        for (const QByteArray &method : methods) {
            platform::HttpRequest request;
            request.url = url;
            request.method = method;
            request.connectTimeoutMs = 6000;
            request.maxRedirects = 5;
            request.cancel = cancel;
            const platform::HttpResult result = co_await http->fetch(request);
            if (cancel.isCancelled())
                break;
            // The first successful answer ends the loop, so GET runs only after HEAD failed.
            // Without a redirect the link asked for is returned; an empty string stands for no
            // success.
            if (result.ok())
                co_return result.value().redirects > 0 ? result.value().url.toString() : url.toString();
        }
        co_return QString();
    };
    const std::optional<QString> resolved =
        co_await platform::withDeadline(resolve(&http, url, cancel), resolveDeadlineMs, &context, cancel);
    // No value from withDeadline and an empty string from the lambda are treated alike: the short
    // link goes on as it stands.
    if (!resolved || resolved->isEmpty()) {
        qCDebug(lcDesktop) << "a short link stays unresolved";
        co_return link;
    }
    co_return *resolved;
}

QString UrlSanitizer::canonicalize(const QString &link)
{
    QUrl url = parse(link);
    QString host = stripPrefix(stripPrefix(stripPrefix(url.host().toLower(), "m."), "lm."), "www.");
    const QString path = url.path();
    const auto is = [&host](const char *domain) { return host == QLatin1StringView(domain); };
    if (host.contains(QLatin1StringView("tiktok.com"))) {
        url.setHost(QStringLiteral("www.tiktok.com"));
        url.setPath(cutPath(path, "^/@[^/]+/video/(\\d+)"));
    } else if (is("threads.net")) {
        url.setHost(QStringLiteral("www.threads.net"));
        url.setPath(cutPath(path, "^/@[^/]+/post/[A-Za-z0-9_-]+"));
    } else if (is("instagram.com")) {
        url.setHost(QStringLiteral("www.instagram.com"));
        url.setPath(cutPath(path, "^/(p|reel|tv)/([A-Za-z0-9_-]+)"));
    } else if (is("pinterest.com")) {
        url.setHost(QStringLiteral("www.pinterest.com"));
        url.setPath(cutPath(path, "^/pin/(\\d+)"));
    } else if (is("youtube.com") || is("youtu.be")) {
        if (url.host().toLower() == QLatin1StringView("youtu.be")) {
            const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (!segments.isEmpty()) {
                const QUrlQuery old(url);
                QUrlQuery q;
                q.addQueryItem(QStringLiteral("v"), segments.first());
                for (const QString &key : {QStringLiteral("t"), QStringLiteral("list")}) {
                    if (old.hasQueryItem(key))
                        q.addQueryItem(key, old.queryItemValue(key, QUrl::FullyDecoded));
                }
                QUrl watch;
                watch.setScheme(QStringLiteral("https"));
                watch.setHost(QStringLiteral("www.youtube.com"));
                watch.setPath(QStringLiteral("/watch"));
                watch.setQuery(q);
                return watch.toString();
            }
        }
        url.setHost(QStringLiteral("www.youtube.com"));
    } else if (is("facebook.com")) {
        url.setHost(QStringLiteral("www.facebook.com"));
    } else if (is("twitter.com") || is("x.com")) {
        url.setPath(cutPath(path, "^/[^/]+/status/(\\d+)"));
        url.setHost(is("x.com") ? QStringLiteral("x.com") : QStringLiteral("twitter.com"));
    } else if (is("reddit.com")) {
        url.setHost(QStringLiteral("www.reddit.com"));
    } else if (is("linkedin.com")) {
        url.setHost(QStringLiteral("www.linkedin.com"));
    } else {
        url.setHost(host);
    }
    return url.toString();
}

QString UrlSanitizer::stripQuery(const QString &link) const
{
    QUrl url = parse(link);
    const QStringList allowed = m_hosts.allowedKeys.value(url.host().toLower());
    QUrlQuery kept;
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        // The second test drops a tracker key even if the configured hosts allow it. The list
        // comparison is case-sensitive, so V is not kept where v is listed.
        if (allowed.contains(key) && !isTrackerKey(key))
            kept.addQueryItem(key, value);
    }
    if (kept.isEmpty())
        return url.toString(QUrl::RemoveQuery);
    // Form encoding of the query component: a space is "+".
    QString query;
    for (const auto &[key, value] : kept.queryItems(QUrl::FullyDecoded)) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        // Spaces are exempt from the encoding and become plus signs afterwards. A plus already in
        // the text is %2B by then, so the two stay distinct: "a b" gives a+b, "a+b" gives a%2Bb.
        query += QString::fromLatin1(QUrl::toPercentEncoding(key, " ")).replace(QLatin1Char(' '), QLatin1Char('+'))
                 + QLatin1Char('=')
                 + QString::fromLatin1(QUrl::toPercentEncoding(value, " ")).replace(QLatin1Char(' '), QLatin1Char('+'));
    }
    url.setQuery(query, QUrl::StrictMode);
    return url.toString();
}

QString UrlSanitizer::stripFragmentAndTrailingSlash(const QString &link)
{
    QUrl url = parse(link);
    url.setFragment(QString());
    QString text = url.toString(QUrl::RemoveFragment);
    // A bare host gets the path / and keeps it, so example.com with and without the slash ends up
    // the same.
    if (url.path().isEmpty() || url.path() == QLatin1StringView("/")) {
        url.setPath(QStringLiteral("/"));
        return url.toString(QUrl::RemoveFragment);
    }
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QString UrlSanitizer::cleanResolved(const QString &link) const
{
    QUrl url = parse(stripFragmentAndTrailingSlash(stripQuery(canonicalize(link))));
    url.setScheme(url.scheme().toLower());
    url.setHost(url.host().toLower());
    return url.toString();
}

QCoro::Task<std::optional<QString>> UrlSanitizer::cleanAndResolve(QString text, platform::HttpClient &http) const
{
    const std::optional<QString> link = extractFirstUrl(text);
    if (!link)
        co_return std::nullopt;
    const QString resolved = co_await maybeResolveRedirects(*link, http);
    co_return cleanResolved(resolved);
}

} // namespace corvane::desktop
