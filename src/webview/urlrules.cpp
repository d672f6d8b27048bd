/*
 * Sorts text and URLs by fixed rules: what typed text should load, what may go to a suggestion
 * service, and which addresses count as web, same-site, sign-in or the app's own scanner pages.
 * toNavigableUrl tries the special forms first, then typedAddress, and ends in searchUrlFor;
 * normaliseTypedAddress and maySendToSuggestions lean on typedAddress too, so all three agree on
 * what a bare address is. The sign-in tests build on isWebScheme and the provider list, and the
 * pop-up test adds isSameSite, which compares registrable domains. Nothing is kept between calls
 * but constant tables and compiled patterns.
 */
#include "webview/urlrules.h"

#include "platform/hostnames.h"

#include <QHostAddress>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

namespace corvane::webview::UrlRules {

namespace {

bool startsWithNoCase(const QString &text, QLatin1StringView prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

bool hasHost(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
}

} // namespace

QString typedAddress(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.contains(QLatin1Char(' ')))
        return {};
    static const QRegularExpression afterAuthority(QStringLiteral("[/?#]"));
    const qsizetype end = t.indexOf(afterAuthority);
    const QString authority = end < 0 ? t : t.left(end);
    QString host = authority;
    QString port;
    bool hasPort = false;
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        if (close < 0)
            return {};
        const QString rest = host.mid(close + 1);
        // For "[::1]:8080" the bracket closes at 4, so the host is "::1" and the rest ":8080".
        // Only a port may follow the bracket. An empty pair gives an empty host, which the IPv6
        // check below refuses.
        host = host.mid(1, close - 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return {};
            hasPort = true;
            port = rest.mid(1);
        }
        if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol)
            return {};
    } else if (const qsizetype colon = host.indexOf(QLatin1Char(':')); colon >= 0) {
        hasPort = true;
        port = host.mid(colon + 1);
        host = host.left(colon);
    }
    if (hasPort) {
        // "mailto:x", "note:later" and the like are not addresses.
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
        // The pattern limits the port to five digits, so toInt cannot overflow; "99999" passes the
        // pattern and fails the range. A colon with nothing after it is refused as well.
        if (!digits.match(port).hasMatch() || port.toInt() < 1 || port.toInt() > 65535)
            return {};
    }
    host = host.toLower();
    static const QRegularExpression ipv4(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
    static const QRegularExpression label(QStringLiteral("^[a-z0-9]([a-z0-9-]*[a-z0-9])?$|^[a-z0-9]$"));
    bool local = false;
    if (authority.startsWith(QLatin1Char('['))) {
        local = platform::isLocalNetworkAddress(QHostAddress(host));
    } else if (ipv4.match(host).hasMatch()) {
        const QHostAddress address(host);
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            return {};
        local = platform::isLocalNetworkAddress(address);
    } else {
        const QStringList labels = host.split(QLatin1Char('.'));
        // Empty labels fail the pattern, so "a..b" and "example.com." are not addresses. The host
        // is already in lower case, which the pattern needs.
        for (const QString &part : labels) {
            if (!label.match(part).hasMatch())
                return {};
        }
        static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
        const QString &last = labels.constLast();
        // Tested before the one-label rule, so a plain "localhost" is an address without a port.
        if (host == QLatin1StringView("localhost") || last == QLatin1StringView("localhost")
            || last == QLatin1StringView("local")) {
            local = true;
        } else if (labels.size() == 1) {
            // One label is a word to search for, unless a port makes it a server on the network.
            if (!hasPort)
                return {};
            local = true;
        } else if (number.match(last).hasMatch()) {
            // "1.5", "10.0.0": a number, not a host.
            return {};
        }
    }
    const QString web = (local ? QStringLiteral("http://") : QStringLiteral("https://")) + t;
    // The checks above cover only the authority. This strict parse also refuses a malformed path,
    // query or fragment, such as a stray "%" in "example.com/100%".
    const QUrl url(web, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return web;
}

// Finds the address in the text, if there is one, and then lets it through only when it is nothing
// more than a host. Text that is no address counts as search words, except a word with a path.
bool maySendToSuggestions(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    QString address;
    if (scheme.match(t).hasMatch())
        address = t;
    else if (const QString web = typedAddress(t); !web.isEmpty())
        address = web;
    if (address.isEmpty()) {
        // Not an address by the address bar's rules; a word with a path ("intranet/wiki",
        // "nas:5000/x") is one all the same, typed to reach a host the rules do not know.
        static const QRegularExpression hostWithPath(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]{1,5})?/\\S*$"));
        // "intranet/wiki" matches the pattern and is withheld. So is "and/or", since nothing in
        // its form tells it from a host with a path.
        return t.contains(QLatin1Char(' ')) || !hostWithPath.match(t).hasMatch();
    }
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || !isWebScheme(url))
        return false;
    if (!url.userInfo().isEmpty() || url.port() != -1 || url.hasQuery() || url.hasFragment())
        return false;
    if (!url.path().isEmpty() && url.path() != QLatin1StringView("/"))
        return false;
    return !platform::isLocalNetworkHost(url.host());
}

