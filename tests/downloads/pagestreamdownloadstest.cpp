#include "downloadfakes.h"

#include "downloads/pagestreamdownloads.h"

#include "platform/ffmpegrunner.h"
#include "platform/httpclient.h"
#include "platform/notifier.h"

#include "support/awaittask.h"
#include "support/scriptedhttpserver.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using namespace corvane::downloads;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;

namespace {

// Runs ffmpeg for a fixture; true when it exited cleanly.
bool runFfmpeg(const QString &dir, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(u"ffmpeg"_s, QStringList{u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s} + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QStringList sources()
{
    return {u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=320x240:rate=25:duration=4"_s,
            u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=4"_s};
}

QStringList codecs()
{
    return {u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"ultrafast"_s, u"-g"_s, u"25"_s, u"-c:a"_s, u"aac"_s,
            u"-b:a"_s, u"64k"_s, u"-f"_s, u"hls"_s, u"-hls_time"_s, u"1"_s, u"-hls_playlist_type"_s, u"vod"_s};
}

QByteArray readAllOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class PageStreamDownloadsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fileNames_data();
    void fileNames();
    void argumentsKeepEveryValueWhole();
    void notAStreamFailsOnce();
    void ffmpegCopiesOnlyTheChosenVariant_data();
    void ffmpegCopiesOnlyTheChosenVariant();
    void segmentDownloaderTakesOverAndItsResultPlays_data();
    void segmentDownloaderTakesOverAndItsResultPlays();
    void encryptedStreamWithoutFfmpegIsNeverComplete();
    void tooManyLostSegmentsFailTheRun();

private:
    struct Run {
        std::shared_ptr<DownloadItem> item;
        QList<int> progress;
        int completed = 0;
        QStringList errors;
    };
    Run download(const QString &url, const platform::FfmpegRunner *runner, std::optional<int> variant = {});
    void serveFolder(const QString &dir);
    std::optional<QJsonObject> probe(const QString &path);

    QTemporaryDir m_tmp;
    QString m_fixtures;
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<testing::FakeSaver> m_saver;
    platform::FakeNotifier m_notifier;
    QString m_failingFfmpeg;
};

void PageStreamDownloadsTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    if (QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty())
        QSKIP("ffmpeg is not installed");
    m_fixtures = m_tmp.filePath(u"streams"_s);
    QDir().mkpath(m_fixtures + u"/ts"_s);
    QDir().mkpath(m_fixtures + u"/fmp4"_s);
    QDir().mkpath(m_fixtures + u"/aes"_s);
    // Two variants of one clip, as a site's master playlist offers them.
    QVERIFY(runFfmpeg(m_fixtures + u"/ts"_s,
                      sources() + QStringList{u"-filter_complex"_s, u"[0:v]split=2[a][b];[b]scale=160:120[c]"_s,
                                              u"-map"_s, u"[a]"_s, u"-map"_s, u"[c]"_s, u"-map"_s, u"1:a"_s,
                                              u"-map"_s, u"1:a"_s, u"-b:v:0"_s, u"600k"_s, u"-b:v:1"_s, u"150k"_s}
                          + codecs()
                          + QStringList{u"-master_pl_name"_s, u"master.m3u8"_s, u"-var_stream_map"_s,
                                        u"v:0,a:0 v:1,a:1"_s, u"-hls_segment_filename"_s, u"v%v_seg%d.ts"_s,
                                        u"v%v.m3u8"_s}));
    QVERIFY(runFfmpeg(m_fixtures + u"/fmp4"_s,
                      sources() + codecs()
                          + QStringList{u"-hls_segment_type"_s, u"fmp4"_s, u"-hls_fmp4_init_filename"_s,
                                        u"init.mp4"_s, u"media.m3u8"_s}));
    {
        QFile key(m_fixtures + u"/aes/clip.key"_s);
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write(QByteArray::fromHex("00112233445566778899aabbccddeeff"));
        QFile info(m_fixtures + u"/aes/keyinfo"_s);
        QVERIFY(info.open(QIODevice::WriteOnly));
        info.write("clip.key\n" + (m_fixtures + u"/aes/clip.key"_s).toUtf8() + "\n");
    }
    QVERIFY(runFfmpeg(m_fixtures + u"/aes"_s,
                      sources() + codecs() + QStringList{u"-hls_key_info_file"_s, u"keyinfo"_s, u"media.m3u8"_s}));

    // An ffmpeg that refuses every network input, as when a site blocks it; local work still runs.
    m_failingFfmpeg = m_tmp.filePath(u"ffmpeg-offline"_s);
    QFile script(m_failingFfmpeg);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in http://*|https://*) echo refused >&2; exit 1;; "
                 "esac; done\nexec ffmpeg \"$@\"\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);

    m_server = std::make_unique<ScriptedHttpServer>();
    QVERIFY(m_server->listen());
    serveFolder(m_fixtures);
    m_saver = std::make_unique<testing::FakeSaver>(m_tmp.filePath(u"saved"_s));
}

void PageStreamDownloadsTest::serveFolder(const QString &dir)
{
    m_server->setHandler([dir](const RecordedRequest &request) -> std::optional<ScriptedResponse> {
        const QString path = QString::fromUtf8(request.path.left(request.path.indexOf('?') < 0
                                                                     ? request.path.size()
                                                                     : request.path.indexOf('?')));
        if (path.contains(".."_L1))
            return ScriptedResponse::withStatus(403);
        QFile file(dir + path);
        if (!file.open(QIODevice::ReadOnly))
            return ScriptedResponse::withStatus(404);
        return ScriptedResponse::ok(file.readAll(), path.endsWith(".m3u8"_L1) ? "application/vnd.apple.mpegurl"
                                                                               : "video/mp2t");
    });
}

PageStreamDownloadsTest::Run PageStreamDownloadsTest::download(const QString &url, const platform::FfmpegRunner *runner,
                                                               std::optional<int> variant)
{
    PageStreamDownloads::Services services;
    services.saver = m_saver.get();
    services.ffmpeg = runner;
    services.notifier = &m_notifier;
    services.tempDir = m_tmp.filePath(u"temp"_s);
    PageStreamDownloads downloads(services);
    Run run;
    run.item = std::make_shared<DownloadItem>();
    run.item->name = u"clip.mp4"_s;
    run.item->url = url;
    StreamCallbacks callbacks;
    callbacks.onProgress = [&run](const DownloadItem &item) { run.progress << item.progress; };
    callbacks.onComplete = [&run](const DownloadItem &) { ++run.completed; };
    callbacks.onError = [&run](const DownloadItem &, const QString &error) { run.errors << error; };
    OrderedHeaders headers;
    headers.set(u"Referer"_s, u"http://page.test/watch"_s);
    headers.set(u"Cookie"_s, u"sid=abc"_s);
    awaitTask(downloads.attemptHlsDashDownload(url, u"clip.m3u8"_s, run.item, callbacks, headers, variant), 120000);
    // Every temporary folder is gone, whatever the outcome.
    [&] { QCOMPARE(QDir(services.tempDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList()); }();
    return run;
}

std::optional<QJsonObject> PageStreamDownloadsTest::probe(const QString &path)
{
    platform::FfmpegRunner runner;
    const auto result = awaitTask(runner.probe(path));
    if (!result.ok() || !result.durationSeconds())
        return std::nullopt;
    return result.json;
}

void PageStreamDownloadsTest::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fixed");
    QTest::addRow("m3u8 any case") << u"clip.M3U8"_s << u"clip.mp4"_s;
    QTest::addRow("ts") << u"a.ts"_s << u"a.mp4"_s;
    QTest::addRow("mkv kept") << u"a.mkv"_s << u"a.mkv"_s;
    QTest::addRow("no extension") << u"clip"_s << u"clip.mp4"_s;
    QTest::addRow("last dot only") << u"a.b.mpd"_s << u"a.b.mp4"_s;
}

void PageStreamDownloadsTest::fileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, fixed);
    QCOMPARE(PageStreamDownloads::fixStreamFileName(name), fixed);
}

