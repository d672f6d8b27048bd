/*
 * Checks the address rules behind the browser's address bar, sign-in handling, search suggestions
 * and scanner page, plus the user-agent and language strings built for profiles. Qt Test calls
 * each private slot by name, and a slot that has a partner ending in _data runs once for every row
 * the partner adds. The partner declares the columns, the rows fill them in the same order, and
 * QFETCH reads them back by name and type, so both halves must change together. The class has no
 * fields, and expected results are written out as literals, so a row can be added or moved without
 * touching the others.
 */
#include "webview/urlrules.h"
#include "webview/webprofiles.h"

#include <QTest>

using namespace corvane::webview;

// Qt Test finds the tests through the meta-object, so a new test must be declared under private
// slots. Its table must carry the test's exact name plus _data; otherwise the test runs without
// rows and its first QFETCH aborts.
class UrlRulesTest : public QObject {
    Q_OBJECT
private slots:
    void toNavigableUrl_data();
    void toNavigableUrl();
    void normaliseTypedAddress_data();
    void normaliseTypedAddress();
    void languageHeaders();
    void escapeHtml();
    void sites_data();
    void sites();
    void oauthSensitive_data();
    void oauthSensitive();
    void signInCompletion_data();
    void signInCompletion();
    void providerEntries_data();
    void providerEntries();
    void loginHint_data();
    void loginHint();
    void profileHeaders();
    void scannerPages_data();
    void scannerPages();
    void scannerMailLinks_data();
    void scannerMailLinks();
    void suggestionsNeverSeeAddresses_data();
    void suggestionsNeverSeeAddresses();
};

// A public host by itself may be sent, with or without a scheme. Whatever is typed beyond it
// (path, query, fragment, user info, port) holds the whole text back, and so does a local or
// private host.
void UrlRulesTest::suggestionsNeverSeeAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sent");
    QTest::addRow("search words") << QStringLiteral("cute cats") << true;
    QTest::addRow("one word") << QStringLiteral("weather") << true;
    // Without a scheme, port or path, a single label can't be told from a search word, so it is
    // sent. The rows further down add one of these to "intranet" and expect false.
    QTest::addRow("a word that is a label") << QStringLiteral("intranet") << true;
    // The space decides here: "ac/dc live" can't be an address, while "intranet/wiki" has the same
    // slash without a space and is held back.
    QTest::addRow("words with a slash and a space") << QStringLiteral("ac/dc live") << true;
    // Two numeric parts make neither a host name nor an IPv4 address, so this counts as words.
    QTest::addRow("a number") << QStringLiteral("1.5") << true;
    QTest::addRow("bare public host") << QStringLiteral("example.com") << true;
    // The lone "/" is the root path and tells nothing beyond the host, so it doesn't count as a
    // path.
    QTest::addRow("public host with a scheme") << QStringLiteral("https://example.com/") << true;
    QTest::addRow("public host with a path") << QStringLiteral("example.com/account/settings") << false;
    QTest::addRow("whole address with a path") << QStringLiteral("https://mail.example.com/u/0/inbox") << false;
    QTest::addRow("query") << QStringLiteral("https://example.com/?token=abc") << false;
    QTest::addRow("fragment") << QStringLiteral("example.com#reset=1") << false;
    QTest::addRow("user info") << QStringLiteral("http://bob:pw@example.com") << false;
    QTest::addRow("port") << QStringLiteral("example.com:8443") << false;
    // The scheme marks the label as a host, and a host without a dot belongs to a local network,
    // so even an empty path doesn't let it out.
    QTest::addRow("single-label host with a scheme") << QStringLiteral("http://intranet/") << false;
    QTest::addRow("single-label host with a path") << QStringLiteral("http://intranet/wiki/Payroll") << false;
    QTest::addRow("single-label host, path, no scheme") << QStringLiteral("intranet/wiki") << false;
    QTest::addRow("single-label host with a port") << QStringLiteral("nas:5000") << false;
    QTest::addRow("private address with a port and path") << QStringLiteral("192.168.1.4:8080/admin") << false;
    QTest::addRow("private address alone") << QStringLiteral("10.0.0.1") << false;
    QTest::addRow("loopback") << QStringLiteral("127.0.0.1") << false;
    QTest::addRow("IPv6 unique-local") << QStringLiteral("[fd00::1]") << false;
    QTest::addRow("localhost") << QStringLiteral("localhost") << false;
    QTest::addRow("a .local name") << QStringLiteral("printer.local") << false;
    QTest::addRow("a .localhost name") << QStringLiteral("http://app.localhost") << false;
    QTest::addRow("another scheme") << QStringLiteral("file:///home/me/notes.txt") << false;
    QTest::addRow("ftp") << QStringLiteral("ftp://files.example.com") << false;
}

