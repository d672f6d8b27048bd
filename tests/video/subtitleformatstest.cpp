/*
 * Feeds short texts to the SRT, WebVTT and ASS parsers and compares the cues they return. Cue
 * times are held in microseconds, and flat() turns them into milliseconds for the tables. The
 * parsers skip what they do not recognise and return the cues that remain, while loadFile() turns
 * undecodable bytes or an empty result into an error. chooseFormat() looks at the content before
 * the file name. The last tests cover the way back to SRT text and the lookup of the cue for a
 * playing position.
 */
#include "support/testsupport.h"
#include "video/subtitlecues.h"
#include "support/awaittask.h"

#include <QFile>
#include <QTest>

using namespace corvane;
using namespace corvane::video;
namespace SF = corvane::video::SubtitleFormats;

namespace {

// "start ms|end ms|text", for readable comparisons.
QStringList flat(const CueList &cues)
{
    QStringList out;
    // The division drops what is below a millisecond, so a difference of a few microseconds does
    // not show in these comparisons.
    for (const SubCue &c : cues)
        out.append(QStringLiteral("%1|%2|%3").arg(c.startUs / 1000).arg(c.endUs / 1000).arg(c.text));
    return out;
}

} // namespace

// The three subtitle parsers, the choice among them, reading a file and the SRT writer.
class SubtitleFormatsTest : public QObject {
    Q_OBJECT
private slots:
    void srt_data();
    void srt();
    void webVtt_data();
    void webVtt();
    void ass_data();
    void ass();
    void formatChoice_data();
    void formatChoice();
    void loadFile_data();
    void loadFile();
    void writer();
    void currentCue_data();
    void currentCue();
};

void SubtitleFormatsTest::srt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("cues");
    // Shared by the first three rows: the line ending and a byte-order mark must make no
    // difference to the cues.
    const QStringList two{QStringLiteral("1000|2500|Hello"), QStringLiteral("3000|4000|World")};
    QTest::addRow("LF") << QStringLiteral("1\n00:00:01,000 --> 00:00:02,500\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n")
                        << two;
    QTest::addRow("CR LF with a byte-order mark")
        << QStringLiteral("\uFEFF1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nWorld\r\n")
        << two;
    QTest::addRow("lone CR") << QStringLiteral("1\r00:00:01,000 --> 00:00:02,500\rHello\r\r2\r00:00:03,000 --> 00:00:04,000\rWorld")
                             << two;
    // Only an empty line ends a block. Without it the next number and its time line become text of
    // the first cue.
    QTest::addRow("a missing blank line joins the second cue to the first")
        << QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nB")
        << QStringList{QStringLiteral("1000|2000|A\n2\n00:00:03,000 --> 00:00:04,000\nB")};
    // The line of blanks does not end the block, yet it is dropped from the text, so A and B end
    // up on adjacent lines.
    QTest::addRow("a line of blanks separates nothing")
        << QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nA\n   \nB") << QStringList{QStringLiteral("1000|2000|A\nB")};
    QTest::addRow("no cue number") << QStringLiteral("00:00:05,000 --> 00:00:06,000\nX") << QStringList{QStringLiteral("5000|6000|X")};
    // The hours need two digits and the milliseconds three; a time line that falls short yields no
    // cue at all.
    QTest::addRow("one-digit hours are skipped") << QStringLiteral("1\n0:00:01,000 --> 0:00:02,000\nA") << QStringList{};
    QTest::addRow("two-digit milliseconds are skipped") << QStringLiteral("1\n00:00:01,00 --> 00:00:02,00\nA") << QStringList{};
    QTest::addRow("full stops before the milliseconds")
        << QStringLiteral("00:00:01.250 --> 00:00:02.000\nA") << QStringList{QStringLiteral("1250|2000|A")};
    // Minutes and seconds are not limited to 59: 75 s gives 75000 ms, and 1 min 20 s gives 80000.
    QTest::addRow("75 seconds stay 75 seconds")
        << QStringLiteral("00:00:75,000 --> 00:01:20,000\nA") << QStringList{QStringLiteral("75000|80000|A")};
    QTest::addRow("tags are removed") << QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n<i>Hi</i> <font color=\"red\">there</font>")
                                      << QStringList{QStringLiteral("1000|2000|Hi there")};
    // Blank lines are dropped before the tags are removed. The line holding only tags is therefore
    // kept, and becomes empty afterwards.
    QTest::addRow("a line of tags alone leaves an empty line")
        << QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n<b></b>\nText") << QStringList{QStringLiteral("1000|2000|\nText")};
    // A cue needs at least one line of text after its time line; this row and the next have none.
    QTest::addRow("a block without text") << QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n\n") << QStringList{};
    QTest::addRow("a single line") << QStringLiteral("00:00:01,000 --> 00:00:02,000") << QStringList{};
    // The two times are not compared or swapped, so such a cue is passed on as written.
    QTest::addRow("end before start is kept")
        << QStringLiteral("00:00:09,000 --> 00:00:02,000\nA") << QStringList{QStringLiteral("9000|2000|A")};
}

