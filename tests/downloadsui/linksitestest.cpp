/*
 * Checks how a saved link is classified, named and dated, and which title, image and description
 * are read from the page behind it. Each slot ending in _data fills a table, and the slot of the
 * same name runs once for each row. The page tests fetch over HTTP from a scripted server, one
 * page per row. The time limit has its own test, where a fake clock is moved by hand instead of
 * waiting.
 */
#include "downloadsui/linksites.h"
#include "downloadsui/ogfetcher.h"
#include "i18n/applocale.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "support/awaittask.h"
#include "support/scriptedhttpserver.h"

#include <QTest>

using namespace corvane;
using downloadsui::OGFetcher;
namespace LinkSites = downloadsui::LinkSites;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

// Site recognition of the saved links and the page preview against loopback pages.
class LinkSitesTest : public QObject {
    Q_OBJECT
private slots:
    void quickDownloadable_data();
    void quickDownloadable();
    void platformName_data();
    void platformName();
    void ageText_data();
    void ageText();
    void previewOfPages_data();
    void previewOfPages();
    void previewTimeLimit();
};

// A known host is not enough: on the same video site a watch page or a short counts, but a channel
// does not.
void LinkSitesTest::quickDownloadable_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("quick");
    QTest::addRow("video-site channel") << "https://www.youtube.com/@someone" << false;
    QTest::addRow("video-site watch page") << "https://www.youtube.com/watch?v=abc" << true;
    QTest::addRow("video-site shorts") << "https://youtube.com/shorts/abc" << true;
    QTest::addRow("video-site short link") << "https://youtu.be/abc" << true;
    // The supported address sits only in the query, so a plain text search of the whole link would
    // wrongly accept it.
    QTest::addRow("search link carrying another site") << "https://www.google.com/search?q=instagram.com/p/x" << false;
    QTest::addRow("tiktok short host") << "https://vm.tiktok.com/ZM123/" << true;
    QTest::addRow("dailymotion") << "https://www.dailymotion.com/video/x" << true;
    QTest::addRow("twitch has a look but no downloader") << "https://www.twitch.tv/x" << false;
    QTest::addRow("any other site") << "https://example.org/page" << false;
}

void LinkSitesTest::quickDownloadable()
{
    QFETCH(QString, url);
    QFETCH(bool, quick);
    QCOMPARE(LinkSites::isQuickDownloadable(url), quick);
}

void LinkSitesTest::platformName_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::addRow("www and several labels") << "https://www.news.example.co.uk/a"
                                            << "News";
    QTest::addRow("plain host") << "https://vimeo.com/1"
                                << "Vimeo";
    QTest::addRow("not a url") << "not a url"
                               << "Link";
}

void LinkSitesTest::platformName()
{
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(LinkSites::platformName(url), name);
}

void LinkSitesTest::ageText_data()
{
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("text");
    QTest::addRow("45 minutes") << qint64(45 * 60) << "45m ago";
    // Thirty days is the last age checked in relative form; one day more switches to a date.
    QTest::addRow("30 days") << qint64(30) * 86400 << "30d ago";
    // Counted back from 10 June 2024, 31 days lands on 10 May, written with the day first and no
    // leading zeros.
    QTest::addRow("31 days: the date") << qint64(31) * 86400 << "10/5/2024";
    // A negative age puts the link ten minutes after now, as a clock set back could do, and no
    // negative number is shown.
    QTest::addRow("in the future") << qint64(-600) << "Just now";
}

void LinkSitesTest::ageText()
{
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, text);
    // The current time is passed in, so the expected date doesn't depend on the day the test runs.
    // Noon keeps the date the same even if a clock change shifts the result by an hour.
    const QDateTime now(QDate(2024, 6, 10), QTime(12, 0));
    QCOMPARE(LinkSites::ageText(now.addSecs(-secondsAgo), now), text);
}