// The encoded query is joined to the prefix with nothing between, so the prefix must end where the
// value begins. "a b&c" is appended as "a%20b%26c", which keeps the "&" from starting another
// parameter.
QString searchUrlFor(const QString &query, const SearchEngineRef &engine)
{
    // encodeURIComponent keeps these marks besides the unreserved set.
    return engine.searchUrl + QString::fromLatin1(QUrl::toPercentEncoding(query, QByteArrayLiteral("!~*'()")));
}

// Only the site's front page is returned; whatever the deep link named after its scheme is
// dropped. "vnd.youtube:" has no slashes in the table, so it matches links with or without them.
QString socialWebFallback(const QString &text)
{
    static const struct {
        QLatin1StringView scheme;
        QLatin1StringView web;
    } table[] = {
        {QLatin1StringView("fb://"), QLatin1StringView("https://www.facebook.com/")},
        {QLatin1StringView("instagram://"), QLatin1StringView("https://www.instagram.com/")},
        {QLatin1StringView("twitter://"), QLatin1StringView("https://x.com/")},
        {QLatin1StringView("tiktok://"), QLatin1StringView("https://www.tiktok.com/")},
        {QLatin1StringView("snssdk1233://"), QLatin1StringView("https://www.tiktok.com/")},
        {QLatin1StringView("youtube://"), QLatin1StringView("https://www.youtube.com/")},
        {QLatin1StringView("vnd.youtube:"), QLatin1StringView("https://www.youtube.com/")},
    };
    for (const auto &row : table) {
        if (startsWithNoCase(text, row.scheme))
            return QString(row.web);
    }
    return {};
}

// The order of the tests matters: the special schemes must be settled before typedAddress, which
// reads a colon as the start of a port. Whatever no test claims is searched for.
QString toNavigableUrl(const QString &text, const SearchEngineRef &engine)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return engine.homePage;
    if (t == QLatin1StringView("about:blank"))
        return t;
    if (t == QLatin1StringView("corvane://newtab"))
        return engine.homePage;
    if (const QString social = socialWebFallback(t); !social.isEmpty())
        return social;
    // Such text is searched for, not loaded. Without this test "data:80/x" would reach
    // typedAddress and pass as a host named "data" on port 80.
    if (startsWithNoCase(t, QLatin1StringView("javascript:")) || startsWithNoCase(t, QLatin1StringView("data:")))
        return searchUrlFor(t, engine);
    if (startsWithNoCase(t, QLatin1StringView("file://")))
        return t;
    if (startsWithNoCase(t, QLatin1StringView("http://")) || startsWithNoCase(t, QLatin1StringView("https://")))
        return hasHost(t) ? t : searchUrlFor(t, engine);
    if (startsWithNoCase(t, QLatin1StringView("intent://"))) {
        const QString web = QStringLiteral("https://") + t.mid(9);
        return hasHost(web) ? web : searchUrlFor(t, engine);
    }
    if (const QString web = typedAddress(t); !web.isEmpty())
        return web;
    return searchUrlFor(t, engine);
}

