/*
 * Checks the reading of HLS playlists from short texts, without fetching anything. A master
 * playlist yields variants and audio renditions, from which the best variant and its separate
 * sound are chosen; a media playlist yields segments with the keys and maps they need. Relative
 * references are resolved against the address of the playlist, so the parser is given that address
 * along with the text. Variant numbers get close attention because they must agree with another
 * program's count.
 */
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
    void variantNumbering_data();
    void variantNumbering();
    void referencesResolveAgainstThePlaylist_data();
    void referencesResolveAgainstThePlaylist();
    void separateAudio_data();
    void separateAudio();
    void sumExtinf_data();
    void sumExtinf();
    void mediaPlaylistKeysMapsAndRanges();
};

void HlsPlaylistTest::bestVariant_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // empty: none

    // A later variant must be strictly better to win, so of two with 500 the first one stays.
    QTest::addRow("first of two equal highest")
        << u"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100\nlow.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=500\nhigh-a.m3u8\n"
           "#EXT-X-STREAM-INF:BANDWIDTH=500\nhigh-b.m3u8\n"_s
        << u"http://h.test/live/high-a.m3u8"_s;
    // The 900 tag has no URI line after it, so there is nothing to fetch and the lower variant is
    // taken.
    QTest::addRow("tag on the last line is not chosen")
        << u"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100\nlow.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=900"_s
        << u"http://h.test/live/low.m3u8"_s;
    // A carriage return left at the end of a line would become part of the address.
    QTest::addRow("carriage returns are trimmed")
        << u"#EXTM3U\r\n#EXT-X-STREAM-INF:BANDWIDTH=100\r\nhttps://cdn.test/a.m3u8\r\n"_s
        << u"https://cdn.test/a.m3u8"_s;
    // BANDWIDTH must be read as an attribute of its own. Finding it inside AVERAGE-BANDWIDTH would
    // give the first variant 9000 and make it win over 300.
    QTest::addRow("average bandwidth first does not win")
        << u"#EXTM3U\n#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=9000,BANDWIDTH=200\na.m3u8\n"
           "#EXT-X-STREAM-INF:BANDWIDTH=300\nb.m3u8\n"_s
        << u"http://h.test/live/b.m3u8"_s;
    // The search starts from zero and needs something greater, so a playlist with nothing but zero
    // bandwidths gives no choice at all.
    QTest::addRow("zero bandwidth is never chosen")
        << u"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=0\na.m3u8\n"_s << QString();
}

void HlsPlaylistTest::bestVariant()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The playlist lies in /live/, which is why the relative names in the rows are expected under
    // that folder.
    const auto best = HlsPlaylist::bestVariant(HlsPlaylist::variants(text, QUrl(u"http://h.test/live/master.m3u8"_s)));
    QCOMPARE(best ? best->url.toString() : QString(), expected);
}

void HlsPlaylistTest::variantIndexCountsEveryUriLine()
{
    // FFmpeg's program numbers follow the variants with a URI, whether or not we can use them.
    const QString text = u"#EXTM3U\n#EXT-X-STREAM-INF:RESOLUTION=10x10\nnobw.m3u8\n"
                         "#EXT-X-STREAM-INF:BANDWIDTH=5,RESOLUTION=640x360\nsd.m3u8\n"_s;
    const auto list = HlsPlaylist::variants(text, QUrl(u"http://h.test/master.m3u8"_s));
    // The variant without a bandwidth is left out of the list but has used up number 0. The
    // remaining one sits at position 0 with index 1, so position and index must not be mixed up.
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].index, 1);
    QCOMPARE(list[0].resolution, u"640x360"_s);
}

