/*
 * Checks the titles derived from file names and the metadata read from audio files that the tests
 * build on disk. One generated tone is the source: a test copies it, writes tags into the copy,
 * reads it through a fresh service and compares the result with the row's expectation. Where a
 * read might block or run long, the static tag reader runs on a worker thread under a time limit,
 * and its result is then combined with the path by hand. The memo tests instead keep one service
 * over many reads and watch its counters. Everything lives under one scratch folder, which has to
 * exist before the first data function runs.
 */
#include "audio/audiometadataservice.h"
#include "audio/filetitles.h"
#include "support/awaittask.h"
#include "support/mediafixtures.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QRandomGenerator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;
using audio::AudioMetadata;
using audio::AudioMetadataService;
namespace FileTitles = audio::FileTitles;

// Lets QTest carry the tags as a column type, which addColumn and QFETCH need. The macro
// specialises a Qt template, so it stands at global scope and names the type in full.
Q_DECLARE_METATYPE(corvane::testsupport::TestTags)

// Titles from file names, and what the tag reader makes of files whose tags the test wrote.
class AudioMetadataServiceTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds these slots by name: this one runs once before the others, and a slot ending
    // in _data fills the table for the slot of the same name without the suffix. A renamed test
    // must take its _data slot along.
    void initTestCase();
    void displayFileName_data();
    void displayFileName();
    void nowPlayingTitle_data();
    void nowPlayingTitle();
    void fallbackTitleAndArtist_data();
    void fallbackTitleAndArtist();
    void tagsWinOverTheFileName_data();
    void tagsWinOverTheFileName();
    void durationNeedsFiveSeconds_data();
    void durationNeedsFiveSeconds();
    void memoKeepsTwoHundredFilesByVersion();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void hugeFileOfNoFramesEnds();
    void coverIsKeptSmall_data();
    void coverIsKeptSmall();
    void manyBigCoversStayWithinTheBudget();

private:
    // Shared by all tests that touch the disk, so each uses its own subfolder or file names to
    // stay clear of the others.
    QString m_dir;
    // The untagged one-second source. Tests tag copies of it and leave this file as it is, since
    // later tests copy it again.
    QString m_tone;
};

// A failed check here stops the whole run, so no test has to ask whether the folder and the tone
// exist.
void AudioMetadataServiceTest::initTestCase()
{
    m_dir = testsupport::makeScratchDir(QStringLiteral("tags"));
    m_tone = m_dir + QStringLiteral("/source.mp3");
    QVERIFY(testsupport::makeTone(m_tone, 1.0));
}

void AudioMetadataServiceTest::displayFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addRow("Linux path") << "/home/u/Music/song.mp3"
                                << "song.mp3";
    QTest::addRow("Windows path") << "C:\\Music\\song.mp3"
                                  << "song.mp3";
    // Both separators count whatever the platform: the last one of either kind ends the folder
    // part.
    QTest::addRow("mixed separators") << "C:\\Music/sub\\song.mp3"
                                      << "song.mp3";
    QTest::addRow("bare name") << "song.mp3"
                               << "song.mp3";
    QTest::addRow("empty") << ""
                           << "";
}

void AudioMetadataServiceTest::displayFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(FileTitles::displayFileName(path), name);
}

void AudioMetadataServiceTest::nowPlayingTitle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    // Underscores and the hyphen turn into spaces and the hashtag goes as a whole word, while text
    // in parentheses stays.
    QTest::addRow("hashtag, underscores, hyphen") << "C:\\Music\\My_Song-Name #viral (Official).mp3"
                                                  << "My Song Name (Official)";
    QTest::addRow("the same name on Linux") << "/music/My_Song-Name #viral (Official).mp3"
                                            << "My Song Name (Official)";
    // Cleaning would leave nothing here, so the name without its extension is used uncleaned.
    QTest::addRow("only a pictograph: the bare name") << "/m/\U0001F3B5.mp3"
                                                      << "\U0001F3B5";
    // The pattern ends on a word boundary, so a copy counter after the mark stays.
    QTest::addRow("site words and download mark") << "/m/instagram reel Dance download (2).MP4"
                                                  << "Dance (2)";
    QTest::addRow("extension in any case") << "/m/Track.FLAC"
                                           << "Track";
    // The two control characters fare differently: the line break becomes a space, the direction
    // override disappears without leaving one.
    QTest::addRow("line break and override in the name") << "/m/Two\nLines \u202Eevil.mp3"
                                                         << "Two Lines evil";
}

void AudioMetadataServiceTest::nowPlayingTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(FileTitles::deriveTitleFromFilename(path), title);
}

