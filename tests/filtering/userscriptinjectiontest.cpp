// Which entries run on a page and the script that runs them: pattern forms, the selection rules,
// the per-entry pieces and their cache, the size limit and direct user-script addresses.
#include "extensionfixture.h"

#include "platform/extensionids.h"

#include <QStandardPaths>
#include <QJsonObject>
#include <QTest>

using namespace corvane;
using namespace corvane::filteringtest;
using filtering::UserScript;
using filtering::UserScriptService;

namespace {

// Builds the stored array by hand: each entry's JSON text becomes one element between the
// brackets, in list order, and an empty list gives "[]". This writes only to the preferences, so a
// test must call load() on the service afterwards.
void storeList(platform::PrefsStore &prefs, const QList<UserScript> &list)
{
    QStringList items;
    for (const UserScript &entry : list)
        items.append(QString::fromUtf8(entry.toJson()));
    prefs.setString(QString::fromLatin1(UserScriptService::kStoreKey), u'[' + items.join(u',') + u']');
}

// Keeps the order of the list, since the selection test compares order as well as membership, and
// drops entries whose id lacks the prefix.
QStringList idsOf(const QList<UserScript> &list, const QString &prefix)
{
    QStringList out;
    for (const UserScript &entry : list) {
        if (entry.id.startsWith(prefix))
            out.append(entry.id);
    }
    return out;
}

// With no patterns given, the entry applies to every page, about:blank included, as the selection
// rows for "t_every" expect. Fields not set here keep their defaults, and a test changes only
// those it is about.
UserScript entry(const QString &id, const QStringList &matches = {}, const QString &runAt = QStringLiteral("document-end"))
{
    // The metadata block and the one statement after it are both looked for later: the built
    // script must hold the statement and must not hold the block.
    UserScript e{.id = id, .name = id, .content = QStringLiteral("// ==UserScript==\n// @name n\n// ==/UserScript==\nwindow.__ran = 1;\n")};
    e.matchPatterns = matches;
    e.runAt = runAt;
    return e;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. Tests that need a store make their own ExtensionFixture, per row where
// there are rows. The compiled pattern cache is reached through the class instead, so it is shared
// between tests.
class UserScriptInjectionTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before the other slots, so the standard paths already point to test
    // locations when the first fixture is made, and the user's own files are left alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void patternMatches_data();
    void patternMatches();
    void selectionRules_data();
    void selectionRules();
    void injectionIsStableAndCached();
    void oversizedEntryIsSkipped();
    void eachScriptIsHandedItsOwnValues();
    void patternCacheEmptiesAtItsBound();
    void directUserScriptUrls_data();
    void directUserScriptUrls();
    void pageRuntimesTakeTheIdFormFromItsOwner_data();
    void pageRuntimesTakeTheIdFormFromItsOwner();
};

void UserScriptInjectionTest::patternMatches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("matches");
    // International hosts: one name in either form, with or without a final dot, on both sides.
    for (const QString &form : {QStringLiteral("@match"), QStringLiteral("@include")}) {
        const QString star = form == QLatin1StringView("@match") ? QStringLiteral("*") : QStringLiteral("https");
        // Puts the form in front of the row name, so that the two passes of the loop give rows
        // that can be told apart in a failure report.
        const auto row = [&](const char *name, const QString &host, const QString &url, bool matches) {
            QTest::addRow("%s %s", qPrintable(form), name) << QString(star + QStringLiteral("://") + host + QStringLiteral("/*")) << url << matches;
        };
        row("international, address in Unicode", QStringLiteral("bücher.de"), QStringLiteral("https://bücher.de/a"), true);
        // xn--bcher-kva is the ASCII (Punycode) spelling of bücher, so both sides have to be
        // brought to one form before they are compared.
        row("international, address in ASCII", QStringLiteral("bücher.de"), QStringLiteral("https://xn--bcher-kva.de/a"), true);
        // A final dot only marks a name as fully qualified. Comparing the bare texts "bücher.de"
        // and "bücher.de." would wrongly fail.
        row("international, address with a final dot", QStringLiteral("bücher.de"), QStringLiteral("https://bücher.de./a"), true);
        row("international in capitals", QStringLiteral("BÜCHER.de"), QStringLiteral("https://xn--bcher-kva.de/"), true);
        // The xn-- prefix has to be recognised in capitals too, or this host would be compared as
        // an unrelated ASCII name.
        row("ASCII form, address in Unicode", QStringLiteral("XN--BCHER-KVA.de"), QStringLiteral("https://bücher.de/"), true);
        row("pattern with a final dot", QStringLiteral("bücher.de."), QStringLiteral("https://bücher.de/"), true);
        row("star-dot, international", QStringLiteral("*.bücher.de"), QStringLiteral("https://shop.xn--bcher-kva.de/"), true);
        row("star-dot, address with a final dot", QStringLiteral("*.xn--bcher-kva.de"), QStringLiteral("https://shop.bücher.de./"), true);
        // Accents are kept: bucher.de is a different domain that may belong to somebody else, so
        // folding ü to u would run scripts on the wrong site.
        row("unaccented name", QStringLiteral("bücher.de"), QStringLiteral("https://bucher.de/"), false);
        // Both labels are converted, the top-level one as well: пример becomes xn--e1afmkfd and рф
        // becomes xn--p1ai.
        row("Cyrillic", QStringLiteral("пример.рф"), QStringLiteral("https://xn--e1afmkfd.xn--p1ai/"), true);
    }
    // A lone star is a glob over the whole address, so it takes addresses without a host too.
    // <all_urls> does not, as its about:blank row below shows.
    QTest::addRow("star matches about:blank") << "*"
                                              << "about:blank" << true;
    QTest::addRow("all_urls web") << "<all_urls>"
                                  << "https://a.example/x" << true;
    QTest::addRow("all_urls file") << "<all_urls>"
                                   << "file:///tmp/a.html" << true;
    QTest::addRow("all_urls ftp") << "<all_urls>"
                                  << "ftp://a.example/f" << true;
    QTest::addRow("all_urls not about:blank") << "<all_urls>"
                                              << "about:blank" << false;
    // A star as the scheme stands for http and https only. The next two rows hold ftp and file
    // out, although <all_urls> accepts both.
    QTest::addRow("any scheme http") << "*://*/*"
                                     << "http://a.example/" << true;
    QTest::addRow("any scheme not ftp") << "*://*/*"
                                        << "ftp://a.example/" << false;
    QTest::addRow("any scheme not file") << "*://*/*"
                                         << "file:///a" << false;
    // "*." covers the bare name and names at any depth below it, but only at a dot: badexample.com
    // ends in the text "example.com" and still fails.
    QTest::addRow("subdomain star bare name") << "*://*.example.com/*"
                                              << "https://example.com/a" << true;
    QTest::addRow("subdomain star sub") << "*://*.example.com/*"
                                        << "https://a.b.example.com/a" << true;
    QTest::addRow("subdomain star no dot") << "*://*.example.com/*"
                                           << "https://badexample.com/a" << false;
    QTest::addRow("www pattern matches m.") << "https://www.example.com/*"
                                            << "https://m.example.com/x" << true;
    QTest::addRow("bare pattern matches www.") << "https://example.com/*"
                                               << "https://www.example.com/x" << true;
    // A port in the pattern has to equal the port of the address: 8080 takes neither 8081 nor an
    // address that leaves the port out.
    QTest::addRow("port as written") << "https://example.com:8080/*"
                                     << "https://example.com:8080/x" << true;
    QTest::addRow("port not another") << "https://example.com:8080/*"
                                      << "https://example.com:8081/x" << false;
    QTest::addRow("port not the default") << "https://example.com:8080/*"
                                          << "https://example.com/x" << false;
    // 443 is the default port of https, so writing it out means the same as leaving it out.
    QTest::addRow("default port written") << "https://example.com:443/*"
                                          << "https://example.com/x" << true;
    // A star as the port takes any port, and so does a pattern that names no port, as in the next
    // row.
    QTest::addRow("port star any") << "http://127.0.0.1:*/*"
                                   << "http://127.0.0.1:5123/x" << true;
    QTest::addRow("no port any port") << "*://127.0.0.1/*"
                                      << "http://127.0.0.1:5123/x" << true;
    // The port still counts when the host is a bare star: 5123 in the pattern refuses 5124.
    QTest::addRow("port on any host") << "*://*:5123/*"
                                      << "http://127.0.0.1:5124/x" << false;
    // Ports end at 65535, so 99999 makes the pattern match nothing, even an address spelled the
    // same way.
    QTest::addRow("port out of range") << "http://127.0.0.1:99999/*"
                                       << "http://127.0.0.1:99999/x" << false;
    QTest::addRow("scheme must equal") << "https://example.com/*"
                                       << "http://example.com/x" << false;
    // Without a star the path is exact. "/" takes neither "/a" nor "/?q=1", and an address with no
    // path at all is not filled up to "/".
    QTest::addRow("root path exact") << "https://example.com/"
                                     << "https://example.com/" << true;
    QTest::addRow("root path not longer") << "https://example.com/"
                                          << "https://example.com/a" << false;
    QTest::addRow("root path not with query") << "https://example.com/"
                                              << "https://example.com/?q=1" << false;
    QTest::addRow("root path not empty path") << "https://example.com/"
                                              << "https://example.com" << false;
    // The query is compared together with the path, so the star after "watch" covers "?v=1".
    QTest::addRow("path prefix star with query") << "https://example.com/watch*"
                                                 << "https://example.com/watch?v=1" << true;
    // Paths are compared without regard to case, so "watch*" takes "/WATCH/x".
    QTest::addRow("path prefix star any case") << "https://example.com/watch*"
                                               << "https://example.com/WATCH/x" << true;
    QTest::addRow("path prefix star other path") << "https://example.com/watch*"
                                                 << "https://example.com/w" << false;
    // The fragment is dropped from the address before comparing. Otherwise this exact path would
    // stop matching as soon as a reader followed a link within the page.
    QTest::addRow("fragment takes no part") << "https://example.com/a"
                                            << "https://example.com/a#frag" << true;
    // A pattern between slashes is a regular expression searched for anywhere in the address, not
    // anchored to its ends. The dot in "exam.le" stands for the "p".
    QTest::addRow("regex anywhere") << "/exam.le\\.com\\/pa/"
                                    << "https://example.com/path" << true;
    QTest::addRow("regex case sensitive") << "/EXAMPLE/"
                                          << "https://example.com/" << false;
    // The bracket is never closed, so the expression does not compile. It must match nothing,
    // instead of matching everything or stopping the caller.
    QTest::addRow("bad regex never") << "/[/"
                                     << "https://example.com/[" << false;
    // A star in a glob crosses slashes: here it covers "a/b".
    QTest::addRow("glob whole url") << "https://example.com/*.html"
                                    << "https://example.com/a/b.html" << true;
    // A question mark stands for one character, here the "s" of https.
    QTest::addRow("glob question mark") << "http?://ex*"
                                        << "https://example.com/" << true;
    // A glob has to cover the whole address, so a name without stars around it does not match as a
    // mere part.
    QTest::addRow("glob anchored") << "example.com"
                                   << "https://example.com/" << false;
    QTest::addRow("glob any case") << "*EXAMPLE.com/*"
                                   << "https://example.com/a" << true;
    // The first "b" is at index 3 and leaves "xab" over, so the matcher has to go back and stretch
    // the second star to the last "b", at index 6.
    QTest::addRow("glob star taken back") << "*a*b"
                                          << "xaxbxab" << true;
    // The "x" that ends the pattern must be the last character of the address. Here "y" follows
    // it, so finding an "x" is not enough.
    QTest::addRow("glob star at the end only") << "*.test/*x"
                                               << "https://a.test/xy" << false;
    // As a pattern of stars can be written in a block: a page address it matches only at its end,
    // and one it cannot match at all.
    QTest::addRow("glob of many stars, matched late") << QString(QStringLiteral("*a").repeated(25) + QStringLiteral("*!"))
                                                      << QString(QStringLiteral("https://b.test/") + QString(4000, u'a') + u'!') << true;
    // Only "a" follows the host and no "b" comes after it, so every attempt fails. A matcher that
    // retried all 25 stars in turn would face so many ways to split 4000 letters that the test
    // would in practice never end.
    QTest::addRow("glob of many stars, no match") << QString(QStringLiteral("*a").repeated(25) + QStringLiteral("*b"))
                                                  << QString(QStringLiteral("https://b.test/") + QString(4000, u'a')) << false;
    // When a glob names a host, that name is held against the address's real host. The star after
    // it may cover a port, path or query, but may not lengthen the host name.
    QTest::addRow("glob host, the host itself") << "http*://example.com*"
                                                << "https://example.com/a?b" << true;
    QTest::addRow("glob host, the host with a port") << "http*://example.com*"
                                                     << "https://example.com:8443/a" << true;
    // As plain text this would match, with the last star covering ".evil.test/". It fails because
    // the host is example.com.evil.test.
    QTest::addRow("glob host, the name before another host") << "http*://example.com*"
                                                             << "https://example.com.evil.test/" << false;
    // Everything before the "@" is a user name and the host is evil.test, so the name in the
    // pattern has not been met.
    QTest::addRow("glob host, a user name before another host") << "http*://example.com*"
                                                                << "https://example.com@evil.test/" << false;
    QTest::addRow("glob host, in the query of another host") << "http*://example.com*"
                                                             << "https://evil.test/?example.com" << false;
    QTest::addRow("glob host, in the path of another host") << "http*://example.com*"
                                                            << "https://evil.test/example.com/" << false;
    // Scheme and host are compared without regard to case on both sides; the next row has the
    // capitals in the pattern.
    QTest::addRow("glob host, upper case address") << "http*://example.com*"
                                                   << "HTTPS://EXAMPLE.COM/A" << true;
    QTest::addRow("glob host, upper case pattern") << "HTTP*://EXAMPLE.COM/*"
                                                   << "https://example.com/a" << true;
    // Host globs follow the same naming rules as match patterns: a final dot on either side is
    // ignored, and Unicode and ASCII spellings are one name, as the next three rows show.
    QTest::addRow("glob host, final dot on the address") << "http*://example.com*"
                                                         << "https://example.com./" << true;
    QTest::addRow("glob host, final dot on the pattern") << "http*://example.com./*"
                                                         << "https://example.com/a" << true;
    QTest::addRow("glob host, international pattern") << "http*://bücher.example*"
                                                      << "https://xn--bcher-kva.example/" << true;
    QTest::addRow("glob host, international address") << "http*://xn--bcher-kva.example/*"
                                                      << "https://bücher.example/a" << true;
    QTest::addRow("glob host, scheme glob") << "http?://example.com/*"
                                            << "ftp://example.com/a" << false;
    QTest::addRow("glob host, port as written") << "http*://example.com:8080/*"
                                                << "http://example.com:8080/a" << true;
    QTest::addRow("glob host, not another port") << "http*://example.com:8080/*"
                                                 << "http://example.com:8081/a" << false;
    // In a glob the port is a glob as well: "80*" takes 8081, while "8080" in the row before
    // refuses it.
    QTest::addRow("glob host, port glob") << "http*://example.com:80*/*"
                                          << "http://example.com:8081/a" << true;
    QTest::addRow("glob host, path glob kept") << "http*://example.com/*/watch*"
                                               << "https://example.com/a/watch?v=1" << true;
    QTest::addRow("glob host, path glob other path") << "http*://example.com/*/watch*"
                                                     << "https://example.com/watch" << false;
    // A star inside the host name can span several labels, here "co.uk".
    QTest::addRow("glob host, star in the name") << "*://www.example.*/*"
                                                 << "https://www.example.co.uk/a" << true;
    QTest::addRow("glob host, star in the name not the path") << "*://www.example.*/*"
                                                              << "https://evil.test/www.example.com/" << false;
    // A glob that starts with a star and goes on with a dotted name is read as a host, with or
    // without a scheme. It takes that host and the names under it, but not badexample.com, which
    // only ends in the same letters.
    QTest::addRow("bare star, the host") << "*example.com*"
                                         << "https://example.com/" << true;
    QTest::addRow("bare star, a name under it") << "*example.com*"
                                                << "http://a.b.example.com/x" << true;
    QTest::addRow("bare star, a name ending in it") << "*example.com*"
                                                    << "https://badexample.com/" << false;
    // In this row and the ones below where the host is evil.test or a name under it, the text
    // "example.com" does appear, so a plain glob would match. The answer is false because it is
    // not the host.
    QTest::addRow("bare star, the name before another host") << "*example.com*"
                                                             << "https://example.com.evil.test/" << false;
    QTest::addRow("bare star, a user name") << "*example.com*"
                                            << "https://example.com@evil.test/" << false;
    QTest::addRow("bare star, in the query") << "*example.com*"
                                             << "https://evil.test/?example.com" << false;
    // Here "example.com" is the user name and "pw" the password. Cutting the address at the first
    // colon would mistake the user name for a host with a port.
    QTest::addRow("bare star, in a user name and password") << "*example.com*"
                                                            << "https://example.com:pw@evil.test/" << false;
    QTest::addRow("bare star, with a path") << "*.example.com/a/*"
                                            << "https://www.example.com/a/b" << true;
    QTest::addRow("bare star, with a path not the bare name") << "*.example.com/a/*"
                                                              << "https://example.com/a/b" << false;
    QTest::addRow("bare star, port of another host") << "*example.com*"
                                                     << "https://evil.test:443/example.com" << false;
    // "example" has no dot and names no full host, so the pattern remains a glob over the whole
    // address and may match in the query.
    QTest::addRow("bare star word anywhere") << "*example*"
                                             << "https://evil.test/?example" << true;
    // A file address has an empty host, so the host rules must not keep this pattern from
    // matching.
    QTest::addRow("file address under a host glob") << "file://*"
                                                    << "file:///tmp/a.html" << true;
    QTest::addRow("file pattern as glob") << "file:///tmp/*"
                                          << "file:///tmp/a.html" << true;
    // Blanks around the pattern are removed first; left in, they would spoil the scheme.
    QTest::addRow("trimmed") << "  *://*/*  "
                             << "https://a.example/" << true;
}

