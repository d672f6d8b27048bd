/*
 * Runs the download queue against a scripted HTTP server on this machine and checks what ends up
 * saved, what the task says and which requests were sent. A Rig builds one CentralDownloadManager
 * with a fake clock, saver, reporter, connectivity and notifier around it. The network runs in
 * real time, while retries and time-outs wait on the fake clock, so a test polls for a state and
 * moves the clock when a wait has to pass. The cases go from duplicate requests and tracked
 * transfers through pausing, resuming and six-part downloads to servers that break off, change the
 * file or answer with the wrong bytes. Many compare the saved file byte for byte with the body
 * served, and check that no temporary file is left.
 */
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/failures.h"
#include "downloads/segmentplanner.h"

#include "i18n/applocale.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/notifier.h"
#include "platform/paths.h"

#include "downloadfakes.h"
#include "partialanswers.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"
#include "support/refusingport.h"
#include "support/queueservices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

using namespace corvane;
using namespace corvane::downloads;
using namespace corvane::downloads::testing;
using corvane::testsupport::RecordedRequest;
using corvane::testsupport::ScriptedHttpServer;
using corvane::testsupport::ScriptedResponse;

// Lets a whole scripted answer be a column of a test table, since QTest stores its cells by meta
// type. The macro has to stand outside the unnamed namespace and before the first use as a column.
Q_DECLARE_METATYPE(corvane::testsupport::ScriptedResponse)

namespace {

// A file that cannot be opened gives an empty array, so a comparison with a body that has bytes
// fails without a crash. For an empty body a missing file looks the same, and the caller has to
// check that the file exists.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One queue with fakes around it, on virtual time.
struct Rig {
    platform::FakeClock clock;
    platform::FakeNotifier notifier;
    // Holds a reference to the notifier, so it must stay declared after it.
    BackgroundDownloadService notices{notifier};
    platform::HttpClient http;
    QString root = testsupport::makeScratchDir(QStringLiteral("cdm"));
    // Takes its folder from root, which must therefore be declared, and so initialised, before it.
    FakeSaver saver{root + QStringLiteral("/saved")};
    FakeReporter reporter;
    FakeConnectivity connectivity;
    // This flag and autoOpen are read through lambdas each time the queue asks, so a test may
    // change them after the Rig is built.
    bool wifiOnly = false;
    bool autoOpen = false;
    QStringList opened;
    // Declared last so that it is destroyed first: it was given plain pointers to the saver,
    // client, notices, reporter and connectivity above.
    std::unique_ptr<CentralDownloadManager> manager;

    // installedTemp: the temporary files go under the installed Paths' private root.
    explicit Rig(CentralDownloadManager::Services::PathChoice path = CentralDownloadManager::Services::PathChoice::Automatic,
                 bool installedTemp = false)
    {
        // Made even when installedTemp is set, so tempEmpty() and the listings have a real folder
        // to look at.
        QDir().mkpath(tempDir());
        // Starts from the shared set of services and replaces those the tests watch or control;
        // the rest keep what queueServices gives them.
        CentralDownloadManager::Services s = corvane::testsupport::queueServices();
        s.saver = &saver;
        s.http = &http;
        s.notices = &notices;
        s.reporter = &reporter;
        s.connectivity = &connectivity;
        s.downloadOnWifiOnly = [this] { return wifiOnly; };
        s.autoOpenDownloads = [this] { return autoOpen; };
        s.openFile = [this](const QString &path) {
            opened.append(path);
            return true;
        };
        if (!installedTemp)
            s.tempDir = tempDir();
        s.pathChoice = path;
        manager = std::make_unique<CentralDownloadManager>(s);
    }
    QString tempDir() const { return root + QStringLiteral("/tmp"); }
    // An unknown or empty id gives a default task and not an empty optional, so polling macros can
    // call this without a check of their own.
    DownloadTask task(const QString &id) const { return manager->taskById(id).value_or(DownloadTask{}); }
    DownloadStatus status(const QString &id) const { return task(id).status; }
    // Counts files only. A folder left inside would not be seen by this check.
    bool tempEmpty() const { return QDir(tempDir()).entryList(QDir::Files).isEmpty(); }
};

// HEAD says "no ranges", so the queue takes one connection; GET serves ranges.
void serveSingle(ScriptedHttpServer &server, const QByteArray &path, const QByteArray &body, int chunkDelayMs = 0,
                 const QByteArray &disposition = {})
{
    // Requests for other paths get no answer from this handler. The body, delay and name are
    // captured by value, so the handler outlives the caller's variables.
    server.setHandler([path, body, chunkDelayMs, disposition](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        if (!r.path.startsWith(path))
            return std::nullopt;
        auto response = ScriptedResponse::ok(r.method == "HEAD" ? QByteArray() : body, "video/mp4");
        if (!disposition.isEmpty())
            response.headers.append(std::pair<QByteArray, QByteArray>("Content-Disposition", disposition));
        // The probe gets neither ranges nor a length, which leaves the queue with one connection
        // whatever the size. The later GET keeps its range support, so a paused download can still
        // be continued by Range.
        if (r.method == "HEAD") {
            response.rangesSupported = false;
            response.sendContentLength = false;
        } else if (chunkDelayMs > 0) {
            // Slows the body down so that a test can step in halfway: 10,000,000 bytes make 153
            // chunks of 64 KiB, which at 2 ms each take about 0.3 s.
            response.chunkBytes = 64 * 1024;
            response.chunkDelayMs = chunkDelayMs;
        }
        return response;
    });
}

// The requests in the order the server holds them, with the HEAD probes left out, so the size of
// the list is the number of real fetches.
QList<RecordedRequest> gets(const ScriptedHttpServer &server, const QByteArray &path)
{
    QList<RecordedRequest> out;
    for (const auto &r : server.requests()) {
        if (r.method == "GET" && r.path.startsWith(path))
            out.append(r);
    }
    return out;
}

// The quotes belong to the tag: etagOf(1) is the four characters "v1" with its quotes, exactly as
// the header and a later If-Range carry it.
QByteArray etagOf(int version)
{
    return QByteArray("\"v") + QByteArray::number(version) + '"';
}

// Starts a six-part download of body (version 1) and pauses it once each part holds 70 % of its
// range; the task's id, once its parts have stopped.
QString pausedAtSeventy(Rig &rig, ScriptedHttpServer &server, const QByteArray &body)
{
    // Each part holds after 70 % of its range until the pause.
    auto gate = std::make_shared<corvane::testsupport::ResponseGate>();
    // The numbers fit a body of 3,000,000 bytes: six parts of 500,000 each, and 350,000 of those
    // is 70 %. With another size the wait below would not see six times 70.
    server.setHandler([body, gate](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        auto response = ScriptedResponse::ok(body, "video/mp4");
        response.headers.append({QByteArray("ETag"), etagOf(1)});
        // The probe is answered at once; holding it too would keep the parts from starting.
        if (r.method == "GET") {
            response.stallAfterBytes = 350 * 1000;
            response.gate = gate;
        }
        return response;
    });
    const QString id = rig.manager->startDownload(QStringLiteral("ps.mp4"), QStringLiteral("video"),
                                                  server.url("/ps/v.mp4").toString());
    // Waiting for all six parts makes the pause land at a known place, so callers can name the
    // exact ranges of the resume. On a time-out the empty id is returned, and the callers check
    // for it.
    if (!QTest::qWaitFor([&] { return rig.task(id).segmentProgress == QList<int>(6, 70); }, 20000))
        return {};
    // The pause comes before the gate opens. The other way round the parts would run on beyond 70
    // % before they stop.
    rig.manager->pauseTask(id);
    gate->open();
    // An empty partBytes means the stopped parts have not yet handed over their counts. Both
    // conditions are needed before a resume can be compared with fixed numbers.
    if (!QTest::qWaitFor([&] { return server.openConnections() == 0 && !rig.task(id).partBytes.isEmpty(); }, 20000))
        return {};
    return id;
}

} // namespace

// Each test, and each row of a table, builds a fresh Rig, so no task, timer or temporary file
// passes from one to the next.
class CentralDownloadManagerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void dedupWindows();
    void throttledNotices();
    void trackedAndRecorded();
    void trackedFailureIsReported_data();
    void trackedFailureIsReported();
    void cancelStopsATrackedTransfer();
    void pauseAt40ResumesByRange();
    void serverNameKeepsItsLetters_data();
    void serverNameKeepsItsLetters();
    void resumeAnswered200RestartsOnce();
    void wrongRangeRestarts();
    void sixRangesJoin();
    void pausedSegmentedContinuesEachPart_data();
    void pausedSegmentedContinuesEachPart();
    void hostileAnswersToAResume_data();
    void hostileAnswersToAResume();
    void resumeRightAfterAPause();
    void sixPartsWriteOneFileInPlace_data();
    void sixPartsWriteOneFileInPlace();
    void promisedLengthThatNeverCameStartsOver();
    void justBelowTwoMiBTakesOneConnection();
    void serverErrorFourTimes_data();
    void serverErrorFourTimes();
    void failureSaysWhatHappened_data();
    void failureSaysWhatHappened();
    void stallBeyondIdleTimeoutRetries();
    void refusedStatuses_data();
    void refusedStatuses();
    void webPageForVideoFails();
    void shortReadContinues();
    void hostilePartAnswers_data();
    void hostilePartAnswers();
    void failingPartStopsSiblings();
    void partsBreakOffAndRecover_data();
    void partsBreakOffAndRecover();
    void answersThatDoNotFitAreNeverSaved_data();
    void answersThatDoNotFitAreNeverSaved();
    void onlyMediaIsSavedAsMedia_data();
    void onlyMediaIsSavedAsMedia();
    void aPartIsNeverSavedAsTheWhole_data();
    void aPartIsNeverSavedAsTheWhole();
    void cancelDuringSavingStaysCancelled();
    void localFileOnlyFromTempRoot();
    void unsafeTempRootFailsTheDownload();
    void waitsForWifi();
    void autoOpenSkipsPrograms();
    void secretsStayOnTheirHost();
};

// Repeated requests for the same thing must give back the running task's id and not start a second
// download. The clock is moved by hand so that each request falls at a known distance from the
// first.
void CentralDownloadManagerTest::dedupWindows()
{
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    serveSingle(server, "/a", QByteArray(600, 'a'));
    const QString url = server.url("/a/x.mp4?t=1").toString();
    const QString first = rig.manager->startDownload(QStringLiteral("x.mp4"), QStringLiteral("video"), url);
    // One second after the first request, the same name and the same address without its query
    // join the first task.
    rig.clock.advance(1000);
    QCOMPARE(rig.manager->startDownload(QStringLiteral("x.mp4"), QStringLiteral("video"),
                                        server.url("/a/x.mp4").toString()),
             first);
    // Now 4 s after the first request. The address is a new one and the name differs only in the
    // case of a letter, which still joins within the 12 s.
    rig.clock.advance(3000);
    const QString byName = rig.manager->startDownload(QStringLiteral("X.mp4"), QStringLiteral("video"),
                                                      server.url("/a/other.mp4").toString());
    QCOMPARE(byName, first); // same name and type within 12 s
    // The type is part of the match: the same name asked for as audio is a download of its own.
    const QString otherType = rig.manager->startDownload(QStringLiteral("x.mp4"), QStringLiteral("audio"),
                                                         server.url("/a/third.mp4").toString());
    QVERIFY(otherType != first);
    // Four requests have made two tasks, and the newest stands at the front of the list.
    QCOMPARE(rig.manager->tasks().size(), 2);
    QCOMPARE(rig.manager->tasks().first().id, otherType);
    // Only the requester's own requests are its duplicates: another requester's request of the
    // same address or the same name gets a task of its own, and none is taken for the other's.
    const QString bank = QStringLiteral("page http://bank.test");
    const QString extension = QStringLiteral("extension abcdefghijklmnopabcdefghijklmnop");
    const QString statementUrl = server.url("/a/statement.pdf").toString();
    // The last argument names the requester. Duplicates are looked for among that requester's own
    // tasks.
    const QString mine = rig.manager->startDownload(QStringLiteral("statement.pdf"), QStringLiteral("document"),
                                                    statementUrl, std::nullopt, false, {}, bank);
    const QString theirs = rig.manager->startDownload(QStringLiteral("statement.pdf"), QStringLiteral("document"),
                                                      server.url("/a/s2").toString(), std::nullopt, false, {}, extension);
    QVERIFY(theirs != mine);
    // Name and address are both those of the bank page's task, and still the extension must not be
    // handed that id.
    const QString theirsAgain = rig.manager->startDownload(QStringLiteral("statement.pdf"), QStringLiteral("document"),
                                                           statementUrl, std::nullopt, false, {}, extension);
    QVERIFY(theirsAgain != mine);
    // A request without any requester is not taken for the page's either.
    QVERIFY(rig.manager->startDownload(QStringLiteral("statement.pdf"), QStringLiteral("document"), statementUrl) != mine);
    // The page itself is matched by name alone here, and by address alone in the next request:
    // each is enough when the requester is the same.
    QCOMPARE(rig.manager->startDownload(QStringLiteral("Statement.pdf"), QStringLiteral("document"),
                                        server.url("/a/s3").toString(), std::nullopt, false, {}, bank),
             mine);
    QCOMPARE(rig.manager->startDownload(QStringLiteral("other.pdf"), QStringLiteral("document"), statementUrl,
                                        std::nullopt, false, {}, bank),
             mine);
    // Joining a task leaves it as it was: it keeps the first address although a joined request
    // gave another one.
    QCOMPARE(rig.task(mine).url, statementUrl);
    // With no name given and none in the address, the task gets a default one. A data address has
    // no host to build an Origin header from, so the lookup gives an empty string.
    const QString data = rig.manager->startDownload(QString(), QStringLiteral("file"), QStringLiteral("data:,x"));
    QCOMPARE(rig.task(data).fileName, QStringLiteral("download.bin"));
    QCOMPARE(rig.task(data).headers.value(QStringLiteral("Origin")), QString());
}

