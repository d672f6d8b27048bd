#include "platform/origins.h"

#include <QTest>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;
using namespace corvane::platform;

// The origin key saved passwords are stored under and the tool-server page compares addresses by.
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
        QTest::addRow("no default for the scheme") << u"ftp2://a.test/"_s << u"ftp2://a.test:-1"_s;
        QTest::addRow("user info left out") << u"https://u:p@a.test/"_s << u"https://a.test:443"_s;
    }

    void key()
    {
        QFETCH(QString, url);
        QFETCH(QString, key);
        QCOMPARE(originKey(QUrl(url)), key);
    }
};

QTEST_GUILESS_MAIN(OriginsTest)
#include "originstest.moc"
