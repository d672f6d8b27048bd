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
using platform::MediaSource;
using platform::ProcessingState;

namespace {

constexpr qint64 kRestartPauseMs = 250;
constexpr qint64 kLocalReloadMs = 6000;

AudioManager *g_instance = nullptr;

MediaSource sourceForAttempt(int attempt, const QString &file)
{
    switch (attempt) {
    case 1:
        return MediaSource::file(file, MediaSource::Kind::FilePath);
    case 2:
        return MediaSource::file(file, MediaSource::Kind::FileUrl);
    default:
        return MediaSource::file(file, MediaSource::Kind::FileDemuxer);
    }
}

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
    , m_remote(*m_player, m_playQueue, remoteSources(), hooks(), this)
    , m_crossfade(*m_player, std::move(parts.fade), m_playQueue, m_remote, hooks(), crossfadeGate(), this)
{
    g_instance = this;
    wirePlayer();
    loadPlaybackPrefs();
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
    h.stopRequested = [this] { return m_stopRequested; };
    h.userPaused = [this] { return m_userPaused; };
    h.setResolving = [this](bool resolving) { setResolving(resolving); };
    h.clearDurationOverride = [this] { clearDurationOverride(); };
    h.showFile = [this](const QString &file) { publishCurrentItem(buildMinimalMediaItem(file)); };
    h.showTrack = [this](const LibraryTrack &track) { publishCurrentItem(buildMinimalMediaItemForTrack(track)); };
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
    h.currentItemId = [this] { return m_currentItem ? std::optional<QString>(m_currentItem->id) : std::nullopt; };
    h.durationChanged = [this](qint64 durationMs) { emit durationChanged(durationMs); };
    h.ended = [this] { onComplete(); };
    return h;
}

Crossfade::Gate AudioManager::crossfadeGate()
{
    return Crossfade::Gate{[this] {
                               return m_autoAdvanceEnabled && m_mediaPreviewPlaylist.isEmpty() && !m_mediaPreviewUrl
                                      && !m_explicitSelectionSwitching;
                           },
                           [this](qint64 positionMs) { return loadAndPlay(positionMs); }};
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
    connect(player, &platform::MediaPlayer::playbackEvent, this, &AudioManager::publishPlaybackState);
    connect(player, &platform::MediaPlayer::errorOccurred, this, [this](const QString &message) {
        qCWarning(lcAudio).noquote() << "player error:" << message;
        if (!m_stopRequested)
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

void AudioManager::publishPlaybackState()
{
    const bool playing = m_player->playing();
    const int len = effectiveLen();
    PlaybackState state;
    state.controls = {PlaybackControl::Rewind, playing ? PlaybackControl::Pause : PlaybackControl::Play,
                      PlaybackControl::FastForward};
    if (m_playQueue.currentIndex() > 0 || !m_playQueue.shuffleHistory().isEmpty() || m_playQueue.repeatMode() == AudioRepeatMode::All)
        state.controls.append(PlaybackControl::Previous);
    const bool hasNext = m_playQueue.currentIndex() < len - 1
                         || (m_playQueue.shuffleEnabled() ? (len > 1 || m_playQueue.repeatMode() == AudioRepeatMode::All)
                                              : m_playQueue.repeatMode() == AudioRepeatMode::All);
    if (hasNext)
        state.controls.append(PlaybackControl::Next);
    state.processingState = m_player->processingState();
    state.playing = playing;
    state.positionMs = m_player->positionMs();
    state.bufferedPositionMs = m_player->bufferedPositionMs();
    state.speed = m_player->speed();
    state.queueIndex = m_playQueue.currentIndex();
    state.repeatMode = m_playQueue.repeatMode();
    state.shuffleAll = m_playQueue.shuffleEnabled();
    m_playbackState = state;
    emit playbackStateChanged();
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

void AudioManager::loadPlaybackPrefs()
{
    platform::PrefsStore &prefs = *m_services.prefs;
    // Auto-mix is switched on once on every installation that has not had this done yet.
    if (prefs.getBool(kAutoMixDefaultOnKey) != std::optional<bool>(true)) {
        prefs.setBool(kAutoMixKey, true);
        prefs.setBool(kAutoMixDefaultOnKey, true);
    }
    if (const bool autoMix = prefs.getBool(kAutoMixKey).value_or(true); m_crossfade.setEnabled(autoMix))
        emit autoMixChanged(autoMix);
    if (const bool shuffle = prefs.getBool(kShuffleKey).value_or(false); m_playQueue.setShuffleEnabled(shuffle))
        emit shuffleChanged(shuffle);
    const AudioRepeatMode mode = repeatModeFromName(prefs.getString(kRepeatModeKey).value_or(QStringLiteral("off")));
    if (m_playQueue.setRepeatMode(mode))
        emit repeatModeChanged(mode);
    m_playbackState.repeatMode = m_playQueue.repeatMode();
    m_playbackState.shuffleAll = m_playQueue.shuffleEnabled();
    emit playbackStateChanged();
}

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

platform::HttpClient &AudioManager::http() const { return *m_services.http; }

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
    m_userPaused = false;
    m_stopRequested = false;
    m_player->play();
    m_crossfade.resumeWithMain();
    co_return;
}

void AudioManager::pause()
{
    m_userPaused = true;
    m_player->pause();
    m_crossfade.pauseWithMain();
}

QCoro::Task<void> AudioManager::stop()
{
    m_stopRequested = true;
    m_userPaused = true;
    ++m_loadGeneration;
    clearMediaPreviewNotificationTarget();
    m_autoAdvanceEnabled = true;
    m_crossfade.cancel();
    m_explicitSelectionSwitching = false;
    cancelSoftClip();
    m_remote.cancelRemoteStartGuard(true);
    setResolving(false);
    clearDurationOverride();
    m_remote.clearActiveRemote();
    m_crossfade.fadePlayer().setVolume(0);
    co_await m_crossfade.fadePlayer().stop();
    co_await m_player->stop();
    m_player->setVolume(1);
    publishPlaybackState();
    m_playbackState.playing = false;
    m_playbackState.processingState = ProcessingState::Idle;
    emit playbackStateChanged();
}

QCoro::Task<platform::Status> AudioManager::seek(qint64 positionMs)
{
    co_return co_await m_player->seek(clampSeekTarget(positionMs));
}

QCoro::Task<platform::Status> AudioManager::fastForward() { return seek(m_player->positionMs() + 10000); }

QCoro::Task<platform::Status> AudioManager::rewind() { return seek(m_player->positionMs() - 10000); }

void AudioManager::setSpeed(double speed) { m_player->setSpeed(speed); }

// --- Modes ---

void AudioManager::setShuffleEnabled(bool enabled)
{
    if (!m_playQueue.setShuffleEnabled(enabled))
        return;
    emit shuffleChanged(enabled);
    m_playbackState.shuffleAll = enabled;
    emit playbackStateChanged();
    m_services.prefs->setBool(kShuffleKey, enabled);
}

void AudioManager::setLocalRepeatMode(AudioRepeatMode mode)
{
    if (!m_playQueue.setRepeatMode(mode))
        return;
    emit repeatModeChanged(mode);
    m_playbackState.repeatMode = mode;
    emit playbackStateChanged();
    m_services.prefs->setString(kRepeatModeKey, repeatModeName(mode));
}

void AudioManager::cycleRepeatMode()
{
    switch (m_playQueue.repeatMode()) {
    case AudioRepeatMode::Off:
        setLocalRepeatMode(AudioRepeatMode::All);
        break;
    case AudioRepeatMode::All:
        setLocalRepeatMode(AudioRepeatMode::One);
        break;
    case AudioRepeatMode::One:
        setLocalRepeatMode(AudioRepeatMode::Off);
        break;
    }
}

void AudioManager::setAutoMix(bool enabled)
{
    if (!m_crossfade.setEnabled(enabled))
        return;
    emit autoMixChanged(enabled);
    if (!enabled)
        m_crossfade.endForSwitchOff();
    m_services.prefs->setBool(kAutoMixKey, enabled);
}

void AudioManager::setAutoAdvanceEnabled(bool enabled)
{
    m_autoAdvanceEnabled = enabled;
    if (!enabled && m_crossfade.running())
        detach([this] { return m_crossfade.abortAndRestore(); }, "aborting the crossfade");
}

void AudioManager::setMediaPreviewNotificationPlaylist(const QStringList &files)
{
    m_mediaPreviewPlaylist = files;
    m_mediaPreviewUrl.reset();
}

void AudioManager::setMediaPreviewNotificationUrl(const QString &url)
{
    m_mediaPreviewPlaylist.clear();
    m_mediaPreviewUrl = url;
}

void AudioManager::clearMediaPreviewNotificationTarget()
{
    m_mediaPreviewPlaylist.clear();
    m_mediaPreviewUrl.reset();
}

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
    m_stopRequested = false;
    m_userPaused = false;
    m_explicitSelectionSwitching = true;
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

qint64 AudioManager::safeStartPosition(std::optional<qint64> positionMs)
{
    return positionMs && *positionMs > 0 ? *positionMs : 0;
}

// --- Loading and the duration override ---

QCoro::Task<void> AudioManager::loadAndPlay(std::optional<qint64> initialPositionMs)
{
    const int generation = ++m_loadGeneration;
    if (m_stopRequested)
        throw StaleAudioLoadException();
    co_await platform::nextTurn(this);
    if (m_stopRequested)
        throw StaleAudioLoadException();
    throwIfStaleLoad(generation);
    const qint64 startMs = safeStartPosition(initialPositionMs);
    setResolving(false);
    cancelSoftClip();
    m_crossfade.resetForNewTrack();

    if (const std::optional<LibraryTrack> track = currentTrack(); track && !track->isLocalFile()) {
        co_await m_remote.start(*track, generation, startMs);
        co_return;
    }
    const QString file = m_playQueue.files().value(m_playQueue.currentIndex());
    m_remote.clearActiveRemote();
    publishCurrentItem(buildMinimalMediaItem(file));
    if (file.isEmpty() || !QFileInfo::exists(file))
        throw AudioError(QStringLiteral("No such file: ") + file);

    co_await platform::nextTurn(this);
    QString lastError;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (attempt > 1) {
            co_await platform::nextTurn(this);
            co_await platform::afterMs(attempt == 2 ? 200 : 400, this);
            // A stop or a newer load during the pause leaves the player alone from here on.
            throwIfStaleLoad(generation);
        }
        co_await m_player->stop();
        throwIfStaleLoad(generation);
        const MediaSource source = sourceForAttempt(attempt, file);
        const platform::Status opened = co_await m_player->load(source, startMs);
        throwIfStaleLoad(generation);
        if (!opened.ok()) {
            lastError = opened.error().message;
            qCWarning(lcAudio).noquote() << "local-file load attempt" << attempt << "failed for" << file << ":" << lastError;
            continue;
        }
        co_await detail::forceStartPosition(*m_player, startMs);
        throwIfStaleLoad(generation);
        detach([this, file] { return enhanceCurrentFileMediaItem(file); }, "the media item");
        const std::optional<LibraryTrack> track = currentTrack();
        detach([this, track] { return applyKnownRealDuration(track); }, "the known length");
        detach([this, file] { return clipLocalFileDurationAfterLoad(file); }, "the file-header clip");
        m_player->play();
        co_return;
    }
    throw AudioError(lastError);
}

// --- The published queue and item ---

void AudioManager::publishQueue()
{
    m_queue.clear();
    if (!m_playQueue.tracks().isEmpty()) {
        for (const LibraryTrack &track : std::as_const(m_playQueue.tracks()))
            m_queue.append(buildMinimalMediaItemForTrack(track));
    } else {
        for (const QString &file : std::as_const(m_playQueue.files()))
            m_queue.append(buildMinimalMediaItem(file));
    }
    emit queueChanged();
}

void AudioManager::setQueues(QStringList files, QList<LibraryTrack> tracks)
{
    m_playQueue.setLists(std::move(files), std::move(tracks));
    publishQueue();
}

void AudioManager::publishCurrentItem(const MediaItem &item)
{
    m_currentItem = item;
    emit currentItemChanged();
}

// --- Starting a queue and moving through it ---

void AudioManager::restorePlaybackSnapshot(int index, const QStringList &files, const QList<LibraryTrack> &tracks)
{
    if (!m_playQueue.restore(index, files, tracks))
        return;
    publishQueue();
    publishCurrentItem(m_playQueue.tracks().isEmpty() ? buildMinimalMediaItem(m_playQueue.files().at(m_playQueue.currentIndex()))
                                              : buildMinimalMediaItemForTrack(m_playQueue.tracks().at(m_playQueue.currentIndex())));
    m_playbackState.queueIndex = m_playQueue.currentIndex();
    emit playbackStateChanged();
    emitIndex();
}

AudioManager::PreviewTarget AudioManager::previewTarget() const
{
    return PreviewTarget{m_mediaPreviewPlaylist, m_mediaPreviewUrl, m_autoAdvanceEnabled};
}

void AudioManager::rollBack(std::exception_ptr failure, int failedIndex, const Snapshot &snap,
                            const std::optional<PreviewTarget> &target)
{
    if (isStale(failure) || m_stopRequested) {
        setResolving(false);
        return;
    }
    qCDebug(lcAudio).noquote() << "start of index" << failedIndex << "failed:" << describe(failure);
    if (!snap.files.isEmpty())
        restorePlaybackSnapshot(snap.index, snap.files, snap.tracks);
    if (target) {
        m_mediaPreviewPlaylist = target->playlist;
        m_mediaPreviewUrl = target->url;
        m_autoAdvanceEnabled = target->autoAdvance;
    }
    setResolving(false);
    emit advanceFailed(failedIndex);
}

QCoro::Task<void> AudioManager::loadSelection(int index, Snapshot snap, std::optional<PreviewTarget> target,
                                              std::optional<qint64> initialPositionMs)
{
    std::exception_ptr failure;
    try {
        co_await loadAndPlay(initialPositionMs);
        emitIndex();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        rollBack(failure, index, snap, target);
    endExplicitSelectionSwitch();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> AudioManager::playPlaylist(QStringList files, int startIndex)
{
    if (files.isEmpty())
        co_return;
    const PreviewTarget target = previewTarget();
    clearMediaPreviewNotificationTarget();
    m_autoAdvanceEnabled = true;
    const int start = qBound(0, startIndex, int(files.size()) - 1);
    const Snapshot snap = snapshot();
    co_await beginExplicitSelectionSwitch();
    m_playQueue.setFiles(files);
    m_playQueue.setStrictOrder(false);
    m_playQueue.setCurrentIndex(start);
    publishQueue();
    co_await loadSelection(start, snap, target, std::nullopt);
}

QCoro::Task<void> AudioManager::playTracks(QList<LibraryTrack> tracks, int startIndex)
{
    const TrackOptions defaults;
    co_await playTracks(std::move(tracks), startIndex, defaults);
}

QCoro::Task<void> AudioManager::playTracks(QList<LibraryTrack> tracks, int startIndex, TrackOptions options)
{
    if (tracks.isEmpty())
        co_return;
    const PreviewTarget target = previewTarget();
    clearMediaPreviewNotificationTarget();
    m_autoAdvanceEnabled = options.autoAdvance;
    const int start = qBound(0, startIndex, int(tracks.size()) - 1);

    if (!options.forceQueueReload && isAlreadyCurrentTrackRequest(tracks.at(start))) {
        // The same track already plays: only make sure it runs, where asked.
        if (options.strictOrder)
            m_playQueue.setStrictOrder(true);
        emitIndex();
        if (options.initialPositionMs && *options.initialPositionMs > 0)
            co_await seek(*options.initialPositionMs);
        if (!m_player->playing())
            co_await play();
        co_return;
    }
    const Snapshot snap = snapshot();
    co_await beginExplicitSelectionSwitch();
    m_playQueue.setTracks(tracks);
    m_playQueue.setStrictOrder(options.strictOrder);
    m_playQueue.setCurrentIndex(start);
    publishQueue();
    co_await loadSelection(start, snap, target, options.initialPositionMs);
}

bool AudioManager::isAlreadyCurrentTrackRequest(const LibraryTrack &track) const
{
    const ProcessingState state = m_player->processingState();
    const bool running = m_player->playing() || state == ProcessingState::Ready || state == ProcessingState::Buffering;
    return m_playQueue.isCurrentRequest(track, running);
}

QCoro::Task<void> AudioManager::skipToIndex(int index)
{
    if (index < 0 || index >= effectiveLen())
        co_return;
    const Snapshot snap = snapshot();
    co_await beginExplicitSelectionSwitch();
    m_crossfade.clearHandoff();
    m_playQueue.setCurrentIndex(index);
    co_await loadSelection(index, snap, std::nullopt, std::nullopt);
}

QCoro::Task<void> AudioManager::skipToNext()
{
    if (effectiveLen() == 0)
        co_return;
    const std::optional<int> next = nextIndexFrom(m_playQueue.currentIndex());
    if (!next)
        co_return;
    m_playQueue.rememberShuffleHistory(m_playQueue.currentIndex());
    co_await skipToIndex(*next);
}

QCoro::Task<void> AudioManager::skipToPrevious()
{
    if (m_player->positionMs() >= 4000) {
        co_await seek(0);
        co_return;
    }
    if (m_playQueue.shuffleEnabled() && !m_playQueue.shuffleHistory().isEmpty()) {
        co_await skipToIndex(m_playQueue.takeLastShuffleHistory());
    } else if (m_playQueue.currentIndex() > 0) {
        co_await skipToIndex(m_playQueue.currentIndex() - 1);
    } else if (m_playQueue.repeatMode() == AudioRepeatMode::All && effectiveLen() > 0) {
        co_await skipToIndex(effectiveLen() - 1);
    }
}

void AudioManager::onComplete()
{
    if (m_stopRequested || m_crossfade.handoffActive() || m_explicitSelectionSwitching || m_crossfade.running()
        || !m_autoAdvanceEnabled)
        return;
    if (m_playQueue.repeatMode() == AudioRepeatMode::One) {
        detach(
            [this]() -> QCoro::Task<void> {
                const platform::Status sought = co_await seek(0);
                if (!sought.ok())
                    qCWarning(lcAudio).noquote() << "repeat-one restart failed:" << sought.error().message;
                co_await play();
            },
            "the repeat-one restart");
        return;
    }
    if (effectiveLen() > 0)
        detach([this] { return advanceToNextPlayable(); }, "the auto-advance");
}

QCoro::Task<void> AudioManager::advanceToNextPlayable()
{
    const int n = effectiveLen();
    if (n == 0)
        co_return;
    const int attempts = qMin(n, kMaxAdvanceAttempts);
    int from = m_playQueue.currentIndex();
    int lastCandidate = -1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (m_stopRequested)
            co_return;
        const std::optional<int> candidate = nextIndexFrom(from);
        if (!candidate)
            co_return; // the end of a queue without repeat
        m_playQueue.rememberShuffleHistory(from);
        lastCandidate = *candidate;
        std::exception_ptr failure;
        try {
            co_await skipToIndex(*candidate);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure || isStale(failure))
            co_return;
        qCWarning(lcAudio).noquote() << QStringLiteral("auto-advance to index %1 failed (%2); trying next").arg(*candidate).arg(describe(failure));
        from = *candidate;
    }
    qCWarning(lcAudio) << "auto-advance gave up after" << attempts << "failed attempts";
    emit advanceFailed(lastCandidate);
}

QCoro::Task<void> AudioManager::enhanceCurrentFileMediaItem(QString file)
{
    QPointer<AudioManager> self(this);
    MediaItem item = co_await buildMediaItem(file);
    // Published only while the same file is still current, so a slow read never covers a newer item.
    if (!self || m_playQueue.currentIndex() < 0 || m_playQueue.files().value(m_playQueue.currentIndex()) != file)
        co_return;
    item.durationMs = effectiveDurationValue();
    if (const std::optional<LibraryTrack> track = currentTrack(); track && track->isLocalFile()) {
        const MediaItem minimal = buildMinimalMediaItemForTrack(*track);
        item.id = minimal.id;
        item.extras = minimal.extras;
    }
    publishCurrentItem(item);
}

QCoro::Task<void> AudioManager::enhanceCurrentTrackMediaItem(LibraryTrack track)
{
    QPointer<AudioManager> self(this);
    MediaItem item = co_await buildMediaItemForTrack(track);
    const std::optional<LibraryTrack> current = self ? currentTrack() : std::nullopt;
    if (!current || current->id() != track.id())
        co_return;
    item.durationMs = effectiveDurationValue();
    publishCurrentItem(item);
}

// --- Recovery ---

QCoro::Task<void> AudioManager::recoverFromAudioError()
{
    if (m_recoveringFromError || m_stopRequested)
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
            co_await m_player->stop();
            co_await platform::afterMs(kRestartPauseMs, this);
            if (self && !m_stopRequested && generation == m_loadGeneration) {
                QCoro::Task<platform::Status> reload = m_player->load(MediaSource::file(*file), positionMs);
                const std::optional<platform::Status> loaded = co_await platform::withTimeout(std::move(reload), kLocalReloadMs, this);
                if (!loaded)
                    throw AudioError(QStringLiteral("the file did not open within 6 s"));
                if (!loaded->ok())
                    throw AudioError(loaded->error().message);
                if (generation == m_loadGeneration && !m_stopRequested)
                    m_player->play();
                else
                    co_await m_player->stop();
            }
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

// --- Online tracks ---

QCoro::Task<void> AudioManager::setRemoteUrl(platform::MediaPlayer &player, QString streamUrl, qint64 startMs)
{
    return m_remote.setRemoteUrl(player, std::move(streamUrl), startMs);
}

QCoro::Task<bool> AudioManager::playPreparedRemote(platform::MediaPlayer &player, LibraryTrack track, qint64 expectedStartMs)
{
    return m_remote.playPreparedRemote(player, std::move(track), expectedStartMs);
}

QCoro::Task<bool> AudioManager::waitForAudibleProgress(platform::MediaPlayer &player, qint64 expectedStartMs, qint64 timeoutMs)
{
    return m_remote.waitForAudibleProgress(player, expectedStartMs, timeoutMs);
}

QCoro::Task<void> AudioManager::maybeFallbackToDownload(int generation, QString streamUrl, LibraryTrack track, bool isRetry)
{
    return m_remote.maybeFallbackToDownload(generation, std::move(streamUrl), std::move(track), isRetry);
}

QCoro::Task<void> AudioManager::recoverRemoteTrack(LibraryTrack track, qint64 positionMs, int generation)
{
    return m_remote.recoverRemoteTrack(std::move(track), positionMs, generation);
}

// --- Editing the playing queue ---
// None of these loads or stops a player unless the manager was empty.

void AudioManager::publishEdit(PlayQueue::Edit edit)
{
    if (edit == PlayQueue::Edit::Replaced) {
        publishQueue();
    } else if (edit == PlayQueue::Edit::Appended) {
        m_queue.append(m_playQueue.hasTracks() ? buildMinimalMediaItemForTrack(m_playQueue.tracks().last())
                                               : buildMinimalMediaItem(m_playQueue.files().last()));
        emit queueChanged();
    }
}

QCoro::Task<void> AudioManager::moveQueueItem(int from, int to)
{
    const std::optional<int> index = m_playQueue.move(from, to);
    if (!index)
        co_return;
    publishQueue();
    m_playQueue.setCurrentIndex(*index);
    m_playbackState.queueIndex = m_playQueue.currentIndex();
    emit playbackStateChanged();
    emitIndex();
}

QCoro::Task<bool> AudioManager::appendTracksToCurrentQueue(QList<LibraryTrack> tracks, QString forTrackId)
{
    if (!m_playQueue.appendTracksFor(tracks, forTrackId))
        co_return false;
    publishQueue();
    co_return true;
}

QCoro::Task<bool> AudioManager::addTrackToQueue(LibraryTrack track)
{
    const PlayQueue::Edit edit = m_playQueue.addTrack(track);
    publishEdit(edit);
    co_return edit != PlayQueue::Edit::Refused;
}

QCoro::Task<bool> AudioManager::addFileToQueue(QString file)
{
    const PlayQueue::Edit edit = m_playQueue.addFile(file);
    publishEdit(edit);
    co_return edit != PlayQueue::Edit::Refused;
}

QCoro::Task<bool> AudioManager::playNextTrack(LibraryTrack track)
{
    const PlayQueue::Edit edit = m_playQueue.insertNextTrack(track);
    if (edit == PlayQueue::Edit::StartAlone) {
        QList<LibraryTrack> alone;
        alone.append(track);
        co_await playTracks(std::move(alone), 0);
        co_return true;
    }
    publishEdit(edit);
    co_return edit != PlayQueue::Edit::Refused;
}

QCoro::Task<bool> AudioManager::playNextFile(QString file)
{
    const PlayQueue::Edit edit = m_playQueue.insertNextFile(file);
    if (edit == PlayQueue::Edit::StartAlone) {
        QStringList alone;
        alone.append(file);
        co_await playPlaylist(std::move(alone), 0);
        co_return true;
    }
    publishEdit(edit);
    co_return edit != PlayQueue::Edit::Refused;
}

} // namespace corvane::audio
