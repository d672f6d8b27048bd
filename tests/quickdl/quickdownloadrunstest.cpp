/*
 * These tests run whole downloads and check the outcome in the signals, on disk, in the queue and
 * in the notices. A test scripts the server's answers, gets a page state with a finished analysis
 * from analysed(), attaches its signal spies and only then starts the run. The scripted extractor
 * replaces the lookup of a real site, while the media bytes come over HTTP, except for two-stream
 * posts, where the extractor writes the file itself. Services are built anew in init() and
 * released in cleanup(), so a page state must not live longer than its test.
 */
#include "quickdl/quickdownloadpagestate.h"
#include "runservices.h"

#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/downloadservice.h"
#include "downloads/downloadtask.h"
#include "downloads/pagestreamdownloads.h"
#include "downloads/services.h"
#include "i18n/applocale.h"
#include "platform/ffmpegrunner.h"
#include "downloads/storagefilesaver.h"
#include "platform/clock.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "storage/storageservice.h"

#include "support/awaittask.h"
#include "support/scriptedhttpserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvane;
using downloads::DownloadStatus;
using quickdl::QuickDownloadPageState;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

namespace {

// The screen's extractor, answering with one scripted result.
class OneResultExtractor : public quickdl::IPageExtractor {
public:
    // Returned for whatever link is asked, so it has to be set before the analysis starts;
    // analysed() does that.
    QVariantMap result;
    // The joined file a two-stream download hands back, and what it was asked.
    QString joinedPath;
    // Filled by downloadTwoStream() and read after the run. An empty site means the two-stream
    // path was not taken.
    QString askedSite;
    std::optional<QVariantMap> askedFormat;
    QCoro::Task<std::optional<QVariantMap>> fetchVideoUrl(QString) override { co_return result; }
    // Stands in for fetching and joining two streams: it notes the request, reports half progress
    // once and writes 4096 bytes to joinedPath. The folder of joinedPath must exist already, since
    // opening a file does not create it; otherwise the outcome carries an error and no path.
    QCoro::Task<TwoStreamOutcome> downloadTwoStream(QString site, bool, std::optional<QVariantMap> format, QVariantMap,
                                                    std::function<void(double)> progress) override
    {
        askedSite = site;
        askedFormat = format;
        progress(0.5);
        QFile file(joinedPath);
        if (!file.open(QIODevice::WriteOnly))
            co_return TwoStreamOutcome{std::nullopt, QStringLiteral("cannot write"), false};
        file.write(QByteArray(4096, 'v'));
        // Closed before the outcome is returned, so the whole content is on disk when the caller
        // takes the file over.
        file.close();
        co_return TwoStreamOutcome{joinedPath, std::nullopt, false};
    }
    void dispose() override {}
};

class RecordingReporter : public downloads::IFailureReporter {
public:
    // Adds one entry to each of the three lists, so equal indexes belong to the same report. A
    // report without a stage in its meta adds an empty string, which keeps the lists in step.
    void report(const QString &error, const QVariantMap &meta, const QString &, const QString &url) override
    {
        errors.append(error);
        stages.append(meta.value(u"stage"_s).toString());
        urls.append(url);
    }
    QStringList errors, stages, urls;
};

// Answers with an empty map and no media type, so it cannot supply a link or a title; what the
// tests see comes from OneResultExtractor.
class NoBackend : public quickdl::IExtractionBackend {
public:
    QCoro::Task<QVariantMap> fetchVideoUrl(QString, QMap<QString, QString>, platform::CancelToken) override { co_return QVariantMap{}; }
    QCoro::Task<std::optional<QString>> detectMediaType(QString) override { co_return std::nullopt; }
};

} // namespace