void AudioMetadataServiceTest::fallbackTitleAndArtist_data()
{
    // Files without tags: what the file name gives.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addRow("artist - title") << "Some Artist - Some Song.mp3"
                                    << "Some Song"
                                    << "Some Artist";
    // Only a hyphen with spaces around it separates artist from title; one inside a word is a
    // joiner and becomes a space.
    QTest::addRow("joined words, no artist") << "words_joined-by_hyphen.mp3"
                                             << "words joined by hyphen"
                                             << "";
    // The split and the cleaning work together: "Band" is taken off as the artist, and the rest
    // loses its hashtag, pictograph, site words and download mark until only "Tune" remains.
    QTest::addRow("hashtag, emoji, reel label, download")
        << "Band - Tune #fyp \U0001F525 instagram reel download.mp4"
        << "Tune"
        << "Band";
    // The fallback restores the name as it was, hashtag sign included, and not a half-cleaned form
    // of it.
    QTest::addRow("only such parts: the bare name") << "#fyp download.mp3"
                                                    << "#fyp download"
                                                    << "";
    // With nothing before the hyphen there is no artist, so the hyphen stays in the title and only
    // the outer space is trimmed.
    QTest::addRow("a hyphen at the start splits nothing") << " - Tune.mp3"
                                                          << "- Tune"
                                                          << "";
    QTest::addRow("line breaks in the name") << "Band\n - \u202ETune.mp3"
                                             << "Tune"
                                             << "Band";
}

void AudioMetadataServiceTest::fallbackTitleAndArtist()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, artist);
    const QString path = m_dir + QLatin1Char('/') + name;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Nine bytes that hold neither tags nor a length, so whatever the result contains must come
    // from the file name.
    file.write("not audio");
    file.close();
    // A new service for each row starts with an empty memo, so no earlier row can answer for this
    // one.
    AudioMetadataService service;
    const AudioMetadata metadata = testsupport::awaitTask(service.read(path));
    QCOMPARE(metadata.title, title);
    QCOMPARE(metadata.artist, artist);
    QVERIFY(!metadata.picture);
    QVERIFY(!metadata.durationMs);
}

void AudioMetadataServiceTest::tagsWinOverTheFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<testsupport::TestTags>("tags");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    const QByteArray png = testsupport::solidPng(qRgb(200, 30, 40));
    // The tag title has spaces around it and is expected trimmed. The fields are title, artist,
    // album artist and picture, in that order.
    QTest::addRow("title, artist and picture") << "File Artist - File Title.mp3"
                                               << testsupport::TestTags{QStringLiteral(" Tagged "), QStringLiteral("Singer"), std::nullopt, png}
                                               << "Tagged"
                                               << "Singer";
    // A blank artist tag differs from a missing one: it falls back to the file name and passes
    // over the album artist, which the next row shows being used when the tag is absent.
    QTest::addRow("blank artist keeps the file-name artist")
        << "File Artist - File Title.mp3" << testsupport::TestTags{std::nullopt, QStringLiteral(" "), QStringLiteral("Album Artist"), {}}
        << "File Title"
        << "File Artist";
    QTest::addRow("no artist tag: the album artist")
        << "File Artist - File Title.mp3" << testsupport::TestTags{std::nullopt, std::nullopt, QStringLiteral("Album Artist"), {}}
        << "File Title"
        << "Album Artist";
    // A carriage return with its line feed gives one space, not two. The override is dropped and
    // the letters keep their stored order.
    QTest::addRow("right-to-left override shown as written")
        << "Name.mp3" << testsupport::TestTags{QStringLiteral("Song\nTwo\r\nLines"), QStringLiteral("\u202Etsitra"), std::nullopt, {}}
        << "Song Two Lines"
        << "tsitra";
    QTest::addRow("blank title keeps the file-name title")
        << "Name.mp3" << testsupport::TestTags{QStringLiteral("  "), std::nullopt, std::nullopt, {}} << "Name"
        << "";
}

void AudioMetadataServiceTest::tagsWinOverTheFileName()
{
    QFETCH(QString, name);
    QFETCH(testsupport::TestTags, tags);
    QFETCH(QString, title);
    QFETCH(QString, artist);
    const QString path = m_dir + QStringLiteral("/tagged/") + name;
    QDir().mkpath(m_dir + QStringLiteral("/tagged"));
    // QFile::copy refuses to overwrite, and several rows share a file name, so the previous row's
    // copy has to go first. The result is ignored because there may be nothing to remove.
    QFile::remove(path);
    QVERIFY(QFile::copy(m_tone, path));
    QVERIFY(testsupport::writeTags(path, tags));
    AudioMetadataService service;
    const AudioMetadata metadata = testsupport::awaitTask(service.read(path));
    QCOMPARE(metadata.title, title);
    QCOMPARE(metadata.artist, artist);
    // A small picture must come back byte for byte. Rows without one hold an empty array, which
    // matches the empty value used when the picture is absent.
    QCOMPARE(metadata.picture.value_or(QByteArray()), tags.picture);
}

