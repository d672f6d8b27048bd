/*
 * Checks how QuickLinks reads a piece of text: what kind of input it is, which address a browser
 * gets for it, which route a link takes and how its site is named and drawn. The cases are tables:
 * a _data function declares typed columns and fills rows, and QTest runs the function of the same
 * name once per row, where QFETCH reads the columns by name. A column's name and type therefore
 * have to agree in both functions. Rows do not build on one another, so a new one can go anywhere
 * in its table.
 */
#include "quickdl/quicklinks.h"

#include <QTest>

using namespace Qt::StringLiterals;
using corvane::quickdl::QuickLinks;

// The quick downloader's reading of links before it asks anyone: input kinds, the browser address
// of typed text, routing predicates and the names, glyphs and colours of sites.
class QuickLinksTest : public QObject {
    Q_OBJECT
private slots:
    void inputKinds_data();
    void inputKinds();
    void safeBrowserUrl_data();
    void safeBrowserUrl();
    void routing_data();
    void routing();
    void platformNames_data();
    void platformNames();
    void glyphsAndColours_data();
    void glyphsAndColours();
};

// The three flags are separate answers, not one choice out of three. A text can be two kinds at
// once or none of them, so a new row has to state them all.
void QuickLinksTest::inputKinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isUrl");
    QTest::addColumn<bool>("isHomePage");
    QTest::addColumn<bool>("isTorrent");

    QTest::addRow("bare host with a path to an mp4") << u"media.example.org/clips/a.mp4"_s << true << false << false;
    QTest::addRow("single-label host") << u"http://intranet/video.mp4"_s << false << false << false;
    QTest::addRow("text with a space") << u"two words"_s << false << false << false;
    QTest::addRow("empty") << u""_s << false << false << false;
    QTest::addRow("vimeo home without slash") << u"https://vimeo.com"_s << false << true << false;
    // The trailing slash alone turns isUrl to true here, while the instagram home below stays a
    // home page only, even with its slash.
    QTest::addRow("vimeo home with slash is also a media link") << u"https://vimeo.com/"_s << true << true << false;
    QTest::addRow("instagram home") << u"https://www.instagram.com/"_s << false << true << false;
    QTest::addRow("instagram post") << u"https://www.instagram.com/p/Cabc123/"_s << true << false << false;
    QTest::addRow("short douyin home without www only") << u"https://v.douyin.com"_s << false << true << false;
    QTest::addRow("ftp scheme") << u"ftp://files.example.org/a.mp4"_s << false << false << false;
    // isTorrentInput() accepts the scheme in capitals, and a magnet counts as a torrent without
    // counting as a URL.
    QTest::addRow("capital magnet") << u"MAGNET:?xt=urn:btih:abc"_s << false << false << true;
    // The .torrent ending belongs to the path, so ?x=1#top does not hide it. In the next row the
    // path ends in .html and the same letters no longer count.
    QTest::addRow("torrent with query and fragment") << u"https://t.example.org/f.torrent?x=1#top"_s << true << false << true;
    QTest::addRow("torrent.html is a page") << u"https://t.example.org/f.torrent.html"_s << true << false << false;
}

void QuickLinksTest::inputKinds()
{
    QFETCH(QString, text);
    QFETCH(bool, isUrl);
    QFETCH(bool, isHomePage);
    QFETCH(bool, isTorrent);
    QCOMPARE(QuickLinks::isUrl(text), isUrl);
    QCOMPARE(QuickLinks::isHomePageUrl(text), isHomePage);
    QCOMPARE(QuickLinks::isTorrentInput(text), isTorrent);
    // Every non-empty text can be opened by the browser, at worst as a web search.
    QCOMPARE(QuickLinks::looksLikeNavigableText(text), !text.trimmed().isEmpty());
}