// tasksChanged is held back while progress pours in, but a change of state goes out at once.
void CentralDownloadManagerTest::throttledNotices()
{
    Rig rig;
    QSignalSpy changed(rig.manager.get(), &CentralDownloadManager::tasksChanged);
    const QString id = rig.manager->trackExternalDownload(QStringLiteral("a.mp4"), QStringLiteral("video"));
    // Twenty updates, 0 to 19, spread over 100 ms. The one signal counted afterwards is that of
    // the new task itself.
    for (int i = 0; i < 20; ++i) {
        rig.manager->updateTrackedTask(id, i);
        rig.clock.advance(5);
    }
    QCOMPARE(changed.size(), 1);
    // The interval has passed by now, so the held updates come out as one signal, and the task
    // shows the last of them, 19.
    rig.clock.advance(200);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(rig.task(id).progress, 19);
    // Progress within the interval waits; a new state is told at once, with the progress before it.
    rig.manager->updateTrackedTask(id, 20);
    QCOMPARE(changed.size(), 2);
    // The change of state carries the waiting 20 along, so a listener does not see the pause with
    // an older figure.
    rig.manager->updateTrackedTask(id, std::nullopt, DownloadStatus::Paused);
    QCOMPARE(changed.size(), 3);
    QCOMPARE(rig.task(id).status, DownloadStatus::Paused);
    QCOMPARE(rig.task(id).progress, 20);
    // The signal that was waiting for 20 must be gone: if its timer still fired, the count would
    // reach 4 with nothing new to tell.
    rig.clock.advance(200);
    QCOMPARE(changed.size(), 3);
}

// A transfer run elsewhere is mirrored into a task by updates, and a finished file can be entered
// directly. Neither starts a download here, yet both show up in the list, the notices and the
// opening of files.
void CentralDownloadManagerTest::trackedAndRecorded()
{
    Rig rig;
    rig.autoOpen = true;
    const QString id = rig.manager->trackExternalDownload(QStringLiteral("a.mp4"), QStringLiteral("video"));
    QCOMPARE(rig.notices.activeCount(), 1);
    // Progress from outside is held to 100, since the other component's figure may run over.
    rig.manager->updateTrackedTask(id, 150);
    QCOMPARE(rig.task(id).progress, 100);
    rig.manager->updateTrackedTask(id, std::nullopt, DownloadStatus::Complete, QStringLiteral("/x/a.mp4"));
    // The second completion carries no path and must neither open the file again nor release the
    // notice twice.
    rig.manager->updateTrackedTask(id, std::nullopt, DownloadStatus::Complete);
    QCOMPARE(rig.opened, QStringList{QStringLiteral("/x/a.mp4")});
    QCOMPARE(rig.notices.activeCount(), 0);
    const QString failed = rig.manager->trackExternalDownload(QStringLiteral("b.mp4"), QStringLiteral("video"));
    rig.manager->updateTrackedTask(failed, std::nullopt, DownloadStatus::Failed);
    QCOMPARE(rig.task(failed).statusLabel(), QStringLiteral("Failed"));
    const QString recorded = rig.manager->recordCompleted(QStringLiteral("c.pdf"), QStringLiteral("document"),
                                                          QStringLiteral("/x/c.pdf"));
    QCOMPARE(rig.task(recorded).statusLabel(), QStringLiteral("Saved"));
    const QString paused = rig.manager->trackExternalDownload(QStringLiteral("d.mp4"), QStringLiteral("video"));
    rig.manager->pauseTask(paused);
    rig.manager->retryTask(paused); // a tracked task has no transfer of ours; this only queues it
    rig.manager->updateTrackedTask(paused, std::nullopt, DownloadStatus::Paused);
    // Four tasks exist now. The completed, the failed and the recorded one go; the paused one is
    // not finished and stays.
    rig.manager->clearCompleted();
    QCOMPARE(rig.manager->tasks().size(), 1);
    QCOMPARE(rig.manager->tasks().first().id, paused);
}

// Cancelling the mirrored task must reach the real transfer, which is done through the token
// handed in at the start.
void CentralDownloadManagerTest::cancelStopsATrackedTransfer()
{
    Rig rig;
    platform::CancelToken transfer;
    const QString id = rig.manager->trackExternalDownload(QStringLiteral("s.mp4"), QStringLiteral("video"), false, transfer);
    rig.manager->pauseTask(id); // a tracked transfer cannot continue where it stopped: pausing leaves it running
    QVERIFY(!transfer.isCancelled());
    rig.manager->updateTrackedTask(id, 40, DownloadStatus::Downloading);
    // Cancels the token with a reason the transfer can read, so it can tell the user's cancel from
    // a failure.
    rig.manager->cancelTask(id);
    QVERIFY(transfer.isCancelled());
    QCOMPARE(transfer.reason(), QStringLiteral("user_cancelled"));
    // What the transfer reports on its way out changes nothing.
    rig.manager->updateTrackedTask(id, 100, DownloadStatus::Complete, QStringLiteral("/x/s.mp4"));
    QCOMPARE(rig.status(id), DownloadStatus::Cancelled);
    // The late report brought a path with it. Were it stored, a cancelled task would point at a
    // file.
    QVERIFY(!rig.task(id).savedPath);
    QCOMPARE(rig.notices.activeCount(), 0);
}

// A download over one connection is paused midway and continued with one Range request from the
// bytes already on the disk. The two halves together must equal the served body.
void CentralDownloadManagerTest::pauseAt40ResumesByRange()
{
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(10 * 1000 * 1000);
    // A generated name that the server's name replaces: the partial file must survive the rename.
    serveSingle(server, "/big", body, 2, "attachment; filename=\"Holiday.mp4\"");
    const QString id = rig.manager->startDownload(QStringLiteral("video_1700000000123.mp4"), QStringLiteral("video"),
                                                  server.url("/big/v.mp4").toString());
    // Progress reports come in steps, so the test waits for at least 40 and takes the exact number
    // of bytes from the file afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(rig.task(id).progress >= 40, 20000);
    rig.manager->pauseTask(id);
    QCOMPARE(rig.status(id), DownloadStatus::Paused);
    QCOMPARE(rig.task(id).statusLabel(), QStringLiteral("Paused — click to resume"));
    QCOMPARE(rig.notices.activeCount(), 0);
    // The connection has to be closed before the file is measured. A write still on its way would
    // make the held size, and so the expected Range, wrong.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 20000);
    // The temporary file's name is the queue's own affair, so the one file in the folder is taken,
    // whatever it is called.
    const QString temp = QDir(rig.tempDir()).absoluteFilePath(QDir(rig.tempDir()).entryList(QDir::Files).value(0));
    const qint64 held = QFileInfo(temp).size();
    QVERIFY(held > 0 && held < body.size());

    serveSingle(server, "/big", body); // full speed from here on
    rig.manager->resumeTask(id);
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(id), DownloadStatus::Complete, 20000);
    const auto requests = gets(server, "/big");
    // One GET before the pause and one after it. A third would mean that the resume began again
    // from the start.
    QCOMPARE(requests.size(), 2);
    // The range starts at the first missing byte and has an open end: with 4,100,000 bytes held it
    // reads bytes=4100000-.
    QCOMPARE(requests.last().header("Range"), QByteArray("bytes=") + QByteArray::number(held) + "-");
    // A compressed answer would count its bytes differently, and an offset into it would not fit
    // the plain bytes held.
    QCOMPARE(requests.last().header("Accept-Encoding"), QByteArray("identity"));
    QVERIFY(readAll(*rig.task(id).savedPath) == body);
    QVERIFY(rig.task(id).savedPath->endsWith(QLatin1String("/Holiday.mp4")));
    QCOMPARE(rig.task(id).progress, 100);
    QVERIFY(rig.tempEmpty());
}

// Each row is a Content-Disposition header as raw bytes and the file name that must come out of
// it.
void CentralDownloadManagerTest::serverNameKeepsItsLetters_data()
{
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QString>("saved");
    const QString pound = QStringLiteral("\u00a3 rates.pdf");
    // The byte A3 is the pound sign in ISO-8859-1 but is not valid UTF-8 by itself, while C2 A3 in
    // the next row is the same sign in UTF-8. Both have to give the same name.
    QTest::addRow("raw iso-8859-1 bytes") << QByteArray("attachment; filename=\"\xA3 rates.pdf\"") << pound;
    QTest::addRow("raw utf-8 bytes") << QByteArray("attachment; filename=\"\xC2\xA3 rates.pdf\"") << pound;
    QTest::addRow("extended iso-8859-1") << QByteArray("attachment; filename*=ISO-8859-1''%A3%20rates.pdf") << pound;
    // %ZZ is no percent escape, so the extended name cannot be read and the plain one beside it is
    // used.
    QTest::addRow("broken extended beside a plain name")
        << QByteArray("attachment; filename*=UTF-8''%ZZ.pdf; filename=\"rates.pdf\"") << QStringLiteral("rates.pdf");
    // The semicolon lies inside the quotes and is part of the name. Splitting the header at each
    // semicolon would leave only the letter a.
    QTest::addRow("quoted name with a semicolon") << QByteArray("inline; filename=\"a;b.pdf\"") << QStringLiteral("a;b.pdf");
    // E2 80 AE is U+202E, which makes the text after it display from right to left and can
    // disguise an ending. The character is dropped and the letters stay in their stored order.
    QTest::addRow("right-to-left override") << QByteArray("attachment; filename*=UTF-8''invoice%E2%80%AEfdp.pdf")
                                            << QStringLiteral("invoicefdp.pdf");
}

void CentralDownloadManagerTest::serverNameKeepsItsLetters()
{
    // The name the server sends reaches the saved file whole: no U+FFFD, no charset glued to it.
    QFETCH(QByteArray, disposition);
    QFETCH(QString, saved);
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(200 * 1000, 3);
    serveSingle(server, "/n", body, 0, disposition);
    // The name looks like a generated one, which is what lets the server's name take its place in
    // the saved file.
    const QString id = rig.manager->startDownload(QStringLiteral("video_1700000000123.mp4"), QStringLiteral("video"),
                                                  server.url("/n/v.mp4").toString());
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(id), DownloadStatus::Complete, 20000);
    QVERIFY(rig.task(id).savedPath);
    QCOMPARE(QFileInfo(*rig.task(id).savedPath).fileName(), saved);
    QVERIFY(readAll(*rig.task(id).savedPath) == body);
}

