/*
 * Feeds tables of addresses to originKey, webOrigin and sameOrigin and compares the answers as
 * text or as a yes or no. QTest runs each slot once for every row its _data partner adds, and
 * QFETCH picks up the row's columns by name and type. The tables hold two spellings apart: the key
 * writes the port out even when it is the scheme's default, while the web form drops that default.
 * The slots share no state, so rows can be added or reordered freely.
 */
#include "platform/origins.h"

#include <QTest>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;
using namespace corvane::platform;

// The origin key saved passwords are stored under and the tool-server page compares addresses by,
// and the origin as the web writes it.
class OriginsTest : public QObject {
    Q_OBJECT
private slots:
    void key_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::addRow("https, default port") << u"https://a.test/login?x=1"_s << u"https://a.test:443"_s;
        QTest::addRow("http, default port") << u"http://a.test/"_s << u"http://a.test:80"_s;
        // The tool-server page wrote ":-1" here, so "https://a.test" and "https://a.test:443" differed.
        QTest::addRow("https, port written") << u"https://a.test:443/x"_s << u"https://a.test:443"_s;
        QTest::addRow("other port") << u"https://a.test:8443/"_s << u"https://a.test:8443"_s;
        QTest::addRow("ws") << u"ws://a.test/s"_s << u"ws://a.test:80"_s;
        QTest::addRow("wss") << u"wss://a.test/s"_s << u"wss://a.test:443"_s;
        QTest::addRow("case") << u"HTTPS://A.Test/"_s << u"https://a.test:443"_s;
        // QUrl::port() gives -1 for an address without a port, and a scheme with no known default
        // has nothing to put in its place, so the key keeps the -1.
        QTest::addRow("no default for the scheme") << u"ftp2://a.test/"_s << u"ftp2://a.test:-1"_s;
        // The name and password are no part of the key, so two accounts on one host share it.
        QTest::addRow("user info left out") << u"https://u:p@a.test/"_s << u"https://a.test:443"_s;
    }

    void key()
    {
        QFETCH(QString, url);
        QFETCH(QString, key);
        QCOMPARE(originKey(QUrl(url)), key);
    }

    // The origin as headers and pages write it: the default port left out whether or not the
    // address names it, any other kept, nothing for an address without a host.
    void webOrigin_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("origin");
        QTest::addRow("https") << u"https://a.test/login?x=1#f"_s << u"https://a.test"_s;
        QTest::addRow("https, default port written") << u"https://a.test:443/x"_s << u"https://a.test"_s;
        QTest::addRow("http, default port written") << u"http://a.test:80/"_s << u"http://a.test"_s;
        // A default belongs to its scheme: 443 may be dropped after https only. Dropped here, the
        // result would read as http on port 80, another origin.
        QTest::addRow("http on 443 keeps it") << u"http://a.test:443/"_s << u"http://a.test:443"_s;
        QTest::addRow("https on 80 keeps it") << u"https://a.test:80/"_s << u"https://a.test:80"_s;
        QTest::addRow("other port") << u"https://a.test:8443/"_s << u"https://a.test:8443"_s;
        QTest::addRow("loopback port") << u"http://127.0.0.1:40123/page.html"_s << u"http://127.0.0.1:40123"_s;
        QTest::addRow("wss default") << u"wss://a.test:443/s"_s << u"wss://a.test"_s;
        QTest::addRow("ws default") << u"ws://a.test:80/s"_s << u"ws://a.test"_s;
        QTest::addRow("no default for the scheme") << u"ftp2://a.test:21/"_s << u"ftp2://a.test:21"_s;
        QTest::addRow("case") << u"HTTPS://A.Test/"_s << u"https://a.test"_s;
        QTest::addRow("user info left out") << u"https://u:p@a.test/"_s << u"https://a.test"_s;
        // Everything before the @ is user info, so the host is evil.test even though the address
        // starts with another name.
        QTest::addRow("user info naming another host") << u"https://good.test@evil.test/"_s << u"https://evil.test"_s;
        QTest::addRow("international name") << u"https://b\u00FCcher.test/"_s << u"https://xn--bcher-kva.test"_s;
        // QUrl::host() returns an IPv6 address without its brackets. They have to stand in the
        // result, or the port could not be told from the address.
        QTest::addRow("ipv6") << u"http://[::1]:8080/"_s << u"http://[::1]:8080"_s;
        // From here on the addresses have no host. QString's comparison treats null and empty
        // alike, so either passes.
        QTest::addRow("file") << u"file:///home/u/a.html"_s << QString();
        QTest::addRow("data") << u"data:text/html,hi"_s << QString();
        QTest::addRow("about") << u"about:blank"_s << QString();
        QTest::addRow("empty") << QString() << QString();
    }

    void webOrigin()
    {
        QFETCH(QString, url);
        QFETCH(QString, origin);
        // The slot of the same name hides the function inside this class, so the call needs its
        // full namespace; originKey has no such clash.
        QCOMPARE(corvane::platform::webOrigin(QUrl(url)), origin);
    }

    void sameOrigin_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::addRow("paths differ") << u"https://a.test/x"_s << u"https://a.test/y?z"_s << true;
        QTest::addRow("default port written on one") << u"https://a.test:443/"_s << u"https://a.test/"_s << true;
        QTest::addRow("wss default written on one") << u"wss://a.test:443/"_s << u"wss://a.test/"_s << true;
        QTest::addRow("case") << u"https://A.test/"_s << u"HTTPS://a.TEST/"_s << true;
        QTest::addRow("schemes differ") << u"http://a.test/"_s << u"https://a.test/"_s << false;
        QTest::addRow("ports differ") << u"https://a.test:8443/"_s << u"https://a.test/"_s << false;
        QTest::addRow("hosts differ") << u"https://a.test/"_s << u"https://b.test/"_s << false;
        QTest::addRow("subdomain") << u"https://a.test/"_s << u"https://x.a.test/"_s << false;
        // Both addresses give an empty web origin, so comparing those two strings alone would call
        // them equal. Without a host nothing is the same origin, not even another address of the
        // same scheme.
        QTest::addRow("two addresses without a host") << u"data:text/plain,a"_s << u"data:text/plain,b"_s << false;
        QTest::addRow("file and file") << u"file:///a"_s << u"file:///b"_s << false;
    }

    void sameOrigin()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(corvane::platform::sameOrigin(QUrl(a), QUrl(b)), same);
        // Asked again with the sides swapped, as the answer may not depend on which address comes
        // first.
        QCOMPARE(corvane::platform::sameOrigin(QUrl(b), QUrl(a)), same);
    }
};

QTEST_GUILESS_MAIN(OriginsTest)
#include "originstest.moc"
