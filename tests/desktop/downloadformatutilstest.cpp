/*
 * Checks the static function that turns an analysed link into a list of choices, for video or for
 * audio. One test runs a table of JSON inputs through it and compares the resulting labels,
 * numbers, addresses and their order; the other builds its maps by hand to look at copied fields,
 * the stream type and the untouched input. The function gets everything from its two arguments, so
 * the rows share no state and can run in any order.
 */
#include "desktop/downloadformatutils.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using corvane::desktop::DownloadFormatUtils;

// The format choices of an analysed link: which entries are offered, their labels and numbers, and
// their order. Each row gives the analysed map as JSON and the expected choices as
// "label|number|address", best first.
class DownloadFormatUtilsTest : public QObject {
    Q_OBJECT
private slots:
    void selectable_data();
    void selectable();
    void copiesAndAddsStreamType();
};

void DownloadFormatUtilsTest::selectable_data()
{
    QTest::addColumn<QByteArray>("media");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QStringList>("expected");

    QTest::addRow("no lists at all") << QByteArray(R"({"title":"x"})") << false << QStringList{};
    QTest::addRow("only empty lists") << QByteArray(R"({"formats":[],"allFormats":[],"audioFormats":[]})") << true
                                      << QStringList{};
    // The first list that is not empty is taken, and in audio mode that is audioFormats. If none
    // of its entries can be used the result is empty; the usable entry in formats is not tried.
    QTest::addRow("audio list whose entries all fail hides audio in formats")
        << QByteArray(R"({"audioFormats":[{"url":"ftp://h/a.mp3"}],"formats":[{"url":"https://h/a.mp3"}]})") << true
        << QStringList{};
    QTest::addRow("empty formats falls through to allFormats, a non-list is passed over")
        << QByteArray(R"({"formats":"nope","allFormats":[{"url":"https://h/v.mp4","height":720}]})") << false
        << QStringList{u"720p|720|https://h/v.mp4"_s};
    // The scheme is compared as written, so HTTPS in capitals does not pass, while spaces around
    // an address do no harm.
    QTest::addRow("capital scheme, other schemes and non-maps are dropped; address is trimmed")
        << QByteArray(R"({"formats":[{"url":"HTTPS://h/a.mp4"},{"url":"data:x"},5,"s",{"url":"  http://h/b.mp4 ","height":480}]})")
        << false << QStringList{u"480p|480|http://h/b.mp4"_s};
    // Six entries each show audio by one sign: stream type, type, MIME type, extension, the ending
    // of the address before its query, or the flag. Letter case does not matter in them. The last
    // entry has no size and no label, hence "Original" and 0.
    QTest::addRow("video mode drops audio of every kind")
        << QByteArray(R"({"formats":[{"url":"https://h/1","streamType":"AUDIOONLY"},{"url":"https://h/2","type":"Audio/mp4"},)"
                      R"({"url":"https://h/3","mimeType":"audio/webm"},{"url":"https://h/4","extension":".M4A"},)"
                      R"({"url":"https://h/5.OPUS?x=1"},{"url":"https://h/6","isAudioOnly":true},{"url":"https://h/7.mp4"}]})")
        << false << QStringList{u"Original|0|https://h/7.mp4"_s};
    // 128.4 is rounded to 128 for both label and number. The entry without a bit rate is called
    // "Audio", and the one with a height but no sign of audio is dropped.
    QTest::addRow("audio mode keeps only audio; bit rate labels and Audio")
        << QByteArray(R"({"audioFormats":[{"url":"https://h/a.m4a","abr":128.4},{"url":"https://h/b","streamType":"audioOnly"},)"
                      R"({"url":"https://h/v.mp4","height":720}]})")
        << true << QStringList{u"128 kbps|128|https://h/a.m4a"_s, u"Audio|0|https://h/b"_s};
    // A missing sound track is known either from hasAudio being false or from the stream type.
    // Only the third entry, which has neither, is left.
    QTest::addRow("video-only dropped on other sites")
        << QByteArray(R"({"platform":"vimeo","formats":[{"url":"https://h/a","height":1080,"hasAudio":false},)"
                      R"({"url":"https://h/b","height":720,"streamType":"videoOnly"},{"url":"https://h/c","height":360}]})")
        << false << QStringList{u"360p|360|https://h/c"_s};
    QTest::addRow("video-only kept for reddit in any case")
        << QByteArray(R"({"platform":"ReDdIt","formats":[{"url":"https://h/a","height":1080,"hasAudio":false},{"url":"https://h/c","height":360}]})")
        << false << QStringList{u"1080p|1080|https://h/a"_s, u"360p|360|https://h/c"_s};
    // Lacking sound does not make an entry audio, and nothing else in it does, so audio mode finds
    // no choice.
    QTest::addRow("hasAudio false is not audio in audio mode")
        << QByteArray(R"({"platform":"bilibili","formats":[{"url":"https://h/a","hasAudio":false}]})") << true << QStringList{};
    QTest::addRow("unknown label gives the height")
        << QByteArray(R"({"formats":[{"url":"https://h/a","quality":"UnKnown","height":720}]})") << false
        << QStringList{u"720p|720|https://h/a"_s};
    // The label is trimmed, and with no height given its digits supply the number.
    QTest::addRow("own label kept, number from the label text")
        << QByteArray(R"({"formats":[{"url":"https://h/a","quality":" HD 1080 "}]})") << false
        << QStringList{u"HD 1080|1080|https://h/a"_s};
    // "12k" is not a number, so abr is used next. In the second entry tbr gives the label, 64.5
    // rounded to 65, but not the number, which stays 0.
    QTest::addRow("bit rate as text counts, mixed text does not")
        << QByteArray(R"({"audioFormats":[{"url":"https://h/a","isAudioOnly":true,"bitrate":"12k","abr":"128"},)"
                      R"({"url":"https://h/b","isAudioOnly":true,"tbr":" 64.5 "}]})")
        << true << QStringList{u"128 kbps|128|https://h/a"_s, u"65 kbps|0|https://h/b"_s};
    // Label and address together decide what is a duplicate, and the first one stays. The
    // differing ids do not count.
    QTest::addRow("same label and address once, same address under two labels twice")
        << QByteArray(R"({"formats":[{"url":"https://h/a","height":720,"id":1},{"url":"https://h/a","height":720,"id":2},)"
                      R"({"url":"https://h/a","quality":"HD","height":720}]})")
        << false << QStringList{u"720p|720|https://h/a"_s, u"HD|720|https://h/a"_s};
    // The first group of digits is used, so 1280x720 reads as 1280.
    QTest::addRow("width x height resolution gives the width")
        << QByteArray(R"({"formats":[{"url":"https://h/a","resolution":"1280x720"}]})") << false
        << QStringList{u"1280p|1280|https://h/a"_s};
    QTest::addRow("resolution without digits is the label")
        << QByteArray(R"({"formats":[{"url":"https://h/a","resolution":" source "}]})") << false
        << QStringList{u"source|0|https://h/a"_s};
    // The text "1080" counts as a number and the height "x" is ignored. Of the two 720 entries the
    // one with bit rate 3000 comes first; the two 360 entries are equal and keep their order, so
    // the sort must be stable.
    QTest::addRow("sorted by number, then bit rate, ties in input order")
        << QByteArray(R"({"formats":[{"url":"https://h/1","height":360},{"url":"https://h/2","height":720,"bitrate":1000},)"
                      R"({"url":"https://h/3","height":720,"bitrate":3000},{"url":"https://h/4","height":360},)"
                      R"({"url":"https://h/5","qualityNum":"1080","height":"x"}]})")
        << false
        << QStringList{u"1080p|1080|https://h/5"_s, u"720p|720|https://h/3"_s, u"720p|720|https://h/2"_s, u"360p|360|https://h/1"_s,
                       u"360p|360|https://h/4"_s};
    // The test for a positive value comes before the rounding: 0.3 is chosen over the height of
    // 720 and only then becomes 0.
    QTest::addRow("a positive number that rounds to 0 decides the number")
        << QByteArray(R"({"formats":[{"url":"https://h/a","qualityNum":0.3,"height":720}]})") << false
        << QStringList{u"Original|0|https://h/a"_s};
    // The number 0.4 is chosen over abr 128 and rounds to 0. The text "0.2" also leaves the label
    // at "Audio", but there the number comes from abr, so this entry sorts first.
    QTest::addRow("a positive bit rate that rounds to 0 decides the bit rate")
        << QByteArray(R"({"audioFormats":[{"url":"https://h/a.mp3","bitrate":0.4,"abr":128},{"url":"https://h/b.mp3","bitrate":"0.2","abr":96}]})")
        << true << QStringList{u"Audio|96|https://h/b.mp3"_s, u"Audio|0|https://h/a.mp3"_s};
    // "m.4a" becomes "m4a", which is an audio extension, so video mode drops the entry.
    QTest::addRow("the extension's first dot is dropped wherever it is")
        << QByteArray(R"({"formats":[{"url":"https://h/1","extension":"m.4a"},{"url":"https://h/2","extension":"mp4","height":240}]})")
        << false << QStringList{u"240p|240|https://h/2"_s};
    // 0 and -5 are passed over as not positive, and the bit rate is used last: 719.5 becomes 720.
    QTest::addRow("half rounds away from zero, zero and negatives skipped")
        << QByteArray(R"({"formats":[{"url":"https://h/a","qualityNum":0,"height":-5,"bitrate":719.5}]})") << false
        << QStringList{u"720p|720|https://h/a"_s};
}

void DownloadFormatUtilsTest::selectable()
{
    QFETCH(QByteArray, media);
    QFETCH(bool, audio);
    QFETCH(QStringList, expected);
    const QVariantMap map = QJsonDocument::fromJson(media).toVariant().toMap();
    // Broken JSON parses to an empty map, which would also give an empty list. This stops a typing
    // error in a row from passing as "no choices".
    QVERIFY(!map.isEmpty());
    QStringList got;
    for (const QVariant &v : DownloadFormatUtils::selectableFormats(map, audio)) {
        const QVariantMap f = v.toMap();
        // The address is trimmed here, so the rows do not settle whether the returned entry keeps
        // its surrounding spaces.
        got << f.value(QStringLiteral("quality")).toString() + u'|' + QString::number(f.value(QStringLiteral("qualityNum")).toInt())
                   + u'|' + f.value(QStringLiteral("url")).toString().trimmed();
    }
    QCOMPARE(got, expected);
}

void DownloadFormatUtilsTest::copiesAndAddsStreamType()
{
    // Has a field the function does not know and the label "unknown", to show that the first is
    // carried over and the second replaced by the height.
    const QVariantMap entry{{QStringLiteral("url"), QStringLiteral("https://h/a.mp4")}, {QStringLiteral("height"), 480}, {QStringLiteral("quality"), QStringLiteral("unknown")}, {QStringLiteral("extra"), 7}};
    const QVariantMap media{{QStringLiteral("formats"), QVariantList{entry}}};
    const QVariantList out = DownloadFormatUtils::selectableFormats(media, false);
    QCOMPARE(out.size(), 1);
    const QVariantMap f = out.first().toMap();
    // The input names no stream type. In video mode an entry with nothing against its sound is
    // marked as muxed.
    QCOMPARE(f.value(QStringLiteral("streamType")).toString(), QStringLiteral("muxed"));
    QCOMPARE(f.value(QStringLiteral("extra")).toInt(), 7);
    QCOMPARE(f.value(QStringLiteral("quality")).toString(), QStringLiteral("480p"));
    // The input map is untouched.
    QCOMPARE(media.value(QStringLiteral("formats")).toList().first().toMap(), entry);
    // A null stream type counts as none.
    const QVariantMap nullType{{QStringLiteral("url"), QStringLiteral("https://h/b.mp4")}, {QStringLiteral("streamType"), QVariant::fromValue(nullptr)}};
    QCOMPARE(DownloadFormatUtils::selectableFormats({{QStringLiteral("formats"), QVariantList{nullType}}}, false)
                 .first()
                 .toMap()
                 .value(QStringLiteral("streamType"))
                 .toString(),
             QStringLiteral("muxed"));
    const QVariantMap audioEntry{{QStringLiteral("url"), QStringLiteral("https://h/a.mp3")}};
    // With no audioFormats present, audio mode goes on to allFormats. The entry is recognised by
    // its .mp3 ending and marked audioOnly.
    const QVariantList audio = DownloadFormatUtils::selectableFormats({{QStringLiteral("allFormats"), QVariantList{audioEntry}}}, true);
    QCOMPARE(audio.first().toMap().value(QStringLiteral("streamType")).toString(), QStringLiteral("audioOnly"));
}

QTEST_GUILESS_MAIN(DownloadFormatUtilsTest)
#include "downloadformatutilstest.moc"