// The server stops honouring ranges between the pause and the resume. Its 200 carries the whole
// file, so the held bytes have to be dropped and the answer written from the start.
void CentralDownloadManagerTest::resumeAnswered200RestartsOnce()
{
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(3 * 1000 * 1000, 7);
    serveSingle(server, "/r", body, 2);
    const QString id = rig.manager->startDownload(QStringLiteral("r.mp4"), QStringLiteral("video"),
                                                  server.url("/r/v.mp4").toString());
    QTRY_VERIFY_WITH_TIMEOUT(rig.task(id).progress >= 20, 20000);
    rig.manager->pauseTask(id);
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 20000);
    auto whole = ScriptedResponse::ok(body, "video/mp4");
    whole.rangesSupported = false;
    // The old handler is taken away first, so that the fixed answer for this path is the one that
    // counts.
    server.setHandler(nullptr);
    server.serve("/r/v.mp4", whole);
    rig.manager->resumeTask(id);
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(id), DownloadStatus::Complete, 20000);
    QCOMPARE(gets(server, "/r").size(), 2); // the 200 was the file: no third fetch
    // Adding the answer to the bytes held would give a file longer than 3,000,000 bytes, which
    // this comparison would catch.
    QVERIFY(readAll(*rig.task(id).savedPath) == body);
}

// The resume is answered with a 206 whose Content-Range does not start where the request did. Its
// bytes must not be joined to those held; the file is fetched again without a Range.
void CentralDownloadManagerTest::wrongRangeRestarts()
{
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(2 * 1000 * 1000, 9);
    serveSingle(server, "/w", body, 2);
    const QString id = rig.manager->startDownload(QStringLiteral("w.mp4"), QStringLiteral("video"),
                                                  server.url("/w/v.mp4").toString());
    QTRY_VERIFY_WITH_TIMEOUT(rig.task(id).progress >= 20, 20000);
    rig.manager->pauseTask(id);
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 20000);
    server.setHandler([body](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        if (r.hasHeader("Range")) {
            // A range that starts at 0 whatever was asked.
            auto wrong = ScriptedResponse::withStatus(206, body.left(1000));
            // Switched off so that the 206 and its header go out as written here and the server
            // does not cut a range of its own.
            wrong.rangesSupported = false;
            wrong.headers.append(std::pair<QByteArray, QByteArray>("Content-Range", "bytes 0-999/" + QByteArray::number(body.size())));
            return wrong;
        }
        return ScriptedResponse::ok(body, "video/mp4");
    });
    // A message announced to QTest this way has to arrive, or the test fails. So this line also
    // checks that the restart took the path meant here.
    QTest::ignoreMessage(QtWarningMsg, "[CDM] wrong range in the answer for \"w.mp4\" — restarting");
    rig.manager->resumeTask(id);
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(id), DownloadStatus::Complete, 20000);
    const auto requests = gets(server, "/w");
    // The last request asks for the whole file. With a Range the handler would send the wrong part
    // once more.
    QVERIFY(requests.last().header("Range").isEmpty());
    QVERIFY(readAll(*rig.task(id).savedPath) == body);
}

// A file of 3,000,000 bytes from a server with ranges comes over six connections, each with
// 500,000 bytes. Range ends are inclusive, so the first part is 0-499999 and the last
// 2500000-2999999.
void CentralDownloadManagerTest::sixRangesJoin()
{
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(3 * 1000 * 1000, 3);
    server.serve("/six/v.mp4", ScriptedResponse::ok(body, "video/mp4"));
    const QString id = rig.manager->startDownload(QStringLiteral("six.mp4"), QStringLiteral("video"),
                                                  server.url("/six/v.mp4").toString());
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(id), DownloadStatus::Complete, 20000);
    const auto requests = gets(server, "/six");
    QCOMPARE(requests.size(), 6);
    // The six requests arrive in no fixed order, so the ranges are collected in a set and looked
    // up.
    QSet<QByteArray> ranges;
    for (const auto &r : requests)
        ranges.insert(r.header("Range"));
    QVERIFY(ranges.contains("bytes=0-499999"));
    QVERIFY(ranges.contains("bytes=2500000-2999999"));
    QVERIFY(readAll(*rig.task(id).savedPath) == body);
    QVERIFY(rig.task(id).segmented);
    QCOMPARE(rig.task(id).activeConnections, 6);
    QVERIFY(rig.tempEmpty());
}

// The rows vary what the server says at the resume, in its probe and in its GETs. Together they
// cover the ways a held set of parts can or cannot be continued.
void CentralDownloadManagerTest::pausedSegmentedContinuesEachPart_data()
{
    // What the server answers at the resume: its HEAD (ranges or not, which version) and its GETs.
    QTest::addColumn<bool>("headRanges");
    QTest::addColumn<int>("headVersion");
    QTest::addColumn<int>("getVersion");
    QTest::addRow("same version: each part continues") << true << 1 << 1;
    QTest::addRow("ranges no longer served: one connection from the start") << false << 1 << 1;
    QTest::addRow("new version in the probe: one connection from the start") << true << 2 << 2;
    // The probe still shows version 1, so the parts do go out with If-Range for it. The GETs then
    // find version 2 and bring it whole.
    QTest::addRow("new version behind an old probe: If-Range brings it whole") << true << 1 << 2;
}

// A six-part download paused at about 70 %: each part keeps what it wrote in place, and the resume
// asks for the rest of each range of the version held (If-Range). A server that no longer serves
// ranges, or holds another version, gets the whole file over one connection from the start.
void CentralDownloadManagerTest::pausedSegmentedContinuesEachPart()
{
    QFETCH(bool, headRanges);
    QFETCH(int, headVersion);
    QFETCH(int, getVersion);
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // Both versions have the same length and different bytes. A file mixed from the two would have
    // the right size, so only the comparison of the contents can tell.
    const QByteArray v1 = ScriptedHttpServer::makeBody(3 * 1000 * 1000, 14);
    const QByteArray v2 = ScriptedHttpServer::makeBody(3 * 1000 * 1000, 41);
    const auto tag = etagOf;
    const QString id = pausedAtSeventy(rig, server, v1);
    QVERIFY(!id.isEmpty());
    QCOMPARE(rig.status(id), DownloadStatus::Paused);
    // Once the parts have stopped, each one's count stays with the task.
    QCOMPARE(rig.task(id).partBytes, QList<qint64>(6, 350 * 1000));
    QCOMPARE(rig.task(id).progress, 69);
    QVERIFY(rig.task(id).segmented);
    // The parts' one file stays, at the whole length, each part's bytes at their place.
    const QStringList files = QDir(rig.tempDir()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    // The file has its full length from the beginning, so its size says nothing about how much is
    // held. That is what the counts in partBytes are for.
    QCOMPARE(QFileInfo(QDir(rig.tempDir()).absoluteFilePath(files.first())).size(), qint64(v1.size()));

    server.setHandler([&](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        const int version = r.method == "HEAD" ? headVersion : getVersion;
        auto response = ScriptedResponse::ok(version == 1 ? v1 : v2, "video/mp4");
        response.headers.append({QByteArray("ETag"), tag(version)});
        response.rangesSupported = headRanges;
        // This is how HTTP defines If-Range: when the tag no longer fits, the Range is ignored and
        // the whole current file is sent with a 200.
        if (r.hasHeader("If-Range") && r.header("If-Range") != tag(version))
            response.rangesSupported = false; // not the version asked for: the whole new one
        return response;
    });
    // Drops the six requests from before the pause, so the list below holds what the resume sent
    // and nothing else.
    server.clearRequests();
    rig.manager->resumeTask(id);
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(id), DownloadStatus::Complete, 20000);
    // Each request becomes one string, such as bytes=350000-499999 if "v1" for part 0. A plain
    // fetch of the whole file has neither header and reads " if ".
    QStringList asked;
    for (const auto &r : gets(server, "/ps"))
        asked.append(QString::fromLatin1(r.header("Range") + " if " + r.header("If-Range")));
    asked.sort();
    QStringList expected;
    // The parts go on when the probe still offers ranges and still shows the version that is held.
    // Otherwise they are dropped before any part is asked for.
    const bool continued = headRanges && headVersion == 1;
    if (continued) {
        for (int i = 0; i < SegmentPlanner::kSegments; ++i) {
            const auto bounds = SegmentPlanner::boundsFor(i, v1.size());
            // The first byte to ask for is the part's start plus the 350,000 held: part 5 starts
            // at 2,500,000 and asks for bytes=2850000-2999999.
            expected.append(QStringLiteral("bytes=%1-%2 if \"v1\"").arg(bounds.start + 350 * 1000).arg(bounds.end));
        }
    }
    if (!continued || getVersion == 2)
        expected.append(QStringLiteral(" if ")); // the whole file from the start, once
    expected.sort();
    if (continued && getVersion == 2) {
        // The first part answered with the whole new version stops the others: how many of them had
        // gone out by then is the machine's timing. Each that went asked for its own rest of the
        // version held, and the new version was asked for once, whole.
        QCOMPARE(asked.count(QStringLiteral(" if ")), 1);
        // At least one part has to have gone out, because its answer is what reveals the new
        // version; the whole fetch makes the second.
        QVERIFY(asked.size() >= 2);
        for (const QString &one : std::as_const(asked))
            QVERIFY2(expected.contains(one), qPrintable(one));
        // No part asks twice: as a set the requests are as many as in the list.
        QCOMPARE(QSet<QString>(asked.cbegin(), asked.cend()).size(), asked.size());
    } else {
        QCOMPARE(asked, expected);
    }
    QVERIFY(readAll(*rig.task(id).savedPath) == (getVersion == 1 ? v1 : v2));
    // When the whole file came over one connection in the end, the task must no longer call itself
    // segmented.
    QCOMPARE(rig.task(id).segmented, continued && getVersion == 1);
    // The counts describe a file that has been saved and moved on. Left in the task, they could be
    // taken for held parts later.
    QVERIFY(rig.task(id).partBytes.isEmpty());
    QVERIFY(rig.tempEmpty());
}

// Each row is one way of answering wrongly at the resume. The number picks the case in the
// server's handler, and the flag says whether the right file can still be had.
void CentralDownloadManagerTest::hostileAnswersToAResume_data()
{
    QTest::addColumn<int>("lie");
    QTest::addColumn<bool>("saved"); // the right bytes saved, else the task failed with nothing saved
    // Each part gets bytes from the wrong place, and as the server still claims the same version
    // the task fails. In the next row the total differs, which points to a changed file, so it is
    // fetched whole.
    QTest::addRow("a range that starts elsewhere") << 0 << false;
    QTest::addRow("a range of another total") << 1 << true;
    QTest::addRow("a range of another version, If-Range ignored") << 2 << true;
    QTest::addRow("each part's first answer cut short") << 3 << true;
    QTest::addRow("the whole file of the same version") << 4 << true;
    QTest::addRow("a web page in the probe") << 5 << false;
}