void HlsPlaylistTest::variantNumbering_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // "index:bandwidth" of each variant listed
    // The URI is the next line that is neither blank nor a comment or tag, and not simply the line
    // below. Otherwise the blank line would be taken as the URI here.
    QTest::addRow("blank line before the URI")
        << u"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=300000\n\nsd.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=900000\nhd.m3u8\n"_s
        << u"0:300000 1:900000"_s;
    QTest::addRow("comment before the URI")
        << u"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=300000\n# the small one\nsd.m3u8\n"
           "#EXT-X-STREAM-INF:BANDWIDTH=900000\n\n# the big one\n\nhd.m3u8\n"_s
        << u"0:300000 1:900000"_s;
    QTest::addRow("other tag before the URI")
        << u"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=300000\n#EXT-X-FUTURE-TAG:X=1\nsd.m3u8\n"
           "#EXT-X-STREAM-INF:BANDWIDTH=900000\nhd.m3u8\n"_s
        << u"0:300000 1:900000"_s;
    // A tag still waiting for its URI is replaced by the next one and uses up no number: the 100
    // is lost, and sd.m3u8 gets index 0 with 300000.
    QTest::addRow("second tag takes the place of the first")
        << u"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100\n#EXT-X-STREAM-INF:BANDWIDTH=300000\nsd.m3u8\n"
           "#EXT-X-STREAM-INF:BANDWIDTH=900000\nhd.m3u8\n"_s
        << u"0:300000 1:900000"_s;
    // Here the dropped variant does have a URI, so it takes number 0 and hd.m3u8 becomes 1.
    QTest::addRow("variant without bandwidth is counted")
        << u"#EXTM3U\n#EXT-X-STREAM-INF:RESOLUTION=160x120\n\nsd.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=900000\nhd.m3u8\n"_s
        << u"1:900000"_s;
    // An I-frame tag carries its URI inside itself. It is neither listed nor counted, so the real
    // variant after it keeps number 0.
    QTest::addRow("i-frame playlists are not variants")
        << u"#EXTM3U\n#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=50,URI=\"if.m3u8\"\n#EXT-X-STREAM-INF:BANDWIDTH=900000\nhd.m3u8\n"_s
        << u"0:900000"_s;
}

void HlsPlaylistTest::variantNumbering()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QStringList got;
    for (const auto &v : HlsPlaylist::variants(text, QUrl(u"http://h.test/master.m3u8"_s)))
        got << u"%1:%2"_s.arg(v.index).arg(v.bandwidth);
    // One joined string checks the count, the order, the indexes and the bandwidths together.
    QCOMPARE(got.join(u' '), expected);
}

void HlsPlaylistTest::referencesResolveAgainstThePlaylist_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("resolved");
    // This and the next two rows begin with the letters "http" but have no scheme, so they are
    // relative. A test for that prefix alone would leave them unresolved.
    QTest::addRow("relative that begins with http-") << u"http-hd/index.m3u8"_s << u"http://h.test/live/http-hd/index.m3u8"_s;
    QTest::addRow("relative that begins with http_") << u"http_seg_0001.ts"_s << u"http://h.test/live/http_seg_0001.ts"_s;
    QTest::addRow("relative that begins with httpkey") << u"httpkey.bin"_s << u"http://h.test/live/httpkey.bin"_s;
    QTest::addRow("absolute https kept") << u"https://cdn.test/a.ts"_s << u"https://cdn.test/a.ts"_s;
    // Schemes are case-insensitive, and QUrl writes them in lower case.
    QTest::addRow("absolute, scheme in capitals") << u"HTTP://cdn.test/a.ts"_s << u"http://cdn.test/a.ts"_s;
    // A reference that starts with two slashes brings its own host and takes just the scheme from
    // the playlist.
    QTest::addRow("network-path reference") << u"//cdn.test/a.ts"_s << u"http://cdn.test/a.ts"_s;
    // The step up leaves /live/, so the result lies directly below the host.
    QTest::addRow("parent folder") << u"../up/a.ts"_s << u"http://h.test/up/a.ts"_s;
    QTest::addRow("absolute path") << u"/root.ts?x=1"_s << u"http://h.test/root.ts?x=1"_s;
}

