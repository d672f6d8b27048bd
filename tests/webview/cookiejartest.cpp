/*
 * Checks how CookieJar names the site of an address, reads cookie text, collects a site's cookies
 * from a web view controller and keeps them as one JSON object under storeKey. Capture tries the
 * cookies of the attached CookieMirror, and a view without a mirror is asked through a page script
 * instead. Storage cases build a Stores, run the jar's task to its end with awaitTask and read the
 * outcome back through Stores::stored. The parsing, domain and live header cases call the jar's
 * functions directly and need no stores.
 */
#include "webview/cookiejar.h"
#include "webview/cookiemirror.h"
#include "webview/fakewebviewcontroller.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "support/awaittask.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using namespace corvane::webview;
using testsupport::awaitTask;

namespace {
// A leading dot in the domain makes a cookie that subdomains get too; without it the cookie
// belongs to that one host. The path is "/" throughout, so it never decides a case here.
QNetworkCookie cookie(const char *name, const char *value, const char *domain, bool secure = false)
{
    QNetworkCookie c(name, value);
    c.setDomain(QString::fromLatin1(domain));
    c.setPath(QStringLiteral("/"));
    c.setSecure(secure);
    return c;
}

// Registers its PrefsStore as the process-wide instance for as long as it lives, so a case holds
// one at a time. The secret store is passed to the jar explicitly instead.
struct Stores {
    platform::PrefsStore prefs;
    platform::FakeSecureStore secrets;
    Stores()
    {
        platform::PrefsStore::setInstance(&prefs);
    }
    ~Stores()
    {
        // The destructor body runs before the members are destroyed, so the instance pointer is
        // cleared while prefs still exists.
        platform::PrefsStore::setInstance(nullptr);
    }
    QJsonObject stored() const
    {
        // With no entry under the key the text is empty, parsing gives a null document and the
        // result is an object without keys.
        return QJsonDocument::fromJson(secrets.entries().value(CookieJar::storeKey).toUtf8()).object();
    }
};
} // namespace

class CookieJarTest : public QObject {
    Q_OBJECT
private slots:
    // QStandardPaths answers with test locations from here on, which has to be in force before the
    // first store is made. QtTest runs this function ahead of the cases.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void domainKeys_data();
    void domainKeys();
    void decodeAndParse();
    void loginRequiredTexts();
    void captureMergesInFirstOrder();
    void captureFallsBackToThePageScript();
    void captureOfNothingStoresNothing();
    void storedMapIsCleanedAndMigrated();
    void liveHeaderFollowsCookieRules();
};

void CookieJarTest::domainKeys_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    QTest::addRow("bare host") << "www.instagram.com/reel/x"
                               << "instagram";
    QTest::addRow("facebook video short link") << "https://fb.watch/abc"
                                               << "facebook";
    QTest::addRow("facebook short domain sub") << "https://m.fb.com/x"
                                               << "facebook";
    QTest::addRow("twitter one-letter domain") << "https://x.com/i/status/1"
                                               << "twitter";
    QTest::addRow("twitter subdomain") << "https://mobile.x.com/"
                                       << "twitter";
    // The host ends in the letters "x.com", but no dot stands before them, so it is not a
    // subdomain of x.com.
    QTest::addRow("ends with letters only") << "https://notx.com/"
                                            << "";
    QTest::addRow("name inside another host") << "https://facebook.com.evil.example/"
                                              << "";
    QTest::addRow("youtube short link") << "https://youtu.be/abc"
                                        << "youtube";
    QTest::addRow("not a url") << "http://"
                               << "";
}

void CookieJarTest::domainKeys()
{
    QFETCH(QString, url);
    QFETCH(QString, key);
    // An address of no known site gives no key, which value_or turns into the empty text used in
    // the table.
    QCOMPARE(CookieJar::domainKeyForUrl(url).value_or(QString()), key);
}

void CookieJarTest::decodeAndParse()
{
    // This three-character text comes back with its quotes on, while the longer literal below
    // loses its outer quotes and has each \" turned into a plain quote.
    QCOMPARE(CookieJar::decodeJsString(QStringLiteral("\"a\"")), QStringLiteral("\"a\""));
    QCOMPARE(CookieJar::decodeJsString(QStringLiteral("\"a=1; b=\\\"2\\\"\"")), QStringLiteral("a=1; b=\"2\""));
    // "noequals" has no equals sign, and "=x" and "=" have no name, so all three are dropped.
    // Names and values are trimmed. The second "a" replaces the value 1 with 3 but keeps the first
    // place, which leaves a=3, b=2.
    const auto parsed = CookieJar::parseCookieText(QStringLiteral(" a=1; noequals; =x;  =; b = 2 ; a=3"));
    QCOMPARE(parsed.size(), 2);
    QCOMPARE(parsed[0], (std::pair{QStringLiteral("a"), QStringLiteral("3")}));
    QCOMPARE(parsed[1], (std::pair{QStringLiteral("b"), QStringLiteral("2")}));
    QVERIFY(CookieJar::parseCookieText(QStringLiteral("   ")).isEmpty());
}

void CookieJarTest::loginRequiredTexts()
{
    QVERIFY(CookieJar::errorIndicatesLoginRequired(QStringLiteral("HTTP 403: Login Required")));
    QVERIFY(CookieJar::errorIndicatesLoginRequired(QStringLiteral("this is a PRIVATE ACCOUNT")));
    QVERIFY(!CookieJar::errorIndicatesLoginRequired(QStringLiteral("timed out")));
}

