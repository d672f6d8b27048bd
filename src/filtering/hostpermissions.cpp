/*
 * Decides whether match patterns reach an address by parsing each pattern's text anew at every
 * check and comparing it part by part. grants asks patternGrants about one pattern after another
 * until one agrees; grantsHost uses the same parser and the same scheme and host comparisons, but
 * leaves port and path out. "<all_urls>" is handled before the parser, which would refuse it.
 * Hosts on both sides pass through hostForm, so plain string comparison is enough. A pattern that
 * does not parse grants nothing.
 */
#include "filtering/hostpermissions.h"

#include "filtering/hostform.h"
#include "filtering/userscript.h"

#include <QRegularExpression>
#include <QUrl>

#include <optional>

namespace corvane::filtering {

namespace {

constexpr QLatin1StringView kAllUrls{"<all_urls>"};

// One pattern taken apart; none when it is not a match pattern.
struct Pattern {
    QString scheme;          // lower case; "*" for the web schemes
    QString host;            // lower case, ASCII form; "*" any; empty only for file
    bool subdomains = false; // "*.host"
    std::optional<int> port; // none: any port
    QString path;            // from the first "/" on
};

std::optional<Pattern> parse(const QString &text)
{
    const qsizetype sep = text.indexOf(QLatin1StringView("://"));
    // Refuses both a missing "://" and an empty scheme before it.
    if (sep <= 0)
        return std::nullopt;
    Pattern p;
    p.scheme = text.left(sep).toLower();
    static const QStringList known = {QStringLiteral("*"), QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ws"),
                                      QStringLiteral("wss"), QStringLiteral("ftp"), QStringLiteral("file")};
    if (!known.contains(p.scheme))
        return std::nullopt;
    const QString rest = text.mid(sep + 3);
    const qsizetype slash = rest.indexOf(u'/');
    QString authority = (slash < 0 ? rest : rest.left(slash)).toLower();
    p.path = slash < 0 ? QStringLiteral("/") : rest.mid(slash);
    if (authority.contains(u'@'))
        return std::nullopt;
    // The port: after the last ":" that is not inside an IPv6 literal.
    const qsizetype colon = authority.lastIndexOf(u':');
    // In "[::1]" the last colon comes before the bracket and belongs to the address; in "[::1]:80"
    // it comes after and starts the port.
    if (colon >= 0 && colon > authority.lastIndexOf(u']')) {
        const QString port = authority.mid(colon + 1);
        authority.truncate(colon);
        if (port != QLatin1StringView("*")) {
            bool ok = false;
            const int n = port.toInt(&ok);
            // An empty port, as in "example.com:", fails the conversion too and makes the whole
            // pattern invalid.
            if (!ok || n < 0 || n > 65535)
                return std::nullopt;
            p.port = n;
        }
    }
    if (authority.isEmpty())
        return p.scheme == QLatin1StringView("file") ? std::optional<Pattern>(p) : std::nullopt;
    if (authority == QLatin1StringView("*")) {
        p.host = authority;
        return p;
    }
    // "*.example.com" is kept as the host "example.com" with the flag set, so hostMatches can
    // accept the name itself as well as the hosts under it.
    if (authority.startsWith(QLatin1StringView("*."))) {
        p.subdomains = true;
        authority.remove(0, 2);
    }
    // A "*" anywhere else in a host is no pattern at all.
    if (authority.isEmpty() || authority.contains(u'*'))
        return std::nullopt;
    // QUrl::host gives an IPv6 address without brackets, so the pattern's host must lose them to
    // compare equal.
    if (authority.startsWith(u'[') && authority.endsWith(u']'))
        authority = authority.mid(1, authority.size() - 2);
    p.host = hostForm(authority);
    return p;
}

bool schemeMatches(const Pattern &p, const QString &scheme)
{
    // The wildcard leaves out ftp and file, which a pattern must name itself.
    if (p.scheme == QLatin1StringView("*"))
        return scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https") || scheme == QLatin1StringView("ws")
               || scheme == QLatin1StringView("wss");
    return p.scheme == scheme;
}

bool hostMatches(const Pattern &p, const QString &host)
{
    if (p.host == QLatin1StringView("*"))
        return true;
    if (host == p.host)
        return true;
    // The added dot keeps the match on a label boundary: "example.com" with subdomains takes
    // "a.example.com" but not "myexample.com".
    return p.subdomains && host.endsWith(u'.' + p.host);
}

int defaultPort(const QString &scheme)
{
    if (scheme == QLatin1StringView("https") || scheme == QLatin1StringView("wss"))
        return 443;
    if (scheme == QLatin1StringView("ftp"))
        return 21;
    return 80;
}

// "*" stands for any run of characters; everything else for itself, letter case included.
bool pathMatches(const QString &glob, const QString &path)
{
    if (glob == QLatin1StringView("/*"))
        return true;
    // Escaping comes first, so that a dot or a question mark stays literal; only then are the
    // escaped stars turned into ".*". The anchoring makes the glob cover the whole path, not a
    // part of it.
    const QString expr = QRegularExpression::escape(glob).replace(QStringLiteral("\\*"), QStringLiteral(".*"));
    const QRegularExpression re(QRegularExpression::anchoredPattern(expr), QRegularExpression::DotMatchesEverythingOption);
    return re.match(path).hasMatch();
}

bool isAllUrlsScheme(const QString &scheme)
{
    return scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https") || scheme == QLatin1StringView("ws")
           || scheme == QLatin1StringView("wss") || scheme == QLatin1StringView("ftp") || scheme == QLatin1StringView("file");
}

} // namespace

HostPermissions::HostPermissions(QStringList patterns)
    : m_patterns(std::move(patterns))
{
}

HostPermissions HostPermissions::of(const UserScript &entry)
{
    QStringList patterns = entry.hostPermissions;
    // Manifest version 2 lists its hosts among the permissions.
    for (const QString &p : entry.declaredPermissions) {
        if (p.compare(kAllUrls, Qt::CaseInsensitive) == 0 || p.contains(QLatin1StringView("://")))
            patterns.append(p);
    }
    return HostPermissions(std::move(patterns));
}

bool HostPermissions::patternGrants(const QString &pattern, const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (pattern.compare(kAllUrls, Qt::CaseInsensitive) == 0)
        return isAllUrlsScheme(scheme);
    const std::optional<Pattern> p = parse(pattern);
    if (!p || !schemeMatches(*p, scheme))
        return false;
    // File addresses skip the host and port comparison; the pattern's own host must be empty or
    // "*".
    if (scheme == QLatin1StringView("file")) {
        if (!p->host.isEmpty() && p->host != QLatin1StringView("*"))
            return false;
    } else {
        const QString host = hostForm(url);
        if (host.isEmpty() || p->host.isEmpty() || !hostMatches(*p, host))
            return false;
        if (p->port && *p->port != url.port(defaultPort(scheme)))
            return false;
    }
    QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        path = QStringLiteral("/");
    // The query counts as part of the path: "/a?x=1" matches the glob "/a*" but not "/a". A
    // fragment is never added.
    if (url.hasQuery())
        path += u'?' + url.query(QUrl::FullyEncoded);
    return pathMatches(p->path, path);
}

bool HostPermissions::grants(const QUrl &url) const
{
    for (const QString &pattern : m_patterns) {
        if (patternGrants(pattern, url))
            return true;
    }
    return false;
}

// The scheme is compared as given, so it must already be lower case; patternGrants lowers its own.
bool HostPermissions::grantsHost(const QString &scheme, const QString &host) const
{
    const QString lower = hostForm(host);
    // With a leading dot, ".example.com" would pass the suffix test for "*.example.com" although
    // it is no host name.
    if (lower.isEmpty() || lower.startsWith(u'.'))
        return false;
    for (const QString &pattern : m_patterns) {
        if (pattern.compare(kAllUrls, Qt::CaseInsensitive) == 0) {
            if (isAllUrlsScheme(scheme))
                return true;
            continue;
        }
        const std::optional<Pattern> p = parse(pattern);
        if (p && !p->host.isEmpty() && schemeMatches(*p, scheme) && hostMatches(*p, lower))
            return true;
    }
    return false;
}

} // namespace corvane::filtering
