#include "navigation/faviconservice.h"
#include "platform/clock.h"
#include "platform/datawipe.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "support/awaittask.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"
#include "settings/browserprefs.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using navigation::FaviconCacheService;
using navigation::FaviconImageState;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

namespace {

// An answer that starts like a PNG file, size bytes long.
QByteArray pngOf(int size)
{
    QByteArray bytes("\x89PNG\r\n\x1a\n");
    bytes.append(QByteArray(qMax(0, size - int(bytes.size())), 'p'));
    return bytes;
}

} // namespace

// Site icons: each site's own "/favicon.ico", asked of that site and of no icon service (one listens
// under both of the old service names and must hear nothing), what an answer must be to count,
// misses kept on disk for a day, and one request for every view of a new host.
class FaviconServiceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void siteAnswerMustBeAnImage_data();
    void siteAnswerMustBeAnImage();
    void tenViewsMakeOneRequestToTheSiteItself();
    void picturesOffAskNoSite();
    void deletingAllDataForgetsTheIcons();
    void aMissIsKeptOnDiskForADay_data();
    void aMissIsKeptOnDiskForADay();
    void iconAddresses_data();
    void iconAddresses();
    void hostsAndKeys();

private:
    QString page(const QByteArray &path = "/page") const { return m_site.url(path).toString(); }

    // The site the pages belong to, and a third-party icon service that must never be asked.
    ScriptedHttpServer m_site;
    ScriptedHttpServer m_service;
};

void FaviconServiceTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_site.listen());
    QVERIFY(m_service.listen());
    m_service.serve("/s2/favicons", ScriptedResponse::ok(pngOf(400), "image/png"));
    for (const QString &name : {QStringLiteral("favicon"), QStringLiteral("favicons")})
        platform::ServiceHosts::instance().setBaseUrl(name, m_service.url("/"));
}

void FaviconServiceTest::init()
{
    m_site.clearRequests();
    m_service.clearRequests();
}

void FaviconServiceTest::siteAnswerMustBeAnImage_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("accepted");
    QTest::addRow("an icon") << pngOf(101) << 200 << true;
    QTest::addRow("an error page sent with 200") << QByteArray("<html>" + QByteArray(400, 'x')) << 200 << false;
    QTest::addRow("an icon sent with 404") << pngOf(101) << 404 << false;
}

void FaviconServiceTest::siteAnswerMustBeAnImage()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, accepted);
    platform::HttpClient http;
    FaviconCacheService cache(testsupport::makeScratchDir(QStringLiteral("favicon-answer")), http);
    m_site.serve("/favicon.ico", ScriptedResponse::withStatus(status, body));
    const navigation::IconBytes bytes = testsupport::awaitTask(cache.bytesFor(page()));
    QCOMPARE(bytes.has_value(), accepted);
    QCOMPARE(m_site.requestCount("/favicon.ico"), 1);
    QCOMPARE(m_service.requests().size(), 0);
    const QString stem = cache.folder() + QLatin1Char('/') + FaviconCacheService::fileKey(QStringLiteral("127.0.0.1"));
    QCOMPARE(QFile::exists(stem + QStringLiteral(".img")), accepted);
    QCOMPARE(QFile::exists(stem + QStringLiteral(".miss")), !accepted);
}

void FaviconServiceTest::tenViewsMakeOneRequestToTheSiteItself()
{
    platform::HttpClient http;
    FaviconCacheService cache(testsupport::makeScratchDir(QStringLiteral("favicon-views")), http);
    ScriptedResponse slow = ScriptedResponse::ok(pngOf(300), "image/png");
    slow.headerDelayMs = 100;
    m_site.serve("/favicon.ico", slow);
    std::vector<std::unique_ptr<FaviconImageState>> views;
    for (int i = 0; i < 10; ++i) {
        views.push_back(std::make_unique<FaviconImageState>(cache));
        views.back()->setUrl(page("/page" + QByteArray::number(i)));
    }
    for (const auto &view : views)
        QTRY_VERIFY(!view->source().isEmpty());
    // The icon reaches the views as the picture provider's address of its bytes.
    QCOMPARE(views.front()->source().toString(), QStringLiteral("image://picture/")
                                                     + QString::fromLatin1(QCryptographicHash::hash(pngOf(300), QCryptographicHash::Sha256).toHex()));
    QCOMPARE(m_site.requestCount("/favicon.ico"), 1);
    QCOMPARE(m_site.requests().size(), 1);
    QCOMPARE(m_service.requests().size(), 0);
    // A view made later shows the icon at once, from memory.
    FaviconImageState later(cache);
    later.setUrl(page("/elsewhere"));
    QVERIFY(!later.source().isEmpty());
    // A page of another scheme has no site to ask.
    FaviconImageState internal(cache);
    internal.setUrl(QStringLiteral("corvane://extension-store"));
    QCOMPARE(m_site.requests().size() + m_service.requests().size(), 1);
}