// A download of one item from the quick-download screen, through the transfer service against a
// loopback server, into the product's folders, the download queue and the background notices.
class QuickDownloadRunsTest : public QObject {
    Q_OBJECT
private slots:
    // Moves the standard locations to Qt's test folders. It runs once, ahead of the first init(),
    // so no preferences store is created before the switch.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void singleItemLandsInVideosAndCompletesItsTask();
    void twoDownloadsTitledAlikeKeepBothFiles();
    void cancelEndsTheRunAndReleasesItsNotice();
    void failedTransferMarksTheTaskAndAsksForMaintenance();
    void secondStartWhileRunningDoesNothing();
    void hlsPlaylistEndsAsAPlayableMp4();
    void twoStreamPostIsSavedWithTheJoinedFilesExtension();
    void multiItemRunNamesAlikeTitlesApartAndSummarises();
    void failedItemOfAPostIsReported_data();
    void failedItemOfAPostIsReported();
    void audioModeOverImagesOnlyEndsWithItsNotice();

private:
    // Returns null when no result arrives in time, so each caller checks the pointer first: a
    // failed check inside this helper could not end the calling test.
    std::unique_ptr<QuickDownloadPageState> analysed(const QVariantMap &result);
    QString videosFolder() const { return m_run->videosFolder(); }

    // Owns the queue, the notices, the notifier and the temporary folder that the raw pointers
    // below refer to.
    std::unique_ptr<RunServices> m_run;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<platform::FakeSecureStore> m_secrets;
    std::unique_ptr<ScriptedHttpServer> m_server;
    // Shared because makeExtractor hands out this same object each time, which lets a test read
    // after the run what the extractor was asked.
    std::shared_ptr<OneResultExtractor> m_extractor;
    // Views of m_run's parts.
    corvane::downloads::CentralDownloadManager *m_queue = nullptr;
    // Set in init() and no longer valid once cleanup() has released m_run, so these views are for
    // use inside a test only.
    corvane::downloads::BackgroundDownloadService *m_notices = nullptr;
    corvane::platform::FakeNotifier *m_notifier = nullptr;
    QTemporaryDir *m_root = nullptr;
    NoBackend m_backend;
    // Receives what the page state itself reports, such as a failed item of a post. Failures
    // reported by the queue arrive in m_run->reporter instead.
    RecordingReporter m_reporter;
};

void QuickDownloadRunsTest::init()
{
    m_prefs = std::make_unique<platform::PrefsStore>();
    // The store is reached through one global pointer that does not own it; m_prefs keeps the
    // object alive and cleanup() clears the pointer.
    platform::PrefsStore::setInstance(m_prefs.get());
    m_secrets = std::make_unique<platform::FakeSecureStore>();
    m_run = std::make_unique<RunServices>();
    m_queue = &m_run->queue;
    m_notices = &m_run->notices;
    m_notifier = &m_run->notifier;
    m_root = &m_run->root;
    m_server = std::make_unique<ScriptedHttpServer>();
    // When this check fails in init(), Qt Test does not run the test function, so no test goes on
    // without a server.
    QVERIFY(m_server->listen());
    m_extractor = std::make_shared<OneResultExtractor>();
    // One test object serves all tests, so the reports of the previous one would otherwise still
    // be listed. Assigning keeps the address that is handed to the services.
    m_reporter = {};
}

void QuickDownloadRunsTest::cleanup()
{
    // The services go before the server, so the client side is gone before the side it talks to.
    m_run.reset();
    m_server.reset();
    platform::PrefsStore::setInstance(nullptr);
}

