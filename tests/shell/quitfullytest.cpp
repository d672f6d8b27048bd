/*
 * Fills a real download queue with three running entries and one complete entry, then runs the
 * full exit on it. The exit function passed in only records its code, so the test process survives
 * to look at the result. Cancelling has to be done when the call returns, whereas the exit code
 * arrives later, through the event loop.
 */
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "platform/httpclient.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "app/neighbours.h"
#include "storage/storageservice.h"
#include "support/testsupport.h"
#include "support/queueservices.h"

#include <QTest>

using namespace corvane;
using downloads::DownloadStatus;

// The quit dialog's full exit: every unfinished download is cancelled, finished ones stay, and the
// process ends with 0.
class QuitFullyTest : public QObject {
    Q_OBJECT
private slots:
    void cancelsUnfinishedDownloadsAndExitsWithZero();
};

void QuitFullyTest::cancelsUnfinishedDownloadsAndExitsWithZero()
{
    platform::Paths paths(testsupport::makeScratchDir(QStringLiteral("quitfully")));
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    storage::StorageService storage(paths, prefs);
    platform::FakeNotifier notifier;
    downloads::BackgroundDownloadService notices(notifier);
    platform::HttpClient http;
    // The shared test services are the base, with three of them replaced by local objects. Those
    // are declared before the queue and so outlive it.
    downloads::CentralDownloadManager::Services services = corvane::testsupport::queueServices();
    services.http = &http;
    services.notices = &notices;
    services.storage = &storage;
    downloads::CentralDownloadManager queue(services);
    QStringList running;
    for (int i = 0; i < 3; ++i) {
        running.append(queue.trackExternalDownload(QStringLiteral("f%1.mp4").arg(i), QStringLiteral("video")));
        queue.updateTrackedTask(running.last(), 10, DownloadStatus::Downloading);
    }
    const QString finished = queue.trackExternalDownload(QStringLiteral("done.mp4"), QStringLiteral("video"));
    queue.updateTrackedTask(finished, 100, DownloadStatus::Complete);

    // -1 stands for "not called yet" and cannot be mistaken for the expected 0.
    int exitCode = -1;
    app::quitFully(queue, [&exitCode](int code) { exitCode = code; });
    for (const QString &id : std::as_const(running))
        QCOMPARE(queue.taskById(id)->status, DownloadStatus::Cancelled);
    QCOMPARE(queue.taskById(finished)->status, DownloadStatus::Complete);
    // Still -1 here: the exit must not run inside quitFully itself. QTRY_COMPARE then turns the
    // event loop until the code arrives.
    QCOMPARE(exitCode, -1);
    QTRY_COMPARE(exitCode, 0);
    platform::PrefsStore::setInstance(nullptr);
}

QTEST_GUILESS_MAIN(QuitFullyTest)
#include "quitfullytest.moc"
