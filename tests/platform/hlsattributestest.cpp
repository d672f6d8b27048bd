#include "platform/hlsattributes.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace corvane::platform;

using Attributes = QHash<QString, QString>;

// The attribute lists of HLS tags, read once for the download engine, the video-site manifests and
// the extractors' variant lists.
class HlsAttributesTest : public QObject {
    Q_OBJECT
private slots:
    void attributes_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<Attributes>("expected");
        QTest::addRow("plain values") << u"#EXT-X-STREAM-INF:BANDWIDTH=1280000,RESOLUTION=640x360"_s
                                      << Attributes{{u"BANDWIDTH"_s, u"1280000"_s}, {u"RESOLUTION"_s, u"640x360"_s}};
        // The manifest reader kept the quotes and left each caller to strip them.
        QTest::addRow("quoted value loses its quotes, keeps its commas")
            << u"#EXT-X-STREAM-INF:CODECS=\"mp4a.40.2,avc1.4d401e\",BANDWIDTH=5"_s
            << Attributes{{u"CODECS"_s, u"mp4a.40.2,avc1.4d401e"_s}, {u"BANDWIDTH"_s, u"5"_s}};
        QTest::addRow("quoted URI") << u"#EXT-X-MEDIA:URI=\"https://a.test/x,y.m3u8\",TYPE=AUDIO"_s
                                    << Attributes{{u"URI"_s, u"https://a.test/x,y.m3u8"_s}, {u"TYPE"_s, u"AUDIO"_s}};
        // The manifest reader's unquoting cut the first and last character of an unquoted value.
        QTest::addRow("unquoted group id stays whole") << u"#EXT-X-STREAM-INF:AUDIO=140"_s << Attributes{{u"AUDIO"_s, u"140"_s}};
        // The variant lists took the first "BANDWIDTH=" in the text, AVERAGE-BANDWIDTH's tail included.
        QTest::addRow("average bandwidth is its own attribute")
            << u"#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=900,BANDWIDTH=1200"_s
            << Attributes{{u"AVERAGE-BANDWIDTH"_s, u"900"_s}, {u"BANDWIDTH"_s, u"1200"_s}};
        // The manifest reader's pattern split "A=b=c" at the last "=".
        QTest::addRow("value holding an equals sign") << u"#X:A=b=c,D=1"_s << Attributes{{u"A"_s, u"b=c"_s}, {u"D"_s, u"1"_s}};
        // The manifest reader kept names as written.
        QTest::addRow("names upper-cased") << u"#X:bandwidth=7"_s << Attributes{{u"BANDWIDTH"_s, u"7"_s}};
        QTest::addRow("spaces around unquoted values trimmed") << u"#X:A= 1 , B=2"_s
                                                               << Attributes{{u"A"_s, u"1"_s}, {u"B"_s, u"2"_s}};
        QTest::addRow("unclosed quote runs to the end") << u"#X:A=\"x,y"_s << Attributes{{u"A"_s, u"x,y"_s}};
        QTest::addRow("empty value") << u"#X:A=,B=\"\""_s << Attributes{{u"A"_s, QString()}, {u"B"_s, QString()}};
        QTest::addRow("last of a repeated name") << u"#X:A=1,A=2"_s << Attributes{{u"A"_s, u"2"_s}};
        QTest::addRow("tag without a colon") << u"#EXT-X-ENDLIST"_s << Attributes{};
        QTest::addRow("no attributes") << u"#EXTINF:4.0,"_s << Attributes{};
    }

    void attributes()
    {
        QFETCH(QString, line);
        QFETCH(Attributes, expected);
        QCOMPARE(hlsTagAttributes(line), expected);
    }
};

QTEST_GUILESS_MAIN(HlsAttributesTest)
#include "hlsattributestest.moc"
