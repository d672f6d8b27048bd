#include "audio/audiomanager.h"

#include "audio/audiomanagerinternal.h"
#include "platform/clockwait.h"
#include "platform/httpclient.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <stdexcept>

namespace corvane::audio {

using detail::describe;
using detail::detach;
using detail::isStale;
using platform::ProcessingState;

namespace {

AudioManager *g_instance = nullptr;

} // namespace

const platform::PlayerBuffering &AudioManager::mainPlayerBuffering()
{
    static const platform::PlayerBuffering buffering{60000, 180000, 2000, 5000, true, 0, true, 60000, true};
    return buffering;
}

const platform::PlayerBuffering &AudioManager::fadePlayerBuffering()
{
    static const platform::PlayerBuffering buffering{15000, 30000, 800, 2000, false, 0, true, 20000, false};
    return buffering;
}

AudioManager::Parts AudioManager::prepare(Services services)
{
    if (!services.createPlayer)
        services.createPlayer = &platform::MediaBackends::createAudioPlayer;
    if (!services.prefs)
        services.prefs = &platform::PrefsStore::instance();
    if (!services.paths)
        services.paths = &platform::Paths::instance();
    if (!services.http)
        services.http = &platform::HttpClient::instance();
    if (!services.readTags)
        services.readTags = [](const QString &path) { return AudioMetadataService::instance().read(path); };
    if (!services.fetchTrackDurationScored)
        services.fetchTrackDurationScored = [](const QString &artist, const QString &title) {
            return AudioArtworkService::instance().fetchTrackDurationScored(artist, title);
        };
    if (!services.fetchArtwork)
        services.fetchArtwork = [](const QString &artist, const QString &title) {
            return AudioArtworkService::instance().fetchArtwork(artist, title);
        };
    if (!services.cachedArtworkFile)
        services.cachedArtworkFile = [](const QString &artist, const QString &title) {
            return AudioArtworkService::instance().cachedFile(artist, title);
        };
    if (!services.resolve)
        services.resolve = [](const QString &link) { return AudioUrlService::instance().resolve(link); };
    if (!services.forget)
        services.forget = [](const QString &link) { AudioUrlService::instance().forget(link); };
    if (!services.prime)
        services.prime = [](const ResolvedAudio &audio) { AudioUrlService::instance().prime(audio); };
    if (!services.cachedDurationFor)
        services.cachedDurationFor = [](const QString &link) { return AudioUrlService::instance().cachedDurationFor(link); };
    if (!services.durationForYouTubeId)
        services.durationForYouTubeId = [](const QString &videoId) { return AudioUrlService::instance().durationForYouTubeId(videoId); };
    if (services.appLogoAsset.isEmpty())
        services.appLogoAsset = QStringLiteral(":/Corvane/Ui/assets/images/app_logo.png");
    std::unique_ptr<platform::MediaPlayer> main = services.createPlayer(mainPlayerBuffering());
    std::unique_ptr<platform::MediaPlayer> fade = services.createPlayer(fadePlayerBuffering());
    if (!main || !fade)
        throw AudioError(QStringLiteral("no playback back-end could make the audio players"));
    return Parts{std::move(services), std::move(main), std::move(fade)};
}

AudioManager::AudioManager(Services services, QObject *parent)
    : AudioManager(prepare(std::move(services)), parent)
{
}

AudioManager::AudioManager(Parts parts, QObject *parent)
    : QObject(parent)
    , m_services(std::move(parts.services))
    , m_player(std::move(parts.main))
    , m_duration(*m_player, m_playQueue,
                 DurationClip::Sources{m_services.readTags, m_services.fetchTrackDurationScored, m_services.cachedDurationFor,
                                       m_services.durationForYouTubeId},
                 durationHooks(), this)
    , m_art(artSources(), this)
    , m_feed(*m_player, m_playQueue, m_art, [this] { return effectiveDurationValue(); })
    , m_local(*m_player, m_playQueue, hooks(), this)
    , m_remote(*m_player, m_playQueue, remoteSources(), hooks(), this)
    , m_crossfade(*m_player, std::move(parts.fade), m_playQueue, m_remote, hooks(), crossfadeGate(), this)
    , m_runner(*m_player, m_playQueue, m_feed, m_session, runnerEngine())
    , m_modes(*m_services.prefs, m_playQueue, m_crossfade, m_feed)
{
    g_instance = this;
    wirePlayer();
    connectOwners();
    m_modes.load();
    // The artwork warm-up: the app logo's copy, made once so that the first cover needs no write.
    detach([this] { return appLogoArtUri(); }, "the app-logo warm-up");
    purgePrebufferCache();
}

AudioManager::~AudioManager()
{
    cancelSoftClip();
    if (g_instance == this)
        g_instance = nullptr;
}

NowPlayingArt::Sources AudioManager::artSources()
{
    return NowPlayingArt::Sources{m_services.paths,        m_services.http,         m_services.readTags,
                                  m_services.fetchArtwork, m_services.cachedArtworkFile, m_services.appLogoAsset,
                                  [this] { return effectiveDurationValue(); }};
}

RemoteStart::Sources AudioManager::remoteSources() const
{
    return RemoteStart::Sources{m_services.paths, m_services.http, m_services.resolve, m_services.forget, m_services.prime,
                                m_services.cachedDurationFor};
}

PlaybackHooks AudioManager::hooks()
{
    PlaybackHooks h;
    h.loadGeneration = [this] { return m_loadGeneration; };
    h.beginLoad = [this] { return ++m_loadGeneration; };
    h.stopRequested = [this] { return m_session.stopRequested; };
    h.userPaused = [this] { return m_session.userPaused; };
    h.setResolving = [this](bool resolving) { setResolving(resolving); };
    h.clearDurationOverride = [this] { clearDurationOverride(); };
    h.showFile = [this](const QString &file) { m_feed.showFile(file); };
    h.showTrack = [this](const LibraryTrack &track) { m_feed.showTrack(track); };
    h.enhanceFile = [this](const QString &file) { detach([this, file] { return enhanceCurrentFileMediaItem(file); }, "the media item"); };
    h.enhanceTrack = [this](const LibraryTrack &track) {
        detach([this, track] { return enhanceCurrentTrackMediaItem(track); }, "the track media item");
    };
    h.applyKnownLength = [this](const LibraryTrack &track) {
        detach([this, track] { return applyKnownRealDuration(track); }, "the known length");
    };
    h.clipToFileHeader = [this](const QString &file) {
        detach([this, file] { return clipLocalFileDurationAfterLoad(file); }, "the file-header clip");
    };
    h.clipToCatalogue = [this](const LibraryTrack &track) {
        const QString artist = track.artist.value_or(QString()).trimmed();
        const QString title = track.title.value_or(QString()).trimmed();
        const QString trackId = track.id();
        detach([this, artist, trackId, title] { return maybeApplySoftDurationClip(artist, trackId, title); }, "the catalogue clip");
    };
    h.clipToSourceLength = [this](qint64 durationMs, const QString &trackId) {
        detach([this, durationMs, trackId] { return maybeApplyAuthoritativeSourceDurationClip(durationMs, trackId); }, "the source clip");
    };
    h.indexChanged = [this] { emitIndex(); };
    h.startFailed = [this] { emit advanceFailed(m_playQueue.currentIndex()); };
    return h;
}

DurationClip::Hooks AudioManager::durationHooks()
{
    DurationClip::Hooks h;
    h.loadGeneration = [this] { return m_loadGeneration; };
    h.currentItemId = [this] {
        const std::optional<MediaItem> &item = m_feed.currentItem();
        return item ? std::optional<QString>(item->id) : std::nullopt;
    };
    h.durationChanged = [this](qint64 durationMs) { emit durationChanged(durationMs); };
    h.ended = [this] { onComplete(); };
    return h;
}

Crossfade::Gate AudioManager::crossfadeGate()
{
    return Crossfade::Gate{[this] {
                               return m_session.autoAdvanceEnabled && m_session.mediaPreviewPlaylist.isEmpty()
                                      && !m_session.mediaPreviewUrl && !m_session.explicitSelectionSwitching;
                           },
                           [this](qint64 positionMs) { return loadAndPlay(positionMs); }};
}

QueueRunner::Engine AudioManager::runnerEngine()
{
    QueueRunner::Engine e;
    e.beginSwitch = [this] { return beginExplicitSelectionSwitch(); };
    e.loadAndPlay = [this](std::optional<qint64> positionMs) { return loadAndPlay(positionMs); };
    e.seek = [this](qint64 positionMs) { return seek(positionMs); };
    e.play = [this] { return play(); };
    e.setResolving = [this](bool resolving) { setResolving(resolving); };
    e.indexChanged = [this] { emitIndex(); };
    e.advanceFailed = [this](int index) { emit advanceFailed(index); };
    e.crossfadeBusy = [this] { return m_crossfade.handoffActive() || m_crossfade.running(); };
    e.clearHandoff = [this] { m_crossfade.clearHandoff(); };
    return e;
}

AudioManager &AudioManager::instance()
{
    if (!g_instance)
        throw std::logic_error("AudioManager is not initialised.\nCall await initAudioService() in main() before using "
                               "AudioManager.instance.");
    return *g_instance;
}

bool AudioManager::exists() { return g_instance != nullptr; }

QCoro::Task<AudioManager *> initAudioService(AudioManager::Services services)
{
    if (!g_instance)
        new AudioManager(std::move(services)); // lives for the process
    co_return g_instance;
}

// --- Wiring and the published state ---

void AudioManager::wirePlayer()
{
    platform::MediaPlayer *player = m_player.get();
    connect(player, &platform::MediaPlayer::playbackEvent, &m_feed, &NowPlayingFeed::publishPlaybackState);
    connect(player, &platform::MediaPlayer::errorOccurred, this, [this](const QString &message) {
        qCWarning(lcAudio).noquote() << "player error:" << message;
        if (!m_session.stopRequested)
            detach([this] { return recoverFromAudioError(); }, "the playback recovery");
    });
    connect(player, &platform::MediaPlayer::positionChanged, this, [this](qint64 positionMs) {
        if (m_resolving && m_player->playing() && positionMs > 700)
            setResolving(false);
        m_remote.maybePrefetchNext(m_playQueue.tracks(), m_playQueue.currentIndex(), effectiveDurationValue());
        m_crossfade.maybeStart();
        emit positionChanged(positionMs);
    });
    connect(player, &platform::MediaPlayer::durationChanged, this, [this](qint64 durationMs) {
        const std::optional<qint64> duration = durationMs > 0 ? std::optional<qint64>(durationMs) : std::nullopt;
        if (duration == m_lastPlayerDuration)
            return;
        m_lastPlayerDuration = duration;
        emitEffectiveDuration();
        m_remote.maybePrefetchNext(m_playQueue.tracks(), m_playQueue.currentIndex(), effectiveDurationValue());
        m_crossfade.maybeStart();
    });
    connect(player, &platform::MediaPlayer::processingStateChanged, this, [this](ProcessingState state) {
        if (state == m_lastProcessingState)
            return;
        m_lastProcessingState = state;
        emit playerStateChanged(m_player->playing(), state);
        updatePlaybackActive();
        // The end of the item during a ramp hands over at once instead of at the next step.
        if (state == ProcessingState::Completed && m_crossfade.running())
            m_crossfade.mainCompleted();
        else if (state == ProcessingState::Completed)
            onComplete();
    });
    connect(player, &platform::MediaPlayer::playingChanged, this, [this](bool playing) {
        if (playing == m_lastPlaying)
            return;
        m_lastPlaying = playing;
        emit playingChanged(playing);
        emit playerStateChanged(playing, m_player->processingState());
        updatePlaybackActive();
    });
}

void AudioManager::connectOwners()
{
    connect(&m_feed, &NowPlayingFeed::playbackStateChanged, this, &AudioManager::playbackStateChanged);
    connect(&m_feed, &NowPlayingFeed::queueChanged, this, &AudioManager::queueChanged);
    connect(&m_feed, &NowPlayingFeed::currentItemChanged, this, &AudioManager::currentItemChanged);
    connect(&m_modes, &PlaybackModes::autoMixChanged, this, &AudioManager::autoMixChanged);
    connect(&m_modes, &PlaybackModes::shuffleChanged, this, &AudioManager::shuffleChanged);
    connect(&m_modes, &PlaybackModes::repeatModeChanged, this, &AudioManager::repeatModeChanged);
}

void AudioManager::updatePlaybackActive()
{
    const bool active = playbackActive();
    if (active == m_playbackActive)
        return;
    m_playbackActive = active;
    emit playbackActiveChanged(active);
}

bool AudioManager::playbackActive() const
{
    return m_player->playing() && m_player->processingState() == ProcessingState::Ready && !m_resolving;
}

void AudioManager::setResolving(bool resolving)
{
    if (resolving == m_resolving)
        return;
    m_resolving = resolving;
    emit resolvingChanged(resolving);
    updatePlaybackActive();
}

void AudioManager::emitIndex() { emit currentIndexChanged(m_playQueue.currentIndex()); }

QString AudioManager::prebufferDir() const
{
    // An unsafe temp root (see Paths::tempRoot) gives no folder at all, never the working directory.
    const platform::Result<QString> root = m_services.paths->tempRoot();
    if (!root) {
        qCWarning(lcAudio) << "no prebuffer folder:" << root.error().message;
        return {};
    }
    const QString dir = root.value() + QStringLiteral("/corvane_prebuf");
    platform::Paths::ensureDir(dir, true);
    return dir;
}

void AudioManager::purgePrebufferCache()
{
    const QString path = prebufferDir();
    if (path.isEmpty())
        return;
    const QDir dir(path);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!QFile::remove(entry.filePath()))
            qCDebug(lcAudio) << "prebuffer file not removed:" << entry.fileName();
    }
}

