/*
 * Feeds link texts to static functions of the download service and compares their answers, with no
 * service object and no request sent. The expectations build on each other: a link is brought to
 * one form, its host gives a site key, and that key needs a place in the dispatch table. Further
 * checks tell whether a link is a media file, belongs to the app or the browser, or is a mere
 * homepage. A test with a _data twin runs once per row and reads the columns by name, so both have
 * to use the same names.
 */
#include "extractors/multiplatformdownloadservice.h"
#include "extractors/sitehosts.h"

#include <QTest>

using namespace corvane::extractors;
using namespace Qt::StringLiterals;
using Service = MultiPlatformDownloadService;

class SiteRecognitionTest : public QObject {
    Q_OBJECT
private slots:
    void normalizeUrl_data();
    void normalizeUrl();
    void siteKeys_data();
    void siteKeys();
    void tableHostsKeepTheirGroupKey();
    void directMedia_data();
    void directMedia();
    void inAppOrBrowser_data();
    void inAppOrBrowser();
    void homepages_data();
    void homepages();
};

void SiteRecognitionTest::normalizeUrl_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::addRow("no scheme, blanks around") << u"  vimeo.com/76979871 \n"_s << u"https://vimeo.com/76979871"_s;
    QTest::addRow("a single word still parses as a host") << u"localhost"_s << u"https://localhost"_s;
    // Empty text is not given a scheme; the next row shows that trimming comes before this
    // decision.
    QTest::addRow("empty stays empty") << u""_s << u""_s;
    QTest::addRow("blank becomes empty") << u" \t "_s << u""_s;
    QTest::addRow("http keeps its scheme") << u"http://example.test/a"_s << u"http://example.test/a"_s;
    QTest::addRow("https as it is") << u"https://example.test/a?b=1"_s << u"https://example.test/a?b=1"_s;
    QTest::addRow("a scheme in capitals is not one") << u"HTTPS://Example.test"_s << u"https://HTTPS://Example.test"_s;
    QTest::addRow("no host after the scheme: the text") << u"https://"_s << u"https://"_s;
}

void SiteRecognitionTest::normalizeUrl()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(Service::normalizeUrl(input), expected);
}

void SiteRecognitionTest::siteKeys_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("host");
    QTest::addRow("https form") << u"https://www.reddit.com/r/a/comments/b/c/"_s << u"reddit"_s << u"reddit.com"_s;
    QTest::addRow("no scheme, www and capitals") << u"WWW.Reddit.COM/r/a/comments/b/c/"_s << u"reddit"_s << u"reddit.com"_s;
    QTest::addRow("short link") << u"redd.it/abc"_s << u"reddit"_s << u"redd.it"_s;
    // Site keys go by contained text: "shop.myreddit.com.example" holds "reddit.com". The tube and
    // news rows below are stricter.
    QTest::addRow("a host merely containing a key's text") << u"https://shop.myreddit.com.example/x"_s << u"reddit"_s
                                                           << u"shop.myreddit.com.example"_s;
    QTest::addRow("clips sub-domain") << u"https://clips.twitch.tv/Abc"_s << u"twitch"_s << u"clips.twitch.tv"_s;
    QTest::addRow("sister app of the short-video site") << u"https://www.ixigua.com/123"_s << u"douyin"_s << u"ixigua.com"_s;
    QTest::addRow("PeerTube instance by its first label") << u"https://peertube.example.org/w/abc"_s << u"peertube"_s
                                                          << u"peertube.example.org"_s;
    QTest::addRow("the large PeerTube instance") << u"framatube.org/w/abc"_s << u"peertube"_s << u"framatube.org"_s;
    QTest::addRow("broadcaster") << u"https://www.bbc.co.uk/news/av/x"_s << u"bbc"_s << u"bbc.co.uk"_s;
    QTest::addRow("tube site sub-domain") << u"https://de.pornhub.com/view_video.php?x=1"_s << u"tube"_s << u"de.pornhub.com"_s;
    // The host ends in "pornhub.com" but with no dot before it, so it is no sub-domain, unlike
    // "de.pornhub.com" above.
    QTest::addRow("tube text inside another domain") << u"https://notpornhub.com/v"_s << u"generic"_s << u"notpornhub.com"_s;
    QTest::addRow("news sub-domain") << u"https://edition.cnn.com/videos/x"_s << u"news"_s << u"edition.cnn.com"_s;
    // "ft.com" ends both this host and its path, and neither counts: the letters before it in the
    // host are not closed off by a dot.
    QTest::addRow("news text inside another domain") << u"https://microsoft.com/ft.com"_s << u"generic"_s << u"microsoft.com"_s;
    QTest::addRow("news portal also left to the browser") << u"https://news.yahoo.com/x.html"_s << u"news"_s << u"news.yahoo.com"_s;
    QTest::addRow("any other page") << u"https://example.test/watch"_s << u"generic"_s << u"example.test"_s;
    QTest::addRow("only one www removed") << u"https://www.www.example.test/"_s << u"generic"_s << u"www.example.test"_s;
    QTest::addRow("not a link") << u""_s << u"generic"_s << u""_s;
}

void SiteRecognitionTest::siteKeys()
{
    QFETCH(QString, url);
    QFETCH(QString, key);
    QFETCH(QString, host);
    QCOMPARE(Service::platform(url), key);
    // The host keeps sub-domains such as "clips." even where the key is that of the main site.
    QCOMPARE(Service::hostFor(url), host);
}

