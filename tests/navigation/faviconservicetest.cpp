#include "navigation/faviconservice.h"
#include "navigation/shortcut.h"
#include "platform/httpclient.h"
#include "platform/servicehosts.h"
#include "support/awaittask.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using navigation::FaviconCacheService;
using navigation::FaviconImageState;
using navigation::FaviconService;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

// Site icons: what the icon service must answer to count, misses remembered for a day, the memory
// cap, and one request for every view of a new host.
class FaviconServiceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void serviceAnswerMustBeLongerThan150Bytes_data();
    void serviceAnswerMustBeLongerThan150Bytes();
    void missLastsADay_data();
    void missLastsADay();
    void memoryKeepsEightyHosts();
    void tenViewsMakeOneRequest();
    void hostsAndKeys();

private:
    ScriptedHttpServer m_server;
    static QString pageOf(int n) { return QStringLiteral("http://127.0.0.%1/page").arg(n); }
};

void FaviconServiceTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_server.listen());
    platform::ServiceHosts::instance().setBaseUrl(QString(navigation::Shortcuts::faviconService), m_server.url("/"));
}

void FaviconServiceTest::serviceAnswerMustBeLongerThan150Bytes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("accepted");
    QTest::addRow("150 bytes") << 150 << false;
    QTest::addRow("151 bytes") << 151 << true;
}

void FaviconServiceTest::serviceAnswerMustBeLongerThan150Bytes()
{
    QFETCH(int, size);
    QFETCH(bool, accepted);
    platform::HttpClient http;
    FaviconService service(testsupport::makeScratchDir(QStringLiteral("favicon-size")), &http);
    m_server.serve("/s2/favicons", ScriptedResponse::ok(ScriptedHttpServer::makeBody(size), "image/png"));
    m_server.clearRequests();
    // The site's own icon is asked on the loopback address's https port, where nothing listens.
    if (accepted)
        QTest::failOnWarning(QRegularExpression(QStringLiteral("fetch failed")));
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("/favicon.ico fetch failed")));
    const navigation::IconBytes bytes = testsupport::awaitTask(service.fetchFavicon(pageOf(1)));
    QCOMPARE(bytes.has_value(), accepted);
    QCOMPARE(m_server.requestCount("/s2/favicons"), 1);
    const QString stem = service.folder() + QLatin1Char('/') + FaviconService::fileStem(QStringLiteral("127.0.0.1"));
    QCOMPARE(QFile::exists(stem + QStringLiteral(".png")), accepted);
    QCOMPARE(QFile::exists(stem + QStringLiteral(".miss")), !accepted);
}

void FaviconServiceTest::missLastsADay_data()
{
    QTest::addColumn<int>("hoursOld");
    QTest::addColumn<int>("requests");
    QTest::addRow("23 hours") << 23 << 0;
    QTest::addRow("25 hours") << 25 << 1;
}

void FaviconServiceTest::missLastsADay()
{
    QFETCH(int, hoursOld);
    QFETCH(int, requests);
    platform::HttpClient http;
    const QString dir = testsupport::makeScratchDir(QStringLiteral("favicon-miss"));
    FaviconService service(dir, &http);
    QDir().mkpath(dir);
    QFile miss(dir + QLatin1Char('/') + FaviconService::fileStem(QStringLiteral("127.0.0.2")) + QStringLiteral(".miss"));
    QVERIFY(miss.open(QIODevice::WriteOnly));
    miss.close();
    QVERIFY(miss.open(QIODevice::ReadWrite));
    QVERIFY(miss.setFileTime(QDateTime::currentDateTime().addSecs(-hoursOld * 3600), QFileDevice::FileModificationTime));
    miss.close();
    m_server.serve("/s2/favicons", ScriptedResponse::ok(ScriptedHttpServer::makeBody(400), "image/png"));
    m_server.clearRequests();
    const navigation::IconBytes bytes = testsupport::awaitTask(service.fetchFavicon(pageOf(2)));
    QCOMPARE(m_server.requestCount("/s2/favicons"), requests);
    QCOMPARE(bytes.has_value(), requests > 0);
    QCOMPARE(miss.exists(), requests == 0);
}

void FaviconServiceTest::memoryKeepsEightyHosts()
{
    platform::HttpClient http;
    const QString dir = testsupport::makeScratchDir(QStringLiteral("favicon-memory"));
    FaviconService service(dir, &http);
    QDir().mkpath(dir);
    // Icons on disk answer without the network.
    for (int i = 1; i <= 81; ++i) {
        QFile icon(dir + QLatin1Char('/') + FaviconService::fileStem(QStringLiteral("h%1.test").arg(i)) +
                   QStringLiteral(".png"));
        QVERIFY(icon.open(QIODevice::WriteOnly));
        icon.write("icon");
    }
    m_server.clearRequests();
    for (int i = 1; i <= 80; ++i)
        QVERIFY(testsupport::awaitTask(service.fetchFavicon(QStringLiteral("https://h%1.test/").arg(i))));
    QCOMPARE(service.remembered(), 80);
    QVERIFY(service.remembers(QStringLiteral("h1.test")));
    testsupport::awaitTask(service.fetchFavicon(QStringLiteral("https://h81.test/")));
    QCOMPARE(service.remembered(), 80);
    QVERIFY(!service.remembers(QStringLiteral("h1.test")));
    QVERIFY(service.remembers(QStringLiteral("h81.test")));
    QCOMPARE(m_server.requests().size(), 0);
    // No authority part: nothing is looked up.
    QVERIFY(!testsupport::awaitTask(service.fetchFavicon(QStringLiteral("h2.test"))));
}

void FaviconServiceTest::tenViewsMakeOneRequest()
{
    platform::HttpClient http;
    FaviconCacheService cache(testsupport::makeScratchDir(QStringLiteral("favicon-views")), &http);
    FaviconImageState::setService(&cache);
    ScriptedResponse slow = ScriptedResponse::ok(ScriptedHttpServer::makeBody(300), "image/png");
    slow.headerDelayMs = 100;
    m_server.serve("/s2/favicons", slow);
    m_server.clearRequests();
    std::vector<std::unique_ptr<FaviconImageState>> views;
    for (int i = 0; i < 10; ++i) {
        views.push_back(std::make_unique<FaviconImageState>());
        views.back()->setUrl(QStringLiteral("https://www.shared.test/page%1").arg(i));
    }
    for (const auto &view : views)
        QTRY_VERIFY(!view->source().isEmpty());
    QCOMPARE(m_server.requestCount("/s2/favicons"), 1);
    // A view made later shows the icon at once, from memory.
    FaviconImageState later;
    later.setUrl(QStringLiteral("shared.test"));
    QVERIFY(!later.source().isEmpty());
    FaviconImageState::setService(nullptr);
}

void FaviconServiceTest::hostsAndKeys()
{
    QCOMPARE(FaviconCacheService::hostOf(QStringLiteral("www.Example.com/x")), QStringLiteral("example.com"));
    QCOMPARE(FaviconCacheService::hostOf(QString()), QString());
    QCOMPARE(FaviconCacheService::fileKey(QStringLiteral("A_b.c-d:80")), QStringLiteral("a_b.c-d_80"));
    QCOMPARE(FaviconService::hostOf(QStringLiteral("example.com")), QString());
    QCOMPARE(FaviconService::hostOf(QStringLiteral(" https://WWW.Example.com/a ")), QStringLiteral("www.example.com"));
    QCOMPARE(FaviconService::fileStem(QStringLiteral("a")).size(), 40);
}

QTEST_GUILESS_MAIN(FaviconServiceTest)
#include "faviconservicetest.moc"