// Builds a page state, feeds it a link and waits until the given result is on show. The keys of
// the result decide the kind of run: mediaItems makes a post of several items, needsMux a
// two-stream download.
std::unique_ptr<QuickDownloadPageState> QuickDownloadRunsTest::analysed(const QVariantMap &result)
{
    m_extractor->result = result;
    QuickDownloadPageState::Services services{
        .videoSite = nullptr,
        .backend = &m_backend,
        .browser = nullptr,
        .reporter = &m_reporter,
        .makeExtractor = [this] { return m_extractor; },
        .enableFloatingButton = {},
        .storage = m_run->storage,
        .notifier = m_run->notifier,
        .launcher = testsupport::quietDesktop().launcher,
        .http = m_run->http,
        .clipboard = testsupport::quietDesktop().clipboard,
        .secrets = *m_secrets,
    };
    // Adds the parts that come from m_run. It has to come before the page state is built, because
    // the constructor is given the finished struct.
    m_run->fill(services);
    auto state = std::make_unique<QuickDownloadPageState>(services, quickdl::QuickDownloadPage{});
    state->initState();
    // The extractor ignores this address, so it only has to pass as a link worth analysing. The
    // address that is downloaded is the url in the result.
    state->field()->setText(u"https://vimeo.com/123456"_s);
    state->analysis()->process();
    // Both conditions are needed: a result on show does not by itself mean that the fetching has
    // ended. The wait keeps the event loop running, which the analysis needs to proceed.
    if (!QTest::qWaitFor([&] { return state->choice()->hasResult() && !state->analysis()->isFetching(); }, 5000))
        return nullptr;
    return state;
}

void QuickDownloadRunsTest::singleItemLandsInVideosAndCompletesItsTask()
{
    const QByteArray body = ScriptedHttpServer::makeBody(64 * 1024);
    m_server->serve("/clip.mp4", ScriptedResponse::ok(body, "video/mp4"));
    auto state = analysed({{u"url"_s, m_server->url("/clip.mp4").toString()}, {u"title"_s, u"My clip"_s}, {u"filename"_s, u"My clip.mp4"_s}});
    QVERIFY(state);
    // Attached before the start so that no signal is missed. The arguments are the saved path and
    // then the message.
    QSignalSpy completed(state.get(), &QuickDownloadPageState::downloadCompleted);
    state->startDownload();
    QVERIFY(state->runs()->isDownloading());
    // A spy's wait() counts only signals that arrive after it is called. That works here because
    // the run is still going when startDownload() returns, as the check above shows.
    QVERIFY(completed.wait(10000));
    QVERIFY(!state->runs()->isDownloading());
    QCOMPARE(state->runs()->downloadProgress(), 1.0);
    const QString path = completed.first().at(0).toString();
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(videosFolder()).absolutePath());
    // The body has 64 * 1024 = 65536 bytes, so a file that was cut short would show here.
    QCOMPARE(QFileInfo(path).size(), body.size());
    QCOMPARE(completed.first().at(1).toString(), u"Download completed! View in Downloads?"_s);
    const QList<downloads::DownloadTask> tasks = m_queue->tasks();
    QCOMPARE(tasks.size(), 1);
    QCOMPARE(tasks.first().status, DownloadStatus::Complete);
    // The queue must name the same file as the signal, since the page and the downloads list would
    // otherwise point to different places.
    QCOMPARE(tasks.first().savedPath.value_or(QString()), path);
    // Two separate things have to end: the service's count of running downloads and the visible
    // progress notice.
    QCOMPARE(m_notices->activeCount(), 0);
    QVERIFY(!m_notifier->visible.contains(downloads::BackgroundDownloadService::kProgressId));
}

void QuickDownloadRunsTest::twoDownloadsTitledAlikeKeepBothFiles()
{
    m_server->serve("/a.mp4", ScriptedResponse::ok(ScriptedHttpServer::makeBody(8 * 1024), "video/mp4"));
    m_server->serve("/b.mp4", ScriptedResponse::ok(ScriptedHttpServer::makeBody(9 * 1024), "video/mp4"));
    QStringList saved;
    for (const char *path : {"/a.mp4", "/b.mp4"}) {
        // Each pass builds a new page state while m_run stays the same, so the second name cannot
        // be told apart by anything the first page remembered.
        auto state = analysed({{u"url"_s, m_server->url(path).toString()}, {u"title"_s, u"title"_s}, {u"filename"_s, u"title.mp4"_s}});
        QVERIFY(state);
        QSignalSpy completed(state.get(), &QuickDownloadPageState::downloadCompleted);
        state->startDownload();
        QVERIFY(completed.wait(10000));
        QVERIFY(QFileInfo::exists(completed.first().at(0).toString()));
        saved << QFileInfo(completed.first().at(0).toString()).fileName();
    }
    // The second never replaces the first.
    QCOMPARE(saved.first(), u"title.mp4"_s);
    // Only a different name is required here; multiItemRunNamesAlikeTitlesApartAndSummarises()
    // pins down the exact form.
    QVERIFY(saved.last() != saved.first());
    QCOMPARE(QDir(videosFolder()).entryList(QDir::Files).size(), 2);
}

