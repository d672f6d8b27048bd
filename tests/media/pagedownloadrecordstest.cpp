#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/downloadtask.h"
#include "downloads/services.h"
#include "media/pagedownloadrecords.h"
#include "platform/datawipe.h"

#include "platform/httpclient.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "storage/storageservice.h"
#include "support/testsupport.h"
#include "support/queueservices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QJsonArray>
#include <QSignalSpy>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace corvane;
using namespace corvane::media;
using namespace Qt::StringLiterals;
using downloads::DownloadStatus;

namespace {

class NoWifi : public downloads::IConnectivity {
public:
    std::optional<bool> hasWifiOrEthernet() const override { return false; }
};

// A queue over one set of preferences, as one run of the program has it: downloads wait for Wi-Fi,
// which never comes, so a started download stays queued and touches no network.
struct Run {
    enum class Network { WaitsForWifi,
                         Open };
    explicit Run(platform::PrefsStore &prefs, const QString &root, Network network = Network::WaitsForWifi)
        : paths(root)
        , storage(paths, prefs)
        , notices(notifier)
    {
        downloads::CentralDownloadManager::Services q = corvane::testsupport::queueServices();
        q.http = &http;
        q.notices = &notices;
        q.connectivity = network == Network::Open ? nullptr : &connectivity;
        q.storage = &storage;
        q.records = &prefs;
        q.tempDir = root + u"/tmp"_s;
        q.downloadOnWifiOnly = [network] { return network == Network::WaitsForWifi; };
        q.autoOpenDownloads = [] { return false; };
        q.openFile = [](const QString &) { return false; };
        queue = std::make_unique<downloads::CentralDownloadManager>(q);
    }
    platform::Paths paths;
    storage::StorageService storage;
    platform::FakeNotifier notifier;
    downloads::BackgroundDownloadService notices;
    platform::HttpClient http;
    NoWifi connectivity;
    std::unique_ptr<downloads::CentralDownloadManager> queue;
};

// A file server on a thread of its own, so that it sends while the test's thread is busy: it answers
// a HEAD with the file's length, and a GET with the first part of the file at once and the second
// once released, and then holds the connection as a stalled server does.
class TwoPartServer : public QThread {
public:
    static constexpr qint64 total = 4 * 1024 * 1024;
    static constexpr qint64 first = 16 * 1024;
    static constexpr qint64 second = 112 * 1024;

    ~TwoPartServer() override
    {
        m_stopping = true;
        m_release.release();
        wait();
    }
    quint16 port()
    {
        m_listening.acquire();
        return m_port;
    }
    bool gotGet() const { return m_got.load(); }
    void releaseSecond() { m_release.release(); }

protected:
    void run() override
    {
        QTcpServer server;
        if (server.listen(QHostAddress::LocalHost))
            m_port = server.serverPort();
        m_listening.release();
        while (!m_stopping && server.isListening()) {
            if (!server.waitForNewConnection(100))
                continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            QByteArray request;
            while (!request.contains("\r\n\r\n") && socket->waitForReadyRead(5000))
                request += socket->readAll();
            const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                                    + QByteArray::number(total) + "\r\nConnection: close\r\n\r\n";
            if (!request.startsWith("GET ")) {
                socket->write(head);
                socket->waitForBytesWritten(5000);
                socket->disconnectFromHost();
                continue;
            }
            m_got = true;
            socket->write(head + QByteArray(first, 'a'));
            socket->waitForBytesWritten(5000);
            m_release.acquire();
            if (m_stopping)
                return;
            socket->write(QByteArray(second, 'b'));
            socket->waitForBytesWritten(5000);
            while (!m_stopping)
                socket->waitForReadyRead(100);
            return;
        }
    }

private:
    QSemaphore m_listening;
    QSemaphore m_release;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_got{false};
    quint16 m_port = 0;
};

qint64 partialBytes(const QString &root)
{
    qint64 bytes = 0;
    for (const QFileInfo &file : QDir(root + u"/tmp"_s).entryInfoList(QDir::Files))
        bytes += file.size();
    return bytes;
}

QJsonArray stored(const platform::PrefsStore &prefs)
{
    return QJsonDocument::fromJson(prefs.getString(QString(PageDownloadRecords::kKey)).value_or(QString()).toUtf8()).array();
}

QJsonObject storedLast(const platform::PrefsStore &prefs)
{
    return stored(prefs).last().toObject();
}

} // namespace