// --- Transport ---

QCoro::Task<void> AudioManager::play()
{
    m_session.userPaused = false;
    m_session.stopRequested = false;
    m_player->play();
    m_crossfade.resumeWithMain();
    co_return;
}

void AudioManager::pause()
{
    m_session.userPaused = true;
    m_player->pause();
    m_crossfade.pauseWithMain();
}

QCoro::Task<void> AudioManager::stop()
{
    m_session.stopRequested = true;
    m_session.userPaused = true;
    ++m_loadGeneration;
    m_session.clearMediaPreviewTarget();
    m_session.autoAdvanceEnabled = true;
    m_crossfade.cancel();
    m_session.explicitSelectionSwitching = false;
    cancelSoftClip();
    m_remote.cancelRemoteStartGuard(true);
    setResolving(false);
    clearDurationOverride();
    m_remote.clearActiveRemote();
    m_crossfade.fadePlayer().setVolume(0);
    co_await m_crossfade.fadePlayer().stop();
    co_await m_player->stop();
    m_player->setVolume(1);
    m_feed.publishStopped();
}

QCoro::Task<platform::Status> AudioManager::seek(qint64 positionMs)
{
    co_return co_await m_player->seek(clampSeekTarget(positionMs));
}

QCoro::Task<platform::Status> AudioManager::fastForward() { return seek(m_player->positionMs() + 10000); }