// With pictures switched off no site is asked for its icon, by a view or anyone: an icon already on
// disk is still shown, and once pictures are on again the site is asked (the absence was not kept).
void FaviconServiceTest::picturesOffAskNoSite()
{
    platform::PrefsStore store;
    platform::PrefsStore::setInstance(&store);
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    prefs.initialize();
    const auto restore = qScopeGuard([&prefs] {
        prefs.assign(settings::BrowserPrefs::Setting::ShowImages,
                     settings::BrowserPrefs::defaultValue(settings::BrowserPrefs::Setting::ShowImages));
        platform::PrefsStore::setInstance(nullptr);
    });
    prefs.setShowImages(false);
    platform::HttpClient http;
    const QString folder = testsupport::makeScratchDir(QStringLiteral("favicon-pictures-off"));
    m_site.serve("/favicon.ico", ScriptedResponse::ok(pngOf(300), "image/png"));
    {
        FaviconCacheService cache(folder, http);
        FaviconImageState view(cache);
        view.setUrl(page("/a"));
        QCOMPARE(testsupport::awaitTask(cache.bytesFor(page("/b"))), navigation::IconBytes{});
        QVERIFY(!cache.isLoading(page()));
        QVERIFY(view.source().isEmpty());
    }
    QCOMPARE(m_site.requests().size() + m_service.requests().size(), 0);
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());

    // An icon the disk holds is shown without a request.
    const QString key = FaviconCacheService::fileKey(FaviconCacheService::hostOf(page()));
    {
        QFile icon(folder + QLatin1Char('/') + key + QStringLiteral(".img"));
        QVERIFY(icon.open(QIODevice::WriteOnly));
        icon.write(pngOf(200));
    }
    {
        FaviconCacheService cache(folder, http);
        QCOMPARE(testsupport::awaitTask(cache.bytesFor(page())), navigation::IconBytes(pngOf(200)));
    }
    QCOMPARE(m_site.requests().size(), 0);

    // Pictures on again: the site is asked.
    QVERIFY(QFile::remove(folder + QLatin1Char('/') + key + QStringLiteral(".img")));
    prefs.setShowImages(true);
    FaviconCacheService cache(folder, http);
    QCOMPARE(testsupport::awaitTask(cache.bytesFor(page())), navigation::IconBytes(pngOf(300)));
    QCOMPARE(m_site.requestCount("/favicon.ico"), 1);
}

void FaviconServiceTest::aMissIsKeptOnDiskForADay_data()
{
    QTest::addColumn<int>("hoursLater");
    QTest::addColumn<int>("requests");
    QTest::addRow("the next start, an hour later") << 1 << 1;
    QTest::addRow("the next start, 25 hours later") << 25 << 2;
}

// A site without an icon is asked once; a start within the day (a new cache over the same folder)
// asks nothing, a later one asks again.
void FaviconServiceTest::aMissIsKeptOnDiskForADay()
{
    QFETCH(int, hoursLater);
    QFETCH(int, requests);
    platform::FakeClock clock;
    clock.setWallTime(QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC));
    platform::HttpClient http;
    const QString dir = testsupport::makeScratchDir(QStringLiteral("favicon-cache-miss"));
    m_site.serve("/favicon.ico", ScriptedResponse::withStatus(404, "no icon here"));
    {
        FaviconCacheService first(dir, http);
        QVERIFY(!testsupport::awaitTask(first.bytesFor(page())));
        QVERIFY(!testsupport::awaitTask(first.bytesFor(page("/again"))));
    }
    QCOMPARE(m_site.requestCount("/favicon.ico"), 1);
    clock.setWallTime(QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC).addSecs(hoursLater * 3600));
    FaviconCacheService next(dir, http);
    QVERIFY(!testsupport::awaitTask(next.bytesFor(page())));
    QCOMPARE(m_site.requestCount("/favicon.ico"), requests);
    QCOMPARE(m_service.requests().size(), 0);
}

