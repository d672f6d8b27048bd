/*
 * Builds the audio services over the borrowed client, preferences and folders, and connects two
 * process-wide users of settings: the widget sync and the music lookups.
 */
#include "audio/install.h"
#include "audio/musiclookups.h"
#include "settings/browserprefs.h"

#include "audio/widgetaudiosyncservice.h"

namespace corvane::audio {

Installed::Installed(platform::HttpClient &http, platform::PrefsStore &prefs, const platform::Paths &paths,
                     IPlaylistService &playlists)
    : artwork(http, &paths)
    , lyrics(http, &prefs)
    , urls(AudioUrlService::Services{.makeClient = {}, .prefs = &prefs, .playlists = &playlists})
{
}

Installed::~Installed()
{
    // The sync service is a singleton that received a raw pointer to the preferences, so the
    // pointer is withdrawn when the services go.
    WidgetAudioSyncService::instance().setPrefs(nullptr);
}

std::unique_ptr<Installed> install(platform::HttpClient &http, platform::PrefsStore &prefs, const platform::Paths &paths,
                                   IPlaylistService &playlists)
{
    AudioArtworkService::registerHosts();
    AudioLyricsService::registerHosts();
    auto installed = std::make_unique<Installed>(http, prefs, paths, playlists);
    WidgetAudioSyncService::instance().setPrefs(&prefs);
    followMusicLookupsSetting();
    return installed;
}

void followMusicLookupsSetting()
{
    // The setting is read whenever the source is called, not captured here, so a later change
    // counts.
    MusicLookups::setSource([] { return settings::BrowserPrefs::instance().musicLookups(); });
}

} // namespace corvane::audio
