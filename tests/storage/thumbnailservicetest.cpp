/*
 * Tests the thumbnail service end to end: real ffmpeg makes small clips, the service turns them
 * into JPEG frames, and the checks look at the bytes, the cache directory and the number of ffmpeg
 * runs. Set-up creates one scratch directory and one runner that every service built on a working
 * ffmpeg shares. The run log only grows, so a test that counts runs first notes the current number
 * and then compares against that. The cache tests each give their service a cache directory of its
 * own, so a frame kept by one test can't answer a request in another.
 */
#include "platform/datawipe.h"
#include "platform/ffmpegrunner.h"
#include "platform/paths.h"
#include "storage/thumbnailservice.h"
#include "support/awaittask.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using namespace corvane::storage;
using testsupport::awaitTask;

namespace {

// Calls ffmpeg by its plain name instead of through the counting wrapper, so making a clip never
// changes runs(). The source is a lavfi description such as
// "testsrc=duration=2:size=160x120:rate=10", and ffmpeg picks the container from the ending of the
// path.
bool makeVideo(const QString &path, const QString &source)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source, path});
    // waitForFinished() is false when ffmpeg can't be started or needs more than 30 seconds, so
    // the exit code is read only after the process has really ended.
    return ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0;
}

} // namespace

// The service runs ffmpeg through a wrapper that counts its runs, so sharing and caching show.
class ThumbnailServiceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void isVideoFile_data();
    void isVideoFile();
    void jpegOfGeneratedVideo();
    void shortVideoGivesFirstFrame();
    void lockedVideoFrameIsNeverKept();
    void frameMadeDuringAWipeIsNeverKept();
    void concurrentRequestsShareOneRun();
    void newFileUnderOldNameGetsNewThumbnail();
    void unusableFilesGiveNothing();
    void preloadStartsEveryUncachedVideo();
    void olderCachesGo();

private:
    // Number of wrapper runs since set-up, over all tests so far; useful only as a difference
    // between two calls.
    int runs() const;
    QString m_dir;
    QString m_log;
    // Stays null until initTestCase() has written the wrapper whose path it needs. The services
    // take the runner by dereferencing this, so it has to outlive them.
    std::unique_ptr<platform::FfmpegRunner> m_runner;
};

// Qt Test calls this once before the other slots, and a failed check here keeps them from running.
void ThumbnailServiceTest::initTestCase()
{
    m_dir = testsupport::makeScratchDir(QStringLiteral("thumbs"));
    m_log = m_dir + QStringLiteral("/runs.log");
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QVERIFY(!ffmpeg.isEmpty());
    const QString wrapper = m_dir + QStringLiteral("/counting-ffmpeg");
    QFile script(wrapper);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The line is logged before ffmpeg starts, so failed runs count too. exec replaces the shell,
    // so ffmpeg's exit code and output reach the runner unchanged, and "$@" keeps arguments with
    // spaces whole.
    script.write(QStringLiteral("#!/bin/sh\necho run >> '%1'\nexec '%2' \"$@\"\n").arg(m_log, ffmpeg).toUtf8());
    // Closing flushes the script, and Linux refuses to execute a file that is still open for
    // writing.
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_runner = std::make_unique<platform::FfmpegRunner>(platform::FfmpegPrograms{wrapper, QStringLiteral("ffprobe")});
}

int ThumbnailServiceTest::runs() const
{
    QFile f(m_log);
    // Until the first run there is no log and open() fails, which counts as zero runs.
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
}

// None of these paths has to exist: the rows pin down that the answer depends on the last ending
// of the name, whatever its case.
void ThumbnailServiceTest::isVideoFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("video");
    for (const char *ext : {"mp4", "mov", "m4v", "mkv", "webm", "avi", "3gp", "flv"})
        QTest::addRow("%s", ext) << QStringLiteral("/v/a.") + QLatin1String(ext) << true;
    QTest::addRow("upper case") << "/v/A.MP4" << true;
    QTest::addRow("mpeg-ts is not among them") << "/v/a.ts" << false;
    QTest::addRow("audio") << "/v/a.mp3" << false;
    QTest::addRow("video name, other ending") << "/v/a.mp4.txt" << false;
}

