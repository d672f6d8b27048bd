/*
 * Runs the download queue against a loopback server whose answers are scripted, with real folders
 * and a real library store behind it. Before each test a fresh set of services is built and
 * makeDownloader() wires them into a downloader, with a resolver that notes each link it is asked
 * for. A test scripts the server, enqueues tracks, waits for the finished signal and then compares
 * the dashboard, the library, the folders or the recorded reports. Settings such as the idle
 * timeout and the stored queue are picked up from the shared fixture, so they have to be set
 * before the downloader that should see them is built or bootstrapped.
 */
#include "audio/audiourlservice.h"
#include "downloads/services.h"
#include "library/downloadstatusstate.h"
#include "library/libraryservice.h"
#include "platform/clock.h"
#include "library/urlaudiodownloader.h"
#include "library/mediasyncservice.h"
#include "platform/httpclient.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "storage/storageservice.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace corvane;
using namespace Qt::StringLiterals;
using library::DownloadDashboard;
using library::DownloadJob;
using library::DownloadProgress;
using library::DownloadResult;
using library::DownloadStage;
using audio::LibraryTrack;
using audio::LibraryTrackKind;
using library::UrlAudioDownloader;
using testsupport::ScriptedResponse;

// Lets a scripted answer be held in a QVariant, which the test tables need for a column of this
// type. It has to stand outside any namespace and ahead of the first addColumn or QFETCH that uses
// the type.
Q_DECLARE_METATYPE(corvane::testsupport::ScriptedResponse)

namespace {

// The failure reports as the backend would get them: "error | platform | url | stage".
class RecordingReporter : public downloads::IFailureReporter {
public:
    void report(const QString &error, const QVariantMap &meta, const QString &platform, const QString &url) override
    {
        // A meta map without a stage gives an empty last field, so such a report would end in " |
        // " and fail the comparison.
        reports.append(QStringList{error, platform, url, meta.value(QStringLiteral("stage")).toString()}.join(QStringLiteral(" | ")));
        // Appended in step with reports, so the same index in both lists belongs to the same call.
        metas.append(meta);
    }
    QStringList reports;
    QList<QVariantMap> metas;
};

} // namespace

// The offline download queue against a scripted loopback server, the real storage folders and the
// library store: how many run at once, what a hostile or broken answer does to a job, what a saved
// file replaces, and what survives a restart.
class UrlAudioDownloaderTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sevenTracksRunFiveAtATime();
    void brokenAnswersFailTheJob_data();
    void brokenAnswersFailTheJob();
    void noLengthMeansNoProgressUntilSaving();
    void savedFileReplacesTheTrackEverywhere();
    void restartStartsStoredRunningJobsFirst();
    void unreadableStoredQueueLoadsNothing();
    void prioritisedTrackStartsNext();
    void fileNames_data();
    void fileNames();
    void statusBarClearsThreeSecondsAfterTheLastJob();
    void ringFollowsOneTrack();
    void failuresAreReported_data();
    void failuresAreReported();

private:
    // Called by init(), and again by a test that changes the idle timeout or the stored queue
    // after init() has run.
    void makeDownloader();
    // The title is built from the path, slash and query included: "/a0.mp3" becomes "T /a0.mp3".
    // The resolver gives direct links no title, so this one ends up in the saved file's name.
    LibraryTrack direct(const QByteArray &path) const
    {
        return LibraryTrack::directUrl(m_server->url(path).toString(), QStringLiteral("T ") + QString::fromLatin1(path));
    }
    QStringList tempFiles() const { return QDir(m_temp).entryList(QDir::Files); }
    QString m_root;
    QString m_temp;
    // The services are declared after the ones they are built on: storage takes references to the
    // paths and the preferences, and the downloader holds plain pointers to most of the rest.
    std::unique_ptr<platform::Paths> m_paths;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<storage::StorageService> m_storage;
    std::unique_ptr<library::LibraryService> m_library;
    std::unique_ptr<platform::HttpClient> m_http;
    std::unique_ptr<testsupport::ScriptedHttpServer> m_server;
    std::unique_ptr<UrlAudioDownloader> m_downloader;
    // Links in the order the resolver was asked for them, which is how the tests read the order in
    // which jobs started.
    QStringList m_resolved;
    // Read only in makeDownloader(), so a new value does nothing until the downloader is built
    // again.
    int m_idleTimeoutMs = 30000;
    RecordingReporter m_reporter;
};