// The browser page's own download records as they follow the queue and survive a restart.
class PageDownloadRecordsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void retriedTaskIsFollowedAgain();
    void restartReattachesTheTasksTheQueueRestored();
    void unreadableListIsLeftAsItIs_data();
    void unreadableListIsLeftAsItIs();
    void unchangedListIsNotRewrittenAtStart();
    void unreadableRecordIsWrittenBackAsItWas();
    void oldestFinishedRecordsGoPastTheCap();
    void longAndDataAddressesAreStoredShort_data();
    void longAndDataAddressesAreStoredShort();
    void progressAloneIsNotStored();
    void quitStoresWhatTheFileHolds();
    void memoryOnlyListNeverWrites();
    void deleteAllDataTakesTheRecordsHeld();
};

// A failed download the user retries runs under the same task: its record follows it to the end,
// and "Clear downloads" while it runs keeps it.
void PageDownloadRecordsTest::retriedTaskIsFollowedAgain()
{
    platform::PrefsStore prefs;
    Run run(prefs, testsupport::makeScratchDir(u"retry"_s));
    PageDownloadRecordList list(prefs, *run.queue);
    const QString id = run.queue->trackExternalDownload(u"a.bin"_s, u"application/octet-stream"_s);
    list.track(id);
    run.queue->updateTrackedTask(id, 10, DownloadStatus::Failed, std::nullopt, u"gone"_s);
    QTRY_VERIFY(storedLast(prefs).value("isFailed"_L1).toBool());
    // The retry: the same task runs again.
    run.queue->updateTrackedTask(id, 20, DownloadStatus::Downloading);
    QTRY_VERIFY(list.records().last().isActive());
    QCOMPARE(list.clearFinished(), 0);
    QCOMPARE(list.records().size(), 1);
    run.queue->updateTrackedTask(id, 100, DownloadStatus::Complete);
    QTRY_VERIFY(storedLast(prefs).value("isComplete"_L1).toBool());
    QVERIFY(!storedLast(prefs).value("isFailed"_L1).toBool());
    QCOMPARE(storedLast(prefs).value("taskId"_L1).toString(), id);
}

// Quit with a page download under way; the next start over the same preferences: the queue brings
// the task back and its record follows it again, while a record whose task the queue lost fails.
void PageDownloadRecordsTest::restartReattachesTheTasksTheQueueRestored()
{
    platform::PrefsStore prefs;
    const QString root = testsupport::makeScratchDir(u"restart"_s);
    QString id;
    {
        Run first(prefs, root);
        PageDownloadRecordList list(prefs, *first.queue);
        id = first.queue->startDownload(u"kept.bin"_s, u"application/octet-stream"_s, u"http://127.0.0.1:9/kept.bin"_s);
        QVERIFY(!id.isEmpty());
        list.track(id);
        QVERIFY(list.records().first().isActive());
        // A record of a task the queue will not bring back.
        downloads::DownloadItem lost;
        lost.name = u"lost.bin"_s;
        lost.taskId = u"no-such-task"_s;
        QVERIFY(PageDownloadRecords::save(prefs, {list.records().first(), lost}));
    }
    Run second(prefs, root);
    PageDownloadRecordList list(prefs, *second.queue);
    // Until the queue has restored its tasks, nothing is failed.
    QCOMPARE(list.records().size(), 2);
    QVERIFY(list.records().at(0).isActive());
    QVERIFY(list.records().at(1).isActive());
    // The queue's restore alone brings the records back to their tasks.
    second.queue->restore();
    QVERIFY(second.queue->taskById(id));
    QVERIFY(list.records().at(0).isActive());
    QCOMPARE(list.records().at(0).taskId, id);
    QVERIFY(list.records().at(1).isFailed);
    QVERIFY(!stored(prefs).at(0).toObject().value("isFailed"_L1).toBool());
    QVERIFY(stored(prefs).at(1).toObject().value("isFailed"_L1).toBool());
    // It follows its task again: cancelled in the downloads screen, its record says so.
    second.queue->cancelTask(id);
    QTRY_VERIFY(stored(prefs).at(0).toObject().value("isFailed"_L1).toBool());
}