void PageStreamDownloadsTest::argumentsKeepEveryValueWhole()
{
    OrderedHeaders headers;
    headers.set(u"user-agent"_s, u"UA with spaces"_s);
    headers.set(u"Cookie"_s, u"a=1; b=\"2\""_s);
    headers.set(u"X-Empty"_s, QString());
    headers.set(u"X-Smuggle"_s, u"v\r\nAuthorization: x"_s);
    const QString url = u"http://h.test/a b/master.m3u8?t=1&x=\"y\""_s;
    const QStringList args = PageStreamDownloads::ffmpegArguments(url, headers, u"/tmp/out dir/x.mp4"_s, 1);
    QVERIFY(!args.contains(u"-allowed_extensions"_s));
    QCOMPARE(args.at(args.indexOf(u"-i"_s) + 1), u"http://h.test/a%20b/master.m3u8?t=1&x=%22y%22"_s);
    QCOMPARE(args.last(), u"/tmp/out dir/x.mp4"_s);
    QCOMPARE(args.at(args.indexOf(u"-map"_s) + 1), u"0:p:1"_s);
    QCOMPARE(args.at(args.indexOf(u"-headers"_s) + 1), u"user-agent: UA with spaces\r\nCookie: a=1; b=\"2\"\r\n"_s);
    QVERIFY(!PageStreamDownloads::ffmpegArguments(url, {}, u"/o.mp4"_s, std::nullopt).contains(u"-map"_s));
    // The runner puts a protocol whitelist right before the network input.
    const auto prepared = platform::FfmpegRunner::prepareArguments({platform::FfmpegProgram::Ffmpeg, args});
    QVERIFY2(prepared.error.isEmpty(), qPrintable(prepared.error));
    QCOMPARE(prepared.arguments.at(prepared.arguments.indexOf(u"-i"_s) - 2), u"-protocol_whitelist"_s);
    QCOMPARE(PageStreamDownloads::safeComponent(u"../../etc/passwd"_s), u"_.._etc_passwd"_s);
    QCOMPARE(PageStreamDownloads::safeComponent(u".."_s), u"video.mp4"_s);
    QCOMPARE(PageStreamDownloads::safeComponent(u"-y.mp4"_s), u"y.mp4"_s);
}

