#include "downloads/platformdownloadservice.h"

#include <QTest>

using namespace corvane::downloads;

namespace {

class FakePage : public IPageCookieReader {
public:
    std::optional<QString> cookie;
    // A copy: QCoro 0.8 moves from an lvalue given to co_return.
    QCoro::Task<std::optional<QString>> readDocumentCookie() override { co_return std::optional<QString>(cookie); }
};

class FakeJar : public ICookieJar {
public:
    QString header;
    QStringList asked;
    QCoro::Task<QString> liveCookieHeaderForUrl(const QString &url) override
    {
        asked.append(url);
        co_return QString(header);
    }
};

OrderedHeaders build(PlatformDownloadService &requests, const QString &url, FakePage *page, bool desktop,
                     const QString &pageUrl)
{
    return QCoro::waitFor(requests.getWebViewCookiesAndHeaders(url, page, desktop, pageUrl));
}

} // namespace

class PlatformDownloadServiceTest : public QObject {
    Q_OBJECT
private slots:
    void baseHeaders();
    void cookieMerge_data();
    void cookieMerge();
    void pageCookiesStayOnTheirHost();
    void scriptFailureGivesFallback();
    void siteRules();
    void bearerOnlyForOwnHost();
    void detectPlatform_data();
    void detectPlatform();
};

void PlatformDownloadServiceTest::baseHeaders()
{
    FakeJar jar;
    PlatformDownloadService requests(&jar, nullptr);
    FakePage page;
    page.cookie = QStringLiteral("null");
    const auto headers = build(requests, QStringLiteral("https://cdn.test/v.mp4"), &page, false, QString());
    QCOMPARE(headers.names(), (QStringList{QStringLiteral("User-Agent"), QStringLiteral("Accept"),
                                           QStringLiteral("Accept-Language"), QStringLiteral("Accept-Encoding"),
                                           QStringLiteral("Referer"), QStringLiteral("Origin"),
                                           QStringLiteral("Connection"), QStringLiteral("Cache-Control"),
                                           QStringLiteral("Sec-Fetch-Dest"), QStringLiteral("Sec-Fetch-Mode"),
                                           QStringLiteral("Sec-Fetch-Site"), QStringLiteral("Sec-Fetch-User"),
                                           QStringLiteral("Pragma")}));
    QCOMPARE(headers.value(QStringLiteral("Referer")), QString());
    QCOMPARE(headers.value(QStringLiteral("Origin")), QString());
    QVERIFY(!headers.contains(QStringLiteral("Cookie")));
    QCOMPARE(jar.asked, QStringList{QStringLiteral("https://cdn.test/v.mp4")});
    const auto desktop = build(requests, QStringLiteral("https://cdn.test/v.mp4"), &page, true,
                               QStringLiteral("http://page.test:8080/a?b"));
    QVERIFY(desktop.value(QStringLiteral("User-Agent"))->contains(QLatin1String("Macintosh")));
    QCOMPARE(desktop.value(QStringLiteral("Origin")), QStringLiteral("http://page.test:8080"));
    QCOMPARE(desktop.value(QStringLiteral("Referer")), QStringLiteral("http://page.test:8080/a?b"));
}

void PlatformDownloadServiceTest::cookieMerge_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("cookie");
    QTest::addRow("page wins in store's place") << QStringLiteral("a=1; b=2") << QStringLiteral("\"b=3; c=4\"")
                                                << QStringLiteral("a=1; b=3; c=4");
    QTest::addRow("quotes removed") << QString() << QStringLiteral("\"s=\"x\"\"") << QStringLiteral("s=x");
    QTest::addRow("bad pieces skipped") << QStringLiteral("=x; noeq; k=v=w; e=") << QString()
                                        << QStringLiteral("k=v=w; e=");
    QTest::addRow("empty page") << QStringLiteral("a=1") << QStringLiteral("") << QStringLiteral("a=1");
}

void PlatformDownloadServiceTest::cookieMerge()
{
    QFETCH(QString, store);
    QFETCH(QString, page);
    QFETCH(QString, cookie);
    FakeJar jar;
    jar.header = store;
    PlatformDownloadService requests(&jar, nullptr);
    FakePage fake;
    fake.cookie = page;
    const auto headers =
        build(requests, QStringLiteral("https://media.site.test/v.mp4"), &fake, false, QStringLiteral("https://site.test/p"));
    QCOMPARE(headers.value(QStringLiteral("Cookie")), cookie);
}