QCoro::Task<platform::Status> AudioManager::rewind() { return seek(m_player->positionMs() - 10000); }

void AudioManager::setSpeed(double speed) { m_player->setSpeed(speed); }

// --- Modes ---

void AudioManager::setAutoAdvanceEnabled(bool enabled)
{
    m_session.autoAdvanceEnabled = enabled;
    if (!enabled && m_crossfade.running())
        detach([this] { return m_crossfade.abortAndRestore(); }, "aborting the crossfade");
}

void AudioManager::setMediaPreviewNotificationPlaylist(const QStringList &files)
{
    m_session.mediaPreviewPlaylist = files;
    m_session.mediaPreviewUrl.reset();
}

void AudioManager::setMediaPreviewNotificationUrl(const QString &url)
{
    m_session.mediaPreviewPlaylist.clear();
    m_session.mediaPreviewUrl = url;
}

void AudioManager::clearMediaPreviewNotificationTarget() { m_session.clearMediaPreviewTarget(); }

// --- Read access ---

bool AudioManager::playing() const { return m_player->playing(); }

qint64 AudioManager::position() const { return m_player->positionMs(); }

double AudioManager::speed() const { return m_player->speed(); }

std::optional<QByteArray> AudioManager::currentArtBytes() const
{
    const std::optional<QString> file = currentFile();
    if (!file || file->isEmpty())
        return std::nullopt;
    return m_art.cachedArtBytes(*file);
}