// A server that lies when the held parts are continued: no byte of another version or place ever
// reaches the saved file; what it saves is the file as the server now holds it, byte for byte.
void CentralDownloadManagerTest::hostileAnswersToAResume()
{
    QFETCH(int, lie);
    QFETCH(bool, saved);
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray v1 = ScriptedHttpServer::makeBody(3 * 1000 * 1000, 51);
    const QByteArray v2 = ScriptedHttpServer::makeBody(3 * 1000 * 1000, 52);
    const QString id = pausedAtSeventy(rig, server, v1);
    QVERIFY(!id.isEmpty());
    // The ranges that were cut once already. It lives outside the handler, as it has to last from
    // one request to the next.
    QSet<QByteArray> cut;
    // In case 2 the server holds another version by now, and that version is the right result, not
    // the one the download began with.
    const QByteArray expected = lie == 2 ? v2 : v1;
    server.setHandler([&](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        auto response = ScriptedResponse::ok(v1, "video/mp4");
        response.headers.append({QByteArray("ETag"), etagOf(1)});
        const QByteArray range = r.header("Range");
        if (r.method == "HEAD") {
            if (lie == 5)
                response = ScriptedResponse::ok("<html></html>", "text/html");
            return response;
        }
        // A request without a Range is the fresh start after the held parts were given up. It is
        // answered honestly, with the version this server holds now.
        if (range.isEmpty())
            return lie == 2 ? [&] {
                auto whole = ScriptedResponse::ok(v2, "video/mp4");
                whole.headers.append({QByteArray("ETag"), etagOf(2)});
                return whole;
            }()
                            : response;
        // Takes the range apart: for bytes=350000-499999 the number begins at index 6 and the dash
        // stands at 12, which gives 350000 and 499999.
        const qint64 from = range.mid(6, range.indexOf('-') - 6).toLongLong();
        const qint64 to = range.mid(range.indexOf('-') + 1).toLongLong();
        switch (lie) {
        case 0: { // the bytes 1000 before the ones asked for
            // For 350000-499999 this sends the bytes 349000 to 498999. The length is as asked, so
            // only the start in Content-Range gives the shift away.
            auto shifted = ScriptedResponse::withStatus(206, v1.mid(from - 1000, to - from + 1));
            shifted.rangesSupported = false;
            shifted.headers = {{"ETag", etagOf(1)},
                               {"Content-Range", "bytes " + QByteArray::number(from - 1000) + '-' + QByteArray::number(to - 1000)
                                                     + '/' + QByteArray::number(v1.size())}};
            return shifted;
        }
        case 1: { // the asked bytes, of a file that is longer now
            // The bytes are right, but the header gives 3,000,005 as the whole length where
            // 3,000,000 was known.
            auto longer = ScriptedResponse::withStatus(206, v1.mid(from, to - from + 1));
            longer.rangesSupported = false;
            longer.headers = {{"ETag", etagOf(1)},
                              {"Content-Range", "bytes " + QByteArray::number(from) + '-' + QByteArray::number(to) + '/'
                                                    + QByteArray::number(v1.size() + 5)}};
            return longer;
        }
        case 2: { // another version's bytes at the asked place, If-Range ignored
            // Ranges still work in this answer, so each part gets a proper 206 of the asked place.
            // The ETag is the one sign that the bytes belong to another file.
            auto other = ScriptedResponse::ok(v2, "video/mp4");
            other.headers = {{"ETag", etagOf(2)}};
            return other;
        }
        case 3:
            // Keyed by the text of the Range: the first request for a range breaks off after 1000
            // bytes, and the same range asked again is served in full.
            if (!cut.contains(range)) {
                cut.insert(range);
                response.resetAfterBytes = 1000;
            }
            return response;
        case 4:
            // A 200 with all the bytes although a part was asked. The version fits, so this answer
            // is as good as the parts.
            response.rangesSupported = false;
            return response;
        }
        return response;
    });
    server.clearRequests();
    rig.manager->resumeTask(id);
    // (A cut part tries again after its pause on the clock, from where it held before.)
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // Cut parts wait on the fake clock before they try again, so each poll moves it by 500
            // ms. The other cases have to end without any wait.
            if (lie == 3)
                rig.clock.advance(500);
            return rig.status(id) == DownloadStatus::Complete || rig.status(id) == DownloadStatus::Failed;
        }(),
        20000);
    QCOMPARE(rig.status(id) == DownloadStatus::Complete, saved);
    if (saved)
        QVERIFY(readAll(*rig.task(id).savedPath) == expected);
    else
        QVERIFY(!rig.task(id).savedPath);
    QVERIFY(rig.tempEmpty());
}

// A resume that comes while the paused parts are still stopping waits for them, and goes on from
// what they wrote: no second run writes into the parts' file beside the first.
void CentralDownloadManagerTest::resumeRightAfterAPause()
{
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(3 * 1000 * 1000, 61);
    auto gate = std::make_shared<corvane::testsupport::ResponseGate>();
    server.setHandler([&](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        auto response = ScriptedResponse::ok(body, "video/mp4");
        response.headers.append({QByteArray("ETag"), etagOf(1)});
        // Answers stall until the gate opens. Requests that come after it, which are those of the
        // resume, are served at full speed.
        if (r.method == "GET" && !gate->isOpen()) {
            response.stallAfterBytes = 350 * 1000;
            response.gate = gate;
        }
        return response;
    });
    const QString id = rig.manager->startDownload(QStringLiteral("now.mp4"), QStringLiteral("video"),
                                                  server.url("/now/v.mp4").toString());
    QTRY_VERIFY_WITH_TIMEOUT(rig.task(id).segmentProgress == QList<int>(6, 70), 20000);
    // The first six requests have arrived by now, so what is recorded from here on belongs to the
    // resume.
    server.clearRequests();
    rig.manager->pauseTask(id);
    // Called straight after the pause, with the gate still shut, so the first parts cannot have
    // ended yet. The resume has to wait for them to stop and not start at once.
    rig.manager->resumeTask(id);
    gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(id), DownloadStatus::Complete, 20000);
    QStringList asked;
    for (const auto &r : gets(server, "/now"))
        asked.append(QString::fromLatin1(r.header("Range")));
    asked.sort();
    QStringList expected;
    for (int i = 0; i < SegmentPlanner::kSegments; ++i) {
        const auto bounds = SegmentPlanner::boundsFor(i, body.size());
        // The rest of each range after the 350,000 bytes held. A resume that began anew would ask
        // for 0-499999 as its first part and not 350000-499999.
        expected.append(QStringLiteral("bytes=%1-%2").arg(bounds.start + 350 * 1000).arg(bounds.end));
    }
    expected.sort();
    QCOMPARE(asked, expected);
    QVERIFY(readAll(*rig.task(id).savedPath) == body);
    QVERIFY(rig.tempEmpty());
}

// The same held download ends in two ways: let go as it is, or paused and taken up again. Both
// must finish in the same single file.
void CentralDownloadManagerTest::sixPartsWriteOneFileInPlace_data()
{
    QTest::addColumn<bool>("pause");
    QTest::addRow("held, then let go") << false;
    QTest::addRow("held, paused and resumed") << true;
}

// Every part writes its range into the run's one file, made at the whole length before the first
// byte: while the six are held the temporary folder holds that file only, and nothing is joined.
void CentralDownloadManagerTest::sixPartsWriteOneFileInPlace()
{
    QFETCH(bool, pause);
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(3 * 1000 * 1000, 16);
    auto held = ScriptedResponse::ok(body, "video/mp4");
    // Each part stops after 100,000 of its 500,000 bytes, which makes 20 % in all, so the wait for
    // 10 % below is sure to be met.
    held.stallAfterBytes = 100 * 1000;
    held.gate = std::make_shared<corvane::testsupport::ResponseGate>();
    server.serve("/ip/v.mp4", held);
    const QString id = rig.manager->startDownload(QStringLiteral("ip.mp4"), QStringLiteral("video"),
                                                  server.url("/ip/v.mp4").toString());
    QTRY_VERIFY_WITH_TIMEOUT(rig.task(id).progress >= 10, 20000);
    QVERIFY(rig.task(id).segmented);
    const QStringList files = QDir(rig.tempDir()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    // The whole length is there while most of the bytes are still missing, which shows that the
    // file was sized before it was filled.
    const QFileInfo file(QDir(rig.tempDir()).absoluteFilePath(files.first()));
    QCOMPARE(file.size(), qint64(body.size()));
    // Each held part has its first bytes at its own place in it.
    const auto everyPartInPlace = [&] {
        // Opened afresh at each poll, so each look reads what the parts have written by then.
        QFile in(file.absoluteFilePath());
        if (!in.open(QIODevice::ReadOnly))
            return false;
        for (int i = 0; i < SegmentPlanner::kSegments; ++i) {
            const qint64 start = SegmentPlanner::boundsFor(i, body.size()).start;
            // Part i starts at i times 500,000, and its first 100,000 bytes must equal the same
            // stretch of the body.
            if (!in.seek(start) || in.read(100 * 1000) != body.mid(start, 100 * 1000))
                return false;
        }
        return true;
    };
    // Polled because progress can reach 10 % before all six parts have written what they were
    // sent.
    QTRY_VERIFY_WITH_TIMEOUT(everyPartInPlace(), 20000);
    // Compared by name: no part has put a file of its own beside the shared one.
    QCOMPARE(QDir(rig.tempDir()).entryList(QDir::Files), files);
    if (pause) {
        rig.manager->pauseTask(id);
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 20000);
        // The pause keeps the one file, and the resume goes on in it.
        QCOMPARE(QDir(rig.tempDir()).entryList(QDir::Files), files);
        // The new answer has no gate. It has to be in place before the resume, or the resumed
        // parts would be held again.
        server.serve("/ip/v.mp4", ScriptedResponse::ok(body, "video/mp4"));
        rig.manager->resumeTask(id);
    } else {
        // Without a pause, the same six connections run on to their end.
        held.gate->open();
    }
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(id), DownloadStatus::Complete, 20000);
    QVERIFY(readAll(*rig.task(id).savedPath) == body);
    QVERIFY(rig.tempEmpty());
}

// A server promises more bytes than it has. The first GET brings 700,000 of a promised 701,000,
// the second asks from 700,000 on and gets 416, and the third fetches the file whole.
void CentralDownloadManagerTest::promisedLengthThatNeverCameStartsOver()
{
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(700 * 1000, 15);
    // Every byte arrives, but the answer promised more; the resume asks past the end and hears
    // 416 with a length that is not the promised one. Which is the file is unknowable, so the
    // bytes held are not trusted: the file is fetched again from the start.
    auto overpromised = ScriptedResponse::ok(body, "video/mp4");
    overpromised.sendContentLength = false;
    overpromised.headers.append(std::pair<QByteArray, QByteArray>("Content-Length", QByteArray::number(body.size() + 1000)));
    // Queued answers are used up in order before the one given to serve. The probe takes this 503
    // and so cannot tell the length beforehand.
    server.enqueue("/end/v.mp4", ScriptedResponse::withStatus(503)); // the probe
    server.enqueue("/end/v.mp4", overpromised);
    server.serve("/end/v.mp4", ScriptedResponse::ok(body, "video/mp4"));
    const QString id = rig.manager->startDownload(QStringLiteral("end.mp4"), QStringLiteral("video"),
                                                  server.url("/end/v.mp4").toString());
    // The message shows that the first try has ended and the retry is set. Moving the clock
    // earlier could pass before there is anything waiting on it.
    QTRY_COMPARE(rig.task(id).errorMessage.value_or(QString()), Failures::retrying(1));
    QTest::ignoreMessage(QtWarningMsg, "[CDM] the file changed on the server for \"end.mp4\" — restarting from the start");
    rig.clock.advance(2000);
    QTRY_VERIFY2(rig.status(id) == DownloadStatus::Complete, qPrintable(rig.task(id).statusLabel()));
    const auto requests = gets(server, "/end");
    QCOMPARE(requests.size(), 3);
    // This is the request past the end, and the one after it carries no Range because the held
    // bytes were dropped.
    QVERIFY(requests.at(1).header("Range").startsWith("bytes="));
    QVERIFY(!requests.last().hasHeader("Range"));
    QVERIFY(readAll(*rig.task(id).savedPath) == body);
}

// 2097151 is one byte less than 2 x 1024 x 1024. A file below that size is not split, although
// this server would serve ranges.
void CentralDownloadManagerTest::justBelowTwoMiBTakesOneConnection()
{
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(2097151, 4);
    server.serve("/o/v.bin", ScriptedResponse::ok(body));
    const QString id = rig.manager->startDownload(QStringLiteral("o.bin"), QStringLiteral("file"),
                                                  server.url("/o/v.bin").toString());
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(id), DownloadStatus::Complete, 20000);
    const auto requests = gets(server, "/o");
    QCOMPARE(requests.size(), 1);
    // A Range on the one request would show a split run with a single part, which is not what is
    // wanted here.
    QVERIFY(!requests.first().hasHeader("Range"));
    QVERIFY(!rig.task(id).segmented);
    QVERIFY(readAll(*rig.task(id).savedPath) == body);
}