// Qt Test calls this before each test function and before each row of a data-driven one, so no row
// sees the files, favourites or counts of the row before.
void UrlAudioDownloaderTest::init()
{
    m_root = testsupport::makeScratchDir(QStringLiteral("urldownloads"));
    m_temp = m_root + QStringLiteral("/tmp");
    QDir().mkpath(m_temp);
    m_paths = std::make_unique<platform::Paths>(m_root);
    m_prefs = std::make_unique<platform::PrefsStore>();
    m_storage = std::make_unique<storage::StorageService>(*m_paths, *m_prefs);
    m_library = std::make_unique<library::LibraryService>(*m_prefs, [] {});
    m_http = std::make_unique<platform::HttpClient>();
    m_server = std::make_unique<testsupport::ScriptedHttpServer>();
    // A failed check here returns at once, and Qt Test then skips the test function instead of
    // running it without a server.
    QVERIFY(m_server->listen());
    m_resolved.clear();
    m_idleTimeoutMs = 30000;
    // Cleared by assignment, so the object keeps the address that makeDownloader() hands out.
    m_reporter = RecordingReporter();
    makeDownloader();
}

void UrlAudioDownloaderTest::cleanup()
{
    // The downloader goes before the server, because its resolver calls m_server->url() and its
    // transfers talk to that server.
    m_downloader.reset();
    m_server.reset();
    // The host map is static and outlives the fixture. Without this, names mapped by one row would
    // still point at the port of a server that is gone.
    platform::HttpClient::clearTestHostMap();
}

void UrlAudioDownloaderTest::makeDownloader()
{
    // Drops the old downloader first. Plain assignment would build the new one while the old was
    // still alive, with both using the same stored queue key and the same folders.
    m_downloader.reset();
    UrlAudioDownloader::Services services;
    services.prefs = m_prefs.get();
    services.http = m_http.get();
    services.storage = m_storage.get();
    services.library = m_library.get();
    services.tempDir = [this] { return m_temp; };
    services.idleTimeoutMs = m_idleTimeoutMs;
    services.reporter = &m_reporter;
    // A direct link resolves to itself; a video-site video (a watch link) to the server's /yt/<id>.
    services.resolve = [this](QString link) -> QCoro::Task<audio::ResolvedAudio> {
        m_resolved.append(link);
        audio::ResolvedAudio resolved;
        resolved.sourceUrl = link;
        resolved.streamUrl = link;
        const QUrl url(link);
        // A link with v=vid1 in its query gets the stream address /yt/vid1 and the title "Video
        // vid1". One with ?x=1 has no v and keeps its own address and an empty title.
        if (QUrlQuery(url).hasQueryItem(QStringLiteral("v"))) {
            const QString id = QUrlQuery(url).queryItemValue(QStringLiteral("v"));
            resolved.streamUrl = m_server->url("/yt/" + id.toLatin1()).toString();
            resolved.title = QStringLiteral("Video ") + id;
            resolved.durationMs = 61000;
        }
        co_return resolved;
    };
    m_downloader = std::make_unique<UrlAudioDownloader>(services);
}

