/*
 * Checks how a media file's facts (size, duration, resolution, quality, bitrate, format) are
 * worked out, cached and dropped. The formatting and the reading of ffprobe's answers are driven
 * from data tables without starting a process. The other tests write files into one scratch
 * directory and pass their paths to a MediaInfoProbe built on a runner and a cache, which keeps
 * its entries in a preference store. Facts come back through a task, and a later lookup of the
 * same unchanged file is answered from the cache. Several tests need the ffmpeg and ffprobe
 * programs, and two destroy the probe halfway to check that nothing is delivered or stored.
 */
#include "downloadsui/mediainfo.h"
#include "platform/ffmpegrunner.h"
#include "platform/offthreadwatch.h"
#include "platform/prefsstore.h"
#include "support/awaittask.h"
#include "support/mediafixtures.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QImage>
#include <QTest>
#include <QtEndian>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

#include <zlib.h>

using namespace corvane;
using namespace corvane::downloadsui;
using testsupport::awaitTask;

namespace {

// Blocks until ffmpeg has written its output file. A program that can't be started, a run past 60
// seconds and a non-zero exit code all give false, so callers wrap it in QVERIFY and stop before
// they measure a file that isn't there.
bool ffmpeg(const QStringList &args)
{
    QProcess p;
    // Without -nostdin ffmpeg could read the test's standard input, and without -y it would not
    // replace a file left under the same name. These options come first because args ends with the
    // output path.
    p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                                                  QStringLiteral("error"), QStringLiteral("-y")}
                                          + args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// Returns the raw JSON rather than finished facts, so a test can derive its expected texts from
// ffprobe's own numbers.
QJsonObject ffprobe(const QString &path)
{
    platform::FfmpegRunner runner;
    return awaitTask(runner.probe(path)).json;
}

QByteArray encoded(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels; the fill makes the encoded bytes the same on each
    // run.
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

// A JPEG with count comments of 64 KiB each between its start and its header.
QByteArray jpegAfterComments(int count)
{
    const QByteArray jpeg = encoded(64, 48, "JPEG");
    // A JPEG comment is the marker ff fe followed by a two-byte length that counts itself. The
    // largest length, ff ff, is 65535, which leaves 65533 bytes of text; with the marker that
    // makes 65537 bytes in the file.
    const QByteArray comment = QByteArray("\xff\xfe\xff\xff", 4) + QByteArray(65533, 'c');
    // The first two bytes are the start-of-image marker, which has to stay in front. Everything
    // after it, the frame header with the size included, is pushed back by count comments.
    return jpeg.left(2) + comment.repeated(count) + jpeg.mid(2);
}

// A PNG chunk: its length, type, data and check.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    // The check covers the type and the data but not the length, so these two are joined first.
    // PNG stores both the length and the check in big-endian order.
    const QByteArray typed = QByteArray(type, 4) + data;
    QByteArray bytes(4, '\0');
    qToBigEndian(quint32(data.size()), bytes.data());
    QByteArray check(4, '\0');
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))), check.data());
    return bytes + typed + check;
}

// A PNG of width x height with a text of textBytes right after its header.
QByteArray pngWithText(int width, int height, int textBytes)
{
    const QByteArray png = encoded(width, height, "PNG");
    // The signature takes 8 bytes and the header chunk 25: 4 of length, 4 of type, 13 of data and
    // 4 of check. The text thus goes in at byte 33, behind the width and height. A tEXt chunk
    // holds a keyword, a zero byte and then the text.
    return png.left(8 + 25) + pngChunk("tEXt", "Comment" + QByteArray(1, '\0') + QByteArray(textBytes, 't')) + png.mid(8 + 25);
}

} // namespace

// Qt Test runs the private slots in order of declaration and calls a slot once per row of the
// _data slot that shares its name. Adding a case to a table therefore needs no new test code.
class MediaInfoTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_dir = testsupport::makeScratchDir(QStringLiteral("mediainfo")); }
    void format_data();
    void format();
    void sizeTexts_data();
    void sizeTexts();
    void durationTexts();
    void probeAnswersOfHostileFiles_data();
    void probeAnswersOfHostileFiles();
    void generatedFilesMatchFfprobe();
    void cacheFollowsTheFileNotTheName();
    void persistedCacheSurvivesAndToleratesJunk();
    void oneProbeAtATimePerFile();
    void probeGoneStopsItsMeasurement();
    void picturesMeasuredByTheirOwnHeader_data();
    void picturesMeasuredByTheirOwnHeader();
    void pictureHeaderReadOffTheUiThreadAndDroppedWithTheProbe();

