/*
 * Drives a real DownloadService against a scripted local HTTP server and checks the result map,
 * the saved bytes, the requests the server saw and what is left in the temporary folder. init()
 * builds a new stack for each test run: host names mapped to the local server, a fake clock for
 * the retry pauses and storage inside a temporary directory. A test scripts its answers first,
 * then either waits for the call through finish() or keeps it in a Running, so that it can step
 * the clock or cancel midway. cleanup() takes the stack down, users before what they use.
 */
#include "downloads/downloadservice.h"
#include "downloads/failures.h"
#include "downloads/storagefilesaver.h"

#include "audio/audioextractorservice.h"
#include "platform/clock.h"
#include "platform/ffmpegrunner.h"
#include "platform/httpclient.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "storage/storageservice.h"
#include "hostilenames.h"
#include "partialanswers.h"
#include "support/awaittask.h"
#include "support/heldreads.h"
#include "support/mediafixtures.h"
#include "support/scriptedhttpserver.h"
#include "support/refusingport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QRegularExpression>

#include <QThread>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace corvane;
using namespace corvane::downloads;
using corvane::testsupport::RecordedRequest;
using corvane::testsupport::ScriptedHttpServer;
using corvane::testsupport::ScriptedResponse;

// Lets a whole scripted answer be a column of a test table, as in onlyMediaIsSavedAsMedia() and
// imageServerFaults(). The macro has to stand at global scope, outside the anonymous namespace
// below.
Q_DECLARE_METATYPE(corvane::testsupport::ScriptedResponse)

namespace {
// Names under .test are reserved and have no public address, so a request to one of these hosts
// reaches the local server only through the mapping that init() makes.
const QString kApiHost = u"api.extract.test"_s;
const QString kRelayHost = u"relay.extract.test"_s;
const QString kMediaHost = u"media.test"_s;

// Runs a task alongside the test instead of blocking on it, and turns its outcome, a value or a
// thrown exception, into plain data that QTRY_VERIFY can poll. Tests use it when they must step
// the clock, cancel, or look at the server while the call is still under way, and when they expect
// the call to throw.
template <typename T>
struct Running {
    // The outcome of one task. Read value and failure only once done is true: a value means the
    // task returned, an empty value with a failure text means it threw.
    struct State {
        bool done = false;
        std::optional<T> value;
        QString failure;
    };
    // Must be declared before keeper: members are initialised in declaration order, and the
    // constructor passes state to run() while it initialises keeper. Swapped, run() would be
    // handed a pointer that does not exist yet.
    std::shared_ptr<State> state = std::make_shared<State>();
    QCoro::Task<void> keeper;

    // Static, with both arguments taken by value, so the coroutine frame owns the task and a share
    // of the state. It holds no pointer to the Running object and does not depend on where that
    // object lives.
    static QCoro::Task<void> run(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        try {
            state->value = co_await std::move(task);
        } catch (const LoginRequiredException &error) {
            // toString() carries the exception's name and platform, as in
            // "LoginRequiredException(instagram): login required", which the rows of
            // extractionAnswers_data() compare in full. The other two handlers keep just the
            // message.
            state->failure = error.toString();
        } catch (const ExtractionError &error) {
            state->failure = error.message();
        } catch (const std::exception &error) {
            state->failure = QString::fromUtf8(error.what());
        }
        // Set last, after the value or the failure is in place, so that a test which sees done()
        // can read the outcome straight away.
        state->done = true;
    }
    // A QCoro task starts when it is called, not when it is awaited, so the work is already under
    // way here and may even have finished by the time the constructor returns.
    explicit Running(QCoro::Task<T> &&task)
        : keeper(run(std::move(task), state))
    {
    }
    bool done() const { return state->done; }
};
} // namespace

// A row's count of ranged requests that stands for "parts were asked for, refused, and the whole
// came over one plain request".
constexpr int kRefusedParts = -1;

class DownloadServiceTest : public QObject {
    Q_OBJECT
private:
    // The members are declared in order of dependence: storage refers to paths and prefs, the
    // saver to storage, the service to the saver. Keep that order when adding one, since implicit
    // destruction runs backwards through it.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<platform::Paths> m_paths;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<storage::StorageService> m_storage;
    std::unique_ptr<StorageFileSaver> m_saver;
    // The runner the audio extractor is handed (the ffmpeg on PATH unless a test hands another).
    std::unique_ptr<platform::FfmpegRunner> m_ffmpeg;
    std::unique_ptr<DownloadService> m_service;

    QString media(const QString &path) const { return u"https://"_s + kMediaHost + path; }

    // For calls that should end without a retry pause: nothing in here advances the fake clock. A
    // test that expects pauses takes Running and passPause() instead.
    QVariantMap finish(QCoro::Task<QVariantMap> &&task)
    {
        return testsupport::awaitTask(std::move(task));
    }

