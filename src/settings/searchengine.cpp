#include "settings/searchengine.h"

#include <QUrl>

namespace corvane::settings {

namespace {

SearchEngine engine(const char *id, const char *name, const char *searchUrl, const char *faviconUrl)
{
    return {QString::fromLatin1(id), QString::fromLatin1(name), QString::fromLatin1(searchUrl),
            QString::fromLatin1(faviconUrl)};
}

AiProvider provider(const char *id, const char *name, const char *searchUrl, const char *faviconUrl,
                    const QString &description)
{
    return {QString::fromLatin1(id), QString::fromLatin1(name), QString::fromLatin1(searchUrl),
            QString::fromLatin1(faviconUrl), description};
}

const QString kFallbackHome = QStringLiteral("https://www.google.com/");

} // namespace

QString encodeUriComponent(const QString &text)
{
    // toPercentEncoding keeps the RFC 3986 unreserved set (letters, digits, - . _ ~); the
    // component encoder of the web platform also keeps these five.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

QString SearchEngine::search(const QString &query) const
{
    return searchUrl + encodeUriComponent(query);
}

QString SearchEngine::homeUrl() const
{
    const QUrl url(searchUrl, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return kFallbackHome;
    return url.scheme() + QStringLiteral("://") + url.host() + QLatin1Char('/');
}

const QList<SearchEngine> &SearchEngine::builtIn()
{
    static const QList<SearchEngine> engines{
        engine("google", "Google", "https://www.google.com/search?q=", "https://www.google.com/favicon.ico"),
        engine("bing", "Bing", "https://www.bing.com/search?q=", "https://www.bing.com/favicon.ico"),
        engine("duckduckgo", "DuckDuckGo", "https://duckduckgo.com/?q=", "https://duckduckgo.com/favicon.ico"),
        engine("brave", "Brave", "https://search.brave.com/search?q=",
               "https://brave.com/static-assets/images/brave-favicon.png"),
        engine("ecosia", "Ecosia", "https://www.ecosia.org/search?q=", "https://www.ecosia.org/favicon.ico"),
        engine("yahoo", "Yahoo", "https://search.yahoo.com/search?p=", "https://s.yimg.com/rz/l/favicon.ico"),
        engine("startpage", "Startpage", "https://www.startpage.com/search?q=",
               "https://www.startpage.com/favicon.ico"),
        engine("yandex", "Yandex", "https://yandex.com/search/?text=", "https://yandex.com/favicon.ico"),
        engine("kagi", "Kagi", "https://kagi.com/search?q=", "https://kagi.com/favicon.ico"),
    };
    return engines;
}

const SearchEngine &SearchEngine::byId(const QString &id)
{
    const auto &engines = builtIn();
    for (const SearchEngine &candidate : engines) {
        if (candidate.id == id)
            return candidate;
    }
    return engines.first();
}

QString AiProvider::search(const QString &query) const
{
    return searchUrl + encodeUriComponent(query);
}

const QList<AiProvider> &AiProvider::builtIn()
{
    static const QList<AiProvider> providers{
        provider("perplexity", "Perplexity", "https://www.perplexity.ai/search?q=",
                 "https://www.perplexity.ai/favicon.ico", QStringLiteral("AI-powered answers with citations")),
        provider("chatgpt", "ChatGPT", "https://chatgpt.com/?q=", "https://chatgpt.com/favicon.ico",
                 QStringLiteral("OpenAI \u2014 sign in with your account")),
        provider("gemini", "Gemini", "https://gemini.google.com/app?q=",
                 "https://www.gstatic.com/lamda/images/gemini_favicon_f069958c85030456e93de685481c559f160ea06.svg",
                 QStringLiteral("Google AI \u2014 sign in with Google")),
        provider("claude", "Claude", "https://claude.ai/new?q=", "https://claude.ai/favicon.ico",
                 QStringLiteral("Anthropic \u2014 sign in with Anthropic")),
        provider("copilot", "Copilot", "https://copilot.microsoft.com/?q=",
                 "https://copilot.microsoft.com/favicon.ico",
                 QStringLiteral("Microsoft AI \u2014 sign in with Microsoft")),
        provider("you", "You.com", "https://you.com/search?q=", "https://you.com/favicon.ico",
                 QStringLiteral("AI search \u2014 no sign-in required")),
        provider("phind", "Phind", "https://www.phind.com/search?q=", "https://www.phind.com/favicon.ico",
                 QStringLiteral("AI for developers & coding")),
    };
    return providers;
}

const AiProvider &AiProvider::byId(const QString &id)
{
    const auto &providers = builtIn();
    for (const AiProvider &candidate : providers) {
        if (candidate.id == id)
            return candidate;
    }
    return providers.first();
}

} // namespace corvane::settings