private:
    // Set once before the first test and shared by all of them, so each test uses file names of
    // its own; a reused name would let one test's file replace another's.
    QString m_dir;
};

void MediaInfoTest::format_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // A video is named by its shorter side: 1080 x 1920 gives 1080p, not 1920p.
    QTest::addRow("portrait video by shorter side") << "/a/v.mp4" << qint64(1000) << 1080 << 1920 << qint64(5) << "quality"
                                                    << "1080p";
    QTest::addRow("small video") << "/a/v.webm" << qint64(1000) << 256 << 144 << qint64(5) << "quality"
                                 << "144p";
    // A picture goes by its longer side, so 1920 x 1080 is FHD because of the 1920. In the next
    // row the longer side is 1000, too small for any label.
    QTest::addRow("image by longer side") << "/a/p.jpg" << qint64(1000) << 1920 << 1080 << qint64(0) << "quality"
                                          << "FHD";
    QTest::addRow("small image has none") << "/a/p.png" << qint64(1000) << 1000 << 800 << qint64(0) << "quality"
                                          << "";
    // 3375000 bytes are 27000000 bits; over 90 seconds that is 300 kbps, and the quality label
    // becomes 320k. The bitrate row below has the same numbers and shows the measured 300 instead.
    QTest::addRow("audio 300 kbps") << "/a/s.mp3" << qint64(3375000) << 0 << 0 << qint64(90) << "quality"
                                    << "320k";
    // Same size and length as the mp3 row, so only the extension can turn the label from 320k into
    // FLAC.
    QTest::addRow("flac by format") << "/a/s.flac" << qint64(3375000) << 0 << 0 << qint64(90) << "quality"
                                    << "FLAC";
    QTest::addRow("bitrate") << "/a/s.mp3" << qint64(3375000) << 0 << 0 << qint64(90) << "bitrate"
                             << "~300 kbps";
    QTest::addRow("short audio no duration") << "/a/s.mp3" << qint64(3000) << 0 << 0 << qint64(0) << "duration"
                                             << "";
    QTest::addRow("no extension") << "/a/README" << qint64(10) << 0 << 0 << qint64(0) << "format"
                                  << "";
    // A size of -1 stands for a file that isn't there. It gives no size fact at all, rather than a
    // negative text.
    QTest::addRow("missing file no size") << "/a/x.mp4" << qint64(-1) << 0 << 0 << qint64(0) << "size"
                                          << "";
    QTest::addRow("resolution") << "/a/v.mkv" << qint64(10) << 1920 << 1080 << qint64(0) << "resolution"
                                << "1920\u00D71080";
}

void MediaInfoTest::format()
{
    QFETCH(QString, path);
    QFETCH(qint64, bytes);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(qint64, seconds);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const MediaFacts facts = MediaInfoFormat::build(path, bytes, w, h, seconds);
    QCOMPARE(facts.value(key), expected);
    // An unknown fact is left out of the map, not stored as an empty text, so contains() tells
    // whether it is known. The format key is the exception: it is present even when the path has
    // no extension and its text is empty.
    QCOMPARE(facts.contains(key), !expected.isEmpty() || key == u"format");
}

void MediaInfoTest::sizeTexts_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // The rows sit on both sides of the step from bytes to KB, which falls at 1024. KB is shown
    // without decimals, MB with one and GB with two: 1342177280 / 1073741824 is 1.25.
    QTest::addRow("1023") << qint64(1023) << "1023 B";
    QTest::addRow("1024") << qint64(1024) << "1 KB";
    QTest::addRow("1 MiB") << qint64(1048576) << "1.0 MB";
    QTest::addRow("1.25 GiB") << qint64(1342177280) << "1.25 GB";
}

void MediaInfoTest::sizeTexts()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(MediaInfoFormat::size(bytes), text);
}

void MediaInfoTest::durationTexts()
{
    // Below an hour the text is mm:ss with both parts padded. From an hour on, the hours come
    // first without padding: 3900 seconds give 1:05:00.
    QCOMPARE(MediaInfoFormat::duration(59), QStringLiteral("00:59"));
    QCOMPARE(MediaInfoFormat::duration(65 * 60), QStringLiteral("1:05:00"));
    QCOMPARE(MediaInfoFormat::duration(3 * 60 + 25), QStringLiteral("03:25"));
}