// Goes through the tables themselves, so a newly listed host or rule is checked without adding a
// row.
void SiteRecognitionTest::tableHostsKeepTheirGroupKey()
{
    // A group host that happens to contain a site's host text would be sent to that site's extractor.
    for (const QString &host : SiteHosts::tubeHosts())
        QCOMPARE(Service::platform(u"https://"_s + host + u"/v/1"_s), u"tube"_s);
    for (const QString &host : SiteHosts::newsHosts())
        QCOMPARE(Service::platform(u"https://"_s + host + u"/v/1"_s), u"news"_s);
    // Every key recognition gives has a place in the dispatch table.
    const QStringList keys = Service::dispatchKeys();
    // The message names the missing key, as a loop has no row name to show.
    for (const SiteHosts::KeyRule &rule : SiteHosts::siteKeyRules())
        QVERIFY2(keys.contains(rule.key), qPrintable(rule.key));
    // The keys of the two host groups and of unknown pages, checked apart from the rule list.
    for (const QString &key : {u"tube"_s, u"news"_s, u"generic"_s})
        QVERIFY(keys.contains(key));
}

void SiteRecognitionTest::directMedia_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("direct");
    QTest::addRow("capital extension before a query") << u"https://cdn.example.test/v/clip.MP4?x=1"_s << true;
    // A query may follow the extension, as in the row above, but a fragment may not.
    QTest::addRow("extension before a fragment") << u"https://cdn.example.test/v/clip.mp4#t=3"_s << false;
    QTest::addRow("playlist without scheme") << u"cdn.example.test/live/index.m3u8"_s << true;
    QTest::addRow("installer") << u"https://example.test/get/setup.dmg"_s << true;
    // A host alone can match: the text ends in ".zip" and no path is asked for.
    QTest::addRow("bare host with a media-like top-level domain") << u"example.zip"_s << true;
    // The text ends in ".mp4", but inside the query, which does not count.
    QTest::addRow("a page") << u"https://example.test/watch?v=clip.mp4"_s << false;
}

void SiteRecognitionTest::directMedia()
{
    QFETCH(QString, url);
    QFETCH(bool, direct);
    QCOMPARE(Service::isLikelyDirectMediaUrl(url), direct);
}

// The two flags are asked for separately. The rows set one or none of them, never both, so a link
// is not claimed by the app and the browser at once.
void SiteRecognitionTest::inAppOrBrowser_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("inApp");
    QTest::addColumn<bool>("browser");
    QTest::addRow("site with an extractor") << u"https://vimeo.com/1"_s << true << false;
    QTest::addRow("PeerTube instance") << u"https://peertube.example.org/w/abc"_s << true << false;
    QTest::addRow("social network") << u"instagram.com/p/abc"_s << false << true;
    QTest::addRow("federated instance by label prefix") << u"https://mastodon.example.org/@a/1"_s << false << true;
    // The in-app extractor wins for a host in both tables, and the browser flag must then be
    // false.
    QTest::addRow("news portal in both tables") << u"https://news.yahoo.com/x.html"_s << true << false;
    // The ".mp4" extension outweighs the host, which would otherwise lead to the browser.
    QTest::addRow("media file on a browser-detected host") << u"https://x.com/media/clip.mp4"_s << true << false;
    QTest::addRow("tube site") << u"https://www.xvideos.com/video1/x"_s << true << false;
    // Neither flag is a valid answer too: the page is known to no table.
    QTest::addRow("unknown page") << u"https://example.test/page"_s << false << false;
}

void SiteRecognitionTest::inAppOrBrowser()
{
    QFETCH(QString, url);
    QFETCH(bool, inApp);
    QFETCH(bool, browser);
    QCOMPARE(Service::shouldUseInAppExtractor(url), inApp);
    QCOMPARE(Service::shouldPreferBrowserDetection(url), browser);
}

void SiteRecognitionTest::homepages_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("homepage");
    QTest::addRow("bare host") << u"reddit.com"_s << true;
    // Slashes alone count as no path, while "/r/videos" two rows down is one.
    QTest::addRow("www, scheme and trailing slashes") << u"https://www.reddit.com///"_s << true;
    QTest::addRow("a query does not matter") << u"https://vimeo.com/?utm_source=x"_s << true;
    QTest::addRow("any path segment") << u"https://www.reddit.com/r/videos"_s << false;
    QTest::addRow("sub-domain of a listed host") << u"https://m.soundcloud.com"_s << true;
    QTest::addRow("news site") << u"https://edition.cnn.com/"_s << true;
    QTest::addRow("PeerTube marker") << u"peertube.example.org"_s << true;
    // The marker needs its dot: here a hyphen follows "peertube".
    QTest::addRow("PeerTube name not followed by a dot") << u"mypeertube-site.org"_s << false;
    QTest::addRow("video site") << u"youtube.com"_s << true;
    // An empty path is not enough; the host has to be a known one.
    QTest::addRow("unknown host") << u"https://example.test"_s << false;
    QTest::addRow("empty") << u""_s << false;
}

void SiteRecognitionTest::homepages()
{
    QFETCH(QString, url);
    QFETCH(bool, homepage);
    QCOMPARE(Service::isPlatformHomepage(url), homepage);
}

QTEST_GUILESS_MAIN(SiteRecognitionTest)
#include "siterecognitiontest.moc"
