/*
 * Pins down when a stored cookie goes along with a request, by host, path, scheme, expiry and
 * SameSite, and how a CookieMirror puts the chosen ones into a header. The matching table is run
 * straight against CookieMatch::matchesUrl, while the ordering and SameSite cases go through a
 * mirror. QtTest calls a test once for each row of its _data function, and the columns are fetched
 * by name, so names and types must agree on both sides.
 */
#include "webview/cookiemirror.h"

#include <QTest>

using namespace corvane::webview;

namespace {
// The value is "v" unless a case changes it, which is what the expected headers show.
QNetworkCookie cookie(const char *name, const char *domain, const char *path = "/", bool secure = false)
{
    QNetworkCookie c(name, "v");
    // Read as UTF-8 because one row passes a domain with a non-ASCII letter; as Latin-1 its two
    // bytes would become two wrong characters.
    c.setDomain(QString::fromUtf8(domain));
    c.setPath(QString::fromLatin1(path));
    c.setSecure(secure);
    return c;
}
} // namespace

class CookieMirrorTest : public QObject {
    Q_OBJECT
private slots:
    void matching_data();
    void matching();
    void headerOrderAndReplacement();
    void sameSiteDecidesForAnotherSite_data();
    void sameSiteDecidesForAnotherSite();
};

// A domain with a leading dot stands for a cookie that also goes to subdomains, one without it for
// a host-only cookie. Each row's last value says whether the cookie is sent.
void CookieMirrorTest::matching_data()
{
    QTest::addColumn<QNetworkCookie>("cookie");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("sent");
    QTest::addRow("host-only exact") << cookie("a", "example.com") << "https://example.com/" << true;
    QTest::addRow("host-only not to subdomain") << cookie("a", "example.com") << "https://www.example.com/" << false;
    QTest::addRow("domain cookie to subdomain") << cookie("a", ".example.com") << "https://m.www.example.com/" << true;
    QTest::addRow("domain cookie to itself") << cookie("a", ".example.com") << "https://example.com/" << true;
    // "badexample.com" ends in "example.com", but not at a label boundary.
    QTest::addRow("no suffix without dot") << cookie("a", ".example.com") << "https://badexample.com/" << false;
    QTest::addRow("not to parent") << cookie("a", ".www.example.com") << "https://example.com/" << false;
    QTest::addRow("not to sibling") << cookie("a", "a.example.com") << "https://b.example.com/" << false;
    QTest::addRow("host case folded") << cookie("a", ".Example.COM") << "https://WWW.example.com/" << true;
    QTest::addRow("secure over https") << cookie("a", "example.com", "/", true) << "https://example.com/" << true;
    QTest::addRow("secure not over http") << cookie("a", "example.com", "/", true) << "http://example.com/" << false;
    QTest::addRow("path prefix at slash") << cookie("a", "example.com", "/docs") << "https://example.com/docs/x" << true;
    QTest::addRow("path exact") << cookie("a", "example.com", "/docs") << "https://example.com/docs" << true;
    // "/docs" is a textual prefix of "/docsearch", but the next character is "e" and not a slash,
    // so the path does not match. In "/docs/x" it is a slash.
    QTest::addRow("path not a word prefix") << cookie("a", "example.com", "/docs") << "https://example.com/docsearch" << false;
    QTest::addRow("path with trailing slash") << cookie("a", "example.com", "/docs/") << "https://example.com/docs/a" << true;
    QTest::addRow("path above not sent") << cookie("a", "example.com", "/docs") << "https://example.com/" << false;
    QTest::addRow("ip host-only") << cookie("a", "127.0.0.1") << "http://127.0.0.1:8080/" << true;
    QTest::addRow("domain cookie not to ip suffix") << cookie("a", ".0.0.1") << "http://127.0.0.1/" << false;
    QTest::addRow("no widening to parent labels") << cookie("a", "example.com") << "https://video.example.com/" << false;
    // Hosts compared in their ASCII form, however the address or the stored domain spells them.
    QTest::addRow("idn stored in a-labels, url in unicode") << cookie("a", "xn--bcher-kva.de") << QStringLiteral("http://b\u00fccher.de/") << true;
    QTest::addRow("idn stored in a-labels, url in a-labels") << cookie("a", "xn--bcher-kva.de") << QStringLiteral("http://xn--bcher-kva.de/") << true;
    // The literal is split after \xbc because a hex escape takes in every hex digit that follows,
    // and the "c" of "cher" is one.
    QTest::addRow("idn stored in unicode") << cookie("a", "b\xc3\xbc"
                                                          "cher.de")
                                           << QStringLiteral("http://xn--bcher-kva.de/") << true;
    QTest::addRow("idn domain cookie to www") << cookie("a", ".xn--bcher-kva.de") << QStringLiteral("http://www.b\u00fccher.de/") << true;
    QTest::addRow("idn is not its ascii look-alike") << cookie("a", "xn--bcher-kva.de") << QStringLiteral("http://bucher.de/") << false;
    QTest::addRow("ipv6 bracketed, with a port") << cookie("a", "[::1]") << QStringLiteral("http://[::1]:8123/") << true;
    // The long and the short spelling name the same address, so the comparison cannot be made on
    // the text as typed.
    QTest::addRow("ipv6 written long") << cookie("a", "[::1]") << QStringLiteral("http://[0:0:0:0:0:0:0:1]/") << true;
    QTest::addRow("ipv6 stored without brackets") << cookie("a", "::1") << QStringLiteral("http://[::1]/") << true;
    QTest::addRow("ipv6 another address") << cookie("a", "[::1]") << QStringLiteral("http://[::2]/") << false;
    // Built apart from the row because the expiry needs a setter. The other cookies have no expiry
    // date, which makes them session cookies that time does not rule out.
    QNetworkCookie expired = cookie("a", "example.com");
    expired.setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(-60));
    QTest::addRow("expired") << expired << "https://example.com/" << false;
}