// What ffprobe prints is the file's to choose (its tags, its claimed duration): a duration no real
// file has, or none, is unknown; an answer that is no JSON object gives nothing, and says why.
void MediaInfoTest::probeAnswersOfHostileFiles_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("read");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("height");
    // The audio stream comes first on purpose: a reader that simply took the first stream would
    // find no height, so 1080 proves that the stream is chosen by its codec_type.
    const QByteArray video = R"("streams":[{"codec_type":"audio"},{"codec_type":"video","width":1920,"height":1080}])";
    QTest::addRow("plain") << R"({"format":{"duration":"12.48"},)" + video + "}" << true << qint64(12) << 1080;
    // 1e300 parses as a valid double but is far outside the range of qint64, so it has to be
    // rejected before the conversion. The height in the same answer is still used: one bad value
    // doesn't void the rest.
    QTest::addRow("past any length") << R"({"format":{"duration":"1e300"},)" + video + "}" << true << qint64(0) << 1080;
    QTest::addRow("infinite") << QByteArray(R"({"format":{"duration":"inf"}})") << true << qint64(0) << 0;
    QTest::addRow("not a number") << QByteArray(R"({"format":{"duration":"nan"}})") << true << qint64(0) << 0;
    QTest::addRow("negative") << QByteArray(R"({"format":{"duration":"-5"}})") << true << qint64(0) << 0;
    // A part of the wrong type counts as absent. The duration of 3 is still read and the height
    // stays 0.
    QTest::addRow("streams not a list") << QByteArray(R"({"format":{"duration":"3"},"streams":"x"})") << true << qint64(3) << 0;
    // Valid JSON, but an array at the top; it counts as unreadable just like the broken text in
    // the next row.
    QTest::addRow("no object") << QByteArray("[1,2]") << false << qint64(0) << 0;
    QTest::addRow("cut short") << QByteArray(R"({"format":{"dur)") << false << qint64(0) << 0;
}

void MediaInfoTest::probeAnswersOfHostileFiles()
{
    QFETCH(QByteArray, output);
    QFETCH(bool, read);
    QFETCH(qint64, seconds);
    QFETCH(int, height);
    // The run is filled in by hand as a success with exit code 0, so the output alone decides
    // whether the answer can be read.
    platform::FfmpegResult run;
    run.status = platform::FfmpegStatus::Succeeded;
    run.exitCode = 0;
    run.output = output;
    const platform::FfprobeResult probe = platform::FfprobeResult::read(run);
    QCOMPARE(probe.ok(), read);
    QCOMPARE(probe.unreadable, !read);
    // Also called when the answer could not be read: fromProbe must then give zeros, as the last
    // two rows expect.
    const MediaInfoFormat::Probed facts = MediaInfoFormat::fromProbe(probe, MediaInfoFormat::Kind::Video);
    QCOMPARE(facts.seconds, seconds);
    QCOMPARE(facts.height, height);
    // For audio the height stays 0 even when the answer has a video stream, as in the first row,
    // where the same answer gives 1080 for a video.
    QCOMPARE(MediaInfoFormat::fromProbe(probe, MediaInfoFormat::Kind::Audio).height, 0);
}