void HlsPlaylistTest::referencesResolveAgainstThePlaylist()
{
    QFETCH(QString, reference);
    QFETCH(QString, resolved);
    const QUrl base(u"http://h.test/live/master.m3u8"_s);
    // Every kind of reference a playlist holds goes through the same resolution.
    const QString master = u"#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"en\",URI=\"%1\"\n"
                           "#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"a\"\n%1\n"_s.arg(reference);
    // The same reference stands in the audio rendition and as the variant's URI, because arg()
    // replaces both places marked %1.
    const auto top = HlsPlaylist::parse(master.toUtf8(), base);
    QVERIFY(top);
    // value(0) gives a default item when the list is empty, so a parser that finds nothing fails
    // the comparison and does not crash the test.
    QCOMPARE(top->variants.value(0).url.toString(), resolved);
    QCOMPARE(top->renditions.value(0).url.toString(), resolved);
    // The same again for a media playlist, where the reference is the key's address, the map and
    // the segment at once.
    const QString media = u"#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"%1\"\n#EXT-X-MAP:URI=\"%1\"\n#EXTINF:1,\n%1\n"_s.arg(reference);
    const auto p = HlsPlaylist::parse(media.toUtf8(), base);
    QVERIFY(p);
    QCOMPARE(p->media.segments.value(0).url.toString(), resolved);
    QCOMPARE(p->media.keys.value(0).uri.toString(), resolved);
    QCOMPARE(p->media.maps.value(0).toString(), resolved);
}

void HlsPlaylistTest::separateAudio_data()
{
    QTest::addColumn<QString>("media");  // the EXT-X-MEDIA lines
    QTest::addColumn<QString>("group");  // the variant's AUDIO attribute
    QTest::addColumn<QString>("chosen"); // the rendition's URI; empty: none to fetch
    // The marked default wins although another rendition of the group stands before it.
    QTest::addRow("the default of the group")
        << u"#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"fr\",URI=\"fr.m3u8\"\n"
           "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"en\",DEFAULT=YES,AUTOSELECT=YES,URI=\"en.m3u8\"\n"_s
        << u"aud"_s << u"http://h.test/en.m3u8"_s;
    // Without a default, AUTOSELECT is the next mark looked at, again ahead of the order in the
    // file.
    QTest::addRow("autoselect without a default")
        << u"#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"fr\",URI=\"fr.m3u8\"\n"
           "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"en\",AUTOSELECT=YES,URI=\"en.m3u8\"\n"_s
        << u"aud"_s << u"http://h.test/en.m3u8"_s;
    QTest::addRow("the first when none is marked")
        << u"#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"fr\",URI=\"fr.m3u8\"\n"_s << u"aud"_s
        << u"http://h.test/fr.m3u8"_s;
    QTest::addRow("another group is not the variant's")
        << u"#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"other\",NAME=\"fr\",DEFAULT=YES,URI=\"fr.m3u8\"\n"_s << u"aud"_s << QString();
    // The default has no URI, which in HLS means its sound is already in the variant's own stream.
    // The choice ends there; going on to the next entry with a URI would fetch the commentary
    // instead.
    QTest::addRow("default without a URI: the sound is in the variant")
        << u"#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"main\",DEFAULT=YES\n"
           "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"commentary\",URI=\"c.m3u8\"\n"_s
        << u"aud"_s << QString();
    // The group name matches, so the type alone keeps this entry out.
    QTest::addRow("subtitles are not audio")
        << u"#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"aud\",NAME=\"en\",DEFAULT=YES,URI=\"s.m3u8\"\n"_s << u"aud"_s << QString();
    QTest::addRow("variant names no group")
        << u"#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"en\",DEFAULT=YES,URI=\"en.m3u8\"\n"_s << QString() << QString();
}

