// A user script's metadata block, the addresses its @require and @resource lines name, and the page
// patterns (@match, @include, @exclude, and an extension's match patterns) that decide where an
// entry runs. Static and free of the store, so the installer, the injector and the tests share them.
#include "filtering/userscriptservice.h"

#include "filtering/hostform.h"

#include <QRegularExpression>
#include <QUrl>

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
