#include "settings/browserprefs.h"
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/failures.h"
#include "downloads/install.h"
#include "downloads/segmentplanner.h"
#include "platform/httpclient.h"
#include "platform/launcher.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "storage/storageservice.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"
#include "support/queueservices.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <type_traits>

using namespace corvane;
using downloads::CentralDownloadManager;
using downloads::DownloadStatus;
using testsupport::RecordedRequest;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

namespace {

constexpr const char *kEmptyTempFolderArg = "--queue-folder-left-empty";

void plant(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("left over");
}

// A queue over its own records, storage and notices.
struct Queue {
    QString root = testsupport::makeScratchDir(QStringLiteral("records"));
    platform::Paths paths{root};
    platform::PrefsStore records;
    platform::PrefsStore prefs;
    storage::StorageService storage{paths, prefs};
    platform::FakeNotifier notifier;
    downloads::BackgroundDownloadService notices{notifier};
    platform::HttpClient http;
    std::unique_ptr<CentralDownloadManager> queue;
    Queue()
    {
        CentralDownloadManager::Services s = corvane::testsupport::queueServices();
        s.records = &records;
        s.storage = &storage;
        s.notices = &notices;
        s.http = &http;
        s.tempDir = paths.tempRoot().value();
        queue = std::make_unique<CentralDownloadManager>(s);
    }
    QJsonArray stored() const
    {
        return QJsonDocument::fromJson(records.getString(CentralDownloadManager::recordsKey()).value_or(QString()).toUtf8())
            .array();
    }
    QString saved(const QString &name)
    {
        const QString path = paths.videosDir() + u'/' + name;
        plant(path);
        storage.insertDownloadedFile(path);
        return path;
    }
};

} // namespace

// The queue's stored task records: what each keeps, how many, that they follow the files' delete
// road, and what the start-up sweep of the temporary folder keeps for them.
class TaskRecordsTest : public QObject {
    Q_OBJECT
private slots:
    void recordsKeepWhatTheyNeed();
    void finishedTasksFollowTheDeleteRoad();
    void storedFinishedTasksAreCapped();
    void startUpSweepKeepsWhatStoredTasksOwn_data();
    void startUpSweepKeepsWhatStoredTasksOwn();
    void partialFilesGoUnderTheFoldersHandedIn();
    void anEmptyTempFolderEndsTheProgram();
    void pausedTaskResumesAfterARestart_data();
    void pausedTaskResumesAfterARestart();
    void judgedRedirectsStayOnTheHostAfterARestart_data();
    void judgedRedirectsStayOnTheHostAfterARestart();
    void hostileStoredLengthIsUnknown_data();
    void hostileStoredLengthIsUnknown();
    void hostileStoredPartCounts_data();
    void hostileStoredPartCounts();
};

void TaskRecordsTest::recordsKeepWhatTheyNeed()
{
    Queue q;
    q.queue->recordCompleted(QStringLiteral("done.mp4"), QStringLiteral("video"), q.saved(QStringLiteral("done.mp4")));
    const QString failing = q.queue->trackExternalDownload(QStringLiteral("broken.mp4"), QStringLiteral("video"));
    q.queue->updateTrackedTask(failing, std::nullopt, downloads::DownloadStatus::Failed, std::nullopt, QStringLiteral("gone"));
    const QJsonArray list = q.stored();
    QCOMPARE(list.size(), 2);
    const QJsonObject failed = list.at(0).toObject();
    const QJsonObject complete = list.at(1).toObject();
    // A complete task is only listed again; one that failed may be retried and keeps its request.
    QStringList keys = complete.keys();
    keys.sort();
    QCOMPARE(keys, (QStringList{QStringLiteral("fileName"), QStringLiteral("id"), QStringLiteral("mediaType"),
                                QStringLiteral("progress"), QStringLiteral("savedPath"), QStringLiteral("status"),
                                QStringLiteral("url")}));
    QVERIFY(failed.contains(QStringLiteral("headers")));
    QCOMPARE(failed.value(QStringLiteral("errorMessage")).toString(), QStringLiteral("gone"));
    QVERIFY(!failed.contains(QStringLiteral("tempPath")));
}