void UrlAudioDownloaderTest::sevenTracksRunFiveAtATime()
{
    auto slow = ScriptedResponse::ok(QByteArray(4000, 'a'), "audio/mpeg");
    // The delay keeps the first five jobs running while the test reads the dashboard and enqueues
    // again. With instant answers the 5 and 2 below could already have changed.
    slow.headerDelayMs = 200;
    QList<LibraryTrack> tracks;
    for (int i = 0; i < 7; ++i) {
        const QByteArray path = "/a" + QByteArray::number(i) + ".mp3";
        m_server->serve(path, slow);
        tracks.append(direct(path));
    }
    tracks.append(tracks.first()); // the same track twice is queued once
    tracks.append(LibraryTrack::local(QStringLiteral("/m/x.mp3")));
    QList<DownloadDashboard> dashboards;
    connect(m_downloader.get(), &UrlAudioDownloader::dashboardChanged, this,
            [&dashboards](const DownloadDashboard &d) { dashboards.append(d); });
    QSignalSpy results(m_downloader.get(), &UrlAudioDownloader::finished);
    // Nine entries go in and seven are accepted: the repeated first track and the local file don't
    // count.
    QCOMPARE(QCoro::waitFor(m_downloader->enqueueTracks(tracks)), 7);
    // The four numbers are active, waiting, completed and failed.
    QCOMPARE(m_downloader->lastDashboard(), (DownloadDashboard{5, 2, 0, 0}));
    // The seventh track is still waiting, so asking for it again adds nothing. The duplicate check
    // therefore holds across calls and not just within one list.
    QCOMPARE(QCoro::waitFor(m_downloader->enqueueTracks({tracks.at(6)})), 0);
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 7, 20000);
    QCOMPARE(m_downloader->lastDashboard(), (DownloadDashboard{0, 0, 7, 0}));
    // Looks at each dashboard sent along the way, since a brief sixth job would not show in the
    // final counts.
    for (const DownloadDashboard &d : dashboards)
        QVERIFY2(d.active <= 5, qPrintable(d.toString()));
    // Finished jobs leave the stored queue, so it is an empty array by now, although the dashboard
    // still counts seven completed until they are dismissed.
    QVERIFY(m_prefs->getString(UrlAudioDownloader::kQueueKey).value().startsWith(QStringLiteral("[]")));
    m_downloader->dismissCompleted();
    QCOMPARE(m_downloader->lastDashboard(), DownloadDashboard{});
}

void UrlAudioDownloaderTest::brokenAnswersFailTheJob_data()
{
    QTest::addColumn<ScriptedResponse>("answer");
    // A piece of a regular expression that has to appear in the logged reason. An empty one
    // accepts any reason, for rows where the wording comes from the network layer.
    QTest::addColumn<QString>("message");
    QTest::addRow("404") << ScriptedResponse::withStatus(404, "gone") << QStringLiteral("HTTP 404");
    auto cut = ScriptedResponse::ok(QByteArray(50000, 'b'), "audio/mpeg");
    // The header promises 50000 bytes and the connection is reset after 20000, so the part already
    // received must not be taken for a whole file.
    cut.resetAfterBytes = 20000;
    QTest::addRow("body shorter than its length") << cut << QString();
    QTest::addRow("HLS playlist") << ScriptedResponse::ok("#EXTM3U\n#EXTINF:10,\nseg1.ts\n", "application/vnd.apple.mpegurl")
                                  << QStringLiteral("HLS");
    // The content type claims audio here, so only the first bytes of the body can give the
    // playlist away.
    QTest::addRow("HLS playlist as audio/mpeg") << ScriptedResponse::ok("#EXTM3U\n#EXTINF:10,\nseg1.ts\n", "audio/mpeg")
                                                << QStringLiteral("HLS");
    // The byte-order mark and the line break come before #EXTM3U, so a check that looks only at
    // the very first byte would miss it.
    QTest::addRow("HLS playlist as octet-stream, after a byte-order mark")
        << ScriptedResponse::ok("\xEF\xBB\xBF\n#EXTM3U\n#EXTINF:10,\nseg1.ts\n", "application/octet-stream")
        << QStringLiteral("HLS");
    QTest::addRow("web page") << ScriptedResponse::ok("<!DOCTYPE html><html><body>expired</body></html>", "text/html")
                              << QStringLiteral("did not lead to a media file");
    // Both usual hints are missing: the type says audio and two spaces come before the tag.
    QTest::addRow("web page as audio/mpeg") << ScriptedResponse::ok("  <html><body>expired</body></html>", "audio/mpeg")
                                            << QStringLiteral("did not lead to a media file");
    auto nothing = ScriptedResponse::ok(QByteArray(), "audio/mpeg");
    // Without a length the client can't know beforehand that nothing will come. The job has to
    // fail on the empty result itself.
    nothing.sendContentLength = false;
    QTest::addRow("empty body") << nothing << QStringLiteral("did not lead to a media file");
    auto stalled = ScriptedResponse::ok(QByteArray(50000, 'c'), "audio/mpeg");
    stalled.stallAfterBytes = 1000;
    // The host falls silent for 20 s after 1000 bytes, while the test waits at most 10 s for a
    // result. Only the 300 ms idle timeout can end this job in time.
    stalled.stallMs = 20000;
    QTest::addRow("stalled host") << stalled << QString();
}

