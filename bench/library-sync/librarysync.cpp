// Library sync bench: a library of N tracks (half favourites, half one playlist) pushed to the loopback
// cloud, pulled back, and pushed again, the way a signed-in device syncs it. The figure that matters
// is the longest the main thread went without running its event loop during each step (the held
// and last-synced sets, the copy's keep rule and the merges are O(library)); wall time beside it.
// N = 6,250, 25,000 and 100,000 (1x, 4x, 16x).
#include "library/install.h"
#include "library/libraryservice.h"
#include "library/mediasyncservice.h"
#include "platform/cloudauth.h"
#include "platform/clouddocs.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "platform/servicehosts.h"
#include "support/fakecloudserver.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <cstdio>

using namespace corvane;

namespace {

struct Step {
    qint64 longestBlockMs = 0;
    qint64 wallMs = 0;
    bool ok = false;
};

// Runs the step's task to its end on the main thread's loop, with a 2 ms ticker noting the longest
// gap between its ticks.
Step measure(const std::function<QCoro::Task<bool>()> &step)
{
    Step out;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer ticker;
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        out.longestBlockMs = qMax(out.longestBlockMs, sinceTick.elapsed());
        sinceTick.restart();
    });
    ticker.start();
    QElapsedTimer wall;
    wall.start();
    out.ok = QCoro::waitFor(step());
    // The last stretch before the answer counts too.
    out.longestBlockMs = qMax(out.longestBlockMs, sinceTick.elapsed());
    out.wallMs = wall.elapsed();
    return out;
}

int run(int tracks)
{
    // The cloud runs on a thread of its own, as a remote service would: its parse of a pushed
    // library and the reply it builds are no work of this device's main thread.
    QThread serverThread;
    serverThread.start();
    QObject onServer;
    onServer.moveToThread(&serverThread);
    std::unique_ptr<testsupport::FakeCloudServer> cloud;
    bool listening = false;
    QMetaObject::invokeMethod(
        &onServer,
        [&] {
            cloud = std::make_unique<testsupport::FakeCloudServer>();
            listening = cloud->listen();
        },
        Qt::BlockingQueuedConnection);
    const auto stopServer = qScopeGuard([&] {
        QMetaObject::invokeMethod(
            &onServer, [&] { cloud.reset(); }, Qt::BlockingQueuedConnection);
        serverThread.quit();
        serverThread.wait();
    });
    if (!listening)
        return 1;
    cloud->install();
    platform::HttpClient http;
    platform::PrefsStore prefs;
    platform::FakeSecureStore secrets;
    platform::RestCloudAuth auth(http, secrets, cloud->config());
    platform::CloudAuth::setInstance(&auth);
    platform::RestCloudDocs docs(http, auth, cloud->config());
    platform::CloudDocs::setInstance(&docs);
    QCoro::waitFor(auth.initialize());
    QJsonArray favourites;
    QJsonArray playlistTracks;
    for (int i = 0; i < tracks / 2; ++i) {
        favourites.append(audio::LibraryTrack::youtube(QStringLiteral("f%1").arg(i)).toJson());
        playlistTracks.append(audio::LibraryTrack::youtube(QStringLiteral("p%1").arg(i)).toJson());
    }
    const QJsonArray playlists{QJsonObject{{QStringLiteral("id"), QStringLiteral("1_bench0")},
                                           {QStringLiteral("name"), QStringLiteral("Bench")},
                                           {QStringLiteral("tracks"), playlistTracks}}};
    prefs.setInt(library::LibraryService::kSchemaVersionKey, library::LibraryService::kSchemaVersion);
    prefs.setString(library::LibraryService::kFavouritesKey, QString::fromUtf8(QJsonDocument(favourites).toJson(QJsonDocument::Compact)));
    prefs.setString(library::LibraryService::kPlaylistsKey, QString::fromUtf8(QJsonDocument(playlists).toJson(QJsonDocument::Compact)));
    {
        std::unique_ptr<library::Installed> installed = library::install(prefs, {});
        if (!QCoro::waitFor(installed->library.untilLoaded()))
            return 1;
        QCoro::waitFor(auth.signInWithCredential({platform::CloudAuth::googleProviderId, QStringLiteral("bench-user"), {}}));
        const Step first = measure([] { return library::MediaSyncService::pushLibrary(); });
        const Step pull = measure([] { return library::MediaSyncService::pullLibrary(); });
        const Step again = measure([] { return library::MediaSyncService::pushLibrary(); });
        std::printf("%8d %18lld %18lld %18lld %10lld %10lld %10lld %s\n", tracks, first.longestBlockMs, pull.longestBlockMs,
                    again.longestBlockMs, first.wallMs, pull.wallMs, again.wallMs, first.ok && pull.ok && again.ok ? "ok" : "FAILED");
    }
    platform::CloudDocs::setInstance(nullptr);
    platform::CloudAuth::setInstance(nullptr);
    platform::ServiceHosts::instance().clear();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("library sync: tracks, half favourites and half one playlist; longest main-thread block per step\n");
    std::printf("%8s %18s %18s %18s %10s %10s %10s\n", "tracks", "push block ms", "pull block ms", "re-push block ms", "push ms", "pull ms",
                "re-push ms");
    for (const int scale : {1, 4, 16}) {
        if (run(6250 * scale) != 0)
            return 1;
    }
    return 0;
}