void MediaInfoTest::generatedFilesMatchFfprobe()
{
    const QString video = m_dir + QStringLiteral("/clip.mp4");
    const QString audio = m_dir + QStringLiteral("/tone.mp3");
    const QString image = m_dir + QStringLiteral("/pic.png");
    // The lavfi sources draw the test picture and the tone inside ffmpeg, so no sample files are
    // needed. This clip has no sound, which is why its video can be taken as stream 0 below.
    QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc=size=1280x720:rate=10:duration=3"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), video}));
    QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:duration=4"), QStringLiteral("-b:a"), QStringLiteral("128k"), audio}));
    QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("color=c=red:size=640x480"), QStringLiteral("-frames:v"), QStringLiteral("1"), image}));

    platform::FfmpegRunner runner;
    platform::PrefsStore prefs;
    storage::MediaFactsCache cache(prefs);
    MediaInfoProbe probe(runner, cache);

    const QJsonObject vj = ffprobe(video);
    const QJsonObject vs = vj.value(u"streams").toArray().at(0).toObject();
    const MediaFacts vf = awaitTask(probe.probe(video));
    QCOMPARE(vf.value(QStringLiteral("resolution")),
             QString::number(vs.value(u"width").toInt()) + QChar(0x00D7) + QString::number(vs.value(u"height").toInt()));
    QCOMPARE(vf.value(QStringLiteral("quality")), QStringLiteral("720p"));
    // ffprobe gives the duration as a text with fractions; the cast cuts it to whole seconds,
    // which is what the formatter takes.
    const qint64 vsec = qint64(vj.value(u"format").toObject().value(u"duration").toString().toDouble());
    QCOMPARE(vf.value(QStringLiteral("duration")), MediaInfoFormat::duration(vsec));
    QCOMPARE(vf.value(QStringLiteral("format")), QStringLiteral("MP4"));
    QCOMPARE(vf.value(QStringLiteral("size")), MediaInfoFormat::size(QFileInfo(video).size()));

    const QJsonObject aj = ffprobe(audio);
    const qint64 asec = qint64(aj.value(u"format").toObject().value(u"duration").toString().toDouble());
    const MediaFacts af = awaitTask(probe.probe(audio));
    QCOMPARE(af.value(QStringLiteral("duration")), MediaInfoFormat::duration(asec));
    // The expected bitrate comes from the file's size and whole seconds, not from the 128k asked
    // of the encoder, because the container's overhead counts in the size too.
    QCOMPARE(af.value(QStringLiteral("bitrate")),
             QStringLiteral("~%1 kbps").arg(MediaInfoFormat::bitrateKbps(QFileInfo(audio).size(), asec)));
    QVERIFY(!af.contains(QStringLiteral("resolution")));

    const MediaFacts imf = awaitTask(probe.probe(image));
    QCOMPARE(imf.value(QStringLiteral("resolution")), QStringLiteral("640\u00D7480"));
    // The longer side, 640, is below the smallest picture label, so the key must be missing.
    QVERIFY(!imf.contains(QStringLiteral("quality")));
}

void MediaInfoTest::cacheFollowsTheFileNotTheName()
{
    const QString path = m_dir + QStringLiteral("/same.png");
    QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=blue:size=320x240"),
                    QStringLiteral("-frames:v"), QStringLiteral("1"), path}));
    platform::FfmpegRunner runner;
    platform::PrefsStore prefs;
    storage::MediaFactsCache cache(prefs);
    MediaInfoProbe probe(runner, cache);
    QCOMPARE(awaitTask(probe.probe(path)).value(QStringLiteral("resolution")), QStringLiteral("320\u00D7240"));
    QVERIFY(probe.cached(path));

    // A different file under the same name: the old facts are not shown for it.
    QVERIFY(QFile::remove(path));
    QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=blue:size=2000x1500"),
                    QStringLiteral("-frames:v"), QStringLiteral("1"), path}));
    // Checked before the second probe, which would store new facts under this path and hide a
    // stale entry.
    QVERIFY(!probe.cached(path));
    QCOMPARE(awaitTask(probe.probe(path)).value(QStringLiteral("resolution")), QStringLiteral("2000\u00D71500"));
}

void MediaInfoTest::persistedCacheSurvivesAndToleratesJunk()
{
    const QString path = m_dir + QStringLiteral("/keep.png");
    QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=green:size=64x48"),
                    QStringLiteral("-frames:v"), QStringLiteral("1"), path}));
    platform::FfmpegRunner runner;
    platform::PrefsStore prefs;
    {
        storage::MediaFactsCache cache(prefs);
        MediaInfoProbe probe(runner, cache);
        awaitTask(probe.probe(path));
    }
    storage::MediaFactsCache cache(prefs);
    MediaInfoProbe again(runner, cache);
    QVERIFY(again.cached(path));
    QCOMPARE(again.cached(path)->value(QStringLiteral("resolution")), QStringLiteral("64\u00D748"));

    // The first text is not JSON at all, the second is JSON of the wrong shape. Either must count
    // as an empty cache with a warning, not as a failure.
    for (const char *junk : {"not json", "[1,2]"}) {
        platform::PrefsStore bad;
        bad.setString(storage::MediaFactsCache::kCacheKey, QString::fromLatin1(junk));
        storage::MediaFactsCache badCache(bad);
        MediaInfoProbe probe(runner, badCache);
        // Has to stand before the call that logs. Qt Test fails the test if the announced warning
        // never comes, so this also shows that the stored text is read at the first lookup and not
        // when the cache is constructed.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("media info cache")));
        QVERIFY(!probe.cached(path));
    }
}