void AudioMetadataServiceTest::durationNeedsFiveSeconds_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<qint64>("durationMs"); // -1: none
    // The two rows sit on either side of the limit: just under five seconds gives no duration,
    // exactly five gives one.
    QTest::addRow("4.9 s: none") << 4.9 << qint64(-1);
    QTest::addRow("5.0 s") << 5.0 << qint64(5000);
}

void AudioMetadataServiceTest::durationNeedsFiveSeconds()
{
    QFETCH(double, seconds);
    QFETCH(qint64, durationMs);
    // FLAC stores its sample count, so the length can be compared to the millisecond. The number
    // formats as "4.9" or "5", which gives each row its own file.
    const QString path = m_dir + QStringLiteral("/length %1.flac").arg(seconds);
    QVERIFY(testsupport::makeTone(path, seconds));
    AudioMetadataService service;
    const AudioMetadata metadata = testsupport::awaitTask(service.read(path));
    QCOMPARE(metadata.durationMs.value_or(-1), durationMs);
}

void AudioMetadataServiceTest::memoKeepsTwoHundredFilesByVersion()
{
    QDir().mkpath(m_dir + QStringLiteral("/many"));
    QStringList paths;
    // The bound is inclusive on purpose of the count: indexes 0 to 200 make 201 files, one more
    // than the memo holds. They are empty, and a read of an empty file still counts and is
    // remembered.
    for (int i = 0; i <= AudioMetadataService::kCacheLimit; ++i) {
        const QString path = m_dir + QStringLiteral("/many/%1.mp3").arg(i);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        paths.append(path);
    }
    AudioMetadataService service;
    for (const QString &path : std::as_const(paths))
        testsupport::awaitTask(service.read(path));
    // Literal numbers pin the limit itself: a changed kCacheLimit fails here even though the loop
    // above adapts to it.
    QCOMPARE(service.tagReads(), 201);
    QCOMPARE(service.cachedCount(), 200);
    // The newest file is asked for before the first one, because a miss on the first stores a new
    // entry and pushes out another.
    testsupport::awaitTask(service.read(paths.last()));
    QCOMPARE(service.tagReads(), 201); // still remembered
    testsupport::awaitTask(service.read(paths.first()));
    QCOMPARE(service.tagReads(), 202); // the 201st file pushed the first one out

    // A rewritten file is a new version.
    QFile rewritten(paths.last());
    QVERIFY(rewritten.open(QIODevice::WriteOnly));
    rewritten.write("new");
    rewritten.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime);
    rewritten.close();
    testsupport::awaitTask(service.read(paths.last()));
    // The path was still remembered, but the file grew from 0 to 3 bytes. A memo keyed by path
    // alone would have answered from the old entry and left the count at 202.
    QCOMPARE(service.tagReads(), 203);
}

// What a folder of someone else's files may hold besides songs: links to a device and to a pipe
// (and a pipe itself) are refused at once, with the file-name title; a link to a real song is read.
void AudioMetadataServiceTest::onlyRegularFilesAreRead_data()
{
    // The kind names the row's folder and also selects what the test builds in it.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readable");
    QTest::addRow("link to /dev/zero") << "zero" << false;
    QTest::addRow("pipe") << "fifo" << false;
    QTest::addRow("link to a pipe") << "fifo-link" << false;
    QTest::addRow("link to a tagged song") << "song-link" << true;
}