void TaskRecordsTest::finishedTasksFollowTheDeleteRoad()
{
    Queue q;
    const QString path = q.saved(QStringLiteral("Birthday surprise.mp4"));
    q.queue->recordCompleted(QStringLiteral("Birthday surprise.mp4"), QStringLiteral("video"), path);
    QCOMPARE(q.queue->completedTasks().size(), 1);
    QVERIFY(q.storage.deleteFile(path).ok());
    QVERIFY(q.queue->completedTasks().isEmpty());
    QVERIFY(!q.records.getString(CentralDownloadManager::recordsKey()).value_or(QString()).contains(QStringLiteral("Birthday")));
}

void TaskRecordsTest::storedFinishedTasksAreCapped()
{
    Queue q;
    const QString path = q.saved(QStringLiteral("any.mp4"));
    for (int i = 0; i < CentralDownloadManager::kStoredFinishedTasks + 50; ++i)
        q.queue->recordCompleted(QStringLiteral("file%1.mp4").arg(i), QStringLiteral("video"), path);
    const QJsonArray list = q.stored();
    QCOMPARE(list.size(), CentralDownloadManager::kStoredFinishedTasks);
    // The newest stay.
    QCOMPARE(list.at(0).toObject().value(QStringLiteral("fileName")).toString(),
             QStringLiteral("file%1.mp4").arg(CentralDownloadManager::kStoredFinishedTasks + 49));
    QCOMPARE(q.queue->tasks().size(), CentralDownloadManager::kStoredFinishedTasks + 50);
}

void TaskRecordsTest::startUpSweepKeepsWhatStoredTasksOwn_data()
{
    QTest::addColumn<bool>("detached");
    QTest::addRow("the program") << false;
    QTest::addRow("a detached window beside it") << true;
}

// Start-up sweeps what a crash or an early quit left in the temporary folder (viewing, restore
// and share copies, partial files nobody will continue) and keeps the partial files of a paused
// task the records keep. A detached tab window sweeps nothing: the running program may hold any of
// those files.
void TaskRecordsTest::startUpSweepKeepsWhatStoredTasksOwn()
{
    QFETCH(bool, detached);
    const QString root = testsupport::makeScratchDir(QStringLiteral("sweep"));
    platform::Paths paths(root);
    platform::Paths::setInstance(&paths);
    const QString tmp = paths.tempRoot().value();
    const QStringList kept{QStringLiteral("corvane_t1.mp4"), QStringLiteral("corvane_t1.mp4.part0"),
                           QStringLiteral("corvane_t1_seg2.mp4")};
    for (const QString &name : kept)
        plant(tmp + u'/' + name);
    const QStringList leftOver{QStringLiteral("locked-view-1"), QStringLiteral("restore-2"), QStringLiteral("share-3"),
                               QStringLiteral("blob_5_x.mp4"), QStringLiteral("corvane_t2.mp4"),
                               QStringLiteral("corvane_t10.mp4"), QStringLiteral(".hidden")};
    for (const QString &name : {QStringLiteral("locked-view-1/secret.png"), QStringLiteral("restore-2"),
                                QStringLiteral("share-3/a b.mp4"), QStringLiteral("blob_5_x.mp4"),
                                QStringLiteral("corvane_t2.mp4"), QStringLiteral("corvane_t10.mp4"),
                                QStringLiteral(".hidden")})
        plant(tmp + u'/' + name);
    const auto record = [&](const QString &id, const QString &status) {
        return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("url"), QStringLiteral("http://127.0.0.1:1/") + id}, {QStringLiteral("fileName"), id + QStringLiteral(".mp4")}, {QStringLiteral("mediaType"), QStringLiteral("video")}, {QStringLiteral("status"), status}, {QStringLiteral("tempPath"), tmp + QStringLiteral("/corvane_") + id + QStringLiteral(".mp4")}};
    };
    // The records are the editable preferences: one naming a locked file's viewing copy as its
    // partial file keeps nothing.
    QJsonObject shield = record(QStringLiteral("t3"), QStringLiteral("paused"));
    shield[QStringLiteral("tempPath")] = tmp + QStringLiteral("/locked-view-1");
    platform::PrefsStore records;
    records.setString(CentralDownloadManager::recordsKey(),
                      QString::fromUtf8(QJsonDocument(QJsonArray{record(QStringLiteral("t1"), QStringLiteral("paused")),
                                                                 record(QStringLiteral("t2"), QStringLiteral("failed")), shield})
                                            .toJson()));
    platform::PrefsStore prefs;
    storage::StorageService storage(paths, prefs);
    platform::FakeLauncher launcher;
    const auto installed = downloads::install(records, launcher, storage, paths, settings::BrowserPrefs::instance(), testsupport::quietHttp(),
                                              detached ? downloads::ProgramRole::Detached : downloads::ProgramRole::Primary, &downloads::NetworkInformationConnectivity::systemMedium);
    QStringList left = QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    QStringList expected = kept;
    if (detached)
        expected += leftOver;
    expected.sort();
    QCOMPARE(left, expected);
    installed->queue.reset();
    platform::Paths::setInstance(nullptr);
}

