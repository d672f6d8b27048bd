/*
 * Checks the text-reading helpers of Service one by one: media addresses harvested from a page,
 * escaped URLs, file names made from titles, meta tags, content types and HLS master playlists.
 * The helpers are called as static functions on literals, a parsed document or fixture files, so
 * no request is made. Where there is a table, the slot ending in _data fills it and the slot of
 * the same name runs once per row. Format lists are flattened by describe into one line per entry,
 * so a comparison covers content and order together.
 */
#include "extractors/multiplatformdownloadservice.h"

#include "platform/html.h"

#include <QFile>
#include <QTest>

using namespace corvane;
using namespace corvane::extractors;
using namespace Qt::StringLiterals;
using Service = MultiPlatformDownloadService;

namespace {

// Returns a fixture read as UTF-8. A file that does not open ends the whole program: an empty
// string in its place would let the rows that expect an empty list pass without testing anything.
QString fixture(const QString &site, const QString &name)
{
    QFile file(QStringLiteral(CORVANE_EXTRACTOR_FIXTURES) + u'/' + site + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture");
    return QString::fromUtf8(file.readAll());
}

// "quality qualityNum url" per format, in list order.
QStringList describe(const MediaFormats &formats)
{
    QStringList out;
    for (const MediaFormat &format : formats) {
        QString line = format.text(u"quality"_s) + u' ' + format.text(u"qualityNum"_s) + u' ' + format.text(u"url"_s);
        // Harvested formats give three fields and HLS variants a fourth, so a bitrate that turns
        // up or goes missing changes the line and fails the comparison.
        if (format.contains(u"bitrate"_s))
            line += u' ' + format.text(u"bitrate"_s);
        out.append(line);
    }
    return out;
}

} // namespace

class PageOperationsTest : public QObject {
    Q_OBJECT
private slots:
    void harvestKeepsOnlyMediaRenditions();
    void harvestFormatShape();
    void harvestStopsAfter201MatchesOfAPattern();
    void decodeEscapedUrl_data();
    void decodeEscapedUrl();
    void findManifest_data();
    void findManifest();
    void clean_data();
    void clean();
    void metaTags_data();
    void metaTags();
    void mediaContentType_data();
    void mediaContentType();
    void hlsVariants_data();
    void hlsVariants();
};

void PageOperationsTest::harvestKeepsOnlyMediaRenditions()
{
    // Segments, subtitles, images, numbered chunks and ads are passed over; the same URL found by two
    // patterns is listed once; a label out of range lets the URL decide the height; a relative URL is
    // resolved against the page; a malformed escape keeps its text.
    const MediaFormats formats = Service::harvestFormats(fixture(u"generic"_s, u"harvest-noise.js"_s),
                                                         u"https://video.example.test/watch/1"_s);
    // The list runs from the greatest height down. A URL with no known height is labelled Auto
    // with the number 0, which puts it last.
    QCOMPARE(describe(formats), (QStringList{
                                    u"2160p 2160 https://cdn.example.test/v/uhd.mp4"_s,
                                    u"1440p 1440 https://cdn.example.test/v/big/1440/clip.mp4"_s,
                                    u"540p 540 https://cdn.example.test/v/clip-540p.mp4"_s,
                                    u"480p 480 https://video.example.test/media/relative_480p.mp4"_s,
                                    u"Auto 0 https://cdn.example.test/hls/low.m3u8?token=%zz"_s,
                                }));
}

void PageOperationsTest::harvestFormatShape()
{
    // The text names the 720 file first and the 1080 manifest second, one with its label before
    // the URL and one after it. The result is sorted by height, so the manifest becomes entry 0
    // and the file entry 1.
    const MediaFormats formats = Service::harvestFormats(
        u"{\"quality\":\"720\",\"videoUrl\":\"https:\\/\\/cdn.example.test\\/a.mp4\"} "
        "\"url\":\"https://cdn.example.test/m.mpd?x.mp4\",\"quality\":\"1080\""_s,
        u"https://video.example.test/"_s);
    QCOMPARE(formats.size(), 2);
    QCOMPARE(formats.at(0).keys(), (QStringList{u"quality"_s, u"qualityNum"_s, u"url"_s, u"extension"_s,
                                                u"streamType"_s, u"hasAudio"_s}));
    // The path ends in .mpd and the query in .mp4, so this holds only if the extension is taken
    // from the path.
    QCOMPARE(formats.at(0).text(u"extension"_s), u"mpd"_s);
    QCOMPARE(formats.at(0).text(u"quality"_s), u"1080p"_s);
    QCOMPARE(formats.at(1).text(u"url"_s), u"https://cdn.example.test/a.mp4"_s);
    QCOMPARE(formats.at(1).text(u"extension"_s), u"mp4"_s);
    QCOMPARE(formats.at(1).text(u"streamType"_s), u"muxed"_s);
    QCOMPARE(formats.at(1).flag(u"hasAudio"_s), true);
}

void PageOperationsTest::harvestStopsAfter201MatchesOfAPattern()
{
    QString text;
    // The 300 URLs differ by their number, so none is dropped as a duplicate and the 201 that are
    // left show the cap alone.
    for (int i = 0; i < 300; ++i)
        text += u"setVideoUrlHigh(\"https://cdn.example.test/v/%1.mp4\");\n"_s.arg(i);
    QCOMPARE(Service::harvestFormats(text, u"https://video.example.test/"_s).size(), 201);
}

void PageOperationsTest::decodeEscapedUrl_data()
{
    // The input is optional because a missing value is a case of its own: it gives an empty
    // string.
    QTest::addColumn<std::optional<QString>>("input");
    QTest::addColumn<QString>("expected");
    QTest::addRow("null") << std::optional<QString>() << u""_s;
    QTest::addRow("escaped slashes") << std::optional(uR"(https:\/\/cdn.example.test\/v\/a.mp4)"_s)
                                     << u"https://cdn.example.test/v/a.mp4"_s;
    QTest::addRow("unicode escapes") << std::optional(uR"(https:\u002F\u002Fcdn.example.test\u002Fa?x=1\u0026y=2)"_s)
                                     << u"https://cdn.example.test/a?x=1&y=2"_s;
    QTest::addRow("html entity") << std::optional(u"https://cdn.example.test/a?x=1&amp;y=2"_s)
                                 << u"https://cdn.example.test/a?x=1&y=2"_s;
    // E2 82 AC is the euro sign in UTF-8: the escapes are gathered as bytes and read together, not
    // one by one as characters.
    QTest::addRow("percent escapes") << std::optional(u"https://cdn.example.test/a%20b%E2%82%AC.mp4"_s)
                                     << u"https://cdn.example.test/a b€.mp4"_s;
    // Decoding is all or nothing. The percent sign before .mp4 starts no escape, so the valid %41
    // after it stays too instead of becoming A.
    QTest::addRow("stray percent keeps the text") << std::optional(u"https://cdn.example.test/100%.mp4?a=%41"_s)
                                                  << u"https://cdn.example.test/100%.mp4?a=%41"_s;
    QTest::addRow("non-hex escape keeps the text") << std::optional(u"https://cdn.example.test/a%zz.mp4"_s)
                                                   << u"https://cdn.example.test/a%zz.mp4"_s;
    // C3 opens a two-byte sequence, but 28 is a bracket and not a continuation byte.
    QTest::addRow("invalid UTF-8 keeps the text") << std::optional(u"https://cdn.example.test/a%C3%28.mp4"_s)
                                                  << u"https://cdn.example.test/a%C3%28.mp4"_s;
    QTest::addRow("cut UTF-8 sequence keeps the text") << std::optional(u"https://cdn.example.test/a%E2%82.mp4"_s)
                                                       << u"https://cdn.example.test/a%E2%82.mp4"_s;
    // ED A0 80 would be U+D800, half of a surrogate pair, which UTF-8 does not allow.
    QTest::addRow("encoded surrogate keeps the text") << std::optional(u"https://cdn.example.test/a%ED%A0%80.mp4"_s)
                                                      << u"https://cdn.example.test/a%ED%A0%80.mp4"_s;
    QTest::addRow("protocol-relative") << std::optional(uR"(\/\/cdn.example.test\/a.mp4)"_s)
                                       << u"https://cdn.example.test/a.mp4"_s;
    QTest::addRow("other backslashes dropped") << std::optional(u"https://cdn.example.test/a\\.mp4"_s)
                                               << u"https://cdn.example.test/a.mp4"_s;
}

void PageOperationsTest::decodeEscapedUrl()
{
    QFETCH(std::optional<QString>, input);
    QFETCH(QString, expected);
    QCOMPARE(Service::decodeEscapedUrl(input), expected);
}

void PageOperationsTest::findManifest_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::addRow("playlist in capitals") << u"file: 'https://cdn.example.test/a/MASTER.M3U8?t=1', x"_s
                                          << std::optional(u"https://cdn.example.test/a/MASTER.M3U8?t=1"_s);
    // The kind decides and not the place: the .mpd stands first in the text and still loses.
    QTest::addRow("playlist wins over an earlier manifest")
        << u"\"https://cdn.example.test/d/stream.mpd\" then \"https://cdn.example.test/h/index.m3u8\""_s
        << std::optional(u"https://cdn.example.test/h/index.m3u8"_s);
    QTest::addRow("manifest alone") << u"<source src=\"https://cdn.example.test/d/stream.mpd\">"_s
                                    << std::optional(u"https://cdn.example.test/d/stream.mpd"_s);
    // The text is searched as it stands, so a page that escapes its slashes has to be unescaped
    // before this search can find anything.
    QTest::addRow("escaped slashes are no match") << uR"("https:\/\/cdn.example.test\/h\/index.m3u8")"_s
                                                  << std::optional<QString>();
    // The blank after .m3u8 ends the address. The %20 inside it becomes a blank only after the
    // match; decoded earlier, it would have ended the address too.
    QTest::addRow("percent escapes decoded") << u"https://cdn.example.test/h/a%20b.m3u8 "_s
                                             << std::optional(u"https://cdn.example.test/h/a b.m3u8"_s);
    QTest::addRow("none") << u"<p>no stream</p>"_s << std::optional<QString>();
}