void AudioMetadataServiceTest::onlyRegularFilesAreRead()
{
    QFETCH(QString, kind);
    QFETCH(bool, readable);
    const QString dir = m_dir + QStringLiteral("/odd-") + kind;
    // Neither mkfifo nor QFile::link replaces an existing name, so leftovers would make the setup
    // fail.
    QDir(dir).removeRecursively();
    QVERIFY(QDir().mkpath(dir));
    const QString fifo = dir + QStringLiteral("/pipe.mp3");
    // In the "fifo" row the pipe itself is read; the other rows read a link whose name has an
    // artist and a title part.
    const QString path = kind == u"fifo" ? fifo : dir + QStringLiteral("/Band - Link.mp3");
    if (kind == u"zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind.startsWith(u"fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (kind == u"fifo-link")
            QVERIFY(QFile::link(fifo, path));
    } else {
        const QString song = dir + QStringLiteral("/song.mp3");
        QVERIFY(QFile::copy(m_tone, song));
        QVERIFY(testsupport::writeTags(song, {QStringLiteral("Tagged"), QStringLiteral("Singer"), std::nullopt, {}}));
        QVERIFY(QFile::link(song, path));
    }
    // Opening a pipe without a writer blocks, so the read runs on a pool thread and the test
    // thread stays free to time it. The path is captured by value and the method is static, so the
    // worker depends on no local object.
    QFuture<audio::FileTags> reading = QtConcurrent::run([path] { return AudioMetadataService::readTags(path); });
    const auto release = qScopeGuard([&] {
        // A reader stuck on the pipe is let go, so that a failing run still ends.
        if (!reading.isFinished()) {
            // Opening the write end wakes a reader blocked in its open, and closing it gives that
            // reader end of file. With O_NONBLOCK the call fails at once if nobody is reading,
            // instead of blocking this thread too.
            const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            reading.waitForFinished();
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(reading.isFinished(), 10000);
    QCOMPARE(reading.result().readable, readable);
    const AudioMetadata metadata = AudioMetadataService::combine(path, reading.result());
    // For a refused file the expected title is what combine gives for empty tags, so the row
    // checks that nothing from the read leaked in.
    QCOMPARE(metadata.title, readable ? QStringLiteral("Tagged") : AudioMetadataService::combine(path, {}).title);
}

// 8 GiB of zeros (a sparse file, so it takes no disk) named ".mp3": the reader searched all of it
// for a first frame, for many minutes per read. It now gives up at its read budget, and the file
// keeps its file-name title.
void AudioMetadataServiceTest::hugeFileOfNoFramesEnds()
{
    const QString path = m_dir + QStringLiteral("/Band - Zeros.mp3");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The cast makes the product 64-bit: 8589934592 does not fit an int. Growing the file writes
    // no data.
    QVERIFY(file.resize(qint64(8) * 1024 * 1024 * 1024));
    file.close();
    // Removes the file on a failed check as well, since the test macros leave by returning.
    const auto removed = qScopeGuard([&] { QFile::remove(path); });
    QFuture<audio::FileTags> reading = QtConcurrent::run([path] { return AudioMetadataService::readTags(path); });
    // The limit is two minutes, far above the ten seconds for odd files, because this read may
    // work through its whole budget.
    QTRY_VERIFY_WITH_TIMEOUT(reading.isFinished(), 120000);
    const AudioMetadata metadata = AudioMetadataService::combine(path, reading.result());
    QCOMPARE(metadata.title, QStringLiteral("Zeros"));
    QCOMPARE(metadata.artist, QStringLiteral("Band"));
}

namespace {

// A photograph-like cover: noise does not compress, so a 2000 px JPEG is megabytes.
QByteArray noisyCover(int width, int height, const char *format, bool alpha = false)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The seed comes from the size, so a given size yields the same pixels on every run: 2400 x
    // 1800 seeds with 76200.
    QRandomGenerator random(width * 31 + height);
    for (int y = 0; y < height; ++y) {
        // Both formats chosen above use 32 bits per pixel, which is what makes this cast and the
        // whole-pixel writes valid.
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = random.generate() | (alpha ? 0x80000000u : 0xff000000u);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

// A PNG whose header claims an enormous picture, followed by a few bytes of nothing.
QByteArray claimsHugePng()
{
    QByteArray png = testsupport::solidPng(qRgb(1, 2, 3), 8);
    // The IHDR width and height sit at bytes 16-23; the checksum after them is not checked first.
    const char huge[8] = {0, 0, char(0x9c), 0x40, 0, 0, char(0x9c), 0x40}; // 40000 x 40000
    // Eight bytes replace eight, so the chunk layout stays intact. 0x9c40 is 156 * 256 + 64 =
    // 40000. The explicit length matters because the first byte is zero and would end a C string.
    png.replace(16, 8, QByteArray(huge, 8));
    return png;
}

} // namespace

// Whatever a file embeds, the screens get one small picture: at most the largest square they
// show, a few hundred kilobytes; what is no picture (or claims to be enormous) is no cover.
void AudioMetadataServiceTest::coverIsKeptSmall_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<bool>("cover");
    QTest::addRow("2400 px JPEG of megabytes") << noisyCover(2400, 1800, "JPEG") << true;
    QTest::addRow("1400 px PNG with alpha") << noisyCover(1400, 1400, "PNG", true) << true;
    QTest::addRow("small PNG kept as it is") << testsupport::solidPng(qRgb(10, 20, 30), 300) << true;
    QTest::addRow("4 MB of no picture") << QByteArray(4 * 1024 * 1024, 'x') << false;
    // Decoded at four bytes per pixel, the claimed size would need 6.4 GB, while the file itself
    // is tiny.
    QTest::addRow("header claims 40000 px") << claimsHugePng() << false;
    // A vector picture may name a file; one naming a pipe would hold the reading thread for good.
    const QByteArray pipe = QFile::encodeName(m_dir + QStringLiteral("/cover-pipe"));
    if (!QFileInfo::exists(QFile::decodeName(pipe)))
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
    QTest::addRow("vector picture naming a pipe")
        << QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="300" height="300">)"
                      R"(<image xlink:href=")"
                      + pipe + R"(" width="300" height="300"/></svg>)")
        << false;
}

