#include "support/fakedesktop.h"
#include "support/quiethttp.h"
#include "support/ownextensionthemes.h"
#include "audio/audiomanager.h"
#include "audio/audiourlservice.h"
#include "audio/install.h"
#include "audio/videositeclient.h"
#include "downloads/youtubedownloadservice.h"
#include "platform/ffmpegrunner.h"
#include "platform/httpclient.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "app/neighbours.h"
#include "app/startupsteps.h"
#include "filtering/userscriptservice.h"
#include "support/awaittask.h"
#include "support/mediafixtures.h"
#include "support/mpvplayers.h"
#include "support/pathffmpeg.h"
#include "support/recommendationhosts.h"
#include "support/testsupport.h"
#include "support/videositefake.h"

#include <QDir>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

using namespace corvane;

namespace {

// Nothing empties this list, so a search covers all messages since the handler was installed.
QStringList g_lines;
// Null until qInstallMessageHandler has returned. A message that arrives before that is recorded
// but not passed on, hence the check in capture().
QtMessageHandler g_previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_lines.append(message);
    if (g_previous)
        g_previous(type, context, message);
}

// The production steps, without a window to mount into.
// Nothing of the assistant, the quick downloader or the accounts to start.
const app::StartupParts kNoStartParts{};

// Base classes are constructed in the order listed, so the theme base is ready before the
// constructor of the start-up steps runs. Swapping the two would hand over objects not yet built.
class WindowlessSteps : private testsupport::OwnExtensionThemes, public app::DefaultStartupSteps {
public:
    WindowlessSteps()
        : DefaultStartupSteps(extensionThemes, catalogue, links, scripts, history, downloadQueue, browserSettings, testsupport::quietHttp(), testsupport::pathFfmpeg(), kNoStartParts, testsupport::quietDesktop().lifecycle, testsupport::mpvPlayers())
    {
    }
    void mountRoot(platform::PrefsStore &, const QStringList &) override {}
    // The callback is dropped without being called, so work that the sequence puts off until the
    // first frame does not run here.
    void whenFirstFrameRendered(std::function<void()>) override {}
};

// The titles the installed link service lists for a playlist, or its failure's text.
QCoro::Task<QStringList> listedTitles(audio::AudioUrlService &links, QString link)
{
    // A failure comes back as a list with one entry, its text, so a failed comparison prints the
    // reason. The link is taken by value because a coroutine may outlive the caller's string; the
    // service is a reference and has to outlive the task.
    try {
        QStringList titles;
        const QList<audio::ResolvedAudio> items = co_await links.resolvePlaylist(link);
        for (const audio::ResolvedAudio &item : items)
            titles.append(item.title);
        co_return titles;
    } catch (const std::exception &e) {
        co_return QStringList{QString::fromUtf8(e.what())};
    }
}

} // namespace

// The start-up sequence of the program registers the audio back-end and makes the engine.
class AudioStartupTest : public QObject {
    Q_OBJECT
private slots:
    void startupMakesTheEngineWithoutStandIns();
    void playlistsAreReadByTheVideoSiteDownloads();
};

void AudioStartupTest::startupMakesTheEngineWithoutStandIns()
{
    // Comes first so that standard locations looked up from here on are Qt's test directories and
    // not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    platform::Paths paths(testsupport::makeScratchDir(QStringLiteral("startup")));
    // Paths and preferences are registered before the steps are made, so the whole sequence finds
    // these scratch versions.
    platform::Paths::setInstance(&paths);
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    // Qt took LC_NUMERIC from the environment with the application object.
    std::setlocale(LC_NUMERIC, "C.UTF-8");
    // Switches the program's debug lines on before the run. If they were filtered out, the
    // searches further down would find nothing and prove nothing.
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*.debug=true"));
    g_previous = qInstallMessageHandler(capture);

    // Without this the later check could be met by an engine that existed before the sequence ran.
    QVERIFY(!audio::AudioManager::exists());
    WindowlessSteps steps;
    testsupport::closeRecommendationHosts();
    testsupport::awaitTask(shell::runStartupSequence(steps, {}));

    QVERIFY(audio::AudioManager::exists());
    // With a null second argument setlocale only reads the setting. The test had asked for
    // "C.UTF-8", so "C" here is the work of the sequence, and libmpv needs it.
    QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)), QByteArray("C"));
    // The engine makes a video's cover from a frame, with the runner the start-up was handed.
    QDir().mkpath(paths.videosDir());
    const QString video = paths.videosDir() + QStringLiteral("/clip.mp4");
    // Two seconds at 10 frames a second give 20 frames of 160x120. The yuv420p format halves the
    // colour planes in both directions, which fits these even sizes.
    QVERIFY(testsupport::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("testsrc=size=160x120:rate=10:duration=2"), QStringLiteral("-pix_fmt"),
                                    QStringLiteral("yuv420p"), video}));
    const std::optional<QByteArray> cover = testsupport::awaitTask(audio::AudioManager::instance().art().extractArt(video));
    // The bytes FF D8 open a JPEG file. The optional is tested first because reading through an
    // empty one is undefined.
    QVERIFY(cover && cover->startsWith("\xFF\xD8"));
    // The shell's debug lines are captured like its stand-in lines would be.
    static const QLoggingCategory shellCategory("corvane.shell");
    qCDebug(shellCategory) << "capture check";
    // The control for the searches below: they expect no matches, which would also be the result
    // if no line had been captured.
    QVERIFY(!g_lines.filter(QStringLiteral("capture check")).isEmpty());
    const QStringList standIns = g_lines.filter(QStringLiteral("stand-in"));
    for (const char *word : {"MediaKit", "back-end", "initAudioService", "AudioManager"})
        QVERIFY2(standIns.filter(QString::fromLatin1(word), Qt::CaseInsensitive).isEmpty(), word);
    QVERIFY(g_lines.filter(QStringLiteral("audio engine could not start")).isEmpty());
    qInstallMessageHandler(g_previous);
}