    // Steps over one retry pause, and proves its length on the way: the next timer must be due in
    // exactly ms milliseconds. The wait for zero open connections makes sure the failed attempt is
    // over before time moves. Returns false if that state is not reached within ten real seconds,
    // so callers wrap it in QVERIFY.
    bool passPause(qint64 ms)
    {
        if (!QTest::qWaitFor([&] { return m_clock->msToNextTimer() == ms && m_server->openConnections() == 0; }, 10000))
            return false;
        m_clock->advance(ms);
        return true;
    }

private slots:
    // Sends the standard locations to Qt's test directories, so settings written by a run stay
    // apart from the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        m_clock = std::make_unique<platform::FakeClock>();
        m_server = std::make_unique<ScriptedHttpServer>();
        // Listening has to come before the mapping below, since the port is only known once the
        // server is bound.
        QVERIFY(m_server->listen());
        for (const QString &host : {kApiHost, kRelayHost, kMediaHost})
            platform::HttpClient::mapTestHost(host, m_server->port());
        // Makes the lookup of this one name fail on demand, without asking a real DNS server.
        // unreachableExtractionService() and relayOnlyAfterALookupFailure() build their links on
        // it.
        platform::HttpClient::failTestHostLookup(u"gone.test"_s);
        // ServiceHosts is one instance shared by the whole process, so both addresses are set
        // again before each test. That also undoes the change unreachableExtractionService()
        // makes.
        platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(DownloadService::kApiService), QUrl(u"https://"_s + kApiHost + u"/api"_s));
        platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(DownloadService::kRelayService), QUrl(u"https://"_s + kRelayHost));
        m_paths = std::make_unique<platform::Paths>(m_root->path());
        m_prefs = std::make_unique<platform::PrefsStore>();
        m_storage = std::make_unique<storage::StorageService>(*m_paths, *m_prefs);
        m_saver = std::make_unique<StorageFileSaver>(*m_storage);
        // The service gets a temporary folder of its own beneath the root, so a test can list it
        // and demand that it is empty once a download has ended, well or badly.
        QDir().mkpath(m_root->filePath(u"tmp"_s));
        m_service = std::make_unique<DownloadService>(DownloadService::Options{.saver = m_saver.get(), .tempDir = m_root->filePath(u"tmp"_s)});
        // The audio engine's extractor, as the composition root hands it in.
        m_ffmpeg = std::make_unique<platform::FfmpegRunner>();
        // The lambda looks up m_ffmpeg when an extraction runs, not when it is installed. That is
        // what lets cancelDuringTheExtractionSavesNothing() put another runner in place after
        // init() and have the service use it.
        m_service->setAudioExtractor([this](QString input, audio::AudioExtractorService::Progress progress, QString output,
                                            platform::CancelToken cancel) {
            return audio::AudioExtractorService::extractAudio(std::move(input), std::move(progress), std::move(output), *m_ffmpeg,
                                                              std::move(cancel));
        });
    }

    // The service goes first, because it holds the saver's address and a callback that uses
    // m_ffmpeg; the saver goes before the storage it refers to. The host map is cleared while the
    // server still exists, so no name is left pointing at a closed port. Paths and prefs stay
    // until the next init() replaces them, by which time the storage that refers to them is gone.
    void cleanup()
    {
        m_service.reset();
        m_ffmpeg.reset();
        m_saver.reset();
        m_storage.reset();
        platform::HttpClient::clearTestHostMap();
        m_server.reset();
        m_clock.reset();
        m_root.reset();
    }

    void extractionAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("endless"); // the body sent over and over, without end
        QTest::addColumn<QString>("failure");
        // The need to sign in is read from the code field here and from the details text in the
        // next row. Where the answer names no platform, as there, the exception says "unknown".
        QTest::addRow("login required") << 403 << QByteArray("{\"code\":\"LOGIN_REQUIRED\",\"platform\":\"instagram\"}") << false
                                        << u"LoginRequiredException(instagram): login required"_s;
        QTest::addRow("login in details") << 400 << QByteArray("{\"details\":\"needs login_required session\"}") << false
                                          << u"LoginRequiredException(unknown): needs login_required session"_s;
        // The status goes into the message, the body "oops" does not.
        QTest::addRow("server error") << 502 << QByteArray("oops") << false << u"Server error (502). Try later."_s;
        // A success without data is still a failure. The service's own message is passed on if
        // there is one; the next row, without it, falls back to a fixed text.
        QTest::addRow("no data, message") << 200 << QByteArray("{\"success\":true,\"message\":\"Private post\"}") << false << u"Private post"_s;
        QTest::addRow("no data") << 200 << QByteArray("{\"success\":true}") << false << u"Video URL not found"_s;
        QTest::addRow("not json") << 200 << QByteArray("<html>") << false << u"Invalid answer from the extraction service"_s;
        // An answer without end is read no further than the answer's cap.
        QTest::addRow("without end") << 200 << QByteArray("{\"success\":true,\"data\":{\"url\":\"https://cdn.test/v.mp4\",\"t\":\"") << true
                                     << u"Invalid answer from the extraction service"_s;
    }

    void extractionAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, endless);
        QFETCH(QString, failure);
        ScriptedResponse answer{.status = status, .headers = {}, .body = body};
        // Two to the power of 40 bytes is far more than could be read in a test. No Content-Length
        // is sent, so the client cannot turn the answer down by its announced size and has to stop
        // while reading.
        if (endless) {
            answer.repeatBodyTo = qint64(1) << 40;
            answer.sendContentLength = false;
        }
        m_server->serve("/api/download", answer);
        // The call is expected to throw, and Running keeps the exception's text for the comparison
        // with the row.
        Running<QVariantMap> running(m_service->fetchVideoUrl(u"https://site.test/p/1"_s, {}));
        QTRY_VERIFY(running.done());
        QVERIFY(!running.state->value);
        QCOMPARE(running.state->failure, failure);
    }

    void extractionRequestAndDescription()
    {
        m_server->serve("/api/download", ScriptedResponse::ok("{\"success\":true,\"data\":{\"url\":\"https://cdn.test/v.mp4\","
                                                              "            \"title\":\"My clip\",\"filename\":\"other.mp4\",\"thumbnail\":null,"
                                                              "            \"mediaItems\":[\"https://cdn.test/a.jpg\",\"https://cdn.test/b.jpg\",\"https://cdn.test/a.jpg\"]}}",
                                                              "application/json"));
        // The first call passes no cookies, and the request must then leave the key out altogether
        // rather than send an empty object.
        const QVariantMap plain = finish(m_service->fetchVideoUrl(u"https://site.test/p/1"_s, {}));
        QJsonObject sent = QJsonDocument::fromJson(m_server->requests("/api/download").last().body).object();
        QVERIFY(!sent.contains(u"cookies"_s));
        QCOMPARE(sent.value(u"audioOnly"_s), QJsonValue(false));
        QCOMPARE(sent.value(u"url"_s).toString(), u"https://site.test/p/1"_s);
        // The answer also holds the filename "other.mp4"; the title wins over it.
        QCOMPARE(plain.value(u"filename"_s).toString(), u"My clip"_s);
        const QVariantList items = plain.value(u"mediaItems"_s).toList();
        // Three entries arrive and a.jpg is among them twice, so two remain. Bare link strings are
        // turned into maps with a type and a quality, which the loop checks.
        QCOMPARE(items.size(), 2);
        for (const QVariant &item : items) {
            QCOMPARE(item.toMap().value(u"type"_s).toString(), u"image"_s);
            QCOMPARE(item.toMap().value(u"quality"_s).toString(), u"Original Quality"_s);
        }
        // The same path has now been requested twice, so last() below picks the body of this
        // second request. Its cookies are keyed by platform.
        finish(m_service->fetchVideoUrl(u"https://site.test/p/1"_s, {{u"instagram"_s, u"sessionid=1"_s}}));
        sent = QJsonDocument::fromJson(m_server->requests("/api/download").last().body).object();
        QCOMPARE(sent.value(u"cookies"_s).toObject().value(u"instagram"_s).toString(), u"sessionid=1"_s);
    }

    // The answer is read on the thread pool, as it is handed on; cancelled while it is read, the
    // operation hands back nothing but its cancel, and the next read is whole again.
    void extractionAnswerReadOffThreadAndDroppedOnCancel()
    {
        m_server->serve("/api/download", ScriptedResponse::ok("{\"success\":true,\"data\":{\"url\":\"https://cdn.test/v.mp4\","
                                                              "\"title\":\"My clip\",\"mediaItems\":[\"https://cdn.test/a.jpg\",\"https://cdn.test/a.jpg\"]}}",
                                                              "application/json"));
        QThread *const ui = QThread::currentThread();
        // Has to exist before the call starts, so that the first read of an answer is caught and
        // counted.
        testsupport::HeldReads held;
        platform::CancelToken cancel;
        Running<QVariantMap> cancelled(m_service->fetchVideoUrl(u"https://site.test/p/1"_s, {}, cancel));
        // Once a read has started, the network part is over and the operation is inside the
        // parsing step. Without this wait the cancel could hit the request itself and the test
        // would prove something else.
        QTRY_COMPARE(held.started(), 1);
        QVERIFY(held.thread() != ui);
        QVERIFY(!cancelled.done());
        // The order matters: the cancel arrives while the read is held, and only then may the read
        // go on. Released first, the read could finish and return a value before the cancel is
        // seen.
        cancel.cancel();
        held.release();
        QTRY_VERIFY(cancelled.done());
        QVERIFY(!cancelled.state->value);
        QCOMPARE(cancelled.state->failure, u"Request was cancelled."_s);

        Running<QVariantMap> whole(m_service->fetchVideoUrl(u"https://site.test/p/1"_s, {}));
        QTRY_VERIFY(whole.done());
        // The holder is still in scope and counts on from the first read. It was released above,
        // so this second read passes without being held.
        QCOMPARE(held.started(), 2);
        QVERIFY(held.thread() != ui);
        QVERIFY(whole.state->value);
        QCOMPARE(whole.state->value->value(u"filename"_s).toString(), u"My clip"_s);
        // Both entries were the same link, so one item is left.
        QCOMPARE(whole.state->value->value(u"mediaItems"_s).toList().size(), 1);
    }

    void unreachableExtractionService()
    {
        // Overrides the address from init(); the next init() sets it back.
        platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(DownloadService::kApiService), QUrl(u"https://gone.test/api"_s));
        Running<QVariantMap> running(m_service->fetchVideoUrl(u"https://site.test/p/1"_s, {}));
        QTRY_VERIFY(running.done());
        // Only the prefix is compared, because the rest of the text comes from the network layer.
        QVERIFY(running.state->failure.startsWith(u"Network error: "_s));
    }

    void videoInSixPartsIntoVideos()
    {
        // Three MiB is enough for the service to split the transfer. The bodies of a few thousand
        // bytes used elsewhere are not meant to test splitting.
        const QByteArray body = ScriptedHttpServer::makeBody(3 * 1024 * 1024);
        m_server->serve("/clip", ScriptedResponse::ok(body, "video/mp4"));
        // The callback owns what it captures, as the screens' callbacks do: it must be copied and
        // destroyed exactly as often as made, whatever path the transfer takes.
        auto fractions = std::make_shared<QList<double>>();
        const QVariantMap result = finish(m_service->downloadVideo(
            QVariantMap{{u"url"_s, media(u"/clip"_s)}, {u"filename"_s, u"clip.mp4"_s}, {u"headers"_s, QVariantMap{{u"Referer"_s, u"https://site.test/"_s}}}},
            false, [fractions](double f) { *fractions << f; }));
        QVERIFY2(result.value(u"success"_s).toBool(), qPrintable(result.value(u"message"_s).toString()));
        QCOMPARE(result.value(u"method"_s).toString(), u"direct_video"_s);
        const QString saved = result.value(u"filePath"_s).toString();
        QCOMPARE(QFileInfo(saved).absolutePath(), QFileInfo(m_paths->videosDir()).absoluteFilePath());
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Comparing all the bytes also shows that the parts were put together in the right order;
        // the size alone would not.
        QVERIFY(file.readAll() == body);
        int ranged = 0;
        // The Referer from the description must go out with each request for the link, the probe
        // included, and not just with the first one.
        for (const RecordedRequest &request : m_server->requests("/clip")) {
            QCOMPARE(request.header("Referer"), QByteArray("https://site.test/"));
            // The comparison adds 0 or 1. Checking the method keeps a HEAD probe out of the count.
            ranged += request.method == "GET" && request.hasHeader("Range");
        }
        QCOMPARE(ranged, 6);
        // Back to one owner: the test's own pointer. A higher count would mean that a copy of the
        // callback outlived the download, a lower one that a copy was destroyed twice.
        QCOMPARE(fractions.use_count(), 1);
        QCOMPARE(fractions->last(), 1.0);
        QCOMPARE(QDir(m_root->filePath(u"tmp"_s)).entryList(QDir::Files), QStringList());
    }

    void aPartIsNeverSavedAsTheWhole_data()
    {
        using testing::PartialAnswer;
        // The enum travels as a plain int and is cast back in the test, which spares it a metatype
        // declaration.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("saved");
        // The ranged requests the transfer made; kRefusedParts: parts were asked for (as many as were
        // under way when the first answer was refused) and the whole then came over one plain request.
        QTest::addColumn<int>("ranged");
        // A probe that itself answers with a part and gives no total rules out splitting, so no
        // ranged request follows, yet the file is saved. With the total known, as in the next row,
        // six parts are fetched as usual.
        QTest::addRow("probe answers a part") << int(PartialAnswer::ProbePart) << true << 0;
        QTest::addRow("probe answers a part with the whole's total") << int(PartialAnswer::ProbePartWithTotal) << true << 6;
        // The one row that must fail: with no complete answer to be had, the result is the
        // short-body message and an empty videos folder.
        QTest::addRow("every plain answer a part") << int(PartialAnswer::EveryPlainAnswerPart) << false << 0;
        QTest::addRow("parts of another total") << int(PartialAnswer::PartsOfAnotherTotal) << true << kRefusedParts;
        QTest::addRow("parts of an unknown total") << int(PartialAnswer::PartsOfUnknownTotal) << true << kRefusedParts;
    }

    void aPartIsNeverSavedAsTheWhole()
    {
        QFETCH(int, kind);
        QFETCH(bool, saved);
        QFETCH(int, ranged);
        const QByteArray body = ScriptedHttpServer::makeBody(6 * 1024 * 1024, 9);
        m_server->setHandler(testing::partialAnswers(body, testing::PartialAnswer(kind), "video/mp4"));
        Running<QVariantMap> running(m_service->downloadVideo(QVariantMap{{u"url"_s, media(u"/half"_s)}, {u"filename"_s, u"half.mp4"_s}}, false, {}));
        // The comma expression moves the fake clock on by 500 ms at each poll, so retry pauses
        // pass without the test having to know them. The extra parentheses keep the macro from
        // taking the comma as the end of its first argument.
        QTRY_VERIFY_WITH_TIMEOUT((m_clock->advance(500), running.done()), 30000);
        QVERIFY(running.state->value);
        const QVariantMap result = *running.state->value;
        QCOMPARE(result.value(u"success"_s).toBool(), saved);
        if (saved) {
            QFile file(result.value(u"filePath"_s).toString());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.size(), body.size());
            QVERIFY(file.readAll() == body);
        } else {
            // The message is that of a body that is too short, so a part in place of the whole is
            // reported the same way as a transfer that broke off.
            QCOMPARE(result.value(u"message"_s).toString(), corvane::downloads::Failures::shortBody());
            QVERIFY(QDir(m_paths->videosDir()).entryList(QDir::Files).isEmpty());
        }
        int asked = 0;
        int plain = 0;
        for (const RecordedRequest &request : m_server->requests("/half")) {
            // Ranged and plain GETs are counted apart, since the row decides which of the two may
            // occur. HEAD requests fall into neither count.
            asked += request.method == "GET" && request.hasHeader("Range");
            plain += request.method == "GET" && !request.hasHeader("Range");
        }
        if (ranged == kRefusedParts) {
            // How many parts are out when the first one is refused depends on timing, so anything
            // from one to six will do. What is fixed is the way out: exactly one plain request for
            // the whole.
            QVERIFY2(asked >= 1 && asked <= 6, qPrintable(QString::number(asked)));
            QCOMPARE(plain, 1);
        } else {
            QCOMPARE(asked, ranged);
        }
        QCOMPARE(QDir(m_root->filePath(u"tmp"_s)).entryList(QDir::Files), QStringList());
    }

    void onlyMediaIsSavedAsMedia_data()
    {
        QTest::addColumn<QString>("kind"); // "video", "audio" (the fast audio path) or "image"
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::addColumn<QString>("message");
        // The line break in front of the doctype means a check that looks only at the very first
        // byte would miss the page.
        const QByteArray page = "\r\n<!DOCTYPE html><html><head><title>Expired</title></head></html>";
        const QByteArray playlist = "#EXTM3U\n#EXTINF:10,\nseg1.ts\n";
        const QString notMedia = corvane::downloads::Failures::kNotMedia;
        QTest::addRow("video link answers a page") << u"video"_s << ScriptedResponse::ok(page, "text/html; charset=utf-8") << notMedia;
        // Here the server's type claims a video, so the refusal has to come from the bytes. The
        // image row and both audio rows make the same point.
        QTest::addRow("video link answers a page as video/mp4") << u"video"_s << ScriptedResponse::ok(page, "video/mp4") << notMedia;
        QTest::addRow("video link answers a playlist") << u"video"_s << ScriptedResponse::ok(playlist, "application/octet-stream") << notMedia;
        // An empty body without a Content-Length gives no hint in the head; that there is nothing
        // is only known after reading. The expected message is the one for "not media", not the
        // one for a short body.
        auto nothing = ScriptedResponse::ok(QByteArray(), "video/mp4");
        nothing.sendContentLength = false;
        QTest::addRow("video link answers nothing") << u"video"_s << nothing << notMedia;
        QTest::addRow("audio link answers a page") << u"audio"_s << ScriptedResponse::ok(page, "audio/mp4") << notMedia;
        QTest::addRow("audio link answers a playlist") << u"audio"_s << ScriptedResponse::ok(playlist, "audio/mpeg") << notMedia;
        QTest::addRow("image link answers a page as image/jpeg") << u"image"_s << ScriptedResponse::ok(page, "image/jpeg")
                                                                 << notMedia;
    }

    void onlyMediaIsSavedAsMedia()
    {
        QFETCH(QString, kind);
        QFETCH(ScriptedResponse, answer);
        QFETCH(QString, message);
        m_server->serve("/expired.html", answer);
        const QString link = media(u"/expired.html"_s);
        // Each road needs a different call: the image one takes the link itself, the fast audio
        // path is entered through audioFormats with the audio flag set, and the plain video one
        // through url. The link ends in .html, so it gives no media name and the title is the only
        // readable one.
        QCoro::Task<QVariantMap> task = kind == u"image"_s
                                            ? m_service->downloadImage(link, 0, {}, u"Clip page"_s)
                                        : kind == u"audio"_s
                                            ? m_service->downloadVideo(QVariantMap{{u"audioFormats"_s, QVariantList{QVariantMap{{u"url"_s, link}, {u"extension"_s, u"m4a"_s}}}},
                                                                                   {u"title"_s, u"Clip page"_s}},
                                                                       true, {})
                                            : m_service->downloadVideo(QVariantMap{{u"url"_s, link}, {u"title"_s, u"Clip page"_s}}, false, {});
        Running<QVariantMap> running(std::move(task));
        QTRY_VERIFY_WITH_TIMEOUT((m_clock->advance(500), running.done()), 30000);
        QVERIFY(running.state->value);
        QCOMPARE(running.state->value->value(u"success"_s).toBool(), false);
        QCOMPARE(running.state->value->value(u"message"_s).toString(), message);
        // entryList() is also empty for a folder that does not exist, so this holds whether or not
        // a refused download created one.
        for (const QString &dir : {m_paths->videosDir(), m_paths->audioDir(), m_paths->imagesDir()})
            QVERIFY2(QDir(dir).entryList(QDir::Files).isEmpty(), qPrintable(dir));
        QCOMPARE(QDir(m_root->filePath(u"tmp"_s)).entryList(QDir::Files), QStringList());
    }

    void directNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("disposition");
        QTest::addColumn<QString>("expected"); // the saved file's name
        // In UTF-8 the 90 characters take 270 bytes. 83 of them take 249, and with ".mp4" the name
        // is 253 bytes long; one more character would make it 256 and break the limit.
        const QString cjk = QString(90, QChar(0x6F22));
        // One title or name gives one saved name whichever road brings it: the base gives way to
        // keep the whole name within 255 bytes (83 of these three-byte characters and ".mp4").
        const QString cjkKept = QString(83, QChar(0x6F22)) + u".mp4"_s;
        QTest::addRow("long CJK title") << cjk << QByteArray() << cjkKept;
        QTest::addRow("long CJK name sent")
            << u"t"_s << "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(cjk + u".mp4"_s) << cjkKept;
        // 0xA3 is the pound sign in ISO-8859-1 but no valid UTF-8 by itself, so the charset named
        // in the header has to be honoured.
        QTest::addRow("iso-8859-1 name") << u"t"_s << QByteArray("attachment; filename*=ISO-8859-1''%A3%20rates.mp4")
                                         << u"£ rates.mp4"_s;
        // Shown with the override character in it, the tail "fdp.mp4" would read backwards and the
        // name would look like "invoice4pm.pdf". The character is dropped and the rest is kept as
        // it was sent.
        QTest::addRow("right-to-left override sent") << u"t"_s << QByteArray("attachment; filename*=UTF-8''invoice%E2%80%AEfdp.mp4")
                                                     << u"invoicefdp.mp4"_s;
        QTest::addRow("right-to-left override in the title") << u"invoice\u202Efdp"_s << QByteArray() << u"invoicefdp.mp4"_s;
        // Inside quotes the semicolon belongs to the name and does not start a new header
        // parameter. Splitting on it blindly would leave just "a".
        QTest::addRow("quoted name with a semicolon") << u"t"_s << QByteArray("inline; filename=\"a;b.mp4\"") << u"a;b.mp4"_s;
        // The same byte as above, now raw inside the quotes and with no charset given. The space
        // after it in the literal also ends the hex escape.
        QTest::addRow("raw iso-8859-1 bytes") << u"t"_s << QByteArray("attachment; filename=\"\xA3 rates.mp4\"")
                                              << u"£ rates.mp4"_s;
    }

    void directNames()
    {
        QFETCH(QString, title);
        QFETCH(QByteArray, disposition);
        QFETCH(QString, expected);
        // The literal is split because a hex escape takes in as many hex digits as follow, and the
        // "f" of "ftyp" is one. The length of 12, four bytes and eight letters, must be given
        // since the data begins with zero bytes, where a C string would end.
        auto answer = ScriptedResponse::ok(QByteArray("\0\0\0\x18"
                                                      "ftypmp42",
                                                      12)
                                               + QByteArray(4096, 'v'),
                                           "video/mp4");
        if (!disposition.isEmpty())
            answer.headers.append({QByteArray("Content-Disposition"), disposition});
        m_server->serve("/v1", answer);
        const QVariantMap result = finish(m_service->downloadVideo(QVariantMap{{u"url"_s, media(u"/v1"_s)}, {u"title"_s, title}}, false, {}));
        QVERIFY2(result.value(u"success"_s).toBool(), qPrintable(result.value(u"message"_s).toString()));
        // The name in the answer and the name on disk are checked separately, so that the two
        // cannot drift apart.
        QCOMPARE(result.value(u"fileName"_s).toString(), expected);
        QCOMPARE(QFileInfo(result.value(u"filePath"_s).toString()).fileName(), expected);
        QCOMPARE(QDir(m_root->filePath(u"tmp"_s)).entryList(QDir::Files), QStringList());
    }

    void relayOnlyAfterALookupFailure_data()
    {
        QTest::addColumn<bool>("lookupFails");
        QTest::addRow("lookup fails") << true;
        QTest::addRow("connection refused") << false;
    }

    void relayOnlyAfterALookupFailure()
    {
        QFETCH(bool, lookupFails);
        // Keeps a port on which connections are refused for as long as the object lives, so the
        // second row gets a refusal and not a time-out.
        const testsupport::RefusingPort refusing;
        const quint16 deadPort = refusing.port();
        QVERIFY(deadPort != 0);
        // Both links fail before any answer arrives, but in different ways: one at the name
        // lookup, the other at the connection to a numeric address, which needs no lookup.
        const QString link = lookupFails ? u"https://gone.test/v/clip.mp4"_s : u"http://127.0.0.1:%1/clip.mp4"_s.arg(deadPort);
        const QByteArray body = ScriptedHttpServer::makeBody(5000);
        m_server->serve("/proxy", ScriptedResponse::ok(body, "video/mp4"));
        Running<QVariantMap> running(m_service->downloadVideo(QVariantMap{{u"url"_s, link}, {u"filename"_s, u"clip.mp4"_s}}, false, {}));
        if (lookupFails) {
            // On a failed lookup a single wait of 400 ms comes before the relay is asked.
            QVERIFY(passPause(400));
            QTRY_VERIFY(running.done());
            QVERIFY2(running.state->value->value(u"success"_s).toBool(), qPrintable(running.state->value->value(u"message"_s).toString()));
            const RecordedRequest relayed = m_server->requests("/proxy").last();
            // The recorded path includes the query. The link is compared fully decoded, since it
            // has to be escaped to travel as a query value.
            const QUrlQuery query(QUrl(QString::fromLatin1(relayed.path)));
            QCOMPARE(query.queryItemValue(u"url"_s, QUrl::FullyDecoded), link);
            // The description names no platform, and this is the value the relay gets in that
            // case.
            QCOMPARE(query.queryItemValue(u"platform"_s), u"instagram"_s);
        } else {
            // A refused connection is retried after 2, 4 and 6 seconds, four attempts in all, and
            // then the download fails. The count of zero below shows that the relay was not tried
            // in between.
            for (qint64 ms : {2000, 4000, 6000})
                QVERIFY(passPause(ms));
            QTRY_VERIFY(running.done());
            QVERIFY(!running.state->value->value(u"success"_s).toBool());
            QCOMPARE(m_server->requestCount("/proxy"), 0);
        }
    }

    void audioModeExtractsFromTheVideo()
    {
        const QString source = m_root->filePath(u"source.mp4"_s);
        // Makes a real two-second clip with a test picture and a 440 Hz tone. The extractor runs
        // the real ffmpeg here, so the generated filler bodies of other tests would not do.
        QVERIFY(testsupport::runFfmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=320x240:rate=25"_s, u"-f"_s, u"lavfi"_s,
                                        u"-i"_s, u"sine=frequency=440"_s, u"-t"_s, u"2"_s, u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"aac"_s,
                                        u"-shortest"_s, source}));
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_server->serve("/clip", ScriptedResponse::ok(file.readAll(), "video/mp4"));
        const QVariantMap result = finish(m_service->downloadVideo(QVariantMap{{u"url"_s, media(u"/clip"_s)}, {u"filename"_s, u"clip.mp4"_s}}, true, {}));
        QVERIFY2(result.value(u"success"_s).toBool(), qPrintable(result.value(u"message"_s).toString()));
        // The method tells the two audio roads apart: "extraction" for audio taken out of a video,
        // "direct_audio" for the fast path.
        QCOMPARE(result.value(u"method"_s).toString(), u"extraction"_s);
        const QString saved = result.value(u"filePath"_s).toString();
        QVERIFY(saved.endsWith(u".m4a"_s));
        // The name alone proves little, so the saved file is probed: it must hold one stream, and
        // that stream must be audio. A renamed copy of the clip would show two.
        const auto probe = testsupport::awaitTask(m_ffmpeg->probe(saved));
        const QJsonArray streams = probe.json.value(u"streams"_s).toArray();
        QCOMPARE(streams.size(), 1);
        QCOMPARE(streams.first().toObject().value(u"codec_type"_s).toString(), u"audio"_s);
        QCOMPARE(QDir(m_root->filePath(u"tmp"_s)).entryList(QDir::Files), QStringList());
    }

    // A cancel while the audio is taken out of the video stops ffmpeg; neither the video nor any
    // part of the audio is saved or left in the temporary folder.
    void cancelDuringTheExtractionSavesNothing()
    {
        const QString source = m_root->filePath(u"source.mp4"_s);
        QVERIFY(testsupport::runFfmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=320x240:rate=25"_s, u"-f"_s, u"lavfi"_s,
                                        u"-i"_s, u"sine=frequency=440"_s, u"-t"_s, u"2"_s, u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"aac"_s,
                                        u"-shortest"_s, source}));
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_server->serve("/clip", ScriptedResponse::ok(file.readAll(), "video/mp4"));
        // The server keeps the bytes in memory, so the source file can be removed before the
        // download begins.
        file.close();
        QFile::remove(source);
        testsupport::StuckFfmpeg stuck;
        QVERIFY(stuck.isValid());
        // Replaces the runner from init(). The extractor callback reads the pointer when it is
        // called, so the download started below gets the stuck program.
        m_ffmpeg = std::make_unique<platform::FfmpegRunner>(platform::FfmpegPrograms{.ffmpeg = stuck.program()});
        Running<QVariantMap> running(
            m_service->downloadVideo(QVariantMap{{u"url"_s, media(u"/clip"_s)}, {u"filename"_s, u"clip.mp4"_s}}, true, {}));
        // A process path appears once the stuck program is running, which puts the cancel inside
        // the extraction and not in the transfer before it.
        QTRY_VERIFY_WITH_TIMEOUT(!stuck.processPath().isEmpty(), 30000);
        // Taken while the process is running, so its disappearance can be checked after the
        // cancel.
        const QString proc = stuck.processPath();
        QVERIFY(!running.done());
        m_service->cancelDownload();
        QTRY_VERIFY_WITH_TIMEOUT(running.done(), 20000);
        // A cancelled download returns a normal result map with its cancelled flag set; it does
        // not throw. fetchVideoUrl() differs, since it throws when it is cancelled.
        QVERIFY(running.state->value);
        QCOMPARE(running.state->value->value(u"cancelled"_s).toBool(), true);
        QVERIFY(!running.state->value->value(u"success"_s).toBool());
        // The process may end slightly after the download has returned, so this is polled rather
        // than checked once.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(proc), 20000);
        QCOMPARE(QDir(m_root->filePath(u"tmp"_s)).entryList(QDir::Files), QStringList());
        for (const auto type : {storage::MediaType::Audio, storage::MediaType::Video})
            QCOMPARE(QDir(m_storage->folderFor(type)).entryList(QDir::Files), QStringList());
    }

    // Without an extractor an audio-only download of a video fails and leaves no file behind.
    void audioModeWithoutAnExtractorFails()
    {
        // An empty function counts as no extractor. The video is still served properly, so the
        // failure can only come from the missing step.
        m_service->setAudioExtractor({});
        m_server->serve("/clip", ScriptedResponse::ok(ScriptedHttpServer::makeBody(4096), "video/mp4"));
        const QVariantMap result = finish(m_service->downloadVideo(QVariantMap{{u"url"_s, media(u"/clip"_s)}, {u"filename"_s, u"clip.mp4"_s}}, true, {}));
        QVERIFY(!result.value(u"success"_s).toBool());
        // A failure and a cancel both leave success false. Callers tell them apart by this flag,
        // so it has to stay unset here.
        QVERIFY(!result.value(u"cancelled"_s).toBool());
        QCOMPARE(result.value(u"message"_s).toString(), corvane::downloads::Failures::kGeneric);
        QCOMPARE(QDir(m_root->filePath(u"tmp"_s)).entryList(QDir::Files), QStringList());
        for (const auto type : {storage::MediaType::Audio, storage::MediaType::Video})
            QCOMPARE(QDir(m_storage->folderFor(type)).entryList(QDir::Files), QStringList());
    }

    void cancelInTheParallelPhase()
    {
        // At 64 KiB every 50 ms the 4 MiB body comes in 64 pieces and needs about 3.2 seconds over
        // one connection. A sixth of it takes about half a second, which leaves time to cancel
        // while the parts are running.
        auto slow = ScriptedResponse::ok(ScriptedHttpServer::makeBody(4 * 1024 * 1024), "video/mp4");
        slow.chunkBytes = 64 * 1024;
        slow.chunkDelayMs = 50;
        m_server->serve("/slow", slow);
        Running<QVariantMap> running(m_service->downloadVideo(QVariantMap{{u"url"_s, media(u"/slow"_s)}, {u"filename"_s, u"slow.mp4"_s}}, false, {}));
        // If one of the three requests is the probe, at least two are parts, so the transfer is
        // split by now.
        QTRY_VERIFY(m_server->requests("/slow").size() >= 3);
        m_service->cancelDownload();
        QTRY_VERIFY(running.done());
        QCOMPARE(running.state->value->value(u"message"_s).toString(), corvane::downloads::Failures::ofCatalog(u"quick_download"_s, u"toast_download_cancelled"_s));
        QCOMPARE(running.state->value->value(u"cancelled"_s).toBool(), true);
        // A plain GET would mean that the cancelled parts were taken for refused ones and the
        // download had started over on one connection.
        for (const RecordedRequest &request : m_server->requests("/slow"))
            QVERIFY(request.method == "HEAD" || request.hasHeader("Range"));
        QCOMPARE(QDir(m_root->filePath(u"tmp"_s)).entryList(QDir::Files), QStringList());
    }

    void mediaTypeFromTheFirstBytes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("type");
        // The letters of "ftyp" are written as escapes so that the first of them is not swallowed
        // by the one before. The length of 24, eight bytes and sixteen characters, is given
        // because of the leading zeros.
        QTest::addRow("mp4 box") << QByteArray("\x00\x00\x00\x18\x66\x74\x79\x70mp42rest-of-file", 24) << u"video"_s;
        QTest::addRow("png") << QByteArray("\x89PNG\r\n\x1a\n0000") << u"image"_s;
        // Shorter than the signatures in the rows above: the detection has to say "no type" and
        // must not read past the end.
        QTest::addRow("three bytes") << QByteArray("abc") << QString();
        QTest::addRow("text") << QByteArray("hello world, this is text") << QString();
    }

    void mediaTypeFromTheFirstBytes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, type);
        // The HEAD fails; the body answers without honouring the range.
        m_server->setHandler([body](const RecordedRequest &request) -> std::optional<ScriptedResponse> {
            if (request.method == "HEAD")
                return ScriptedResponse::withStatus(405);
            ScriptedResponse answer = ScriptedResponse::ok(body, "application/octet-stream");
            answer.rangesSupported = false;
            return answer;
        });
        const auto detected = testsupport::awaitTask(m_service->detectMediaType(media(u"/thing"_s)));
        // An absent type is folded into an empty string, so the last two rows can state it in the
        // same column as the others.
        QCOMPARE(detected.value_or(QString()), type);
    }

    void nameRules()
    {
        // For audio only, a video extension is replaced by m4a, and the query takes no part in the
        // name. An extension that is audio already, such as wav in the next check, stays.
        QCOMPARE(DownloadService::extractOriginalFilename(u"https://x.test/media/clip.webm?x=1"_s, true, std::nullopt), u"clip.m4a"_s);
        QCOMPARE(DownloadService::extractOriginalFilename(u"https://x.test/a/tune.wav"_s, true, std::nullopt), u"tune.wav"_s);
        QCOMPARE(DownloadService::extractOriginalFilename(u"https://x.test/a/clip"_s, false, std::nullopt), u"clip.mp4"_s);
        // "download" is too general a word to count as a name, so the page's title is used, with
        // its double space made single.
        QCOMPARE(DownloadService::extractOriginalFilename(u"https://x.test/a/download"_s, false, u"Two  words"_s), u"Two words.mp4"_s);
        // Nothing is left of this title once the forbidden characters are gone, so a fixed word
        // takes its place.
        QCOMPARE(DownloadService::extractOriginalFilename(u"https://x.test/a/download"_s, true, u"<>:"_s), u"audio.m4a"_s);
        // The link ends in a slash and there is no title, so the name is generated; only its
        // beginning can be checked.
        QVERIFY(DownloadService::extractOriginalFilename(u"https://x.test/a/"_s, false, std::nullopt).startsWith(u"video_"_s));
        const QVariantList formats{QVariantMap{{u"extension"_s, u"opus"_s}, {u"url"_s, u"o"_s}}, QVariantMap{{u"extension"_s, u"aac"_s}, {u"url"_s, u"a"_s}}};
        // The order of preference decides, not the order in the list: aac stands second and is
        // still taken before opus.
        QCOMPARE(DownloadService::selectOptimalAudioFormat(formats)->value(u"url"_s).toString(), u"a"_s);
    }

    // The fast audio path: the preferred format, six parts where the server allows, else one
    // connection; the name is the title and the backend's extension as one plain file name, cleaned
    // as the storage cleans every name.
    void fastAudioPath_data()
    {
        QTest::addColumn<QVariantList>("formats");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("ranges");
        QTest::addColumn<QString>("name"); // a pattern
        // The preferred format stands second and its extension is in capitals, so this row fails
        // if the choice goes by position or minds the case.
        QTest::addRow("m4a before opus, six parts")
            << QVariantList{QVariantMap{{u"extension"_s, u"opus"_s}, {u"url"_s, media(u"/o"_s)}},
                            QVariantMap{{u"extension"_s, u"M4A"_s}, {u"url"_s, media(u"/a"_s)}}}
            << u"My tune"_s << true << u"My tune\\.m4a"_s;
        // Neither flac nor wav is preferred, so the first entry is taken. With no title the name
        // is "audio_" and eight hex digits.
        QTest::addRow("first of none preferred, one connection")
            << QVariantList{QVariantMap{{u"extension"_s, u"flac"_s}, {u"url"_s, media(u"/a"_s)}},
                            QVariantMap{{u"extension"_s, u"wav"_s}, {u"url"_s, media(u"/o"_s)}}}
            << QString() << false << u"audio_[0-9a-f]{8}\\.m4a"_s; // the server's audio/mp4 over the format's word
        // Both parts of the name try to climb out of the folder. The title "../../up" comes down
        // to "up" and the extension "../../m4a" to "m4a".
        QTest::addRow("hostile title and extension")
            << QVariantList{QVariantMap{{u"extension"_s, u"../../m4a"_s}, {u"url"_s, media(u"/a"_s)}}}
            << u"../../up"_s << false << u"up\\.m4a"_s;
    }

    void fastAudioPath()
    {
        QFETCH(QVariantList, formats);
        QFETCH(QString, title);
        QFETCH(bool, ranges);
        QFETCH(QString, name);
        const QByteArray body = ScriptedHttpServer::makeBody(3 * 1024 * 1024);
        auto answer = ScriptedResponse::ok(body, "audio/mp4");
        answer.rangesSupported = ranges;
        m_server->serve("/a", answer);
        // The wrong choice answers with an error, so picking it would fail the download at once.
        // The check for zero requests further down makes the same demand directly.
        m_server->serve("/o", ScriptedResponse::withStatus(500));
        // The description also has a video link, and it points at the wrong path on purpose: where
        // audio formats are given, it must not be touched.
        QVariantMap description{{u"url"_s, media(u"/o"_s)}, {u"audioFormats"_s, formats}};
        if (!title.isEmpty())
            description.insert(u"title"_s, title);
        auto fractions = std::make_shared<QList<double>>();
        const QVariantMap result = finish(m_service->downloadVideo(description, true, [fractions](double f) { *fractions << f; }));
        QVERIFY2(result.value(u"success"_s).toBool(), qPrintable(result.value(u"message"_s).toString()));
        QCOMPARE(result.value(u"method"_s).toString(), u"direct_audio"_s);
        const QString given = result.value(u"fileName"_s).toString();
        // The anchors make the pattern cover the whole name. Without them a name with something
        // extra before or after would still match.
        QVERIFY2(QRegularExpression(u"\\A"_s + name + u"\\z"_s).match(given).hasMatch(), qPrintable(given));
        const QString saved = result.value(u"filePath"_s).toString();
        QCOMPARE(QFileInfo(saved).absolutePath(), QFileInfo(m_paths->audioDir()).absoluteFilePath());
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == body);
        QCOMPARE(m_server->requestCount("/o"), 0);
        int ranged = 0, whole = 0;
        for (const RecordedRequest &request : m_server->requests("/a")) {
            ranged += request.method == "GET" && request.hasHeader("Range");
            whole += request.method == "GET" && !request.hasHeader("Range");
        }
        // With ranges allowed there are six parts and no plain request, without them one plain
        // request and no part. Checking both rules out a mixture, such as a plain fetch after six
        // parts that had succeeded.
        QCOMPARE(ranged, ranges ? 6 : 0);
        QCOMPARE(whole, ranges ? 0 : 1);
        QCOMPARE(fractions->last(), 1.0);
        QCOMPARE(QDir(m_root->filePath(u"tmp"_s)).entryList(QDir::Files), QStringList());
        // Nothing landed beside the product's folders.
        QCOMPARE(QDir(m_root->path()).entryList(QDir::Files), QStringList());
    }

    // Four single attempts 2, 4 and 6 s apart, then the server's status; a cancel during a pause
    // ends the download without another request. A failure that would come again (a refusal of the
    // address, an unusable address) ends it at the first; a server that is busy or timed out is
    // asked again.
    void fastAudioPathFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("path");      // empty: an address that is not http(s)
        QTest::addColumn<int>("cancelInPause"); // 0: never
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("attempts");
        QTest::addRow("four attempts") << 503 << u"/a"_s << 0 << corvane::downloads::Failures::serverError() << 4;
        // The first pause is sat out and the second is cut short, so two requests have gone out
        // and the third is never sent.
        QTest::addRow("cancel in the second pause") << 503 << u"/a"_s << 2 << corvane::downloads::Failures::ofCatalog(u"quick_download"_s, u"toast_download_cancelled"_s) << 2;
        QTest::addRow("not found: once") << 404 << u"/a"_s << 0 << corvane::downloads::Failures::kNotFound << 1;
        QTest::addRow("forbidden: once") << 403 << u"/a"_s << 0 << corvane::downloads::Failures::kNotAvailable << 1;
        QTest::addRow("request time-out: four") << 408 << u"/a"_s << 0 << corvane::downloads::Failures::kGeneric << 4;
        QTest::addRow("too many requests: four") << 429 << u"/a"_s << 0 << corvane::downloads::Failures::kTooManyRequests << 4;
        // The status has no effect in this row: the address "/a.m4a" is turned down before a
        // request is made, hence zero attempts.
        QTest::addRow("a relative address: once") << 200 << QString() << 0 << corvane::downloads::Failures::kGeneric << 0;
    }

    void fastAudioPathFailures()
    {
        QFETCH(int, status);
        QFETCH(QString, path);
        QFETCH(int, cancelInPause);
        QFETCH(QString, message);
        QFETCH(int, attempts);
        m_server->serve("/a", ScriptedResponse::withStatus(status, "busy"));
        // An empty path in the row selects the relative address; any other path becomes a full
        // link on the media host.
        const QString address = path.isEmpty() ? u"/a.m4a"_s : media(path);
        const QVariantList formats{QVariantMap{{u"extension"_s, u"m4a"_s}, {u"url"_s, address}}};
        Running<QVariantMap> running(m_service->downloadVideo(QVariantMap{{u"audioFormats"_s, formats}, {u"title"_s, u"t"_s}}, true, {}));
        int pause = 0;
        for (qint64 ms : {2000, 4000, 6000}) {
            // Ends the loop when no pause is left to pass. With four attempts the three pauses of
            // 2, 4 and 6 seconds are stepped through; with one attempt, or with none, which max()
            // raises to one, the loop stops before the first.
            if (pause + 1 >= std::max(attempts, 1) && cancelInPause == 0)
                break;
            ++pause;
            if (pause == cancelInPause) {
                // Waits until the pause has begun but does not advance the clock, so the cancel
                // falls inside the pause.
                QTRY_VERIFY(m_clock->msToNextTimer() == ms);
                m_service->cancelDownload();
                break;
            }
            QVERIFY(passPause(ms));
        }
        QTRY_VERIFY(running.done());
        QVERIFY(running.state->value);
        QCOMPARE(running.state->value->value(u"message"_s).toString(), message);
        QCOMPARE(running.state->value->value(u"cancelled"_s).toBool(), cancelInPause != 0);
        int gets = 0;
        for (const RecordedRequest &request : m_server->requests("/a"))
            gets += request.method == "GET";
        // Probes are left out of this count, so the number is that of real attempts at the body.
        QCOMPARE(gets, attempts);
        QCOMPARE(QDir(m_root->filePath(u"tmp"_s)).entryList(QDir::Files), QStringList());
        // A failed download may leave the audio folder uncreated or empty; both are accepted.
        QVERIFY(!QFileInfo::exists(m_paths->audioDir()) || QDir(m_paths->audioDir()).isEmpty());
    }

    // An answer cut off before its length is a failed attempt: the next one fetches it whole.
    void cutOffAudioIsFetchedAgain()
    {
        const QByteArray body = ScriptedHttpServer::makeBody(300000);
        // The head promises the whole body; a third of it comes and the connection closes.
        auto cut = ScriptedResponse::ok(body.left(100000), "audio/mp4");
        // Ranges are off so that the transfer uses one connection and the cut hits the whole body,
        // not one of six parts.
        cut.rangesSupported = false;
        // The server's own header would give the true length of 100000. It is switched off so that
        // the header added by hand, with 300000, is the only one.
        cut.sendContentLength = false;
        cut.headers.append({"Content-Length", QByteArray::number(body.size())});
        auto whole = ScriptedResponse::ok(body, "audio/mp4");
        whole.rangesSupported = false;
        // The lambda counts GETs in its own captured variable, which is why it has to be mutable.
        // The probe gets the good answer and is not counted, so the first real attempt is the one
        // that is cut off.
        m_server->setHandler([cut, whole, gets = 0](const RecordedRequest &request) mutable -> std::optional<ScriptedResponse> {
            if (request.method == "HEAD")
                return whole;
            return ++gets == 1 ? cut : whole;
        });
        const QVariantList formats{QVariantMap{{u"extension"_s, u"m4a"_s}, {u"url"_s, media(u"/a"_s)}}};
        Running<QVariantMap> running(m_service->downloadVideo(QVariantMap{{u"audioFormats"_s, formats}, {u"title"_s, u"t"_s}}, true, {}));
        // One failed attempt means one pause of 2 seconds; the second attempt then succeeds.
        QVERIFY(passPause(2000));
        QTRY_VERIFY(running.done());
        QVERIFY2(running.state->value->value(u"success"_s).toBool(), qPrintable(running.state->value->value(u"message"_s).toString()));
        QFile file(running.state->value->value(u"filePath"_s).toString());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == body);
    }

    // Both roads over one connection (a video, the fast audio path) judge an answer alike: a 404
    // fails at once; a body cut off mid-way (the request's own error) and a part sent in place of
    // the whole fail each of the four attempts; the whole body is saved.
    void oneConnectionAnswers_data()
    {
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QString>("answer");  // "not found", "cut off", "part" or "whole"
        QTest::addColumn<QString>("message"); // empty: saved
        QTest::addColumn<int>("gets");
        // Both roads get the same four rows, with the road in the row's name, so a difference
        // between them shows up as one failing row.
        for (const bool audio : {false, true}) {
            const char *road = audio ? "fast audio path" : "video";
            QTest::addRow("%s: not found", road) << audio << u"not found"_s << corvane::downloads::Failures::kNotFound << 1;
            QTest::addRow("%s: cut off on every attempt", road) << audio << u"cut off"_s << corvane::downloads::Failures::shortBody() << 4;
            QTest::addRow("%s: a part in place of the whole on every attempt", road)
                << audio << u"part"_s << corvane::downloads::Failures::shortBody() << 4;
            QTest::addRow("%s: whole body", road) << audio << u"whole"_s << QString() << 1;
        }
    }

    void oneConnectionAnswers()
    {
        QFETCH(bool, audio);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        QFETCH(int, gets);
        const QByteArray type = audio ? "audio/mp4" : "video/mp4";
        const QByteArray body = ScriptedHttpServer::makeBody(300000);
        auto whole = ScriptedResponse::ok(body, type);
        whole.rangesSupported = false;
        // The head promises the whole body; a third of it comes and the connection closes.
        auto cut = ScriptedResponse::ok(body.left(100000), type);
        // Without ranges in the probe's answer neither road splits, which is what brings both to
        // the one-connection code.
        cut.rangesSupported = false;
        cut.sendContentLength = false;
        cut.headers.append({"Content-Length", QByteArray::number(body.size())});
        // A part of the whole where the whole was asked for, saying so in its range.
        auto part = ScriptedResponse::ok(body.left(150000), type);
        // The server must not work out ranges by itself here: the status and the range header are
        // written by hand, to answer a plain request with a part.
        part.rangesSupported = false;
        part.status = 206;
        // The range covers 0 to 149999, which are the 150000 bytes sent, and names the full
        // 300000. The body is complete by its own length, so only the status and this header give
        // it away.
        part.headers.append({"Content-Range", "bytes 0-149999/" + QByteArray::number(body.size())});
        const ScriptedResponse get = answer == u"not found"_s ? ScriptedResponse::withStatus(404, "gone")
                                     : answer == u"cut off"_s ? cut
                                     : answer == u"part"_s    ? part
                                                              : whole;
        // The probe always gets the good answer, so the row's fault first shows when the body is
        // fetched.
        m_server->setHandler([whole, get](const RecordedRequest &request) -> std::optional<ScriptedResponse> {
            return request.method == "HEAD" ? whole : get;
        });
        const QString link = media(u"/clip"_s);
        const QVariantMap description = audio
                                            ? QVariantMap{{u"audioFormats"_s, QVariantList{QVariantMap{{u"url"_s, link}, {u"extension"_s, u"m4a"_s}}}},
                                                          {u"title"_s, u"clip"_s}}
                                            : QVariantMap{{u"url"_s, link}, {u"filename"_s, u"clip.mp4"_s}};
        Running<QVariantMap> running(m_service->downloadVideo(description, audio, {}));
        // Four GETs give pauses of 2000, 4000 and 6000 ms; a single GET gives none, and the loop
        // does not run.
        for (int pause = 1; pause < gets; ++pause)
            QVERIFY(passPause(pause * 2000));
        QTRY_VERIFY(running.done());
        QVERIFY(running.state->value);
        const QVariantMap result = *running.state->value;
        QCOMPARE(result.value(u"message"_s).toString(), message);
        // An empty message stands for success in the rows, so one column sets both expectations.
        QCOMPARE(result.value(u"success"_s).toBool(), message.isEmpty());
        if (message.isEmpty()) {
            QFile file(result.value(u"filePath"_s).toString());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll() == body);
        } else {
            for (const QString &dir : {m_paths->videosDir(), m_paths->audioDir()})
                QVERIFY2(!QFileInfo::exists(dir) || QDir(dir).isEmpty(), qPrintable(dir));
        }
        int plain = 0;
        for (const RecordedRequest &request : m_server->requests("/clip"))
            plain += request.method == "GET" && !request.hasHeader("Range");
        // The count shows whether a failure was retried: one request for a 404 and four for a
        // broken body.
        QCOMPARE(plain, gets);
        QCOMPARE(QDir(m_root->filePath(u"tmp"_s)).entryList(QDir::Files), QStringList());
    }

    // An image is saved under the title and its number, or a time-stamped name, with the link's
    // own image extension; the name is always one plain file name in the images folder.
    void directExtensionFollowsTheBytes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("head"); // the file's first bytes
        QTest::addColumn<bool>("audioOnly");
        QTest::addColumn<QString>("expected");
        // An ID3 tag header, which marks the file as an MP3. It holds zero bytes, so the length of
        // 10 has to be given.
        const QByteArray id3("ID3\x04\0\0\0\0\0\0", 10);
        const QByteArray mp4("\0\0\0\x18"
                             "ftypmp42",
                             12);
        QTest::addRow("an mp3, typed as one") << u"/m/tone.mp3"_s << QByteArray("audio/mpeg") << id3 << false << u"tone.mp3"_s;
        QTest::addRow("an mp3, audio only") << u"/m/tone.mp3"_s << QByteArray("audio/mpeg") << id3 << true << u"tone.mp3"_s;
        // Both the link and the server say video, and the saved name still becomes song.mp3
        // because the bytes begin with an ID3 tag.
        QTest::addRow("mp3 bytes behind a video name and type") << u"/m/song.mp4"_s << QByteArray("video/mp4") << id3 << false
                                                                << u"song.mp3"_s;
        QTest::addRow("an extensionless link") << u"/m/holiday"_s << QByteArray("application/octet-stream") << mp4 << false
                                               << u"holiday.mp4"_s;
    }

    // On the direct path the saved extension is what the bytes are, over the server's type and the
    // link's; the name comes from the link before the page's title; the answer names the saved file.
    void directExtensionFollowsTheBytes()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, head);
        QFETCH(bool, audioOnly);
        QFETCH(QString, expected);
        // The signature comes first and the filler after it, so the type can be told from the
        // start of the file.
        m_server->serve(path.toLatin1(), ScriptedResponse::ok(head + ScriptedHttpServer::makeBody(64 * 1024), type));
        const QVariantMap result = finish(m_service->downloadVideo(
            QVariantMap{{u"url"_s, media(path)}, {u"title"_s, u"My holiday clip"_s}}, audioOnly, {}));
        QVERIFY2(result.value(u"success"_s).toBool(), qPrintable(result.value(u"message"_s).toString()));
        QCOMPARE(result.value(u"fileName"_s).toString(), expected);
        QCOMPARE(QFileInfo(result.value(u"filePath"_s).toString()).fileName(), expected);
        QCOMPARE(QDir(m_root->filePath(u"tmp"_s)).entryList(QDir::Files), QStringList());
    }

    void hostileNamesAreSavedClean_data()
    {
        // The hostile names are shared rows, made once for each of the two roads named here. The
        // test reads the road back from its label.
        testsupport::addHostileNameRows({u"server's name"_s, u"page's name"_s});
    }

    // The quick downloader's direct road into the real storage: the name the server's
    // Content-Disposition gives (the link names nothing), or the name the page hands over, lands
    // as one clean file in the videos folder, the one the answer names.
    void hostileNamesAreSavedClean()
    {
        QFETCH(QString, road);
        QFETCH(QString, hostile);
        QFETCH(QString, saved);
        // The label's first word decides where the hostile name is put, so a changed label in the
        // data slot has to keep this beginning.
        const bool fromServer = road.startsWith(u"server"_s);
        const QByteArray body = testsupport::mp4Body();
        ScriptedResponse answer = ScriptedResponse::ok(body, "video/mp4");
        if (fromServer)
            answer.headers.append({QByteArray("Content-Disposition"), testsupport::dispositionFor(hostile)});
        m_server->serve("/n/get", answer);
        QVariantMap description{{u"url"_s, media(u"/n/get"_s)}};
        if (!fromServer)
            description.insert(u"filename"_s, hostile);
        const QVariantMap result = finish(m_service->downloadVideo(description, false, {}));
        QVERIFY2(result.value(u"success"_s).toBool(), qPrintable(result.value(u"message"_s).toString()));
        const QString path = result.value(u"filePath"_s).toString();
        QCOMPARE(path, m_paths->videosDir() + u'/' + saved);
        QCOMPARE(result.value(u"fileName"_s).toString(), saved);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == body);
        QStringList written;
        // Walks the whole root, hidden and system files included, so a file that slipped out of
        // the videos folder, or was left in the temporary one, is found wherever it landed beneath
        // the root.
        for (QDirIterator it(m_root->path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();)
            written << it.next();
        QCOMPARE(written, QStringList{path});
    }

    void imageSavedUnderASafeName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");    // a pattern
        QTest::addColumn<QByteArray>("type"); // what the server says the PNG bytes are
        // The link's name before the page's title; the extension the bytes say.
        QTest::addRow("the link's name") << u"/a/photo.PNG?x=1"_s << u"My pic"_s << 0 << u"photo\\.png"_s << QByteArray("image/png");
        QTest::addRow("an extensionless link, a page title")
            << u"/a/holiday"_s << u"Holiday page"_s << 0 << u"holiday\\.png"_s << QByteArray("image/png");
        // The link and the server both say JPEG, but the PNG signature decides the extension.
        QTest::addRow("PNG bytes called JPEG") << u"/a/pic.jpg"_s << QString() << 0 << u"pic\\.png"_s << QByteArray("image/jpeg");
        // "dl" does not count as a name, so the title is used. The number added to it is the index
        // plus one: index 0 gives "_1", and index 2 in the last row gives "_3".
        QTest::addRow("no name in the link: the title") << u"/a/dl"_s << u"My pic"_s << 0 << u"My pic_1\\.png"_s
                                                        << QByteArray("application/octet-stream");
        // Without a usable name or title the index 4 plays no part either; the name is "image_"
        // and thirteen digits.
        QTest::addRow("no name, no title") << u"/a/get"_s << QString() << 4 << u"image_\\d{13}\\.png"_s << QByteArray("image/png");
        QTest::addRow("not an image extension") << u"/a/run.exe"_s << u"x"_s << 1 << u"run\\.png"_s << QByteArray("image/png");
        // The leading "../../" is dropped and so are the separators, the colon and the question
        // mark. Two dots remain inside the name, where they can no longer lead to another folder.
        QTest::addRow("hostile title") << u"/a/dl"_s << u"../../x/..\\evil: name?"_s << 2 << u"x\\.\\.evil name_3\\.png"_s
                                       << QByteArray("image/webp");
    }

    void imageSavedUnderASafeName()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QByteArray, type);
        const QByteArray body = QByteArray("\x89PNG\r\n\x1a\n", 8) + ScriptedHttpServer::makeBody(200000);
        // The server is given the path without its query: "/a/photo.PNG?x=1" is served as
        // "/a/photo.PNG".
        m_server->serve(QUrl(path).path().toLatin1(), ScriptedResponse::ok(body, type));
        auto fractions = std::make_shared<QList<double>>();
        const QVariantMap result = finish(m_service->downloadImage(
            media(path), index, [fractions](double f) { *fractions << f; }, title));
        QVERIFY2(result.value(u"success"_s).toBool(), qPrintable(result.value(u"message"_s).toString()));
        QCOMPARE(result.value(u"method"_s).toString(), u"direct_image"_s);
        const QString saved = result.value(u"filePath"_s).toString();
        QVERIFY2(QRegularExpression(u"\\A"_s + name + u"\\z"_s).match(QFileInfo(saved).fileName()).hasMatch(), qPrintable(saved));
        QCOMPARE(QFileInfo(saved).absolutePath(), QFileInfo(m_paths->imagesDir()).absoluteFilePath());
        // The size is that of the whole file: 8 signature bytes and 200000 of filler make 200008.
        QCOMPARE(result.value(u"fileSize"_s).toLongLong(), qint64(body.size()));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == body);
        QCOMPARE(fractions->last(), 1.0);
        QCOMPARE(QDir(m_root->filePath(u"tmp"_s)).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(m_root->path()).entryList(QDir::Files), QStringList());
    }

    // A hostile or broken image server: nothing is saved and no temporary file stays behind.
    void imageServerFaults_data()
    {
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::addColumn<QString>("message"); // a pattern
        QTest::addRow("not found") << ScriptedResponse::withStatus(404, "<html>gone</html>") << corvane::downloads::Failures::kNotFound;
        QTest::addRow("a sign-in page") << ScriptedResponse::ok("<html><body>Please sign in</body></html>", "text/html; charset=utf-8")
                                        << corvane::downloads::Failures::kNotMedia;
        QTest::addRow("an error in JSON") << ScriptedResponse::ok("{\"error\":\"expired\"}", "application/json")
                                          << corvane::downloads::Failures::kNotMedia;
        auto cut = ScriptedResponse::ok(ScriptedHttpServer::makeBody(300000), "image/jpeg");
        // The connection is reset after a third of the body, so what arrived is less than the
        // length that was announced.
        cut.resetAfterBytes = 100000;
        QTest::addRow("cut off mid-way") << cut << corvane::downloads::Failures::shortBody();
    }

    void imageServerFaults()
    {
        QFETCH(ScriptedResponse, answer);
        QFETCH(QString, message);
        m_server->serve("/pic.jpg", answer);
        // The clock is not stepped here, so each of these faults has to end the download without a
        // retry pause.
        const QVariantMap result = finish(m_service->downloadImage(media(u"/pic.jpg"_s), 0, {}, u"pic"_s));
        QVERIFY(!result.value(u"success"_s).toBool());
        // The expected message is used as a pattern and must match from end to end.
        QVERIFY2(QRegularExpression(u"\\A"_s + message + u"\\z"_s).match(result.value(u"message"_s).toString()).hasMatch(),
                 qPrintable(result.value(u"message"_s).toString()));
        QCOMPARE(result.value(u"cancelled"_s).toBool(), false);
        QCOMPARE(QDir(m_root->filePath(u"tmp"_s)).entryList(QDir::Files), QStringList());
        QVERIFY(!QFileInfo::exists(m_paths->imagesDir()) || QDir(m_paths->imagesDir()).isEmpty());
    }

    // A text answer that is an image all the same (a misconfigured server) is kept.
    void imageWithAWrongTypeButImageBytes()
    {
        // The first four bytes are a JPEG signature. They outweigh the "text/plain" type, just as
        // a page is refused in onlyMediaIsSavedAsMedia() in spite of a media type.
        const QByteArray body = QByteArray("\xff\xd8\xff\xe0", 4) + ScriptedHttpServer::makeBody(5000);
        m_server->serve("/pic.jpg", ScriptedResponse::ok(body, "text/plain"));
        const QVariantMap result = finish(m_service->downloadImage(media(u"/pic.jpg"_s), 0, {}, u"pic"_s));
        QVERIFY2(result.value(u"success"_s).toBool(), qPrintable(result.value(u"message"_s).toString()));
        QCOMPARE(result.value(u"fileSize"_s).toLongLong(), qint64(body.size()));
    }

    // A huge image goes to disk as it comes, whole; its progress only rises and ends at 1.0.
    void hugeImageStreamsToDisk()
    {
        const qint64 size = 32 * 1024 * 1024;
        const QByteArray piece = ScriptedHttpServer::makeBody(64 * 1024);
        auto answer = ScriptedResponse::ok(piece, "image/jpeg");
        // The 64 KiB piece is sent 512 times to make up 32 MiB, so the test never has to hold the
        // whole body in memory.
        answer.repeatBodyTo = size;
        m_server->serve("/big.jpg", answer);
        auto fractions = std::make_shared<QList<double>>();
        const QVariantMap result = finish(m_service->downloadImage(
            media(u"/big.jpg"_s), 0, [fractions](double f) { *fractions << f; }, u"big"_s));
        QVERIFY2(result.value(u"success"_s).toBool(), qPrintable(result.value(u"message"_s).toString()));
        QCOMPARE(result.value(u"fileSize"_s).toLongLong(), size);
        QFile file(result.value(u"filePath"_s).toString());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reading back one piece keeps memory use small. The size was checked above, so together
        // they show a full-length file with the right beginning.
        QVERIFY(file.read(piece.size()) == piece);
        // Equal neighbours are allowed, since is_sorted only fails when a value is lower than the
        // one before it.
        QVERIFY(std::is_sorted(fractions->cbegin(), fractions->cend()));
        QCOMPARE(fractions->last(), 1.0);
        QCOMPARE(QDir(m_root->filePath(u"tmp"_s)).entryList(QDir::Files), QStringList());
    }

    // Two transfers of the same name at once keep their own temporary files: each saved file is
    // its own body.
    void twoTransfersOfOneNameAtOnce()
    {
        const QByteArray first = QByteArray("\xff\xd8\xff\xe0", 4) + ScriptedHttpServer::makeBody(400000, 1);
        const QByteArray second = QByteArray("\xff\xd8\xff\xe0", 4) + ScriptedHttpServer::makeBody(300000, 2);
        // Both links end in p.jpg and only the folder differs, so the two transfers want the same
        // file name. The bodies differ in length, which makes a mix-up visible.
        for (const auto &[path, body] : {std::pair{"/one/p.jpg", first}, std::pair{"/two/p.jpg", second}}) {
            auto slow = ScriptedResponse::ok(body, "image/jpeg");
            // Slowed down so that the two overlap: at 32 KiB every 5 ms, the larger body takes 13
            // pieces and roughly 65 ms.
            slow.chunkBytes = 32 * 1024;
            slow.chunkDelayMs = 5;
            m_server->serve(path, slow);
        }
        // Both are started before either is waited for. With finish() the second would only begin
        // once the first had been saved.
        Running<QVariantMap> one(m_service->downloadImage(media(u"/one/p.jpg"_s), 0, {}, u"same"_s));
        Running<QVariantMap> two(m_service->downloadImage(media(u"/two/p.jpg"_s), 0, {}, u"same"_s));
        QTRY_VERIFY(one.done() && two.done());
        QStringList names;
        // The pairs hold addresses because a Running owns its task and cannot be copied.
        for (const auto &[running, body] : {std::pair{&one, first}, std::pair{&two, second}}) {
            const QVariantMap result = *running->state->value;
            QVERIFY2(result.value(u"success"_s).toBool(), qPrintable(result.value(u"message"_s).toString()));
            QFile file(result.value(u"filePath"_s).toString());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll() == body);
            names << result.value(u"filePath"_s).toString();
        }
        // They wanted the same name, so one of them must have been given another when it was
        // saved. Equal paths would mean that one had overwritten the other.
        QVERIFY(names.first() != names.last());
        QCOMPARE(QDir(m_root->filePath(u"tmp"_s)).entryList(QDir::Files), QStringList());
    }

    // A cancel during an endless image answer stops it; a download started after it runs.
    void cancelAnImageTransfer()
    {
        auto endless = ScriptedResponse::ok(ScriptedHttpServer::makeBody(64 * 1024), "image/jpeg");
        endless.sendContentLength = false;
        endless.repeatBodyTo = qint64(1) << 40;
        endless.chunkBytes = 16 * 1024;
        endless.chunkDelayMs = 20;
        m_server->serve("/endless.jpg", endless);
        Running<QVariantMap> running(m_service->downloadImage(media(u"/endless.jpg"_s), 0, {}, u"endless"_s));
        // Waits until the temporary file exists and holds data, so the cancel comes in the middle
        // of the body. The emptiness check has to stand first, because first() must not be called
        // on an empty list.
        QTRY_VERIFY(!QDir(m_root->filePath(u"tmp"_s)).entryList(QDir::Files).isEmpty()
                    && QFileInfo(m_root->filePath(u"tmp/"_s) + QDir(m_root->filePath(u"tmp"_s)).entryList(QDir::Files).first()).size() > 0);
        m_service->cancelDownload();
        QTRY_VERIFY(running.done());
        QVERIFY(running.state->value);
        QCOMPARE(running.state->value->value(u"message"_s).toString(), corvane::downloads::Failures::ofCatalog(u"quick_download"_s, u"toast_download_cancelled"_s));
        QCOMPARE(running.state->value->value(u"cancelled"_s).toBool(), true);
        QCOMPARE(QDir(m_root->filePath(u"tmp"_s)).entryList(QDir::Files), QStringList());
        QVERIFY(!QFileInfo::exists(m_paths->imagesDir()) || QDir(m_paths->imagesDir()).isEmpty());

        // The service object is the same one that was just cancelled. If the cancel stayed in
        // force, this small download would end as cancelled too.
        const QByteArray body = QByteArray("\xff\xd8\xff\xe0", 4) + ScriptedHttpServer::makeBody(5000);
        m_server->serve("/pic.jpg", ScriptedResponse::ok(body, "image/jpeg"));
        const QVariantMap after = finish(m_service->downloadImage(media(u"/pic.jpg"_s), 0, {}, u"pic"_s));
        QVERIFY2(after.value(u"success"_s).toBool(), qPrintable(after.value(u"message"_s).toString()));
    }

    // What the service logs carries links without their queries and never a cookie value.
    void logLinesHoldNoSecrets()
    {
        // Static because a Qt message handler is a plain function pointer, so the lambda below
        // cannot capture anything. It is cleared in case the test runs more than once in the
        // process.
        static QStringList lines;
        lines.clear();
        // Switches on the levels that are off by default as well, so that a line which would leak
        // a value in a debug run is caught here too.
        QLoggingCategory::setFilterRules(u"corvane.*=true"_s);
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
            lines << message;
        });
        m_server->serve("/api/download", ScriptedResponse::ok("{\"success\":true,\"data\":{\"url\":\"https://cdn.test/v.mp4\"}}", "application/json"));
        // Puts one marker into the link's query and one into a cookie; the download below adds a
        // third, in a signature parameter. The markers are words that cannot turn up in a log line
        // by chance.
        finish(m_service->fetchVideoUrl(u"https://site.test/p/1?igsh=PAGESECRET"_s, {{u"instagram"_s, u"sessionid=COOKIESECRET"_s}}));
        m_server->serve("/proxy-download", ScriptedResponse::ok(ScriptedHttpServer::makeBody(5000), "video/mp4"));
        const QVariantMap result = finish(m_service->downloadVideo(
            QVariantMap{{u"url"_s, media(u"/proxy-download?url=x&sig=SIGSECRET&platform=tiktok"_s)}, {u"filename"_s, u"v.mp4"_s}}, false, {}));
        // Restored before the checks: a failing QVERIFY leaves the function at once, and the
        // handler would then stay in place for the tests that follow and swallow their output.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY2(result.value(u"success"_s).toBool(), qPrintable(result.value(u"message"_s).toString()));
        // Shows that the log really was captured and that the links are in it. Without these two
        // lines an empty log would pass the search for the markers.
        QVERIFY(lines.filter(u"site.test/p/1"_s).size() >= 1);
        QVERIFY(lines.filter(u"/proxy-download"_s).size() >= 1);
        for (const QString &secret : {u"PAGESECRET"_s, u"COOKIESECRET"_s, u"SIGSECRET"_s})
            QVERIFY2(lines.filter(secret).isEmpty(), qPrintable(lines.filter(secret).join(u'\n')));
    }

    void audioFormatsEmptyFailsWithoutNetwork()
    {
        // The list is there but empty, and that is final: the download does not fall back to the
        // video link that is also given.
        const QVariantMap result = finish(m_service->downloadVideo(QVariantMap{{u"url"_s, media(u"/x"_s)}, {u"audioFormats"_s, QVariantList()}}, true, {}));
        QCOMPARE(result.value(u"message"_s).toString(), corvane::downloads::Failures::kNoFile);
        QCOMPARE(m_server->requests().size(), 0);
    }
};

// Runs without a display. The event loop it sets up is what the tasks, the local server and the
// polling macros depend on.
QTEST_GUILESS_MAIN(DownloadServiceTest)
#include "downloadservicetest.moc"