// What the user types to reach a page stays on the device; search words go to the suggestion service.
void UrlRulesTest::suggestionsNeverSeeAddresses()
{
    QFETCH(QString, text);
    QFETCH(bool, sent);
    QCOMPARE(UrlRules::maySendToSuggestions(text), sent);
    // Surrounding blanks must not change the verdict. Otherwise a pasted address with a leading
    // space could pass for search words.
    QCOMPARE(UrlRules::maySendToSuggestions(QStringLiteral("  ") + text + QStringLiteral(" ")), sent);
}

void UrlRulesTest::toNavigableUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString s = QStringLiteral("https://search.test/?q=");
    const QString home = QStringLiteral("https://search.test/");
    // Blanks are trimmed before the text is judged, so three spaces count as nothing typed.
    QTest::addRow("empty is home") << QStringLiteral("   ") << home;
    QTest::addRow("about:blank stays") << QStringLiteral("about:blank") << QStringLiteral("about:blank");
    QTest::addRow("newtab is home") << QStringLiteral("corvane://newtab") << home;
    // Newtab is the internal page handled by name; this one becomes a query, with ":" as %3A and
    // each "/" as %2F.
    QTest::addRow("other internal page searches") << QStringLiteral("corvane://settings") << s + QStringLiteral("corvane%3A%2F%2Fsettings");
    // A link meant for an app opens the site's front page, and the user name in its query is
    // dropped.
    QTest::addRow("social deep link") << QStringLiteral("instagram://user?username=x") << QStringLiteral("https://www.instagram.com/");
    // Script and data addresses must become search text and never reach the engine as something to
    // load. The parentheses stay as typed, so the default QUrl::toPercentEncoding, which escapes
    // them, would fail this row.
    QTest::addRow("javascript searches") << QStringLiteral("javascript:alert(1)") << s + QStringLiteral("javascript%3Aalert(1)");
    QTest::addRow("javascript any case") << QStringLiteral("JavaScript:alert(1)") << s + QStringLiteral("JavaScript%3Aalert(1)");
    QTest::addRow("data searches") << QStringLiteral("data:text/html,hi") << s + QStringLiteral("data%3Atext%2Fhtml%2Chi");
    QTest::addRow("file stays") << QStringLiteral("file:///tmp/a.html") << QStringLiteral("file:///tmp/a.html");
    QTest::addRow("http stays") << QStringLiteral("http://127.0.0.1:8080/page") << QStringLiteral("http://127.0.0.1:8080/page");
    QTest::addRow("https without host searches") << QStringLiteral("https://") << s + QStringLiteral("https%3A%2F%2F");
    // The scheme is swapped, while host and path are kept.
    QTest::addRow("intent becomes https") << QStringLiteral("intent://example.com/x") << QStringLiteral("https://example.com/x");
    QTest::addRow("bare domain") << QStringLiteral("example.com") << QStringLiteral("https://example.com");
    // Path, query and fragment pass through unchanged; only the scheme is put in front.
    QTest::addRow("domain with path") << QStringLiteral("a.example.co.uk/p?q=1#f") << QStringLiteral("https://a.example.co.uk/p?q=1#f");
    QTest::addRow("two words search") << QStringLiteral("cute cats") << s + QStringLiteral("cute%20cats");
    QTest::addRow("one word search") << QStringLiteral("weather") << s + QStringLiteral("weather");
    // Hosts on this machine or a private network get http, since they seldom have a certificate;
    // public hosts get https. A scheme the user typed is kept, as the http row above shows.
    QTest::addRow("loopback with port over http") << QStringLiteral("127.0.0.1:8000/path") << QStringLiteral("http://127.0.0.1:8000/path");
    QTest::addRow("localhost with port over http") << QStringLiteral("localhost:8000/path") << QStringLiteral("http://localhost:8000/path");
    QTest::addRow("localhost alone") << QStringLiteral("localhost") << QStringLiteral("http://localhost");
    QTest::addRow("private network over http") << QStringLiteral("192.168.1.20/admin") << QStringLiteral("http://192.168.1.20/admin");
    QTest::addRow("172.16/12 is private") << QStringLiteral("172.31.0.1") << QStringLiteral("http://172.31.0.1");
    QTest::addRow("172.32 is public") << QStringLiteral("172.32.0.1") << QStringLiteral("https://172.32.0.1");
    QTest::addRow("public address over https") << QStringLiteral("8.8.8.8") << QStringLiteral("https://8.8.8.8");
    QTest::addRow("ipv6 loopback") << QStringLiteral("[::1]:8080/x") << QStringLiteral("http://[::1]:8080/x");
    QTest::addRow("dot-local host") << QStringLiteral("printer.local") << QStringLiteral("http://printer.local");
    // A number after the colon makes the label a host with a port. "note:later" below has the same
    // shape but no number, so it is searched for.
    QTest::addRow("intranet host with port") << QStringLiteral("nas:5000") << QStringLiteral("http://nas:5000");
    QTest::addRow("domain with port over https") << QStringLiteral("example.com:8443/x") << QStringLiteral("https://example.com:8443/x");
    QTest::addRow("scheme-like word searches") << QStringLiteral("note:later") << s + QStringLiteral("note%3Alater");
    // Ports end at 65535, so 70000 can't be one and the whole text becomes a query, even though
    // localhost is a valid host.
    QTest::addRow("port out of range searches") << QStringLiteral("localhost:70000") << s + QStringLiteral("localhost%3A70000");
    QTest::addRow("a number searches") << QStringLiteral("1.5") << s + QStringLiteral("1.5");
    // An octet goes up to 255. With 300 the text is no IPv4 address, and it must not be taken for
    // a domain name made of digits either.
    QTest::addRow("octet out of range searches") << QStringLiteral("300.1.1.1") << s + QStringLiteral("300.1.1.1");
    QTest::addRow("label starting with hyphen searches") << QStringLiteral("-a.com") << s + QStringLiteral("-a.com");
    QTest::addRow("double dot searches") << QStringLiteral("a..com") << s + QStringLiteral("a..com");
    // Characters are escaped as UTF-8 bytes, so "é" gives %C3%A9 and "ü" gives %C3%BC. The space
    // becomes %20, not "+".
    QTest::addRow("unicode query") << QStringLiteral("café ü") << s + QStringLiteral("caf%C3%A9%20%C3%BC");
}