QString normaliseTypedAddress(const QString &address)
{
    QString a = address.trimmed();
    for (const auto suffix : {QLatin1StringView("#google_vignette"), QLatin1StringView("#google_sigout")}) {
        // At most one suffix is removed, and its letter case must match.
        if (a.endsWith(suffix)) {
            a.chop(suffix.size());
            break;
        }
    }
    static const QLatin1StringView kept[] = {
        QLatin1StringView("http://"), QLatin1StringView("https://"), QLatin1StringView("file://"),
        QLatin1StringView("data:"), QLatin1StringView("about:")};
    for (const auto prefix : kept) {
        if (startsWithNoCase(a, prefix))
            return a;
    }
    if (const QString web = typedAddress(a); !web.isEmpty())
        return web;
    return QStringLiteral("https://") + a;
}

QHash<QByteArray, QByteArray> languageHeadersForLoad(const QString &url, const QString &acceptLanguage)
{
    const QUrl u(url);
    if (!isWebScheme(u) || acceptLanguage.isEmpty())
        return {};
    return {{QByteArrayLiteral("Accept-Language"), acceptLanguage.toUtf8()}};
}

QString escapeHtml(const QString &text)
{
    QString out = text.toHtmlEscaped();
    // toHtmlEscaped leaves the apostrophe alone. It is replaced afterwards because the "&" of
    // "&#39;" would otherwise be escaped in its turn.
    out.replace(QLatin1Char('\''), QLatin1StringView("&#39;"));
    return out;
}

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https");
}

namespace {

// The public suffix list Qt is built with, asked the way its cookie jar asks it: a cookie for a
// public suffix is refused, one for the host itself or a registrable parent is taken.
class SuffixProbe : public QNetworkCookieJar {
public:
    // validateCookie is a protected member of the jar, so it takes a subclass to call it. The
    // leading dot makes this a cookie for the whole domain and not for one host.
    bool acceptsDomain(const QString &domain, const QString &host) const
    {
        QNetworkCookie cookie(QByteArrayLiteral("p"), QByteArrayLiteral("1"));
        cookie.setDomain(QLatin1Char('.') + domain);
        return validateCookie(cookie, QUrl(QStringLiteral("http://") + host + QLatin1Char('/')));
    }
};

} // namespace

QString registrableDomain(const QString &host)
{
    QString h = host.trimmed().toLower();
    if (h.endsWith(QLatin1Char('.')))
        h.chop(1);
    if (h.isEmpty() || QHostAddress(h).protocol() != QAbstractSocket::UnknownNetworkLayerProtocol
        || h.startsWith(QLatin1Char('[')) || !h.contains(QLatin1Char('.')))
        return h;
    const QStringList labels = h.split(QLatin1Char('.'));
    const SuffixProbe probe;
    // Candidates grow from the last two labels to the left, and the first one accepted is the
    // shortest. For "a.b.example.co.uk", "co.uk" is refused and "example.co.uk" taken. For "co.uk"
    // itself the first candidate is the host, which is accepted.
    for (qsizetype i = labels.size() - 2; i >= 0; --i) {
        const QString candidate = labels.mid(i).join(QLatin1Char('.'));
        if (probe.acceptsDomain(candidate, h))
            return candidate;
    }
    return h;
}

// Ports do not count, but schemes do: http and https pages of one host are different sites. An
// address without a host, such as "about:blank", is not the same site even as itself.
bool isSameSite(const QUrl &a, const QUrl &b)
{
    if (!a.isValid() || !b.isValid() || a.host().isEmpty() || b.host().isEmpty())
        return false;
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && registrableDomain(a.host()) == registrableDomain(b.host());
}