void CookieJarTest::captureMergesInFirstOrder()
{
    Stores stores;
    CookieMirror mirror;
    mirror.insert(cookie("sessionid", "old", "www.instagram.com"));
    mirror.insert(cookie("ds_user_id", "7", ".instagram.com"));
    mirror.insert(cookie("sessionid", "new", "i.instagram.com"));
    mirror.insert(cookie("other", "x", "evil.example"));
    FakeWebViewController view(QStringLiteral("tab_1"));
    view.setCookieMirror(&mirror);
    // The two sessionid cookies belong to different hosts, so no single address would be sent
    // both. Capture gathers over the whole site: the name keeps its first place and takes the
    // later value, giving "sessionid=new" ahead of ds_user_id. The cookie of the foreign domain is
    // left out.
    const auto header = awaitTask(CookieJar::captureFromController(&view, QStringLiteral("instagram"), stores.secrets));
    QCOMPARE(header.value_or(QString()), QStringLiteral("sessionid=new; ds_user_id=7"));
    QCOMPARE(stores.stored().value(QStringLiteral("instagram")).toString(), *header);
    // The mirror had an answer, so the page was not asked.
    QVERIFY(view.scripts.isEmpty());
}

void CookieJarTest::captureFallsBackToThePageScript()
{
    Stores stores;
    FakeWebViewController view(QStringLiteral("tab_1"));
    // The answer is a JavaScript string literal with its quotes, which capture has to decode. No
    // mirror is set on this view, so the script is the only source.
    view.scriptAnswer = [](const QString &) { return std::optional<QString>(QStringLiteral("\"lang=en; pref=1\"")); };
    // Must come before the capture, and the case fails if the warning never arrives. Neither lang
    // nor pref counts as a sign-in cookie, yet the header is still returned and stored.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("none of the sign-in cookies")));
    const auto header = awaitTask(CookieJar::captureFromController(&view, QStringLiteral("tiktok"), stores.secrets));
    QCOMPARE(header.value_or(QString()), QStringLiteral("lang=en; pref=1"));
    QCOMPARE(view.scripts, QStringList{QStringLiteral("document.cookie")});
    QCOMPARE(stores.stored().value(QStringLiteral("tiktok")).toString(), *header);
}

void CookieJarTest::captureOfNothingStoresNothing()
{
    Stores stores;
    stores.secrets.entries();
    // An entry of another site is put in first, so the last check also shows that an empty capture
    // leaves the existing map as it was.
    awaitTask(CookieJar::saveForDomain(QStringLiteral("youtube"), QStringLiteral("SID=1"), stores.secrets));
    FakeWebViewController view(QStringLiteral("tab_1"));
    view.scriptAnswer = [](const QString &) { return std::optional<QString>(QStringLiteral("\"\"")); };
    QVERIFY(!awaitTask(CookieJar::captureFromController(&view, QStringLiteral("facebook"), stores.secrets)));
    QCOMPARE(stores.stored().keys(), QStringList{QStringLiteral("youtube")});
}

void CookieJarTest::storedMapIsCleanedAndMigrated()
{
    Stores stores;
    stores.prefs.setString(CookieJar::storeKey,
                           QStringLiteral("{\"twitter\":\"auth_token=1\",\"bad\":5,\"empty\":\"\"}"));
    const auto legacy = awaitTask(CookieJar::getAllStored(stores.secrets));
    // The number under "bad" and the empty text under "empty" are dropped on reading.
    QCOMPARE(legacy.keys(), QStringList{QStringLiteral("twitter")});
    QVERIFY(awaitTask(CookieJar::saveForDomain(QStringLiteral("tiktok"), QStringLiteral("sid_tt=2"), stores.secrets)).ok());
    QVERIFY(!stores.prefs.contains(CookieJar::storeKey));
    // The save carried the old twitter entry over beside the new one. QJsonObject lists its keys
    // sorted, so the order says nothing about which was written first.
    QCOMPARE(stores.stored().keys(), (QStringList{QStringLiteral("tiktok"), QStringLiteral("twitter")}));

    // A locked keychain: nothing is written to the preferences instead.
    stores.secrets.setFailure(platform::Error{platform::Error::Code::Unavailable, QStringLiteral("locked")});
    // The preferences record is already gone at this point, so finding one afterwards could only
    // mean that this failed save wrote it.
    QVERIFY(!awaitTask(CookieJar::saveForDomain(QStringLiteral("facebook"), QStringLiteral("xs=3"), stores.secrets)).ok());
    QVERIFY(!stores.prefs.contains(CookieJar::storeKey));
}

void CookieJarTest::liveHeaderFollowsCookieRules()
{
    CookieMirror mirror;
    mirror.insert(cookie("host", "1", "video.example.com"));
    mirror.insert(cookie("parent", "2", "example.com"));
    mirror.insert(cookie("wide", "3", ".example.com"));
    mirror.insert(cookie("secure", "4", ".example.com", true));
    // "parent" is bound to example.com alone and does not reach video.example.com, while the
    // dotted "wide" does. Over http below, "secure" drops out as well.
    QCOMPARE(CookieJar::liveCookieHeaderForUrl(mirror, QUrl(QStringLiteral("https://video.example.com/a"))),
             QStringLiteral("host=1; wide=3; secure=4"));
    QCOMPARE(CookieJar::liveCookieHeaderForUrl(mirror, QUrl(QStringLiteral("http://video.example.com/a"))),
             QStringLiteral("host=1; wide=3"));
}

// The guiless main makes a QCoreApplication, so no display is needed. The moc file is included
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(CookieJarTest)
#include "cookiejartest.moc"