void QuickDownloadRunsTest::cancelEndsTheRunAndReleasesItsNotice()
{
    auto slow = ScriptedResponse::ok(ScriptedHttpServer::makeBody(1024 * 1024), "video/mp4");
    // One MiB in chunks of 1024 bytes makes 1024 chunks, and at 50 ms each that is about 51 s. The
    // transfer therefore cannot end by itself within the 10 s waits below.
    slow.chunkBytes = 1024;
    slow.chunkDelayMs = 50;
    // Without ranges the body can only be sent as a whole, so the pace set above cannot be beaten
    // by fetching pieces side by side.
    slow.rangesSupported = false;
    m_server->serve("/slow.mp4", slow);
    auto state = analysed({{u"url"_s, m_server->url("/slow.mp4").toString()}, {u"title"_s, u"Slow"_s}});
    QVERIFY(state);
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);
    QSignalSpy completed(state.get(), &QuickDownloadPageState::downloadCompleted);
    QSignalSpy maintenance(state.get(), &QuickDownloadPageState::maintenanceSheetRequested);
    state->startDownload();
    // Waits for a request and for some progress, so that the cancel meets a transfer in full flow
    // and not one that is still being prepared.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount("/slow.mp4") > 0 && state->runs()->downloadProgress() > 0, 10000);
    state->cancelDownload();
    // The page stops at once, while the task's status may follow later through the event loop;
    // that is why the status is polled below and this is not.
    QVERIFY(!state->runs()->isDownloading());
    QCOMPARE(toasts.last().at(0).toString(), u"Download cancelled"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_queue->tasks().value(0).status, DownloadStatus::Cancelled, 10000);
    QCOMPARE(m_notices->activeCount(), 0);
    QVERIFY(!m_notifier->visible.contains(downloads::BackgroundDownloadService::kProgressId));
    // A cancelled run counts neither as completed nor as failed, so it must not offer the finished
    // file or ask for the maintenance sheet.
    QCOMPARE(completed.size(), 0);
    QCOMPARE(maintenance.size(), 0);
    // The part that had already arrived must not be left among the user's videos.
    QVERIFY(QDir(videosFolder()).entryList(QDir::Files).isEmpty());
}