void SubtitleFormatsTest::srt()
{
    QFETCH(QString, text);
    QFETCH(QStringList, cues);
    QCOMPARE(flat(SF::parseSrt(text)), cues);
}

void SubtitleFormatsTest::webVtt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("cues");
    // Unlike the SRT parser, this one leaves tags and character references in the text. The hours
    // may also be left out of a time.
    QTest::addRow("tags and references stay")
        << QStringLiteral("WEBVTT\n\n00:01.000 --> 00:02.000\n<i>Hi</i> &amp; <c.x>you</c>")
        << QStringList{QStringLiteral("1000|2000|<i>Hi</i> &amp; <c.x>you</c>")};
    // One hour is 3600000 ms, so the start is 3601000. What follows the end time on that line goes
    // neither into the time nor into the text.
    QTest::addRow("hours and cue settings")
        << QStringLiteral("WEBVTT\n\n01:00:01.000 --> 01:00:02.500 align:start line:0\nA")
        << QStringList{QStringLiteral("3601000|3602500|A")};
    // A block without a time line gives no cue and does not disturb the ones around it.
    QTest::addRow("a NOTE block between cues yields nothing")
        << QStringLiteral("WEBVTT\n\n00:01.000 --> 00:02.000\nA\n\nNOTE a remark\n\n00:03.000 --> 00:04.000\nB")
        << QStringList{QStringLiteral("1000|2000|A"), QStringLiteral("3000|4000|B")};
    // Combines a byte-order mark, CR LF, header lines and a name line before the time; none of
    // them may reach the cue's text.
    QTest::addRow("header lines and an identifier")
        << QStringLiteral("\uFEFFWEBVTT - Title\r\nKind: captions\r\n\r\ncue-1\r\n00:00:01.000 --> 00:00:02.000\r\nA\r\n")
        << QStringList{QStringLiteral("1000|2000|A")};
    QTest::addRow("a comma is no WebVTT separator") << QStringLiteral("WEBVTT\n\n00:01,000 --> 00:02,000\nA") << QStringList{};
    // The line of one blank goes, and so do the blanks before A, but those after A stay: the lines
    // are not each trimmed at both ends.
    QTest::addRow("blank lines inside are dropped")
        << QStringLiteral("WEBVTT\n\n00:01.000 --> 00:02.000\n  A  \n \nB") << QStringList{QStringLiteral("1000|2000|A  \nB")};
}

void SubtitleFormatsTest::webVtt()
{
    QFETCH(QString, text);
    QFETCH(QStringList, cues);
    QCOMPARE(flat(SF::parseWebVtt(text)), cues);
}