void PlatformDownloadServiceTest::pageCookiesStayOnTheirHost()
{
    FakeJar jar;
    PlatformDownloadService requests(&jar, nullptr);
    FakePage page;
    page.cookie = QStringLiteral("\"session=secret\"");
    const auto other = build(requests, QStringLiteral("https://evil-site.test/v.mp4"), &page, false,
                             QStringLiteral("https://site.test/watch"));
    QVERIFY(!other.contains(QStringLiteral("Cookie")));
    const auto own = build(requests, QStringLiteral("https://site.test/v.mp4"), &page, false,
                           QStringLiteral("https://site.test/watch"));
    QCOMPARE(own.value(QStringLiteral("Cookie")), QStringLiteral("session=secret"));
}

void PlatformDownloadServiceTest::scriptFailureGivesFallback()
{
    FakeJar jar;
    jar.header = QStringLiteral("a=1");
    PlatformDownloadService requests(&jar, nullptr);
    FakePage page; // no result: the evaluation failed
    QTest::ignoreMessage(QtWarningMsg, "Error getting WebView cookies: the page could not evaluate document.cookie");
    const auto headers = build(requests, QStringLiteral("https://www.instagram.com/v.mp4"), &page, false,
                               QStringLiteral("https://www.instagram.com/"));
    QCOMPARE(headers.names().size(), 7);
    QVERIFY(!headers.contains(QStringLiteral("Cookie")));
    QVERIFY(!headers.contains(QStringLiteral("X-Instagram-AJAX")));
}

void PlatformDownloadServiceTest::siteRules()
{
    FakeJar jar;
    PlatformDownloadService requests(&jar, nullptr, {QStringLiteral("123456789012345"), QString()});
    FakePage page;
    page.cookie = QString();
    const auto ig = build(requests, QStringLiteral("https://scontent.cdninstagram.com/v.mp4"), &page, false, QString());
    QCOMPARE(ig.value(QStringLiteral("X-IG-App-ID")), QStringLiteral("123456789012345"));
    QCOMPARE(ig.value(QStringLiteral("X-ASBD-ID")), QStringLiteral("198387"));
    for (const bool desktop : {false, true}) {
        const auto fb = build(requests, QStringLiteral("https://video.facebook.com/v.mp4"), &page, desktop, QString());
        QVERIFY(fb.value(QStringLiteral("User-Agent"))->startsWith(QLatin1String("Mozilla/5.0 (Windows NT 10.0")));
        QCOMPARE(fb.names().indexOf(QStringLiteral("User-Agent")), 0);
        const auto reddit = build(requests, QStringLiteral("https://v.reddit.com/v.mp4"), &page, desktop, QString());
        QVERIFY(reddit.value(QStringLiteral("User-Agent"))->contains(QLatin1String("Android")));
    }
    const auto tiktok = build(requests, QStringLiteral("https://v16.tiktok.com/v.mp4"), &page, false, QString());
    QCOMPARE(tiktok.value(QStringLiteral("sec-ch-ua-platform"))->size(), 9);
}

void PlatformDownloadServiceTest::bearerOnlyForOwnHost()
{
    FakeJar jar;
    PlatformDownloadService requests(&jar, nullptr, {QString(), QStringLiteral("TOKEN")});
    FakePage page;
    page.cookie = QString();
    const auto own = build(requests, QStringLiteral("https://video.twitter.com/v.mp4"), &page, false, QString());
    QCOMPARE(own.value(QStringLiteral("Authorization")), QStringLiteral("Bearer TOKEN"));
    const auto lookalike = build(requests, QStringLiteral("https://notx.com.evil.test/v.mp4"), &page, false, QString());
    QVERIFY(lookalike.contains(QStringLiteral("x-twitter-active-user")));
    QVERIFY(!lookalike.contains(QStringLiteral("Authorization")));
    PlatformDownloadService unset(&jar, nullptr);
    QVERIFY(!build(unset, QStringLiteral("https://x.com/v.mp4"), &page, false, QString()).contains(QStringLiteral("Authorization")));
}

void PlatformDownloadServiceTest::detectPlatform_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    QTest::addRow("youtube short") << QStringLiteral("https://youtu.be/abc") << QStringLiteral("youtube");
    QTest::addRow("path names a site") << QStringLiteral("https://example.org/youtube.com/x") << QString();
    QTest::addRow("x.com inside longer") << QStringLiteral("https://fox.com/") << QStringLiteral("twitter");
    QTest::addRow("peertube") << QStringLiteral("https://peertube.example/") << QStringLiteral("peertube");
    QTest::addRow("no host") << QStringLiteral("notaurl") << QString();
}

void PlatformDownloadServiceTest::detectPlatform()
{
    QFETCH(QString, url);
    QFETCH(QString, key);
    FakeJar jar;
    PlatformDownloadService requests(&jar, nullptr);
    QCOMPARE(requests.detectPlatformFromUrl(url).value_or(QString()), key);
}

QTEST_GUILESS_MAIN(PlatformDownloadServiceTest)
#include "platformdownloadservicetest.moc"