void PageDownloadRecordsTest::unreadableListIsLeftAsItIs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addRow("cut short") << uR"([{"name":"a","isComplete":true},{"name":"b)"_s;
    QTest::addRow("an object") << uR"({"version":2,"records":[]})"_s;
    QTest::addRow("not JSON") << u"records"_s;
    QTest::addRow("nested deeper than the reader goes") << QString(u"["_s.repeated(200000) + u"]"_s.repeated(200000));
    // Fourteen million characters whose tree would take more than the readers build.
    QTest::addRow("a tree past the bound") << QString(u"["_s + u"[0],"_s.repeated(3500000) + u"0]"_s);
}

// A stored list this version cannot read stays as it was through a start, new records and "Clear
// downloads"; the run keeps its records in memory.
void PageDownloadRecordsTest::unreadableListIsLeftAsItIs()
{
    QFETCH(QString, text);
    platform::PrefsStore prefs;
    Run run(prefs, testsupport::makeScratchDir(u"unreadable"_s));
    prefs.setString(QString(PageDownloadRecords::kKey), text);
    PageDownloadRecordList list(prefs, *run.queue);
    QVERIFY(list.records().isEmpty());
    const QString id = run.queue->trackExternalDownload(u"a.bin"_s, u"application/octet-stream"_s);
    list.track(id);
    QCOMPARE(prefs.getString(QString(PageDownloadRecords::kKey)), text);
    run.queue->updateTrackedTask(id, 100, DownloadStatus::Complete);
    QTRY_VERIFY(list.records().first().isComplete);
    QCOMPARE(list.clearFinished(), 1);
    QCOMPARE(prefs.getString(QString(PageDownloadRecords::kKey)), text);
}

// A start with nothing to fail leaves the stored text as it is.
void PageDownloadRecordsTest::unchangedListIsNotRewrittenAtStart()
{
    platform::PrefsStore prefs;
    const QString text = uR"([ {"name":"done.pdf", "isComplete":true} ])"_s;
    prefs.setString(QString(PageDownloadRecords::kKey), text);
    Run run(prefs, testsupport::makeScratchDir(u"unchanged"_s));
    PageDownloadRecordList list(prefs, *run.queue);
    QCOMPARE(list.records().size(), 1);
    QCOMPARE(prefs.getString(QString(PageDownloadRecords::kKey)), text);
}

// A record another version wrote in a form this one cannot read is not shown, and is stored again
// in its place when the list changes.
void PageDownloadRecordsTest::unreadableRecordIsWrittenBackAsItWas()
{
    platform::PrefsStore prefs;
    Run run(prefs, testsupport::makeScratchDir(u"unreadablerecord"_s));
    prefs.setString(QString(PageDownloadRecords::kKey), uR"([{"name":"c","progress":1.5},{"name":"d","isComplete":true}])"_s);
    PageDownloadRecordList list(prefs, *run.queue);
    QCOMPARE(list.records().size(), 1);
    list.track(run.queue->trackExternalDownload(u"a.bin"_s, u"application/octet-stream"_s));
    QCOMPARE(stored(prefs).size(), 3);
    QCOMPARE(stored(prefs).at(0).toObject(), QJsonDocument::fromJson(R"({"name":"c","progress":1.5})").object());
    QCOMPARE(list.clearFinished(), 1);
    QCOMPARE(stored(prefs).size(), 2);
    QCOMPARE(stored(prefs).at(0).toObject().value("progress"_L1).toDouble(), 1.5);
}