void UserScriptInjectionTest::patternMatches()
{
    QFETCH(QString, pattern);
    QFETCH(QString, url);
    QFETCH(bool, matches);
    QCOMPARE(UserScriptService::match(pattern, url), matches);
}

// The expected ids are in store order, so a row also fails if the right entries come back in
// another order.
void UserScriptInjectionTest::selectionRules_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("runAt");
    QTest::addColumn<bool>("incognito");
    QTest::addColumn<QString>("expected"); // ids joined by commas
    const QString url = QStringLiteral("https://example.com/page");
    // "t_private_refused" is in this list because its refusal concerns private tabs only.
    // "t_excluded" is out through its exclude pattern, and "t_start" through its moment.
    QTest::addRow("ordinary tab") << url << QStringLiteral("document-end") << false
                                  << QStringLiteral("t_every,t_match,t_bad_regex_first,t_private,t_private_refused,t_extension");
    QTest::addRow("other moment") << url << QStringLiteral("document-start") << false << QStringLiteral("t_start");
    // A private tab needs allowedInPrivate, and an incognitoMode of "not_allowed" overrules that
    // flag, which leaves "t_private" alone.
    QTest::addRow("private tab") << url << QStringLiteral("document-end") << true << QStringLiteral("t_private");
    // The exclusion of "t_excluded" names example.com, so the entry runs here, while
    // "t_bad_regex_first" excludes this very site and drops out.
    QTest::addRow("other site") << QStringLiteral("https://other.example/") << QStringLiteral("document-end") << false
                                << QStringLiteral("t_every,t_excluded,t_private");
    QTest::addRow("every page includes about:blank") << QStringLiteral("about:blank") << QStringLiteral("document-end") << false
                                                     << QStringLiteral("t_every,t_private");
}