void UrlRulesTest::toNavigableUrl()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The first string is the search prefix, to which the escaped text is appended; the second is
    // the home page. They match the two constants in the table, so a change to one needs a change
    // to the other.
    const SearchEngineRef engine{QStringLiteral("https://search.test/?q="), QStringLiteral("https://search.test/")};
    QCOMPARE(UrlRules::toNavigableUrl(text, engine), expected);
}

// Unlike toNavigableUrl, this rule takes no search engine and has no search to fall back on:
// "odd_name" is not a valid host name, yet it still gets https in front.
void UrlRulesTest::normaliseTypedAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::addRow("bare") << QStringLiteral(" example.com ") << QStringLiteral("https://example.com");
    // The whole fragment goes, including the "#", so the result equals the address of the page
    // itself.
    QTest::addRow("vignette") << QStringLiteral("https://a.com/x#google_vignette") << QStringLiteral("https://a.com/x");
    QTest::addRow("sign-out fragment") << QStringLiteral("a.com#google_sigout") << QStringLiteral("https://a.com");
    QTest::addRow("file") << QStringLiteral("file:///x.html") << QStringLiteral("file:///x.html");
    QTest::addRow("about") << QStringLiteral("about:blank") << QStringLiteral("about:blank");
    QTest::addRow("loopback over http") << QStringLiteral("127.0.0.1:8000/path") << QStringLiteral("http://127.0.0.1:8000/path");
    QTest::addRow("not an address stays https") << QStringLiteral("odd_name") << QStringLiteral("https://odd_name");
}