// A queue's table that names no temporary folder does not compile.
static_assert(!std::is_default_constructible_v<downloads::TempFolder>);

// The installed queue keeps its partial files under the private temporary root of the folders it
// was handed, whatever folders the process installed.
void TaskRecordsTest::partialFilesGoUnderTheFoldersHandedIn()
{
    const QByteArray body = ScriptedHttpServer::makeBody(3 * 1000 * 1000, 7);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    auto gate = std::make_shared<testsupport::ResponseGate>();
    server.setHandler([&](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        auto response = ScriptedResponse::ok(body, "video/mp4");
        response.rangesSupported = false;
        if (r.method == "GET") {
            // Held after a part of the body: the partial file stays while the test looks.
            response.stallAfterBytes = 1000 * 1000;
            response.gate = gate;
        }
        return response;
    });
    platform::Paths installedPaths(testsupport::makeScratchDir(QStringLiteral("installedpaths")));
    platform::Paths::setInstance(&installedPaths);
    platform::Paths handed(testsupport::makeScratchDir(QStringLiteral("handedpaths")));
    platform::PrefsStore records;
    platform::PrefsStore prefs;
    storage::StorageService storage(handed, prefs);
    platform::FakeLauncher launcher;
    {
        const auto installed = downloads::install(records, launcher, storage, handed, settings::BrowserPrefs::instance(),
                                                  testsupport::quietHttp(), downloads::ProgramRole::Primary,
                                                  &downloads::NetworkInformationConnectivity::systemMedium);
        const QString id = installed->queue->startDownload(QStringLiteral("clip.mp4"), QStringLiteral("video"), server.url("/clip.mp4").toString());
        QTRY_VERIFY_WITH_TIMEOUT(installed->queue->taskById(id)->progress >= 30, 20000);
        QCOMPARE(QDir(handed.tempRoot().value()).entryList(QDir::Files).size(), 1);
        QCOMPARE(QDir(installedPaths.tempRoot().value()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        installed->queue->cancelTask(id);
        gate->open();
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 20000);
    }
    platform::Paths::setInstance(nullptr);
}

// A queue handed an empty temporary folder is a wiring fault: the program ends at once, saying so,
// rather than putting partial files in whatever folder it runs in.
void TaskRecordsTest::anEmptyTempFolderEndsTheProgram()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kEmptyTempFolderArg)});
    QVERIFY(child.waitForFinished(60000));
    const QString err = QString::fromUtf8(child.readAllStandardError());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY2(err.contains(QStringLiteral("a download was handed no temporary folder")), qPrintable(err));
}

void TaskRecordsTest::pausedTaskResumesAfterARestart_data()
{
    QTest::addColumn<bool>("sixParts");
    QTest::addColumn<QByteArray>("etag");
    QTest::addColumn<QByteArray>("lastModified");
    // What the server holds when the task is resumed: the same version, or a new one.
    QTest::addColumn<bool>("changed");
    // A new version answered as a 206 of its own bytes (a server that ignores If-Range).
    QTest::addColumn<bool>("ignoresIfRange");
    QTest::addRow("same entity tag") << false << QByteArray("\"v1\"") << QByteArray() << false << false;
    QTest::addRow("same date") << false << QByteArray() << QByteArray("Wed, 21 Oct 2026 07:28:00 GMT") << false << false;
    QTest::addRow("new version, whole answer") << false << QByteArray("\"v1\"") << QByteArray() << true << false;
    QTest::addRow("new version, ranged answer") << false << QByteArray("\"v1\"") << QByteArray() << true << true;
    QTest::addRow("six parts continue each part") << true << QByteArray("\"v1\"") << QByteArray() << false << false;
    QTest::addRow("six parts, new version: one connection") << true << QByteArray("\"v1\"") << QByteArray() << true << false;
}