void UserScriptInjectionTest::selectionRules()
{
    QFETCH(QString, url);
    QFETCH(QString, runAt);
    QFETCH(bool, incognito);
    QFETCH(QString, expected);
    ExtensionFixture f;
    UserScript every = entry(QStringLiteral("t_every"));
    UserScript match = entry(QStringLiteral("t_match"), {QStringLiteral("*://example.com/*")});
    // The broken expression comes first on purpose: it must count as no match and let the next
    // pattern, which takes any web page, decide.
    UserScript badRegexFirst = entry(QStringLiteral("t_bad_regex_first"), {QStringLiteral("/[/"), QStringLiteral("*://*/*")});
    badRegexFirst.excludePatterns = {QStringLiteral("*://other.example/*")};
    UserScript excluded = entry(QStringLiteral("t_excluded"), {QStringLiteral("*://*/*")});
    excluded.excludePatterns = {QStringLiteral("https://example.com/*")};
    UserScript disabled = entry(QStringLiteral("t_disabled"));
    disabled.enabled = false;
    UserScript start = entry(QStringLiteral("t_start"), {QStringLiteral("*://example.com/*")}, QStringLiteral("document-start"));
    UserScript privateOk = entry(QStringLiteral("t_private"));
    privateOk.allowedInPrivate = true;
    UserScript privateRefused = entry(QStringLiteral("t_private_refused"), {QStringLiteral("*://example.com/*")});
    // Both private settings are filled in so that they disagree, which shows that the refusal
    // wins.
    privateRefused.allowedInPrivate = true;
    privateRefused.incognitoMode = QStringLiteral("not_allowed");
    UserScript extension = entry(QStringLiteral("t_extension"), {QStringLiteral("*://example.com/*")});
    extension.sourceType = QStringLiteral("crx");
    // An extension's patterns that are no match patterns match nothing, wherever the entry came from.
    UserScript globs = entry(QStringLiteral("t_ext_globs"), {QStringLiteral("*"), QStringLiteral("/.*/"), QStringLiteral("http*"),
                                                             QStringLiteral("*example.com*")});
    // The source type is what holds these patterns to the strict form. In a user script each of
    // the four would match the example.com page.
    globs.sourceType = QStringLiteral("crx");
    UserScript native = entry(QStringLiteral("t_native"), {QStringLiteral("*://example.com/*")});
    native.sourceType = QStringLiteral("crx");
    // Store order is kept; the natively run extension's entries never come back.
    storeList(f.prefs, {every, match, badRegexFirst, excluded, disabled, start, privateOk, privateRefused, extension, globs, native});
    // Until load() runs, the entries are only in the preferences, so it has to follow storeList
    // and come before the selection.
    f.store->load();
    f.settle();
    // "t_native" has the same pattern and source type as "t_extension", which is expected back, so
    // this flag alone accounts for its absence.
    f.store->setNativeExtension(QStringLiteral("t_native"), true);
    // The prefix filter leaves entries with other ids out of the comparison, so the result depends
    // only on the entries stored above.
    QCOMPARE(idsOf(f.store->matchingScripts(url, runAt, incognito), QStringLiteral("t_")).join(u','), expected);
}