void UrlRulesTest::normaliseTypedAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(UrlRules::normaliseTypedAddress(address), expected);
}

// The header belongs to web loads. A file address gets an empty map rather than a header with an
// empty value.
void UrlRulesTest::languageHeaders()
{
    const auto h = UrlRules::languageHeadersForLoad(QStringLiteral("https://a.com/"), QStringLiteral("de-DE,de;q=0.9"));
    QCOMPARE(h.value(QByteArrayLiteral("Accept-Language")), QByteArrayLiteral("de-DE,de;q=0.9"));
    QVERIFY(UrlRules::languageHeadersForLoad(QStringLiteral("file:///a"), QStringLiteral("de")).isEmpty());
}

// The ampersand has to be escaped before the other characters, or in a single pass. Escaped last,
// it would turn "&lt;" into "&amp;lt;".
void UrlRulesTest::escapeHtml()
{
    QCOMPARE(UrlRules::escapeHtml(QStringLiteral("<a href=\"x\">'&")),
             QStringLiteral("&lt;a href=&quot;x&quot;&gt;&#39;&amp;"));
}

// Two addresses share a site when scheme and registrable domain agree. That domain is the public
// suffix plus one label: "co.uk" is a suffix, so a.b.example.co.uk gives example.co.uk.
void UrlRulesTest::sites_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("domainOfA");
    QTest::addColumn<bool>("sameSite");
    QTest::addRow("subdomains of one site") << "https://a.b.example.co.uk/x"
                                            << "https://example.co.uk/"
                                            << "example.co.uk" << true;
    // The suffix list also holds hosting domains such as github.io, so each user's subdomain is a
    // site of its own. Comparing the last two labels would wrongly join alice and bob.
    QTest::addRow("a public suffix parts sites") << "https://alice.github.io/"
                                                 << "https://bob.github.io/"
                                                 << "alice.github.io" << false;
    // Both hosts give example.com, so the scheme alone makes the result false.
    QTest::addRow("scheme parts sites") << "http://www.example.com/"
                                        << "https://example.com/"
                                        << "example.com" << false;
    // An IP address has no suffix to strip and stands whole as its own domain.
    QTest::addRow("ports do not") << "http://127.0.0.1:1/"
                                  << "http://127.0.0.1:2/"
                                  << "127.0.0.1" << true;
    QTest::addRow("loopback names differ") << "http://localhost:1/"
                                           << "http://127.0.0.1:1/"
                                           << "localhost" << false;
    QTest::addRow("a look-alike is another site") << "https://pwww.aypal.com/"
                                                  << "https://www.paypal.com/"
                                                  << "aypal.com" << false;
}

void UrlRulesTest::sites()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, domainOfA);
    QFETCH(bool, sameSite);
    QCOMPARE(UrlRules::registrableDomain(QUrl(a).host()), domainOfA);
    QCOMPARE(UrlRules::isSameSite(QUrl(a), QUrl(b)), sameSite);
}

// A page can be sensitive through its host, through the list of sites passed in, or through its
// path. The shop.example rows isolate the path, as the same host gives both true and false.
void UrlRulesTest::oauthSensitive_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("sensitive");
    QTest::addRow("identity provider") << "https://accounts.google.com/o/oauth2/v2/auth" << true;
    QTest::addRow("challenge page") << "https://shop.example/cdn-cgi/challenge-platform/h/b" << true;
    QTest::addRow("sign-in path") << "https://shop.example/login?next=/" << true;
    // A leading language segment is skipped, so "/en-us/signin" is judged like "/signin".
    QTest::addRow("localised sign-in path") << "https://shop.example/en-us/signin" << true;
    QTest::addRow("oauth authorize") << "https://shop.example/oauth2/authorize?client_id=1" << true;
    QTest::addRow("listed site subdomain") << "https://www.paypal.com/checkout" << true;
    // Segments are compared whole: "login-tips" is not "login".
    QTest::addRow("ordinary page") << "https://shop.example/products/login-tips" << false;
    // A listed site covers its subdomains, but the match must begin at a dot. A plain "ends with"
    // test would accept notpaypal.com.
    QTest::addRow("look-alike host") << "https://notpaypal.com/" << false;
    QTest::addRow("not the web") << "file:///tmp/login" << false;
}