void LinkSitesTest::previewOfPages_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("desc");
    // The attributes of a meta tag may come in either order; both are used in this row.
    QTest::addRow("content before property")
        << QByteArray(R"(<meta content="T1" property="og:title"><meta property="og:description" content="D">)") << 200
        << "T1"
        << ""
        << "D";
    // Only values in double quotes are matched, so the title stays empty.
    QTest::addRow("single quotes are not read")
        << QByteArray(R"(<meta property='og:title' content='T'>)") << 200 << ""
        << ""
        << "";
    // The twitter tags stand in for a missing title and image, but a twitter description is
    // ignored.
    QTest::addRow("twitter card image and title, no description fallback")
        << QByteArray(R"(<meta name="twitter:title" content="TT"><meta name="twitter:image" content="https://i.test/a.png"><meta name="twitter:description" content="no">)")
        << 200 << "TT"
        << "https://i.test/a.png"
        << "";
    // The missing scheme is filled in as https, even though the page itself is served over http.
    QTest::addRow("protocol-relative image")
        << QByteArray(R"(<meta property="og:image" content="//cdn.test/a.png">)") << 200 << ""
        << "https://cdn.test/a.png"
        << "";
    // Only scheme and host are put before the path, so the expected address carries no port.
    QTest::addRow("root-relative image gets the page's scheme and host")
        << QByteArray(R"(<meta property="og:image" content="/a.png">)") << 200 << ""
        << "http://127.0.0.1/a.png"
        << "";
    QTest::addRow("relative image stays") << QByteArray(R"(<meta property="og:image" content="a.png">)") << 200 << ""
                                          << "a.png"
                                          << "";
    // A file address leaves the image empty, unlike the relative path above, which passes through
    // unchanged.
    QTest::addRow("a local file is dropped")
        << QByteArray(R"(<meta property="og:image" content="file:///etc/passwd">)") << 200 << ""
        << ""
        << "";
    QTest::addRow("an entity stays encoded")
        << QByteArray(R"(<meta property="og:title" content="A &amp; B">)") << 200 << "A &amp; B"
        << ""
        << "";
    QTest::addRow("an error page is still read")
        << QByteArray(R"(<meta property="og:title" content="Gone">)") << 404 << "Gone"
        << ""
        << "";
}

void LinkSitesTest::previewOfPages()
{
    QFETCH(QByteArray, html);
    QFETCH(int, status);
    QFETCH(QString, title);
    QFETCH(QString, image);
    QFETCH(QString, desc);
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    ScriptedResponse page = ScriptedResponse::ok("<html><head>" + html + "</head></html>", "text/html; charset=utf-8");
    page.status = status;
    server.serve("/page", page);
    platform::HttpClient http;
    const OGFetcher::Preview preview = testsupport::awaitTask(OGFetcher::fetch(http, server.url("/page")));
    // A field that was not found is an empty optional; turning it into an empty string lets the
    // table write "" for it.
    QCOMPARE(preview.title.value_or(QString()), title);
    QCOMPARE(preview.image.value_or(QString()), image);
    QCOMPARE(preview.desc.value_or(QString()), desc);
    // Only the start of the header is compared, so what follows the plus sign may change without
    // breaking this test.
    QVERIFY(server.requests("/page").first().header("User-Agent").startsWith("Mozilla/5.0 (compatible; Corvane/1.0; +"));
    platform::PrefsStore::setInstance(nullptr);
}

void LinkSitesTest::previewTimeLimit()
{
    platform::FakeClock clock;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    ScriptedResponse slow = ScriptedResponse::ok(R"(<meta property="og:title" content="late">)", "text/html");
    // The headers are held back for a minute, so it is the time limit that ends the fetch and not
    // the reply.
    slow.headerDelayMs = 60000;
    server.serve("/slow", slow);
    // The continuation writes to both of these by reference, so they are declared before it and
    // outlive it.
    bool done = false;
    OGFetcher::Preview preview;
    platform::HttpClient http;
    auto waiting = OGFetcher::fetch(http, server.url("/slow")).then([&](OGFetcher::Preview p) {
        preview = p;
        done = true;
    });
    // The request must have reached the server before the clock moves, so that the limit is tested
    // on a fetch already under way.
    QTRY_COMPARE(server.requests("/slow").size(), 1);
    clock.advance(OGFetcher::timeoutMs - 1);
    // Pending events are run here so that a limit firing too early would show; without this, the
    // check below could pass merely because nothing had run yet.
    QCoreApplication::processEvents();
    QVERIFY(!done);
    // This last millisecond completes the limit exactly.
    clock.advance(1);
    QTRY_VERIFY(done);
    // Running out of time gives an ordinary empty preview, so the continuation still runs and
    // callers need no separate error path for it.
    QCOMPARE(preview, OGFetcher::Preview{});
}

QTEST_GUILESS_MAIN(LinkSitesTest)
#include "linksitestest.moc"
