/*
 * Drives PageStreamDownloads against a local scripted HTTP server and looks at what comes out:
 * callbacks, notices, requests sent and the saved file. initTestCase has ffmpeg build the HLS
 * fixtures and creates the server and the saver, so the other slots depend on it. The tests that
 * run a whole download go through download(), which makes one attempt and returns what the
 * callbacks reported as a Run. The runner a test passes picks the road: a working FFmpeg, a script
 * that refuses network inputs so that the segment downloader must fetch, or paths where no program
 * exists. The server's request log, the saver's call count, the notices and the saved folder
 * outlive a single test, so tests clear them or compare with a count taken beforehand.
 */
#include "downloadfakes.h"

#include "downloads/failures.h"
#include "downloads/pagestreamdownloads.h"
#include "i18n/applocale.h"

#include "platform/ffmpegrunner.h"
#include "platform/httpclient.h"
#include "platform/notifier.h"
#include "platform/offthreadwatch.h"
#include "storage/filenaming.h"

#include "support/awaittask.h"
#include "support/scriptedhttpserver.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <condition_variable>
#include <memory>
#include <mutex>

using namespace corvane;
using namespace corvane::downloads;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;

namespace {

// Runs ffmpeg for a fixture; true when it exited cleanly.
bool runFfmpeg(const QString &dir, const QStringList &args)
{
    // Relative names in args are resolved against dir, which is why the fixtures can name their
    // playlists and segments without a path. A program that cannot start and one that runs past 60
    // seconds both make waitForFinished return false; in the second case the QProcess destructor
    // kills it.
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(u"ffmpeg"_s, QStringList{u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s} + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The order matters to every -map and filter below: the picture is input 0 (0:v) and the tone is
// input 1 (1:a). Both last 4 seconds, the length that the saved files are later measured against.
QStringList sources()
{
    return {u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=320x240:rate=25:duration=4"_s,
            u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=4"_s};
}

// A key frame every 25 frames at 25 frames a second is one each second, so the one-second HLS cut
// finds a key frame to start on and the 4-second clip becomes several segments. Tests need more
// than one: a second segment is made to fail once, and segments are dealt out to two hosts.
QStringList codecs()
{
    return {u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"ultrafast"_s, u"-g"_s, u"25"_s, u"-c:a"_s, u"aac"_s,
            u"-b:a"_s, u"64k"_s, u"-f"_s, u"hls"_s, u"-hls_time"_s, u"1"_s, u"-hls_playlist_type"_s, u"vod"_s};
}

// A file that cannot be opened and an empty file give the same empty result, so a caller cannot
// tell them apart.
QByteArray readAllOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The browser's cookies by host: each a host-only cookie of its host, as the cookie mirror holds them.
StreamCookies hostCookies(const QHash<QString, QByteArray> &byHost)
{
    // byHost is captured by value because the returned function is called long after the argument
    // is gone. A host without an entry yields an empty pair and therefore an empty cookie list.
    return [byHost](const QUrl &url) {
        QList<QNetworkCookie> out;
        const QByteArray pair = byHost.value(url.host());
        if (!pair.isEmpty()) {
            // The split is at the first '=', so "sid=abc" becomes the name sid with the value abc,
            // and a further '=' would stay in the value.
            QNetworkCookie c(pair.left(pair.indexOf('=')), pair.mid(pair.indexOf('=') + 1));
            // The domain is set without a leading dot, which is what marks the cookie as belonging
            // to this one host and not to its subdomains.
            c.setDomain(url.host());
            c.setPath(u"/"_s);
            out << c;
        }
        return out;
    };
}

// The domain is stored as given: "a.test" makes a host-only cookie, while ".example.com" with its
// leading dot makes one that subdomains share. The cookie-line rows depend on that difference.
QNetworkCookie cookie(const QByteArray &pair, const QString &domain, const QString &path = u"/"_s, bool secure = false)
{
    QNetworkCookie c(pair.left(pair.indexOf('=')), pair.mid(pair.indexOf('=') + 1));
    c.setDomain(domain);
    c.setPath(path);
    c.setSecure(secure);
    return c;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase first, and repeats a
// slot for each row of the slot with the same name and a _data ending. A new test needs both its
// declaration here and, if it has rows, that exact pairing.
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
    void segmentAndKeyFailingOnceStillComplete();
    void playlistsPastTheCapsFailClearly_data();
    void playlistsPastTheCapsFailClearly();
    void masterIsFetchedOnce_data();
    void masterIsFetchedOnce();
    void ffmpegCookieLines_data();
    void ffmpegCookieLines();
    void cookiesStayWithTheirHost_data();
    void cookiesStayWithTheirHost();
    void cancelStopsTheWork_data();
    void cancelStopsTheWork();
    void variantNumbersAreFfmpegPrograms_data();
    void variantNumbersAreFfmpegPrograms();
    void audioRenditionIsSavedWithTheVideo_data();
    void audioRenditionIsSavedWithTheVideo();
    void masterWithoutBandwidthsFailsClearly();
    void cancelWhileThePlaylistIsReadEndsAtOnce();
    void workingFolderIsTheOneHandedIn_data();
    void workingFolderIsTheOneHandedIn();

private:
    // Completions are counted and errors are listed, rather than kept as flags, so a test can
    // catch an outcome that is reported twice. A cancelled attempt shows as zero completions with
    // an empty error list.
    struct Run {
        std::shared_ptr<DownloadItem> item;
        QList<int> progress;
        int completed = 0;
        QStringList errors;
    };
    // Into the test's temporary folder, unless folder names another.
    Run download(const QString &url, const platform::FfmpegRunner *runner, StreamOptions options = {},
                 int timeoutMs = 120000, std::optional<TempFolder> folder = std::nullopt);
    // Serves a fixture folder from server, each answer shaped by tweak (path, request number).
    static void serveFixtures(ScriptedHttpServer &server, const QString &dir,
                              std::function<void(const QString &, int, ScriptedResponse &)> tweak = {});
    void serveFolder(const QString &dir);
    // Gives nothing unless ffprobe succeeds and also finds a duration, so tests use a value here
    // as their sign that the file plays.
    std::optional<QJsonObject> probe(const QString &path);

    // Holds everything the tests write: fixtures, the refusing script, working folders and saved
    // files. Members are destroyed in reverse order, so the server and the saver that use these
    // folders are gone before the folder is removed.
    QTemporaryDir m_tmp;
    QString m_fixtures;
    // Null until initTestCase has made it, as is the saver. When ffmpeg is missing the skip there
    // leaves both null, and Qt Test then skips the test slots as well.
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<testing::FakeSaver> m_saver;
    platform::FakeNotifier m_notifier;
    platform::HttpClient m_http;
    // Used by download() when a test passes no runner. It is a working FFmpeg with the default
    // programs, not an absent one.
    const platform::FfmpegRunner m_ffmpeg;
    QString m_failingFfmpeg;
};

void PageStreamDownloadsTest::initTestCase()
{
    // Points the standard locations at test folders, so that settings or caches reached through
    // QStandardPaths are not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    if (QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty())
        QSKIP("ffmpeg is not installed");
    m_fixtures = m_tmp.filePath(u"streams"_s);
    QDir().mkpath(m_fixtures + u"/ts"_s);
    QDir().mkpath(m_fixtures + u"/fmp4"_s);
    QDir().mkpath(m_fixtures + u"/aes"_s);
    // Two variants of one clip, as a site's master playlist offers them.
    QVERIFY(runFfmpeg(m_fixtures + u"/ts"_s,
                      sources() + QStringList{u"-filter_complex"_s, u"[0:v]split=2[a][b];[b]scale=160:120[c]"_s, u"-map"_s, u"[a]"_s, u"-map"_s, u"[c]"_s, u"-map"_s, u"1:a"_s, u"-map"_s, u"1:a"_s, u"-b:v:0"_s, u"600k"_s, u"-b:v:1"_s, u"150k"_s}
                          + codecs()
                          + QStringList{u"-master_pl_name"_s, u"master.m3u8"_s, u"-var_stream_map"_s,
                                        u"v:0,a:0 v:1,a:1"_s, u"-hls_segment_filename"_s, u"v%v_seg%d.ts"_s,
                                        u"v%v.m3u8"_s}));
    // Here the initialisation section is a file of its own, init.mp4, which the playlist refers to
    // apart from the segments. A downloader that fetched the segments alone would end up with a
    // file no player can open.
    QVERIFY(runFfmpeg(m_fixtures + u"/fmp4"_s,
                      sources() + codecs()
                          + QStringList{u"-hls_segment_type"_s, u"fmp4"_s, u"-hls_fmp4_init_filename"_s,
                                        u"init.mp4"_s, u"media.m3u8"_s}));
    {
        // The braces close both files before FFmpeg starts; until then the text could still sit in
        // QFile's buffer and FFmpeg would read an empty key.
        QFile key(m_fixtures + u"/aes/clip.key"_s);
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write(QByteArray::fromHex("00112233445566778899aabbccddeeff"));
        QFile info(m_fixtures + u"/aes/keyinfo"_s);
        QVERIFY(info.open(QIODevice::WriteOnly));
        // The first line is the address written into the playlist, the second the path FFmpeg
        // reads the key from while encrypting. Being relative, clip.key resolves next to the
        // playlist, so clients ask the server for /aes/clip.key.
        info.write("clip.key\n" + (m_fixtures + u"/aes/clip.key"_s).toUtf8() + "\n");
    }
    // No segment name is given, so FFmpeg derives it from the playlist: media0.ts, media1.ts and
    // so on. The test that makes one segment fail once looks for media1.ts by that name.
    QVERIFY(runFfmpeg(m_fixtures + u"/aes"_s,
                      sources() + codecs() + QStringList{u"-hls_key_info_file"_s, u"keyinfo"_s, u"media.m3u8"_s}));

    // A master whose sound is a rendition of its own, and whose files all begin with "http".
    for (const auto sub : {"/rend/http-hd"_L1, "/rend/http-sd"_L1, "/rend/http-audio"_L1})
        QDir().mkpath(m_fixtures + sub);
    // Unlike the first fixture, the sound is mapped once and as an entry of its own, so the two
    // video playlists carry no audio. %v becomes each entry's name, which is why the three folders
    // had to exist first.
    QVERIFY(runFfmpeg(m_fixtures + u"/rend"_s,
                      sources() + QStringList{u"-filter_complex"_s, u"[0:v]split=2[a][b];[b]scale=160:120[c]"_s, u"-map"_s, u"[a]"_s, u"-map"_s, u"[c]"_s, u"-map"_s, u"1:a"_s, u"-b:v:0"_s, u"600k"_s, u"-b:v:1"_s, u"150k"_s}
                          + codecs()
                          + QStringList{u"-var_stream_map"_s, u"v:0,name:http-hd v:1,name:http-sd a:0,name:http-audio"_s,
                                        u"-hls_segment_filename"_s, u"%v/http_seg_%d.ts"_s, u"%v/index.m3u8"_s}));
    const auto writeFixture = [this](const QString &path, const QByteArray &text) {
        QFile f(m_fixtures + path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
    };
    // The small variant comes first, so a picker that just takes the first entry gets 160x120
    // instead of 320x240. A comment and a blank line stand between the tags and their addresses,
    // since a reader must skip both to pair them correctly.
    const QByteArray variants = "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=160x120,AUDIO=\"aud\"\n"
                                "# the small one\nhttp-sd/index.m3u8\n"
                                "#EXT-X-STREAM-INF:BANDWIDTH=900000,RESOLUTION=320x240,AUDIO=\"aud\"\n\nhttp-hd/index.m3u8\n";
    QVERIFY(writeFixture(u"/rend/master.m3u8"_s,
                         "#EXTM3U\n#EXT-X-INDEPENDENT-SEGMENTS\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"English\","
                         "LANGUAGE=\"en\",DEFAULT=YES,AUTOSELECT=YES,URI=\"http-audio/index.m3u8\"\n"
                             + variants));
    // The audio address names a file that is not created, so the server answers it with 404 while
    // both video variants stay reachable.
    QVERIFY(writeFixture(u"/rend/lost-audio.m3u8"_s,
                         "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"English\",DEFAULT=YES,"
                         "URI=\"http-audio/gone.m3u8\"\n"
                             + variants));
    QVERIFY(writeFixture(u"/rend/no-bandwidth.m3u8"_s, "#EXTM3U\n#EXT-X-STREAM-INF:RESOLUTION=160x120\nhttp-sd/index.m3u8\n"
                                                       "#EXT-X-STREAM-INF:RESOLUTION=320x240\nhttp-hd/index.m3u8\n"));

    // An ffmpeg that refuses every network input, as when a site blocks it; local work still runs.
    m_failingFfmpeg = m_tmp.filePath(u"ffmpeg-offline"_s);
    QFile script(m_failingFfmpeg);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in http://*|https://*) echo refused >&2; exit 1;; "
                 "esac; done\nexec ffmpeg \"$@\"\n");
    // The script has to be written out and closed before anything runs it: Linux refuses to
    // execute a file that is still open for writing.
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);

    m_server = std::make_unique<ScriptedHttpServer>();
    QVERIFY(m_server->listen());
    serveFolder(m_fixtures);
    m_saver = std::make_unique<testing::FakeSaver>(m_tmp.filePath(u"saved"_s));
}

void PageStreamDownloadsTest::serveFixtures(ScriptedHttpServer &server, const QString &dir,
                                            std::function<void(const QString &, int, ScriptedResponse &)> tweak)
{
    // The counts live behind a shared pointer because the handler outlives this call, and copies
    // of the handler must go on counting in the same table.
    auto counts = std::make_shared<QHash<QString, int>>();
    server.setHandler([dir, tweak, counts](const RecordedRequest &request) -> std::optional<ScriptedResponse> {
        // The query is cut off before the path is used as a file name: /ts/v0.m3u8?t=1 opens
        // /ts/v0.m3u8 and is counted under that name.
        const QString path = QString::fromUtf8(request.path).section(u'?', 0, 0);
        if (path.contains(".."_L1))
            return ScriptedResponse::withStatus(403);
        QFile file(dir + path);
        if (!file.open(QIODevice::ReadOnly))
            return ScriptedResponse::withStatus(404);
        auto response = ScriptedResponse::ok(file.readAll(), path.endsWith(".m3u8"_L1) ? "application/vnd.apple.mpegurl"
                                                                                       : "video/mp2t");
        // A path not seen before starts at 0 and is raised before the call, so tweak gets 1 for
        // the first request. It receives the finished response by reference and may replace it
        // altogether, for example with an error status.
        if (tweak)
            tweak(path, ++(*counts)[path], response);
        return response;
    });
}

void PageStreamDownloadsTest::serveFolder(const QString &dir)
{
    // Installs the plain handler on the shared server, with no counting or tweaking. Whatever does
    // not end in .m3u8 goes out as video/mp2t, including the key and the fMP4 pieces, so the
    // downloads that succeed from here do so without a fitting content type for those.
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
                                                               StreamOptions options, int timeoutMs,
                                                               std::optional<TempFolder> folder)
{
    // Tests that name no folder share one temp folder. That works because each attempt is expected
    // to leave it empty, which is checked further down.
    const TempFolder handed = folder.value_or(TempFolder(m_tmp.filePath(u"temp"_s)));
    PageStreamDownloads downloads({.saver = m_saver.get(), .http = m_http, .ffmpeg = runner ? *runner : m_ffmpeg, .notifier = &m_notifier, .tempDir = handed});
    Run run;
    run.item = std::make_shared<DownloadItem>();
    run.item->name = u"clip.mp4"_s;
    run.item->url = url;
    StreamCallbacks callbacks;
    // The callbacks write into the local run through a reference, so the attempt is awaited inside
    // this function rather than handed back to the test while still going.
    callbacks.onProgress = [&run](const DownloadItem &item) { run.progress << item.progress; };
    callbacks.onComplete = [&run](const DownloadItem &) { ++run.completed; };
    callbacks.onError = [&run](const DownloadItem &, const QString &error) { run.errors << error; };
    // The page's headers, with the Cookie header the page would have sent to the playlist's host.
    OrderedHeaders headers;
    headers.set(u"Referer"_s, u"http://page.test/watch"_s);
    headers.set(u"Cookie"_s, u"sid=abc"_s);
    // A test's own cookie lookup is kept; the rest get sid=abc for 127.0.0.1. The lookup is asked
    // per address, whereas the Cookie header above is one fixed text made for the playlist's host.
    if (!options.cookies)
        options.cookies = hostCookies({{u"127.0.0.1"_s, "sid=abc"}});
    awaitTask(downloads.attemptHlsDashDownload(url, u"clip.m3u8"_s, run.item, callbacks, headers, options), timeoutMs);
    // Every temporary folder is gone, whatever the outcome.
    if (const platform::Result<QString> temp = handed.read())
        [&] { QCOMPARE(QDir(*temp).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList()); }();
    // The folder check sits in a lambda because QCOMPARE leaves with a bare return, which a
    // function returning Run cannot have. A mismatch is still recorded as a failure and the run
    // still reaches the test. When the folder itself gives an error, there is nothing to list and
    // the check is passed over.
    return run;
}

std::optional<QJsonObject> PageStreamDownloadsTest::probe(const QString &path)
{
    // Uses a runner of its own with the default programs, so a saved file can be examined even
    // when the test gave the download a refusing or absent FFmpeg.
    platform::FfmpegRunner runner;
    const auto result = awaitTask(runner.probe(path));
    if (!result.ok() || !result.durationSeconds())
        return std::nullopt;
    return result.json;
}

void PageStreamDownloadsTest::fileNames_data()
{
    // Playlist and segment extensions turn into .mp4, mkv stays, and a name without an extension
    // gains one. Just the part after the last dot is exchanged, so a.b.mpd keeps its stem a.b.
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
    // Of the four headers set here one survives into -headers, as the exact comparison below
    // shows. Cookie, the empty value and the value with a line break are all left out.
    OrderedHeaders headers;
    headers.set(u"user-agent"_s, u"UA with spaces"_s);
    headers.set(u"Cookie"_s, u"a=1; b=\"2\""_s); // one header for every host: never handed to FFmpeg
    headers.set(u"X-Empty"_s, QString());
    // FFmpeg takes its headers as one text with CR LF after each, so a line break inside a value
    // would begin a second header: here an Authorization line nobody set.
    headers.set(u"X-Smuggle"_s, u"v\r\nAuthorization: x"_s);
    const QString url = u"http://h.test/a b/master.m3u8?t=1&x=\"y\""_s;
    const QString cookies = u"a=1; domain=h.test; path=/\nb=2; domain=cdn.test; path=/"_s;
    const QStringList args = PageStreamDownloads::ffmpegArguments(url, headers, u"/tmp/out dir/x.mp4"_s, 1, cookies);
    QVERIFY(!args.contains(u"-allowed_extensions"_s));
    // The space becomes %20 and the quotes %22, while the separators ? and & stay as they are, so
    // the query still reads as two parameters.
    QCOMPARE(args.at(args.indexOf(u"-i"_s) + 1), u"http://h.test/a%20b/master.m3u8?t=1&x=%22y%22"_s);
    QCOMPARE(args.last(), u"/tmp/out dir/x.mp4"_s);
    // Variant 1 becomes 0:p:1: from input 0, take all streams of program 1. That ties the variant
    // numbers to FFmpeg's program numbers, which variantNumbersAreFfmpegPrograms compares against
    // ffprobe.
    QCOMPARE(args.at(args.indexOf(u"-map"_s) + 1), u"0:p:1"_s);
    QCOMPARE(args.at(args.indexOf(u"-headers"_s) + 1), u"user-agent: UA with spaces\r\n"_s);
    QCOMPARE(args.at(args.indexOf(u"-cookies"_s) + 1), cookies);
    // FFmpeg applies an option to the next file named after it. Behind -i the cookies would count
    // as an option of the output, and the network input would go without them.
    QVERIFY(args.indexOf(u"-cookies"_s) < args.indexOf(u"-i"_s));
    const QStringList plain = PageStreamDownloads::ffmpegArguments(url, {}, u"/o.mp4"_s, std::nullopt);
    QVERIFY(!plain.contains(u"-map"_s));
    QVERIFY(!plain.contains(u"-cookies"_s));
    // The runner puts a protocol whitelist right before the network input.
    const auto prepared = platform::FfmpegRunner::prepareArguments({platform::FfmpegProgram::Ffmpeg, args});
    QVERIFY2(prepared.error.isEmpty(), qPrintable(prepared.error));
    // Two places before -i is the option and one place before is its value, so this also pins that
    // nothing else slips in between.
    QCOMPARE(prepared.arguments.at(prepared.arguments.indexOf(u"-i"_s) - 2), u"-protocol_whitelist"_s);
    // A stream's output name, as the storage's policy cleans it with room for ".ts".
    QCOMPARE(storage::FileNaming::cleanName(u"../../etc/passwd"_s, storage::MediaType::Video, 4), u"etcpasswd"_s);
    // A name with nothing left after cleaning falls back to video.mp4. A leading dash is dropped
    // as well, since an output named -y.mp4 would look like an option on FFmpeg's command line.
    QCOMPARE(storage::FileNaming::cleanName(u".."_s, storage::MediaType::Video, 4), u"video.mp4"_s);
    QCOMPARE(storage::FileNaming::cleanName(u"-y.mp4"_s, storage::MediaType::Video, 4), u"y.mp4"_s);
}

void PageStreamDownloadsTest::notAStreamFailsOnce()
{
    m_notifier.shown.clear();
    // The failure is kept by its code, and its notice says it in the app's language.
    auto &locale = i18n::AppLocaleSource::instance();
    // The guard stands before the switch to German because a failing check returns from the
    // function at once; without it the later tests would run in German.
    const auto english = qScopeGuard([&locale] { locale.setLocaleTag(u"en"_s); });
    locale.setLocaleTag(u"de"_s);
    // The address leads to a transport stream segment, not a playlist, and the server answers it
    // with status 200. The refusal therefore has to come from looking at the content.
    const Run run = download(m_server->url("/ts/v0_seg0.ts").toString(), nullptr);
    QCOMPARE(run.errors, QStringList{Failures::kNotMedia});
    QVERIFY(run.item->isFailed);
    QCOMPARE(run.completed, 0);
    // Counts every notice of this attempt, which is why the list is emptied at the start.
    QCOMPARE(m_notifier.shown.size(), 1);
    QCOMPARE(m_notifier.shown[0].body, u"Der Link führte zu keiner Mediendatei."_s);
}

void PageStreamDownloadsTest::ffmpegCopiesOnlyTheChosenVariant_data()
{
    QTest::addColumn<std::optional<int>>("variant");
    QTest::addColumn<int>("width");
    // No variant means the download picks by itself. The fixture maps the full 320x240 picture
    // first and the 160x120 one second, so variant 0 is the large one and variant 1 the small one.
    QTest::addRow("best") << std::optional<int>() << 320;
    QTest::addRow("second") << std::optional<int>(1) << 160;
}

void PageStreamDownloadsTest::ffmpegCopiesOnlyTheChosenVariant()
{
    QFETCH(std::optional<int>, variant);
    QFETCH(int, width);
    m_server->clearRequests();
    platform::FfmpegRunner runner;
    // The saver is shared by all tests, so the call is checked as a difference from this count.
    const int savesBefore = m_saver->calls;
    StreamOptions options;
    options.variantIndex = variant;
    const Run run = download(m_server->url("/ts/master.m3u8").toString(), &runner, options);
    QCOMPARE(run.errors, QStringList());
    QCOMPARE(run.completed, 1);
    QVERIFY(run.item->isComplete);
    QCOMPARE(m_saver->calls, savesBefore + 1);
    // Progress starts at 1 and has to rise above it, so a run that merely announces its start does
    // not pass.
    QVERIFY(run.progress.size() >= 2);
    QCOMPARE(run.progress.first(), 1);
    QVERIFY(run.progress.last() > 1);
    // Sorting by time puts the newest file first, which matters because earlier tests may have
    // left files here. The pattern allows for something in front of clip.mp4. The first entry can
    // be taken because the saver's extra call was checked above.
    const QString saved = m_tmp.filePath(u"saved"_s) + u"/"_s
                          + QDir(m_tmp.filePath(u"saved"_s)).entryList({u"*clip.mp4"_s}, QDir::Files, QDir::Time).first();
    const auto json = probe(saved);
    QVERIFY(json);
    // One video stream of the expected width shows that the other variant was not copied along;
    // the width by itself would not rule that out.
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
    // The cookie reached FFmpeg as -cookies lines for its host, since the arguments leave the
    // Cookie header out; the Referer came through -headers. The last request is looked at because
    // that is the latest one in the log.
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
    // The script refuses the playlist address, so the segment downloader has to fetch everything.
    // The same script still lets FFmpeg work on the fetched local files, which the encrypted
    // stream cannot do without.
    platform::FfmpegRunner offline(platform::FfmpegPrograms{m_failingFfmpeg, u"ffprobe"_s});
    const QString savedDir = m_tmp.filePath(u"saved"_s);
    // Emptied first, so the count of one file below speaks for this run alone.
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
    // The clip lasts 4 seconds in pieces of about one second, so a duration near 3 or less would
    // mean a piece was lost. The margin leaves room for rounding at the ends.
    QVERIFY(json->value(u"format"_s)[u"duration"_s].toString().toDouble() > 3.0);
}

void PageStreamDownloadsTest::encryptedStreamWithoutFfmpegIsNeverComplete()
{
    // With neither program present there is nothing to decrypt or rewrap with, so what can be
    // saved is just the joined segments as they came.
    platform::FfmpegRunner none(platform::FfmpegPrograms{u"/nonexistent/ffmpeg"_s, u"/nonexistent/ffprobe"_s});
    const QString savedDir = m_tmp.filePath(u"saved"_s);
    QDir(savedDir).removeRecursively();
    QDir().mkpath(savedDir);
    const Run run = download(m_server->url("/aes/media.m3u8").toString(), &none);
    // Joining encrypted segments would give a file of plausible size that does not play. The run
    // must end with its own error code and leave the folder empty instead.
    QCOMPARE(run.completed, 0);
    QVERIFY(run.item->isFailed);
    QCOMPARE(run.errors, QStringList{Failures::kStreamEncrypted});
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
    // One real segment serves for both s0 and s2, so the missing s1 is the only reason for this
    // run to fail.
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
    QCOMPARE(run.errors, QStringList{Failures::kStreamPartsFailed});
    QCOMPARE(run.completed, 0);
    // Three requests are the first try and two retries, so a 404 on a segment is asked for again
    // before it counts as lost.
    QCOMPARE(server.requestCount("/lossy/s1.ts"), 3);
    QCOMPARE(QDir(savedDir).entryList(QDir::Files), QStringList());
}

void PageStreamDownloadsTest::segmentAndKeyFailingOnceStillComplete()
{
    // Each failure waits on the clock with the run's token before its retry.
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // The first request for the key gets 503 and the first for the second segment 404; from the
    // second request on, both are served normally. Other files are untouched.
    serveFixtures(server, m_fixtures, [](const QString &path, int n, ScriptedResponse &response) {
        if (n == 1 && (path.endsWith(u"/clip.key"_s) || path.endsWith(u"/media1.ts"_s)))
            response = ScriptedResponse::withStatus(path.endsWith(u".key"_s) ? 503 : 404);
    });
    platform::FfmpegRunner offline(platform::FfmpegPrograms{m_failingFfmpeg, u"ffprobe"_s});
    const QString savedDir = m_tmp.filePath(u"saved"_s);
    QDir(savedDir).removeRecursively();
    QDir().mkpath(savedDir);
    const Run run = download(server.url("/aes/media.m3u8").toString(), &offline);
    QCOMPARE(run.errors, QStringList());
    QCOMPARE(run.completed, 1);
    // Two requests each: the failed one and the good one. The refusing script adds none, so a
    // higher count would mean that something fetched the same file again.
    QCOMPARE(server.requestCount("/aes/clip.key"), 2);
    QCOMPARE(server.requestCount("/aes/media1.ts"), 2);
    const QStringList files = QDir(savedDir).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(probe(savedDir + u"/"_s + files[0]), "the saved file does not play");
}

void PageStreamDownloadsTest::playlistsPastTheCapsFailClearly_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("repeatTo"); // > 0: the body over and over to this size
    QTest::addColumn<bool>("length");     // Content-Length sent
    QTest::addColumn<QString>("error");
    const QByteArray variant = "#EXT-X-STREAM-INF:BANDWIDTH=1000\nv.m3u8\n";
    // This row announces its length, so the size is known from the headers. The endless row next
    // to it promises 1 TiB (2 to the power 40) without a Content-Length, so it can be stopped only
    // by counting what arrives.
    QTest::addRow("512 MiB master") << QByteArray("#EXTM3U\n" + variant) << qint64(512) * 1024 * 1024 << true
                                    << Failures::kStreamPlaylistTooLarge;
    QTest::addRow("endless playlist") << QByteArray("#EXTM3U\n" + variant) << (qint64(1) << 40) << false
                                      << Failures::kStreamPlaylistTooLarge;
    QByteArray many = "#EXTM3U\n";
    // These two playlists are small enough to be read in full and fail on their entries instead:
    // 65 variants here, and 100,001 segments below because that loop includes 100,000.
    for (int i = 0; i < 65; ++i)
        many += "#EXT-X-STREAM-INF:BANDWIDTH=" + QByteArray::number(1000 + i) + "\nv" + QByteArray::number(i) + ".m3u8\n";
    QTest::addRow("65 variants") << many << qint64(-1) << true << Failures::kStreamPlaylistTooLarge;
    QByteArray segments = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
    for (int i = 0; i <= 100000; ++i)
        segments += "#EXTINF:1,\ns.ts\n";
    QTest::addRow("100,001 segments") << segments << qint64(-1) << true << Failures::kStreamPlaylistTooLarge;
}

void PageStreamDownloadsTest::playlistsPastTheCapsFailClearly()
{
    QFETCH(QByteArray, body);
    QFETCH(qint64, repeatTo);
    QFETCH(bool, length);
    QFETCH(QString, error);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    auto response = ScriptedResponse::ok(body, "application/vnd.apple.mpegurl");
    // Rows with -1 send their body once as it is; the two size rows repeat a short body up to the
    // given size.
    response.repeatBodyTo = repeatTo;
    response.sendContentLength = length;
    server.serve("/huge/master.m3u8", response);
    const int saves = m_saver->calls;
    const Run run = download(server.url("/huge/master.m3u8").toString(), nullptr);
    QCOMPARE(run.errors, QStringList{error});
    QCOMPARE(run.completed, 0);
    QCOMPARE(m_saver->calls, saves);
    // The default runner could reach this server, so a single request shows both that the
    // oversized playlist was not asked for again and that FFmpeg was not started on it. The
    // variant was not followed either, although the body begins as a valid master.
    QCOMPARE(server.requestCount("/huge/master.m3u8"), 1);
    QCOMPARE(server.requestCount("/huge/v.m3u8"), 0);
}

void PageStreamDownloadsTest::masterIsFetchedOnce_data()
{
    QTest::addColumn<bool>("viaFfmpeg");
    QTest::addRow("through FFmpeg") << true;
    QTest::addRow("through the segment downloader") << false;
}

void PageStreamDownloadsTest::masterIsFetchedOnce()
{
    QFETCH(bool, viaFfmpeg);
    m_server->clearRequests();
    platform::FfmpegRunner online;
    platform::FfmpegRunner offline(platform::FfmpegPrograms{m_failingFfmpeg, u"ffprobe"_s});
    const QString url = m_server->url("/ts/master.m3u8").toString();
    // The quality sheet's fetch, then the download of the chosen variant over the same value.
    PageStreamDownloads sheet({.http = m_http, .ffmpeg = m_ffmpeg, .notifier = m_notifier, .tempDir = m_tmp.filePath(u"temp"_s)});
    StreamOptions options;
    // The playlists are opened by one PageStreamDownloads and used by another, the one inside
    // download(). What is reused is therefore this value in the options, not something remembered
    // in the object.
    options.playlists = awaitTask(sheet.openPlaylists(url, {}, {}));
    QCOMPARE(options.playlists->variants().size(), 2);
    options.variantIndex = 1;
    const Run run = download(url, viaFfmpeg ? &online : &offline, options);
    QCOMPARE(run.errors, QStringList());
    QCOMPARE(run.completed, 1);
    // This also holds for the FFmpeg road, so FFmpeg was not pointed at the master: it would have
    // fetched it a second time.
    QCOMPARE(m_server->requestCount("/ts/master.m3u8"), 1);
    // The variant's playlist: ours, and FFmpeg reads it once more itself; the other one never.
    QCOMPARE(m_server->requestCount("/ts/v1.m3u8"), viaFfmpeg ? 2 : 1);
    QCOMPARE(m_server->requestCount("/ts/v0.m3u8"), 0);
}

void PageStreamDownloadsTest::ffmpegCookieLines_data()
{
    using Jar = QList<QPair<QNetworkCookie, QStringList>>; // each cookie and the addresses it belongs to
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<Jar>("jar");
    QTest::addColumn<QString>("lines"); // "-": FFmpeg cannot carry them
    const QString a = u"http://a.test/live/p.m3u8"_s;
    const QString b = u"http://b.test/seg/s0.ts"_s;
    // Each cookie becomes one line with its own domain and path, separated by a line break. That
    // is the whole protection a cookie has in this form, so the rows below ask when it is not
    // enough.
    QTest::addRow("host-only cookies of two hosts")
        << QStringList{a, b} << Jar{{cookie("a=1", u"a.test"_s), {a}}, {cookie("b=2", u"b.test"_s), {b}}}
        << u"a=1; domain=a.test; path=/\nb=2; domain=b.test; path=/"_s;
    const QString main = u"http://www.example.com/p.m3u8"_s;
    const QString cdn = u"http://cdn.example.com/s.ts"_s;
    // The cookie is found at both addresses yet gives one line, with the leading dot of its domain
    // removed.
    QTest::addRow("a domain cookie of both")
        << QStringList{main, cdn} << Jar{{cookie("sid=1", u".example.com"_s), {main, cdn}}}
        << u"sid=1; domain=example.com; path=/"_s;
    const QString parent = u"http://example.com/p.m3u8"_s;
    // A line saying domain=example.com would also match cdn.example.com, where this cookie does
    // not belong. The expected answer is that the cookies cannot be carried, not a line that says
    // too much.
    QTest::addRow("host-only cookie of a parent host")
        << QStringList{parent, cdn} << Jar{{cookie("x=1", u"example.com"_s), {parent}}} << u"-"_s;
    // Matching by the end of the name would take badexample.com for example.com, so this pair has
    // to be turned down too.
    QTest::addRow("a host that merely ends in the name")
        << QStringList{parent, u"http://badexample.com/s.ts"_s} << Jar{{cookie("x=1", u"example.com"_s), {parent}}}
        << u"-"_s;
    const QString secure = u"https://h.test/p.m3u8"_s;
    // The line has no place for the Secure mark in the form expected here, so the http segment on
    // the same host would be sent the cookie as well.
    QTest::addRow("a Secure cookie and a plain segment")
        << QStringList{secure, u"http://h.test/s.ts"_s} << Jar{{cookie("s=1", u"h.test"_s, u"/"_s, true), {secure}}}
        << u"-"_s;
    const QString under = u"http://h.test/a/p.m3u8"_s;
    // The path /a is a prefix of /ab/s.ts as text but not as a folder, so a plain prefix match
    // would send the cookie to the wrong place.
    QTest::addRow("a path that is only a prefix")
        << QStringList{under, u"http://h.test/ab/s.ts"_s} << Jar{{cookie("p=1", u"h.test"_s, u"/a"_s), {under}}}
        << u"-"_s;
    // Line breaks separate the cookies in this text, so the X after the break would start a cookie
    // of its own.
    QTest::addRow("a value with a line break")
        << QStringList{a} << Jar{{cookie("v=1\nX", u"a.test"_s), {a}}} << u"-"_s;
    const QString ported = u"http://a.test:8080/live/p.m3u8"_s;
    QTest::addRow("a host with its port, as FFmpeg names it")
        << QStringList{ported} << Jar{{cookie("a=1", u"a.test"_s), {ported}}}
        << u"a=1; domain=a.test:8080; path=/"_s;
    // Having no cookies gives an empty text, which is different from "-": the first can go ahead
    // without -cookies, the second cannot be expressed.
    QTest::addRow("no cookies") << QStringList{a, b} << Jar{} << QString();
}

void PageStreamDownloadsTest::ffmpegCookieLines()
{
    using Jar = QList<QPair<QNetworkCookie, QStringList>>;
    QFETCH(QStringList, urls);
    QFETCH(Jar, jar);
    QFETCH(QString, lines);
    QList<QUrl> addresses;
    for (const QString &u : urls)
        addresses << QUrl(u);
    // Which cookie belongs where is read from the row's address list instead of being worked out
    // from domain and path. ffmpegCookies is thus compared with a stated truth for each address.
    const StreamCookies cookies = [jar](const QUrl &url) {
        QList<QNetworkCookie> out;
        for (const auto &[c, owners] : jar)
            if (owners.contains(url.toString()))
                out << c;
        return out;
    };
    const std::optional<QString> got = PageStreamDownloads::ffmpegCookies(addresses, cookies);
    QCOMPARE(got.value_or(u"-"_s), lines);
}

void PageStreamDownloadsTest::cookiesStayWithTheirHost_data()
{
    QTest::addColumn<bool>("viaFfmpeg");
    QTest::addRow("through FFmpeg") << true;
    QTest::addRow("through the segment downloader") << false;
}

void PageStreamDownloadsTest::cookiesStayWithTheirHost()
{
    // The playlist on host A, its segments on hosts B and C: each host hears only its own cookies,
    // and C, which has none, hears none (not the page's Cookie header, made for A).
    QFETCH(bool, viaFfmpeg);
    // The three servers differ in address and not just in port, because the cookie lookup goes by
    // host name and does not see the port.
    ScriptedHttpServer hostA;
    QVERIFY(hostA.listen());
    ScriptedHttpServer hostB;
    QVERIFY(hostB.listen(QHostAddress(u"127.0.0.2"_s)));
    ScriptedHttpServer hostC;
    QVERIFY(hostC.listen(QHostAddress(u"127.0.0.3"_s)));
    serveFixtures(hostB, m_fixtures);
    serveFixtures(hostC, m_fixtures);
    QByteArray playlist;
    int n = 0;
    // Lines ending in .ts become full addresses in turn: v1_seg0.ts goes to B, v1_seg1.ts to C,
    // v1_seg2.ts to B again. The tag lines are copied unchanged, so the timing stays valid.
    for (const QByteArray &line : readAllOf(m_fixtures + u"/ts/v1.m3u8"_s).split('\n'))
        playlist += (line.endsWith(".ts") ? (n++ % 2 ? hostC : hostB).url("/ts/" + line).toEncoded() : line) + '\n';
    hostA.serve("/live/media.m3u8", ScriptedResponse::ok(playlist, "application/vnd.apple.mpegurl"));
    platform::FfmpegRunner online;
    platform::FfmpegRunner offline(platform::FfmpegPrograms{m_failingFfmpeg, u"ffprobe"_s});
    StreamOptions options;
    options.cookies = hostCookies({{u"127.0.0.1"_s, "a=1"}, {u"127.0.0.2"_s, "b=2"}});
    const Run run = download(hostA.url("/live/media.m3u8").toString(), viaFfmpeg ? &online : &offline, options);
    QCOMPARE(run.errors, QStringList());
    QCOMPARE(run.completed, 1);
    // Without these two checks the loops over the requests would pass on an empty list, for
    // instance if no segment had been fetched from C.
    QVERIFY(!hostB.requests().isEmpty());
    QVERIFY(!hostC.requests().isEmpty());
    for (const auto &r : hostA.requests())
        QCOMPARE(r.header("Cookie"), QByteArray("a=1"));
    for (const auto &r : hostB.requests())
        QCOMPARE(r.header("Cookie"), QByteArray("b=2"));
    for (const auto &r : hostC.requests())
        QVERIFY2(!r.hasHeader("Cookie"), r.header("Cookie").constData());
}

void PageStreamDownloadsTest::cancelStopsTheWork_data()
{
    QTest::addColumn<bool>("viaFfmpeg");
    QTest::addRow("FFmpeg") << true;
    QTest::addRow("segment downloader") << false;
}

void PageStreamDownloadsTest::cancelStopsTheWork()
{
    // Segments that stall for ten minutes: only a cancel that stops the work ends this in time.
    QFETCH(bool, viaFfmpeg);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // The answer sends its first 1000 bytes and then stalls, so the cancel meets a transfer that
    // has begun, not one still waiting for a connection.
    serveFixtures(server, m_fixtures, [](const QString &path, int, ScriptedResponse &response) {
        if (path.endsWith(u".ts"_s)) {
            response.stallAfterBytes = 1000;
            response.stallMs = 600000;
        }
    });
    StreamOptions options;
    // The timer holds a copy of the token, and download() receives another inside the options, so
    // the test relies on copies sharing one cancelled state. The 200 ms let the transfer get
    // going. Each segment request sets a timer, so the cancel may come more than once.
    connect(&server, &ScriptedHttpServer::requestReceived, this, [&options](const RecordedRequest &r) {
        if (r.path.endsWith(".ts"))
            QTimer::singleShot(200, [token = options.cancel]() mutable { token.cancel(u"user_cancelled"_s); });
    });
    platform::FfmpegRunner online;
    platform::FfmpegRunner offline(platform::FfmpegPrograms{m_failingFfmpeg, u"ffprobe"_s});
    const QString savedDir = m_tmp.filePath(u"saved"_s);
    QDir(savedDir).removeRecursively();
    QDir().mkpath(savedDir);
    m_notifier.shown.clear();
    // The limit is 20 seconds against a stall of 600, so waiting the stall out cannot pass as a
    // cancel.
    const Run run = download(server.url("/ts/v0.m3u8").toString(), viaFfmpeg ? &online : &offline, options, 20000);
    // A cancel is neither an outcome nor a failure: no callback fires for it and the item is not
    // marked as failed.
    QCOMPARE(run.completed, 0);
    QCOMPARE(run.errors, QStringList());
    QVERIFY(!run.item->isFailed);
    QCOMPARE(QDir(savedDir).entryList(QDir::Files), QStringList());
    // Checked by polling because the server may notice a closed connection a little after the task
    // has ended. A download or an FFmpeg process still running would keep one open.
    QTRY_COMPARE(server.openConnections(), 0);
    for (const auto &notice : m_notifier.shown)
        QVERIFY2(notice.progress >= 0, qPrintable(notice.body)); // only progress: no failure notice
}

void PageStreamDownloadsTest::variantNumbersAreFfmpegPrograms_data()
{
    QTest::addColumn<QByteArray>("master");
    QTest::addColumn<int>("listed"); // variants with a bandwidth
    const QByteArray sd = "http-sd/index.m3u8\n";
    const QByteArray hd = "http-hd/index.m3u8\n";
    QTest::addRow("blank line before a URI")
        << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=300000\n\n" + sd + "#EXT-X-STREAM-INF:BANDWIDTH=900000\n" + hd) << 2;
    QTest::addRow("comments before the URIs")
        << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=300000\n# small\n" + sd
                      + "#EXT-X-STREAM-INF:BANDWIDTH=900000\n\n# big\n" + hd)
        << 2;
    // The first variant is left out of our list but still takes up program 0 in FFmpeg. The
    // remaining one must therefore keep index 1; renumbering it to 0 would select the small
    // picture.
    QTest::addRow("first variant without bandwidth")
        << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:RESOLUTION=160x120\n" + sd + "#EXT-X-STREAM-INF:BANDWIDTH=900000\n" + hd) << 1;
    // Three tags but two addresses, so two variants: a tag followed by another tag makes no entry
    // of its own.
    QTest::addRow("second tag before one URI")
        << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100\n#EXT-X-STREAM-INF:BANDWIDTH=300000\n" + sd
                      + "#EXT-X-STREAM-INF:BANDWIDTH=900000\n" + hd)
        << 2;
}