void ThumbnailServiceTest::isVideoFile()
{
    QFETCH(QString, path);
    QFETCH(bool, video);
    QCOMPARE(ThumbnailService::isVideoFile(path), video);
}

void ThumbnailServiceTest::jpegOfGeneratedVideo()
{
    const QString video = m_dir + QStringLiteral("/big.mp4");
    QVERIFY(makeVideo(video, QStringLiteral("testsrc=duration=1.5:size=640x360:rate=5")));
    const QString cacheDir = m_dir + QStringLiteral("/cache-big");
    ThumbnailService service(*m_runner, cacheDir);
    const auto jpeg = awaitTask(service.getVideoThumbnail(video));
    QVERIFY(jpeg.has_value());
    QVERIFY(jpeg->startsWith("\xFF\xD8\xFF"));
    // FF D8 FF opens a JPEG and FF D9 is its end marker, so checking both ends also catches a
    // picture that was cut off.
    QVERIFY(jpeg->endsWith("\xFF\xD9"));
    // Exactly one file also means that no temporary file is left beside the finished thumbnail.
    QCOMPARE(QDir(cacheDir).entryList(QDir::Files).size(), 1);
}

// The viewing copy of a locked video (under the private temporary root) gets its frame for the
// moment: nothing in the disk cache, and the next ask makes it again.
void ThumbnailServiceTest::lockedVideoFrameIsNeverKept()
{
    platform::Paths paths(m_dir + QStringLiteral("/locked-root"));
    platform::Paths::setInstance(&paths);
    const QString video = paths.tempRoot().value() + QStringLiteral("/locked-view-1/private.mp4");
    QVERIFY(QDir().mkpath(QFileInfo(video).absolutePath()));
    QVERIFY(makeVideo(video, QStringLiteral("testsrc=duration=1.5:size=64x48:rate=5")));
    const QString cacheDir = m_dir + QStringLiteral("/cache-locked");
    ThumbnailService service(*m_runner, cacheDir);
    const int before = runs();
    QVERIFY(awaitTask(service.getVideoThumbnail(video)).has_value());
    QCOMPARE(QDir(cacheDir).entryList(QDir::Files).size(), 0);
    QCOMPARE(awaitTask(service.getVideoThumbnailFile(video)), std::nullopt);
    // With 3 runs before, this passes from 5 upwards. The upper end stays open so that the test
    // doesn't fix how many runs a single request may take.
    QVERIFY(runs() > before + 1); // asked twice, made twice
}

// "Delete all data" while a frame is being made: the frame is handed to the view that asked, but
// neither the disk cache nor the memory cache keeps it, so the next ask makes it again.
void ThumbnailServiceTest::frameMadeDuringAWipeIsNeverKept()
{
    const QString video = m_dir + QStringLiteral("/during-wipe.mp4");
    QVERIFY(makeVideo(video, QStringLiteral("testsrc=duration=1.5:size=64x48:rate=5")));
    const QString cacheDir = m_dir + QStringLiteral("/cache-wipe");
    ThumbnailService service(*m_runner, cacheDir);
    const int before = runs();
    // The task is held without being awaited, so that the wipe on the next line falls while the
    // frame is still being made. Awaiting it here would finish and cache the frame before the
    // wipe.
    auto making = service.getVideoThumbnail(video); // waits on ffmpeg
    platform::DataWipe::instance().announce();
    QVERIFY(awaitTask(std::move(making)).has_value());
    QCOMPARE(QDir(cacheDir).entryList(QDir::Files), QStringList());
    QVERIFY(awaitTask(service.getVideoThumbnail(video)).has_value());
    // One run for the frame caught by the wipe and one for the repeat; a frame kept in either
    // cache would leave the count at before + 1.
    QCOMPARE(runs(), before + 2);
    // Made after the wipe, it is kept as ever.
    QCOMPARE(QDir(cacheDir).entryList(QDir::Files).size(), 1);
}