// "Delete all data" empties the stored list and announces it: the records the list held go too, and
// the next change stores only what came after.
void PageDownloadRecordsTest::deleteAllDataTakesTheRecordsHeld()
{
    platform::PrefsStore prefs;
    prefs.setString(QString(PageDownloadRecords::kKey), uR"([ {"name":"private.pdf", "url":"https://secret.test/a", "isComplete":true} ])"_s);
    Run run(prefs, testsupport::makeScratchDir(u"wipe"_s));
    PageDownloadRecordList list(prefs, *run.queue);
    const QString running = run.queue->trackExternalDownload(u"running.bin"_s, u"application/octet-stream"_s);
    list.track(running);
    QCOMPARE(list.records().size(), 2);
    QSignalSpy changed(&list, &PageDownloadRecordList::recordsChanged);
    prefs.remove(QString(PageDownloadRecords::kKey));
    platform::DataWipe::instance().announce();
    QCOMPARE(changed.count(), 1);
    QVERIFY(list.records().isEmpty());
    // A task of before the wipe changing state writes nothing of it back.
    run.queue->updateTrackedTask(running, 100, DownloadStatus::Complete);
    list.track(run.queue->trackExternalDownload(u"after.bin"_s, u"application/octet-stream"_s));
    const QString text = prefs.getString(QString(PageDownloadRecords::kKey)).value_or(QString());
    QVERIFY2(!text.contains(u"private.pdf"_s) && !text.contains(u"running.bin"_s), qPrintable(text));
    QCOMPARE(list.records().size(), 1);
    QCOMPARE(list.records().first().name, u"after.bin"_s);
}

// Past the cap the oldest finished records go; a running one stays however old.
void PageDownloadRecordsTest::oldestFinishedRecordsGoPastTheCap()
{
    platform::PrefsStore prefs;
    Run run(prefs, testsupport::makeScratchDir(u"cap"_s));
    PageDownloadRecordList list(prefs, *run.queue);
    list.track(run.queue->trackExternalDownload(u"running.bin"_s, u"application/octet-stream"_s));
    const int finished = PageDownloadRecords::kMaxRecords + 5;
    for (int i = 0; i < finished; ++i) {
        const QString id = run.queue->trackExternalDownload(u"f%1.bin"_s.arg(i), u"application/octet-stream"_s);
        run.queue->updateTrackedTask(id, 100, DownloadStatus::Complete);
        list.track(id);
    }
    const QList<downloads::DownloadItem> records = list.records();
    QCOMPARE(records.size(), PageDownloadRecords::kMaxRecords);
    QCOMPARE(records.first().name, u"running.bin"_s);
    QCOMPARE(records.at(1).name, u"f6.bin"_s);
    QCOMPARE(records.last().name, u"f%1.bin"_s.arg(finished - 1));
    QCOMPARE(stored(prefs).size(), PageDownloadRecords::kMaxRecords);
}

void PageDownloadRecordsTest::longAndDataAddressesAreStoredShort_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("kept");
    const QString payload = u"A"_s.repeated(3 * 1024 * 1024);
    QTest::addRow("data with a type") << u"data:video/mp4;base64,"_s + payload << u"data:video/mp4"_s;
    QTest::addRow("data without a type") << u"data:,"_s + payload << u"data:"_s;
    QTest::addRow("data with a long type") << u"data:"_s + payload << u"data:"_s + payload.left(255);
    const QString longUrl = u"https://h.test/f?q="_s + payload;
    QTest::addRow("a long address") << longUrl << longUrl.left(PageDownloadRecords::kMaxUrlChars);
    QTest::addRow("an ordinary address") << u"https://h.test/a.mp4"_s << u"https://h.test/a.mp4"_s;
}

void PageDownloadRecordsTest::longAndDataAddressesAreStoredShort()
{
    QFETCH(QString, url);
    QFETCH(QString, kept);
    downloads::DownloadTask task;
    task.id = u"t1"_s;
    task.url = url;
    task.fileName = u"a.mp4"_s;
    const downloads::DownloadItem item = PageDownloadRecords::recordOf(task);
    QCOMPARE(item.url, kept);
    QCOMPARE(item.isBlob, url.startsWith(u"data:"_s));
}

