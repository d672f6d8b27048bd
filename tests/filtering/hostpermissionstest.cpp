// The strict reading of an extension's host grants: exact hosts (no "www." or "m." taken off),
// "*." for a domain and its subdomains, schemes, ports, paths; a cookie domain by host alone.
#include "filtering/hostpermissions.h"
#include "filtering/userscript.h"
#include "filtering/userscriptservice.h"

#include <QTest>
#include <QUrl>

using namespace corvane;
using namespace Qt::StringLiterals;
using filtering::HostPermissions;

// Checks host grants through two tables and one test built from a script entry. Qt Test runs each
// _data slot first, then the slot of the same name once per row, which fetches its columns by
// name. Address rows are put to both the static check and an object holding that single pattern,
// so the two must agree. Host rows go through grantsHost with the scheme fixed to https. The class
// has no fields, so no row depends on an earlier one.
class HostPermissionsTest : public QObject {
    Q_OBJECT
private slots:
    void grants_data();
    void grants();
    void grantsHost_data();
    void grantsHost();
    void entryGrantsIncludeVersionTwoHosts();
};

void HostPermissionsTest::grants_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("granted");
    QTest::addRow("the host itself") << u"https://www.example.com/*"_s << u"https://www.example.com/a"_s << true;
    // The last test puts this same pair to matchChrome, which accepts it.
    QTest::addRow("www grant is not the mobile site") << u"https://www.example.com/*"_s << u"https://m.example.com/"_s << false;
    QTest::addRow("www grant is not the bare domain") << u"https://www.example.com/*"_s << u"https://example.com/"_s << false;
    QTest::addRow("bare grant is not www") << u"https://example.com/*"_s << u"https://www.example.com/"_s << false;
    QTest::addRow("letter case of the host") << u"https://WWW.Example.com/*"_s << u"https://www.example.COM/"_s << true;
    QTest::addRow("star-dot: the domain") << u"*://*.allowed.test/*"_s << u"https://allowed.test/"_s << true;
    QTest::addRow("star-dot: a subdomain") << u"*://*.allowed.test/*"_s << u"http://a.b.allowed.test/x"_s << true;
    // The text "notallowed.test" ends in "allowed.test", so a plain suffix comparison would grant
    // it. The match has to begin at a dot or at the start of the host.
    QTest::addRow("star-dot: not a look-alike") << u"*://*.allowed.test/*"_s << u"https://notallowed.test/"_s << false;
    QTest::addRow("star-dot: not a longer domain") << u"*://*.allowed.test/*"_s << u"https://allowed.test.evil/"_s << false;
    // A star as scheme stands for http and https, as the rows above show, and not for every
    // scheme.
    QTest::addRow("star scheme: not ftp") << u"*://a.test/*"_s << u"ftp://a.test/"_s << false;
    QTest::addRow("scheme is exact") << u"https://a.test/*"_s << u"http://a.test/"_s << false;
    QTest::addRow("no port: any port") << u"http://localhost/*"_s << u"http://localhost:8123/r"_s << true;
    QTest::addRow("no port: only that host") << u"http://localhost/*"_s << u"http://127.0.0.1:8123/secret"_s << false;
    QTest::addRow("a port: that one") << u"http://127.0.0.1:8123/*"_s << u"http://127.0.0.1:8123/"_s << true;
    QTest::addRow("a port: not another") << u"http://127.0.0.1:8123/*"_s << u"http://127.0.0.1:9000/"_s << false;
    // QUrl reports port -1 when the address names none, so 443 has to be filled in from https
    // before the ports are compared.
    QTest::addRow("a port: the scheme's default") << u"https://a.test:443/*"_s << u"https://a.test/"_s << true;
    QTest::addRow("path glob") << u"https://a.test/api/*"_s << u"https://a.test/api/v1?q=1"_s << true;
    QTest::addRow("path glob: other paths") << u"https://a.test/api/*"_s << u"https://a.test/admin"_s << false;
    QTest::addRow("any host") << u"*://*/*"_s << u"https://bank.test/"_s << true;
    QTest::addRow("all urls") << u"<all_urls>"_s << u"http://x.test/"_s << true;
    QTest::addRow("all urls: not another scheme") << u"<all_urls>"_s << u"chrome://settings/"_s << false;
    // A star counts as the whole host or as a leading "*." label. A malformed pattern grants
    // nothing.
    QTest::addRow("a star inside a host is no pattern") << u"https://www.*.com/*"_s << u"https://www.a.com/"_s << false;
    QTest::addRow("a bare word is no pattern") << u"example.com"_s << u"https://example.com/"_s << false;
    // A URL parser would read b.test as the host here; the pattern is refused whole instead.
    QTest::addRow("user info is no pattern") << u"https://a.test@b.test/*"_s << u"https://b.test/"_s << false;
    QTest::addRow("trailing dot of a host") << u"https://a.test/*"_s << u"https://a.test./"_s << true;
    QTest::addRow("international grant, address in ASCII") << u"https://bücher.de/*"_s << u"https://xn--bcher-kva.de/"_s << true;
    QTest::addRow("international grant, address in Unicode") << u"https://Bücher.de/*"_s << u"https://bücher.de./"_s << true;
    // Three spellings meet in one pattern: upper-case ASCII form, a trailing dot and star-dot.
    // Both sides need one common form before the subdomain check.
    QTest::addRow("ASCII grant, address in Unicode") << u"https://*.XN--BCHER-KVA.de./*"_s << u"https://shop.bücher.de/"_s << true;
    QTest::addRow("international grant, unaccented address") << u"https://bücher.de/*"_s << u"https://bucher.de/"_s << false;
}

