/*
 * Checks how ServiceHosts picks a base address for a service name and joins a path to it, and
 * which addresses loopbackBase accepts. A base set with setBaseUrl wins over one set with
 * setDefault, whichever comes first. redirectDefaults sends the defaults to a single address, both
 * those already set and those set later, and clear() does not lift it. The tests that need a
 * ServiceHosts build their own, so no test depends on another's hosts.
 */
#include "platform/servicehosts.h"

#include <QTest>

using namespace corvane::platform;

class ServiceHostsTest : public QObject {
    Q_OBJECT
private slots:
    void urlJoinsPathBelowTheBase_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::addRow("bare host") << QStringLiteral("https://h.example") << QStringLiteral("download")
                                   << QStringLiteral("https://h.example/download");
        QTest::addRow("base with path") << QStringLiteral("https://h.example/api") << QStringLiteral("/download")
                                        << QStringLiteral("https://h.example/api/download");
        // The slash that ends the base is not doubled: /v1/ and a/b give /v1/a/b.
        QTest::addRow("base with slash") << QStringLiteral("http://127.0.0.1:4000/v1/") << QStringLiteral("a/b")
                                         << QStringLiteral("http://127.0.0.1:4000/v1/a/b");
    }

    void urlJoinsPathBelowTheBase()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        ServiceHosts hosts;
        hosts.setBaseUrl(QStringLiteral("svc"), QUrl(base));
        QCOMPARE(hosts.url(QStringLiteral("svc"), path), QUrl(expected));
    }

    void overridesWinOverDefaults()
    {
        ServiceHosts hosts;
        hosts.setBaseUrl(QStringLiteral("svc"), QUrl(QStringLiteral("http://127.0.0.1:1")));
        // Set after the base on purpose: if the last call simply won, the real address would come
        // back.
        hosts.setDefault(QStringLiteral("svc"), QUrl(QStringLiteral("https://real.example")));
        hosts.setDefault(QStringLiteral("other"), QUrl(QStringLiteral("https://other.example")));
        QCOMPARE(hosts.baseUrl(QStringLiteral("svc")), QUrl(QStringLiteral("http://127.0.0.1:1")));
        QCOMPARE(hosts.baseUrl(QStringLiteral("other")), QUrl(QStringLiteral("https://other.example")));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("url"), QStringLiteral("x"));
        QCOMPARE(hosts.url(QStringLiteral("svc"), QStringLiteral("proxy"), query),
                 QUrl(QStringLiteral("http://127.0.0.1:1/proxy?url=x")));
        // An unknown name gives an empty URL, not one made of the path alone.
        QVERIFY(hosts.url(QStringLiteral("unknown"), QStringLiteral("x")).isEmpty());
    }

    void redirectSendsEveryDefaultToTheBase()
    {
        ServiceHosts hosts;
        const QUrl closed(QStringLiteral("http://127.0.0.1:9"));
        hosts.setDefault(QStringLiteral("before"), QUrl(QStringLiteral("https://before.example")));
        // A base set by name is exempt from the redirect, even though a default for the same name
        // arrives after it.
        hosts.setBaseUrl(QStringLiteral("fake"), QUrl(QStringLiteral("http://127.0.0.1:4000")));
        hosts.redirectDefaults(closed);
        hosts.setDefault(QStringLiteral("after"), QUrl(QStringLiteral("https://after.example")));
        hosts.setDefault(QStringLiteral("fake"), QUrl(QStringLiteral("https://fake.example")));
        QCOMPARE(hosts.baseUrl(QStringLiteral("before")), closed);
        QCOMPARE(hosts.baseUrl(QStringLiteral("after")), closed);
        QCOMPARE(hosts.baseUrl(QStringLiteral("fake")), QUrl(QStringLiteral("http://127.0.0.1:4000")));
        // The path is joined below the redirect address just as below an ordinary base.
        QCOMPARE(hosts.url(QStringLiteral("after"), QStringLiteral("easylist/easylist.txt")),
                 QUrl(QStringLiteral("http://127.0.0.1:9/easylist/easylist.txt")));
        // A test that starts over stays on this machine.
        hosts.clear();
        hosts.setDefault(QStringLiteral("before"), QUrl(QStringLiteral("https://before.example")));
        QCOMPARE(hosts.baseUrl(QStringLiteral("before")), closed);
    }

    void onlyLoopbackBasesAreTaken_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("taken");
        QTest::addRow("IPv4 loopback") << QStringLiteral("http://127.0.0.1:9") << true;
        QTest::addRow("other loopback address") << QStringLiteral("http://127.3.2.1:8080/api") << true;
        QTest::addRow("IPv6 loopback") << QStringLiteral("https://[::1]:9") << true;
        QTest::addRow("localhost") << QStringLiteral("http://LocalHost:9") << true;
        // The name has to be localhost as a whole; ending in it is not enough.
        QTest::addRow("name under localhost") << QStringLiteral("http://a.localhost:9") << false;
        QTest::addRow("outside host") << QStringLiteral("https://evil.example") << false;
        // A test on the start of the text would accept this, though it is a domain name that can
        // resolve to any address.
        QTest::addRow("host that starts like loopback") << QStringLiteral("http://127.0.0.1.evil.example") << false;
        QTest::addRow("outside address") << QStringLiteral("http://10.0.0.1:9") << false;
        // The host is loopback, so it is the user name and password that get this one refused.
        QTest::addRow("credentials") << QStringLiteral("http://user:pw@127.0.0.1:9") << false;
        QTest::addRow("other scheme") << QStringLiteral("file:///tmp") << false;
        // A scheme cannot start with a digit, so this text has neither an http nor an https
        // scheme.
        QTest::addRow("not a URL") << QStringLiteral("127.0.0.1:9") << false;
    }

    void onlyLoopbackBasesAreTaken()
    {
        QFETCH(QString, base);
        QFETCH(bool, taken);
        // An empty result means refused; the rows check only whether a base is taken, not the URL
        // that comes back.
        QCOMPARE(!ServiceHosts::loopbackBase(base).isEmpty(), taken);
    }
};

QTEST_GUILESS_MAIN(ServiceHostsTest)
#include "servicehoststest.moc"