void QuickLinksTest::safeBrowserUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");

    QTest::addRow("empty") << u"  "_s << u"https://www.google.com"_s;
    QTest::addRow("a link as it is") << u" https://example.org/a?b=c "_s << u"https://example.org/a?b=c"_s;
    QTest::addRow("bare domain with a path") << u"example.org/watch/1"_s << u"https://example.org/watch/1"_s;
    QTest::addRow("space becomes percent-20") << u"cat videos"_s << u"https://www.google.com/search?q=cat%20videos"_s;
    QTest::addRow("one word") << u"kittens"_s << u"https://www.google.com/search?q=kittens"_s;
    // The scheme test behind this is case-sensitive, unlike the one for magnets. The text falls
    // through to the search and is percent-encoded: the colon becomes %3A and the two slashes
    // %2F%2F.
    QTest::addRow("capital scheme is searched") << u"HTTPS://example.org"_s
                                                << u"https://www.google.com/search?q=HTTPS%3A%2F%2Fexample.org"_s;
    // A scheme that is not a web one ends up as search text instead of an address to open. The
    // parentheses stay unencoded, unlike the colon.
    QTest::addRow("javascript is searched") << u"javascript:alert(1)"_s
                                            << u"https://www.google.com/search?q=javascript%3Aalert(1)"_s;
    QTest::addRow("file path is searched") << u"file:///etc/passwd"_s
                                           << u"https://www.google.com/search?q=file%3A%2F%2F%2Fetc%2Fpasswd"_s;
    QTest::addRow("scheme without host is searched") << u"https://"_s << u"https://www.google.com/search?q=https%3A%2F%2F"_s;
}

void QuickLinksTest::safeBrowserUrl()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QCOMPARE(QuickLinks::toSafeBrowserUrl(text), address);
}

// A row holds the answers of five predicates that are asked separately. One does not imply
// another: a story goes to the backend first without being supported, and a video-site watch page
// is supported without going there.
void QuickLinksTest::routing_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("backendFirst");
    QTest::addColumn<bool>("storyOnly");
    QTest::addColumn<bool>("restricted");
    QTest::addColumn<bool>("downloadableVideoSite");
    QTest::addColumn<bool>("supported");

    QTest::addRow("instagram post") << u"https://www.instagram.com/p/abc/"_s << true << false << false << false << true;
    QTest::addRow("instagram story") << u"https://www.instagram.com/stories/u/1/"_s << true << false << false << false << false;
    QTest::addRow("look-alike host: not backend-first, though its path reads as a post") << u"https://notinstagram.com/p/abc/"_s << false << false << false << false << true;
    QTest::addRow("x status") << u"https://x.com/user/status/123"_s << true << false << false << false << true;
    QTest::addRow("x space") << u"https://x.com/i/spaces/1abc"_s << true << true << false << false << false;
    QTest::addRow("video-site watch") << u"https://www.youtube.com/watch?v=abcdefghijk"_s << false << false << false << true << true;
    QTest::addRow("video-site channel") << u"https://www.youtube.com/@someone"_s << false << false << false << false << false;
    // The list parameter makes the difference: the same channel address is refused without it and
    // accepted with it.
    QTest::addRow("video-site channel with list") << u"https://www.youtube.com/@someone?list=PL1"_s << false << false << false << true
                                                  << true;
    QTest::addRow("apple music") << u"https://music.apple.com/us/album/1"_s << false << false << true << false << false;
    QTest::addRow("facebook video under a page") << u"https://www.facebook.com/page/videos/123/"_s << true << false << false << false
                                                 << true;
}

void QuickLinksTest::routing()
{
    QFETCH(QString, link);
    QFETCH(bool, backendFirst);
    QFETCH(bool, storyOnly);
    QFETCH(bool, restricted);
    QFETCH(bool, downloadableVideoSite);
    QFETCH(bool, supported);
    // QCOMPARE leaves the function at the first mismatch, so a failing row reports one wrong
    // predicate at a time.
    QCOMPARE(QuickLinks::shouldUseServerExtractor(link), backendFirst);
    QCOMPARE(QuickLinks::isBrowserOnlyStoryUrl(link), storyOnly);
    QCOMPARE(QuickLinks::isRestrictedUrl(link), restricted);
    QCOMPARE(QuickLinks::isDownloadableYouTubeUrl(link), downloadableVideoSite);
    QCOMPARE(QuickLinks::isQuickDownloaderSupported(link), supported);
}