// Entries are read by matchesProvider, which compares whole path segments. That is why "/oauth"
// and "/oauth2" are listed separately: the first does not cover the second.
QStringList defaultIdentityProviders()
{
    // The social sites are providers only on their sign-in dialogs.
    return {QStringLiteral("accounts.google.com"), QStringLiteral("appleid.apple.com"),
            QStringLiteral("login.microsoftonline.com"), QStringLiteral("login.live.com"),
            QStringLiteral("www.facebook.com/dialog/oauth"), QStringLiteral("m.facebook.com/dialog/oauth"),
            QStringLiteral("github.com/login"), QStringLiteral("api.twitter.com/oauth"),
            QStringLiteral("api.twitter.com/oauth2"), QStringLiteral("x.com/oauth"),
            QStringLiteral("x.com/oauth2"), QStringLiteral("discord.com/oauth2"),
            QStringLiteral("accounts.*"), QStringLiteral("login.*"),
            QStringLiteral("auth.*")};
}

namespace {

// Whether path holds segments (which begin with "/") as whole segments somewhere.
bool holdsSegments(const QString &path, const QString &segments)
{
    // An occurrence counts only if the path ends or a "/" follows it. "/v1/dialog/oauth" holds
    // "/dialog/oauth", while "/dialog/oauth2" does not. The search goes on after a miss, so
    // "/oauth2/oauth" still holds "/oauth" at its second place.
    for (qsizetype at = path.indexOf(segments); at >= 0; at = path.indexOf(segments, at + 1)) {
        const qsizetype after = at + segments.size();
        if (after == path.size() || path.at(after) == u'/')
            return true;
    }
    return false;
}

// The host and path must already be in lower case, since only the entry is lowered here. A plain
// host entry matches that host alone, not its subdomains.
bool matchesProvider(const QString &host, const QString &path, const QString &raw)
{
    const QString entry = raw.trimmed().toLower();
    if (entry.isEmpty())
        return false;
    if (entry.endsWith(QLatin1StringView(".*"))) {
        // "login.*" becomes "login.", which "login.example.com" begins with but
        // "mylogin.example.com" does not. The host must be longer than the label, and a bare ".*"
        // matches nothing.
        const QString label = entry.chopped(1); // keeps the dot
        return label.size() > 1 && !label.contains(u'/') && host.startsWith(label) && host.size() > label.size();
    }
    const qsizetype slash = entry.indexOf(u'/');
    if (slash < 0)
        return host == entry;
    if (host != entry.left(slash))
        return false;
    QString segments = entry.mid(slash);
    // Trailing slashes would spoil the whole-segment test. An entry such as "example.com/" ends up
    // with no segments and covers the whole host.
    while (segments.endsWith(u'/'))
        segments.chop(1);
    return segments.isEmpty() || holdsSegments(path, segments);
}

} // namespace

bool isIdentityProviderUrl(const QUrl &url, const QStringList &providers)
{
    if (!isWebScheme(url))
        return false;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    const QString path = url.path().toLower();
    return std::any_of(providers.cbegin(), providers.cend(),
                       [&](const QString &entry) { return matchesProvider(host, path, entry); });
}

bool isIdentityProviderUrl(const QUrl &url) { return isIdentityProviderUrl(url, defaultIdentityProviders()); }

// These are plain host names, compared with the host only, so a path or a "*" in an entry would
// not work here as it does in the provider list.
QStringList defaultOAuthSensitiveSites()
{
    return {QStringLiteral("accounts.google.com"), QStringLiteral("appleid.apple.com"),
            QStringLiteral("login.microsoftonline.com"), QStringLiteral("login.live.com"),
            QStringLiteral("auth0.com"), QStringLiteral("okta.com"), QStringLiteral("paypal.com")};
}