// --- The selection switch ---

QCoro::Task<void> AudioManager::beginExplicitSelectionSwitch()
{
    m_session.stopRequested = false;
    m_session.userPaused = false;
    m_session.explicitSelectionSwitching = true;
    m_crossfade.cancel();
    cancelSoftClip();
    m_remote.cancelRemoteStartGuard(true);
    co_await m_crossfade.fadePlayer().stop();
    m_crossfade.fadePlayer().setVolume(0);
    m_player->setVolume(1);
    co_await m_player->stop();
}

void AudioManager::throwIfStaleLoad(int generation) const
{
    if (generation != m_loadGeneration)
        throw StaleAudioLoadException();
}

// --- Loading and the duration override ---

QCoro::Task<void> AudioManager::loadAndPlay(std::optional<qint64> initialPositionMs)
{
    const int generation = ++m_loadGeneration;
    if (m_session.stopRequested)
        throw StaleAudioLoadException();
    co_await platform::nextTurn(this);
    if (m_session.stopRequested)
        throw StaleAudioLoadException();
    throwIfStaleLoad(generation);
    const qint64 startMs = initialPositionMs && *initialPositionMs > 0 ? *initialPositionMs : 0;
    setResolving(false);
    cancelSoftClip();
    m_crossfade.resetForNewTrack();

    if (const std::optional<LibraryTrack> track = currentTrack(); track && !track->isLocalFile()) {
        co_await m_remote.start(*track, generation, startMs);
        co_return;
    }
    const QString file = m_playQueue.files().value(m_playQueue.currentIndex());
    m_remote.clearActiveRemote();
    co_await m_local.start(file, generation, startMs);
}

QCoro::Task<void> AudioManager::playTracks(QList<LibraryTrack> tracks, int startIndex)
{
    const TrackOptions defaults;
    co_await m_runner.playTracks(std::move(tracks), startIndex, defaults);
}

// --- Recovery ---

QCoro::Task<void> AudioManager::recoverFromAudioError()
{
    if (m_recoveringFromError || m_session.stopRequested)
        co_return;
    m_recoveringFromError = true;
    QPointer<AudioManager> self(this);
    const int generation = m_loadGeneration;
    const qint64 positionMs = m_player->positionMs();
    const std::optional<LibraryTrack> track = currentTrack();
    const std::optional<QString> file = currentFile();
    std::exception_ptr failure;
    try {
        if (track && !track->isLocalFile()) {
            co_await recoverRemoteTrack(*track, positionMs, generation);
        } else if (file && !file->isEmpty() && QFileInfo::exists(*file)) {
            co_await m_local.reload(*file, positionMs, generation);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        qCWarning(lcAudio).noquote() << "playback recovery failed:" << describe(failure);
    m_recoveringFromError = false;
}

} // namespace corvane::audio
