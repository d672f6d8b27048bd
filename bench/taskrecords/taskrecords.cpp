// Prints what a progress publish of the download queue costs while many finished tasks are kept:
// each publish stores the records, and a finished task's record is made once, not per publish.
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/storagefilesaver.h"
#include "platform/httpclient.h"
#include "platform/paths.h"
#include "platform/notifier.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "storage/storageservice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

using namespace corvane;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Declared ahead of the services and the queue, so it is destroyed after them and the folder
    // outlives whatever holds its path.
    QTemporaryDir dir;
    platform::PrefsStore records;
    platform::FakeNotifier notifier;
    downloads::BackgroundDownloadService notices(notifier);
    platform::HttpClient http;
    const platform::Paths paths(dir.path());
    storage::StorageService storage(paths, records);
    downloads::StorageFileSaver saver(storage);
    downloads::CentralDownloadManager::Services services{
        .saver = saver,
        .http = http,
        .downloadOnWifiOnly = [] { return settings::BrowserPrefs::instance().downloadOnWifiOnly(); },
        .autoOpenDownloads = [] { return settings::BrowserPrefs::instance().autoOpenDownloads(); },
        .storage = storage,
        .tempDir = dir.path()};
    // The same store that backs the storage service; both pointers refer to locals declared before
    // the queue, which therefore outlive it.
    services.records = &records;
    services.notices = &notices;
    downloads::CentralDownloadManager queue(services);
    QTextStream out(stdout);
    // The counts must rise: one queue serves all rounds and is only topped up, so 200 adds 150 to
    // the 50 already there. A smaller count after a larger one would be printed but not measured.
    for (const int finished : {0, 50, 200, 1000}) {
        while (queue.completedTasks().size() < finished)
            queue.recordCompleted(QStringLiteral("finished %1.mp4").arg(queue.completedTasks().size()),
                                  QStringLiteral("video"), dir.path() + QStringLiteral("/f.mp4"));
        const QString id = queue.trackExternalDownload(QStringLiteral("running.mp4"), QStringLiteral("video"));
        constexpr int kPublishes = 2000;
        QElapsedTimer timer;
        timer.start();
        // The progress value runs 0 to 99 twenty times over, so consecutive updates always carry
        // different values.
        for (int i = 0; i < kPublishes; ++i)
            queue.updateTrackedTask(id, i % 100, downloads::DownloadStatus::Downloading);
        // Nanoseconds to microseconds, then per update: 50,000,000 ns in total gives 25.0 us.
        const double us = double(timer.nsecsElapsed()) / 1000.0 / kPublishes;
        out << finished << " finished tasks: " << QString::number(us, 'f', 1) << " us per progress publish\n";
        // Each round tracks its own running task, so this one must not linger into the next
        // measurement.
        queue.removeTask(id);
    }
    return 0;
}