// The library's playlist imports go to the video-site service the playlists are handed, through
// the link service the program installs.
void AudioStartupTest::playlistsAreReadByTheVideoSiteDownloads()
{
    using testsupport::ScriptedResponse;
    using testsupport::VideoSiteFake;
    VideoSiteFake site;
    QVERIFY(site.start());
    const QString web = QString::fromLatin1(VideoSiteFake::kWebHost);
    QByteArray page = "<html><head><title>Road trip - YouTube</title></head><body><script>var ytInitialData = {\"x\":[";
    // Each round adds one playlist entry, with a comma before all but the first. Round 1 gives the
    // id abcdefghij1, which has the 11 characters of a video id, and the title "Track 1".
    for (int i = 0; i < 2; ++i)
        page += QByteArray(i ? "," : "") + "{\"playlistVideoRenderer\":{\"videoId\":\"abcdefghij" + QByteArray::number(i)
                + "\",\"title\":{\"runs\":[{\"text\":\"Track " + QByteArray::number(i)
                + "\"}]},\"lengthSeconds\":\"200\",\"shortBylineText\":{\"runs\":[{\"text\":\"Band\"}]}}}";
    page += "]};</script></body></html>";
    site.serve(web, "/playlist", ScriptedResponse::ok(page, "text/html"));
    // This lookup is answered with 404, so the titles checked below have to come from the playlist
    // page.
    site.serve(web, "/oembed", ScriptedResponse::withStatus(404));
    QTemporaryDir temp;
    const platform::FfmpegRunner ffmpeg;
    // The temporary directory and the ffmpeg runner are declared above the service and are
    // therefore destroyed after it.
    downloads::YoutubeDownloadService service({.connectivity = nullptr, .prewarm = false, .tempDir = temp.path(), .ffmpeg = ffmpeg});
    const std::unique_ptr<audio::IPlaylistService> programPlaylists = app::videoSitePlaylists(service);
    audio::IPlaylistService *playlists = programPlaylists.get();
    const QString link = QStringLiteral("https://www.vsite.test/playlist?list=PLroad");

    const QList<QVariantMap> items = testsupport::awaitTask(playlists->resolveYouTubePlaylist(link));
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(1).value(QStringLiteral("title")).toString(), QStringLiteral("Track 1"));
    QCOMPARE(items.at(1).value(QStringLiteral("url")).toString(),
             downloads::YoutubeDownloadService::canonicalUrl(QStringLiteral("abcdefghij1")));
    const std::optional<QVariantMap> summary = testsupport::awaitTask(playlists->previewYouTubePlaylist(link));
    QVERIFY(summary);
    // The id is the value of the link's list parameter.
    QCOMPARE(summary->value(QStringLiteral("id")).toString(), QStringLiteral("PLroad"));
    QVERIFY(site.requestCount(web, "/playlist") >= 1);

    platform::Paths paths(testsupport::makeScratchDir(QStringLiteral("playlists")));
    platform::PrefsStore prefs;
    platform::HttpClient http;
    // The same adapter as above is handed over by reference, so the object that owns it must
    // outlive the installation. Being declared last, the installation is destroyed first.
    const auto installed = audio::install(http, prefs, paths, *programPlaylists);
    // The titles must also keep the order of the page.
    QCOMPARE(testsupport::awaitTask(listedTitles(installed->urls, link)), (QStringList{QStringLiteral("Track 0"), QStringLiteral("Track 1")}));
}

QTEST_GUILESS_MAIN(AudioStartupTest)
#include "audiostartuptest.moc"
