#include "webview/urlrules.h"

#include <QRegularExpression>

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

QString searchUrlFor(const QString &query, const SearchEngineRef &engine)
{
    // encodeURIComponent keeps these marks besides the unreserved set.
    return engine.searchUrl + QString::fromLatin1(QUrl::toPercentEncoding(query, QByteArrayLiteral("!~*'()")));
}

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
    static const QRegularExpression dotted(QStringLiteral(
        "^[A-Za-z0-9][A-Za-z0-9-]*(\\.[A-Za-z0-9][A-Za-z0-9-]*)+([/?#].*)?$"));
    if (!t.contains(QLatin1Char(' ')) && dotted.match(t).hasMatch()) {
        const QString web = QStringLiteral("https://") + t;
        const QUrl url(web, QUrl::StrictMode);
        if (url.isValid() && url.host().contains(QLatin1Char('.')))
            return web;
    }
    return searchUrlFor(t, engine);
}

QString normaliseTypedAddress(const QString &address)
{
    QString a = address.trimmed();
    for (const auto suffix : {QLatin1StringView("#google_vignette"), QLatin1StringView("#google_sigout")}) {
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
    out.replace(QLatin1Char('\''), QLatin1StringView("&#39;"));
    return out;
}

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https");
}

} // namespace corvane::webview::UrlRules