void UrlAudioDownloaderTest::brokenAnswersFailTheJob()
{
    QFETCH(ScriptedResponse, answer);
    QFETCH(QString, message);
    // Has to be set before makeDownloader(), because the downloader built by init() already has
    // the 30 s timeout.
    m_idleTimeoutMs = 300;
    makeDownloader();
    m_server->serve("/song.mp3", answer);
    const LibraryTrack track = direct("/song.mp3");
    // Made a favourite so that the end of the test can show that a failed download leaves the
    // library entry as it was.
    m_library->toggleFavourite(track);
    QSignalSpy results(m_downloader.get(), &UrlAudioDownloader::finished);
    // Registered before the download starts. Qt Test also fails the test if the message never
    // comes, so this checks the logged reason as well as keeping the output quiet.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("UrlAudioDownloader: job .* failed: .*") + message));
    QCoro::waitFor(m_downloader->enqueueTrack(track));
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 10000);
    // The signal is sent for failed jobs too. The first first() picks the emission and the second
    // its first argument.
    QCOMPARE(results.first().first().value<DownloadResult>().success, false);
    QCOMPARE(m_downloader->lastDashboard(), (DownloadDashboard{0, 0, 0, 1}));
    QCOMPARE(m_library->favourites().size(), 1);
    QCOMPARE(m_library->favourites().first().id(), track.id());
    // Neither the temporary folder nor the audio folder may keep a partial file.
    QCOMPARE(tempFiles(), QStringList());
    QCOMPARE(QDir(m_paths->audioDir()).entryList(QDir::Files), QStringList());
}

void UrlAudioDownloaderTest::noLengthMeansNoProgressUntilSaving()
{
    auto answer = ScriptedResponse::ok(QByteArray(300000, 'd'), "audio/mpeg");
    answer.sendContentLength = false;
    // 300000 bytes in pieces of 30000 make ten chunks, enough for repeated progress events to show
    // up if the downloader sent them.
    answer.chunkBytes = 30000;
    answer.chunkDelayMs = 5;
    m_server->serve("/long.mp3", answer);
    QList<DownloadProgress> events;
    connect(m_downloader.get(), &UrlAudioDownloader::progressed, this, [&events](const DownloadProgress &p) { events.append(p); });
    QSignalSpy results(m_downloader.get(), &UrlAudioDownloader::finished);
    QCoro::waitFor(m_downloader->enqueueTrack(direct("/long.mp3")));
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 10000);
    QStringList seen;
    for (const DownloadProgress &p : events)
        seen.append(QStringLiteral("%1@%2").arg(int(p.stage)).arg(p.fraction));
    // Each entry is stage@fraction. Ten chunks arrive, yet stage 1 appears once and at 0, because
    // without a total there is nothing to divide by. The fraction goes straight to 1 at stage 2.
    QCOMPARE(seen, (QStringList{QStringLiteral("0@0"), QStringLiteral("1@0"), QStringLiteral("2@1"), QStringLiteral("3@1")}));
}