void QuickDownloadRunsTest::failedTransferMarksTheTaskAndAsksForMaintenance()
{
    m_server->serve("/gone.mp4", ScriptedResponse::withStatus(404, "missing"));
    // The query is there to be looked for later: the reported link must come without it.
    auto state = analysed({{u"url"_s, m_server->url("/gone.mp4?sig=secret").toString()}, {u"title"_s, u"Gone"_s}});
    QVERIFY(state);
    QSignalSpy maintenance(state.get(), &QuickDownloadPageState::maintenanceSheetRequested);
    // The transfer service's pauses between its tries pass in virtual time.
    platform::FakeClock clock;
    // The fake clock was created after the analysis, which ran in real time, and before this
    // start, so the pauses of the run are the ones it controls.
    state->startDownload();
    // Time moves only while the sheet has not been asked for: the banner's own 5 s are not passed.
    // Nor are the client's time-outs (15 s and more): the server's answer ends each try.
    const bool asked = QTest::qWaitFor([&] {
        // Asked before time is moved and again afterwards. Without the first check a further step
        // could run past the banner's time after the sheet has been requested.
        if (!maintenance.isEmpty())
            return true;
        // Jumps straight to the next timer when it is less than 15 s away: one due in 2000 ms is
        // reached in a single step. With a longer one, or a negative answer, time stands still and
        // the wait only lets the server's reply come in.
        if (const qint64 next = clock.msToNextTimer(); next >= 0 && next < 15000)
            clock.advance(next);
        return !maintenance.isEmpty();
    },
                                       10000);
    QVERIFY(asked);
    QVERIFY(!state->runs()->isDownloading());
    // Progress returns to zero after a failure and does not stay where the transfer stopped.
    QCOMPARE(state->runs()->downloadProgress(), 0.0);
    QCOMPARE(m_queue->tasks().value(0).status, DownloadStatus::Failed);
    // The queue reports the task's failure with the link it fetched, without its query.
    QCOMPARE(m_run->reporter.urls, QStringList{m_server->url("/gone.mp4").toString()});
    QVERIFY(state->notices()->bannerVisible());
    QCOMPARE(state->notices()->bannerHeading(), u"Download failed"_s);
    QCOMPARE(state->notices()->bannerType(), u"error"_s);
    QVERIFY(!state->notices()->bannerMessage().isEmpty());
    QCOMPARE(m_notices->activeCount(), 0);
    QVERIFY(!m_notifier->visible.contains(downloads::BackgroundDownloadService::kProgressId));
}

void QuickDownloadRunsTest::secondStartWhileRunningDoesNothing()
{
    auto slow = ScriptedResponse::ok(ScriptedHttpServer::makeBody(256 * 1024), "video/mp4");
    slow.chunkBytes = 4096;
    // 256 KiB in chunks of 4096 bytes makes 64 chunks, about 1.3 s at 20 ms each. That leaves the
    // first run active when the second start follows.
    slow.chunkDelayMs = 20;
    m_server->serve("/run.mp4", slow);
    auto state = analysed({{u"url"_s, m_server->url("/run.mp4").toString()}, {u"title"_s, u"Run"_s}});
    QVERIFY(state);
    QSignalSpy started(state.get(), &QuickDownloadPageState::downloadStarted);
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);
    QSignalSpy completed(state.get(), &QuickDownloadPageState::downloadCompleted);
    state->startDownload();
    // The first start may show messages of its own, so the second is measured against this count
    // and not against zero.
    const int toastsAfterFirst = int(toasts.size());
    state->startDownload();
    QCOMPARE(started.size(), 1);
    QCOMPARE(int(toasts.size()), toastsAfterFirst);
    QVERIFY(completed.wait(20000));
    // Checked after completion, so a second run that had merely been queued behind the first would
    // be found too.
    QCOMPARE(m_queue->tasks().size(), 1);
}