void UserScriptInjectionTest::injectionIsStableAndCached()
{
    ExtensionFixture f;
    // Nothing to run gives an empty text, without even the closing "true;" line that other builds
    // end with.
    QCOMPARE(f.store->buildInjectionJS({}), QString());
    UserScript a = entry(QStringLiteral("a1"));
    a.name = QStringLiteral("Evil */ name");
    const QString first = f.store->buildInjectionJS({a});
    QVERIFY(first.endsWith(QStringLiteral("\ntrue;\n")));
    QVERIFY(first.contains(QStringLiteral("/* === UserScript: Evil *\\/ name === */")));
    QVERIFY(!first.contains(QStringLiteral("/* === UserScript: Evil */")));
    QVERIFY(first.contains(QStringLiteral("window.__ran = 1;")));
    QVERIFY2(!first.contains(QStringLiteral("==UserScript==")), "the metadata block stays out");
    QVERIFY(f.store->injectionCache().contains(QStringLiteral("a1")));
    // The second build comes from the cache, whatever the entry holds now.
    a.content = QStringLiteral("window.__changed = 1;");
    QCOMPARE(f.store->buildInjectionJS({a}), first);
    // The cache is keyed by id and does not notice a changed entry, so whoever edits a script must
    // drop its piece, or pages keep getting the old code.
    f.store->invalidateInjectionCache(QStringLiteral("a1"));
    QVERIFY(f.store->buildInjectionJS({a}).contains(QStringLiteral("window.__changed = 1;")));

    UserScript frames = entry(QStringLiteral("f1"));
    // An entry for all frames gets an additional piece that carries the script into iframes. Its
    // key holds the id, "__cvInj_f1" for "f1", and the body's placeholder must be gone from the
    // finished text.
    frames.allFrames = true;
    const QString withFrames = f.store->buildInjectionJS({frames});
    QVERIFY(withFrames.contains(QStringLiteral("/* === Iframe replicator for f1 === */")));
    QVERIFY(withFrames.contains(QStringLiteral("\"__cvInj_f1\"")));
    QVERIFY(!withFrames.contains(QStringLiteral("__CV_BODY__")));
}