void PageOperationsTest::findManifest()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(Service::findManifest(text), expected);
}

void PageOperationsTest::clean_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    // The colon, slash and backslash vanish without leaving a gap, while a run of white space,
    // here the line break and a blank, becomes one blank.
    QTest::addRow("colon, slashes, line break") << u"Part 1:  the/end\\now\n later"_s << u"Part 1 theendnow later"_s;
    QTest::addRow("forbidden characters") << u"a<b>c\"d|e?f*g"_s << u"abcdefg"_s;
    QTest::addRow("tabs are white space") << u"  spaced\t\tout  "_s << u"spaced out"_s;
    QTest::addRow("leading dots and dashes go") << u"...-- Intro"_s << u"Intro"_s;
    // Once the forbidden characters are gone a lone dot is left and is stripped as well, so a
    // caller must be ready for an empty name.
    QTest::addRow("nothing usable") << u" <>?. "_s << QString();
    QTest::addRow("unicode spaces collapse") << u"a\u00A0\u3000b\u2028"_s << u"a b"_s;
    QTest::addRow("300 characters cut to 255 bytes") << QString(300, u'x') << QString(255, u'x');
    // The two blanks become one, which makes 257 characters. The cut at 255 leaves 254 letters and
    // a blank, and that blank goes only if the text is trimmed after the cut.
    QTest::addRow("cut then trimmed") << QString(254, u'y') + u"  zz"_s << QString(254, u'y');
    // U+202E makes the text after it show from right to left, so the name on screen would differ
    // from the real one; U+007F is a control character.
    QTest::addRow("direction marks and DEL go") << u"in\u202Evoice\u007F.mp4"_s << u"invoice.mp4"_s;
    // The emoji is two UTF-16 units but four bytes. Counted in units the text is exactly 255 long
    // and would be kept; counted in bytes it is 257, and since a character may not be split, all
    // of it goes.
    QTest::addRow("no half surrogate at the cut") << QString(253, u'y') + u"\U0001F600"_s << QString(253, u'y');
}

