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
        hosts.setDefault(QStringLiteral("svc"), QUrl(QStringLiteral("https://real.example")));
        hosts.setDefault(QStringLiteral("other"), QUrl(QStringLiteral("https://other.example")));
        QCOMPARE(hosts.baseUrl(QStringLiteral("svc")), QUrl(QStringLiteral("http://127.0.0.1:1")));
        QCOMPARE(hosts.baseUrl(QStringLiteral("other")), QUrl(QStringLiteral("https://other.example")));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("url"), QStringLiteral("x"));
        QCOMPARE(hosts.url(QStringLiteral("svc"), QStringLiteral("proxy"), query),
                 QUrl(QStringLiteral("http://127.0.0.1:1/proxy?url=x")));
        QVERIFY(hosts.url(QStringLiteral("unknown"), QStringLiteral("x")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(ServiceHostsTest)
#include "servicehoststest.moc"