void PageStreamDownloadsTest::notAStreamFailsOnce()
{
    m_notifier.shown.clear();
    const Run run = download(m_server->url("/ts/v0_seg0.ts").toString(), nullptr);
    QCOMPARE(run.errors, QStringList{u"Exception: URL does not appear to be a valid HLS or DASH stream"_s});
    QVERIFY(run.item->isFailed);
    QCOMPARE(run.completed, 0);
    QCOMPARE(m_notifier.shown.size(), 1);
    QVERIFY(m_notifier.shown[0].body.startsWith(u"Download failed: Exception: URL does not"_s));
}

void PageStreamDownloadsTest::ffmpegCopiesOnlyTheChosenVariant_data()
{
    QTest::addColumn<std::optional<int>>("variant");
    QTest::addColumn<int>("width");
    QTest::addRow("best") << std::optional<int>() << 320;
    QTest::addRow("second") << std::optional<int>(1) << 160;
}

void PageStreamDownloadsTest::ffmpegCopiesOnlyTheChosenVariant()
{
    QFETCH(std::optional<int>, variant);
    QFETCH(int, width);
    m_server->clearRequests();
    platform::FfmpegRunner runner;
    const int savesBefore = m_saver->calls;
    const Run run = download(m_server->url("/ts/master.m3u8").toString(), &runner, variant);
    QCOMPARE(run.errors, QStringList());
    QCOMPARE(run.completed, 1);
    QVERIFY(run.item->isComplete);
    QCOMPARE(m_saver->calls, savesBefore + 1);
    QVERIFY(run.progress.size() >= 2);
    QCOMPARE(run.progress.first(), 1);
    QVERIFY(run.progress.last() > 1);
    const QString saved = m_tmp.filePath(u"saved"_s) + u"/"_s
                          + QDir(m_tmp.filePath(u"saved"_s)).entryList({u"*clip.mp4"_s}, QDir::Files, QDir::Time).first();
    const auto json = probe(saved);
    QVERIFY(json);
    int videos = 0;
    for (const auto &s : json->value(u"streams"_s).toArray()) {
        if (s[u"codec_type"_s].toString() == "video"_L1) {
            ++videos;
            QCOMPARE(s[u"width"_s].toInt(), width);
        }
    }
    QCOMPARE(videos, 1);
    QVERIFY(json->value(u"format"_s)[u"format_name"_s].toString().contains("mp4"_L1));
    // FFmpeg went with the page's headers.
    const auto segs = m_server->requests(variant ? "/ts/v1_seg0.ts" : "/ts/v0_seg0.ts");
    QVERIFY(!segs.isEmpty());
    QCOMPARE(segs.last().header("Cookie"), QByteArray("sid=abc"));
    QCOMPARE(segs.last().header("Referer"), QByteArray("http://page.test/watch"));
    QFile::remove(saved);
}