void FaviconServiceTest::iconAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("icon");
    QTest::addRow("a page") << QStringLiteral("https://www.Example.com/a/b?q=1#f") << QStringLiteral("https://www.example.com/favicon.ico");
    QTest::addRow("a page on a port") << QStringLiteral("http://127.0.0.1:8080/x") << QStringLiteral("http://127.0.0.1:8080/favicon.ico");
    QTest::addRow("a typed host") << QStringLiteral(" news.example ") << QStringLiteral("https://news.example/favicon.ico");
    QTest::addRow("an app page") << QStringLiteral("corvane://extension-store") << QString();
    QTest::addRow("a file") << QStringLiteral("file:///home/user/a.html") << QString();
    QTest::addRow("a script") << QStringLiteral("javascript:alert(1)") << QString();
    QTest::addRow("nothing") << QString() << QString();
}

void FaviconServiceTest::iconAddresses()
{
    QFETCH(QString, url);
    QFETCH(QString, icon);
    QCOMPARE(FaviconCacheService::iconAddressOf(url).toString(), icon);
}

void FaviconServiceTest::hostsAndKeys()
{
    QCOMPARE(FaviconCacheService::hostOf(QStringLiteral("www.Example.com/x")), QStringLiteral("example.com"));
    // Only a leading "www." goes: the icon of one site is never another's.
    QCOMPARE(FaviconCacheService::hostOf(QStringLiteral("https://pwww.aypal.test/")), QStringLiteral("pwww.aypal.test"));
    QCOMPARE(FaviconCacheService::hostOf(QString()), QString());
    QCOMPARE(FaviconCacheService::fileKey(QStringLiteral("A_b.c-d:80")), QStringLiteral("a_b.c-d_80"));
    QCOMPARE(FaviconCacheService::imageTypeOf(QByteArray("\0\0\1\0\1\0", 6)), QStringLiteral("image/x-icon"));
    QCOMPARE(FaviconCacheService::imageTypeOf(QByteArray("<svg xmlns='http://www.w3.org/2000/svg'/>")), QStringLiteral("image/svg+xml"));
    QCOMPARE(FaviconCacheService::imageTypeOf(QByteArray("<!doctype html>")), QString());
}

// "Delete all data" takes the program's icons: the files go, and the next view asks the site again.
void FaviconServiceTest::deletingAllDataForgetsTheIcons()
{
    platform::HttpClient http;
    const std::unique_ptr<FaviconCacheService> icons = navigation::makeSiteIconCache(http);
    FaviconCacheService &cache = *icons;
    QDir(cache.folder()).removeRecursively();
    m_site.serve("/favicon.ico", ScriptedResponse::ok(pngOf(300), "image/png"));
    QVERIFY(testsupport::awaitTask(cache.bytesFor(page())));
    QVERIFY(!QDir(cache.folder()).isEmpty(QDir::Files));
    QCOMPARE(m_site.requestCount("/favicon.ico"), 1);

    platform::DataWipe::instance().announce();
    QVERIFY(QDir(cache.folder()).isEmpty(QDir::Files));
    QVERIFY(!cache.knows(page()));
    QVERIFY(testsupport::awaitTask(cache.bytesFor(page())));
    QCOMPARE(m_site.requestCount("/favicon.ico"), 2);

    // A lookup the site is still answering when the data goes writes nothing back.
    platform::DataWipe::instance().announce();
    auto held = ScriptedResponse::ok(pngOf(300), "image/png");
    held.gate = std::make_shared<testsupport::ResponseGate>();
    m_site.serve("/favicon.ico", held);
    auto late = cache.bytesFor(page());
    QTRY_COMPARE(m_site.requestCount("/favicon.ico"), 3);
    platform::DataWipe::instance().announce();
    held.gate->open();
    const auto answer = testsupport::awaitTask(std::move(late));
    QVERIFY(!answer.has_value());
    QVERIFY(QDir(cache.folder()).isEmpty(QDir::Files));
    QVERIFY(!cache.knows(page()));
}

QTEST_GUILESS_MAIN(FaviconServiceTest)
#include "faviconservicetest.moc"