void SubtitleFormatsTest::ass_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("cues");
    const QString head = QStringLiteral("[Script Info]\nTitle: x\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n");
    // The text is the tenth field and runs to the end of the line, so a comma in it is kept. The
    // block in braces is removed and \N becomes a line break.
    QTest::addRow("override block, comma and hard break")
        << head + QStringLiteral("Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,{\\i1}Hello, world\\Nagain")
        << QStringList{QStringLiteral("1000|2500|Hello, world\nagain")};
    // The fraction is read as a whole number of hundredths: .5 and .05 both mean 5, which is 50
    // ms. This row also shows that a Dialogue line is read without a section heading or a Format
    // line.
    QTest::addRow("a fraction of 5 is 50 ms")
        << QStringLiteral("Dialogue: 0,0:00:01.5,0:00:02.05,Default,,0,0,0,,A") << QStringList{QStringLiteral("1050|2050|A")};
    // 123 hundredths are 1230 ms; added to the one second this gives 2230, which is later than the
    // end and still kept.
    QTest::addRow("a three-digit fraction still counts hundredths")
        << QStringLiteral("Dialogue: 0,0:00:01.123,0:00:02.00,Default,,0,0,0,,A") << QStringList{QStringLiteral("2230|2000|A")};
    // The unreadable part alone becomes zero and the others still count: 1 s without its fraction,
    // and 2 s without its hours.
    QTest::addRow("a part too large to be a time counts as zero")
        << QStringLiteral("Dialogue: 0,0:00:01.99999999999,9999999990:00:02.00,Default,,0,0,0,,A")
        << QStringList{QStringLiteral("1000|2000|A")};
    // A time needs hours, minutes and seconds. With a part missing the whole time is 0, but the
    // cue remains.
    QTest::addRow("two parts give zero")
        << QStringLiteral("Dialogue: 0,00:01.00,0:00:02.00,Default,,0,0,0,,A") << QStringList{QStringLiteral("0|2000|A")};
    // The line has to begin with exactly "Dialogue:" and its first field has to be a number.
    QTest::addRow("comments, lower case and the Marked layer are not read")
        << QStringLiteral("Comment: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,A\ndialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,B\n"
                          "Dialogue: Marked=0,0:00:01.00,0:00:02.00,Default,,0,0,0,,C")
        << QStringList{};
    // A block is removed only if something stands between the braces, and only the capital \N is
    // turned into a line break.
    QTest::addRow("empty braces stay, soft breaks stay")
        << QStringLiteral("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{}x\\ny") << QStringList{QStringLiteral("1000|2000|{}x\\ny")};
    // Nothing is left once the overrides are gone, and a cue without text is not kept.
    QTest::addRow("a text of overrides only is skipped")
        << QStringLiteral("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\pos(1,2)}") << QStringList{};
    // The parser does not sort, so callers must not expect ascending start times.
    QTest::addRow("file order, not time order")
        << QStringLiteral("Dialogue: 0,0:00:05.00,0:00:06.00,Default,,0,0,0,,late\r\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,early")
        << QStringList{QStringLiteral("5000|6000|late"), QStringLiteral("1000|2000|early")};
}

void SubtitleFormatsTest::ass()
{
    QFETCH(QString, text);
    QFETCH(QStringList, cues);
    QCOMPARE(flat(SF::parseAss(text)), cues);
}

// Content decides first: the first four rows are recognised by their text although the name says
// otherwise. The name counts where the text gives no sign.
void SubtitleFormatsTest::formatChoice_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    const int srt = int(SF::Format::Srt), vtt = int(SF::Format::WebVtt), ass = int(SF::Format::Ass);
    QTest::addRow("WEBVTT content in a .srt") << QStringLiteral("WEBVTT\n\n00:01.000 --> 00:02.000\nA") << QStringLiteral("a.srt") << vtt;
    QTest::addRow("a byte-order mark and blanks first") << QStringLiteral("\uFEFF \n WEBVTT") << QStringLiteral("a.srt") << vtt;
    QTest::addRow("[Script Info] in a .txt") << QStringLiteral("[Script Info]\n") << QStringLiteral("a.txt") << ass;
    // The Dialogue line may stand on a later line, here after a CR LF.
    QTest::addRow("a Dialogue line inside") << QStringLiteral("x\r\nDialogue: 0,") << QStringLiteral("a.srt") << ass;
    // The extension is compared without regard to case. It wins here although the body is written
    // like SRT, because nothing in the text marks a format.
    QTest::addRow(".vtt by name") << QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nA") << QStringLiteral("b.VTT") << vtt;
    QTest::addRow(".ssa by name") << QStringLiteral("x") << QStringLiteral("c.ssa") << ass;
    // SRT is what remains for an extension that names neither of the other formats, and for a name
    // without one.
    QTest::addRow(".sub is read as SRT") << QStringLiteral("x") << QStringLiteral("d.sub") << srt;
    QTest::addRow("no extension") << QStringLiteral("x") << QStringLiteral("subtitle") << srt;
}

void SubtitleFormatsTest::formatChoice()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(int, format);
    QCOMPARE(int(SF::chooseFormat(text, name)), format);
}