// Each script's piece is handed the values the app keeps for it, and no other script's: a script
// whose id extends another's at the separator ("a" and "a_b") keeps its values to itself, and no
// name can make a key of one the other's.
void UserScriptInjectionTest::eachScriptIsHandedItsOwnValues()
{
    ExtensionFixture f;
    storeList(f.prefs, {entry(QStringLiteral("a")), entry(QStringLiteral("a_b"))});
    f.store->load();
    f.settle();
    // A key is the script's prefix followed by the value's name, and the value is stored as JSON
    // text, here a string with its quotes. gmValuesOf gives back the name without the prefix and
    // leaves the value encoded.
    f.prefs.setString(UserScriptService::gmValuePrefix(QStringLiteral("a")) + QStringLiteral("mine"), QStringLiteral("\"A\""));
    f.prefs.setString(UserScriptService::gmValuePrefix(QStringLiteral("a_b")) + QStringLiteral("secret"), QStringLiteral("\"B-SECRET\""));
    QCOMPARE(f.store->gmValuesOf(QStringLiteral("a")), (QJsonObject{{QStringLiteral("mine"), QStringLiteral("\"A\"")}}));
    QCOMPARE(f.store->gmValuesOf(QStringLiteral("a_b")), (QJsonObject{{QStringLiteral("secret"), QStringLiteral("\"B-SECRET\"")}}));
    // "a" naming a value "b_secret" would write "a_b"'s.
    QCOMPARE(f.store->gmValueOwner(UserScriptService::gmValuePrefix(QStringLiteral("a")) + QStringLiteral("b_secret")), QStringLiteral("a_b"));
    // Prefix and name together spell "a_b" with no separator after it, so this is not a key of
    // script "a_b", and the value "b" belongs to "a".
    QCOMPARE(f.store->gmValueOwner(UserScriptService::gmValuePrefix(QStringLiteral("a")) + QStringLiteral("b")), QStringLiteral("a"));
    // The values go around each piece with its token, never into the piece the pages share.
    const QString js = f.store->buildInjectionJS({entry(QStringLiteral("a")), entry(QStringLiteral("a_b"))},
                                                 {{QStringLiteral("a"), QStringLiteral("tok-a")}, {QStringLiteral("a_b"), QStringLiteral("tok-b")}});
    // The piece is called with its token and its values as arguments. The stored value is JSON
    // already and is encoded once more inside the object, hence the doubled escapes.
    QVERIFY(js.contains(QStringLiteral("})(\"tok-a\",{\"mine\":\"\\\"A\\\"\"});")));
    QVERIFY(js.contains(QStringLiteral("})(\"tok-b\",{\"secret\":\"\\\"B-SECRET\\\"\"});")));
    // A cached piece is used again in later builds, so values written into it would go stale after
    // the first change.
    QVERIFY(!f.store->injectionCache().value(QStringLiteral("a")).contains(QStringLiteral("\\\"A\\\"")));
}