// Each row lists the texts of the updates sent in turn, and the texts that must have reached the
// reporter at the end.
void CentralDownloadManagerTest::trackedFailureIsReported_data()
{
    QTest::addColumn<QStringList>("errors"); // one failed update per text ("-": cancelled instead)
    QTest::addColumn<QStringList>("reported");
    QTest::addRow("a failure, once") << QStringList{QStringLiteral("Could not save the file")}
                                     << QStringList{QStringLiteral("Could not save the file")};
    // The task has failed already when the second update comes, so the reporter must not hear of
    // it again.
    QTest::addRow("a second failed update reports nothing more")
        << QStringList{QStringLiteral("Server error (500)"), QStringLiteral("Server error (500)")}
        << QStringList{QStringLiteral("Server error (500)")};
    // The query may hold a signature or a key, so it is cut from an address inside the text before
    // the text is sent.
    QTest::addRow("the address in the text is not sent")
        << QStringList{QStringLiteral("Bad answer from http://127.0.0.1:9/v.mp4?sig=secret")}
        << QStringList{QStringLiteral("Bad answer from http://127.0.0.1:9/v.mp4")};
    QTest::addRow("a connection problem is not reported") << QStringList{QStringLiteral("Connection timed out")}
                                                          << QStringList{};
    QTest::addRow("a cancel is not reported") << QStringList{QStringLiteral("-")} << QStringList{};
}

// A transfer another component runs and mirrors into a task sends its failure to the same
// reporter as the queue's own runs.
void CentralDownloadManagerTest::trackedFailureIsReported()
{
    QFETCH(QStringList, errors);
    QFETCH(QStringList, reported);
    Rig rig;
    const QString id = rig.manager->trackExternalDownload(QStringLiteral("clip.mp4"), QStringLiteral("video"));
    // The transfer is under way at 40 % before it fails, as a real one would be.
    rig.manager->updateTrackedTask(id, 40, DownloadStatus::Downloading);
    for (const QString &error : std::as_const(errors)) {
        if (error == u"-")
            rig.manager->updateTrackedTask(id, std::nullopt, DownloadStatus::Cancelled);
        else
            rig.manager->updateTrackedTask(id, std::nullopt, DownloadStatus::Failed, std::nullopt, error);
    }
    QCOMPARE(rig.reporter.errors, reported);
    // The address goes to the reporter beside the text and must not carry the query either.
    for (const QString &url : std::as_const(rig.reporter.urls))
        QVERIFY(!url.contains(QLatin1String("secret")));
}

void CentralDownloadManagerTest::serverErrorFourTimes_data()
{
    QTest::addColumn<bool>("privateTab");
    QTest::addRow("ordinary tab's download") << false;
    QTest::addRow("private tab's download") << true;
}

// A server that keeps failing: three retries, then a failed task, a failure notice and a report to
// the backend; a private tab's download fails the same way but is never reported.
void CentralDownloadManagerTest::serverErrorFourTimes()
{
    QFETCH(bool, privateTab);
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // The same 503 goes to the probe and to each GET, so no try can succeed.
    server.serve("/e/v.mp4", ScriptedResponse::withStatus(503, "busy"));
    const QString url = server.url("/e/v.mp4?sig=secret").toString();
    const QString id = rig.manager->startDownload(QStringLiteral("e.mp4"), QStringLiteral("video"), url, std::nullopt, privateTab);
    // The first failure is awaited without moving the clock: it comes from the network and needs
    // no wait.
    QTRY_COMPARE(rig.task(id).errorMessage.value_or(QString()), Failures::retrying(1));
    // The comma expression moves the clock by 500 ms at each poll and then looks at the status. So
    // the waits between the tries pass however long they are.
    QTRY_VERIFY_WITH_TIMEOUT((rig.clock.advance(500), rig.status(id) == DownloadStatus::Failed), 20000);
    QCOMPARE(rig.task(id).errorMessage.value_or(QString()), Failures::serverError());
    // The first try and three retries make four GETs. The probe is a HEAD and is not counted.
    QCOMPARE(gets(server, "/e").size(), 4);
    if (privateTab) {
        // A private download must leave no trace in the reports, neither its error nor its
        // address. The notice on the user's own screen is still shown.
        QCOMPARE(rig.reporter.errors, QStringList());
        QCOMPARE(rig.reporter.urls, QStringList());
    } else {
        QCOMPARE(rig.reporter.errors, QStringList{Failures::serverError()});
        QVERIFY(!rig.reporter.urls.first().contains(QLatin1String("secret")));
    }
    QCOMPARE(rig.notifier.visible.value(BackgroundDownloadService::kFailedId).title, QStringLiteral("e.mp4"));
    QCOMPARE(rig.saver.calls, 0);
}

// The ways in which a server can fail a whole run of tries. Each has its own text, which textOf
// gives.
enum class Fault { BodyEndsEarly,
                   Reset,
                   ServerError,
                   NobodyListens };

// The last case leaves the switch for the return below. So each path returns a value and, without
// a default, a compiler can still warn when a new fault is not handled.
QString textOf(Fault fault)
{
    switch (fault) {
    case Fault::BodyEndsEarly:
        return Failures::shortBody();
    case Fault::Reset:
        return Failures::connectionReset();
    case Fault::ServerError:
        return Failures::serverError();
    case Fault::NobodyListens:
        break;
    }
    return Failures::noNetwork();
}

// The fault travels as a number, since the enum is not declared as a meta type. Nothing answering
// is the one fault not reported: it may as well be the user's own connection.
void CentralDownloadManagerTest::failureSaysWhatHappened_data()
{
    QTest::addColumn<int>("faultRow");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("reported");
    QTest::addRow("body ends before its length") << int(Fault::BodyEndsEarly) << QStringLiteral("en") << true;
    QTest::addRow("connection reset mid-body") << int(Fault::Reset) << QStringLiteral("en") << true;
    QTest::addRow("server error") << int(Fault::ServerError) << QStringLiteral("en") << true;
    QTest::addRow("nothing answers") << int(Fault::NobodyListens) << QStringLiteral("en") << false;
    QTest::addRow("body ends early, in German") << int(Fault::BodyEndsEarly) << QStringLiteral("de") << true;
    QTest::addRow("nothing answers, in Japanese") << int(Fault::NobodyListens) << QStringLiteral("ja") << false;
}

// Every try fails the same way: the failed task says which way, in the user's language, and only
// the server's faults go to the failure reports.
void CentralDownloadManagerTest::failureSaysWhatHappened()
{
    QFETCH(int, faultRow);
    QFETCH(QString, language);
    QFETCH(bool, reported);
    const auto fault = Fault(faultRow);
    // The task keeps the failure's code; its words are the language's.
    const QString code = textOf(fault);
    // Read before the language is switched, to have the English words for the comparison.
    const QString english = Failures::shownText(code);
    // The language belongs to the whole process. The guard sets it back even when a failed check
    // leaves the function early, or the rows that follow would run in this one's language.
    i18n::AppLocaleSource::instance().setLocaleTag(language);
    const auto restore = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("en")); });
    const QString message = Failures::shownText(code);
    // In English the words must be the same as before; in any other language they must differ,
    // which shows that a translation was found.
    QCOMPARE(message == english, language == QLatin1String("en"));
    // The four codes have to be different from each other. Were two equal, the check of the task's
    // code below could pass for the wrong fault.
    QCOMPARE(QSet<QString>({Failures::shortBody(), Failures::connectionReset(), Failures::serverError(),
                            Failures::noNetwork()})
                 .size(),
             4);
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(800 * 1000, 13);
    auto answer = ScriptedResponse::ok(body, "video/mp4");
    // Without ranges a retry cannot go on from the 1000 bytes it has, so each try fails as the
    // first did.
    answer.rangesSupported = false;
    answer.resetAfterBytes = 1000;
    // Both faults stop after 1000 bytes. This flag makes the difference between a connection that
    // is reset and one that just ends too early.
    answer.tcpReset = fault == Fault::Reset;
    server.enqueue("/f/v.mp4", ScriptedResponse::withStatus(503)); // the probe
    server.serve("/f/v.mp4", fault == Fault::ServerError ? ScriptedResponse::withStatus(502) : answer);
    QUrl url = server.url("/f/v.mp4");
    testsupport::RefusingPort refusing;
    if (fault == Fault::NobodyListens) {
        QVERIFY(refusing.port() != 0);
        // The address stays the same but for the port, which belongs to a socket that refuses
        // connections. The answers set up above are not used then.
        url.setPort(refusing.port());
    }
    const QString id = rig.manager->startDownload(QStringLiteral("f.mp4"), QStringLiteral("video"), url.toString());
    QTRY_VERIFY_WITH_TIMEOUT((rig.clock.advance(500), rig.status(id) == DownloadStatus::Failed), 20000);
    // The task stores the code and not the words. A task that failed in one language can thus be
    // shown in another.
    QCOMPARE(rig.task(id).errorMessage.value_or(QString()), code);
    QCOMPARE(rig.task(id).statusLabel(), message);
    QCOMPARE(rig.reporter.errors, reported ? QStringList{code} : QStringList());
    QCOMPARE(rig.saver.calls, 0);
}

void CentralDownloadManagerTest::stallBeyondIdleTimeoutRetries()
{
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(1000 * 1000, 5);
    auto stalled = ScriptedResponse::ok(body, "video/mp4");
    // 300,000 of 1,000,000 bytes are 30 %, so the wait for 25 below is met before the connection
    // goes quiet.
    stalled.stallAfterBytes = 300 * 1000;
    stalled.stallMs = 600000;                                      // real time: only the client's idle time-out ends it
    server.enqueue("/s/v.mp4", ScriptedResponse::withStatus(503)); // the probe
    server.enqueue("/s/v.mp4", stalled);
    server.serve("/s/v.mp4", ScriptedResponse::ok(body, "video/mp4"));
    const QString id = rig.manager->startDownload(QStringLiteral("s.mp4"), QStringLiteral("video"),
                                                  server.url("/s/v.mp4").toString());
    QTRY_VERIFY_WITH_TIMEOUT(rig.task(id).progress >= 25, 20000);
    // One millisecond past 15 minutes without data on the fake clock, which is when the client
    // gives the connection up.
    rig.clock.advance(900 * 1000 + 1);
    QTRY_COMPARE(rig.task(id).errorMessage.value_or(QString()), Failures::retrying(1));
    // Lets the wait before the retry pass. The second GET then asks by Range for what is missing,
    // as the first 300,000 bytes are good.
    rig.clock.advance(2000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(id), DownloadStatus::Complete, 20000);
    const auto requests = gets(server, "/s");
    QCOMPARE(requests.size(), 2);
    QVERIFY(requests.last().header("Range").startsWith("bytes="));
    QVERIFY(readAll(*rig.task(id).savedPath) == body);
}

// These answers mean that asking again would not help, so each has a text of its own and no retry.
void CentralDownloadManagerTest::refusedStatuses_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addRow("401") << 401 << Failures::kNotAvailable;
    QTest::addRow("403") << 403 << Failures::kNotAvailable;
    QTest::addRow("404") << 404 << Failures::kNotFound;
    QTest::addRow("429") << 429 << Failures::kTooManyRequests;
}

void CentralDownloadManagerTest::refusedStatuses()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // The error page is 20,000 bytes long, large enough to pass for a file if the status were
    // overlooked.
    server.serve("/f/doc.pdf", ScriptedResponse::withStatus(status, QByteArray(20000, '<')));
    const QString id = rig.manager->startDownload(QStringLiteral("doc.pdf"), QStringLiteral("file"),
                                                  server.url("/f/doc.pdf").toString());
    // The clock is not moved here. A task that waited for a retry would not reach Failed, so this
    // also shows that it gives up at once.
    QTRY_COMPARE(rig.status(id), DownloadStatus::Failed);
    QCOMPARE(rig.task(id).errorMessage.value_or(QString()), text);
    QCOMPARE(rig.saver.calls, 0);
    QVERIFY(rig.tempEmpty());
}