void UrlRulesTest::oauthSensitive()
{
    QFETCH(QString, url);
    QFETCH(bool, sensitive);
    QCOMPARE(UrlRules::isOAuthSensitiveUrl(QUrl(url), UrlRules::defaultOAuthSensitiveSites()), sensitive);
}

// The opener in every row is app.example.com. A pop-up counts as done once it is off the provider
// and either back on the opener's site or carrying an answer in its query or fragment.
void UrlRulesTest::signInCompletion_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("provider");
    QTest::addColumn<bool>("done");
    QTest::addRow("the provider's page") << "https://accounts.google.com/o/oauth2/auth?client_id=1" << true << false;
    QTest::addRow("a provider by its host") << "https://login.example.org/authorize" << true << false;
    QTest::addRow("back on the opener's site") << "https://www.example.com/auth/done" << false << true;
    QTest::addRow("an answer in the query") << "https://relay.other.test/cb?state=x&code=abc" << false << true;
    QTest::addRow("an answer in the fragment") << "https://relay.other.test/cb#access_token=t" << false << true;
    // Parameter names are compared whole, so "codex" is not taken for "code", and the pop-up stays
    // open on this intermediate page.
    QTest::addRow("a page on the way") << "https://consent.other.test/choose?codex=1" << false << false;
    QTest::addRow("not the web") << "javascript:alert(1)" << false << false;
}

void UrlRulesTest::signInCompletion()
{
    QFETCH(QString, url);
    QFETCH(bool, provider);
    QFETCH(bool, done);
    QCOMPARE(UrlRules::isIdentityProviderUrl(QUrl(url)), provider);
    QCOMPARE(UrlRules::isLikelySignInCompletion(QUrl(url), QUrl(QStringLiteral("https://app.example.com/login"))), done);
}

void UrlRulesTest::providerEntries_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("defaults");
    QTest::addColumn<bool>("own");
    // own: a list of the three entry forms, in the letter case a user might type them.
    QTest::addRow("google by host") << "https://accounts.google.com/o/oauth2/auth" << true << false;
    // The version segment is skipped, so "/v18.0/dialog/oauth" matches an entry for
    // "/dialog/oauth" and keeps matching when the version changes.
    QTest::addRow("a dialog in a versioned path") << "https://www.facebook.com/v18.0/dialog/oauth?x=1" << true << false;
    QTest::addRow("the social site elsewhere") << "https://www.facebook.com/someone" << false << false;
    QTest::addRow("github sign-in") << "https://github.com/login/oauth/authorize" << true << false;
    QTest::addRow("github repository") << "https://github.com/acme/widgets" << false << false;
    QTest::addRow("segments only whole") << "https://github.com/loginx" << false << false;
    QTest::addRow("x oauth2") << "https://x.com/i/oauth2/authorize" << true << false;
    QTest::addRow("a first label") << "https://auth.example.org/" << true << false;
    // The label must have a real name after it; "auth." followed by nothing is not enough.
    QTest::addRow("a label alone is no host") << "https://auth./" << false << false;
    QTest::addRow("own host") << "https://SSO.Corp.Test/start" << false << true;
    // A host entry must match to the end of the host. Matching only its beginning would let
    // evil.test pass as the user's own provider.
    QTest::addRow("own host's neighbour") << "https://sso.corp.test.evil.test/" << false << false;
    // Matches "Social.test/dialog/sign/" from the list: "v2" is skipped, letter case is ignored,
    // and so is the entry's closing slash.
    QTest::addRow("own dialog") << "https://social.test/v2/Dialog/Sign" << false << true;
    // The path stops after the entry's first segment, and a partial match is not enough.
    QTest::addRow("own site elsewhere") << "https://social.test/dialog" << false << false;
    QTest::addRow("own label") << "https://id.shop.test/" << false << true;
    QTest::addRow("not the web") << "ftp://sso.corp.test/" << false << false;
}