void UserScriptInjectionTest::oversizedEntryIsSkipped()
{
    ExtensionFixture f;
    UserScript big = entry(QStringLiteral("big"));
    // One code unit over the limit, 16777217 against 16777216, is the smallest size that must be
    // refused.
    big.content = QString(UserScriptService::kMaxInjectedCodeUnits + 1, u'x');
    UserScript small = entry(QStringLiteral("small"));
    // This has to come before the build that warns. Qt Test then swallows one matching message,
    // and fails the test if none arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[Userscript\\] SKIP — \"big\" too large \\(16777217 B > 16777216 B\\)")));
    // The skipped entry comes first, which shows that it leaves a note in its place and does not
    // keep the next entry from being built.
    const QString js = f.store->buildInjectionJS({big, small});
    QVERIFY(js.startsWith(QStringLiteral("/* === Skipped (too large): big === */\n\n")));
    QVERIFY(js.contains(QStringLiteral("/* === UserScript: small === */")));
    // The bound is far below the 16 million characters of the big entry, so its text cannot have
    // slipped in elsewhere.
    QVERIFY(js.size() < 100000);
    // The skip is remembered: no second warning.
    QCOMPARE(f.store->buildInjectionJS({big}), QStringLiteral("/* === Skipped (too large): big === */\n\ntrue;\n"));
}

