// A process that runs one download through the queue and ends when it is saved or failed. The
// restart test kills it mid-transfer and starts it again on the same folder.
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "settings/browserprefs.h"
#include "storage/storageservice.h"

#include "platform/httpclient.h"
#include "platform/paths.h"
#include "platform/jsonfileprefsstore.h"
#include "platform/notifier.h"

#include "downloadfakes.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace corvane;
using namespace corvane::downloads;

// Takes the root folder and the address to fetch. The exit code tells the parent how it went: 0
// saved, 1 failed, 2 wrong arguments.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts as the first argument, hence three.
    if (args.size() != 3)
        return 2;
    const QString root = args.at(1);
    const QString url = args.at(2);
    QDir().mkpath(root + QStringLiteral("/tmp"));

    platform::JsonFilePrefsStore prefs(root + QStringLiteral("/prefs.json"));
    // The store also serves as the manager's records below, so it must be loaded before restore()
    // looks for tasks.
    prefs.load();
    platform::FakeNotifier notifier;
    BackgroundDownloadService notices(notifier);
    platform::HttpClient http;
    testing::FakeSaver saver(root + QStringLiteral("/saved"));
    const platform::Paths paths(root);
    storage::StorageService storage(paths, prefs);
    CentralDownloadManager::Services services{
        .saver = saver,
        .http = http,
        .downloadOnWifiOnly = [] { return settings::BrowserPrefs::instance().downloadOnWifiOnly(); },
        .autoOpenDownloads = [] { return settings::BrowserPrefs::instance().autoOpenDownloads(); },
        .storage = storage,
        .tempDir = root + QStringLiteral("/tmp")};
    services.notices = &notices;
    services.records = &prefs;
    // The objects handed over are declared earlier, so they are destroyed after the manager that
    // uses them.
    CentralDownloadManager manager(services);
    // Restoring comes first. After a kill the kept task is found and no second download of the
    // same address is started.
    manager.restore();
    if (manager.tasks().isEmpty())
        manager.startDownload(QStringLiteral("movie.mp4"), QStringLiteral("video"), url);

    QObject::connect(&manager, &CentralDownloadManager::tasksChanged, &app, [&] {
        const DownloadTask task = manager.tasks().first();
        if (task.status == DownloadStatus::Complete) {
            std::printf("SAVED %s\n", qPrintable(task.savedPath.value_or(QString())));
            // Writes the records out before the loop ends, so a next start on this folder finds
            // the finished state.
            prefs.flush();
            app.exit(0);
        } else if (task.status == DownloadStatus::Failed) {
            std::printf("FAILED %s\n", qPrintable(task.errorMessage.value_or(QString())));
            app.exit(1);
        }
        // Output to a pipe is buffered, so it is pushed out here for a parent that waits for the
        // line.
        std::fflush(stdout);
    });
    return app.exec();
}
