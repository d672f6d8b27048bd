/*
 * Hands the audio engine its outside services as one set of callables, and cuts that set into the
 * parts the length, artwork and remote-start owners take. The ask functions bind callables to a
 * live service by reference. withProcessDefaults fills just the members still unset, so a binding
 * made before it is kept. It works on its own copy, so the caller has to use the returned value.
 */
#include "audio/audioservices.h"

#include "platform/httpclient.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/videoplayer.h"

namespace corvane::audio {

// The values go in by position, so their order has to follow what DurationClip::Sources expects;
// two callables of the same type could be swapped without a compile error.
DurationClip::Sources AudioServices::durationSources() const
{
    return DurationClip::Sources{readTags, fetchTrackDurationScored, cachedDurationFor, durationForYouTubeId};
}

NowPlayingArt::Sources AudioServices::artSources(std::function<std::optional<qint64>()> currentDuration) const
{
    return NowPlayingArt::Sources{paths, http.get(), ffmpeg, readTags, fetchArtwork, cachedArtworkFile, appLogoAsset,
                                  std::move(currentDuration)};
}

RemoteStart::Sources AudioServices::remoteSources() const
{
    return RemoteStart::Sources{paths, http.get(), resolve, forget, prime, cachedDurationFor};
}

void askCatalogue(AudioServices &services, AudioArtworkService &catalogue)
{
    services.fetchTrackDurationScored = [&catalogue](const QString &artist, const QString &title) {
        return catalogue.fetchTrackDurationScored(artist, title);
    };
    services.fetchArtwork = [&catalogue](const QString &artist, const QString &title) { return catalogue.fetchArtwork(artist, title); };
    services.cachedArtworkFile = [&catalogue](const QString &artist, const QString &title) { return catalogue.cachedFile(artist, title); };
}

void askTags(AudioServices &services, AudioMetadataService &tags)
{
    // read takes its path by value, so the text behind this reference need not outlive the call.
    services.readTags = [&tags](const QString &path) { return tags.read(path); };
}

void askLinks(AudioServices &services, AudioUrlService &links)
{
    services.resolve = [&links](const QString &link) { return links.resolve(link); };
    services.forget = [&links](const QString &link) { links.forget(link); };
    services.prime = [&links](const ResolvedAudio &audio) { links.prime(audio); };
    services.cachedDurationFor = [&links](const QString &link) { return links.cachedDurationFor(link); };
    services.durationForYouTubeId = [&links](const QString &videoId) { return links.durationForYouTubeId(videoId); };
}

AudioServices withProcessDefaults(AudioServices services)
{
    if (!services.createPlayer)
        services.createPlayer = platform::PlayerBackends::none().audio;
    if (!services.prefs)
        services.prefs = &platform::PrefsStore::instance();
    if (!services.paths)
        services.paths = &platform::Paths::instance();
    if (!services.readTags)
        services.readTags = [](const QString &path) { return AudioMetadataService::readOnce(path); };
    // A callable that finds nothing stands in for an unset one, so callers need no check first:
    // calling an empty std::function throws std::bad_function_call.
    if (!services.fetchTrackDurationScored)
        services.fetchTrackDurationScored = [](const QString &, const QString &) -> QCoro::Task<std::optional<TrackDurationLookup>> {
            co_return std::nullopt;
        };
    if (!services.fetchArtwork)
        services.fetchArtwork = [](const QString &, const QString &) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    if (!services.cachedArtworkFile)
        services.cachedArtworkFile = [](const QString &, const QString &) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    // The co_return makes this lambda a coroutine, so the exception is kept in the task and comes
    // out where the task is awaited, not at the call. It never waits inside, so link is read while
    // the caller's text still exists.
    if (!services.resolve)
        services.resolve = [](const QString &link) -> QCoro::Task<ResolvedAudio> {
            if (AudioUrlService::classify(link) != AudioUrlKind::DirectAudio)
                throw UnsupportedAudioUrlException();
            co_return AudioUrlService::resolveDirect(link);
        };
    if (!services.forget)
        services.forget = [](const QString &) {};
    if (!services.prime)
        services.prime = [](const ResolvedAudio &) {};
    if (!services.cachedDurationFor)
        services.cachedDurationFor = [](const QString &) -> std::optional<qint64> { return std::nullopt; };
    if (!services.durationForYouTubeId)
        services.durationForYouTubeId = [](const QString &) -> QCoro::Task<std::optional<qint64>> { co_return std::nullopt; };
    if (services.appLogoAsset.isEmpty())
        services.appLogoAsset = QStringLiteral(":/Corvane/Ui/assets/images/app_logo.png");
    return services;
}

} // namespace corvane::audio