void PageStreamDownloadsTest::segmentDownloaderTakesOverAndItsResultPlays_data()
{
    QTest::addColumn<QString>("path");
    QTest::addRow("mpeg-ts variants") << u"/ts/master.m3u8"_s;
    QTest::addRow("fragmented mp4 with its map") << u"/fmp4/media.m3u8"_s;
    QTest::addRow("aes-128 with its key") << u"/aes/media.m3u8"_s;
}

void PageStreamDownloadsTest::segmentDownloaderTakesOverAndItsResultPlays()
{
    QFETCH(QString, path);
    platform::FfmpegRunner offline(platform::FfmpegPrograms{m_failingFfmpeg, u"ffprobe"_s});
    const QString savedDir = m_tmp.filePath(u"saved"_s);
    QDir(savedDir).removeRecursively();
    QDir().mkpath(savedDir);
    const Run run = download(m_server->url(path.toUtf8()).toString(), &offline);
    QCOMPARE(run.errors, QStringList());
    QCOMPARE(run.completed, 1);
    const QStringList files = QDir(savedDir).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(files[0].endsWith(".mp4"_L1), qPrintable(files[0]));
    const auto json = probe(savedDir + u"/"_s + files[0]);
    QVERIFY2(json, "the saved file does not play");
    QVERIFY(json->value(u"format"_s)[u"format_name"_s].toString().contains("mp4"_L1));
    QVERIFY(json->value(u"format"_s)[u"duration"_s].toString().toDouble() > 3.0);
}

void PageStreamDownloadsTest::encryptedStreamWithoutFfmpegIsNeverComplete()
{
    platform::FfmpegRunner none(platform::FfmpegPrograms{u"/nonexistent/ffmpeg"_s, u"/nonexistent/ffprobe"_s});
    const QString savedDir = m_tmp.filePath(u"saved"_s);
    QDir(savedDir).removeRecursively();
    QDir().mkpath(savedDir);
    const Run run = download(m_server->url("/aes/media.m3u8").toString(), &none);
    QCOMPARE(run.completed, 0);
    QVERIFY(run.item->isFailed);
    QCOMPARE(run.errors.size(), 1);
    QVERIFY2(run.errors[0].contains("encrypted"_L1), qPrintable(run.errors[0]));
    QCOMPARE(QDir(savedDir).entryList(QDir::Files), QStringList());

    // A fragmented stream still plays without FFmpeg: its initialisation section leads the file.
    const Run fmp4 = download(m_server->url("/fmp4/media.m3u8").toString(), &none);
    QCOMPARE(fmp4.completed, 1);
    const QStringList files = QDir(savedDir).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(probe(savedDir + u"/"_s + files[0]));
}

void PageStreamDownloadsTest::tooManyLostSegmentsFailTheRun()
{
    // Three segments, one of which never comes: a third lost is more than the run may lose.
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray segment = readAllOf(m_fixtures + u"/ts/v1_seg0.ts"_s);
    server.serve("/lossy/media.m3u8", ScriptedResponse::ok("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\ns0.ts\n"
                                                           "#EXTINF:1,\ns1.ts\n#EXTINF:1,\ns2.ts\n#EXT-X-ENDLIST\n",
                                                           "application/vnd.apple.mpegurl"));
    server.serve("/lossy/s0.ts", ScriptedResponse::ok(segment, "video/mp2t"));
    server.serve("/lossy/s1.ts", ScriptedResponse::withStatus(404));
    server.serve("/lossy/s2.ts", ScriptedResponse::ok(segment, "video/mp2t"));
    platform::FfmpegRunner offline(platform::FfmpegPrograms{m_failingFfmpeg, u"ffprobe"_s});
    const QString savedDir = m_tmp.filePath(u"saved"_s);
    QDir(savedDir).removeRecursively();
    QDir().mkpath(savedDir);
    const Run run = download(server.url("/lossy/media.m3u8").toString(), &offline);
    QCOMPARE(run.errors, QStringList{u"Exception: Too many segments failed to download"_s});
    QCOMPARE(run.completed, 0);
    QCOMPARE(server.requestCount("/lossy/s1.ts"), 3);
    QCOMPARE(QDir(savedDir).entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(PageStreamDownloadsTest)
#include "pagestreamdownloadstest.moc"
