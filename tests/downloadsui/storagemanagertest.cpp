/*
 * Tests how storage used by the program is measured, shown as text and cleared, on real files in
 * scratch folders. StorageManagerPageState reports bytes for each category and passes a clear to
 * the StorageCleaner it was built with; the cleaner is also called directly, as at exit. One test
 * checks that clears remove neither the product's own folders nor what lies beyond them. Another
 * pauses a real download from a local HTTP server, clears the cache by each of three routes, and
 * resumes it. Paths and preferences are installed as shared instances first, since the code under
 * test may look them up there.
 */
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/downloadfakes.h"
#include "downloadsui/storagemanagerpagestate.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "storage/storageservice.h"
#include "support/awaittask.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"
#include "support/queueservices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using namespace Qt::StringLiterals;
using downloadsui::StorageManagerPageState;
using Category = StorageManagerPageState::Category;

namespace {

// Creates the missing parent folders and fills the file with a known number of bytes, so the sizes
// expected below are plain sums. A failed QVERIFY here marks the test as failed but returns from
// this helper alone.
void writeFile(const QString &path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

} // namespace

// The storage manager over a scratch tree: sizes, clears that stay inside the product's folders,
// and the saved-file list after a downloads clear.
class StorageManagerTest : public QObject {
    Q_OBJECT
private slots:
    void human_data();
    void human();
    void clearsStayInside();
    void pausedDownloadKeepsItsPartialFile_data();
    void pausedDownloadKeepsItsPartialFile();
};

void StorageManagerTest::human_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addRow("bytes") << qint64(512) << "512 B";
    // Units step by 1024: 1536 / 1024 gives 1.5. Plain bytes have no decimals, KB and MB have one,
    // and GB has two.
    QTest::addRow("kilobytes") << qint64(1536) << "1.5 KB";
    QTest::addRow("one megabyte") << qint64(1048576) << "1.0 MB";
    // The unit is chosen from the byte count before rounding. One byte short of 1024 * 1024 * 1024
    // is still MB, and rounding then makes it 1024.0.
    QTest::addRow("just under a gigabyte") << qint64(1073741823) << "1024.0 MB";
    QTest::addRow("one gigabyte") << qint64(1073741824) << "1.00 GB";
}

void StorageManagerTest::human()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(StorageManagerPageState::human(bytes), text);
}

void StorageManagerTest::clearsStayInside()
{
    const QString root = testsupport::makeScratchDir(QStringLiteral("storagemgr"));
    platform::Paths paths(root);
    platform::Paths::setInstance(&paths);
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    storage::StorageService storage(paths, prefs);
    testsupport::awaitTask(storage.initialize());

    // Lies under the scratch root but in none of the product's folders, so it stands for a user's
    // file that no clear may touch.
    const QString outside = root + QStringLiteral("/elsewhere/keep.bin");
    writeFile(outside, 100);
    const QString temp = paths.tempRoot().value();
    writeFile(temp + QStringLiteral("/part/a.tmp"), 1000);
    // A link inside the cache to a folder outside it. A clear or a size count that followed it
    // would reach keep.bin.
    QVERIFY(QFile::link(QFileInfo(outside).absolutePath(), temp + QStringLiteral("/link")));
    const QString video = paths.videosDir() + QStringLiteral("/clip.mp4");
    writeFile(video, 2048);
    writeFile(paths.imagesDir() + QStringLiteral("/sub/p.jpg"), 10);
    // The list has to hold the clip before the clear, or its absence afterwards would prove
    // nothing.
    testsupport::awaitTask(storage.rebuildDownloadedFilesList());
    QVERIFY(storage.downloadedFiles().contains(video));
    const auto locked = paths.lockedMediaDir();
    QVERIFY(locked.ok());
    writeFile(locked.value() + QStringLiteral("/secret.jpg"), 5);

    const downloadsui::StorageCleaner cleaner({.storage = &storage});
    StorageManagerPageState state(cleaner);
    // Just a.tmp counts. The 100 bytes behind the link are left out, or this would be 1100.
    QCOMPARE(state.bytesOf(Category::Cache), qint64(1000));
    // 2048 for the clip and 10 for the picture in the subfolder; the 5 bytes in the locked folder
    // are not part of the downloads.
    QCOMPARE(state.bytesOf(Category::Downloads), qint64(2058));
    QSignalSpy messages(&state, &StorageManagerPageState::messageRequested);

    state.clear(int(Category::Cache));
    QCOMPARE(state.bytesOf(Category::Cache), qint64(0));
    // The contents go but the root folder stays, so that later temporary files still have a place.
    QVERIFY(QFileInfo(temp).isDir());
    // exists() follows links and would also be false if the target had been deleted. The next
    // check rules that out: the link is gone and the file behind it is still there.
    QVERIFY(!QFileInfo::exists(temp + QStringLiteral("/link")));
    QVERIFY(QFileInfo::exists(outside));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().first().toString(), QStringLiteral("Cache cleared"));

    state.clear(int(Category::Downloads));
    QCOMPARE(state.bytesOf(Category::Downloads), qint64(0));
    QVERIFY(QFileInfo(paths.videosDir()).isDir());
    QVERIFY(!QFileInfo::exists(video));
    // The clear must also bring the saved-file list up to date, or it would go on naming a file
    // that no longer exists.
    QVERIFY(!storage.downloadedFiles().contains(video));
    QVERIFY(QFileInfo::exists(locked.value() + QStringLiteral("/secret.jpg")));
    QVERIFY(QFileInfo::exists(outside));

    // Turning the switch on saves it under autoCleanKey at once, the same key the exit case of the
    // next test sets by hand.
    state.setAutoCleanOnExit(true);
    QCOMPARE(prefs.getBool(StorageManagerPageState::autoCleanKey), std::optional<bool>(true));

    // The shared pointers refer to locals of this function, so they are taken back before those
    // objects end.
    platform::PrefsStore::setInstance(nullptr);
    platform::Paths::setInstance(nullptr);
}