void UrlAudioDownloaderTest::savedFileReplacesTheTrackEverywhere()
{
    const QByteArray body = testsupport::ScriptedHttpServer::makeBody(200000);
    m_server->serve("/Tune.FLAC", ScriptedResponse::ok(body, "audio/flac"));
    // The request carries a query while the server script names only the path. The query also puts
    // the file ending in the middle of the address, which the naming has to cope with.
    const LibraryTrack online = direct("/Tune.FLAC?x=1");
    m_library->toggleFavourite(online);
    const audio::AudioPlaylist playlist = m_library->getOrCreateFromLinksPlaylist();
    // The track now sits in the favourites and in a playlist, and the saved file has to take its
    // place in both.
    m_library->addToPlaylist(playlist.id, online);
    const LibraryTrack video = LibraryTrack::youtube(QStringLiteral("vid1"));
    m_server->serve("/yt/vid1", ScriptedResponse::ok(body, "audio/mp4"));
    // Each track's own progress only goes up, and ends full.
    QHash<QString, QList<double>> fractions;
    connect(m_downloader.get(), &UrlAudioDownloader::progressed, this, [&fractions](const DownloadProgress &p) {
        // Other stages are left out because only the transfer itself reports a growing fraction.
        // Keying by track keeps the two parallel downloads from mixing.
        if (p.stage == DownloadStage::Downloading)
            fractions[p.trackId].append(p.fraction);
    });
    QSignalSpy results(m_downloader.get(), &UrlAudioDownloader::finished);
    QCoro::waitFor(m_downloader->enqueueTracks({online, video}));
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, 10000);
    QCOMPARE(fractions.size(), 2);
    qsizetype reports = 0;
    for (const QList<double> &track : std::as_const(fractions)) {
        reports += track.size();
        QCOMPARE(track.last(), 1.0);
        QVERIFY(std::is_sorted(track.begin(), track.end()));
    }
    // The final 1.0 of each track already makes two reports, so more than two means that at least
    // one came from partway through.
    QVERIFY(reports > 2);
    QStringList saved;
    for (const QList<QVariant> &result : results) {
        const DownloadResult r = result.first().value<DownloadResult>();
        QVERIFY(r.success);
        QCOMPARE(QFileInfo(r.localPath).absolutePath(), QFileInfo(m_paths->audioDir()).absoluteFilePath());
        saved.append(QFileInfo(r.localPath).fileName());
        QFile file(r.localPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
    }
    // The two downloads may finish in either order, so the names are sorted before they are
    // compared.
    saved.sort();
    // "T /Tune.FLAC?x=1" loses its slash and question mark and becomes "T Tune.FLACx=1"; the
    // ending is read from the address path and put in lower case. The video's address has no audio
    // ending, so it gets .m4a.
    QCOMPARE(saved, (QStringList{QStringLiteral("T Tune.FLACx=1.flac"), QStringLiteral("Video vid1.m4a")}));
    const LibraryTrack local = m_library->favourites().first();
    QVERIFY(local.isLocalFile());
    QVERIFY(local.ref.endsWith(QStringLiteral(".flac")));
    // One entry, not two: the local file replaced the online track and was not added beside it.
    QCOMPARE(m_library->playlistFor(playlist.id)->tracks.size(), 1);
    QCOMPARE(m_library->playlistFor(playlist.id)->tracks.first().id(), local.id());
    QCOMPARE(tempFiles(), QStringList());
    // The video-site track was asked for by its watch link.
    QVERIFY(m_resolved.filter(QStringLiteral("watch?v=vid1")).size() == 1);
}

void UrlAudioDownloaderTest::restartStartsStoredRunningJobsFirst()
{
    auto hold = ScriptedResponse::ok("x", "audio/mpeg");
    hold.headerDelayMs = 100;
    for (const char *path : {"/r1.mp3", "/r2.mp3", "/w1.mp3"})
        m_server->serve(path, hold);
    // Two running jobs and one waiting job left by an earlier run, and one job of a wrong type.
    QJsonArray stored;
    for (const char *path : {"/r1.mp3", "/r2.mp3", "/w1.mp3"}) {
        const LibraryTrack track = direct(path);
        // Stored through toJson(), the job's own form, so that bootstrap() reads the same layout
        // the queue writes.
        stored.append(DownloadJob{track.id(), LibraryTrackKind::DirectUrl, track.ref, {}, {}, std::nullopt}.toJson());
    }
    // Has a number where the track id should be a string. The next entry isn't an object at all.
    // Both must be skipped without losing the three good jobs.
    stored.append(QJsonObject{{QStringLiteral("trackId"), 5}, {QStringLiteral("ref"), QStringLiteral("x")}});
    stored.append(QStringLiteral("not a job"));
    // Written before bootstrap(), which is the step that loads the stored queue. Building the
    // downloader alone is not what the test relies on.
    m_prefs->setString(UrlAudioDownloader::kQueueKey, QString::fromUtf8(QJsonDocument(stored).toJson()));
    makeDownloader();
    QSignalSpy results(m_downloader.get(), &UrlAudioDownloader::finished);
    QCoro::waitFor(m_downloader->bootstrap());
    // Three jobs fit under the limit of five, so all of them start at once and in stored order.
    QCOMPARE(m_downloader->running().size(), 3);
    QCOMPARE(m_resolved.size(), 3);
    QVERIFY(m_resolved.at(0).endsWith(QStringLiteral("/r1.mp3")));
    QVERIFY(m_resolved.at(1).endsWith(QStringLiteral("/r2.mp3")));
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 3, 10000);
}