// The server's type says nothing useful, so the page has to be recognised by its first bytes. It
// is refused for a video as well as for a picture.
void CentralDownloadManagerTest::webPageForVideoFails()
{
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // The blanks bring the page to about a megabyte, so its size does not give it away.
    QByteArray page = "<!DOCTYPE HTML><html>" + QByteArray(1000 * 1000, ' ');
    server.serve("/p/v", ScriptedResponse::ok(page, "application/octet-stream"));
    const QString video = rig.manager->startDownload(QStringLiteral("v.mp4"), QStringLiteral("video"),
                                                     server.url("/p/v").toString());
    QTRY_COMPARE(rig.status(video), DownloadStatus::Failed);
    QCOMPARE(rig.task(video).errorMessage.value_or(QString()), Failures::kWebPageBytes);
    // A page is no picture either.
    const QString image = rig.manager->startDownload(QStringLiteral("v.png"), QStringLiteral("image"),
                                                     server.url("/p/v?x=2").toString());
    QTRY_COMPARE(rig.status(image), DownloadStatus::Failed);
    QCOMPARE(rig.task(image).errorMessage.value_or(QString()), Failures::kWebPageBytes);
    // 300 bytes that are no web page still fail, and with the same text as an answer without any
    // content.
    server.serve("/p/small", ScriptedResponse::ok(QByteArray(300, 'x')));
    const QString tiny = rig.manager->startDownload(QStringLiteral("t.bin"), QStringLiteral("file"),
                                                    server.url("/p/small").toString());
    QTRY_COMPARE(rig.status(tiny), DownloadStatus::Failed);
    QCOMPARE(rig.task(tiny).errorMessage.value_or(QString()), Failures::kEmpty);
    QCOMPARE(rig.saver.calls, 0);
    QVERIFY(rig.tempEmpty());
}

// Two signs give a page away and have different texts: the type the server names, and the bytes
// themselves. The rows pair them with video, audio and pictures.
void CentralDownloadManagerTest::onlyMediaIsSavedAsMedia_data()
{
    QTest::addColumn<QString>("mediaType");
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::addColumn<QString>("failure"); // empty: saved, with the bytes served
    // The page starts with a line break and blanks, so the check has to look past them. The 2000
    // blanks at the end keep it from failing as too small.
    const QByteArray page = "\n  <!doctype html><html><body>This link has expired</body></html>" + QByteArray(2000, ' ');
    // A playlist is a text that lists pieces of a video. Saved under the video's name, it would
    // not play.
    const QByteArray playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXTINF:10,\nseg1.ts\n" + QByteArray(2000, '\n');
    QTest::addRow("page as text/html, video") << QStringLiteral("video") << ScriptedResponse::ok(page, "text/html")
                                              << Failures::kWebPageType;
    QTest::addRow("page as video/mp4") << QStringLiteral("video") << ScriptedResponse::ok(page, "video/mp4")
                                       << Failures::kWebPageBytes;
    // The tag comes after a comment here. A check that looked for a tag at the very start would
    // miss it.
    const QByteArray commentFirst = "<!-- error 403 --><HTML><body>Sign in to watch</body></HTML>" + QByteArray(2000, ' ');
    QTest::addRow("page opening with a comment, as video/mp4")
        << QStringLiteral("video") << ScriptedResponse::ok(commentFirst, "video/mp4") << Failures::kWebPageBytes;
    QTest::addRow("page opening with a script, as audio/mpeg")
        << QStringLiteral("audio") << ScriptedResponse::ok("<script>location='/login'</script>" + QByteArray(2000, ' '), "audio/mpeg")
        << Failures::kWebPageBytes;
    QTest::addRow("playlist as video/mp4") << QStringLiteral("video") << ScriptedResponse::ok(playlist, "video/mp4")
                                           << Failures::kNotMedia;
    QTest::addRow("playlist as audio/mpeg") << QStringLiteral("audio") << ScriptedResponse::ok(playlist, "audio/mpeg")
                                            << Failures::kNotMedia;
    QTest::addRow("page as image/jpeg") << QStringLiteral("image") << ScriptedResponse::ok(page, "image/jpeg")
                                        << Failures::kWebPageBytes;
    QTest::addRow("page as text/html, image") << QStringLiteral("image") << ScriptedResponse::ok(page, "text/html")
                                              << Failures::kWebPageType;
    auto empty = ScriptedResponse::ok(QByteArray(), "video/mp4");
    QTest::addRow("empty, said so, video") << QStringLiteral("video") << empty << Failures::kEmpty;
    // An empty file can be right: the length of 0 was stated and no media was asked for. The same
    // answer for a video is a failure.
    QTest::addRow("empty, said so, file") << QStringLiteral("file") << ScriptedResponse::ok(QByteArray(), "text/plain")
                                          << QString();
    auto unsaid = ScriptedResponse::ok(QByteArray(), "text/plain");
    // Without a length, an empty answer cannot be told from one that broke off, so it is refused
    // even for a plain file.
    unsaid.sendContentLength = false;
    QTest::addRow("empty, unsaid, file") << QStringLiteral("file") << unsaid << Failures::kEmpty;
    // A picture that is written as markup: the leading angle bracket alone must not make it a web
    // page.
    const QByteArray svg = "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>" + QByteArray(2000, ' ');
    QTest::addRow("svg picture") << QStringLiteral("image") << ScriptedResponse::ok(svg, "image/svg+xml") << QString();
}

void CentralDownloadManagerTest::onlyMediaIsSavedAsMedia()
{
    QFETCH(QString, mediaType);
    QFETCH(ScriptedResponse, answer);
    QFETCH(QString, failure);
    // One connection in each row, so that the same checks on the type and the bytes are met each
    // time.
    Rig rig(CentralDownloadManager::Services::PathChoice::SingleOnly);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.serve("/m/clip", answer);
    const QString id = rig.manager->startDownload(QStringLiteral("clip page.mp4"), mediaType, server.url("/m/clip").toString());
    // Some answers may be tried again first, so the clock runs along until the task has ended one
    // way or the other.
    QTRY_VERIFY_WITH_TIMEOUT((rig.clock.advance(500), !rig.task(id).isActive()), 30000);
    if (failure.isEmpty()) {
        QVERIFY2(rig.status(id) == DownloadStatus::Complete, qPrintable(rig.task(id).errorMessage.value_or(QString())));
        QVERIFY(readAll(*rig.task(id).savedPath) == answer.body);
        // Needed for the empty file: readAll gives an empty array for a missing file too, and the
        // comparison above would hold without one.
        QVERIFY(QFileInfo::exists(*rig.task(id).savedPath));
        QCOMPARE(rig.saver.calls, 1);
    } else {
        QCOMPARE(rig.status(id), DownloadStatus::Failed);
        QCOMPARE(rig.task(id).errorMessage.value_or(QString()), failure);
        QCOMPARE(rig.saver.calls, 0);
    }
    QVERIFY(rig.tempEmpty());
}

// The connection breaks after 200,000 of 800,000 bytes. The retry asks for the rest by Range, so
// two GETs are enough.
void CentralDownloadManagerTest::shortReadContinues()
{
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(800 * 1000, 11);
    auto cut = ScriptedResponse::ok(body, "video/mp4");
    cut.resetAfterBytes = 200 * 1000;
    // With its probe refused, the run goes over one connection, which is the path this test is
    // about.
    server.enqueue("/c/v.mp4", ScriptedResponse::withStatus(503)); // the probe
    server.enqueue("/c/v.mp4", cut);
    server.serve("/c/v.mp4", ScriptedResponse::ok(body, "video/mp4"));
    const QString id = rig.manager->startDownload(QStringLiteral("c.mp4"), QStringLiteral("video"),
                                                  server.url("/c/v.mp4").toString());
    QTRY_VERIFY_WITH_TIMEOUT((rig.clock.advance(500), rig.status(id) == DownloadStatus::Complete), 20000);
    const auto requests = gets(server, "/c");
    QCOMPARE(requests.size(), 2);
    QVERIFY(requests.last().header("Range").startsWith("bytes="));
    QVERIFY(readAll(*rig.task(id).savedPath) == body);
}

// A server that says it serves ranges answers the parts in ways it should not. A 200 with the
// whole file is kept and finished over that one connection; a wrong range fails the run.
enum class PartAnswer {
    WholeToEvery,   // every part gets 200 and the whole file
    WholeToOne,     // part 3 gets the whole file, the others their ranges
    WholeBreaksOff, // the whole file, cut off the first time
    WrongStart,     // part 2 gets a 206 of another range
    WrongEnd,       // part 2 gets a 206 from its start that ends before the end it asked for
};

// A 200 with the whole file can be used whichever part asked for it. A 206 of the wrong range
// cannot, and the task ends with the text for ignored ranges.
void CentralDownloadManagerTest::hostilePartAnswers_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("completes");
    QTest::addColumn<QString>("error");
    QTest::addRow("200 to every part") << int(PartAnswer::WholeToEvery) << true << QString();
    QTest::addRow("200 to one part") << int(PartAnswer::WholeToOne) << true << QString();
    QTest::addRow("200 cut off, then whole") << int(PartAnswer::WholeBreaksOff) << true << QString();
    QTest::addRow("206 with the wrong start") << int(PartAnswer::WrongStart) << false << QString(Failures::kRangeIgnored);
    QTest::addRow("206 with the wrong end") << int(PartAnswer::WrongEnd) << false << QString(Failures::kRangeIgnored);
}

void CentralDownloadManagerTest::hostilePartAnswers()
{
    QFETCH(int, answer);
    QFETCH(bool, completes);
    QFETCH(QString, error);
    const auto kind = PartAnswer(answer);
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(3 * 1000 * 1000, 12);
    // The ranges whose whole answer was cut off once: a part asks its range again when it tries again.
    auto cutOff = std::make_shared<QSet<QByteArray>>();
    server.setHandler([body, kind, cutOff](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        // The probe promises ranges and the full length, which is what makes the queue send six
        // parts. The length is set by hand, as the answer itself has no body.
        if (r.method == "HEAD") {
            auto head = ScriptedResponse::ok(QByteArray(), "video/mp4");
            head.sendContentLength = false;
            head.headers.append(std::pair<QByteArray, QByteArray>("Content-Length", QByteArray::number(body.size())));
            head.headers.append(std::pair<QByteArray, QByteArray>("Accept-Ranges", "bytes"));
            head.rangesSupported = false;
            return head;
        }
        const QByteArray range = r.header("Range");
        // The beginning of the Range that a part sends: for part 2 it is "bytes=1000000-". The
        // closing dash keeps a longer number from matching.
        const auto startOf = [&](int part) {
            return "bytes=" + QByteArray::number(SegmentPlanner::boundsFor(part, body.size()).start) + '-';
        };
        // Part 2 asked from 1,000,000 on and gets the first 1000 bytes of the file, truthfully
        // labelled as 0-999.
        if (kind == PartAnswer::WrongStart && range.startsWith(startOf(2))) {
            auto wrong = ScriptedResponse::withStatus(206, body.left(1000));
            wrong.rangesSupported = false;
            wrong.headers.append(std::pair<QByteArray, QByteArray>("Content-Range", "bytes 0-999/" + QByteArray::number(body.size())));
            return wrong;
        }
        if (kind == PartAnswer::WrongEnd && range.startsWith(startOf(2))) {
            // The start is right and the end is not: 1000000-1000999 comes where 1000000-1499999
            // was asked for. The part must not be taken as complete.
            const qint64 start = SegmentPlanner::boundsFor(2, body.size()).start;
            auto shorter = ScriptedResponse::withStatus(206, body.mid(start, 1000));
            shorter.rangesSupported = false;
            shorter.headers.append(std::pair<QByteArray, QByteArray>(
                "Content-Range", "bytes " + QByteArray::number(start) + '-' + QByteArray::number(start + 999) + '/'
                                     + QByteArray::number(body.size())));
            return shorter;
        }
        auto response = ScriptedResponse::ok(body, "video/mp4");
        // In the two wrong-range cases the other parts get honest ranges, so part 2 alone decides
        // the run. In the case of one whole answer it is part 3, starting at 1,500,000, that gets
        // the 200.
        response.rangesSupported = kind == PartAnswer::WrongStart || kind == PartAnswer::WrongEnd
                                   || (kind == PartAnswer::WholeToOne && !range.startsWith(startOf(3)));
        // Each part's first answer, however many of the six go out before the run keeps one.
        if (!response.rangesSupported && kind == PartAnswer::WholeBreaksOff && !cutOff->contains(range)) {
            cutOff->insert(range);
            // Half a million bytes is exactly the length of one part. A part that counted bytes
            // alone could believe it was finished.
            response.resetAfterBytes = 500 * 1000;
        }
        return response;
    });
    const QString id = rig.manager->startDownload(QStringLiteral("i.mp4"), QStringLiteral("video"),
                                                  server.url("/i/v.mp4").toString());
    const DownloadStatus end = completes ? DownloadStatus::Complete : DownloadStatus::Failed;
    QTRY_VERIFY_WITH_TIMEOUT((rig.clock.advance(500), rig.status(id) == end), 20000);
    QCOMPARE(rig.task(id).errorMessage.value_or(QString()), error);
    QCOMPARE(rig.saver.calls, completes ? 1 : 0);
    if (completes) {
        QVERIFY(readAll(*rig.task(id).savedPath) == body);
        // The run began with six parts and ended with one connection, and the task has to show the
        // latter.
        QVERIFY(!rig.task(id).segmented);
        QCOMPARE(rig.task(id).activeConnections, 1);
        QVERIFY(rig.tempEmpty());
    }
    // No part file outlives the run.
    for (const QString &name : QDir(rig.tempDir()).entryList(QDir::Files))
        QVERIFY2(!name.contains(QLatin1String("_seg")), qPrintable(name));
}