void PageOperationsTest::clean()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(Service::clean(title), expected);
}

void PageOperationsTest::metaTags_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("key");
    QTest::addColumn<std::optional<QString>>("og");
    QTest::addColumn<std::optional<QString>>("twitter");
    // ogMeta looks for property first and name second, while twitterMeta reads name alone, so one
    // key gives a for the first and b for the second.
    QTest::addRow("property wins over name")
        << u"<meta name=\"og:video\" content=\"b\"><meta property=\"og:video\" content=\"a\">"_s << u"og:video"_s
        << std::optional(u"a"_s) << std::optional(u"b"_s);
    QTest::addRow("property without content falls back to name")
        << u"<meta property=\"og:image\"><meta name=\"og:image\" content=\"n\">"_s << u"og:image"_s
        << std::optional(u"n"_s) << std::optional(u"n"_s);
    // An empty content is still an answer: the optional holds an empty string, which differs from
    // having no tag.
    QTest::addRow("present but empty") << u"<meta property=\"og:video\" content=\"\">"_s << u"og:video"_s
                                       << std::optional(u""_s) << std::optional<QString>();
    QTest::addRow("absent") << u"<meta property=\"og:title\" content=\"t\">"_s << u"og:video"_s
                            << std::optional<QString>() << std::optional<QString>();
}

