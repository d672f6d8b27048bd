/*
 * Tests how a file's type is told from its leading bytes and how a web page or playlist is told
 * from media. Every table function fills rows that the test function of the same stem then
 * receives one at a time. One set of rows has ffmpeg produce real files in a scratch folder and
 * sniffs them from disk. The other sets feed hand-written bytes directly, which covers truncated,
 * misleading and empty input that an encoder would not produce. The scratch folder is made once,
 * before the tests run, and is the state they share.
 */
#include "storage/filetypesniffer.h"
#include "support/testsupport.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace corvane::storage;

// Lets MediaType travel through a QVariant, which the table column and QFETCH of this type need.
// The macro has to stand outside any namespace and before the first use as a column.
Q_DECLARE_METATYPE(corvane::storage::MediaType)

class FileTypeSnifferTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void realFiles_data();
    void realFiles();
    void bytes_data();
    void bytes();
    void missingFile();
    void pageOrPlaylist_data();
    void pageOrPlaylist();

private:
    // Set in initTestCase, which Qt Test runs before the other slots. realFiles writes its outputs
    // here, and missingFile counts on there being no file called "none".
    QString m_dir;
};

void FileTypeSnifferTest::initTestCase() { m_dir = corvane::testsupport::makeScratchDir(QStringLiteral("sniffer")); }

void FileTypeSnifferTest::realFiles_data()
{
    QTest::addColumn<QStringList>("args"); // ffmpeg arguments after the input; the output is appended
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<MediaType>("type");
    // lavfi generates the picture itself, so no sample files are needed. 0.2 s at 10 frames per
    // second gives two frames, enough for a valid container.
    const QStringList video{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("testsrc=duration=0.2:size=64x48:rate=10")};
    const QStringList audio{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("sine=duration=0.2")};
    // Still formats get a single frame, because ffmpeg's image writer wants a numbered name
    // pattern once a second frame arrives.
    const QStringList oneFrame = video + QStringList{QStringLiteral("-frames:v"), QStringLiteral("1")};
    QTest::addRow("png") << oneFrame << "f.png"
                         << "png" << MediaType::Image;
    QTest::addRow("jpeg") << oneFrame << "f.jpg"
                          << "jpg" << MediaType::Image;
    QTest::addRow("gif") << oneFrame << "f.gif"
                         << "gif" << MediaType::Image;
    QTest::addRow("bmp") << oneFrame << "f.bmp"
                         << "bmp" << MediaType::Image;
    QTest::addRow("webp") << oneFrame << "f.webp"
                          << "webp" << MediaType::Image;
    QTest::addRow("mp4") << video << "f.mp4"
                         << "mp4" << MediaType::Video;
    QTest::addRow("mov") << video << "f.mov"
                         << "mov" << MediaType::Video;
    QTest::addRow("webm") << video + QStringList{QStringLiteral("-c:v"), QStringLiteral("libvpx")} << "f.webm"
                          << "webm" << MediaType::Video;
    // Matroska and WebM begin with the same EBML signature, so this row and the one before it pass
    // only if the sniffer looks further than that.
    QTest::addRow("mkv") << video << "f.mkv"
                         << "mkv" << MediaType::Video;
    QTest::addRow("avi") << video << "f.avi"
                         << "avi" << MediaType::Video;
    QTest::addRow("flv") << video << "f.flv"
                         << "flv" << MediaType::Video;
    QTest::addRow("mpeg-ts") << video << "f.ts"
                             << "ts" << MediaType::Video;
    QTest::addRow("mp3 with tag") << audio << "f.mp3"
                                  << "mp3" << MediaType::Audio;
    // Without the ID3v2 tag and the Xing header the file begins directly with an audio frame, so
    // the "ID3" letters of the row above cannot help. The output is g.mp3 to keep the two files
    // apart.
    QTest::addRow("mp3 bare") << audio + QStringList{QStringLiteral("-id3v2_version"), QStringLiteral("0"), QStringLiteral("-write_xing"), QStringLiteral("0")} << "g.mp3"
                              << "mp3" << MediaType::Audio;
    // An M4A is an MP4 container with another brand, so it must come out as audio although its box
    // layout matches the mp4 row.
    QTest::addRow("m4a") << audio << "f.m4a"
                         << "m4a" << MediaType::Audio;
    QTest::addRow("aac adts") << audio << "f.aac"
                              << "aac" << MediaType::Audio;
    QTest::addRow("ogg vorbis") << audio + QStringList{QStringLiteral("-c:a"), QStringLiteral("libvorbis")} << "f.ogg"
                                << "ogg" << MediaType::Audio;
    // Opus sits in an Ogg container just like the Vorbis row, yet its own extension is expected:
    // the page signature alone does not decide.
    QTest::addRow("opus") << audio << "f.opus"
                          << "opus" << MediaType::Audio;
    QTest::addRow("flac") << audio << "f.flac"
                          << "flac" << MediaType::Audio;
    QTest::addRow("wav") << audio << "f.wav"
                         << "wav" << MediaType::Audio;
}

void FileTypeSnifferTest::realFiles()
{
    QFETCH(QStringList, args);
    QFETCH(QString, output);
    QFETCH(QString, extension);
    QFETCH(MediaType, type);
    const QString path = m_dir + u'/' + output;
    QProcess ffmpeg;
    // -nostdin keeps ffmpeg from waiting for a terminal, and -y lets it overwrite an output left
    // in the folder. The path goes last, since ffmpeg applies the options before it to that
    // output.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                             QStringLiteral("-y")}
                     + args + QStringList{path});
    // Also false when ffmpeg could not be started, so a machine without it fails here and not at
    // the sniffing.
    QVERIFY(ffmpeg.waitForFinished(30000));
    QVERIFY2(ffmpeg.exitCode() == 0, ffmpeg.readAllStandardError().constData());
    const auto sniffed = FileTypeSniffer::sniffFile(path);
    // Has to come before the two comparisons, which dereference the optional; a failed QVERIFY
    // leaves the function.
    QVERIFY(sniffed.has_value());
    QCOMPARE(sniffed->extension, extension);
    QCOMPARE(sniffed->type, type);
}

