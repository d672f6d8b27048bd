#pragma once

#include "browser/pagemedia.h"
#include "library/mediasyncservice.h"

#include <QString>

#include <functional>

namespace corvane::downloads {
class BackgroundDownloadService;
class CentralDownloadManager;
} // namespace corvane::downloads
namespace corvane::navigation {
class NavigatorRequests;
}
namespace corvane::settings {
class NeighbourScreens;
}

namespace corvane::downloadsui {

class DownloadsRouter;
class OnlineVideoPlaylistService;

struct InstallServices {
    // The program's one router of the download surfaces, which the composition root made and hands
    // to the router's other users.
    DownloadsRouter &router;
    downloads::CentralDownloadManager *queue = nullptr;
    downloads::BackgroundDownloadService *notices = nullptr;
    // The main navigation, which shows the screens and the pop-up the router asks for.
    navigation::NavigatorRequests &navigator;
    // Opens the quick-download screen with a URL (the saved links offer it).
    std::function<void(const QString &url)> quickDownload{};
    // The router takes the notices' taps itself; false when the app's notification service routes them.
    bool routeNoticeTaps = true;
};

// The download surfaces outside the downloads screen: a tapped download notice opens the
// downloads screen, and each download the queue finishes shows the download-complete pop-up
// (sharing through the router's share sheet, the folder button through its launcher). Cloud sync's pull of
// the saved links goes to their store.
void install(const InstallServices &services);

// The online-video playlists of store: each save starts push (the cloud copy; not awaited), and
// "Delete all data" empties it. Their screen is the route "/online-video-playlists" (the gallery
// opens it); its engine is given the store with attachVideoPlaylists.
void installVideoPlaylists(OnlineVideoPlaylistService &store, std::function<void()> push);
// The playlists of store as the browser pages' pill adds the active tab's page to them (the store
// outlives the pages).
browser::PageMedia::VideoPlaylists pageVideoPlaylists(OnlineVideoPlaylistService &store);
// The store as the media sync reads and merges it (library::install takes it; the store outlives
// the library).
library::VideoPlaylistSync videoPlaylistSync(OnlineVideoPlaylistService &store);

// The settings' screens this module owns: the video playlists and the bookmark picker.
settings::NeighbourScreens &settingsScreens();

} // namespace corvane::downloadsui