void QuickDownloadRunsTest::hlsPlaylistEndsAsAPlayableMp4()
{
    // The test makes its own stream and probes the result with ffmpeg, so it is skipped where the
    // program is not on the path.
    if (QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty())
        QSKIP("ffmpeg is not installed");
    const QString dir = m_root->filePath(u"hls"_s);
    QDir().mkpath(dir);
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(dir);
    // Makes 3 s of picture and tone. A key frame every 25 frames at 25 frames a second allows a
    // cut each second, so the playlist lists several short segments that the download has to join.
    ffmpeg.start(u"ffmpeg"_s, {u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                               u"testsrc=size=320x240:rate=25:duration=3"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                               u"sine=frequency=440:duration=3"_s, u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"ultrafast"_s,
                               u"-g"_s, u"25"_s, u"-c:a"_s, u"aac"_s, u"-f"_s, u"hls"_s, u"-hls_time"_s, u"1"_s,
                               u"-hls_playlist_type"_s, u"vod"_s, u"clip.m3u8"_s});
    QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    // Answers from the folder just filled. The folder name is captured by copy, because the
    // handler stays with the server after this function's variables are gone.
    m_server->setHandler([dir](const testsupport::RecordedRequest &request) -> std::optional<ScriptedResponse> {
        // The path without its query begins with a slash, so it can be appended directly to the
        // folder name.
        const QString path = QString::fromUtf8(request.path).section(u'?', 0, 0);
        QFile file(dir + path);
        // A path with two dots is turned away before any file is opened; an absent file gets the
        // same 404.
        if (path.contains(u".."_s) || !file.open(QIODevice::ReadOnly))
            return ScriptedResponse::withStatus(404);
        return ScriptedResponse::ok(file.readAll(), path.endsWith(u".m3u8"_s) ? "application/vnd.apple.mpegurl" : "video/mp2t");
    });
    auto state = analysed({{u"url"_s, m_server->url("/clip.m3u8").toString()}, {u"title"_s, u"Stream clip"_s}});
    QVERIFY(state);
    QSignalSpy completed(state.get(), &QuickDownloadPageState::downloadCompleted);
    state->startDownload();
    QVERIFY(completed.wait(120000));
    QCOMPARE(m_queue->tasks().value(0).status, DownloadStatus::Complete);
    const QStringList saved = QDir(videosFolder()).entryList(QDir::Files);
    // Comparing the whole list also shows that no segment or playlist is left beside the video.
    // The result had no filename, so the name comes from the title.
    QCOMPARE(saved, QStringList{u"Stream clip.mp4"_s});
    platform::FfmpegRunner runner;
    const auto probe = testsupport::awaitTask(runner.probe(QDir(videosFolder()).filePath(saved.first())));
    QVERIFY(probe.ok());
    // The source lasts 3 s. The limit leaves room for small differences at the cuts, yet a file
    // holding just the first one-second segment would fail.
    QVERIFY(probe.durationSeconds().value_or(0) > 2.0);
    QCOMPARE(m_notices->activeCount(), 0);
}

void QuickDownloadRunsTest::twoStreamPostIsSavedWithTheJoinedFilesExtension()
{
    // Lies in the run's temporary folder, away from the videos folder, so that the step from one
    // to the other can be seen.
    m_extractor->joinedPath = m_root->filePath(u"tmp/joined.mp4"_s);
    const QVariantMap chosen{{u"url"_s, m_server->url("/v.m4s").toString()}, {u"quality"_s, u"720p"_s}};
    // With needsMux set, the platform name is passed on as the site. Nothing is served under
    // /v.m4s, so the saved file can only be the one the extractor wrote.
    auto state = analysed({{u"url"_s, m_server->url("/v.m4s").toString()}, {u"title"_s, u"My clip"_s}, {u"filename"_s, u"My clip.webm"_s}, {u"platform"_s, u"reddit"_s}, {u"needsMux"_s, true}, {u"formats"_s, QVariantList{chosen}}});
    QVERIFY(state);
    QSignalSpy completed(state.get(), &QuickDownloadPageState::downloadCompleted);
    state->startDownload();
    QVERIFY(completed.wait(10000));
    QCOMPARE(m_extractor->askedSite, u"reddit"_s);
    QVERIFY(m_extractor->askedFormat.has_value());
    // The info proposed .webm but the joined file is an .mp4: the base name is kept and the
    // extension follows the real file.
    QCOMPARE(QFileInfo(completed.first().at(0).toString()).fileName(), u"My clip.mp4"_s);
    // The joined file must be gone from its first place, so it is not left behind as a second
    // copy.
    QVERIFY(!QFileInfo::exists(m_extractor->joinedPath));
    QCOMPARE(m_queue->tasks().value(0).status, DownloadStatus::Complete);
}