void StorageManagerTest::pausedDownloadKeepsItsPartialFile_data()
{
    // Each row names one route to the same cache clear; the download around it and the checks
    // after it are the same for all three.
    QTest::addColumn<QString>("how");
    QTest::addRow("Clear cache on the storage page") << u"page"_s;
    QTest::addRow("auto-clean on exit") << u"exit"_s;
    QTest::addRow("the category clear the assistant calls") << u"category"_s;
}

void StorageManagerTest::pausedDownloadKeepsItsPartialFile()
{
    using namespace downloads;
    using testsupport::RecordedRequest;
    using testsupport::ScriptedHttpServer;
    using testsupport::ScriptedResponse;
    QFETCH(QString, how);
    // Sends the standard locations of Qt to its test folders, so that nothing here uses the real
    // user's.
    QStandardPaths::setTestModeEnabled(true);
    const QString root = testsupport::makeScratchDir(QStringLiteral("storagemgr-queue"));
    platform::Paths paths(root);
    platform::Paths::setInstance(&paths);
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    platform::FakeClock clock;
    platform::FakeNotifier notifier;
    BackgroundDownloadService notices{notifier};
    platform::HttpClient http;
    testing::FakeSaver saver{root + u"/saved"_s};
    testing::FakeReporter reporter;
    testing::FakeConnectivity connectivity;
    // The queue as the program makes it: its partial files in the private temporary root.
    CentralDownloadManager::Services services = corvane::testsupport::queueServices();
    // The services are handed over as plain pointers to the locals above. The queue is declared
    // after them and is therefore destroyed before them.
    services.saver = &saver;
    services.http = &http;
    services.notices = &notices;
    services.reporter = &reporter;
    services.connectivity = &connectivity;
    services.records = &prefs;
    CentralDownloadManager queue(services);

    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(10 * 1000 * 1000);
    const auto serve = [&server, &body](int chunkDelayMs) {
        // The delay is captured by value because the handler runs after serve() has returned. The
        // body is captured by reference and has to live as long as the server may answer.
        server.setHandler([&body, chunkDelayMs](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
            if (!r.path.startsWith("/big"))
                return std::nullopt;
            auto response = ScriptedResponse::ok(r.method == "HEAD" ? QByteArray() : body, "video/mp4");
            if (r.method == "HEAD") {
                // The HEAD answer gives neither a length nor range support, so the queue cannot
                // learn either from it.
                response.rangesSupported = false;
                response.sendContentLength = false;
            } else if (chunkDelayMs > 0) {
                // Slows the transfer enough to pause it midway: 10,000,000 bytes in pieces of
                // 65,536 are 153 pieces, with a delay of 2 ms for each.
                response.chunkBytes = 64 * 1024;
                response.chunkDelayMs = chunkDelayMs;
            }
            return response;
        });
    };
    serve(2);
    const QString id = queue.startDownload(u"holiday.mp4"_s, u"video"_s, server.url("/big/v.mp4").toString());
    QTRY_VERIFY_WITH_TIMEOUT(queue.taskById(id)->progress >= 40, 20000);
    queue.pauseTask(id);
    // Pausing does not end the transfer at once. The size is read after the last connection has
    // closed, so that late bytes cannot change it.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 20000);
    const QString temp = paths.tempRoot().value();
    const QStringList partials = QDir(temp).entryList(QDir::Files);
    QCOMPARE(partials.size(), 1);
    const QString partial = temp + u'/' + partials.first();
    const qint64 held = QFileInfo(partial).size();
    // Neither empty nor complete: otherwise the resume below would have nothing to continue from
    // or nothing left to fetch.
    QVERIFY(held > 0 && held < body.size());
    // Cache of other owners beside it, which the clear does take.
    writeFile(temp + u"/thumb-cache/a.jpg"_s, 300);
    // Lies loose beside the partial file but is not among the names the queue reports, so sparing
    // every file at the top level would fail the test.
    writeFile(temp + u"/corvane_other_left.tmp"_s, 200);

    // The names in use are given as a function, so the cleaner can ask the queue for them when it
    // needs them and does not depend on a list made earlier.
    const downloadsui::StorageCleaner cleaner({.storage = testsupport::quietStorage(), .temporaryNamesInUse = [&queue] { return queue.temporaryNamesInUse(); }});
    if (how == u"page"_s) {
        StorageManagerPageState state(cleaner);
        // The queue's file is not counted as cache either.
        QCOMPARE(state.bytesOf(Category::Cache), qint64(500));
        state.clear(int(Category::Cache));
        QCOMPARE(state.bytesOf(Category::Cache), qint64(0));
    } else if (how == u"exit"_s) {
        // cleanOnExit() takes no argument that says whether to clean, so the saved switch has to
        // be on before the call.
        prefs.setBool(StorageManagerPageState::autoCleanKey, true);
        cleaner.cleanOnExit();
    } else {
        cleaner.clearCategory(Category::Cache);
    }
    QVERIFY(!QFileInfo::exists(temp + u"/thumb-cache"_s));
    QVERIFY(!QFileInfo::exists(temp + u"/corvane_other_left.tmp"_s));
    QVERIFY(QFileInfo::exists(partial));
    // The size is compared as well as the existence, since a file emptied or cut short would still
    // exist.
    QCOMPARE(QFileInfo(partial).size(), held);

    // The download goes on from where it stopped.
    serve(0);
    queue.resumeTask(id);
    QTRY_COMPARE_WITH_TIMEOUT(queue.taskById(id)->status, DownloadStatus::Complete, 20000);
    QList<RecordedRequest> gets;
    for (const RecordedRequest &r : server.requests()) {
        if (r.method == "GET")
            gets.append(r);
    }
    // One GET before the pause and one after it. A third would mean that the download was started
    // over or split.
    QCOMPARE(gets.size(), 2);
    // The second request asks for everything from the first missing byte: with 4,000,000 bytes
    // held, the header is "bytes=4000000-".
    QCOMPARE(gets.last().header("Range"), QByteArray("bytes=") + QByteArray::number(held) + "-");
    QFile saved(*queue.taskById(id)->savedPath);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Comparing the whole content shows that the two parts meet exactly, with no byte lost or
    // repeated at the join.
    QVERIFY(saved.readAll() == body);

    platform::PrefsStore::setInstance(nullptr);
    platform::Paths::setInstance(nullptr);
}

QTEST_GUILESS_MAIN(StorageManagerTest)
#include "storagemanagertest.moc"