void MediaInfoTest::oneProbeAtATimePerFile()
{
    const QString path = m_dir + QStringLiteral("/twice.mp3");
    QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=2"), path}));
    platform::FfmpegRunner runner;
    platform::PrefsStore prefs;
    storage::MediaFactsCache cache(prefs);
    MediaInfoProbe probe(runner, cache);
    QSignalSpy done(&probe, &MediaInfoProbe::probed);
    probe.triggerIfNeeded(path);
    // The second request comes before control returns to the event loop, while the first is still
    // running, and must not start another measurement.
    probe.triggerIfNeeded(path);
    QVERIFY(probe.isProbing(path));
    QVERIFY(done.wait(30000));
    QVERIFY(!probe.isProbing(path));
    // The facts are cached by now and the file hasn't changed, so this request starts nothing.
    probe.triggerIfNeeded(path);
    QVERIFY(!probe.isProbing(path));
    QCOMPARE(done.count(), 1);
    // The path appears word for word in the stored text. The test of a dropped probe relies on
    // this when it looks for the path there and expects not to find it.
    QVERIFY(prefs.getString(storage::MediaFactsCache::kCacheKey).value_or(QString()).contains(path));
}

// The probe's owner lets it go while ffprobe still answers: the process is killed at once (not at
// the measurement's time limit) and nothing of the half answer reaches the cache.
void MediaInfoTest::probeGoneStopsItsMeasurement()
{
    const QString path = m_dir + QStringLiteral("/held.mp4");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The content doesn't matter, because the ffprobe used here never gets to an answer. The file
    // must exist, and its .mp4 name sends it to ffprobe.
    file.write("not really a video");
    file.close();
    testsupport::StuckFfmpeg stuck;
    QVERIFY(stuck.isValid());
    const platform::FfmpegRunner runner(platform::FfmpegPrograms{.ffprobe = stuck.program()});
    platform::PrefsStore prefs;
    storage::MediaFactsCache cache(prefs);
    // Held by pointer so that the probe can be destroyed in mid-run while the runner, the store
    // and the cache outlive it.
    auto probe = std::make_unique<MediaInfoProbe>(runner, cache);
    bool ended = false;
    probe->probe(path).then([&ended](const MediaFacts &) { ended = true; });
    // Waits until the process is really running. Dropping the probe earlier could end the task
    // before any process existed, and nothing would be shown about killing it.
    QTRY_VERIFY_WITH_TIMEOUT(!stuck.processPath().isEmpty(), 20000);
    const QString process = stuck.processPath();
    QVERIFY(!ended);
    probe.reset();
    // Well inside the ten seconds ffprobe is given for a video.
    QTRY_VERIFY_WITH_TIMEOUT(ended && !QFileInfo::exists(process), 5000);
    QVERIFY(!cache.cached(path));
    QVERIFY(!prefs.getString(storage::MediaFactsCache::kCacheKey).value_or(QString()).contains(path));
}

// A downloaded picture is measured by what its bytes are, whatever its name says, and only by a
// header near its start: a page can serve a large vector drawing as "photo.png" (read whole to
// learn its size) or a JPEG with a hundred megabytes of comments before its header (each kept).
void MediaInfoTest::picturesMeasuredByTheirOwnHeader_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("resolution");
    // An unknown resolution is a missing key, and value() then returns an empty text, which
    // compares equal to this one.
    const QString none;
    QTest::addRow("png") << "a.png" << encoded(320, 240, "PNG") << QStringLiteral("320\u00D7240");
    QTest::addRow("jpeg") << "a.jpg" << encoded(64, 48, "JPEG") << QStringLiteral("64\u00D748");
    // Qt writes no GIF: a header of 30x20, two colours, one frame.
    const QByteArray gif("GIF89a\x1e\x00\x14\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                         "\x2c\x00\x00\x00\x00\x1e\x00\x14\x00\x00\x02\x02\x44\x01\x00\x3b",
                         35);
    QTest::addRow("gif named .jpg") << "b.jpg" << gif << QStringLiteral("30\u00D720");
    // 16 comments put the header a little over 1 MiB into the file, where it must still be found.
    // With the 80 of the next row it lies past 5 MiB and is given up, so the limit on reading has
    // to stay between the two.
    QTest::addRow("jpeg after 1 MiB of comments") << "c.jpg" << jpegAfterComments(16) << QStringLiteral("64\u00D748");
    QTest::addRow("jpeg after 5 MiB of comments") << "d.jpg" << jpegAfterComments(80) << none;
    // Its texts are never read for the size: here one past the head the screen reads.
    QTest::addRow("png with 5 MiB of text after its header") << "t.png" << pngWithText(320, 240, 5 * 1024 * 1024) << QStringLiteral("320\u00D7240");
    QByteArray drawing(R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="200">)");
    drawing += QByteArray(R"(<g><rect width="1" height="1"/></g>)").repeated(1000) + "</svg>";
    QTest::addRow("vector drawing named .png") << "e.png" << drawing << none;
    QTest::addRow("text named .webp") << "f.webp" << QByteArray("just text") << none;
    QTest::addRow("empty .bmp") << "g.bmp" << QByteArray() << none;
}