void QuickDownloadRunsTest::multiItemRunNamesAlikeTitlesApartAndSummarises()
{
    m_server->serve("/a.mp4", ScriptedResponse::ok(ScriptedHttpServer::makeBody(8 * 1024), "video/mp4"));
    m_server->serve("/b.mp4", ScriptedResponse::ok(ScriptedHttpServer::makeBody(9 * 1024), "video/mp4"));
    // Two items share a title and the one between them has an empty link, so a single run covers
    // both the naming and the counting of failures.
    const QVariantList items{QVariantMap{{u"url"_s, m_server->url("/a.mp4").toString()}, {u"title"_s, u"title"_s}},
                             QVariantMap{{u"url"_s, u""_s}, {u"title"_s, u"lost"_s}},
                             QVariantMap{{u"url"_s, m_server->url("/b.mp4").toString()}, {u"title"_s, u"title"_s}}};
    auto state = analysed({{u"url"_s, m_server->url("/a.mp4").toString()}, {u"title"_s, u"Post"_s}, {u"mediaItems"_s, items}});
    QVERIFY(state);
    QVERIFY(state->choice()->isMultiItem());
    QSignalSpy summary(state.get(), &QuickDownloadPageState::multiDownloadSummary);
    QStringList statuses;
    // The changed signal may come without a new status, so empty texts and repeats are dropped and
    // the list holds one entry per change of text.
    connect(state.get(), &QuickDownloadPageState::changed, this, [&] {
        if (!state->runs()->statusText().isEmpty() && (statuses.isEmpty() || statuses.last() != state->runs()->statusText()))
            statuses << state->runs()->statusText();
    });
    state->startDownload();
    QVERIFY(summary.wait(20000));
    QCOMPARE(summary.first().at(0).toString(), u"Saved: 2 · Failed: 1"_s);
    // Item 2 has no link and fails without being announced. Item 3 keeps its place in the post and
    // is not renumbered as the second download.
    QCOMPARE(statuses, (QStringList{u"Preparing…"_s, u"Item 1 of 3…"_s, u"Item 3 of 3…"_s}));
    QStringList files = QDir(videosFolder()).entryList(QDir::Files);
    // A folder's order is not fixed by name alone, so the list is sorted first. A space sorts
    // before a full stop, which puts "title (1).mp4" ahead of "title.mp4".
    files.sort();
    QCOMPARE(files, (QStringList{u"title (1).mp4"_s, u"title.mp4"_s}));
    // The item without a link adds no entry to the queue.
    QCOMPARE(m_queue->tasks().size(), 2);
    QCOMPARE(m_notices->activeCount(), 0);
    QVERIFY(!m_notifier->visible.contains(downloads::BackgroundDownloadService::kProgressId));
    QVERIFY(!state->runs()->isDownloading());
}

// A post's item has no task of its own in the queue: its failure goes to the failure reports from
// the run, without the link's query; the item that saved and the link that was empty send nothing.
// What the run says, item by item and at its end, is in the app's language.
void QuickDownloadRunsTest::failedItemOfAPostIsReported_data()
{
    // The tag is applied before the page state is built, and the two texts that follow are
    // compared as whole strings, numbers and signs included.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("summary");
    QTest::newRow("English") << u"en"_s << u"✓ Item 1/3 saved"_s << u"Saved: 1 · Failed: 2"_s;
    QTest::newRow("German") << u"de"_s << u"✓ Element 1/3 gespeichert"_s << u"Gespeichert: 1 · Fehlgeschlagen: 2"_s;
    QTest::newRow("Arabic") << u"ar"_s << u"✓ تم حفظ العنصر 1/3"_s << u"تم الحفظ: 1 · فشل: 2"_s;
}