// At 10 frames a second for 0.4 seconds the clip has about four frames, so a frame sought at, say,
// one second would lie past its end. The request must still give a picture.
void ThumbnailServiceTest::shortVideoGivesFirstFrame()
{
    const QString video = m_dir + QStringLiteral("/short.mkv");
    QVERIFY(makeVideo(video, QStringLiteral("testsrc=duration=0.4:size=64x48:rate=10")));
    ThumbnailService service(*m_runner, m_dir + QStringLiteral("/cache-short"));
    const auto jpeg = awaitTask(service.getVideoThumbnail(video));
    QVERIFY(jpeg.has_value());
    QVERIFY(jpeg->startsWith("\xFF\xD8\xFF"));
}

void ThumbnailServiceTest::concurrentRequestsShareOneRun()
{
    const QString video = m_dir + QStringLiteral("/shared.mp4");
    QVERIFY(makeVideo(video, QStringLiteral("testsrc=duration=2:size=160x120:rate=10")));
    const QString cacheDir = m_dir + QStringLiteral("/cache-shared");
    const int before = runs();
    {
        ThumbnailService service(*m_runner, cacheDir);
        auto first = service.getVideoThumbnail(video);
        // Both requests are made before either is awaited; awaiting the first one here would test
        // only the cache.
        auto second = service.getVideoThumbnail(video);
        const auto a = awaitTask(std::move(first));
        const auto b = awaitTask(std::move(second));
        QVERIFY(a.has_value());
        QCOMPARE(b, a);
        QCOMPARE(runs(), before + 1);
        // Memory cache.
        QCOMPARE(awaitTask(service.getVideoThumbnail(video)), a);
        QCOMPARE(runs(), before + 1);
    }
    // A new instance finds it on disk.
    ThumbnailService other(*m_runner, cacheDir);
    // The first service and its memory cache ended with the block above, so only the shared cache
    // directory can supply this frame without another run.
    QVERIFY(awaitTask(other.getVideoThumbnail(video)).has_value());
    QCOMPARE(runs(), before + 1);
}

void ThumbnailServiceTest::newFileUnderOldNameGetsNewThumbnail()
{
    const QString video = m_dir + QStringLiteral("/replaced.mp4");
    QVERIFY(makeVideo(video, QStringLiteral("color=c=red:duration=2:size=64x48:rate=10")));
    ThumbnailService service(*m_runner, m_dir + QStringLiteral("/cache-replaced"));
    const auto red = awaitTask(service.getVideoThumbnail(video));
    QVERIFY(red.has_value());
    const QDateTime modified = QFileInfo(video).lastModified();

    // Same name, same size and modification time: only the content (and status time) differ.
    const QString blue = m_dir + QStringLiteral("/blue.mp4");
    QVERIFY(makeVideo(blue, QStringLiteral("color=c=blue:duration=2:size=64x48:rate=10")));
    QFile in(blue);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    QFile out(video);
    // Truncating rewrites the file in place instead of putting another file under the name, so the
    // path alone can't reveal the change.
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
    QVERIFY(out.setFileTime(modified, QFileDevice::FileModificationTime));
    out.close();

    const int before = runs();
    const auto second = awaitTask(service.getVideoThumbnail(video));
    QVERIFY(second.has_value());
    QCOMPARE(runs(), before + 1);
    // Plain red and plain blue give different JPEG bytes, so this shows that the new run read the
    // new content.
    QVERIFY(*second != *red);
}