void UrlAudioDownloaderTest::unreadableStoredQueueLoadsNothing()
{
    // An object where an array is expected. Unlike a single bad entry, this makes the whole load
    // fail with a warning.
    m_prefs->setString(UrlAudioDownloader::kQueueKey, QStringLiteral(R"({"trackId":"url:x"})"));
    makeDownloader();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("UrlAudioDownloader: bootstrap failed")));
    QCoro::waitFor(m_downloader->bootstrap());
    QCOMPARE(m_downloader->lastDashboard(), DownloadDashboard{});
    // The failed load must not leave the queue stuck: a new track is still accepted and finishes.
    m_server->serve("/ok.mp3", ScriptedResponse::ok("data", "audio/mpeg"));
    QSignalSpy results(m_downloader.get(), &UrlAudioDownloader::finished);
    QCoro::waitFor(m_downloader->enqueueTrack(direct("/ok.mp3")));
    QTRY_COMPARE(results.size(), 1);
    QVERIFY(results.first().first().value<DownloadResult>().success);
}

void UrlAudioDownloaderTest::prioritisedTrackStartsNext()
{
    auto slow = ScriptedResponse::ok("x", "audio/mpeg");
    slow.headerDelayMs = 150;
    QList<LibraryTrack> tracks;
    for (int i = 0; i < 8; ++i) {
        const QByteArray path = "/p" + QByteArray::number(i) + ".mp3";
        m_server->serve(path, slow);
        tracks.append(direct(path));
    }
    // Tracks 0 to 4 start and 5, 6 and 7 wait. The 150 ms delay keeps it that way during the calls
    // below.
    QCOMPARE(QCoro::waitFor(m_downloader->enqueueTracks(tracks)), 8);
    QCoro::waitFor(m_downloader->prioritiseTrack(tracks.at(7).id()));
    QCoro::waitFor(m_downloader->prioritiseTrack(tracks.at(0).id())); // running: nothing
    // An id the queue doesn't know is ignored, and the waiting list still has three entries
    // afterwards.
    QCoro::waitFor(m_downloader->prioritiseTrack(QStringLiteral("url:none")));
    QCOMPARE(m_downloader->waiting().first().trackId, tracks.at(7).id());
    QCOMPARE(m_downloader->waiting().size(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(m_downloader->lastDashboard().completed, 8, 10000);
    // One request per track, so moving a job forward didn't start it twice.
    QCOMPARE(m_resolved.size(), 8);
    // Index 5 is the sixth start, the first that had to wait for a free place. It went to track 7
    // instead of track 5.
    QVERIFY(m_resolved.at(5).endsWith(QStringLiteral("/p7.mp3")));
}

void UrlAudioDownloaderTest::fileNames_data()
{
    QTest::addColumn<QString>("ref");
    QTest::addColumn<bool>("youtube");
    QTest::addColumn<QString>("resolvedTitle");
    QTest::addColumn<QString>("displayTitle");
    QTest::addColumn<QString>("name");
    QTest::addRow("upper-case ending with a query") << "https://a.test/x/Song.FLAC?x=1" << false << "Song"
                                                    << ""
                                                    << "Song.flac";
    QTest::addRow("no audio ending") << "https://a.test/stream" << false << "Live"
                                     << ""
                                     << "Live.m4a";
    QTest::addRow("video-site track") << "abc" << true << "Clip"
                                      << ""
                                      << "Clip.m4a";
    // Removing the slash leaves two spaces between AC and DC, which become one.
    QTest::addRow("unsafe characters go, spaces collapse") << "https://a.test/a.mp3" << false << "AC / DC: Back *in* Black?"
                                                           << ""
                                                           << "AC DC Back in Black.mp3";
    QTest::addRow("empty title falls back") << "https://a.test/a.ogg" << false << ""
                                            << "Shown"
                                            << "Shown.ogg";
    // The resolved title isn't empty, so the shown title is not used. Nothing is left once its
    // characters are removed, and the fixed name "audio" steps in.
    QTest::addRow("only removed characters") << "https://a.test/a.wav" << false << "/:*?"
                                             << "Shown"
                                             << "audio.wav";
    QTest::addRow("150 characters kept") << "https://a.test/a.mp3" << false << QString(150, QLatin1Char('x')) << ""
                                         << QString(150, QLatin1Char('x')) + QStringLiteral(".mp3");
    // 251 characters plus the four of ".mp3" make 255, so the cut leaves room for the ending and
    // never shortens it.
    QTest::addRow("300 characters cut to 255 bytes") << "https://a.test/a.mp3" << false << QString(300, QLatin1Char('x'))
                                                     << "" << QString(251, QLatin1Char('x')) + QStringLiteral(".mp3");
    // The ".2" stays part of the title and the real ending goes after it.
    QTest::addRow("a title's dots are no extension") << "https://a.test/a.mp3" << false << "Live v1.2"
                                                     << ""
                                                     << "Live v1.2.mp3";
}

void UrlAudioDownloaderTest::fileNames()
{
    QFETCH(QString, ref);
    QFETCH(bool, youtube);
    QFETCH(QString, resolvedTitle);
    QFETCH(QString, displayTitle);
    QFETCH(QString, name);
    const DownloadJob job{QStringLiteral("id"), youtube ? LibraryTrackKind::Youtube : LibraryTrackKind::DirectUrl, ref, displayTitle, {}, std::nullopt};
    QCOMPARE(UrlAudioDownloader::finalFilenameFor(job, resolvedTitle), name);
}

void UrlAudioDownloaderTest::statusBarClearsThreeSecondsAfterTheLastJob()
{
    // Nobody passes this clock to the bar, yet advance() drives its timer, so it is created before
    // the bar and outlives it.
    platform::FakeClock clock;
    m_server->serve("/one.mp3", ScriptedResponse::ok("one", "audio/mpeg"));
    m_server->serve("/two.mp3", ScriptedResponse::ok("two", "audio/mpeg"));
    library::UrlDownloadStatusBarState bar(m_downloader.get());
    // Called by hand because there is no QML engine here to do it.
    bar.componentComplete();
    QVERIFY(!bar.shown());
    QSignalSpy results(m_downloader.get(), &UrlAudioDownloader::finished);
    QCoro::waitFor(m_downloader->enqueueTrack(direct("/one.mp3")));
    QVERIFY(bar.shown());
    QCOMPARE(bar.active(), 1);
    QVERIFY(!bar.canDismiss());
    QTRY_COMPARE(results.size(), 1);
    QCOMPARE(bar.completed(), 1);
    QVERIFY(bar.canDismiss());
    QVERIFY(bar.autoDismissArmed());
    // One millisecond short of the 3 s, so the bar must still be there.
    clock.advance(2999);
    QVERIFY(bar.shown());
    // A new job cancels the timer; the 3 s start again once it has ended.
    QCoro::waitFor(m_downloader->enqueueTrack(direct("/two.mp3")));
    QVERIFY(!bar.autoDismissArmed());
    QTRY_COMPARE(results.size(), 2);
    QVERIFY(bar.autoDismissArmed());
    clock.advance(2999);
    // Still two, so the first job's count survived the cancelled timer.
    QCOMPARE(bar.completed(), 2);
    clock.advance(1);
    QVERIFY(!bar.shown());
    // The timer clears the downloader's own counts as well as hiding the bar.
    QCOMPARE(m_downloader->lastDashboard(), DownloadDashboard{});
}

void UrlAudioDownloaderTest::ringFollowsOneTrack()
{
    auto answer = ScriptedResponse::ok(QByteArray(200000, 'r'), "audio/mpeg");
    answer.chunkBytes = 20000;
    // Chunks further apart than the 100 ms between progress reports, so each one is reported even
    // when a loaded machine reads several at once.
    answer.chunkDelayMs = 120;
    m_server->serve("/ring.mp3", answer);
    const LibraryTrack track = direct("/ring.mp3");
    library::TrackDownloadProgressState ring(m_downloader.get());
    ring.setTrackId(track.id());
    QVERIFY(!ring.shown());
    // With no job for the track, the idle flag alone shows a spinning ring. It is switched off
    // again so that everything recorded below comes from the download.
    ring.setIdle(true);
    QVERIFY(ring.shown() && ring.spinning());
    ring.setIdle(false);
    QList<double> filled;
    QList<bool> spun;
    connect(&ring, &library::TrackDownloadProgressState::changed, this, [&] {
        spun.append(ring.spinning());
        // A spinning ring has no meaningful fraction, so only the readings of a filling one are
        // kept.
        if (ring.shown() && !ring.spinning())
            filled.append(ring.fraction());
    });
    QSignalSpy results(m_downloader.get(), &UrlAudioDownloader::finished);
    QCoro::waitFor(m_downloader->enqueueTrack(track));
    QTRY_COMPARE(results.size(), 1);
    // The ring spins first, before any part of the file has been counted.
    QVERIFY(spun.first());
    QVERIFY(filled.size() > 3);
    QVERIFY(std::is_sorted(filled.begin(), filled.end()));
    QCOMPARE(filled.last(), 1.0);
    QVERIFY(!ring.shown());
    // 45.6 is rounded to 46, not cut to 45.
    QCOMPARE(library::TrackDownloadProgressState::percentFor(0.456), QStringLiteral("46"));
}

void UrlAudioDownloaderTest::failuresAreReported_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<ScriptedResponse>("answer");
    // The whole line the recorder should hold, or an empty string when nothing may be reported.
    QTest::addColumn<QString>("report");
    const auto missing = ScriptedResponse::withStatus(404, "gone");
    const auto page = ScriptedResponse::ok("<!DOCTYPE html><html><body>expired</body></html>", "text/html");
    QTest::addRow("a site's missing file, its query left out")
        << u"songs.example.test"_s << missing << u"HTTP 404 | songs.example.test | https://songs.example.test/gone.mp3 | file_transfer"_s;
    QTest::addRow("a site's web page in place of the track")
        << u"songs.example.test"_s << page
        << u"The link did not lead to a media file | songs.example.test | https://songs.example.test/gone.mp3 | file_transfer"_s;
    QTest::addRow("a server on this machine") << u"127.0.0.1"_s << missing << QString();
    QTest::addRow("a server on the home network by name") << u"nas.local"_s << missing << QString();
    QTest::addRow("a server on the home network by address") << u"192.168.1.20"_s << page << QString();
    // A name without a dot can't be a public site, so it counts as the home network.
    QTest::addRow("a server by a one-label name") << u"jukebox"_s << missing << QString();
}

// A failed job goes to the failure reporter as the queue's transfers do, with the link's site and
// the link without its query; a source on the user's own machine or network never does.
void UrlAudioDownloaderTest::failuresAreReported()
{
    QFETCH(QString, host);
    QFETCH(ScriptedResponse, answer);
    QFETCH(QString, report);
    m_server->serve("/gone.mp3", answer);
    QString link = m_server->url("/gone.mp3?token=s3cret&sig=x").toString();
    if (host != u"127.0.0.1"_s) {
        // Sends requests for this name to the scripted server's port, so the link can name an
        // outside site while the test stays on this machine.
        platform::HttpClient::mapTestHost(host, m_server->port());
        link = u"https://%1/gone.mp3?token=s3cret&sig=x"_s.arg(host);
    }
    QSignalSpy results(m_downloader.get(), &UrlAudioDownloader::finished);
    // The warning is expected in each row, also where no report is: keeping a source out of the
    // reports doesn't keep its failure out of the log.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"UrlAudioDownloader: job .* failed"_s));
    QCoro::waitFor(m_downloader->enqueueTrack(LibraryTrack::directUrl(link, u"Gone"_s)));
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 10000);
    QCOMPARE(results.first().first().value<DownloadResult>().success, false);
    // Compares the whole list, so a second report for the same failure would fail too.
    QCOMPARE(m_reporter.reports, report.isEmpty() ? QStringList() : QStringList{report});
    for (const QVariantMap &meta : std::as_const(m_reporter.metas)) {
        QCOMPARE(meta.value(u"mediaType"_s).toString(), u"audio"_s);
        QCOMPARE(meta.value(u"kind"_s).toString(), audio::kindName(LibraryTrackKind::DirectUrl));
    }
}

// Runs without a display but with an event loop, which the sockets and the waits need.
QTEST_GUILESS_MAIN(UrlAudioDownloaderTest)
#include "urlaudiodownloadertest.moc"