void QuickDownloadRunsTest::failedItemOfAPostIsReported()
{
    QFETCH(QString, language);
    QFETCH(QString, saved);
    QFETCH(QString, summary);
    // The language is shared by the whole process. The guard puts English back even when a failed
    // check returns early; the other tests compare English texts.
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(u"en"_s); });
    i18n::AppLocaleSource::instance().setLocaleTag(language);
    m_server->serve("/a.mp4", ScriptedResponse::ok(ScriptedHttpServer::makeBody(8 * 1024), "video/mp4"));
    m_server->serve("/gone.mp4", ScriptedResponse::withStatus(404, "missing"));
    // One item saves, one has no link and one is answered with 404, which gives the summary of one
    // saved and two failed.
    const QVariantList items{QVariantMap{{u"url"_s, m_server->url("/a.mp4").toString()}, {u"title"_s, u"one"_s}},
                             QVariantMap{{u"url"_s, u""_s}, {u"title"_s, u"lost"_s}},
                             QVariantMap{{u"url"_s, m_server->url("/gone.mp4?sig=secret").toString()}, {u"title"_s, u"two"_s}}};
    auto state = analysed({{u"url"_s, m_server->url("/a.mp4").toString()}, {u"title"_s, u"Post"_s}, {u"mediaItems"_s, items}});
    QVERIFY(state);
    QSignalSpy summaries(state.get(), &QuickDownloadPageState::multiDownloadSummary);
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);
    state->startDownload();
    // No fake clock is used here, so these 20 s also have to cover any pauses the failing item
    // takes between its tries.
    QVERIFY(summaries.wait(20000));
    QCOMPARE(summaries.first().at(0).toString(), summary);
    QStringList shown;
    // The const view keeps the loop from detaching the spy's own list. The first argument of each
    // toast is its text.
    for (const QList<QVariant> &toast : std::as_const(toasts))
        shown << toast.at(0).toString();
    // On failure the message lists all toasts that were shown, which tells a wrong wording from a
    // missing toast.
    QVERIFY2(shown.contains(saved), qPrintable(shown.join(u" | "_s)));
    // Two items failed but one report is expected, since the empty link sends none. The query must
    // be missing from the link and, as checked below, from the error text.
    QCOMPARE(m_reporter.urls, QStringList{m_server->url("/gone.mp4").toString()});
    QCOMPARE(m_reporter.stages, QStringList{u"post_item"_s});
    QVERIFY(!m_reporter.errors.first().isEmpty());
    QVERIFY(!m_reporter.errors.first().contains(u"secret"_s));
}

void QuickDownloadRunsTest::audioModeOverImagesOnlyEndsWithItsNotice()
{
    const QVariantList items{QVariantMap{{u"url"_s, m_server->url("/a.jpg").toString()}, {u"type"_s, u"image"_s}},
                             QVariantMap{{u"url"_s, m_server->url("/b.jpg").toString()}, {u"type"_s, u"image"_s}}};
    auto state = analysed({{u"url"_s, m_server->url("/a.jpg").toString()}, {u"mediaItems"_s, items}});
    QVERIFY(state);
    // The screen's audio switch keeps one item selected even when all are images.
    state->choice()->selectAudioMode();
    // Attached after the switch to audio, so only what the run itself shows is recorded.
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);
    QSignalSpy maintenance(state.get(), &QuickDownloadPageState::maintenanceSheetRequested);
    state->startDownload();
    // The run may already be over when startDownload() returns, so its state is polled; waiting
    // for a signal could miss the end.
    QTRY_VERIFY_WITH_TIMEOUT(!state->runs()->isDownloading(), 10000);
    QCOMPARE(toasts.last().at(0).toString(), u"This post contains only images — no audio to extract"_s);
    QCOMPARE(maintenance.size(), 0);
    QCOMPARE(m_notices->activeCount(), 0);
    // Neither image is requested, so the run has to notice that there is no audio before it
    // transfers anything.
    QCOMPARE(m_server->requestCount("/a.jpg") + m_server->requestCount("/b.jpg"), 0);
}

QTEST_GUILESS_MAIN(QuickDownloadRunsTest)
#include "quickdownloadrunstest.moc"