void UrlRulesTest::providerEntries()
{
    QFETCH(QString, url);
    QFETCH(bool, defaults);
    QFETCH(bool, own);
    QCOMPARE(UrlRules::isIdentityProviderUrl(QUrl(url)), defaults);
    // These are a bare host, a host with a path, and a first label followed by ".*". Stray blanks
    // and capitals must be tolerated. A list passed in replaces the defaults, which is why the
    // Google row expects false for own.
    const QStringList list{QStringLiteral(" sso.corp.test "), QStringLiteral("Social.test/dialog/sign/"), QStringLiteral("ID.*"),
                           QString()};
    QCOMPARE(UrlRules::isIdentityProviderUrl(QUrl(url), list), own);
    // The same list decides what counts as a sign-in page and when a pop-up left the provider.
    if (own) {
        // The list of sensitive sites is empty here, so it can't be what makes the result true.
        QVERIFY(UrlRules::isOAuthSensitiveUrl(QUrl(url), {}, list));
        // An answer in the query would normally end the sign-in, but not while the page is still
        // the provider's. Own rows must have no query of their own: after "?x=1" the added text
        // would become part of x, and this check would no longer see a code.
        QVERIFY(!UrlRules::isLikelySignInCompletion(QUrl(url + QStringLiteral("?code=1")), QUrl(), list));
    }
}

// The hint is added to Google's address when the e-mail is usable and no hint is present. In the
// remaining cases the address must come back unchanged.
void UrlRulesTest::loginHint_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("expected");
    const QString google = QStringLiteral("https://accounts.google.com/o/oauth2/auth");
    // The "+" has to become %2B, because a server that decodes the query as form data would read a
    // bare "+" as a space and look for the wrong account.
    QTest::addRow("appended to the query") << google + QStringLiteral("?client_id=1") << "me+x@example.com"
                                           << google + QStringLiteral("?client_id=1&login_hint=me%2Bx%40example.com");
    QTest::addRow("the first query item") << google << "me@example.com" << google + QStringLiteral("?login_hint=me%40example.com");
    QTest::addRow("an account is already named") << google + QStringLiteral("?login_hint=other%40example.com") << "me@example.com"
                                                 << google + QStringLiteral("?login_hint=other%40example.com");
    QTest::addRow("no e-mail") << google + QStringLiteral("?a=1") << "" << google + QStringLiteral("?a=1");
    QTest::addRow("not an e-mail") << google + QStringLiteral("?a=1") << "me" << google + QStringLiteral("?a=1");
    // login.example.org counts as a provider in the sign-in rows, yet it gets no hint, so the
    // e-mail isn't handed to every provider.
    QTest::addRow("another provider") << "https://login.example.org/?a=1"
                                      << "me@example.com"
                                      << "https://login.example.org/?a=1";
}

void UrlRulesTest::loginHint()
{
    QFETCH(QString, url);
    QFETCH(QString, email);
    QFETCH(QString, expected);
    // Comparing the fully encoded form keeps the difference between "+" and %2B visible.
    QCOMPARE(UrlRules::sanitizeOAuthUrlForPrivacy(QUrl(url), email).toString(QUrl::FullyEncoded), expected);
}

