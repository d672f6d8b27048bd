#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

namespace corvane::webview {

// The search engine a submission falls back to: its query prefix (the query is appended URI-encoded)
// and its home page. Filled from the browser preferences by whoever calls.
struct SearchEngineRef {
    QString searchUrl = QStringLiteral("https://www.google.com/search?q=");
    QString homePage = QStringLiteral("https://www.google.com/");
};

// Pure rules about addresses typed or handed to the browser. No state, no engine.
namespace UrlRules {

// Turns submitted text into the address to load; never fails (anything unrecognised becomes a search).
QString toNavigableUrl(const QString &text, const SearchEngineRef &engine = {});

// The search address for a query: the engine's prefix followed by the query as a URI component.
QString searchUrlFor(const QString &query, const SearchEngineRef &engine);

// The address of an address handed to the current tab (toolbar, tab store, links): trims, drops
// the advertising fragments some sites append, and puts https:// before a bare address.
QString normaliseTypedAddress(const QString &address);

// A social app's deep link ("instagram://…") gives that site's web address; anything else is empty.
QString socialWebFallback(const QString &text);

// One Accept-Language header for http and https addresses, else nothing.
QHash<QByteArray, QByteArray> languageHeadersForLoad(const QString &url, const QString &acceptLanguage);

// Text made safe to place inside HTML element content or a quoted attribute.
QString escapeHtml(const QString &text);

// Only http and https are loaded from outside input (links, launch arguments, pushed addresses).
bool isWebScheme(const QUrl &url);

} // namespace UrlRules
} // namespace corvane::webview
