#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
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

// The web address that typed text stands for, when it is one: a dotted host name, localhost, or an
// IP address (IPv6 in brackets), each with an optional port, path, query and fragment. Hosts on this
// machine or a private network (loopback, 10/8, 172.16/12, 192.168/16, link-local, ".local",
// ".localhost", a one-label host with a port) are tried over http, as their servers seldom speak
// TLS; every other host over https. Empty when the text is not such an address (a search).
QString typedAddress(const QString &text);

// Whether typed text may be sent to a search-suggestion service. Search words may, and so may the
// bare name of a public host ("example.com"); an address with a path, query, fragment, port or
// user info, a host on this machine or a private network ("192.168.1.4", "printer.local"), a
// single-label name ("http://intranet", "intranet/wiki"), or any other scheme than http(s) never
// leaves the device: what a user types to reach a page is theirs, not the suggestion service's.
bool maySendToSuggestions(const QString &text);

// The search address for a query: the engine's prefix followed by the query as a URI component.
QString searchUrlFor(const QString &query, const SearchEngineRef &engine);

// The address of an address handed to the current tab (toolbar, tab store, links): trims, drops
// the advertising fragments some sites append, and puts the scheme typedAddress gives (https:// where
// it finds no address) before a bare address.
QString normaliseTypedAddress(const QString &address);

// A social app's deep link ("instagram://…") gives that site's web address; anything else is empty.
QString socialWebFallback(const QString &text);

// One Accept-Language header for http and https addresses, else nothing.
QHash<QByteArray, QByteArray> languageHeadersForLoad(const QString &url, const QString &acceptLanguage);

// Text made safe to place inside HTML element content or a quoted attribute.
QString escapeHtml(const QString &text);

// Only http and https are loaded from outside input (links, launch arguments, pushed addresses).
bool isWebScheme(const QUrl &url);

// The registrable domain of a host by the public suffix list ("a.b.example.co.uk" →
// "example.co.uk"); an IP address, a single label or a public suffix itself stands for itself.
QString registrableDomain(const QString &host);
// Same site in the cookie sense: the same scheme and the same registrable domain.
bool isSameSite(const QUrl &a, const QUrl &b);

// The sign-in providers, the default of the setting that lists them (BrowserAuthPolicy). An entry is
// a host ("accounts.google.com"), a host with the path segments its sign-in dialog shows somewhere in
// the path ("www.facebook.com/dialog/oauth"), or a first label standing for every host it begins
// ("login.*"). Letter case does not count.
QStringList defaultIdentityProviders();
// An http(s) address of one of providers.
bool isIdentityProviderUrl(const QUrl &url, const QStringList &providers);
// The same with the default providers.
bool isIdentityProviderUrl(const QUrl &url);
// Sites whose sign-in must not be disturbed by page scripts: the default of the setting that lists them.
QStringList defaultOAuthSensitiveSites();
// A sign-in or challenge address (one of providers, a challenge page, a sign-in path), or a page
// of one of sites (host names; a site covers its subdomains).
bool isOAuthSensitiveUrl(const QUrl &url, const QStringList &sites, const QStringList &providers = defaultIdentityProviders());
// Whether a sign-in pop-up at url has most likely finished: it left the providers for the opener's
// site, or the address carries the provider's answer (a code or a token).
bool isLikelySignInCompletion(const QUrl &url, const QUrl &openerUrl,
                              const QStringList &providers = defaultIdentityProviders());
// A Google sign-in address gets "login_hint" with the user's e-mail, unless the query already names
// an account or there is no e-mail; any other address is returned as it is.
QUrl sanitizeOAuthUrlForPrivacy(const QUrl &url, const QString &hintEmail);

// The app's own pages that need a secure web origin (the QR scanner) live under this pseudo-origin,
// which no network serves: "https://corvane.local/".
QString internalScannerPrefix();
// The scanner page's address: the prefix and "qr-scanner".
QUrl internalScannerUrl();
// Not empty and starting with the prefix exactly (letter case counts).
bool isInternalScannerUrl(const QString &url);
// A page or request origin ("https://corvane.local") of that pseudo-origin.
bool isInternalScannerOrigin(const QUrl &origin);
// The one link for another program the scanner page follows: "mailto:" and a whole e-mail address
// as the page recognises one (no query, no fragment, nothing encoded).
bool isScannerMailLink(const QUrl &url);

} // namespace UrlRules
} // namespace corvane::webview