void PageOperationsTest::metaTags()
{
    QFETCH(QString, html);
    QFETCH(QString, key);
    QFETCH(std::optional<QString>, og);
    QFETCH(std::optional<QString>, twitter);
    const platform::HtmlDocument document = platform::HtmlDocument::parse(u"<html><head>"_s + html + u"</head></html>"_s);
    QCOMPARE(Service::ogMeta(document, key), og);
    QCOMPARE(Service::twitterMeta(document, key), twitter);
}

void PageOperationsTest::mediaContentType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("media");
    QTest::addRow("video") << u"video/mp4"_s << true;
    QTest::addRow("audio in capitals") << u"Audio/MPEG"_s << true;
    QTest::addRow("bare octet stream") << u"application/octet-stream"_s << true;
    QTest::addRow("octet stream with a parameter") << u"application/octet-stream; charset=binary"_s << false;
    QTest::addRow("page") << u"text/html; charset=utf-8"_s << false;
    QTest::addRow("none") << u""_s << false;
}

void PageOperationsTest::mediaContentType()
{
    QFETCH(QString, type);
    QFETCH(bool, media);
    QCOMPARE(Service::isMediaContentType(type), media);
}

void PageOperationsTest::hlsVariants_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("playlistUrl");
    QTest::addColumn<QStringList>("expected");
    const QString master = u"https://cdn.example.test/hls/master.m3u8"_s;
    QTest::addRow("lowest first comes back highest first, CR and blank lines, relative URIs")
        << u"master-lowest-first.m3u8"_s << master
        << QStringList{u"1080p 1080 https://cdn.example.test/hls/1080.m3u8 6000000"_s,
                       u"720p 720 https://cdn.example.test/hls/720p/index.m3u8 2500000"_s,
                       u"480p 480 https://cdn.example.test/hls/480.m3u8 1000000"_s};
    QTest::addRow("a playlist URL that does not parse drops relative variants")
        << u"master-lowest-first.m3u8"_s << u""_s << QStringList{u"480p 480 https://cdn.example.test/hls/480.m3u8 1000000"_s};
    // Variants of the same height are cut down to the one with the higher bandwidth. A variant
    // without a height gets Auto and 0 and comes last, whatever its bandwidth.
    QTest::addRow("one variant per height, the higher bandwidth; unknown heights last")
        << u"master-two-720.m3u8"_s << master
        << QStringList{u"720p 720 https://cdn.example.test/hls/b/720.m3u8 3500000"_s,
                       u"Auto 0 https://cdn.example.test/hls/high.m3u8 600000"_s};
    QTest::addRow("separate audio renditions") << u"master-audio.m3u8"_s << master << QStringList{};
    QTest::addRow("audio declaration whose TYPE is not first")
        << u"master-audio-late-type.m3u8"_s << master
        << QStringList{u"720p 720 https://cdn.example.test/hls/720/index.m3u8 2800000"_s};
    QTest::addRow("media playlist") << u"media.m3u8"_s << master << QStringList{};
}

void PageOperationsTest::hlsVariants()
{
    QFETCH(QString, file);
    QFETCH(QString, playlistUrl);
    QFETCH(QStringList, expected);
    const MediaFormats variants = Service::parseHlsMasterVariants(fixture(u"hls"_s, file), playlistUrl);
    QCOMPARE(describe(variants), expected);
    // A variant has the six keys of a harvested format, in the same order, and then bitrate. For
    // rows that expect no variants the loop does nothing.
    for (const MediaFormat &variant : variants)
        QCOMPARE(variant.keys(), (QStringList{u"quality"_s, u"qualityNum"_s, u"url"_s, u"extension"_s, u"streamType"_s,
                                              u"hasAudio"_s, u"bitrate"_s}));
}

// A core application is enough, as nothing is drawn. The moc file has to be included below because
// the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(PageOperationsTest)
#include "pageoperationstest.moc"