void UserScriptInjectionTest::patternCacheEmptiesAtItsBound()
{
    int builds = 0;
    // Counts how often the cache really compiles: a call answered from the cache leaves the
    // counter alone.
    const auto builder = [&builds] {
        ++builds;
        return QRegularExpression(QStringLiteral("x"));
    };
    // The cache belongs to the class and outlives a single test, so the time in the key makes sure
    // that the first lookup is a miss.
    const QString first = QStringLiteral("test|first-%1").arg(QDateTime::currentMSecsSinceEpoch());
    UserScriptService::compiledPattern(first, builder);
    UserScriptService::compiledPattern(first, builder);
    QCOMPARE(builds, 1);
    // An expression that does not compile comes back as a false result, so callers have to check
    // it before use.
    QVERIFY(!UserScriptService::compiledPattern(QStringLiteral("test|broken"), [] { return QRegularExpression(QStringLiteral("[")); }));
    // Running from 0 to the limit plus 1 inclusive adds limit + 2 different keys, which passes the
    // bound whatever the cache held before. Each key has a number appended, so none of them
    // refreshes the first one.
    for (int i = 0; i <= UserScriptService::kPatternCacheLimit + 1; ++i)
        UserScriptService::compiledPattern(first + QString::number(i), builder);
    // Set back so that the next lookup is counted alone: 1 means the first key had been dropped
    // and was compiled again, 0 would mean it was still cached.
    builds = 0;
    UserScriptService::compiledPattern(first, builder);
    QCOMPARE(builds, 1);
}

