#pragma once

#include "audio/audioartworkservice.h"
#include "audio/audiometadataservice.h"
#include "audio/audiourlservice.h"
#include "audio/durationclip.h"
#include "audio/nowplayingart.h"
#include "audio/remotestart.h"
#include "platform/mediaplayer.h"
#include "platform/required.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace corvane::platform {
class FfmpegRunner;
class HttpClient;
class Paths;
class PrefsStore;
} // namespace corvane::platform

namespace corvane::audio {

// What the audio engine uses of the rest of the system (the HTTP client must be handed);
// withProcessDefaults fills the unset members with the process's own (the music catalogue and the link service are handed in: askCatalogue,
// askLinks). The engine hands each of its owners the part it needs.
struct AudioServices {
    // The program's audio players (platform::PlayerBackends); unset: none, and the engine fails to start.
    platform::MediaPlayerFactory createPlayer{};
    platform::PrefsStore *prefs = nullptr;
    const platform::Paths *paths = nullptr;
    // Artwork downloads and the download fallback: the program's client.
    platform::Given<platform::HttpClient> http;
    // The program's runner, whose ffmpeg makes a video file's cover from a frame (none: a video
    // gets its cover elsewhere, from its sidecar picture, the catalogue or the logo).
    const platform::FfmpegRunner *ffmpeg = nullptr;
    // Each takes its texts by reference and copies what it keeps before its first wait.
    // Tags of a local file.
    std::function<QCoro::Task<AudioMetadata>(const QString &path)> readTags{};
    // The music catalogue: a length, art bytes and the art's disk-cache file for artist and title.
    std::function<QCoro::Task<std::optional<TrackDurationLookup>>(const QString &artist, const QString &title)>
        fetchTrackDurationScored{};
    std::function<QCoro::Task<std::optional<QByteArray>>(const QString &artist, const QString &title)> fetchArtwork{};
    std::function<QCoro::Task<std::optional<QString>>(const QString &artist, const QString &title)> cachedArtworkFile{};
    // The link resolver: a resolution (fails with its exception), forgetting and priming its
    // cache, the length it holds for a source link, and the length of a video-site video.
    std::function<QCoro::Task<ResolvedAudio>(const QString &link)> resolve{};
    std::function<void(const QString &link)> forget{};
    std::function<void(const ResolvedAudio &audio)> prime{};
    std::function<std::optional<qint64>(const QString &sourceUrl)> cachedDurationFor{};
    std::function<QCoro::Task<std::optional<qint64>>(const QString &videoId)> durationForYouTubeId{};
    // The app's logo, copied out as the cover of last resort.
    QString appLogoAsset{};
    // The draw of the shuffle pick, an index below count; unset: the system's secure source.
    std::function<int(int count)> shuffleDraw{};

    // The parts the owners take; currentDuration answers the engine's effective length.
    DurationClip::Sources durationSources() const;
    NowPlayingArt::Sources artSources(std::function<std::optional<qint64>()> currentDuration) const;
    RemoteStart::Sources remoteSources() const;
};

// The services with the process's own in the unset members; unset catalogue and link calls find
// nothing (an unset resolver takes a direct audio file's link as it stands and fails every other).
AudioServices withProcessDefaults(AudioServices services);

// The engine asks catalogue (which must outlive the engine) for lengths and art.
void askCatalogue(AudioServices &services, AudioArtworkService &catalogue);

// The engine reads local files' tags through tags (which must outlive the engine); unasked, it
// reads them afresh each time.
void askTags(AudioServices &services, AudioMetadataService &tags);

// The engine resolves links through links (which must outlive the engine).
void askLinks(AudioServices &services, AudioUrlService &links);

} // namespace corvane::audio