// Part 0 gets a 404 while the five others are still receiving. The failure must end them at once,
// close their connections and remove what they wrote.
void CentralDownloadManagerTest::failingPartStopsSiblings()
{
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(3 * 1000 * 1000, 13);
    server.setHandler([body](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        // The probe has no Range and so is answered normally. Only the part that starts at byte 0
        // is refused.
        if (r.header("Range").startsWith("bytes=0-"))
            return ScriptedResponse::withStatus(404, "gone");
        auto response = ScriptedResponse::ok(body, "video/mp4");
        // 16 KiB every 200 ms: a part of 500,000 bytes needs 31 chunks, about 6 s. The siblings
        // are thus still busy when part 0 fails.
        response.chunkBytes = 16 * 1024;
        response.chunkDelayMs = 200; // far slower than the test
        return response;
    });
    const QString id = rig.manager->startDownload(QStringLiteral("f.mp4"), QStringLiteral("video"),
                                                  server.url("/f/v.mp4").toString());
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(id), DownloadStatus::Failed, 20000);
    // The server sees a cancelled sibling only at its next write; give a loaded machine time.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 20000);
    QVERIFY(rig.tempEmpty());
}

// One part alone, and all six at once. In the second row the waits of several parts overlap under
// the same run.
void CentralDownloadManagerTest::partsBreakOffAndRecover_data()
{
    QTest::addColumn<QList<int>>("breaking");
    QTest::addRow("part 0 twice") << QList<int>{0};
    QTest::addRow("every part twice") << QList<int>{0, 1, 2, 3, 4, 5};
}

void CentralDownloadManagerTest::partsBreakOffAndRecover()
{
    // Each retry waits on the clock with the run's cancel token: the wait and the token must
    // outlive each other however the parts end.
    QFETCH(QList<int>, breaking);
    Rig rig;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(3 * 1000 * 1000, 21);
    // The number of GETs so far for each part. It is shared through a pointer, as the handler
    // keeps its own copy of what it captures.
    auto tries = std::make_shared<QHash<int, int>>();
    server.setHandler([body, breaking, tries](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        auto response = ScriptedResponse::ok(body, "video/mp4");
        if (r.method != "GET")
            return response;
        // Finds the part from the first byte asked for: 1,000,000 divided by 500,000 is 2. A retry
        // that starts further on, at 1,100,000, still gives 2.
        const int part = int(r.header("Range").mid(6).split('-').value(0).toLongLong() / 500000);
        // The first two answers of a breaking part end after 100,000 bytes and the third is whole.
        // A part outside the list is not counted, as the first condition already fails.
        if (breaking.contains(part) && ++(*tries)[part] <= 2)
            response.resetAfterBytes = 100 * 1000;
        return response;
    });
    const QString id = rig.manager->startDownload(QStringLiteral("b.mp4"), QStringLiteral("video"),
                                                  server.url("/b/v.mp4").toString());
    // On a time-out the message shows the task's label, the number of GETs and the timers still
    // pending, which tells a stuck wait from a slow server.
    QTRY_VERIFY2_WITH_TIMEOUT((rig.clock.advance(500), rig.status(id) == DownloadStatus::Complete),
                              qPrintable(rig.task(id).statusLabel() + u' ' + QString::number(gets(server, "/b").size())
                                         + u' ' + QString::number(rig.clock.pendingTimers())),
                              30000);
    QVERIFY(readAll(*rig.task(id).savedPath) == body);
    // Six first requests and two more for each breaking part: 8 for one part, 18 for six.
    QCOMPARE(gets(server, "/b").size(), 6 + 2 * int(breaking.size()));
    QVERIFY(rig.tempEmpty());
}

namespace {

// A file on a server that misbehaves in one way, for one or six connections.
enum class Misfit {
    UnaskedPart,         // a plain GET answered with the second half (206) once
    Grown,               // a later answer's Content-Range gives another whole length
    Gzip,                // the body in gzip although identity was asked
    EtagChanged,         // "A" for the first answers, then "B"; If-Range ignored
    EtagChangedHonoured, // the same, and the server answers a stale If-Range with all of "B"
    LastModifiedChanged  // no ETag; Last-Modified of "A" for the first answers, then of "B"; If-Range ignored
};

} // namespace

void CentralDownloadManagerTest::answersThatDoNotFitAreNeverSaved_data()
{
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("misfit");
    QTest::addColumn<QString>("failure"); // empty: complete with the server's current bytes
    // Puts the number of parts into the row's name, so the same misfit with one and with six parts
    // can be told apart in the output.
    const auto row = [](const char *name, int parts, Misfit misfit, const QString &failure = {}) {
        QTest::addRow("%s, %d part(s)", name, parts) << parts << int(misfit) << failure;
    };
    row("unasked 206", 1, Misfit::UnaskedPart);
    row("other whole length", 1, Misfit::Grown);
    row("other whole length", 6, Misfit::Grown);
    // The encoded rows fail, since identity was asked for and the bytes cannot be taken as the
    // file. The other rows can recover by fetching anew.
    row("gzip body", 1, Misfit::Gzip, Failures::kEncodedAnswer);
    row("gzip body", 6, Misfit::Gzip, Failures::kEncodedAnswer);
    row("ETag changed", 1, Misfit::EtagChanged);
    row("ETag changed", 6, Misfit::EtagChanged);
    row("ETag changed, If-Range honoured", 1, Misfit::EtagChangedHonoured);
    row("ETag changed, If-Range honoured", 6, Misfit::EtagChangedHonoured);
    row("Last-Modified changed", 1, Misfit::LastModifiedChanged);
    row("Last-Modified changed", 6, Misfit::LastModifiedChanged);
}

void CentralDownloadManagerTest::answersThatDoNotFitAreNeverSaved()
{
    QFETCH(int, parts);
    QFETCH(int, misfit);
    QFETCH(QString, failure);
    using Choice = CentralDownloadManager::Services::PathChoice;
    Rig rig(parts == 1 ? Choice::SingleOnly : Choice::SixParts);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // Two versions with different bytes. They have the same length except in the Grown case, where
    // the second is 1000 bytes longer, so in the others a mixture would not show by its size.
    const QByteArray a = ScriptedHttpServer::makeBody(3 * 1024 * 1024, 31);
    const QByteArray b = ScriptedHttpServer::makeBody(misfit == int(Misfit::Grown) ? 3 * 1024 * 1024 + 1000
                                                                                   : 3 * 1024 * 1024,
                                                      32);
    // Counts the GETs of this run; within this test it hides the helper function of the same name.
    // The handler copies the pointer, so the count lasts from call to call.
    auto gets = std::make_shared<int>(0);
    const QByteArray lastModifiedA = "Wed, 01 Jan 2025 10:00:00 GMT";
    const QByteArray lastModifiedB = "Wed, 01 Jan 2025 10:00:01 GMT";
    server.setHandler([=](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        const bool head = r.method == "HEAD";
        const int n = head ? 0 : ++*gets;
        // Version A for the first answers (one part: the first, six: the probe and three parts), B after.
        const bool changes = misfit == int(Misfit::Grown) || misfit == int(Misfit::EtagChanged)
                             || misfit == int(Misfit::EtagChangedHonoured) || misfit == int(Misfit::LastModifiedChanged);
        // With one connection the first GET is answered from version A, with six the first three
        // are. The change thus falls in the middle of the file in both cases.
        const bool newer = changes && n > (parts == 6 ? 3 : 1);
        auto response = ScriptedResponse::ok(newer ? b : a, "video/mp4");
        if (misfit == int(Misfit::EtagChanged) || misfit == int(Misfit::EtagChangedHonoured))
            response.headers.append({QByteArray("ETag"), QByteArray(newer ? "\"B\"" : "\"A\"")});
        if (misfit == int(Misfit::LastModifiedChanged))
            response.headers.append({QByteArray("Last-Modified"), newer ? lastModifiedB : lastModifiedA});
        // This server knows the rule for If-Range: a tag that is no longer current gets the whole
        // new file and not a part of it.
        if (misfit == int(Misfit::EtagChangedHonoured) && r.hasHeader("If-Range") && r.header("If-Range") != "\"B\"" && newer)
            response.rangesSupported = false; // a stale If-Range gets the whole new file
        if (head)
            return response;
        // Without this break one connection would finish with version A in its first answer and
        // not meet the change. After 1 MiB it has to ask again.
        if (changes && parts == 1 && n == 1)
            response.resetAfterBytes = 1024 * 1024; // the first answer breaks off
        // A request without a Range gets a 206 with the second half: bytes 1572864 to 3145727 of
        // 3145728. Saved as it is, that would be half a file.
        if (misfit == int(Misfit::UnaskedPart) && n == 1) {
            response.status = 206;
            response.rangesSupported = false;
            response.body = a.mid(a.size() / 2);
            response.headers.append({"Content-Range", "bytes " + QByteArray::number(a.size() / 2) + '-'
                                                          + QByteArray::number(a.size() - 1) + '/'
                                                          + QByteArray::number(a.size())});
        }
        // The header alone is added and the bytes stay plain. The announced encoding has to be
        // enough to refuse the answer.
        if (misfit == int(Misfit::Gzip))
            response.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
        return response;
    });
    const QString id = rig.manager->startDownload(QStringLiteral("m.mp4"), QStringLiteral("video"),
                                                  server.url("/m/v.mp4").toString());
    QTRY_VERIFY_WITH_TIMEOUT((rig.clock.advance(500), !rig.task(id).isActive()), 30000);
    if (failure.isEmpty()) {
        QCOMPARE(rig.status(id), DownloadStatus::Complete);
        const QByteArray saved = readAll(*rig.task(id).savedPath);
        // What counts as right is the file as the server holds it at the end: version B wherever
        // the file changed, A where it did not.
        const QByteArray &current = misfit == int(Misfit::UnaskedPart) ? a : b;
        QCOMPARE(saved.size(), current.size());
        QVERIFY(saved == current);
    } else {
        QCOMPARE(rig.status(id), DownloadStatus::Failed);
        QCOMPARE(rig.task(id).errorMessage.value_or(QString()), failure);
        QCOMPARE(rig.saver.calls, 0);
    }
    // The request before the last is the one that tried to continue version A and named its tag.
    // The last one is the fresh fetch that follows.
    if (misfit == int(Misfit::EtagChanged) && parts == 1)
        QCOMPARE(server.requests().at(server.requests().size() - 2).header("If-Range"), QByteArray("\"A\""));
    // With no ETag to go by, the date takes its place in If-Range, word for word as the server
    // sent it.
    if (misfit == int(Misfit::LastModifiedChanged) && parts == 1)
        QCOMPARE(server.requests().at(server.requests().size() - 2).header("If-Range"), lastModifiedA);
    QTRY_VERIFY(rig.tempEmpty());
}