void HostPermissionsTest::grants()
{
    QFETCH(QString, pattern);
    QFETCH(QString, url);
    QFETCH(bool, granted);
    QCOMPARE(HostPermissions::patternGrants(pattern, QUrl(url)), granted);
    // QCOMPARE leaves the function on failure, so this runs only once the static check gave the
    // expected answer. A failure here points to how the object handles its list.
    QCOMPARE(HostPermissions({pattern}).grants(QUrl(url)), granted);
}

void HostPermissionsTest::grantsHost_data()
{
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("granted");
    QTest::addRow("star-dot covers its domain") << QStringList{u"https://*.allowed.test/*"_s} << u"allowed.test"_s << true;
    QTest::addRow("star-dot covers a subdomain") << QStringList{u"https://*.allowed.test/*"_s} << u"www.allowed.test"_s << true;
    QTest::addRow("not another site") << QStringList{u"https://*.allowed.test/*"_s} << u"bank.test"_s << false;
    QTest::addRow("not the top-level name") << QStringList{u"https://*.allowed.test/*"_s} << u"test"_s << false;
    QTest::addRow("one host does not cover its parent") << QStringList{u"https://www.allowed.test/*"_s} << u"allowed.test"_s << false;
    QTest::addRow("a path does not narrow a host") << QStringList{u"https://a.test/only/*"_s} << u"a.test"_s << true;
    QTest::addRow("other scheme") << QStringList{u"http://a.test/*"_s} << u"a.test"_s << false;
    QTest::addRow("all urls") << QStringList{u"<all_urls>"_s} << u"bank.test"_s << true;
    // The host arrives as plain text that no QUrl has normalised, so letter case, trailing dot and
    // Unicode form are all left to grantsHost.
    QTest::addRow("international host, ASCII grant") << QStringList{u"https://*.xn--bcher-kva.de/*"_s} << u"Shop.Bücher.de."_s << true;
    QTest::addRow("ASCII host, international grant") << QStringList{u"https://bücher.de/*"_s} << u"xn--bcher-kva.de"_s << true;
}

void HostPermissionsTest::grantsHost()
{
    QFETCH(QStringList, patterns);
    QFETCH(QString, host);
    QFETCH(bool, granted);
    QCOMPARE(HostPermissions(patterns).grantsHost(u"https"_s, host), granted);
}

void HostPermissionsTest::entryGrantsIncludeVersionTwoHosts()
{
    filtering::UserScript entry{.id = u"crx_x_0"_s, .name = u"E"_s, .content = u"1;"_s};
    entry.hostPermissions = {u"https://a.test/*"_s};
    // Manifest version two lists hosts among the API permissions. The b.test pattern must be
    // picked up from there, with "tabs" beside it.
    entry.declaredPermissions = {u"tabs"_s, u"https://b.test/*"_s};
    const HostPermissions grants = HostPermissions::of(entry);
    QVERIFY(grants.grants(QUrl(u"https://a.test/"_s)));
    QVERIFY(grants.grants(QUrl(u"https://b.test/"_s)));
    QVERIFY(!grants.grants(QUrl(u"https://www.b.test/"_s)));
    // The content-script matching still takes "www." off; the grants do not.
    QVERIFY(filtering::UserScriptService::matchChrome(u"https://www.example.com/*"_s, u"https://m.example.com/"_s));
    QVERIFY(!HostPermissions({u"https://www.example.com/*"_s}).grants(QUrl(u"https://m.example.com/"_s)));
}

// A QCoreApplication is enough, as nothing here opens a window.
QTEST_GUILESS_MAIN(HostPermissionsTest)
#include "hostpermissionstest.moc"