void AudioMetadataServiceTest::coverIsKeptSmall()
{
    QFETCH(QByteArray, picture);
    QFETCH(bool, cover);
    // The row's tag becomes the file name, so a tag must not contain a slash.
    const QString path = m_dir + QStringLiteral("/cover/%1.mp3").arg(QString::fromUtf8(QTest::currentDataTag()));
    QDir().mkpath(m_dir + QStringLiteral("/cover"));
    QFile::remove(path);
    QVERIFY(QFile::copy(m_tone, path));
    QVERIFY(testsupport::writeTags(path, testsupport::TestTags{QStringLiteral("Song"), std::nullopt, std::nullopt, picture}));
    AudioMetadataService service;
    const AudioMetadata metadata = testsupport::awaitTask(service.read(path));
    QCOMPARE(metadata.title, QStringLiteral("Song"));
    // The tagged title is expected in every row: a rejected picture costs only the cover, not the
    // other tags.
    QCOMPARE(bool(metadata.picture), cover);
    if (!cover)
        return;
    const QImage image = QImage::fromData(*metadata.picture);
    QVERIFY(!image.isNull());
    QVERIFY2(qMax(image.width(), image.height()) <= AudioMetadataService::kCoverEdge, qPrintable(QString::number(image.width())));
    QVERIFY2(metadata.picture->size() <= 1024 * 1024, qPrintable(QString::number(metadata.picture->size())));
    // An input over 1 MiB cannot pass the size check unchanged, so it must have been scaled, and
    // then its longer side has to land exactly on the limit and not below it.
    if (picture.size() > 1024 * 1024)
        QCOMPARE(qMax(image.width(), image.height()), AudioMetadataService::kCoverEdge);
}

// Reads of many songs with big covers: every answer is remembered, and what the remembered
// covers take together stays within the budget (200 whole covers were gigabytes).
void AudioMetadataServiceTest::manyBigCoversStayWithinTheBudget()
{
    const QByteArray big = noisyCover(2000, 2000, "JPEG");
    // Guards the premise: if the encoder made small files, the budget checks below would pass
    // without proving anything.
    QVERIFY2(big.size() > 2 * 1024 * 1024, qPrintable(QString::number(big.size())));
    QDir().mkpath(m_dir + QStringLiteral("/covers"));
    constexpr int kSongs = 30;
    AudioMetadataService service;
    for (int i = 0; i < kSongs; ++i) {
        const QString path = m_dir + QStringLiteral("/covers/%1.mp3").arg(i);
        QFile::remove(path);
        QVERIFY(QFile::copy(m_tone, path));
        QVERIFY(testsupport::writeTags(path, testsupport::TestTags{std::nullopt, std::nullopt, std::nullopt, big}));
        const AudioMetadata metadata = testsupport::awaitTask(service.read(path));
        QVERIFY(metadata.picture);
        // Checked after each read, so the budget may not be exceeded even for a while and trimmed
        // later.
        QVERIFY(service.cachedCoverBytes() <= AudioMetadataService::kCacheCoverBytes);
    }
    // Thirty is well under the 200-file limit, so a lower count could only mean that covers had
    // pushed answers out.
    QCOMPARE(service.cachedCount(), kSongs);
    // Allows 512 KiB per song on average, 15 MiB in total; the whole covers would take more than
    // 60 MiB.
    QVERIFY2(service.cachedCoverBytes() <= kSongs * 512 * 1024, qPrintable(QString::number(service.cachedCoverBytes())));
}

// Runs with a core application only, which suffices because QImage needs no GUI application. The
// moc include below is required since the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(AudioMetadataServiceTest)
#include "audiometadataservicetest.moc"
