#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/failures.h"
#include "downloads/install.h"
#include "platform/httpclient.h"
#include "platform/launcher.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "storage/storageservice.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace corvane;
using downloads::CentralDownloadManager;

namespace {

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
    downloads::BackgroundDownloadService notices{&notifier};
    platform::HttpClient http;
    std::unique_ptr<CentralDownloadManager> queue;
    Queue()
    {
        CentralDownloadManager::Services s;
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
    void startUpSweepKeepsWhatStoredTasksOwn();
    void judgedRedirectsStayOnTheHostAfterARestart_data();
    void judgedRedirectsStayOnTheHostAfterARestart();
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

// Start-up sweeps what a crash or an early quit left in the temporary folder (viewing, restore
// and share copies, partial files nobody will continue) and keeps the partial files of a paused
// task the records keep.
void TaskRecordsTest::startUpSweepKeepsWhatStoredTasksOwn()
{
    const QString root = testsupport::makeScratchDir(QStringLiteral("sweep"));
    platform::Paths paths(root);
    platform::Paths::setInstance(&paths);
    const QString tmp = paths.tempRoot().value();
    const QStringList kept{QStringLiteral("corvane_t1.mp4"), QStringLiteral("corvane_t1.mp4.part0"),
                           QStringLiteral("corvane_t1_seg2.mp4")};
    for (const QString &name : kept)
        plant(tmp + u'/' + name);
    for (const QString &name : {QStringLiteral("locked-view-1/secret.png"), QStringLiteral("restore-2"),
                                QStringLiteral("share-3/a b.mp4"), QStringLiteral("blob_5_x.mp4"),
                                QStringLiteral("corvane_t2.mp4"), QStringLiteral("corvane_t10.mp4"),
                                QStringLiteral(".hidden")})
        plant(tmp + u'/' + name);
    const auto record = [&](const QString &id, const QString &status) {
        return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("url"), QStringLiteral("http://127.0.0.1:1/") + id},
                           {QStringLiteral("fileName"), id + QStringLiteral(".mp4")}, {QStringLiteral("mediaType"), QStringLiteral("video")},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("tempPath"), tmp + QStringLiteral("/corvane_") + id + QStringLiteral(".mp4")}};
    };
    platform::PrefsStore records;
    records.setString(CentralDownloadManager::recordsKey(),
                      QString::fromUtf8(QJsonDocument(QJsonArray{record(QStringLiteral("t1"), QStringLiteral("paused")),
                                                                 record(QStringLiteral("t2"), QStringLiteral("failed"))})
                                            .toJson()));
    platform::PrefsStore prefs;
    storage::StorageService storage(paths, prefs);
    platform::FakeLauncher launcher;
    const auto installed = downloads::install(records, launcher, storage, paths);
    QStringList left = QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    QStringList expected = kept;
    expected.sort();
    QCOMPARE(left, expected);
    installed->queue.reset();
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

QTEST_GUILESS_MAIN(TaskRecordsTest)
#include "taskrecordstest.moc"