// The column error is a part of the expected message and stays empty for rows that load.
void SubtitleFormatsTest::loadFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("cues");
    QTest::addColumn<QString>("error");
    QTest::addRow("UTF-8 SRT") << QStringLiteral("ok.srt") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nCaf\xc3\xa9\n") << 1 << QString();
    QTest::addRow("WebVTT content named .srt")
        << QStringLiteral("web.srt") << QByteArray("WEBVTT\n\n00:01.000 --> 00:02.000\n<i>x</i>\n") << 1 << QString();
    // E9 is an accented letter in Windows-1252 but an incomplete sequence in UTF-8. The file is
    // refused, not read in a guessed encoding.
    QTest::addRow("Windows-1252 fails") << QStringLiteral("latin.srt") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nCaf\xe9\n")
                                        << 0 << QStringLiteral("not UTF-8");
    // The length is given because the bytes contain zeros, where a plain C string would end. The
    // literal is split after \xfe because the digit 1 would otherwise be read as part of that
    // escape.
    QTest::addRow("UTF-16 fails") << QStringLiteral("wide.srt") << QByteArray("\xff\xfe"
                                                                              "1\0\n\0",
                                                                              6)
                                  << 0 << QStringLiteral("not UTF-8");
    QTest::addRow("no cue") << QStringLiteral("empty.srt") << QByteArray("just text\n") << 0 << QStringLiteral("No subtitle cues found");
}

void SubtitleFormatsTest::loadFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, cues);
    QFETCH(QString, error);
    const QString path = testsupport::makeScratchDir(QStringLiteral("subtitles")) + QLatin1Char('/') + name;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const platform::Result<CueList> loaded = testsupport::awaitTask(SF::loadFile(path));
    // Success means at least one cue, so a readable file without any is an error too.
    QCOMPARE(loaded.ok(), cues > 0);
    if (loaded.ok())
        QCOMPARE(loaded.value().size(), cues);
    else
        QVERIFY2(loaded.error().message.contains(error), qPrintable(loaded.error().message));
}

void SubtitleFormatsTest::writer()
{
    // The second start is 3000999 microseconds, which is written as 00:00:03,000. Reading the text
    // back therefore gives 3000000 and not the original value.
    const CueList cues{{1500000, 3000000, QStringLiteral("One")}, {3000999, 4500000, QStringLiteral("Two\nlines")}};
    QCOMPARE(SF::serializeCuesToSrt(cues), QStringLiteral("1\n00:00:01,500 --> 00:00:03,000\nOne\n\n"
                                                          "2\n00:00:03,000 --> 00:00:04,500\nTwo\nlines\n\n"));
    // No cues give an empty text, without a stray number or line break.
    QCOMPARE(SF::serializeCuesToSrt({}), QString());
    // Hours beyond two digits; milliseconds truncated from microseconds, not rounded.
    QCOMPARE(SF::srtTime(qint64(100) * 3600 * 1000 * 1000 + 61999999), QStringLiteral("100:01:01,999"));
    // What the writer gives, the SRT parser reads back.
    QCOMPARE(SF::parseSrt(SF::serializeCuesToSrt(cues)), CueList({{1500000, 3000000, QStringLiteral("One")},
                                                                  {3000000, 4500000, QStringLiteral("Two\nlines")}}));
}

// Both ends of a cue belong to it: with the outer cue from 1 s to 5 s, 1000 and 5000 still show
// it, while 999 and 5001 give an empty text.
void SubtitleFormatsTest::currentCue_data()
{
    QTest::addColumn<qint64>("positionMs");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("first");
    QTest::addRow("overlap: the viewer takes the later cue, the online page the earlier")
        << qint64(3500) << QStringLiteral("inner") << QStringLiteral("outer");
    QTest::addRow("exactly at an end the cue still shows") << qint64(5000) << QStringLiteral("outer") << QStringLiteral("outer");
    QTest::addRow("exactly at a start") << qint64(1000) << QStringLiteral("outer") << QStringLiteral("outer");
    QTest::addRow("after every cue") << qint64(5001) << QString() << QString();
    QTest::addRow("before every cue") << qint64(999) << QString() << QString();
}

void SubtitleFormatsTest::currentCue()
{
    QFETCH(qint64, positionMs);
    QFETCH(QString, last);
    QFETCH(QString, first);
    // The inner cue lies within the outer one, so at 3500 ms both cover the position and the
    // choice between Last and First becomes visible.
    const CueList cues{{1000000, 5000000, QStringLiteral("outer")}, {3000000, 4000000, QStringLiteral("inner")}};
    // Positions are given in milliseconds but cues are in microseconds, hence the factor of 1000.
    QCOMPARE(SF::currentText(cues, positionMs * 1000, SF::Pick::Last), last);
    QCOMPARE(SF::currentText(cues, positionMs * 1000, SF::Pick::First), first);
}

QTEST_GUILESS_MAIN(SubtitleFormatsTest)
#include "subtitleformatstest.moc"
