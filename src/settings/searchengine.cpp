/*
 * Holds the fixed tables of search engines and AI answer providers and builds addresses from them.
 * Each table is made on first use and lives until the program ends, so references from builtIn()
 * and byId() can be kept. A search appends the encoded query to the entry's searchUrl.
 * letterTile() and encodeUriComponent() also serve the user's own engines in neighbours.cpp.
 */
#include "settings/searchengine.h"

#include <QUrl>

namespace corvane::settings {

namespace {

// The built-in engines and providers carry their icon with them (letterTile): showing one asks
// no server.
SearchEngine engine(const char *id, const char *name, const char *searchUrl)
{
    const QString shown = QString::fromLatin1(name);
    return {QString::fromLatin1(id), shown, QString::fromLatin1(searchUrl), letterTile(shown)};
}

// The description arrives as a QString because it may hold a dash outside Latin-1, which the
// conversion used for the other texts could not carry.
AiProvider provider(const char *id, const char *name, const char *searchUrl, const QString &description)
{
    const QString shown = QString::fromLatin1(name);
    return {QString::fromLatin1(id), shown, QString::fromLatin1(searchUrl), letterTile(shown), description};
}

// The same address homeUrl() gives for the first built-in engine; if another engine becomes the
// fallback, this has to change with it.
const QString kFallbackHome = QStringLiteral("https://www.google.com/");

} // namespace

QString letterTile(const QString &name)
{
    const QString trimmed = name.trimmed();
    // Escaping comes last. Done before the cut, "&co" would shrink from "&amp;co" to a bare "&",
    // which breaks the SVG; done before upper-casing, it would yield "&AMP;", which XML does not
    // define. As written, "&co" gives "&amp;" and " duck" gives "D".
    const QString letter = trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper().toHtmlEscaped();
    const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">"
                                       "<rect width=\"64\" height=\"64\" rx=\"14\" fill=\"#8E8E93\"/>"
                                       "<text x=\"32\" y=\"44\" font-family=\"sans-serif\" font-size=\"34\" "
                                       "font-weight=\"bold\" text-anchor=\"middle\" fill=\"#FFFFFF\">")
                        + letter + QStringLiteral("</text></svg>");
    // Base64 spares escaping the markup: a raw "#" from the colours would start the address's
    // fragment and cut the image short.
    return QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(svg.toUtf8().toBase64());
}

// The encoded bytes are plain ASCII, so reading them as Latin-1 loses nothing. "a&b c" becomes
// "a%26b%20c".
QString encodeUriComponent(const QString &text)
{
    // toPercentEncoding keeps the RFC 3986 unreserved set (letters, digits, - . _ ~); the
    // component encoder of the web platform also keeps these five.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

QString SearchEngine::search(const QString &query) const
{
    // As "&", "=" and "#" are escaped, a typed query stays one parameter value and cannot add
    // others or start a fragment.
    return searchUrl + encodeUriComponent(query);
}

QString SearchEngine::homeUrl() const
{
    const QUrl url(searchUrl, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return kFallbackHome;
    // Only scheme and host carry over: for Brave, the "/search?q=" part is replaced by "/".
    return url.scheme() + QStringLiteral("://") + url.host() + QLatin1Char('/');
}

const QList<SearchEngine> &SearchEngine::builtIn()
{
    // byId() compares these ids exactly, so renaming one sends preferences that still hold the old
    // id to the fallback.
    static const QList<SearchEngine> engines{
        engine("google", "Google", "https://www.google.com/search?q="),
        engine("bing", "Bing", "https://www.bing.com/search?q="),
        engine("duckduckgo", "DuckDuckGo", "https://duckduckgo.com/?q="),
        engine("brave", "Brave", "https://search.brave.com/search?q="),
        engine("ecosia", "Ecosia", "https://www.ecosia.org/search?q="),
        engine("yahoo", "Yahoo", "https://search.yahoo.com/search?p="),
        engine("startpage", "Startpage", "https://www.startpage.com/search?q="),
        engine("yandex", "Yandex", "https://yandex.com/search/?text="),
        engine("kagi", "Kagi", "https://kagi.com/search?q="),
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
    // An empty id, or "Bing" for "bing", ends here and gives Google. first() needs an element, so
    // the table must not become empty.
    return engines.first();
}

QString AiProvider::search(const QString &query) const
{
    return searchUrl + encodeUriComponent(query);
}

const QList<AiProvider> &AiProvider::builtIn()
{
    static const QList<AiProvider> providers{
        provider("perplexity", "Perplexity", "https://www.perplexity.ai/search?q=", QStringLiteral("AI-powered answers with citations")),
        provider("chatgpt", "ChatGPT", "https://chatgpt.com/?q=",
                 QStringLiteral("OpenAI \u2014 sign in with your account")),
        provider("gemini", "Gemini", "https://gemini.google.com/app?q=",
                 QStringLiteral("Google AI \u2014 sign in with Google")),
        provider("claude", "Claude", "https://claude.ai/new?q=",
                 QStringLiteral("Anthropic \u2014 sign in with Anthropic")),
        provider("copilot", "Copilot", "https://copilot.microsoft.com/?q=",
                 QStringLiteral("Microsoft AI \u2014 sign in with Microsoft")),
        provider("you", "You.com", "https://you.com/search?q=",
                 QStringLiteral("AI search \u2014 no sign-in required")),
        provider("phind", "Phind", "https://www.phind.com/search?q=",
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
    // An unknown id gives Perplexity, the first entry, so reordering the table also changes this
    // fallback.
    return providers.first();
}

} // namespace corvane::settings
