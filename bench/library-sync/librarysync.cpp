// Library sync bench: a library of N tracks (half favourites, half one playlist) pushed to the loopback
// cloud, pulled back, and pushed again, the way a signed-in device syncs it. The figure that matters
// is the longest the main thread went without running its event loop during each step (the held
// and last-synced sets, the copy's keep rule and the merges are O(library)); wall time beside it.
// N = 6,250, 25,000 and 100,000 (1x, 4x, 16x). A second table: one change of such a library (a
// favourite added, a track put in the playlist) until the store holds it, with the time the text
// of that list takes to build on one thread (what a save once did on the main thread).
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
#include <QCoroSignal>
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
    ticker.setTimerType(Qt::PreciseTimer);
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

// The library's stored texts of N tracks (half favourites, half one playlist).
std::pair<QString, QString> storedLibrary(int tracks)
{
    QJsonArray favourites;
    QJsonArray playlistTracks;
    for (int i = 0; i < tracks / 2; ++i) {
        favourites.append(audio::LibraryTrack::youtube(QStringLiteral("f%1").arg(i)).toJson());
        playlistTracks.append(audio::LibraryTrack::youtube(QStringLiteral("p%1").arg(i)).toJson());
    }
    const QJsonArray playlists{QJsonObject{{QStringLiteral("id"), QStringLiteral("1_bench0")},
                                           {QStringLiteral("name"), QStringLiteral("Bench")},
                                           {QStringLiteral("tracks"), playlistTracks}}};
    return {QString::fromUtf8(QJsonDocument(favourites).toJson(QJsonDocument::Compact)),
            QString::fromUtf8(QJsonDocument(playlists).toJson(QJsonDocument::Compact))};
}

// Waits on the loop, woken by the store's own signal (a poll that read the value would block the
// loop it measures), for the first write of key; whether that write holds text is checked after the
// step, outside the figures.
QCoro::Task<bool> written(platform::PrefsStore &prefs, QString key)
{
    for (;;) {
        const std::optional<QString> changed = co_await qCoro(&prefs, &platform::PrefsStore::valueChanged, std::chrono::seconds(60));
        if (!changed)
            co_return false;
        if (*changed == key)
            co_return true;
    }
}

// The time the text of a list of the library's tracks takes to build here.
qint64 buildMs(const QList<audio::LibraryTrack> &tracks)
{
    QElapsedTimer built;
    built.start();
    QJsonArray array;
    for (const audio::LibraryTrack &track : tracks)
        array.append(track.toJson());
    const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    return text.isEmpty() ? -1 : built.elapsed();
}

int runSaves(int tracks)
{
    platform::PrefsStore prefs;
    const auto [favourites, playlists] = storedLibrary(tracks);
    prefs.setInt(library::LibraryService::kSchemaVersionKey, library::LibraryService::kSchemaVersion);
    prefs.setString(library::LibraryService::kFavouritesKey, favourites);
    prefs.setString(library::LibraryService::kPlaylistsKey, playlists);
    std::unique_ptr<library::Installed> installed = library::install(prefs, {}, {});
    library::LibraryService &library = installed->library;
    if (!QCoro::waitFor(library.untilLoaded()))
        return 1;
    const auto holds = [&prefs](QLatin1StringView key, const QString &text) {
        return prefs.getString(key).value_or(QString()).contains(text);
    };
    Step favourite = measure([&] {
        library.toggleFavourite(audio::LibraryTrack::youtube(QStringLiteral("added-favourite")));
        return written(prefs, library::LibraryService::kFavouritesKey.toString());
    });
    favourite.ok = favourite.ok && holds(library::LibraryService::kFavouritesKey, QStringLiteral("added-favourite"));
    Step track = measure([&] {
        library.addToPlaylist(QStringLiteral("1_bench0"), audio::LibraryTrack::youtube(QStringLiteral("added-track")));
        return written(prefs, library::LibraryService::kPlaylistsKey.toString());
    });
    track.ok = track.ok && holds(library::LibraryService::kPlaylistsKey, QStringLiteral("added-track"));
    std::printf("%8d %18lld %18lld %10lld %10lld %18lld %s\n", tracks, favourite.longestBlockMs, track.longestBlockMs, favourite.wallMs,
                track.wallMs, buildMs(library.favourites()), favourite.ok && track.ok ? "ok" : "FAILED");
    return 0;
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
    const platform::CloudSyncPolicy policy(platform::CloudSyncPolicy::currentUserOf(auth));
    platform::RestCloudDocs docs(http, auth, cloud->config(), policy);
    QCoro::waitFor(auth.initialize());
    const auto [favourites, playlists] = storedLibrary(tracks);
    prefs.setInt(library::LibraryService::kSchemaVersionKey, library::LibraryService::kSchemaVersion);
    prefs.setString(library::LibraryService::kFavouritesKey, favourites);
    prefs.setString(library::LibraryService::kPlaylistsKey, playlists);
    {
        std::unique_ptr<library::Installed> installed = library::install(prefs, {}, {.auth = &auth, .docs = &docs, .policy = &policy});
        if (!QCoro::waitFor(installed->library.untilLoaded()))
            return 1;
        QCoro::waitFor(auth.signInWithCredential({platform::CloudAuth::googleProviderId, QStringLiteral("bench-user"), {}}));
        const Step first = measure([&installed] { return installed->sync.pushLibrary(); });
        const Step pull = measure([&installed] { return installed->sync.pullLibrary(); });
        const Step again = measure([&installed] { return installed->sync.pushLibrary(); });
        std::printf("%8d %18lld %18lld %18lld %10lld %10lld %10lld %s\n", tracks, first.longestBlockMs, pull.longestBlockMs,
                    again.longestBlockMs, first.wallMs, pull.wallMs, again.wallMs, first.ok && pull.ok && again.ok ? "ok" : "FAILED");
    }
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
    std::printf("\nlibrary saves: one change until the store holds it; longest main-thread block, and the favourites' text built here\n");
    std::printf("%8s %18s %18s %10s %10s %18s\n", "tracks", "favourite block ms", "track block ms", "fav ms", "track ms", "text build ms");
    for (const int scale : {1, 4, 16}) {
        if (runSaves(6250 * scale) != 0)
            return 1;
    }
    return 0;
}