void UrlRulesTest::profileHeaders()
{
    const QString engine = QStringLiteral(
        "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) QtWebEngine/6.4.2 Chrome/102.0.5005.177 Safari/537.36");
    // The QtWebEngine token is removed and the rest kept. The Chrome version comes from the
    // engine's own string, so it follows an engine update without a change here.
    QCOMPARE(WebProfiles::userAgentFor(false, engine),
             QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/102.0.5005.177 Safari/537.36"));
    // With true, the platform in the first parentheses is replaced as well; the versions still
    // come from the engine.
    QCOMPARE(WebProfiles::userAgentFor(true, engine),
             QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/102.0.5005.177 Safari/537.36"));
    // The country is put in capitals, then the plain language and English follow with falling
    // weights. Without a country there is no 0.9 entry, and for English the closing "en" is not
    // repeated.
    QCOMPARE(WebProfiles::acceptLanguageFor(QStringLiteral("de"), QStringLiteral("at")), QStringLiteral("de-AT,de;q=0.9,en;q=0.8"));
    QCOMPARE(WebProfiles::acceptLanguageFor(QStringLiteral("pt"), {}), QStringLiteral("pt,en;q=0.8"));
    QCOMPARE(WebProfiles::acceptLanguageFor(QStringLiteral("en"), QStringLiteral("GB")), QStringLiteral("en-GB,en;q=0.9"));
}

void UrlRulesTest::scannerPages_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("page");
    QTest::addColumn<bool>("origin");
    QTest::addRow("the scanner page") << QStringLiteral("https://corvane.local/qr-scanner") << true << true;
    QTest::addRow("empty") << QString() << false << false;
    // An origin is compared as the engine reports it, in lower case.
    QTest::addRow("prefix in capitals") << QStringLiteral("HTTPS://CORVANE.LOCAL/qr-scanner") << false << true;
    // The prefix must not match a host that merely begins with corvane.local, or a foreign site
    // would count as the scanner page.
    QTest::addRow("a longer host") << QStringLiteral("https://corvane.local.example.com/qr-scanner") << false << false;
    QTest::addRow("plain http") << QStringLiteral("http://corvane.local/qr-scanner") << false << false;
    QTest::addRow("another port") << QStringLiteral("https://corvane.local:8443/qr-scanner") << false << false;
}

// The scanner's pseudo-origin: a case-sensitive prefix of addresses, an exact origin of requests.
void UrlRulesTest::scannerPages()
{
    QFETCH(QString, url);
    QFETCH(bool, page);
    QFETCH(bool, origin);
    QCOMPARE(UrlRules::isInternalScannerUrl(url), page);
    // Cutting the path leaves scheme, host and port, the form of an origin. QUrl also lowers the
    // case of scheme and host, so the row in capitals matches here but fails the string check
    // above.
    QCOMPARE(UrlRules::isInternalScannerOrigin(QUrl(url).adjusted(QUrl::RemovePath)), origin);
}

// The link must be exactly one address with a literal "@" and a dot in its domain. Anything more,
// such as a query, a fragment or a second address, makes it false.
void UrlRulesTest::scannerMailLinks_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("mail");
    QTest::addRow("an address") << QStringLiteral("mailto:ann@example.org") << true;
    QTest::addRow("plus, dots and a dash") << QStringLiteral("mailto:ann.lee+qr@mail-1.example.co") << true;
    // What a page could add to fill in a mail of its own.
    QTest::addRow("with a subject") << QStringLiteral("mailto:ann@example.org?subject=hi&body=x") << false;
    QTest::addRow("two addresses") << QStringLiteral("mailto:ann@example.org,bob@example.org") << false;
    QTest::addRow("encoded") << QStringLiteral("mailto:ann%40example.org") << false;
    QTest::addRow("with a fragment") << QStringLiteral("mailto:ann@example.org#x") << false;
    QTest::addRow("no domain") << QStringLiteral("mailto:ann@localhost") << false;
    // After "//" the text is parsed as user and host instead of a path, so there is no address
    // where a mail link keeps it.
    QTest::addRow("mailto authority") << QStringLiteral("mailto://ann@example.org") << false;
    // QUrl lowers the scheme while parsing, so capitals make no difference here, unlike in the
    // scanner page's own address.
    QTest::addRow("capital scheme") << QStringLiteral("MAILTO:ann@example.org") << true;
    QTest::addRow("another program") << QStringLiteral("tel:ann@example.org") << false;
    QTest::addRow("a web link") << QStringLiteral("https://ann@example.org") << false;
}

// Only a bare e-mail address leaves the scanner page for the mail program.
void UrlRulesTest::scannerMailLinks()
{
    QFETCH(QString, url);
    QFETCH(bool, mail);
    QCOMPARE(UrlRules::isScannerMailLink(QUrl(url)), mail);
}

// Runs under QCoreApplication, so no display is needed, and the rules tested here must not come to
// depend on a GUI application. The .moc include has to stay below the class, because a Q_OBJECT
// class declared in a .cpp file gets its meta-object code from there.
QTEST_GUILESS_MAIN(UrlRulesTest)
#include "urlrulestest.moc"
