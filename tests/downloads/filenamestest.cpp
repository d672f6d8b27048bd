/*
 * Checks the text and number rules the queue relies on before a transfer starts: when two
 * addresses count as the same download, which file name a download gets, whether a name looks
 * machine-made, and how a file is split into ranges. The functions under test are called as plain
 * static functions, with inputs and expected results in the tables or in the test itself. No
 * network or disk is used.
 */
#include "downloads/filenames.h"
#include "downloads/segmentplanner.h"

#include <QTest>

using namespace corvane::downloads;

class FileNamesTest : public QObject {
    Q_OBJECT
private slots:
    void dedupKey_data();
    void dedupKey();
    void uniqueName_data();
    void uniqueName();
    void generated_data();
    void generated();
    void segmentBounds();
    void segmentSuits();
};

// Two addresses with the same key count as one download. The key leaves out parameters that merely
// defeat caching, so the rows compare pairs and never state the key itself.
void FileNamesTest::dedupKey_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::addRow("t dropped") << QStringLiteral("https://h.test/v.mp4?t=1") << QStringLiteral("https://h.test/v.mp4") << true;
    // Parameter names are matched in any case: CacheBust and cb both go, a=1 stays on both sides,
    // and the keys agree.
    QTest::addRow("cachebust any case") << QStringLiteral("https://h.test/v.mp4?a=1&CacheBust=9") << QStringLiteral("https://h.test/v.mp4?a=1&cb=3") << true;
    QTest::addRow("underscore") << QStringLiteral("https://h.test/v?_=5&a=2") << QStringLiteral("https://h.test/v?a=2") << true;
    // Besides dropping the fragment, the key ignores case in the host and in the path, as /v and
    // /V show.
    QTest::addRow("fragment") << QStringLiteral("https://h.test/v#x") << QStringLiteral("https://H.test/V") << true;
    QTest::addRow("other param") << QStringLiteral("https://h.test/v?a=1") << QStringLiteral("https://h.test/v?a=2") << false;
}

void FileNamesTest::dedupKey()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(FileNames::dedupKeyForUrl(a) == FileNames::dedupKeyForUrl(b), same);
}

void FileNamesTest::uniqueName_data()
{
    QTest::addColumn<QString>("proposed");
    // Full paths of files already saved. The proposed name is compared with their last part.
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QString>("expected");
    QTest::addRow("unsafe removed") << QStringLiteral("a:b?.mp4") << QStringList() << QStringLiteral("ab.mp4");
    QTest::addRow("150 kept") << QString(146, QLatin1Char('x')) + QStringLiteral(".mp4") << QStringList()
                              << QString(146, QLatin1Char('x')) + QStringLiteral(".mp4");
    // The limit covers the whole name and the stem gives way: 251 letters plus 4 bytes for ".mp4"
    // make 255.
    QTest::addRow("300 cut to 255 bytes") << QString(296, QLatin1Char('x')) + QStringLiteral(".mp4") << QStringList()
                                          << QString(251, QLatin1Char('x')) + QStringLiteral(".mp4");
    QTest::addRow("100 kept") << QString(96, QLatin1Char('y')) + QStringLiteral(".mp4") << QStringList()
                              << QString(96, QLatin1Char('y')) + QStringLiteral(".mp4");
    const QString longExt = QLatin1Char('.') + QString(120, QLatin1Char('e'));
    // 123 bytes in all are within the limit, so even a very long ending stays whole.
    QTest::addRow("long text after the dot") << QStringLiteral("ab") + longExt << QStringList()
                                             << QStringLiteral("ab") + longExt;
    QTest::addRow("bidi removed") << QStringLiteral("a\u202Eb.pdf") << QStringList() << QStringLiteral("ab.pdf");
    // 90 CJK characters are 270 bytes: the stem gives way, also for the numbered form.
    const QString cjk = QString(90, QChar(0x6F22));
    // A character takes 3 bytes in UTF-8, so 83 of them and ".mp4" make 253. One more would make
    // 256. The cut falls between characters, never inside one.
    QTest::addRow("CJK within 255 bytes") << cjk + QStringLiteral(".mp4") << QStringList()
                                          << cjk.left(83) + QStringLiteral(".mp4");
    // The number needs room too: " (1).mp4" is 8 bytes, so 82 characters give 254 where 83 would
    // give 257.
    QTest::addRow("CJK numbered within 255 bytes")
        << cjk + QStringLiteral(".mp4") << QStringList{QStringLiteral("/d/") + cjk.left(83) + QStringLiteral(".mp4")}
        << cjk.left(82) + QStringLiteral(" (1).mp4");
    // The plain name and number 1 are both taken, so counting goes on to the first free number.
    QTest::addRow("counter 2") << QStringLiteral("clip.mp4")
                               << QStringList{QStringLiteral("/d/Videos/clip.mp4"), QStringLiteral("/d/Videos/clip (1).mp4")}
                               << QStringLiteral("clip (2).mp4");
}

void FileNamesTest::uniqueName()
{
    QFETCH(QString, proposed);
    QFETCH(QStringList, saved);
    QFETCH(QString, expected);
    QCOMPARE(FileNames::uniqueFileName(proposed, saved), expected);
}

void FileNamesTest::generated_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("generated");
    // A generic word followed by a 13-digit time stamp counts as machine-made. The three digits in
    // the next row are too few, as a person may well have typed them.
    QTest::addRow("time stamp 13") << QStringLiteral("video_1700000000123.mp4") << true;
    QTest::addRow("short number") << QStringLiteral("video_123.mp4") << false;
    QTest::addRow("generic") << QStringLiteral("Video.mp4") << true;
    // Several generic words in a row are still generic, whatever the number of spaces between
    // them.
    QTest::addRow("two generic words") << QStringLiteral("audio  file.mp3") << true;
    QTest::addRow("meaningful") << QStringLiteral("Holiday clip.mp4") << false;
    QTest::addRow("empty") << QString() << false;
}

void FileNamesTest::generated()
{
    QFETCH(QString, name);
    QFETCH(bool, generated);
    QCOMPARE(FileNames::looksLikeGeneratedFilename(name), generated);
}

// The size is divided by six and rounded up, and the last part takes what is left. For 2097152
// that is 349526 five times, so the last part starts at 1747630 and has 349522 bytes.
void FileNamesTest::segmentBounds()
{
    const auto small = SegmentPlanner::plan(2097152);
    QCOMPARE(small.size(), 6);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(small[i].length(), 349526);
    // Both ends are inclusive, as in an HTTP Range header, so the last byte is the size minus one.
    QCOMPARE(small[5], (SegmentBounds{1747630, 2097151}));
    const auto big = SegmentPlanner::plan(10000000);
    QCOMPARE(big[0].toString(), QStringLiteral("bytes=0-1666666"));
    QCOMPARE(big[4].length(), 1666667);
    QCOMPARE(big[5].length(), 1666665);
}

// Splitting starts at exactly 2097152 bytes. It is also ruled out when the first argument is
// false, whatever the size, and when the size is unknown, since no ranges can be worked out then.
void FileNamesTest::segmentSuits()
{
    QVERIFY(!SegmentPlanner::suits(true, 2097151));
    QVERIFY(SegmentPlanner::suits(true, 2097152));
    QVERIFY(!SegmentPlanner::suits(false, 9999999));
    QVERIFY(!SegmentPlanner::suits(true, std::nullopt));
}

QTEST_GUILESS_MAIN(FileNamesTest)
#include "filenamestest.moc"
