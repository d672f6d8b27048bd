#pragma once

#include "audio/audioartworkservice.h"
#include "audio/audiolyricsservice.h"
#include "audio/audiometadataservice.h"
#include "audio/audiourlservice.h"
#include "audio/sleeptimerservice.h"

#include <memory>

namespace corvane::platform {
class HttpClient;
class Paths;
class PrefsStore;
} // namespace corvane::platform

namespace corvane::audio {
class IPlaylistService;
}

// The audio services' part of the composition root. The engine itself is made by the start-up
// sequence (initAudioService), which is handed the catalogue and the link service.
namespace corvane::audio {

// The catalogue, lyrics and link services over the process's HTTP client, preferences and
// folders; the link service lists playlists through the given service. The player's sleep timer;
// the tag reader of local files, which the engine and the library's views share.
struct Installed {
    Installed(platform::HttpClient &http, platform::PrefsStore &prefs, const platform::Paths &paths,
              IPlaylistService &playlists);
    ~Installed();
    AudioArtworkService artwork;
    AudioLyricsService lyrics;
    AudioUrlService urls;
    SleepTimerService sleepTimer;
    AudioMetadataService tags;
};

// Registers the catalogues' and the lyrics database's hosts with ServiceHosts and installs the
// services.
std::unique_ptr<Installed> install(platform::HttpClient &http, platform::PrefsStore &prefs, const platform::Paths &paths,
                                   IPlaylistService &playlists);

// The online lookups of a song (lyrics, artwork, length) follow the user's "musicLookups" setting
// of the preferences record. Part of install.
void followMusicLookupsSetting();

} // namespace corvane::audio
