#pragma once

#include "library/libraryservice.h"
#include "library/mediasyncservice.h"
#include "library/playhistoryservice.h"
#include "library/urlaudiodownloader.h"

#include <QUrl>

#include <memory>
#include <optional>

namespace corvane::audio {
class AudioUrlService;
}
namespace corvane::downloads {
class IFailureReporter;
}
namespace corvane::platform {
class CloudAuth;
class CloudDocs;
class CloudSyncPolicy;
class HttpClient;
class PrefsStore;
} // namespace corvane::platform
namespace corvane::storage {
class StorageService;
}

// The audio library's part of the composition root.
namespace corvane::library {

// The full-screen player (file, playlist, initialIndex), served as qrc by the Corvane.Library module.
inline QUrl audioPlayerScreenPage() { return QUrl(QStringLiteral("qrc:/Corvane/Library/qml/AudioPlayerScreen.qml")); }

// The audio library screen (openedFromPlayer).
inline QUrl audioLibraryPage() { return QUrl(QStringLiteral("qrc:/Corvane/Library/qml/AudioLibraryPage.qml")); }
// Pushes the library screen; the player passes true, every other caller false.
void openAudioLibrary(bool openedFromPlayer);

// The cloud the library's sync reaches, which the composition root made once and hands in (none: a
// program without a cloud); it outlives the library.
struct SyncCloud {
    // Who is signed in.
    platform::CloudAuth *auth = nullptr;
    // The document store the library and play history sync through.
    platform::CloudDocs *docs = nullptr;
    // Whose documents they sync with, if anyone's.
    const platform::CloudSyncPolicy *policy = nullptr;
};

// The library store, the play history, their cloud sync and the offline download queue, which
// src/app hands to the views (attachStores), to the account's sync and to start-up.
struct Installed {
    // The sync copies the online-video playlists handed in as well.
    Installed(platform::PrefsStore &prefs, VideoPlaylistSync videoPlaylists, const SyncCloud &cloud);
    platform::PrefsStore &prefs;
    LibraryService library;
    PlayHistoryService history;
    // Made after the stores it syncs and gone before them: work of its own still running when it goes
    // finds none of them, and the stores' last saves as they go push nothing.
    MediaSyncService sync;
    // The offline download queue; made when install() is given what it fetches with.
    std::unique_ptr<UrlAudioDownloader> downloader;
};

// What the offline download queue fetches with: the HTTP client, the link service that finds a
// link's audio, and the storage the tracks are saved into (all must outlive the installed library).
struct OfflineFetch {
    platform::HttpClient &http;
    audio::AudioUrlService &links;
    storage::StorageService &storage;
};

// The library over the preferences, its cloud sync with the online-video playlists handed in, and the
// player's route (platform::Routes::audioPlayer) with the app navigator, so that the downloads screen
// opens it without linking this module. The views need corvane_library_viewsplugin, imported with
// Q_IMPORT_QML_PLUGIN(Corvane_LibraryPlugin). The offline queue's failures go to reporter when one
// is given.
std::unique_ptr<Installed> install(platform::PrefsStore &prefs, VideoPlaylistSync videoPlaylists, const SyncCloud &cloud,
                                   std::optional<OfflineFetch> offline = std::nullopt, downloads::IFailureReporter *reporter = nullptr);

} // namespace corvane::library