// A download paused, the program closed and started again over the same records and folders (the
// start-up sweep, a fresh queue, its restore), then resumed: one connection continues from the
// partial file by a range that names the version it holds, and the saved file is that version
// byte for byte; another version on the server starts over; six parts each continue their own range.
void TaskRecordsTest::pausedTaskResumesAfterARestart()
{
    QFETCH(bool, sixParts);
    QFETCH(QByteArray, etag);
    QFETCH(QByteArray, lastModified);
    QFETCH(bool, changed);
    QFETCH(bool, ignoresIfRange);
    const QByteArray v1 = ScriptedHttpServer::makeBody(3 * 1000 * 1000, 31);
    const QByteArray v2 = ScriptedHttpServer::makeBody(3 * 1000 * 1000 + 17, 32);
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    bool second = false; // the version the server holds: v2 after the restart when changed
    auto gate = std::make_shared<testsupport::ResponseGate>();
    server.setHandler([&](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        const bool now2 = second && changed;
        const QByteArray &body = now2 ? v2 : v1;
        const QByteArray tag = now2 && !etag.isEmpty() ? QByteArray("\"v2\"") : etag;
        const QByteArray date = now2 && !lastModified.isEmpty() ? QByteArray("Thu, 22 Oct 2026 07:28:00 GMT") : lastModified;
        auto response = ScriptedResponse::ok(body, "video/mp4");
        if (!tag.isEmpty())
            response.headers.append({QByteArray("ETag"), tag});
        if (!date.isEmpty())
            response.headers.append({QByteArray("Last-Modified"), date});
        if (r.method == "HEAD") {
            response.rangesSupported = sixParts;
            response.sendContentLength = sixParts;
            return response;
        }
        const QByteArray ifRange = r.header("If-Range");
        if (!ifRange.isEmpty() && ifRange != tag && ifRange != date && !ignoresIfRange)
            response.rangesSupported = false; // not the version asked for: the whole new one
        if (!second) {
            // Held after a part of the body until the pause: the transfer is surely still on.
            response.stallAfterBytes = sixParts ? 100 * 1000 : 1000 * 1000;
            response.gate = gate;
        }
        return response;
    });
    const QString url = server.url("/clip.mp4").toString();

    const QString root = testsupport::makeScratchDir(QStringLiteral("pauserestart"));
    platform::Paths paths(root);
    platform::Paths::setInstance(&paths);
    const QString tmp = paths.tempRoot().value();
    platform::PrefsStore records;
    platform::PrefsStore prefs;
    storage::StorageService storage(paths, prefs);
    platform::FakeLauncher launcher;

    QString id;
    qint64 held = 0;
    {
        const auto running = downloads::install(records, launcher, storage, paths, settings::BrowserPrefs::instance(), testsupport::quietHttp(), downloads::ProgramRole::Primary, &downloads::NetworkInformationConnectivity::systemMedium);
        running->queue->restore();
        id = running->queue->startDownload(QStringLiteral("clip.mp4"), QStringLiteral("video"), url);
        if (sixParts)
            QTRY_VERIFY_WITH_TIMEOUT(running->queue->taskById(id)->segmentProgress == QList<int>(6, 20), 20000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(running->queue->taskById(id)->progress >= 30, 20000);
        QCOMPARE(running->queue->taskById(id)->segmented, sixParts);
        running->queue->pauseTask(id);
        QCOMPARE(running->queue->taskById(id)->status, DownloadStatus::Paused);
        gate->open();
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 20000);
        const QStringList files = QDir(tmp).entryList(QDir::Files);
        if (sixParts) {
            // The parts' one file, at the whole length.
            QCOMPARE(files.size(), 1);
            QCOMPARE(QFileInfo(tmp + u'/' + files.first()).size(), qint64(v1.size()));
            QCOMPARE(running->queue->taskById(id)->partBytes, QList<qint64>(6, 100 * 1000));
        } else {
            QCOMPARE(files.size(), 1);
            held = QFileInfo(tmp + u'/' + files.first()).size();
            QVERIFY(held > 0 && held < v1.size());
        }
    }

    // The program starts again.
    second = true;
    server.clearRequests();
    const auto restarted = downloads::install(records, launcher, storage, paths, settings::BrowserPrefs::instance(), testsupport::quietHttp(), downloads::ProgramRole::Primary, &downloads::NetworkInformationConnectivity::systemMedium);
    restarted->queue->restore();
    QCOMPARE(restarted->queue->taskById(id)->status, DownloadStatus::Paused);
    if (!sixParts)
        QCOMPARE(QFileInfo(QDir(tmp).absoluteFilePath(QDir(tmp).entryList(QDir::Files).value(0))).size(), held);
    else
        QCOMPARE(restarted->queue->taskById(id)->partBytes, QList<qint64>(6, 100 * 1000));
    restarted->queue->resumeTask(id);
    QTRY_COMPARE_WITH_TIMEOUT(restarted->queue->taskById(id)->status, DownloadStatus::Complete, 30000);

    QList<QByteArray> asked;
    for (const RecordedRequest &r : server.requests("/clip.mp4")) {
        if (r.method == "GET")
            asked.append(r.header("Range") + " if " + r.header("If-Range"));
    }
    const QByteArray validator = etag.isEmpty() ? lastModified : etag;
    QList<QByteArray> expected;
    if (sixParts && !changed) {
        // The rest of each part's range, of the version held.
        for (int i = 0; i < downloads::SegmentPlanner::kSegments; ++i) {
            const auto bounds = downloads::SegmentPlanner::boundsFor(i, v1.size());
            expected.append("bytes=" + QByteArray::number(bounds.start + 100 * 1000) + '-' + QByteArray::number(bounds.end)
                            + " if " + validator);
        }
        std::sort(asked.begin(), asked.end());
        std::sort(expected.begin(), expected.end());
    } else if (sixParts)
        expected = {" if "};
    else if (changed && ignoresIfRange)
        expected = {"bytes=" + QByteArray::number(held) + "- if " + validator, " if "};
    else
        expected = {"bytes=" + QByteArray::number(held) + "- if " + validator};
    QCOMPARE(asked, expected);
    QCOMPARE(restarted->queue->taskById(id)->segmented, sixParts && !changed);
    QFile saved(restarted->queue->taskById(id)->savedPath.value_or(QString()));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll() == (changed ? v2 : v1));
    QVERIFY(QDir(tmp).entryList(QDir::Files).isEmpty());
    restarted->queue.reset();
    platform::Paths::setInstance(nullptr);
}