// Partial answers where a whole one is due, or parts that do not say what they are parts of. Each
// row still ends with the whole file, some over one connection.
void CentralDownloadManagerTest::aPartIsNeverSavedAsTheWhole_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("sixParts"); // the file came in six parts, not over one connection
    QTest::addRow("probe answers a part") << int(PartialAnswer::ProbePart) << false;
    QTest::addRow("probe answers a part with the whole's total") << int(PartialAnswer::ProbePartWithTotal) << true;
    QTest::addRow("every plain answer a part") << int(PartialAnswer::EveryPlainAnswerPart) << false;
    QTest::addRow("parts of another total") << int(PartialAnswer::PartsOfAnotherTotal) << false;
    QTest::addRow("parts of an unknown total") << int(PartialAnswer::PartsOfUnknownTotal) << false;
}

void CentralDownloadManagerTest::aPartIsNeverSavedAsTheWhole()
{
    QFETCH(int, kind);
    QFETCH(bool, sixParts);
    // Six parts are demanded here, so a run that ends with one connection has given the parts up
    // because of the answers.
    Rig rig(CentralDownloadManager::Services::PathChoice::SixParts);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(6 * 1024 * 1024, 33);
    server.setHandler(partialAnswers(body, PartialAnswer(kind), "video/mp4"));
    const QString id = rig.manager->startDownload(QStringLiteral("h.mp4"), QStringLiteral("video"),
                                                  server.url("/h/v.mp4").toString());
    QTRY_VERIFY_WITH_TIMEOUT((rig.clock.advance(500), !rig.task(id).isActive()), 30000);
    // Whatever the way, what is saved is the whole file or nothing.
    QVERIFY2(rig.status(id) == DownloadStatus::Complete, qPrintable(rig.task(id).errorMessage.value_or(QString())));
    const QByteArray saved = readAll(*rig.task(id).savedPath);
    // The sizes are compared first: on a failure they print two numbers, which shows at once
    // whether a part was saved as the whole.
    QCOMPARE(saved.size(), body.size());
    QVERIFY(saved == body);
    QCOMPARE(rig.task(id).segmented, sixParts);
    QTRY_VERIFY(rig.tempEmpty());
}

// A cancel that comes while the finished file is being handed to the saver. The task must stay
// cancelled and nothing may be left in the target folder.
void CentralDownloadManagerTest::cancelDuringSavingStaysCancelled()
{
    Rig rig;
    // The saver stops after it has begun, until it is released below. That gives the test time to
    // cancel in between.
    rig.saver.hold = true;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.serve("/k/a.pdf", ScriptedResponse::ok(QByteArray(4096, 'k'), "application/pdf"));
    // Set up before the download starts, so the signal cannot slip by before anyone listens.
    QSignalSpy saving(&rig.saver, &FakeSaver::saveStarted);
    const QString id = rig.manager->startDownload(QStringLiteral("a.pdf"), QStringLiteral("document"),
                                                  server.url("/k/a.pdf").toString());
    QVERIFY(saving.wait());
    QCOMPARE(rig.status(id), DownloadStatus::Saving);
    rig.manager->cancelTask(id);
    // Lets the saver go on after the cancel. This is the dangerous order: a late success must not
    // turn the task into a completed one.
    emit rig.saver.released();
    // The temporary file goes when the run winds up, so once the folder is empty the status below
    // is the final one.
    QTRY_VERIFY(rig.tempEmpty());
    QCOMPARE(rig.status(id), DownloadStatus::Cancelled);
    QVERIFY(!rig.task(id).savedPath);
    QVERIFY(QDir(rig.root + QStringLiteral("/saved")).entryList(QDir::Files).isEmpty());
}

// A file address is accepted for files in the queue's own temporary folder, where another
// component may have put a finished one. Any other place on the disk is refused.
void CentralDownloadManagerTest::localFileOnlyFromTempRoot()
{
    Rig rig;
    const QString inside = rig.tempDir() + QStringLiteral("/muxed.mp4");
    QFile f(inside);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The literal is split because f is a hex digit: written in one piece, the escape before it
    // would swallow the letter. The length of 12 is given because zero bytes would otherwise end
    // the text early.
    f.write(QByteArray("\x00\x00\x00\x18"
                       "ftypisom",
                       12)
            + QByteArray(4000, 'm'));
    f.close();
    const QString ok = rig.manager->startDownload(QStringLiteral("m.mp4"), QStringLiteral("video"),
                                                  QUrl::fromLocalFile(inside).toString(), QMap<QString, QString>());
    QTRY_COMPARE(rig.status(ok), DownloadStatus::Complete);
    // The file was the queue's to use up, so it does not stay in the temporary folder after
    // saving.
    QVERIFY(!QFileInfo::exists(inside));
    // Lies right beside the temporary folder, under the same root, so a loose comparison of
    // folders would be the way to let it in.
    const QString outsidePath = rig.root + QStringLiteral("/secret.txt");
    QFile o(outsidePath);
    QVERIFY(o.open(QIODevice::WriteOnly));
    o.write(QByteArray(4000, 's'));
    o.close();
    QTest::ignoreMessage(QtWarningMsg, "[CDM] refusing a local file outside the temporary folder");
    const QString refused = rig.manager->startDownload(QStringLiteral("s.txt"), QStringLiteral("file"),
                                                       QUrl::fromLocalFile(outsidePath).toString());
    QTRY_COMPARE(rig.status(refused), DownloadStatus::Failed);
    QCOMPARE(rig.task(refused).errorMessage.value_or(QString()), Failures::kGeneric);
    // A refused file is not the queue's own and must be left where it is.
    QVERIFY(QFileInfo::exists(outsidePath));
}

// The temporary folder turns out to be a link to another place. The download has to fail before
// any byte is fetched or written through the link.
void CentralDownloadManagerTest::unsafeTempRootFailsTheDownload()
{
    // The private temporary root is a link to a folder someone else chose.
    const QString home = testsupport::makeScratchDir(QStringLiteral("cdm-home"));
    const QString elsewhere = home + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkdir(elsewhere));
    QVERIFY(QFile::link(elsewhere, home + QStringLiteral("/tmp")));
    platform::Paths paths(home);
    // Installed before the Rig is built, as the queue is to take its temporary folder from these
    // paths and not from the Rig's own.
    platform::Paths::setInstance(&paths);
    Rig rig(CentralDownloadManager::Services::PathChoice::Automatic, true);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    serveSingle(server, "/t", QByteArray(1000, 't'));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Private folder is a link")));
    const QString id = rig.manager->startDownload(QStringLiteral("t.bin"), QStringLiteral("file"),
                                                  server.url("/t/a").toString());
    QTRY_COMPARE(rig.status(id), DownloadStatus::Failed);
    QCOMPARE(rig.task(id).errorMessage.value_or(QString()), Failures::kGeneric);
    // Not even a GET went out: the folder is looked at before the transfer starts.
    QVERIFY(gets(server, "/t").isEmpty());
    // The folder behind the link is still empty, so nothing was created there on the way to the
    // failure.
    QVERIFY(QDir(elsewhere).isEmpty());
}

// With downloads limited to Wi-Fi, a task waits as paused and goes on by itself when Wi-Fi
// returns. A resume by the user overrides the limit for that task.
void CentralDownloadManagerTest::waitsForWifi()
{
    Rig rig;
    rig.wifiOnly = true;
    rig.connectivity.wifi = false;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    serveSingle(server, "/wf", QByteArray(1000, 'w'));
    const QString id = rig.manager->startDownload(QStringLiteral("w.bin"), QStringLiteral("file"),
                                                  server.url("/wf/a").toString());
    QTRY_COMPARE(rig.status(id), DownloadStatus::Paused);
    QCOMPARE(rig.task(id).errorMessage.value_or(QString()), Failures::kWaitingForWifi);
    // Counts requests of any kind, so the probe must not go out over the other connection either.
    QCOMPARE(server.requests().size(), 0);
    rig.connectivity.set(true);
    QTRY_COMPARE(rig.status(id), DownloadStatus::Complete);

    const QString second = rig.manager->startDownload(QStringLiteral("w2.bin"), QStringLiteral("file"),
                                                      server.url("/wf/b").toString());
    // Sets the value without announcing a change. The event loop has not turned since the start,
    // so the second run meets the missing Wi-Fi when it gets going.
    rig.connectivity.wifi = false;
    QTRY_COMPARE(rig.status(second), DownloadStatus::Paused);
    // Wi-Fi is still off here. The task completes all the same, because it was resumed by hand.
    rig.manager->resumeTask(second);
    QTRY_COMPARE(rig.status(second), DownloadStatus::Complete);
    rig.connectivity.set(true); // the later event starts nothing a second time
    QCOMPARE(rig.status(second), DownloadStatus::Complete);
    // One GET in all: the return of Wi-Fi must not start the finished download again.
    QCOMPARE(gets(server, "/wf/b").size(), 1);
}

// Opening finished files by itself is switched on, but a file that can run code is left alone. The
// others are handed to the opener.
void CentralDownloadManagerTest::autoOpenSkipsPrograms()
{
    Rig rig;
    rig.autoOpen = true;
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("not opening a file that can run code")));
    const QString script = rig.root + QStringLiteral("/run.sh");
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    rig.manager->recordCompleted(QStringLiteral("run.sh"), QStringLiteral("file"), script);
    // The name says video while the first bytes are those of a script. The contents must be looked
    // at as well, since a name can be chosen freely.
    const QString renamed = rig.root + QStringLiteral("/movie.mp4");
    QFile g(renamed);
    QVERIFY(g.open(QIODevice::WriteOnly));
    g.write("#!/bin/sh\n");
    g.close();
    rig.manager->recordCompleted(QStringLiteral("movie.mp4"), QStringLiteral("video"), renamed);
    QVERIFY(rig.opened.isEmpty());
    // An ordinary document is opened, which shows that the two before it were held back for what
    // they are and not because opening was off.
    rig.manager->recordCompleted(QStringLiteral("doc.pdf"), QStringLiteral("document"), QStringLiteral("/x/doc.pdf"));
    QCOMPARE(rig.opened, QStringList{QStringLiteral("/x/doc.pdf")});
}

// A redirect leads to another host. The cookie and the authorization were meant for the first one
// and must not follow, while harmless headers do.
void CentralDownloadManagerTest::secretsStayOnTheirHost()
{
    Rig rig;
    ScriptedHttpServer first;
    ScriptedHttpServer other;
    QVERIFY(first.listen());
    // A second loopback address, so the two servers count as different hosts although both run on
    // this machine.
    QVERIFY(other.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
    other.serve("/cdn/a.bin", ScriptedResponse::ok(QByteArray(4096, 'c')));
    first.serve("/a.bin", ScriptedResponse::redirect(other.url("/cdn/a.bin").toEncoded()));
    // The caller also asks for compressed answers. The queue replaces that with identity, because
    // it counts and joins plain bytes.
    const QMap<QString, QString> headers{{QStringLiteral("Cookie"), QStringLiteral("session=secret")},
                                         {QStringLiteral("Authorization"), QStringLiteral("Bearer t")},
                                         {QStringLiteral("Accept-Encoding"), QStringLiteral("gzip, br")},
                                         {QStringLiteral("User-Agent"), QStringLiteral("ua")}};
    const QString id = rig.manager->startDownload(QStringLiteral("a.bin"), QStringLiteral("file"),
                                                  first.url("/a.bin").toString(), headers);
    QTRY_COMPARE(rig.status(id), DownloadStatus::Complete);
    const auto there = gets(other, "/cdn");
    // Without this check an empty list would pass the loop below and prove nothing about the
    // headers.
    QVERIFY(!there.isEmpty());
    for (const auto &r : there) {
        QVERIFY(!r.hasHeader("Cookie"));
        QVERIFY(!r.hasHeader("Authorization"));
        QCOMPARE(r.header("User-Agent"), QByteArray("ua"));
        QCOMPARE(r.header("Accept-Encoding"), QByteArray("identity"));
    }
    // The first host does get its cookie, so the headers were taken off at the redirect and not
    // dropped altogether.
    QCOMPARE(gets(first, "/a.bin").first().header("Cookie"), QByteArray("session=secret"));
}

// A core application is enough, as the queue's notices, saver and opener are fakes without
// windows, and the timers and sockets need only its event loop.
QTEST_GUILESS_MAIN(CentralDownloadManagerTest)
#include "centraldownloadmanagertest.moc"