// One address is read in three ways of different strictness. The key needs a scheme and a matching
// host, the tag also accepts a site's name inside a longer host or in the query, and the display
// name is asked with the host alone. In the query row the host example.org gives "web" and "Web",
// yet the address in the query sets the tag to "youtube".
void QuickLinksTest::platformNames_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("name"); // of the host without its web-server label

    QTest::addRow("mobile sub-domain") << u"https://m.youtube.com/watch?v=x"_s << u"youtube"_s << u"youtube"_s << u"YouTube"_s;
    QTest::addRow("look-alike without a dot") << u"https://notyoutube.com/watch"_s << u"web"_s << u"youtube"_s << u"YouTube"_s;
    QTest::addRow("no scheme gives web") << u"youtube.com/watch?v=x"_s << u"web"_s << u"youtube"_s << u"YouTube"_s;
    QTest::addRow("not a url") << u"hello there"_s << u"web"_s << u"unknown"_s << u"Web"_s;
    QTest::addRow("query holding a video-site address") << u"https://example.org/?u=youtube.com/watch"_s << u"web"_s << u"youtube"_s
                                                        << u"Web"_s;
    QTest::addRow("x") << u"https://x.com/a/status/1"_s << u"x (twitter)"_s << u"twitter"_s << u"X (Twitter)"_s;
    QTest::addRow("pinterest elsewhere") << u"https://www.pinterest.de/pin/1"_s << u"web"_s << u"pinterest"_s << u"Web"_s;
    QTest::addRow("dailymotion short link") << u"https://dai.ly/x8"_s << u"dailymotion"_s << u"unknown"_s << u"Web"_s;
    QTest::addRow("xigua is douyin") << u"https://www.ixigua.com/123"_s << u"douyin"_s << u"unknown"_s << u"Douyin"_s;
    // A site can have a key of its own and still lack a tag and a display name, so adding it to
    // one lookup does not cover the others.
    QTest::addRow("kick") << u"https://kick.com/c/clips/1"_s << u"kick"_s << u"unknown"_s << u"Web"_s;
}

void QuickLinksTest::platformNames()
{
    QFETCH(QString, url);
    QFETCH(QString, key);
    QFETCH(QString, tag);
    QFETCH(QString, name);
    QCOMPARE(QuickLinks::getPlatformFromUrl(url), key);
    QCOMPARE(QuickLinks::platformLabelForUrl(url), tag);
    QString host = url.contains(QStringLiteral("://")) ? url.section(QStringLiteral("://"), 1) : url;
    host = host.section(u'/', 0, 0).section(u'?', 0, 0);
    if (host.startsWith(u"www."))
        host.remove(0, 4);
    QCOMPARE(QuickLinks::identifyPlatform(host), name);
}

// An icon takes one of two forms: brand with a code point and an empty material name, or not brand
// with code point 0 and a material name. The numbers carry the u suffix because the columns are
// uint and QTest rejects a value of another type.
void QuickLinksTest::glyphsAndColours_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("brand");
    QTest::addColumn<uint>("codePoint");
    QTest::addColumn<QString>("material");
    QTest::addColumn<uint>("colour");

    QTest::addRow("display name and key agree") << u"X (Twitter)"_s << true << 0xe61bu << u""_s << 0xFF14171Au;
    QTest::addRow("douyin takes the tiktok glyph") << u"douyin"_s << true << 0xe07bu << u""_s << 0xFF000000u;
    QTest::addRow("web") << u"Web"_s << false << 0u << u"link"_s << 0xFF6366F1u;
    // Glyph and colour are looked up apart. Dailymotion has its own glyph but shares 0xFF6366F1
    // with Web, while bilibili in the next row has a colour of its own.
    QTest::addRow("dailymotion glyph, default colour") << u"dailymotion"_s << false << 0u << u"ondemand_video"_s << 0xFF6366F1u;
    QTest::addRow("bilibili") << u"Bilibili"_s << false << 0u << u"play_circle_outline"_s << 0xFF00A1D6u;
    QTest::addRow("youtube") << u"youtube"_s << true << 0xf167u << u""_s << 0xFFFF0000u;
}

void QuickLinksTest::glyphsAndColours()
{
    QFETCH(QString, name);
    QFETCH(bool, brand);
    QFETCH(uint, codePoint);
    QFETCH(QString, material);
    QFETCH(uint, colour);
    const QuickLinks::Icon icon = QuickLinks::getIconForPlatform(name);
    QCOMPARE(icon.brand, brand);
    // The cast gives QCOMPARE two operands of the same type, which it requires.
    QCOMPARE(uint(icon.codePoint), codePoint);
    QCOMPARE(icon.materialName, material);
    QCOMPARE(QuickLinks::getColorForPlatform(name), colour);
}

// Runs on a QCoreApplication, so no display is needed. The moc output is included after it because
// the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(QuickLinksTest)
#include "quicklinkstest.moc"
