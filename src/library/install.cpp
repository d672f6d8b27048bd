/*
 * Builds the audio library's object graph and connects it to the rest of the program. Saves in the
 * two stores start cloud pushes through the sync object, which in turn holds pointers back to both
 * stores. install() makes the graph on the heap, adds the download queue when it is given the
 * means to fetch, then registers the reload callbacks for a data wipe and the two screen routes.
 */
#include "library/install.h"

#include "library/logging.h"
#include "library/mediasyncservice.h"
#include "platform/clouddocs.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/datawipe.h"
#include "platform/paths.h"
#include "storage/storageservice.h"
#include "audio/audiourlservice.h"
#include "platform/appnavigator.h"

#include <QPointer>

namespace corvane::library {

// Every save pushes its record to the signed-in user's documents.
Installed::Installed(platform::PrefsStore &prefs, VideoPlaylistSync videoPlaylists, const SyncCloud &cloud)
    : prefs(prefs)
    , library(prefs, [this] { sync.startLibraryPush(); })
    , history(prefs, [this] { sync.startPlayHistoryPush(); })
    , sync({.prefs = &prefs,
            .library = &library,
            .history = &history,
            .docs = [docs = QPointer<platform::CloudDocs>(cloud.docs)] { return docs.data(); },
            .auth = cloud.auth,
            .videoPlaylists = std::move(videoPlaylists),
            .policy = cloud.policy})
{
    // addToPlaylist() calls this inside the change, before the save that starts the push, so the
    // sync has forgotten the record by the time that push begins. A track added while the library
    // is still loading can report the same record twice, as the change is made again on the stored
    // lists.
    library.setTrackAdded([this](const QString &record) { sync.forgetSyncedTrack(record); });
}

void openAudioLibrary(bool openedFromPlayer)
{
    platform::AppNavigator::instance().push(QVariant(audioLibraryPage()),
                                            {{QStringLiteral("openedFromPlayer"), openedFromPlayer}});
}

std::unique_ptr<Installed> install(platform::PrefsStore &prefs, VideoPlaylistSync videoPlaylists, const SyncCloud &cloud,
                                   std::optional<OfflineFetch> offline, downloads::IFailureReporter *reporter)
{
    // The callbacks here and in the constructor keep raw pointers into this object, so it has to
    // stay at one heap address.
    auto installed = std::make_unique<Installed>(prefs, std::move(videoPlaylists), cloud);
    if (offline) {
        // OfflineFetch holds references, so these pointers lead to the services themselves and
        // stay good after the local optional is gone.
        installed->downloader = std::make_unique<UrlAudioDownloader>(UrlAudioDownloader::Services{
            .prefs = &prefs,
            .http = &offline->http,
            .storage = &offline->storage,
            .library = &installed->library,
            .resolve = [links = &offline->links](QString link) { return links->resolve(std::move(link)); },
            .tempDir = [] { return platform::Paths::instance().tempRoot().valueOr(QString()); },
            .reporter = reporter,
        });
    }
    // After all data is deleted nothing held in memory is shown again or written back.
    platform::DataWipe::instance().registerStore(QStringLiteral("audio library"), &installed->library,
                                                 [library = &installed->library] { library->reload(); });
    platform::DataWipe::instance().registerStore(QStringLiteral("play history"), &installed->history,
                                                 [history = &installed->history] { history->reload(); });
    platform::AppNavigator::instance().registerRoute(platform::Routes::audioPlayer, audioPlayerScreenPage());
    platform::AppNavigator::instance().registerRoute(platform::Routes::audioLibrary, audioLibraryPage());
    return installed;
}

} // namespace corvane::library
