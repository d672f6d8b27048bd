/*
 * Serves generated media from a local site fake, downloads it through MultiPlatformDownloadService
 * and inspects the file that ffmpeg makes of it. The samples are encoded once and kept in memory;
 * the temporary folder, the Paths instance and the clock are new for each test or row. A test
 * starts the fake, registers its routes, then runs a download, either blocking with awaitTask or
 * followed into a Run while the event loop turns. What it checks afterwards is the outcome and,
 * depending on the test, the reported progress, the recorded requests and the names left in the
 * temporary folder.
 */
#include "extractors/multiplatformdownloadservice.h"
#include "extractors/sitehosts.h"

#include "platform/clock.h"
#include "platform/ffmpegrunner.h"
#include "platform/paths.h"

#include "support/awaittask.h"
#include "support/sitefake.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using namespace corvane::extractors;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;
using Service = MultiPlatformDownloadService;

// The ffmpeg and ffprobe on PATH, which the services of these tests run.
const platform::FfmpegRunner kFfmpeg;

namespace {

// Both hosts are registered by startSites, so an address on them without a route answers 404.
const QString kCdnHost = u"cdn.example.test"_s;
const QString kPageHost = u"video.example.test"_s;

// The host is spelled out again here and has to change together with kCdnHost, or the links would
// miss the served routes.
QString cdn(const QString &path) { return u"https://cdn.example.test"_s + path; }

// Blocks for at most 60 seconds. A missing program, a timeout, a crash and a non-zero exit code
// all come back as false.
bool makeMedia(const QString &path, const QStringList &arguments)
{
    QProcess ffmpeg;
    // "-y" lets ffmpeg overwrite without asking, as nobody could answer a prompt here. The output
    // path comes last, after the options that apply to it.
    ffmpeg.start(u"ffmpeg"_s, QStringList{u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s} + arguments + QStringList{path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// An unreadable file and an empty one both give an empty array, so callers have to test for
// emptiness where it matters.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "codec_type:codec_name" per stream, as ffprobe reads the file.
QStringList streamsOf(const QString &path)
{
    // Blocks until ffprobe is done. A probe without a "streams" array gives an empty list, which
    // then fails the caller's comparison. The order is that of the file, so the tests expect the
    // picture before the sound.
    const platform::FfprobeResult probe = awaitTask(kFfmpeg.probe(path));
    QStringList streams;
    for (const QJsonValue &stream : probe.json.value(u"streams"_s).toArray())
        streams.append(stream[u"codec_type"_s].toString() + u':' + stream[u"codec_name"_s].toString());
    return streams;
}

// What a followed download leaves behind. The callbacks hold a reference to it, so it must stay at
// one address until the download ends; the tests therefore keep it on the heap and wait for
// finished before reading outcome.
struct Run {
    bool finished = false;
    DownloadOutcome outcome;
    QList<double> progress;
};

// Follows a download started with recorder(run) as its progress callback.
void follow(Run &run, QCoro::Task<DownloadOutcome> &&task, std::vector<QCoro::Task<>> &keep)
{
    // Nobody awaits the continuation, so its task is stored in keep, which has to last as long as
    // the download. The outcome is moved in before finished is set, so a waiter that sees the flag
    // finds the result in place.
    keep.push_back(task.then([&run](DownloadOutcome outcome) {
        run.outcome = std::move(outcome);
        run.finished = true;
    }));
}

// Fractions are appended in the order they are reported; the tests rely on this when they look at
// the last and the last but one.
Service::ProgressCallback recorder(Run &run)
{
    return [&run](double fraction) { run.progress.append(fraction); };
}

} // namespace

class TwoStreamDownloadsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void redditStreamsBecomeOneFile();
    void bilibiliFallsBackToTheBackupAddress();
    void bilibiliSingleFileWhoseRemuxFails_data();
    void bilibiliSingleFileWhoseRemuxFails();
    void soundCopyFallsBackToAac();
    void failedSoundTransferLeavesNoFile_data();
    void failedSoundTransferLeavesNoFile();
    void cancelReachesEveryRunningDownload();
    void extractedPostsBecomeOneFile_data();
    void extractedPostsBecomeOneFile();

private:
    QStringList tempFiles() const;
    std::unique_ptr<SiteFake> startSites();

    // Holds the generated samples for the whole run, unlike m_root, which is replaced for each
    // test.
    QTemporaryDir m_media;
    // The four samples are filled by initTestCase and only read afterwards, both as bodies to
    // serve and as bytes to compare with.
    QByteArray m_video;
    QByteArray m_audio;
    QByteArray m_pcm;
    QByteArray m_flv;
    std::unique_ptr<QTemporaryDir> m_root;
    // The Paths instance is built on the folder of m_root and is registered by raw pointer, so
    // this class keeps it alive while it is in use.
    std::unique_ptr<platform::Paths> m_paths;
    std::unique_ptr<platform::FakeClock> m_clock;
};

void TwoStreamDownloadsTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // A skip in initTestCase skips all tests of the class, as none of them can do without the
    // samples.
    if (QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty())
        QSKIP("ffmpeg is not installed");
    // ffmpeg makes both sources itself, so no sample files are needed: 2 seconds of picture at 25
    // frames a second, 50 frames, and a 440 Hz tone of the same length.
    const QStringList picture{u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=320x240:rate=25:duration=2"_s};
    const QStringList sound{u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=2"_s};
    // H.264 without sound, so a sound stream in a joined file can only come from the separate
    // sound address.
    QVERIFY(makeMedia(m_media.filePath(u"video.mp4"_s),
                      picture + QStringList{u"-an"_s, u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"ultrafast"_s, u"-pix_fmt"_s, u"yuv420p"_s}));
    QVERIFY(makeMedia(m_media.filePath(u"audio.m4a"_s), sound + QStringList{u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"64k"_s}));
    // Sound that an M4A file cannot hold as it is, and a picture codec MP4 cannot hold.
    QVERIFY(makeMedia(m_media.filePath(u"pcm.mkv"_s), sound + QStringList{u"-c:a"_s, u"pcm_s16le"_s}));
    QVERIFY(makeMedia(m_media.filePath(u"clip.flv"_s),
                      picture + sound + QStringList{u"-c:v"_s, u"flv1"_s, u"-c:a"_s, u"mp3"_s, u"-ar"_s, u"22050"_s}));
    m_video = readAll(m_media.filePath(u"video.mp4"_s));
    m_audio = readAll(m_media.filePath(u"audio.m4a"_s));
    m_pcm = readAll(m_media.filePath(u"pcm.mkv"_s));
    m_flv = readAll(m_media.filePath(u"clip.flv"_s));
    // readAll reports a failure as an empty array, and an empty body would make the later tests
    // fail for the wrong reason.
    QVERIFY(!m_video.isEmpty() && !m_audio.isEmpty() && !m_pcm.isEmpty() && !m_flv.isEmpty());
}

void TwoStreamDownloadsTest::init()
{
    // Turns any warning into a failure. The setting lasts for one test function, so it has to be
    // made here and not in initTestCase. The fallback tests thus also require that a fallback logs
    // no warning.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    // The folder comes first because Paths is built from its name, and Paths has to exist before
    // it is registered.
    m_root = std::make_unique<QTemporaryDir>();
    m_paths = std::make_unique<platform::Paths>(m_root->path());
    platform::Paths::setInstance(m_paths.get());
    m_clock = std::make_unique<platform::FakeClock>();
}

// Undoes init in reverse. The registered pointer is cleared before Paths is destroyed, so it never
// dangles, and the folder goes last. Removing it deletes its contents, so a test has to look for
// leftovers before it returns.
void TwoStreamDownloadsTest::cleanup()
{
    m_clock.reset();
    platform::Paths::setInstance(nullptr);
    m_paths.reset();
    m_root.reset();
}

// Names without their folder. Hidden files are included, so a partial file with a leading dot
// would be seen as well; sub-folders are not listed.
QStringList TwoStreamDownloadsTest::tempFiles() const
{
    return QDir(m_paths->tempRoot().value()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Returns null if the fake cannot start, which each test checks first. The caller owns the fake
// and has to keep it until its downloads are over.
std::unique_ptr<SiteFake> TwoStreamDownloadsTest::startSites()
{
    auto sites = std::make_unique<SiteFake>();
    if (!sites->start())
        return nullptr;
    sites->addHost(kCdnHost);
    sites->addHost(kPageHost);
    return sites;
}

void TwoStreamDownloadsTest::redditStreamsBecomeOneFile()
{
    const auto sites = startSites();
    QVERIFY(sites);
    // In pieces, so that progress is reported along the way.
    sites->serve({kCdnHost, "/r/DASH_480.mp4"}, SiteFake::slow(m_video, "video/mp4", 4096, 1));
    sites->serve({kCdnHost, "/r/DASH_AUDIO_128.mp4"}, SiteFake::slow(m_audio, "video/mp4", 4096, 1));
    Service service(kFfmpeg);
    // The count is given as a number on purpose: 7 has to arrive as the header text "7".
    const ExtractionResult info{{u"url"_s, cdn(u"/r/DASH_480.mp4"_s)},
                                {u"audioUrl"_s, cdn(u"/r/DASH_AUDIO_128.mp4"_s)},
                                {u"needsMux"_s, true},
                                {u"headers"_s, QVariant::fromValue(ValueMap{{u"Cookie"_s, u"session=1"_s}, {u"X-Count"_s, 7}})},
                                {u"platform"_s, u"reddit"_s}};
    const MediaFormat format{{u"url"_s, cdn(u"/r/DASH_480.mp4"_s)}, {u"needsMux"_s, true}};

    std::vector<QCoro::Task<>> keep;
    const auto run = std::make_unique<Run>();
    // The first argument asks for sound alone; false means picture and sound.
    follow(*run, service.downloadRedditMedia(false, format, info, recorder(*run)), keep);
    // The download advances only while the event loop runs, and this macro turns it while waiting.
    // The long limit leaves time for the transfers and for ffmpeg.
    QTRY_VERIFY_WITH_TIMEOUT(run->finished, 60000);
    QVERIFY2(run->outcome.ok(), qPrintable(run->outcome.ok() ? QString() : run->outcome.error().message));
    // A successful outcome may still hold no path; it then becomes an empty string and fails the
    // suffix check.
    const QString merged = run->outcome.value().value_or(QString());
    QVERIFY2(merged.endsWith(u"_merged.mp4"_s), qPrintable(merged));
    QCOMPARE(streamsOf(merged), (QStringList{u"video:h264"_s, u"audio:aac"_s}));
    // The joined file is the only one left, so both stream files were removed after the join.
    QCOMPARE(tempFiles(), QStringList{QFileInfo(merged).fileName()});

    // Progress: both transfers at most 0.9 together, 0.9 before the mux, 1.0 when joined.
    QVERIFY(run->progress.size() > 3);
    QCOMPARE(run->progress.last(), 1.0);
    // Just one report follows 0.9, the final 1.0.
    QCOMPARE(run->progress.at(run->progress.size() - 2), 0.9);
    // Stops before the last entry, which is the 1.0 checked above.
    for (qsizetype i = 0; i + 1 < run->progress.size(); ++i)
        QVERIFY2(run->progress.at(i) >= 0.0 && run->progress.at(i) <= 0.9, qPrintable(QString::number(run->progress.at(i))));
    // 0.45 is half of the transfers' share. A value strictly between 0 and 0.45 shows that
    // progress moves during the transfers and does not jump to their end.
    QVERIFY(std::any_of(run->progress.begin(), run->progress.end(), [](double p) { return p > 0.0 && p < 0.45; }));

    // The result's headers, values as text, over the call's own User-Agent.
    for (const SiteFake::Received &request : sites->requests(kCdnHost)) {
        QCOMPARE(request.header("User-Agent"), Service::desktopUserAgent().toUtf8());
        QCOMPARE(request.header("Cookie"), "session=1");
        QCOMPARE(request.header("X-Count"), "7");
    }
    // One request per stream and no repeat. The count also shows that the loop above had requests
    // to check, as it would pass on an empty list.
    QCOMPARE(sites->requestCount(kCdnHost), 2);
}

void TwoStreamDownloadsTest::bilibiliFallsBackToTheBackupAddress()
{
    const auto sites = startSites();
    QVERIFY(sites);
    // Only the first picture address fails, so a finished file has to come from the backup.
    sites->serve({kCdnHost, "/upgcxcode/primary.m4s"}, SiteFake::status(500));
    sites->serve({kCdnHost, "/upgcxcode/backup.m4s"}, ScriptedResponse::ok(m_video, "video/mp4"));
    sites->serve({kCdnHost, "/upgcxcode/audio.m4s"}, ScriptedResponse::ok(m_audio, "video/mp4"));
    Service service(kFfmpeg);
    // The wrong Referer is here to lose against the one in the format below.
    const ExtractionResult info{{u"url"_s, cdn(u"/upgcxcode/primary.m4s"_s)},
                                {u"audioUrl"_s, cdn(u"/upgcxcode/audio.m4s"_s)},
                                {u"audioBackupUrls"_s, QStringList{}},
                                {u"needsMux"_s, true},
                                {u"headers"_s, QVariant::fromValue(ValueMap{{u"Referer"_s, u"https://wrong.example.test/"_s}})},
                                {u"platform"_s, u"bilibili"_s}};
    // The format's headers win over the result's.
    const MediaFormat format{{u"url"_s, cdn(u"/upgcxcode/primary.m4s?deadline=1"_s)},
                             {u"backupUrls"_s, QStringList{cdn(u"/upgcxcode/backup.m4s?deadline=1"_s)}},
                             {u"extension"_s, u"mp4"_s},
                             {u"needsMux"_s, true},
                             {u"headers"_s, QVariant::fromValue(ValueMap{{u"Referer"_s, QString::fromLatin1(SiteHosts::kBilibiliReferer)}})}};

    // An empty progress callback is allowed.
    const DownloadOutcome outcome = awaitTask(service.downloadBilibiliMedia(false, format, info, {}));
    QVERIFY2(outcome.ok(), qPrintable(outcome.ok() ? QString() : outcome.error().message));
    const QString merged = outcome.value().value_or(QString());
    QVERIFY(merged.endsWith(u"_merged.mp4"_s));
    QCOMPARE(streamsOf(merged), (QStringList{u"video:h264"_s, u"audio:aac"_s}));
    // One try each: the failed address is not asked again before the backup is.
    QCOMPARE(sites->requestCount(kCdnHost, "/upgcxcode/primary.m4s"), 1);
    QCOMPARE(sites->requestCount(kCdnHost, "/upgcxcode/backup.m4s"), 1);
    // Covers the sound request too, so the format's headers apply to both streams.
    for (const SiteFake::Received &request : sites->requests(kCdnHost))
        QCOMPARE(request.header("Referer"), "https://www.bilibili.com/");
    QCOMPARE(tempFiles(), QStringList{QFileInfo(merged).fileName()});
}

void TwoStreamDownloadsTest::bilibiliSingleFileWhoseRemuxFails_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("suffix");
    QTest::addRow("FLV comes back as it is") << cdn(u"/durl/clip.flv?e=1"_s) << u"flv"_s << u".flv"_s;
    // The format has no extension in this row, so FLV has to be recognised by the URL, whatever
    // its case; the file name gets ".flv" in small letters.
    QTest::addRow("FLV known by its URL") << cdn(u"/durl/clip.FLV"_s) << u""_s << u".flv"_s;
    // Neither the format nor the URL says FLV, so the same bytes are kept under "_raw.mp4".
    QTest::addRow("any other stream is renamed") << cdn(u"/durl/clip"_s) << u"mp4"_s << u"_raw.mp4"_s;
}

void TwoStreamDownloadsTest::bilibiliSingleFileWhoseRemuxFails()
{
    QFETCH(QString, url);
    QFETCH(QString, extension);
    QFETCH(QString, suffix);
    const auto sites = startSites();
    QVERIFY(sites);
    // The route takes the path alone: "/durl/clip.flv?e=1" is served as "/durl/clip.flv", and the
    // query does not hinder the match.
    sites->serve({kCdnHost, QUrl(url).path().toUtf8()}, ScriptedResponse::ok(m_flv, "video/x-flv"));
    Service service(kFfmpeg);
    MediaFormat format{{u"url"_s, url}, {u"needsMux"_s, false}};
    // An empty column leaves the field out altogether instead of setting it to empty text.
    if (!extension.isEmpty())
        format.insert(u"extension"_s, extension);
    QList<double> progress;
    const DownloadOutcome outcome = awaitTask(service.downloadBilibiliMedia(
        false, format, ExtractionResult{{u"url"_s, url}, {u"platform"_s, u"bilibili"_s}},
        [&progress](double p) { progress.append(p); }));
    // The failed remux is no failed download: the transferred file is still handed out.
    QVERIFY(outcome.ok());
    const QString path = outcome.value().value_or(QString());
    QVERIFY2(path.endsWith(suffix), qPrintable(path));
    // Byte for byte what was served, so ffmpeg's failed attempt has not touched it.
    QCOMPARE(readAll(path), m_flv);
    QCOMPARE(tempFiles(), QStringList{QFileInfo(path).fileName()});
    QCOMPARE(progress.last(), 1.0);
    // Leaves out the last entry, the 1.0; the reports before it stay within the transfer's share
    // even though the remux fails.
    QVERIFY(std::all_of(progress.begin(), progress.end() - 1, [](double p) { return p <= 0.9; }));
}

void TwoStreamDownloadsTest::soundCopyFallsBackToAac()
{
    const auto sites = startSites();
    QVERIFY(sites);
    // The answer claims to be MP4 but holds PCM in Matroska, so copying the sound into an M4A file
    // fails and it has to be encoded.
    sites->serve({kCdnHost, "/r/DASH_AUDIO.mp4"}, ScriptedResponse::ok(m_pcm, "video/mp4"));
    Service service(kFfmpeg);
    // Sound only needs no picture address.
    const ExtractionResult info{{u"url"_s, u""_s}, {u"audioUrl"_s, cdn(u"/r/DASH_AUDIO.mp4"_s)}, {u"platform"_s, u"reddit"_s}};
    QList<double> progress;
    const DownloadOutcome outcome = awaitTask(
        service.downloadRedditMedia(true, std::nullopt, info, [&progress](double p) { progress.append(p); }));
    QVERIFY(outcome.ok());
    const QString path = outcome.value().value_or(QString());
    QVERIFY2(path.endsWith(u"_audio.m4a"_s), qPrintable(path));
    QCOMPARE(streamsOf(path), QStringList{u"audio:aac"_s});
    const platform::FfprobeResult probe = awaitTask(kFfmpeg.probe(path));
    // ffprobe writes the bit rate as text, in bits per second. A missing value becomes 0 and fails
    // the check for more than 100 kbit/s.
    const int bitRate = probe.json[u"streams"_s][0][u"bit_rate"_s].toString().toInt();
    QVERIFY2(bitRate > 100000, qPrintable(QString::number(bitRate)));
    QCOMPARE(tempFiles(), QStringList{QFileInfo(path).fileName()});
    QCOMPARE(progress.last(), 1.0);
}

void TwoStreamDownloadsTest::failedSoundTransferLeavesNoFile_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<bool>("cutOff");
    // The sound stops after half of its bytes. The status line had arrived by then, so the failure
    // carries 200.
    QTest::addRow("Reddit sound cut off") << u"reddit"_s << true;
    // No sound route is registered in this row, so the address and its backup both answer 404.
    QTest::addRow("Bilibili sound and its backup not found") << u"bilibili"_s << false;
}

void TwoStreamDownloadsTest::failedSoundTransferLeavesNoFile()
{
    QFETCH(QString, site);
    QFETCH(bool, cutOff);
    const auto sites = startSites();
    QVERIFY(sites);
    if (cutOff)
        sites->serve({kCdnHost, "/a/sound.m4s"}, SiteFake::cut(m_audio, "video/mp4", m_audio.size() / 2));
    Service service(kFfmpeg);
    const ExtractionResult info{{u"url"_s, cdn(u"/v/picture.m4s"_s)},
                                {u"audioUrl"_s, cdn(u"/a/sound.m4s"_s)},
                                {u"audioBackupUrls"_s, QStringList{cdn(u"/a/sound-backup.m4s"_s)}},
                                {u"platform"_s, site}};
    // Sound alone and no chosen format, so the addresses come from the extraction result.
    const DownloadOutcome outcome = awaitTask(site == u"reddit"_s ? service.downloadRedditMedia(true, std::nullopt, info, {})
                                                                  : service.downloadBilibiliMedia(true, std::nullopt, info, {}));
    QVERIFY(!outcome.ok());
    QCOMPARE(outcome.error().kind, DownloadFailure::Kind::Transfer);
    QCOMPARE(outcome.error().status, cutOff ? 200 : 404);
    // The client's failure comes along, so a screen words it by its code.
    QVERIFY(outcome.error().http);
    // Both rows have the same code; the status tells a broken transfer from a refused one.
    QCOMPARE(outcome.error().http->code, platform::HttpError::Code::Network);
    QCOMPARE(outcome.error().http->status, cutOff ? 200 : 404);
    // The half that did arrive in the first row must not stay behind.
    QCOMPARE(tempFiles(), QStringList());
    // The backup is listed in both rows, but only the Bilibili download turns to it; the Reddit
    // one gives up after its sound address.
    QCOMPARE(sites->requestCount(kCdnHost, "/a/sound-backup.m4s"), cutOff ? 0 : 1);
}

void TwoStreamDownloadsTest::cancelReachesEveryRunningDownload()
{
    const auto sites = startSites();
    QVERIFY(sites);
    // 4 << 20 is 4194304 bytes, or 256 pieces of 16384, so the transfers are still under way when
    // cancel comes.
    const QByteArray big = ScriptedHttpServer::makeBody(4 << 20);
    for (const QByteArray path : {"/one/v.mp4", "/one/a.mp4", "/two/v.mp4", "/two/a.mp4"})
        sites->serve({kCdnHost, path}, SiteFake::slow(big, "video/mp4", 16384, 20));
    // The page only has to be read; the video address it names is never downloaded here.
    sites->serve({kPageHost, "/watch/9"},
                 ScriptedResponse::ok("<html><head><meta property=\"og:video\" content=\"https://cdn.example.test/v.mp4\"></head></html>",
                                      "text/html"));
    Service service(kFfmpeg);
    std::vector<QCoro::Task<>> keep;
    const auto first = std::make_unique<Run>();
    const auto second = std::make_unique<Run>();
    // The name keeps the two downloads on separate paths: "one" gives /one/v.mp4 and /one/a.mp4.
    auto info = [](const QString &name) {
        return ExtractionResult{{u"url"_s, cdn(u"/%1/v.mp4"_s.arg(name))},
                                {u"audioUrl"_s, cdn(u"/%1/a.mp4"_s.arg(name))},
                                {u"needsMux"_s, true}};
    };
    follow(*first, service.downloadRedditMedia(false, std::nullopt, info(u"one"_s), recorder(*first)), keep);
    follow(*second, service.downloadBilibiliMedia(false, std::nullopt, info(u"two"_s), recorder(*second)), keep);
    // Both downloads must be receiving data before the cancel, or it would only test downloads
    // that have not begun.
    QTRY_VERIFY(!first->progress.isEmpty() && !second->progress.isEmpty());
    // Two downloads with two streams each make four files.
    QTRY_COMPARE(tempFiles().size(), 4);

    // A link analysed meanwhile does not take the downloads' cancel away.
    const Service::Extraction analysed = awaitTask(service.fetchVideoUrl(u"https://video.example.test/watch/9"_s));
    QVERIFY(analysed);
    QCOMPARE(analysed->text(u"url"_s), u"https://cdn.example.test/v.mp4"_s);

    service.cancel();
    // The downloads end through the event loop, so their outcomes are waited for and not read
    // straight after cancel.
    QTRY_VERIFY(first->finished && second->finished);
    for (Run *run : {first.get(), second.get()}) {
        QVERIFY(!run->outcome.ok());
        // A kind of its own, so that a cancel is not taken for a failed transfer.
        QCOMPARE(run->outcome.error().kind, DownloadFailure::Kind::Cancelled);
    }
    // Checked without waiting: the partial files must be gone by the time a download reports its
    // end.
    QCOMPARE(tempFiles(), QStringList());
    // The server notices closed connections a little later, so this check does wait.
    QTRY_COMPARE(sites->server().openConnections(), 0);
}

void TwoStreamDownloadsTest::extractedPostsBecomeOneFile_data()
{
    QTest::addColumn<QString>("site");
    QTest::addRow("reddit") << u"reddit"_s;
    QTest::addRow("bilibili") << u"bilibili"_s;
}

// A post read by the site's extractor from the fake site ends, through the two-stream download, as
// one file holding the picture and the sound.
void TwoStreamDownloadsTest::extractedPostsBecomeOneFile()
{
    QFETCH(QString, site);
    const auto sites = startSites();
    QVERIFY(sites);
    // The post also names a playlist that has no route. With the host registered, a request for it
    // gets a 404 answer.
    sites->addHost(u"v.redd.it"_s);
    QString page;
    if (site == u"reddit"_s) {
        page = u"https://www.reddit.com/r/videos/comments/e2e/clip/"_s;
        // The page address ends in "clip/", and its data is served at the same path with ".json"
        // in place of the slash.
        sites->serve({u"www.reddit.com"_s, "/r/videos/comments/e2e/clip.json"},
                     ScriptedResponse::ok(R"([{"data":{"children":[{"data":{"title":"Clip","is_video":true,"media":{"reddit_video":
                         {"fallback_url":"https://v.redd.it/e2e/DASH_480.mp4?source=fallback","height":240,
                          "dash_url":"https://v.redd.it/e2e/DASHPlaylist.mpd","has_audio":true}}}}]}}])",
                                          "application/json"));
        sites->serve({u"v.redd.it"_s, "/e2e/DASH_480.mp4"}, ScriptedResponse::ok(m_video, "video/mp4"));
        // The post says that it has sound but not where, so this address has to be worked out from
        // the picture's.
        sites->serve({u"v.redd.it"_s, "/e2e/DASH_AUDIO_128.mp4"}, ScriptedResponse::ok(m_audio, "video/mp4"));
    } else {
        page = u"https://www.bilibili.com/video/BV1e2e"_s;
        // The first of two answers: it gives the cid, and the player's answer below gives the
        // stream addresses. Neither route names a query, so any parameters are accepted.
        sites->serve({u"api.bilibili.com"_s, "/x/web-interface/view"},
                     ScriptedResponse::ok(R"({"data":{"bvid":"BV1e2e","cid":7,"title":"Clip"}})", "application/json"));
        sites->serve({u"api.bilibili.com"_s, "/x/player/playurl"},
                     ScriptedResponse::ok(R"({"data":{"dash":{"video":[{"id":16,"height":240,"codecs":"avc1",
                         "baseUrl":"https://cdn.example.test/b/v.m4s"}],"audio":[{"baseUrl":"https://cdn.example.test/b/a.m4s"}]}}})",
                                          "application/json"));
        sites->serve({kCdnHost, "/b/v.m4s"}, ScriptedResponse::ok(m_video, "video/mp4"));
        sites->serve({kCdnHost, "/b/a.m4s"}, ScriptedResponse::ok(m_audio, "video/mp4"));
    }
    Service service(kFfmpeg);
    // dispatch picks the extractor by the link, and the platform field below confirms which one
    // answered.
    const Service::Extraction info = awaitTask(service.dispatch(page));
    QVERIFY(info);
    QCOMPARE(info->text(u"platform"_s), site);
    QVERIFY(info->flag(u"needsMux"_s));
    const std::optional<QList<ValueMap>> formats = info->maps(u"formats"_s);
    // The list may be missing or empty; both are ruled out before it is searched.
    QVERIFY(formats && !formats->isEmpty());
    // The rendition the fake serves: the post's fallback file, the video's only DASH stream.
    const auto served = std::find_if(formats->begin(), formats->end(),
                                     [&](const MediaFormat &format) { return format.text(u"url"_s) == info->text(u"url"_s); });
    // A format with the result's own address must exist, since end() may not be dereferenced
    // below.
    QVERIFY(served != formats->end());
    const MediaFormat chosen = *served;

    std::vector<QCoro::Task<>> keep;
    // On the heap for the callbacks' sake, as in the tests above.
    const auto run = std::make_unique<Run>();
    follow(*run,
           site == u"reddit"_s ? service.downloadRedditMedia(false, chosen, *info, recorder(*run))
                               : service.downloadBilibiliMedia(false, chosen, *info, recorder(*run)),
           keep);
    QTRY_VERIFY_WITH_TIMEOUT(run->finished, 60000);
    QVERIFY2(run->outcome.ok(), qPrintable(run->outcome.ok() ? QString() : run->outcome.error().message));
    const QString merged = run->outcome.value().value_or(QString());
    QVERIFY2(merged.endsWith(u".mp4"_s), qPrintable(merged));
    // The H.264 picture and the AAC sound were served from two addresses, so finding both here
    // proves the join.
    QCOMPARE(streamsOf(merged), (QStringList{u"video:h264"_s, u"audio:aac"_s}));
}

// No GUI is needed; the core application provides the event loop that transfers and ffmpeg
// processes run on.
QTEST_GUILESS_MAIN(TwoStreamDownloadsTest)
#include "twostreamdownloadstest.moc"