void HlsPlaylistTest::separateAudio()
{
    QFETCH(QString, media);
    QFETCH(QString, group);
    QFETCH(QString, chosen);
    // A variant without a group has no AUDIO attribute at all, which is not the same as an
    // attribute with an empty value.
    const QString attr = group.isEmpty() ? QString() : u",AUDIO=\"%1\""_s.arg(group);
    const QString text = u"#EXTM3U\n"_s + media + u"#EXT-X-STREAM-INF:BANDWIDTH=1000%1\nv.m3u8\n"_s.arg(attr);
    const auto top = HlsPlaylist::parse(text.toUtf8(), QUrl(u"http://h.test/master.m3u8"_s));
    QVERIFY(top);
    QCOMPARE(top->variants.size(), 1);
    // The link between variant and rendition is this name, so it is checked before the choice that
    // depends on it.
    QCOMPARE(top->variants[0].audioGroup, group);
    const auto audio = HlsPlaylist::separateAudio(*top, top->variants[0]);
    QCOMPARE(audio ? audio->url.toString() : QString(), chosen);
}

void HlsPlaylistTest::sumExtinf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("sum");
    QTest::addRow("none") << u"#EXTM3U\n"_s << 0.0;
    QTest::addRow("decimals") << u"#EXTINF:1.5,\na.ts\n#EXTINF:2.25,\nb.ts\n"_s << 3.75;
    // "1.2.3" is picked up as digits and dots but is no number. It adds nothing, and the sum goes
    // on with the 2 that follows.
    QTest::addRow("invalid capture skipped") << u"#EXTINF:1.2.3,\na.ts\n#EXTINF:2,\nb.ts\n"_s << 2.0;
}

void HlsPlaylistTest::sumExtinf()
{
    QFETCH(QString, text);
    QFETCH(double, sum);
    QCOMPARE(HlsPlaylist::sumExtinfDurations(text), sum);
}

// Follows the state that a media playlist carries from line to line: a key or map applies to the
// segments after it until another tag changes it.
void HlsPlaylistTest::mediaPlaylistKeysMapsAndRanges()
{
    // The key's URI holds a comma and a space inside its quotes. Splitting the attributes at plain
    // commas would cut it short and lose the rest of the address.
    const QString text = u"#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:7\n"
                         "#EXT-X-MAP:URI=\"init.mp4\"\n"
                         "#EXT-X-KEY:METHOD=AES-128,URI=\"k, 1.key\",IV=0x01\n#EXTINF:2,\ns0.m4s\n"
                         "#EXT-X-KEY:METHOD=NONE\n#EXTINF:2,\nhttp://other.test/s1.m4s\n"_s;
    const auto p = HlsPlaylist::parseMedia(text, QUrl(u"http://h.test/v/media.m3u8"_s));
    QCOMPARE(p.segments.size(), 2);
    QCOMPARE(p.mediaSequence, 7);
    QCOMPARE(p.maps, QList<QUrl>{QUrl(u"http://h.test/v/init.mp4"_s)});
    // METHOD=NONE ends encryption and adds no entry, so two key tags leave one key.
    QCOMPARE(p.keys.size(), 1);
    QCOMPARE(p.keys[0].uri, QUrl(u"http://h.test/v/k,%201.key"_s));
    QCOMPARE(p.keys[0].iv, u"0x01"_s);
    // keyIndex is a position in the key list, and -1 marks a segment that is not encrypted.
    QCOMPARE(p.segments[0].keyIndex, 0);
    QCOMPARE(p.segments[1].keyIndex, -1);
    // Ending the encryption does not end the map: the second segment still needs the init file.
    QCOMPARE(p.segments[1].mapIndex, 0);
    QCOMPARE(p.segments[1].url, QUrl(u"http://other.test/s1.m4s"_s));
    // One encrypted segment is enough for the whole playlist to count as encrypted, even though
    // the last one is clear.
    QVERIFY(p.encrypted());
    QVERIFY(!p.byteRanges);
    QVERIFY(HlsPlaylist::parseMedia(u"#EXT-X-BYTERANGE:100@0\na.ts\n"_s, QUrl(u"http://h.test/"_s)).byteRanges);
}

QTEST_GUILESS_MAIN(HlsPlaylistTest)
#include "hlsplaylisttest.moc"
