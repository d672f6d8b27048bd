// A user script's metadata block, the addresses its @require and @resource lines name, and the page
// patterns (@match, @include, @exclude, and an extension's match patterns) that decide where an
// entry runs. Static and free of the store, so the installer, the injector and the tests share them.
#include "filtering/userscriptservice.h"

#include "filtering/hostform.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace corvane::filtering {

UserScriptService::MetaMap UserScriptService::parseMeta(const QString &text)
{
    static const QRegularExpression block(QStringLiteral("//\\s*==UserScript==([\\s\\S]*?)//\\s*==/UserScript=="),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression line(QStringLiteral("//\\s*@(\\S+)\\s+(.*)"), QRegularExpression::CaseInsensitiveOption);
    MetaMap meta;
    const QRegularExpressionMatch found = block.match(text);
    if (!found.hasMatch())
        return meta;
    for (const QString &raw : found.captured(1).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(raw.trimmed());
        if (!match.hasMatch())
            continue;
        meta[match.captured(1).toLower()].append(match.captured(2).trimmed());
    }
    return meta;
}

std::optional<QUrl> UserScriptService::resolveUserScriptAssetUrl(const QString &asset, const std::optional<QString> &sourceUrl)
{
    const QString text = asset.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QUrl direct(text, QUrl::StrictMode);
    if (direct.isValid() && !direct.scheme().isEmpty())
        return direct;
    const QUrl source = sourceUrl ? QUrl(*sourceUrl, QUrl::StrictMode) : QUrl();
    if (text.startsWith(QLatin1StringView("//"))) {
        const QString scheme = source.isValid() && !source.scheme().isEmpty() ? source.scheme() : QStringLiteral("https");
        const QUrl url(scheme + QLatin1Char(':') + text, QUrl::StrictMode);
        return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
    }
    if (!source.isValid() || source.scheme().isEmpty())
        return std::nullopt;
    const QUrl relative(text);
    if (!relative.isValid())
        return std::nullopt;
    return source.resolved(relative);
}

QString UserScriptService::normaliseRunAt(const std::optional<QString> &value)
{
    const QString runAt = value.value_or(QString()).toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (runAt == QLatin1StringView("document-start") || runAt == QLatin1StringView("document-end"))
        return runAt;
    return QStringLiteral("document-idle");
}

std::optional<QRegularExpression> UserScriptService::compiledPattern(const QString &key,
                                                                     const std::function<QRegularExpression()> &build)
{
    static QHash<QString, std::optional<QRegularExpression>> cache;
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    if (cache.size() > kPatternCacheLimit)
        cache.clear();
    QRegularExpression re = build();
    std::optional<QRegularExpression> value;
    if (re.isValid()) {
        re.optimize();
        value = std::move(re);
    }
    cache.insert(key, value);
    return value;
}

const QRegularExpression &UserScriptService::kChromePatternShape()
{
    static const QRegularExpression shape(QStringLiteral("^(?:\\*|https?|file|ftp)://(?:\\*|\\*\\.[^/*?]+|[^/*?]+)/"),
                                          QRegularExpression::CaseInsensitiveOption);
    return shape;
}

bool UserScriptService::match(const QString &rawPattern, const QString &url)
{
    const QString pattern = rawPattern.trimmed();
    if (pattern == QLatin1StringView("*"))
        return true;
    if (pattern == QLatin1StringView("<all_urls>")) {
        const QUrl parsed(url, QUrl::StrictMode);
        const QString scheme = parsed.scheme().toLower();
        return parsed.isValid()
               && (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https")
                   || scheme == QLatin1StringView("file") || scheme == QLatin1StringView("ftp"));
    }
    if (pattern.size() >= 3 && pattern.startsWith(u'/') && pattern.endsWith(u'/')) {
        const QString body = pattern.mid(1, pattern.size() - 2);
        const std::optional<QRegularExpression> re =
            compiledPattern(QStringLiteral("re|") + pattern, [&body] { return QRegularExpression(body); });
        return re && re->match(url).hasMatch();
    }
    if (kChromePatternShape().match(pattern).hasMatch())
        return matchChrome(pattern, url);
    if (const std::optional<bool> byParts = matchGlobByParts(pattern, url))
        return *byParts;
    return glob(pattern, url);
}

bool UserScriptService::isMatchPattern(const QString &pattern)
{
    static const QRegularExpression shape(
        QStringLiteral("^(?:(?:\\*|https?|wss?|ftp)://(?:\\*|(?:\\*\\.)?[^/*?:\\s]+)(?::[0-9]{1,5})?|file://)/[^\\s]*$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern == QLatin1StringView("<all_urls>") || shape.match(pattern).hasMatch();
}

bool UserScriptService::matchExtensionPattern(const QString &pattern, const QString &url)
{
    if (pattern == QLatin1StringView("<all_urls>"))
        return match(pattern, url);
    return isMatchPattern(pattern) && matchChrome(pattern, url);
}

bool UserScriptService::matchChrome(const QString &pattern, const QString &url)
{
    const qsizetype sep = pattern.indexOf(QStringLiteral("://"));
    if (sep < 0)
        return false;
    const QString scheme = pattern.left(sep).toLower();
    const QString rest = pattern.mid(sep + 3);
    const qsizetype slash = rest.indexOf(u'/');
    QString hostPart = (slash < 0 ? rest : rest.left(slash)).toLower();
    const QString pathPart = slash < 0 ? QStringLiteral("/") : rest.mid(slash);
    // A port after the host is matched as written ("*": any port; none: any port), never as part of the name.
    std::optional<int> port;
    const qsizetype colon = hostPart.lastIndexOf(u':');
    if (colon >= 0 && colon > hostPart.lastIndexOf(u']')) {
        const QString digits = hostPart.mid(colon + 1);
        hostPart.truncate(colon);
        if (digits != QLatin1StringView("*")) {
            bool ok = false;
            const int n = digits.toInt(&ok);
            if (!ok || n < 0 || n > 65535)
                return false;
            port = n;
        }
    }

    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return false;
    const QString urlScheme = parsed.scheme().toLower();
    if (scheme == QLatin1StringView("*")) {
        if (urlScheme != QLatin1StringView("http") && urlScheme != QLatin1StringView("https"))
            return false;
    } else if (scheme != urlScheme) {
        return false;
    }
    // Both names in one form: an international name in either of its forms, any final dot.
    const QString host = hostForm(parsed);
    if (hostPart != QLatin1StringView("*")) {
        if (hostPart.startsWith(QStringLiteral("*."))) {
            const QString name = hostForm(QStringView(hostPart).mid(2));
            if (host != name && !host.endsWith(u'.' + name))
                return false;
        } else if (normaliseHost(hostForm(hostPart)) != normaliseHost(host)) {
            return false;
        }
    }
    if (port) {
        const bool secure = urlScheme == QLatin1StringView("https") || urlScheme == QLatin1StringView("wss");
        const int defaultPort = secure ? 443 : urlScheme == QLatin1StringView("ftp") ? 21
                                                                                     : 80;
        if (*port != parsed.port(defaultPort))
            return false;
    }
    QString path = parsed.path(QUrl::FullyEncoded);
    if (parsed.hasQuery())
        path += u'?' + parsed.query(QUrl::FullyEncoded);
    if (pathPart == QLatin1StringView("/*"))
        return true;
    return glob(pathPart, path);
}

namespace {

// A glob's host in the one host form, label by label: labels with a star stay as written (lowered),
// an international name takes its ASCII form, final dots go.
QString hostGlobForm(QStringView host)
{
    while (host.endsWith(u'.'))
        host.chop(1);
    QStringList labels;
    for (const QStringView label : host.split(u'.'))
        labels << (label.contains(u'*') || label.contains(u'?') ? label.toString().toLower() : hostForm(label));
    return labels.join(u'.');
}

} // namespace

// A glob that names a host ("http*://example.com*", "*example.com/*", "*://*.example.*/*") is
// matched part by part: its scheme against the address's scheme, its host against the address's
// host in the one host form, its path against the path and query. Its stars then never reach from
// the host into a user name, another host's name or the query, as they would over the address's
// text ("https://example.com.evil.test/", "https://example.com@evil.test/", "https://evil.test/?example.com").
// None when the glob names no host: it is matched over the whole address then.
std::optional<bool> UserScriptService::matchGlobByParts(const QString &pattern, const QString &url)
{
    QStringView schemePart;
    QStringView rest;
    bool bareStar = false;
    if (const qsizetype sep = pattern.indexOf(QLatin1StringView("://")); sep > 0) {
        schemePart = QStringView(pattern).left(sep);
        rest = QStringView(pattern).mid(sep + 3);
        const auto schemeChar = [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-'
                   || c == u'.' || c == u'*' || c == u'?';
        };
        if (!std::all_of(schemePart.cbegin(), schemePart.cend(), schemeChar))
            return std::nullopt;
    } else if (pattern.startsWith(u'*') && pattern.indexOf(QLatin1StringView("//")) < 0) {
        // "*example.com*": the leading star stands for the scheme and the names under the host.
        schemePart = QStringView(u"*");
        rest = QStringView(pattern);
        bareStar = true;
    } else {
        return std::nullopt;
    }
    const qsizetype slash = rest.indexOf(u'/');
    QStringView hostPart = slash < 0 ? rest : rest.left(slash);
    QString pathPart = slash < 0 ? QString() : rest.mid(slash).toString();
    // A name after a bare scheme star must look like a host to be read as one: "*example*" is a word
    // looked for anywhere in the address.
    if (hostPart.isEmpty() || hostPart.contains(u'@') || (bareStar && !hostPart.contains(u'.')))
        return std::nullopt;
    // "example.com*" with nothing after: the star is the path's (any port, any path), not more of the
    // name; "www.example.*" and "ex*" keep theirs in the name.
    if (slash < 0) {
        pathPart = QStringLiteral("*");
        if (hostPart.endsWith(u'*')) {
            const QStringView name = hostPart.chopped(1);
            if (!name.isEmpty() && !name.endsWith(u'.') && !name.endsWith(u'*') && name.contains(u'.'))
                hostPart = name;
        }
    }
    std::optional<QStringView> portPart;
    if (const qsizetype colon = hostPart.lastIndexOf(u':'); colon >= 0 && colon > hostPart.lastIndexOf(u']')) {
        portPart = hostPart.mid(colon + 1);
        hostPart = hostPart.left(colon);
    }
    if (hostPart.startsWith(u'[') && hostPart.endsWith(u']'))
        hostPart = hostPart.mid(1, hostPart.size() - 2);

    // An address without a host (a file, a data: address) has none to mistake: its text is matched.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return std::nullopt;
    if (!glob(schemePart.toString(), parsed.scheme()))
        return false;
    const QString host = hostForm(parsed);
    const QString name = hostGlobForm(hostPart);
    // "*example.com": the name itself or a name under it, never "badexample.com".
    if (name.startsWith(u'*') && name.size() > 1 && name[1] != u'.' && name[1] != u'*') {
        if (!glob(name.mid(1), host) && !glob(QStringLiteral("*.") + name.mid(1), host))
            return false;
    } else if (!glob(name, host)) {
        return false;
    }
    if (portPart) {
        const QString scheme = parsed.scheme().toLower();
        const int defaultPort = scheme == QLatin1StringView("https") || scheme == QLatin1StringView("wss") ? 443
                                : scheme == QLatin1StringView("ftp")                                       ? 21
                                                                                                           : 80;
        if (!glob(portPart->toString(), QString::number(parsed.port(defaultPort))))
            return false;
    }
    if (pathPart == QLatin1StringView("*"))
        return true;
    QString path = parsed.path(QUrl::FullyEncoded);
    if (parsed.hasQuery())
        path += u'?' + parsed.query(QUrl::FullyEncoded);
    return glob(pathPart, path);
}

// '*' any run (line breaks too), '?' any one character, the rest itself in any case; the whole
// text. Walked by hand, the last star taken back one character at a time: no expression to make
// (a script's patterns are matched at every page load) and no run of stars that can backtrack
// past the product of the two lengths.
bool UserScriptService::glob(const QString &pattern, const QString &text)
{
    const auto same = [](QChar a, QChar b) { return a == b || a.toCaseFolded() == b.toCaseFolded(); };
    qsizetype p = 0;
    qsizetype t = 0;
    qsizetype star = -1;  // the last star's place in pattern
    qsizetype resume = 0; // where in text that star's run ends for now
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && (pattern[p] == u'?' || same(pattern[p], text[t]))) {
            ++p;
            ++t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

QString UserScriptService::normaliseHost(const QString &host)
{
    const QString lower = host.toLower();
    for (const QLatin1StringView prefix : {QLatin1StringView("m."), QLatin1StringView("mobile."), QLatin1StringView("www.")}) {
        if (lower.startsWith(prefix))
            return lower.mid(prefix.size());
    }
    return lower;
}

} // namespace corvane::filtering
