#include "downloads/hlsplaylist.h"

#include <QTest>

using namespace corvane::downloads;
using namespace Qt::StringLiterals;

class HlsPlaylistTest : public QObject {
    Q_OBJECT
private slots:
    void bestVariant_data();
    void bestVariant();
    void variantIndexCountsEveryUriLine();
    void sumExtinf_data();
    void sumExtinf();
    void mediaPlaylistKeysMapsAndRanges();
};

void HlsPlaylistTest::bestVariant_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // empty: none

    QTest::addRow("first of two equal highest")
        << u"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100\nlow.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=500\nhigh-a.m3u8\n"
           "#EXT-X-STREAM-INF:BANDWIDTH=500\nhigh-b.m3u8\n"_s
        << u"http://h.test/live/high-a.m3u8"_s;
    QTest::addRow("tag on the last line is not chosen")
        << u"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100\nlow.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=900"_s
        << u"http://h.test/live/low.m3u8"_s;
    QTest::addRow("carriage returns are trimmed")
        << u"#EXTM3U\r\n#EXT-X-STREAM-INF:BANDWIDTH=100\r\nhttps://cdn.test/a.m3u8\r\n"_s
        << u"https://cdn.test/a.m3u8"_s;
    QTest::addRow("average bandwidth first does not win")
        << u"#EXTM3U\n#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=9000,BANDWIDTH=200\na.m3u8\n"
           "#EXT-X-STREAM-INF:BANDWIDTH=300\nb.m3u8\n"_s
        << u"http://h.test/live/b.m3u8"_s;
    QTest::addRow("zero bandwidth is never chosen")
        << u"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=0\na.m3u8\n"_s << QString();
}

void HlsPlaylistTest::bestVariant()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const auto best = HlsPlaylist::bestVariant(HlsPlaylist::variants(text, QUrl(u"http://h.test/live/master.m3u8"_s)));
    QCOMPARE(best ? best->url.toString() : QString(), expected);
}

void HlsPlaylistTest::variantIndexCountsEveryUriLine()
{
    // FFmpeg's program numbers follow the variants with a URI, whether or not we can use them.
    const QString text = u"#EXTM3U\n#EXT-X-STREAM-INF:RESOLUTION=10x10\nnobw.m3u8\n"
                         "#EXT-X-STREAM-INF:BANDWIDTH=5,RESOLUTION=640x360\nsd.m3u8\n"_s;
    const auto list = HlsPlaylist::variants(text, QUrl(u"http://h.test/master.m3u8"_s));
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].index, 1);
    QCOMPARE(list[0].resolution, u"640x360"_s);
}

void HlsPlaylistTest::sumExtinf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("sum");
    QTest::addRow("none") << u"#EXTM3U\n"_s << 0.0;
    QTest::addRow("decimals") << u"#EXTINF:1.5,\na.ts\n#EXTINF:2.25,\nb.ts\n"_s << 3.75;
    QTest::addRow("invalid capture skipped") << u"#EXTINF:1.2.3,\na.ts\n#EXTINF:2,\nb.ts\n"_s << 2.0;
}

void HlsPlaylistTest::sumExtinf()
{
    QFETCH(QString, text);
    QFETCH(double, sum);
    QCOMPARE(HlsPlaylist::sumExtinfDurations(text), sum);
}

void HlsPlaylistTest::mediaPlaylistKeysMapsAndRanges()
{
    const QString text = u"#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:7\n"
                         "#EXT-X-MAP:URI=\"init.mp4\"\n"
                         "#EXT-X-KEY:METHOD=AES-128,URI=\"k, 1.key\",IV=0x01\n#EXTINF:2,\ns0.m4s\n"
                         "#EXT-X-KEY:METHOD=NONE\n#EXTINF:2,\nhttp://other.test/s1.m4s\n"_s;
    const auto p = HlsPlaylist::parseMedia(text, QUrl(u"http://h.test/v/media.m3u8"_s));
    QCOMPARE(p.segments.size(), 2);
    QCOMPARE(p.mediaSequence, 7);
    QCOMPARE(p.maps, QList<QUrl>{QUrl(u"http://h.test/v/init.mp4"_s)});
    QCOMPARE(p.keys.size(), 1);
    QCOMPARE(p.keys[0].uri, QUrl(u"http://h.test/v/k,%201.key"_s));
    QCOMPARE(p.keys[0].iv, u"0x01"_s);
    QCOMPARE(p.segments[0].keyIndex, 0);
    QCOMPARE(p.segments[1].keyIndex, -1);
    QCOMPARE(p.segments[1].mapIndex, 0);
    QCOMPARE(p.segments[1].url, QUrl(u"http://other.test/s1.m4s"_s));
    QVERIFY(p.encrypted());
    QVERIFY(!p.byteRanges);
    QVERIFY(HlsPlaylist::parseMedia(u"#EXT-X-BYTERANGE:100@0\na.ts\n"_s, QUrl(u"http://h.test/"_s)).byteRanges);
}

QTEST_GUILESS_MAIN(HlsPlaylistTest)
#include "hlsplaylisttest.moc"