void TaskRecordsTest::judgedRedirectsStayOnTheHostAfterARestart_data()
{
    QTest::addColumn<QString>("target"); // the host the redirect names
    QTest::addColumn<bool>("followed");
    QTest::addRow("to another host") << QStringLiteral("127.0.0.1") << false;
    QTest::addRow("on the same host") << QStringLiteral("localhost") << true;
}

// A task started with a judge of its redirects (an extension's download) keeps a mark in its
// record; continued after a restart, when the judge is gone, it follows redirects on its own host
// only and asks nothing of another.
void TaskRecordsTest::judgedRedirectsStayOnTheHostAfterARestart()
{
    QFETCH(QString, target);
    QFETCH(bool, followed);
    testsupport::ScriptedHttpServer web;
    QVERIFY(web.listen());
    const QByteArray next = "http://" + target.toLatin1() + ':' + QByteArray::number(web.port()) + "/secret";
    web.serve("/r", testsupport::ScriptedResponse::redirect(next));
    web.serve("/secret", testsupport::ScriptedResponse::ok(QByteArray(4096, 'x'), "application/octet-stream"));
    const QString url = QStringLiteral("http://localhost:%1/r").arg(web.port());
    QString records;
    {
        Queue before;
        before.queue->startDownload(QStringLiteral("got.bin"), QStringLiteral("document"), url, std::nullopt, false,
                                    [](const QUrl &) { return std::optional<QString>(QStringLiteral("never")); });
        const QJsonObject record = before.stored().at(0).toObject();
        QCOMPARE(record.value(QStringLiteral("checksRedirects")).toBool(), true);
        records = before.records.getString(CentralDownloadManager::recordsKey()).value();
        // Gone before its first request: the task is left for the next start.
    }
    QCOMPARE(web.requestCount("/r"), 0);
    Queue after;
    after.records.setString(CentralDownloadManager::recordsKey(), records);
    after.queue->restore();
    QCOMPARE(after.queue->tasks().size(), 1);
    const QString id = after.queue->tasks().first().id;
    const auto ended = [&after, &id] {
        const std::optional<downloads::DownloadTask> task = after.queue->taskById(id);
        return task && !task->isActive();
    };
    QTRY_VERIFY_WITH_TIMEOUT(ended(), 20000);
    const downloads::DownloadTask task = *after.queue->taskById(id);
    QVERIFY(web.requestCount("/r") >= 1);
    if (followed) {
        QVERIFY(web.requestCount("/secret") >= 1);
        QVERIFY(task.errorMessage != std::optional<QString>(downloads::Failures::kRedirectRefused));
    } else {
        QCOMPARE(web.requestCount("/secret"), 0);
        QCOMPARE(task.status, downloads::DownloadStatus::Failed);
        QCOMPARE(task.errorMessage, std::optional<QString>(downloads::Failures::kRedirectRefused));
    }
}