void PageStreamDownloadsTest::variantNumbersAreFfmpegPrograms()
{
    // Our variant numbers pick FFmpeg's programs (-map 0:p:N): ffprobe of the same master says
    // which program is which, and the best variant must be the program with the large picture.
    QFETCH(QByteArray, master);
    QFETCH(int, listed);
    // The row names contain spaces, so their hex form is used to get a distinct file name that
    // needs no escaping in the address.
    const QString path = u"/rend/numbering-%1.m3u8"_s.arg(QString::fromLatin1(QByteArray(QTest::currentDataTag()).toHex()));
    {
        QFile f(m_fixtures + path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(master);
    }
    const QUrl url = m_server->url(path.toUtf8());
    const auto parsed = HlsPlaylist::parse(master, url);
    QVERIFY(parsed);
    QCOMPARE(parsed->variants.size(), listed);

    platform::FfmpegRunner runner;
    platform::FfmpegRequest request;
    request.program = platform::FfmpegProgram::Ffprobe;
    request.arguments = {u"-show_programs"_s, u"-print_format"_s, u"json"_s, u"-i"_s, url.toString()};
    const platform::FfmpegResult run = awaitTask(runner.run(request));
    QVERIFY2(run.ok(), qPrintable(run.errorText));
    QHash<int, qint64> bitrates;
    QHash<int, int> widths;
    for (const auto &program : QJsonDocument::fromJson(run.output)[u"programs"_s].toArray()) {
        const int id = program[u"program_id"_s].toInt();
        // FFmpeg attaches the master's BANDWIDTH to each program as variant_bitrate, which gives a
        // value to match the two numberings by.
        bitrates.insert(id, program[u"tags"_s][u"variant_bitrate"_s].toString().toLongLong());
        for (const auto &stream : program[u"streams"_s].toArray())
            if (stream[u"codec_type"_s].toString() == "video"_L1)
                widths.insert(id, stream[u"width"_s].toInt());
    }
    // The fallback of -1 equals no bandwidth in the rows, so an index without a matching program
    // fails here instead of comparing equal by chance.
    for (const auto &v : parsed->variants)
        QCOMPARE(bitrates.value(v.index, -1), v.bandwidth);
    const auto best = HlsPlaylist::bestVariant(parsed->variants);
    QVERIFY(best);
    // The bandwidth shows that the right variant was picked, and the width that its index leads
    // FFmpeg to the large picture.
    QCOMPARE(best->bandwidth, 900000);
    QCOMPARE(widths.value(best->index), 320);
}

void PageStreamDownloadsTest::audioRenditionIsSavedWithTheVideo_data()
{
    QTest::addColumn<QString>("master");
    QTest::addColumn<bool>("viaFfmpeg");
    QTest::addColumn<QString>("error"); // empty: saved
    QTest::addRow("through FFmpeg") << u"/rend/master.m3u8"_s << true << QString();
    QTest::addRow("through the segment downloader") << u"/rend/master.m3u8"_s << false << QString();
    // The video could be fetched in full here, but the run has to fail with the audio's error and
    // not save a silent file.
    QTest::addRow("audio playlist missing") << u"/rend/lost-audio.m3u8"_s << false
                                            << Failures::kNotFound;
}

void PageStreamDownloadsTest::audioRenditionIsSavedWithTheVideo()
{
    QFETCH(QString, master);
    QFETCH(bool, viaFfmpeg);
    QFETCH(QString, error);
    m_server->clearRequests();
    platform::FfmpegRunner online;
    platform::FfmpegRunner offline(platform::FfmpegPrograms{m_failingFfmpeg, u"ffprobe"_s});
    const QString savedDir = m_tmp.filePath(u"saved"_s);
    QDir(savedDir).removeRecursively();
    QDir().mkpath(savedDir);
    const Run run = download(m_server->url(master.toUtf8()).toString(), viaFfmpeg ? &online : &offline);
    if (!error.isEmpty()) {
        QCOMPARE(run.errors, QStringList{error});
        QCOMPARE(run.completed, 0);
        QCOMPARE(QDir(savedDir).entryList(QDir::Files), QStringList());
        return;
    }
    QCOMPARE(run.errors, QStringList());
    QCOMPARE(run.completed, 1);
    // Progress moved between its start and the saved file.
    QVERIFY(run.progress.size() >= 2);
    const QStringList files = QDir(savedDir).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const auto json = probe(savedDir + u"/"_s + files[0]);
    QVERIFY2(json, "the saved file does not play");
    int videos = 0;
    int audios = 0;
    for (const auto &stream : json->value(u"streams"_s).toArray()) {
        if (stream[u"codec_type"_s].toString() == "video"_L1) {
            ++videos;
            QCOMPARE(stream[u"width"_s].toInt(), 320);
        } else if (stream[u"codec_type"_s].toString() == "audio"_L1) {
            ++audios;
        }
    }
    // The video playlists have no sound of their own, so an audio stream in the file proves that
    // the rendition was fetched and joined. The width of 320 shows the second entry of the master
    // was chosen.
    QCOMPARE(videos, 1);
    QVERIFY(audios >= 1);
    // Every relative "http…" reference was resolved: the big variant's and the audio's own files.
    QVERIFY(m_server->requestCount("/rend/http-hd/http_seg_0.ts") >= 1);
    QVERIFY(m_server->requestCount("/rend/http-audio/http_seg_0.ts") >= 1);
    // Checked for the segment downloader alone, since FFmpeg's own HLS reader may open segments of
    // other variants while it probes a master.
    if (!viaFfmpeg)
        QCOMPARE(m_server->requestCount("/rend/http-sd/http_seg_0.ts"), 0);
}

void PageStreamDownloadsTest::masterWithoutBandwidthsFailsClearly()
{
    // Its variant playlists are not segments: nothing is fetched as one, nothing is saved.
    m_server->clearRequests();
    platform::FfmpegRunner offline(platform::FfmpegPrograms{m_failingFfmpeg, u"ffprobe"_s});
    const int saves = m_saver->calls;
    const Run run = download(m_server->url("/rend/no-bandwidth.m3u8").toString(), &offline);
    // FFmpeg refuses the address, and variants without a bandwidth are not listed, so there is
    // nothing left to choose from.
    QCOMPARE(run.errors, QStringList{Failures::kStreamCannotSave});
    QCOMPARE(run.completed, 0);
    QCOMPARE(m_saver->calls, saves);
    QCOMPARE(m_server->requestCount("/rend/http-sd/index.m3u8"), 0);
    QCOMPARE(m_server->requestCount("/rend/http-hd/index.m3u8"), 0);
}

// The quality sheet is closed while a large master playlist is being read: the read on the worker
// is still going, yet the sheet's fetch ends at once with the cancel, and the playlist read is
// dropped when the worker lets it go.
void PageStreamDownloadsTest::cancelWhileThePlaylistIsReadEndsAtOnce()
{
    // Each variant comes with 60 notes of 32 bytes, 1,920 bytes in all, so 60 variants make over
    // 115,000 bytes. The number of variants stays below the 65 that are refused as too many.
    QByteArray master("#EXTM3U\n");
    for (int i = 0; i < 60; ++i) {
        master += QByteArray("# a note the reader passes over\n").repeated(60);
        master += "#EXT-X-STREAM-INF:BANDWIDTH=" + QByteArray::number(100000 + i) + "\nv" + QByteArray::number(i) + "/index.m3u8\n";
    }
    QVERIFY(master.size() > 64 * 1024);
    const QString path = u"/rend/large-master.m3u8"_s;
    {
        QFile f(m_fixtures + path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(master);
    }
    // The lock guards both fields, as the worker and the test thread touch them. held keeps the
    // worker inside its read until the test lets go.
    struct Watch {
        std::mutex lock;
        std::condition_variable changed;
        int readers = 0;
        bool held = true;
    };
    // Shared and captured by value, because the worker may still be inside the watch when this
    // function's locals are gone.
    auto watch = std::make_shared<Watch>();
    // Runs on the worker for each read done there: it reports its arrival, then blocks. The wait
    // checks held itself, so a release that came earlier or a stray wake-up does no harm.
    platform::setOffThreadReadWatchForTests([watch] {
        std::unique_lock lock(watch->lock);
        ++watch->readers;
        watch->changed.notify_all();
        watch->changed.wait(lock, [&] { return !watch->held; });
    });
    // Runs on every way out, a failed check included. Otherwise the worker would stay blocked for
    // good and the watch would go on holding the reads of later tests.
    const auto release = qScopeGuard([watch] {
        {
            const std::lock_guard lock(watch->lock);
            watch->held = false;
            watch->changed.notify_all();
        }
        platform::setOffThreadReadWatchForTests({});
    });
    const auto readers = [watch] {
        const std::lock_guard lock(watch->lock);
        return watch->readers;
    };
    PageStreamDownloads sheet({.http = m_http, .ffmpeg = m_ffmpeg, .notifier = m_notifier, .tempDir = m_tmp.filePath(u"temp"_s)});
    platform::CancelToken cancel;
    StreamPlaylistsPtr opened;
    // Not awaited, since the test has to act while the fetch is under way. The result is put in
    // opened, whose being set marks the end.
    auto continuation = sheet.openPlaylists(m_server->url(path.toUtf8()).toString(), {}, {}, cancel).then([&](StreamPlaylistsPtr value) {
        opened = std::move(value);
    });
    // One reader means the playlist has arrived and its read is now held on the worker, the moment
    // the cancel is meant for.
    QTRY_COMPARE(readers(), 1);
    QVERIFY(!opened);
    cancel.cancel(u"user_cancelled"_s);
    // Ends while the worker is still held.
    QTRY_VERIFY(opened);
    // held is still true at this point, so the fetch ended without the worker's help, and no
    // second read was started. The result has no playlist and carries the reason given to cancel
    // as its error.
    QCOMPARE(readers(), 1);
    QVERIFY(!opened->top);
    QCOMPARE(opened->error, std::optional<QString>(u"user_cancelled"_s));
}


void PageStreamDownloadsTest::workingFolderIsTheOneHandedIn_data()
{
    QTest::addColumn<bool>("available");
    QTest::addRow("a folder to write to") << true;
    QTest::addRow("none to write to now") << false;
}

// A stream download makes its working folder where the folder it was handed says when it starts:
// the file it saves comes from there. With none to write to, it fails clearly and saves nothing.
void PageStreamDownloadsTest::workingFolderIsTheOneHandedIn()
{
    QFETCH(bool, available);
    const QString handed = m_tmp.filePath(u"handed"_s);
    QVERIFY(QDir().mkpath(handed));
    int reads = 0;
    // The folder is given as a function, so its answer is worked out when it is read, not when the
    // download is set up. An error stands for a place that cannot be written to at the moment.
    const TempFolder folder([&]() -> platform::Result<QString> {
        ++reads;
        if (!available)
            return platform::Error{platform::Error::Code::Unavailable, u"No room"_s};
        return handed;
    });
    // The save is held while the test looks where the finished stream waits.
    QStringList waiting;
    m_saver->hold = true;
    // The folder is listed while the save is held, because the attempt removes its working folder
    // afterwards. The release is queued: sent directly, it would go out before the saver had begun
    // to wait for it, and the save would hang.
    const auto look = connect(m_saver.get(), &testing::FakeSaver::saveStarted, this, [&] {
        waiting = QDir(handed).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Released once the save waits for it.
        QMetaObject::invokeMethod(
            m_saver.get(), [saver = m_saver.get()] { emit saver->released(); }, Qt::QueuedConnection);
    });
    platform::FfmpegRunner runner;
    const int savesBefore = m_saver->calls;
    const Run run = download(m_server->url("/ts/master.m3u8").toString(), &runner, {}, 120000, folder);
    // The slot refers to locals of this function while the saver lives on, so it has to be
    // disconnected before they go. hold is reset for whatever uses the saver next.
    disconnect(look);
    m_saver->hold = false;
    QVERIFY(reads >= 1);
    QCOMPARE(run.completed, available ? 1 : 0);
    QCOMPARE(m_saver->calls, savesBefore + (available ? 1 : 0));
    if (available) {
        QCOMPARE(run.errors, QStringList());
        // One folder inside the handed one, with the download's own prefix, shows that the
        // finished stream waited there and not in the default temp folder.
        QCOMPARE(waiting.size(), 1);
        QVERIFY2(waiting.first().startsWith(u"corvane_hls_"_s), qPrintable(waiting.first()));
    } else {
        // The reason in the folder's error, "No room", is not passed on as it is; the run reports
        // the general code for a failed save.
        QCOMPARE(run.errors, QStringList{Failures::kSaveFailed});
        QVERIFY(run.item->isFailed);
    }
}

QTEST_GUILESS_MAIN(PageStreamDownloadsTest)
#include "pagestreamdownloadstest.moc"