void UserScriptInjectionTest::directUserScriptUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("direct");
    QTest::addRow("plain") << "https://example.com/a/b.user.js" << true;
    QTest::addRow("upper case") << "https://example.com/B.USER.JS" << true;
    // Query and fragment are set aside before the ending is checked, so "b.user.js?v=2" counts as
    // "b.user.js".
    QTest::addRow("query") << "https://example.com/b.user.js?v=2" << true;
    QTest::addRow("fragment") << "https://example.com/b.user.js#top" << true;
    // The ending has to be the last thing in the path; ".user.js" in the middle of a name is not
    // enough.
    QTest::addRow("html after") << "https://example.com/b.user.js.html" << false;
    QTest::addRow("ordinary page") << "https://example.com/b.js" << false;
    // No scheme is needed and blanks around the text are ignored: what remains after trimming and
    // cutting at "?" is "foo.user.js".
    QTest::addRow("bare text") << "  foo.user.js?x  " << true;
}

void UserScriptInjectionTest::directUserScriptUrls()
{
    QFETCH(QString, url);
    QFETCH(bool, direct);
    QCOMPARE(UserScriptService::isDirectUserScriptUrl(url), direct);
}

// Both page-side texts go through the same checks, so a change to how one of them is filled in
// cannot pass unnoticed.
void UserScriptInjectionTest::pageRuntimesTakeTheIdFormFromItsOwner_data()
{
    QTest::addColumn<QString>("text");
    QTest::addRow("content scripts' bridge") << UserScriptService::buildGMBridge();
    QTest::addRow("extension pages' shim") << UserScriptService::kExtensionChromeShim();
}

// The page-side runtimes recognise extension ids by the one form the app defines, filled in once
// per runtime, and spell no form of their own.
void UserScriptInjectionTest::pageRuntimesTakeTheIdFormFromItsOwner()
{
    QFETCH(QString, text);
    // An empty text would pass the placeholder check below without proving anything.
    QVERIFY(!text.isEmpty());
    QVERIFY(!text.contains(QLatin1StringView("__CV_EXTENSION_ID_FORM__")));
    // Exactly one: none would mean the form was never filled in, two that it was filled in twice
    // in the same runtime.
    QCOMPARE(text.count(QStringLiteral("var extensionIdForm = '%1';").arg(platform::kExtensionIdForm)), 1);
    // Together with the line above this shows that the only place where the form appears is that
    // variable.
    QCOMPARE(text.count(platform::kExtensionIdForm), 1);
    // Catches a second id pattern written by hand with other letters, which a search for the exact
    // form would miss: it would bring another "{32}" repeat count.
    QCOMPARE(text.count(QLatin1StringView("{32}")), 1);
}

// Runs the tests under QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(UserScriptInjectionTest)
#include "userscriptinjectiontest.moc"