void MediaInfoTest::picturesMeasuredByTheirOwnHeader()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, resolution);
    const QString path = m_dir + u'/' + name;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A short write would leave a cut-off picture and make the rows that expect no resolution pass
    // for the wrong reason.
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    platform::FfmpegRunner runner;
    platform::PrefsStore prefs;
    storage::MediaFactsCache cache(prefs);
    MediaInfoProbe probe(runner, cache);
    const MediaFacts facts = awaitTask(probe.probe(path));
    QCOMPARE(facts.value(QStringLiteral("resolution")), resolution);
    // The size is known whatever the content turns out to be. The empty .bmp has one as well: zero
    // bytes is a size, unlike the -1 of a missing file.
    QVERIFY(facts.contains(QStringLiteral("size")));
}

// The downloads screen asks for a picture's facts on the UI thread: the header is read on a worker,
// and a probe let go while it reads hands back nothing and stores nothing.
void MediaInfoTest::pictureHeaderReadOffTheUiThreadAndDroppedWithTheProbe()
{
    const QString path = m_dir + QStringLiteral("/held.png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(encoded(320, 240, "PNG"));
    file.close();
    struct Watch {
        std::mutex lock;
        std::condition_variable changed;
        QList<QThread *> readers;
        bool held = true;
    };
    // Shared with the hook, which runs on a worker thread and may still be using the lock after
    // this function has let go of it.
    auto watch = std::make_shared<Watch>();
    QThread *const ui = QThread::currentThread();
    platform::setOffThreadReadWatchForTests([watch, ui] {
        std::unique_lock lock(watch->lock);
        watch->readers << QThread::currentThread();
        watch->changed.notify_all();
        // Only a worker is held here. Blocking the UI thread would stop the test itself, as
        // release() is called from that thread; a read on the wrong thread is recorded instead and
        // fails the comparison below. The wait gives up the lock, so readers() and release() can
        // take it meanwhile.
        if (QThread::currentThread() != ui)
            watch->changed.wait(lock, [&] { return !watch->held; });
    });
    const auto release = [watch] {
        const std::lock_guard lock(watch->lock);
        watch->held = false;
        watch->changed.notify_all();
    };
    const auto readers = [watch] {
        const std::lock_guard lock(watch->lock);
        return watch->readers;
    };
    platform::FfmpegRunner runner;
    platform::PrefsStore prefs;
    storage::MediaFactsCache cache(prefs);
    auto probe = std::make_unique<MediaInfoProbe>(runner, cache);
    bool ended = false;
    // Starts out non-empty, so that an empty map at the end shows the continuation really received
    // one.
    MediaFacts got{{QStringLiteral("marker"), QStringLiteral("unset")}};
    probe->probe(path).then([&](const MediaFacts &facts) {
        got = facts;
        ended = true;
    });
    QTRY_COMPARE(readers().size(), 1);
    QVERIFY(readers().first() != ui);
    QVERIFY(!ended);
    probe.reset();
    // The worker is still held at this point, so the task must end without waiting for the read to
    // finish.
    QTRY_VERIFY(ended);
    // Without this the worker would stay blocked in the hook for good. The flag stays false
    // afterwards, so a reader that arrives late passes straight through, and the hook is then
    // removed for the reads that follow.
    release();
    platform::setOffThreadReadWatchForTests({});
    QVERIFY(got.isEmpty());
    QVERIFY(!cache.cached(path));

    // Read through, the same file is measured.
    MediaInfoProbe again(runner, cache);
    QCOMPARE(awaitTask(again.probe(path)).value(QStringLiteral("resolution")), QStringLiteral("320\u00D7240"));
}

// Starts a QCoreApplication, which supplies the event loop without needing a display; QImage can
// encode without a GUI application. The moc file is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(MediaInfoTest)
#include "mediainfotest.moc"