void ThumbnailServiceTest::unusableFilesGiveNothing()
{
    // The ending passes the video check by name, so it is the content that has to make this
    // request fail.
    const QString fake = m_dir + QStringLiteral("/fake.mp4");
    QFile f(fake);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is no video at all");
    f.close();
    ThumbnailService service(*m_runner, m_dir + QStringLiteral("/cache-bad"));
    QCOMPARE(awaitTask(service.getVideoThumbnail(fake)), std::nullopt);
    QCOMPARE(awaitTask(service.getVideoThumbnail(m_dir + QStringLiteral("/missing.mp4"))), std::nullopt);
    QCOMPARE(awaitTask(service.getVideoThumbnail(QString())), std::nullopt);

    platform::FfmpegRunner missing(platform::FfmpegPrograms{QStringLiteral("/nonexistent/ffmpeg"), {}});
    ThumbnailService noFfmpeg(missing, m_dir + QStringLiteral("/cache-none"));
    // The clip comes from concurrentRequestsShareOneRun(), which runs earlier because Qt Test
    // follows the order of declaration. With a real video here, the empty result comes from the
    // ffmpeg program that can't be started.
    QCOMPARE(awaitTask(noFfmpeg.getVideoThumbnail(m_dir + QStringLiteral("/shared.mp4"))), std::nullopt);
}

void ThumbnailServiceTest::preloadStartsEveryUncachedVideo()
{
    const QString a = m_dir + QStringLiteral("/pre-a.mkv");
    const QString b = m_dir + QStringLiteral("/pre-b.mp4");
    QVERIFY(makeVideo(a, QStringLiteral("testsrc=duration=1.5:size=64x48:rate=10")));
    QVERIFY(makeVideo(b, QStringLiteral("testsrc2=duration=1.5:size=64x48:rate=10")));
    const QString notVideo = m_dir + QStringLiteral("/pre.mp3");
    // Opening for writing is enough to create the empty file, and the temporary QFile closes it at
    // once.
    QFile(notVideo).open(QIODevice::WriteOnly);
    ThumbnailService service(*m_runner, m_dir + QStringLiteral("/cache-pre"));
    const int before = runs();
    awaitTask(service.preloadThumbnails({a, b, notVideo}));
    // Polls, because the preload task may end before both runs are logged. A logged run has
    // started but need not be finished. The mp3 must add nothing, so the count settles at two, not
    // three.
    QTRY_COMPARE(runs(), before + 2);
    // Both end up in memory: asking again runs nothing.
    QVERIFY(awaitTask(service.getVideoThumbnail(a)).has_value());
    QVERIFY(awaitTask(service.getVideoThumbnail(b)).has_value());
    QCOMPARE(runs(), before + 2);
}

// The caches of older versions (the views' own copies, disk files named without their path's
// part) go at start-up: no thumbnail is left that forget() could not find.
void ThumbnailServiceTest::olderCachesGo()
{
    platform::Paths paths(testsupport::makeScratchDir(QStringLiteral("thumbs-old")));
    const QString disk = ThumbnailService::diskCacheDir(paths);
    // A current name has two 40-character parts joined by a dash; the older disk file below has
    // just one, and that is the difference the clean-up has to go by.
    const QString current = QString(40, u'a') + u'-' + QString(40, u'b') + QStringLiteral(".jpg");
    for (const QString &path : {paths.cacheDir() + QStringLiteral("/gallery-thumbs/x.jpg"),
                                paths.cacheDir() + QStringLiteral("/downloads-thumbs/y.jpg"),
                                disk + u'/' + QString(40, u'c') + QStringLiteral(".jpg"), disk + u'/' + current}) {
        // The directories don't exist yet in the fresh scratch root, and QFile doesn't create
        // missing parents.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xFF\xD8\xFF");
    }
    ThumbnailService::dropOlderCaches(paths);
    QVERIFY(!QDir(paths.cacheDir() + QStringLiteral("/gallery-thumbs")).exists());
    QVERIFY(!QDir(paths.cacheDir() + QStringLiteral("/downloads-thumbs")).exists());
    // Comparing the whole list checks both sides: the one-part file is gone and the current one
    // survived.
    QCOMPARE(QDir(disk).entryList(QDir::Files), QStringList{current});
}

// Sets up a QCoreApplication, so the tests have an event loop for processes and tasks but need no
// display.
QTEST_GUILESS_MAIN(ThumbnailServiceTest)
#include "thumbnailservicetest.moc"