// The provider, challenge and path tests hold whatever sites contains, so an empty list does not
// switch this off.
bool isOAuthSensitiveUrl(const QUrl &url, const QStringList &sites, const QStringList &providers)
{
    if (!isWebScheme(url))
        return false;
    if (isIdentityProviderUrl(url, providers))
        return true;
    const QString host = url.host().toLower();
    const QString path = url.path().toLower();
    if (path.startsWith(QLatin1StringView("/cdn-cgi/challenge")) || host == QLatin1StringView("challenges.cloudflare.com")
        || host.endsWith(QLatin1StringView(".hcaptcha.com")) || host == QLatin1StringView("hcaptcha.com"))
        return true;
    // One segment of letters and hyphens may come first, as in "/en/login". "/v2/login" fails
    // because of its digit, and "/login-help" because the word must end the segment.
    static const QRegularExpression signInPath(
        QStringLiteral("^/(?:[a-z-]+/)?(?:o?auth2?|oauth2?/authorize|signin|sign-in|login|sso|saml)(?:/|$)"));
    if (signInPath.match(path).hasMatch())
        return true;
    for (const QString &raw : sites) {
        const QString site = raw.trimmed().toLower();
        // The dot before the site keeps "notpaypal.com" from passing as a subdomain of
        // "paypal.com".
        if (!site.isEmpty() && (host == site || host.endsWith(u'.' + site)))
            return true;
    }
    return false;
}

bool isLikelySignInCompletion(const QUrl &url, const QUrl &openerUrl, const QStringList &providers)
{
    // Checked first, so a page still at a provider does not count as finished, even if it shares
    // the opener's site or has a "code" in its query.
    if (!url.isValid() || isIdentityProviderUrl(url, providers))
        return false;
    if (isSameSite(url, openerUrl))
        return true;
    // The name must start the text or follow a separator, so "zipcode=1" does not count. Both
    // query and fragment are read, still encoded, so an "&code=" encoded inside another value is
    // not taken for a parameter.
    static const QRegularExpression answer(QStringLiteral("(^|[&#?])(code|access_token|id_token|oauth_verifier)="));
    return answer.match(url.query(QUrl::FullyEncoded)).hasMatch() || answer.match(url.fragment(QUrl::FullyEncoded)).hasMatch();
}

// Nothing is removed from the address: the e-mail is added to it, and only on this exact Google
// host.
QUrl sanitizeOAuthUrlForPrivacy(const QUrl &url, const QString &hintEmail)
{
    const QString email = hintEmail.trimmed();
    if (email.isEmpty() || !email.contains(QLatin1Char('@')) || !isWebScheme(url)
        || url.host().compare(QLatin1StringView("accounts.google.com"), Qt::CaseInsensitive) != 0)
        return url;
    // Used only to look for the names, whose letter case counts. The new query is built from the
    // encoded text below, so the existing parameters keep their order and encoding.
    QUrlQuery query(url);
    for (const auto key : {QLatin1StringView("login_hint"), QLatin1StringView("authuser"), QLatin1StringView("Email")}) {
        if (query.hasQueryItem(key))
            return url;
    }
    // Encoded the way a query value must be, so that "+" in an address stays a plus.
    QString encoded = url.query(QUrl::FullyEncoded);
    encoded += (encoded.isEmpty() ? QString() : QStringLiteral("&")) + QStringLiteral("login_hint=")
               + QString::fromLatin1(QUrl::toPercentEncoding(email));
    QUrl out = url;
    out.setQuery(encoded, QUrl::StrictMode);
    return out;
}

QString internalScannerPrefix()
{
    return QStringLiteral("https://corvane.local/");
}

QUrl internalScannerUrl()
{
    return QUrl(internalScannerPrefix() + QStringLiteral("qr-scanner"));
}

bool isInternalScannerUrl(const QString &url)
{
    return !url.isEmpty() && url.startsWith(internalScannerPrefix());
}

bool isInternalScannerOrigin(const QUrl &origin)
{
    // Compared by parts because an origin may come without the final slash that the prefix has. A
    // missing port counts as 443; any other port is refused.
    return origin.scheme() == QLatin1StringView("https") && origin.host() == QLatin1StringView("corvane.local")
           && origin.port(443) == 443;
}

bool isScannerMailLink(const QUrl &url)
{
    static const QRegularExpression address(QStringLiteral("^[A-Za-z0-9_.+-]+@[A-Za-z0-9_.-]+\\.[A-Za-z]{2,}$"));
    return url.isValid() && url.scheme() == QLatin1StringView("mailto") && !url.hasQuery() && !url.hasFragment()
           && url.authority().isEmpty() && address.match(url.path(QUrl::FullyEncoded)).hasMatch();
}

} // namespace corvane::webview::UrlRules