// Progress and speed are not written each time they move: a tenth more of the file, the next
// change of state and the quit store them.
void PageDownloadRecordsTest::progressAloneIsNotStored()
{
    platform::PrefsStore prefs;
    Run run(prefs, testsupport::makeScratchDir(u"progress"_s));
    PageDownloadRecordList list(prefs, *run.queue);
    const QString id = run.queue->trackExternalDownload(u"a.bin"_s, u"application/octet-stream"_s);
    list.track(id);
    const QString before = prefs.getString(QString(PageDownloadRecords::kKey)).value();
    run.queue->updateTrackedTask(id, 4);
    QTRY_COMPARE(list.records().first().progress, 4);
    QCOMPARE(prefs.getString(QString(PageDownloadRecords::kKey)).value(), before);
    run.queue->updateTrackedTask(id, 50);
    QTRY_COMPARE(storedLast(prefs).value("progress"_L1).toInt(), 50);
    run.queue->updateTrackedTask(id, 57);
    QTRY_COMPARE(list.records().first().progress, 57);
    QCOMPARE(storedLast(prefs).value("progress"_L1).toInt(), 50);
    // The program quits: what the record reached is stored with it.
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
    QCOMPARE(storedLast(prefs).value("progress"_L1).toInt(), 57);
    run.queue->updateTrackedTask(id, 58);
    QTRY_COMPARE(list.records().first().progress, 58);
    run.queue->updateTrackedTask(id, std::nullopt, DownloadStatus::Paused);
    QTRY_VERIFY(storedLast(prefs).value("isPaused"_L1).toBool());
    QCOMPARE(storedLast(prefs).value("progress"_L1).toInt(), 58);
}

// The quit stores what the partial file holds, also the part that came since the transfer last
// reported (it reports at most every tenth of a second, and its reports wait for the UI thread).
void PageDownloadRecordsTest::quitStoresWhatTheFileHolds()
{
    platform::PrefsStore prefs;
    const QString root = testsupport::makeScratchDir(u"quit-progress"_s);
    QVERIFY(QDir().mkdir(root + u"/tmp"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    Run run(prefs, root, Run::Network::Open);
    PageDownloadRecordList list(prefs, *run.queue);
    TwoPartServer server;
    server.start();
    const QString url = u"http://127.0.0.1:%1/big.bin"_s.arg(server.port());
    const QString id = run.queue->startDownload(u"big.bin"_s, u"application/octet-stream"_s, url);
    list.track(id);
    QTRY_VERIFY_WITH_TIMEOUT(server.gotGet() && partialBytes(root) >= TwoPartServer::first, 30000);
    QTRY_COMPARE(run.queue->taskById(id)->status, DownloadStatus::Downloading);
    // The second part reaches the file while this thread takes no events, as when the quit comes
    // right after it.
    server.releaseSecond();
    const QDeadlineTimer deadline(30000);
    while (partialBytes(root) < TwoPartServer::first + TwoPartServer::second && !deadline.hasExpired())
        QThread::msleep(5);
    QCOMPARE(partialBytes(root), TwoPartServer::first + TwoPartServer::second);
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
    QCOMPARE(storedLast(prefs).value("progress"_L1).toInt(),
             qRound(100.0 * (TwoPartServer::first + TwoPartServer::second) / TwoPartServer::total));
}

// A list that does not write (a detached window's) leaves the stored list as the running program
// wrote it: a record running there is not failed, and its own records are not stored.
void PageDownloadRecordsTest::memoryOnlyListNeverWrites()
{
    platform::PrefsStore prefs;
    Run run(prefs, testsupport::makeScratchDir(u"detached"_s));
    downloads::DownloadItem running;
    running.name = u"left.bin"_s;
    QVERIFY(PageDownloadRecords::save(prefs, {running}));
    const QString text = prefs.getString(QString(PageDownloadRecords::kKey)).value();
    PageDownloadRecordList list(prefs, *run.queue, nullptr, PageDownloadRecordList::Writes::MemoryOnly);
    QVERIFY(list.records().first().isFailed);
    list.track(run.queue->trackExternalDownload(u"a.bin"_s, u"application/octet-stream"_s));
    QCOMPARE(list.records().size(), 2);
    list.reattach();
    QCOMPARE(list.clearFinished(), 1);
    QCOMPARE(prefs.getString(QString(PageDownloadRecords::kKey)).value(), text);
}

QTEST_GUILESS_MAIN(PageDownloadRecordsTest)
#include "pagedownloadrecordstest.moc"