void CookieMirrorTest::matching()
{
    // This local hides the helper function of the same name for the rest of the test.
    QFETCH(QNetworkCookie, cookie);
    QFETCH(QString, url);
    QFETCH(bool, sent);
    QCOMPARE(CookieMatch::matchesUrl(cookie, QUrl(url), QDateTime::currentDateTimeUtc()), sent);
}

void CookieMirrorTest::headerOrderAndReplacement()
{
    CookieMirror mirror;
    mirror.insert(cookie("root", ".example.com"));
    mirror.insert(cookie("deep", "www.example.com", "/a/b"));
    mirror.insert(cookie("mid", "www.example.com", "/a"));
    // Same name, domain and path as the first cookie, so inserting it replaces that one's value
    // and the count stays at 3.
    QNetworkCookie replaced = cookie("root", ".example.com");
    replaced.setValue("new");
    mirror.insert(replaced);
    QCOMPARE(mirror.all().size(), 3);
    // Longer paths come first: "/a/b", then "/a", then "/". The cookies went in as root, deep,
    // mid, so insertion order would give a different header.
    QCOMPARE(mirror.cookieHeaderForUrl(QUrl(QStringLiteral("https://www.example.com/a/b/c"))),
             QStringLiteral("deep=v; mid=v; root=new"));
    // Removal works with a newly built cookie that equals the stored one; no handle from the
    // insert is needed.
    mirror.remove(cookie("mid", "www.example.com", "/a"));
    QCOMPARE(mirror.cookieHeaderForUrl(QUrl(QStringLiteral("https://www.example.com/a/b/c"))),
             QStringLiteral("deep=v; root=new"));
    QCOMPARE(mirror.cookieHeaderForUrl(QUrl(QStringLiteral("https://other.example/"))), QString());
}

void CookieMirrorTest::sameSiteDecidesForAnotherSite_data()
{
    // Held as an int and cast back to the enum in the test.
    QTest::addColumn<int>("policy"); // QNetworkCookie::SameSite
    QTest::addColumn<QString>("initiator");
    QTest::addColumn<bool>("sent");
    using S = QNetworkCookie::SameSite;
    // Another host than the target cdn.media.test, but under the same media.test domain and with
    // the same scheme, so it counts as the same site.
    const QString sameSite = QStringLiteral("https://www.media.test/watch");
    const QString otherSite = QStringLiteral("https://evil.test/");
    QTest::addRow("strict, same site") << int(S::Strict) << sameSite << true;
    QTest::addRow("strict, another site") << int(S::Strict) << otherSite << false;
    QTest::addRow("lax, another site") << int(S::Lax) << otherSite << false;
    QTest::addRow("unknown counts as lax") << int(S::Default) << otherSite << false;
    QTest::addRow("none goes anywhere") << int(S::None) << otherSite << true;
    // The host is the target's own; only http against https makes it another site, and that is
    // enough to hold back a Lax cookie.
    QTest::addRow("another scheme is another site") << int(S::Lax) << QStringLiteral("http://cdn.media.test/") << false;
    // The empty text becomes an empty QUrl. SameSite is then not applied, and even a Strict cookie
    // goes by host, path and scheme alone.
    QTest::addRow("no initiator: the address alone") << int(S::Strict) << QString() << true;
}

void CookieMirrorTest::sameSiteDecidesForAnotherSite()
{
    QFETCH(int, policy);
    QFETCH(QString, initiator);
    QFETCH(bool, sent);
    CookieMirror mirror;
    // The cookie is Secure and the target is https, and its domain and path match too, so SameSite
    // alone decides whether the header is "sid=v" or empty.
    QNetworkCookie c = cookie("sid", ".media.test", "/", true);
    c.setSameSitePolicy(QNetworkCookie::SameSite(policy));
    mirror.insert(c);
    const QUrl target(QStringLiteral("https://cdn.media.test/clip.mp4"));
    QCOMPARE(mirror.cookieHeaderForUrl(target, QUrl(initiator)), sent ? QStringLiteral("sid=v") : QString());
    // The cookie is kept whole, its SameSite with it.
    QCOMPARE(int(mirror.all().first().sameSitePolicy()), policy);
}

QTEST_GUILESS_MAIN(CookieMirrorTest)
#include "cookiemirrortest.moc"