// The stored length of a paused task's version comes from a file anything may have written: one no
// file has reads as unknown (-1), never as a wrapped or cut number a resume would compare against.
void TaskRecordsTest::hostileStoredLengthIsUnknown_data()
{
    QTest::addColumn<QByteArray>("total");
    QTest::addRow("1e300") << QByteArray("1e300");
    QTest::addRow("2^63") << QByteArray("9223372036854775808");
    QTest::addRow("-2^63") << QByteArray("-9223372036854775808");
    QTest::addRow("-5") << QByteArray("-5");
    QTest::addRow("fraction") << QByteArray("1048576.5");
}

void TaskRecordsTest::hostileStoredLengthIsUnknown()
{
    QFETCH(QByteArray, total);
    Queue q;
    q.records.setString(CentralDownloadManager::recordsKey(),
                        QString::fromUtf8(R"([{"id":"t1","url":"http://127.0.0.1:9/x.bin","fileName":"x.bin","mediaType":"document",)"
                                          R"("status":"paused","progress":10,"validator":{"etag":"\"v1\"","lastModified":"","total":)"
                                          + total + "}}]"));
    q.queue->restore();
    const std::optional<downloads::DownloadTask> task = q.queue->taskById(QStringLiteral("t1"));
    QVERIFY(task);
    QVERIFY(task->validator);
    QCOMPARE(task->validator->etag, QStringLiteral("\"v1\""));
    QCOMPARE(task->validator->total, qint64(-1));
}

void TaskRecordsTest::hostileStoredPartCounts_data()
{
    QTest::addColumn<QByteArray>("parts");
    QTest::addColumn<bool>("kept");
    // A six-part file of 3 MB: each part is 500000 bytes.
    QTest::addRow("what six parts can hold") << QByteArray("[0,1,499999,500000,7,250000]") << true;
    QTest::addRow("past a part's end") << QByteArray("[0,0,0,0,0,500001]") << false;
    QTest::addRow("below zero") << QByteArray("[0,0,-1,0,0,0]") << false;
    QTest::addRow("a fraction") << QByteArray("[0,0,0.5,0,0,0]") << false;
    QTest::addRow("1e300") << QByteArray("[1e300,0,0,0,0,0]") << false;
    QTest::addRow("five parts") << QByteArray("[0,0,0,0,0]") << false;
    QTest::addRow("seven parts") << QByteArray("[0,0,0,0,0,0,0]") << false;
    QTest::addRow("not numbers") << QByteArray(R"(["1","2","3","4","5","6"])") << false;
}

// The counts of a paused six-part task come back only when six parts of the stored length can hold
// them; otherwise the task has none, and its resume starts over.
void TaskRecordsTest::hostileStoredPartCounts()
{
    QFETCH(QByteArray, parts);
    QFETCH(bool, kept);
    Queue q;
    q.records.setString(CentralDownloadManager::recordsKey(),
                        QString::fromUtf8(R"([{"id":"t1","url":"http://127.0.0.1:9/x.bin","fileName":"x.bin","mediaType":"document",)"
                                          R"("status":"paused","progress":10,"validator":{"etag":"\"v1\"","lastModified":"","total":3000000},)"
                                          R"("partBytes":)"
                                          + parts + "}]"));
    q.queue->restore();
    const std::optional<downloads::DownloadTask> task = q.queue->taskById(QStringLiteral("t1"));
    QVERIFY(task);
    QCOMPARE(task->partBytes.size(), kept ? 6 : 0);
    QCOMPARE(task->segmented, kept);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], kEmptyTempFolderArg) == 0) {
        const downloads::TempFolder none{QString()};
        return none.read() ? 0 : 2;
    }
    TaskRecordsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "taskrecordstest.moc"