void FileTypeSnifferTest::bytes_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("extension"); // empty: not recognised
    QTest::addRow("pdf") << QByteArray("%PDF-1.7\n%\xE2\xE3") << "pdf";
    QTest::addRow("zip") << QByteArray("PK\x03\x04\x14\x00\x00\x00") << "zip";
    QTest::addRow("flac") << QByteArray("fLaC\x00\x00\x00\x22") << "flac";
    QTest::addRow("amr") << QByteArray("#!AMR\n\x3c") << "amr";
    // The explicit length is needed because the data starts with a zero byte, where a plain C
    // string would end. 16 is 4 bytes of box size, "ftyp", 4 of brand and 4 of minor version. The
    // literal is split because "\x20f" would be read as one longer hex escape.
    QTest::addRow("ftyp M4A") << QByteArray("\x00\x00\x00\x20"
                                            "ftypM4A \x00\x00\x02\x00",
                                            16)
                              << "m4a";
    QTest::addRow("ftyp isom") << QByteArray("\x00\x00\x00\x20"
                                             "ftypisom\x00\x00\x02\x00",
                                             16)
                               << "mp4";
    QTest::addRow("html error page") << QByteArray("<!DOCTYPE html><html><body>404</body></html>") << "";
    QTest::addRow("text") << QByteArray("hello world, plain text") << "";
    // These two bytes do open a JPEG, but such a short head must not lead to a verdict.
    QTest::addRow("too short") << QByteArray("\xFF\xD8") << "";
    // A bitmap begins with "BM" as well, so two matching letters must not be enough.
    QTest::addRow("BM text is no bitmap") << QByteArray("BMW cars are fast and loud") << "";
    QTest::addRow("empty") << QByteArray() << "";
}

void FileTypeSnifferTest::bytes()
{
    QFETCH(QByteArray, head);
    QFETCH(QString, extension);
    const auto sniffed = FileTypeSniffer::sniff(head);
    // No result becomes an empty string, which is how the table writes "not recognised". The media
    // type is not compared here; realFiles does that.
    QCOMPARE(sniffed ? sniffed->extension : QString(), extension);
}

void FileTypeSnifferTest::missingFile()
{
    QVERIFY(!FileTypeSniffer::sniffFile(m_dir + QStringLiteral("/none")).has_value());
}

// Runs the tests with a QCoreApplication, so no display is needed. The slots defined further down
// are already declared in the class, so their place after this line makes no difference.
QTEST_GUILESS_MAIN(FileTypeSnifferTest)
void FileTypeSnifferTest::pageOrPlaylist_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("text");
    QTest::addRow("doctype") << QByteArray("<!DOCTYPE html><html>") << true;
    // Leading white space of several kinds is skipped, and the tag counts in upper case too.
    QTest::addRow("html after white space") << QByteArray(" \r\n\t<HTML lang=en>") << true;
    QTest::addRow("head only") << QByteArray("<head><title>x</title>") << true;
    QTest::addRow("body only") << QByteArray("<body>gone</body>") << true;
    QTest::addRow("page after a byte-order mark") << QByteArray("\xEF\xBB\xBF<!doctype html>") << true;
    QTest::addRow("playlist") << QByteArray("#EXTM3U\n#EXTINF:10,\na.ts") << true;
    // The byte-order mark comes first and the line break after it, so both must be skipped in that
    // order before the lower-case marker is compared.
    QTest::addRow("playlist after a byte-order mark") << QByteArray("\xEF\xBB\xBF\n#extm3u\n") << true;
    QTest::addRow("comment first") << QByteArray("<!-- saved from url --><html>") << true;
    QTest::addRow("script first") << QByteArray("<script>location='/login'</script>") << true;
    QTest::addRow("a table") << QByteArray("\n<TABLE border=1>") << true;
    QTest::addRow("a paragraph") << QByteArray("<p>Gone</p>") << true;
    QTest::addRow("a link") << QByteArray("<a href=/x>x</a>") << true;
    // "<pre>" shares "<p" with the paragraph tag accepted above, so the whole tag name has to
    // match, not its beginning.
    QTest::addRow("a tag that only starts like one") << QByteArray("<pre>") << false;
    // An XML declaration does not make a page: SVG is an image, with or without it.
    QTest::addRow("svg") << QByteArray("<?xml version=\"1.0\"?><svg>") << false;
    QTest::addRow("bare svg") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\">") << false;
    // Length given for the leading zero bytes: 4 of size, 4 of "ftyp" and 4 of brand make 12.
    QTest::addRow("mp4") << QByteArray("\0\0\0\x18"
                                       "ftypmp42",
                                       12)
                         << false;
    QTest::addRow("mp3 tag") << QByteArray("ID3\x04\0\0") << false;
    QTest::addRow("nothing") << QByteArray() << false;
    QTest::addRow("white space only") << QByteArray("   \n") << false;
}

void FileTypeSnifferTest::pageOrPlaylist()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, text);
    QCOMPARE(FileTypeSniffer::isPageOrPlaylist(head), text);
}

#include "filetypesniffertest.moc"
