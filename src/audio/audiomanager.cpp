#include "audio/audiomanager.h"

#include "audio/audiomanagerinternal.h"
#include "audio/filetitles.h"
#include "audio/videositedomains.h"
#include "platform/clockwait.h"
#include "platform/ffmpegrunner.h"
#include "platform/httpclient.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "storage/thumbnailservice.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <stdexcept>

namespace corvane::audio {

using detail::describe;
using detail::detach;
using detail::isStale;
using detail::seconds;
using platform::MediaSource;
using platform::ProcessingState;

namespace {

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

QString repeatModeName(AudioRepeatMode mode)
{
    switch (mode) {
    case AudioRepeatMode::Off:
        return QStringLiteral("off");
    case AudioRepeatMode::All:
        return QStringLiteral("all");
    case AudioRepeatMode::One:
        return QStringLiteral("one");
    }
    return QStringLiteral("off");
}

AudioRepeatMode repeatModeFromName(const QString &name)
{
    if (name == QLatin1String("all"))
        return AudioRepeatMode::All;
    if (name == QLatin1String("one"))
        return AudioRepeatMode::One;
    return AudioRepeatMode::Off;
}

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

AudioManager::AudioManager(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    if (!m_services.createPlayer)
        m_services.createPlayer = &platform::MediaBackends::createAudioPlayer;
    if (!m_services.prefs)
        m_services.prefs = &platform::PrefsStore::instance();
    if (!m_services.paths)
        m_services.paths = &platform::Paths::instance();
    if (!m_services.http)
        m_services.http = &platform::HttpClient::instance();
    if (!m_services.readTags)
        m_services.readTags = [](const QString &path) { return AudioMetadataService::instance().read(path); };
    if (!m_services.fetchTrackDurationScored)
        m_services.fetchTrackDurationScored = [](const QString &artist, const QString &title) {
            return AudioArtworkService::instance().fetchTrackDurationScored(artist, title);
        };
    if (!m_services.fetchArtwork)
        m_services.fetchArtwork = [](const QString &artist, const QString &title) {
            return AudioArtworkService::instance().fetchArtwork(artist, title);
        };
    if (!m_services.cachedArtworkFile)
        m_services.cachedArtworkFile = [](const QString &artist, const QString &title) {
            return AudioArtworkService::instance().cachedFile(artist, title);
        };
    if (!m_services.resolve)
        m_services.resolve = [](const QString &link) { return AudioUrlService::instance().resolve(link); };
    if (!m_services.forget)
        m_services.forget = [](const QString &link) { AudioUrlService::instance().forget(link); };
    if (!m_services.prime)
        m_services.prime = [](const ResolvedAudio &audio) { AudioUrlService::instance().prime(audio); };
    if (!m_services.cachedDurationFor)
        m_services.cachedDurationFor = [](const QString &link) { return AudioUrlService::instance().cachedDurationFor(link); };
    if (!m_services.durationForYouTubeId)
        m_services.durationForYouTubeId = [](const QString &videoId) { return AudioUrlService::instance().durationForYouTubeId(videoId); };
    if (m_services.appLogoAsset.isEmpty())
        m_services.appLogoAsset = QStringLiteral(":/Corvane/Shell/assets/images/app_logo.png");
    m_thumbnailService = std::make_unique<storage::ThumbnailService>(platform::FfmpegRunner::instance(),
                                                                     storage::ThumbnailService::diskCacheDir(*m_services.paths));

    m_player = m_services.createPlayer(mainPlayerBuffering());
    m_fadePlayer = m_services.createPlayer(fadePlayerBuffering());
    if (!m_player || !m_fadePlayer)
        throw AudioError(QStringLiteral("no playback back-end could make the audio players"));
    m_shuffleDraw = [](int count) { return int(QRandomGenerator::system()->bounded(quint32(count))); };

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
    m_crossfadeTimer.cancel();
    m_remoteStartGuardTimer.cancel();
    if (g_instance == this)
        g_instance = nullptr;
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
        maybePrefetchNext();
        maybeStartFadeOut();
        emit positionChanged(positionMs);
    });
    connect(player, &platform::MediaPlayer::durationChanged, this, [this](qint64 durationMs) {
        const std::optional<qint64> duration = durationMs > 0 ? std::optional<qint64>(durationMs) : std::nullopt;
        if (duration == m_lastPlayerDuration)
            return;
        m_lastPlayerDuration = duration;
        emitEffectiveDuration();
        maybePrefetchNext();
        maybeStartFadeOut();
    });
    connect(player, &platform::MediaPlayer::processingStateChanged, this, [this](ProcessingState state) {
        if (state == m_lastProcessingState)
            return;
        m_lastProcessingState = state;
        emit playerStateChanged(m_player->playing(), state);
        updatePlaybackActive();
        // The end of the item during a ramp hands over at once instead of at the next step.
        if (state == ProcessingState::Completed && m_crossfadeTimer.isActive())
            crossfadeTick();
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
    if (m_currentIndex > 0 || !m_shuffleHistory.isEmpty() || m_repeatMode == AudioRepeatMode::All)
        state.controls.append(PlaybackControl::Previous);
    const bool hasNext = m_currentIndex < len - 1
                         || (m_shuffleEnabled ? (len > 1 || m_repeatMode == AudioRepeatMode::All)
                                              : m_repeatMode == AudioRepeatMode::All);
    if (hasNext)
        state.controls.append(PlaybackControl::Next);
    state.processingState = m_player->processingState();
    state.playing = playing;
    state.positionMs = m_player->positionMs();
    state.bufferedPositionMs = m_player->bufferedPositionMs();
    state.speed = m_player->speed();
    state.queueIndex = m_currentIndex;
    state.repeatMode = m_repeatMode;
    state.shuffleAll = m_shuffleEnabled;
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

void AudioManager::emitIndex() { emit currentIndexChanged(m_currentIndex); }

void AudioManager::loadPlaybackPrefs()
{
    platform::PrefsStore &prefs = *m_services.prefs;
    // Auto-mix is switched on once on every installation that has not had this done yet.
    if (prefs.getBool(kAutoMixDefaultOnKey) != std::optional<bool>(true)) {
        prefs.setBool(kAutoMixKey, true);
        prefs.setBool(kAutoMixDefaultOnKey, true);
    }
    if (const bool autoMix = prefs.getBool(kAutoMixKey).value_or(true); autoMix != m_autoMixEnabled) {
        m_autoMixEnabled = autoMix;
        emit autoMixChanged(autoMix);
    }
    if (const bool shuffle = prefs.getBool(kShuffleKey).value_or(false); shuffle != m_shuffleEnabled) {
        m_shuffleEnabled = shuffle;
        emit shuffleChanged(shuffle);
    }
    const AudioRepeatMode mode = repeatModeFromName(prefs.getString(kRepeatModeKey).value_or(QStringLiteral("off")));
    if (mode != m_repeatMode) {
        m_repeatMode = mode;
        emit repeatModeChanged(mode);
    }
    m_playbackState.repeatMode = m_repeatMode;
    m_playbackState.shuffleAll = m_shuffleEnabled;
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
    // A ramp paused with the main player goes on with both.
    if (m_crossfadeTimer.isActive() && !m_fadePlayer->playing() && m_fadePlayer->processingState() != ProcessingState::Idle)
        m_fadePlayer->play();
    co_return;
}

void AudioManager::pause()
{
    m_userPaused = true;
    m_player->pause();
    // During a ramp the next item is already audible on the second player: it pauses too.
    if (m_crossfadeTimer.isActive())
        m_fadePlayer->pause();
}

QCoro::Task<void> AudioManager::stop()
{
    m_stopRequested = true;
    m_userPaused = true;
    ++m_loadGeneration;
    clearMediaPreviewNotificationTarget();
    m_autoAdvanceEnabled = true;
    m_crossfadeTimer.cancel();
    m_fadeStartedForIndex = -1;
    m_crossfadeHandoffActive = false;
    m_explicitSelectionSwitching = false;
    cancelSoftClip();
    cancelRemoteStartGuard(true);
    setResolving(false);
    clearDurationOverride();
    clearActiveRemote();
    m_fadePlayer->setVolume(0);
    co_await m_fadePlayer->stop();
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
    if (enabled == m_shuffleEnabled)
        return;
    m_shuffleEnabled = enabled;
    if (!enabled)
        m_shuffleHistory.clear();
    emit shuffleChanged(enabled);
    m_playbackState.shuffleAll = enabled;
    emit playbackStateChanged();
    m_services.prefs->setBool(kShuffleKey, enabled);
}

void AudioManager::setLocalRepeatMode(AudioRepeatMode mode)
{
    if (mode == m_repeatMode)
        return;
    m_repeatMode = mode;
    emit repeatModeChanged(mode);
    m_playbackState.repeatMode = mode;
    emit playbackStateChanged();
    m_services.prefs->setString(kRepeatModeKey, repeatModeName(mode));
}

void AudioManager::cycleRepeatMode()
{
    switch (m_repeatMode) {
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
    if (enabled == m_autoMixEnabled)
        return;
    m_autoMixEnabled = enabled;
    emit autoMixChanged(enabled);
    if (!enabled) {
        m_crossfadeTimer.cancel();
        m_fadeStartedForIndex = -1;
        m_crossfadeHandoffActive = false;
        m_player->setVolume(1);
        detach([this] { return stopFadePlayer(); }, "stopping the second player");
    }
    m_services.prefs->setBool(kAutoMixKey, enabled);
}

void AudioManager::setAutoAdvanceEnabled(bool enabled)
{
    m_autoAdvanceEnabled = enabled;
    if (!enabled && m_crossfadeTimer.isActive())
        detach([this] { return abortCrossfadeAndRestore(); }, "aborting the crossfade");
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

int AudioManager::effectiveLen() const { return m_trackQueue.isEmpty() ? int(m_fileQueue.size()) : int(m_trackQueue.size()); }

std::optional<QString> AudioManager::currentFile() const
{
    if (m_fileQueue.isEmpty() || m_currentIndex < 0 || m_currentIndex >= m_fileQueue.size())
        return std::nullopt;
    return m_fileQueue.at(m_currentIndex);
}

std::optional<LibraryTrack> AudioManager::currentTrack() const
{
    if (m_currentIndex < 0 || m_currentIndex >= m_trackQueue.size())
        return std::nullopt;
    return m_trackQueue.at(m_currentIndex);
}

std::optional<QByteArray> AudioManager::currentArtBytes() const
{
    const std::optional<QString> file = currentFile();
    if (!file || file->isEmpty())
        return std::nullopt;
    return m_artBytesByPath.value(*file);
}

bool AudioManager::currentTrackMatchesId(const QString &id) const
{
    if (m_currentIndex < 0)
        return false;
    if (m_currentIndex < m_trackQueue.size() && m_trackQueue.at(m_currentIndex).id() == id)
        return true;
    return m_currentIndex < m_fileQueue.size() && m_fileQueue.at(m_currentIndex) == id;
}

std::optional<QString> AudioManager::currentLoadedTrackId() const
{
    if (m_currentIndex < 0)
        return std::nullopt;
    if (m_currentIndex < m_trackQueue.size())
        return m_trackQueue.at(m_currentIndex).id();
    if (m_currentIndex < m_fileQueue.size())
        return m_fileQueue.at(m_currentIndex);
    return std::nullopt;
}

std::optional<qint64> AudioManager::playerDurationMs() const
{
    const std::optional<qint64> duration = m_player->durationMs();
    if (duration && *duration > 0)
        return duration;
    return std::nullopt;
}

// --- The selection switch ---

QCoro::Task<void> AudioManager::beginExplicitSelectionSwitch()
{
    m_stopRequested = false;
    m_userPaused = false;
    m_explicitSelectionSwitching = true;
    m_crossfadeTimer.cancel();
    m_fadeStartedForIndex = -1;
    m_crossfadeHandoffActive = false;
    cancelSoftClip();
    cancelRemoteStartGuard(true);
    co_await m_fadePlayer->stop();
    m_fadePlayer->setVolume(0);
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

QCoro::Task<void> AudioManager::forceExpectedStartPosition(platform::MediaPlayer &player, qint64 expectedMs)
{
    if (qAbs(player.positionMs() - expectedMs) > 700)
        co_await player.seek(expectedMs); // a failing seek leaves the position as it is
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
    resetFadeForNewTrack();

    if (const std::optional<LibraryTrack> track = currentTrack(); track && !track->isLocalFile()) {
        co_await loadAndPlayRemote(*track, generation, startMs);
        co_return;
    }
    const QString file = m_fileQueue.value(m_currentIndex);
    clearActiveRemote();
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
        co_await forceExpectedStartPosition(*m_player, startMs);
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

std::optional<qint64> AudioManager::effectiveDurationValue() const
{
    const std::optional<qint64> player = playerDurationMs();
    const std::optional<qint64> override =
        m_durationOverride && *m_durationOverride > 0 ? m_durationOverride : std::nullopt;
    if (override && player)
        return qMin(*override, *player);
    if (override)
        return override;
    return player;
}

void AudioManager::setDurationOverride(qint64 durationMs)
{
    if (durationMs <= 0)
        m_durationOverride.reset();
    else if (!m_durationOverride || durationMs < *m_durationOverride)
        m_durationOverride = durationMs;
    emitEffectiveDuration();
}

void AudioManager::clearDurationOverride()
{
    m_durationOverride.reset();
    cancelSoftClip();
    m_softClipFired = false;
    emit durationChanged(-1);
}

void AudioManager::emitEffectiveDuration() { emit durationChanged(effectiveDurationValue().value_or(-1)); }

qint64 AudioManager::clampSeekTarget(qint64 positionMs) const
{
    if (positionMs < 0)
        return 0;
    if (const std::optional<qint64> duration = effectiveDurationValue(); duration && *duration > 0 && positionMs > *duration)
        return *duration;
    return positionMs;
}

void AudioManager::cancelSoftClip()
{
    QObject::disconnect(m_softClip);
    QObject::disconnect(m_softClipRewind);
    m_softClip = {};
    m_softClipRewind = {};
}

void AudioManager::armSoftClipWatcher(const QString &itemId, qint64 clipMs, int generation)
{
    cancelSoftClip();
    m_softClipFired = false;
    m_softClip = connect(m_player.get(), &platform::MediaPlayer::positionChanged, this,
                         [this, itemId, clipMs, generation](qint64 positionMs) {
                             if (m_loadGeneration != generation || !currentTrackMatchesId(itemId)) {
                                 cancelSoftClip();
                                 return;
                             }
                             if (m_softClipFired || positionMs < clipMs - 200)
                                 return;
                             m_softClipFired = true;
                             if (m_repeatMode == AudioRepeatMode::One) {
                                 // Every pass ends at the clip: the first position back near the start
                                 // re-arms the watcher.
                                 QObject::disconnect(m_softClipRewind);
                                 m_softClipRewind = connect(m_player.get(), &platform::MediaPlayer::positionChanged, this,
                                                            [this, clipMs](qint64 p) {
                                                                if (p < clipMs - 1000) {
                                                                    m_softClipFired = false;
                                                                    QObject::disconnect(m_softClipRewind);
                                                                }
                                                            });
                                 onComplete();
                             } else {
                                 cancelSoftClip();
                                 onComplete();
                             }
                         });
}

QCoro::Task<void> AudioManager::clipLocalFileDurationAfterLoad(QString file)
{
    const int generation = m_loadGeneration;
    const AudioMetadata tags = co_await m_services.readTags(file);
    if (!tags.durationMs || m_loadGeneration != generation)
        co_return;
    for (int poll = 1;; ++poll) {
        if (m_loadGeneration != generation)
            co_return;
        if (const std::optional<qint64> d = playerDurationMs(); d && *d > 5000)
            break;
        if (poll == 12)
            co_return;
        co_await platform::afterMs(200, this);
    }
    const qint64 engineMs = *playerDurationMs();
    const qint64 headerMs = *tags.durationMs;
    // Clipped only when the player reports at least 1.2 times the length the file's header gives.
    if (engineMs * 10 < headerMs * 12 || headerMs < 5000)
        co_return;
    qCInfo(lcAudio).noquote() << QStringLiteral("applying file-header duration clip — engine=%1s header=%2s (file=%3)")
                                     .arg(seconds(engineMs), seconds(headerMs), FileTitles::displayFileName(file));
    setDurationOverride(headerMs);
    const std::optional<QString> id = m_currentItem ? std::optional<QString>(m_currentItem->id) : currentLoadedTrackId();
    if (id)
        armSoftClipWatcher(*id, headerMs, generation);
}

QCoro::Task<void> AudioManager::applyKnownRealDuration(std::optional<LibraryTrack> track)
{
    if (!track)
        co_return;
    const int generation = m_loadGeneration;
    std::optional<qint64> known;
    if (track->durationMs && *track->durationMs > 5000) {
        known = track->durationMs;
    } else if (const std::optional<qint64> cached = m_services.cachedDurationFor(sourceUrlForRemoteTrack(*track))) {
        known = cached;
    } else if (track->kind == LibraryTrackKind::Youtube) {
        known = co_await m_services.durationForYouTubeId(track->ref);
        if (m_loadGeneration != generation || !currentTrackMatchesId(track->id()))
            co_return;
    }
    if (known && *known > 5000) {
        const qint64 durationMs = *known;
        const QString id = track->id();
        detach([this, durationMs, id] { return maybeApplyAuthoritativeSourceDurationClip(durationMs, id); }, "the source clip");
    }
}

QCoro::Task<void> AudioManager::maybeApplyAuthoritativeSourceDurationClip(qint64 durationMs, QString trackId)
{
    if (durationMs <= 5000 || !currentTrackMatchesId(trackId))
        co_return;
    const int generation = m_loadGeneration;
    qCInfo(lcAudio).noquote() << QStringLiteral("applying source-reported duration clip (eager) — source=%1s (track=%2).")
                                     .arg(seconds(durationMs), trackId);
    setDurationOverride(durationMs);
    const QString watchId = m_currentItem ? m_currentItem->id : trackId;
    armSoftClipWatcher(watchId, durationMs, generation);
    for (int poll = 1;; ++poll) {
        if (m_loadGeneration != generation || !currentTrackMatchesId(trackId))
            co_return;
        if (const std::optional<qint64> d = playerDurationMs(); d && *d > 5000)
            break;
        if (poll == 16)
            co_return;
        co_await platform::afterMs(250, this);
    }
    const qint64 engineMs = *playerDurationMs();
    // The player agrees closely enough (at least 0.8 of the source's length).
    if (engineMs * 5 >= durationMs * 4)
        co_return;
    qCInfo(lcAudio).noquote()
        << QStringLiteral("source-duration probe — engine reports shorter (%1s) than source (%2s); refining override.")
               .arg(seconds(engineMs), seconds(durationMs));
    setDurationOverride(engineMs);
    armSoftClipWatcher(watchId, engineMs, generation);
}

QCoro::Task<void> AudioManager::maybeApplySoftDurationClip(QString artist, QString trackId, QString title)
{
    const int generation = m_loadGeneration;
    artist = artist.trimmed();
    title = title.trimmed();
    if (title.isEmpty())
        co_return;
    for (int poll = 1;; ++poll) {
        if (m_loadGeneration != generation || !currentTrackMatchesId(trackId))
            co_return;
        if (const std::optional<qint64> d = playerDurationMs(); d && *d > 5000)
            break;
        if (poll == 12)
            co_return;
        co_await platform::afterMs(250, this);
    }
    const qint64 sourceMs = *playerDurationMs();
    if (sourceMs < 90000)
        co_return;
    std::optional<TrackDurationLookup> found;
    QString lookupError;
    try {
        found = co_await m_services.fetchTrackDurationScored(artist, title);
    } catch (const std::exception &e) {
        lookupError = QString::fromUtf8(e.what());
    }
    if (!lookupError.isNull()) {
        qCWarning(lcAudio).noquote() << "soft-clip catalogue lookup failed:" << lookupError;
        co_return;
    }
    if (m_loadGeneration != generation || !currentTrackMatchesId(trackId) || !found)
        co_return;
    if (found->score < 100) {
        qCInfo(lcAudio).noquote()
            << QStringLiteral("soft-clip skipped for \"%1\" — catalogue match score %2 below threshold (100).").arg(title).arg(found->score);
        co_return;
    }
    const qint64 canonicalMs = found->durationMs;
    if (canonicalMs < 30000 || canonicalMs >= sourceMs)
        co_return;
    const double cutoff = found->score < 140 ? 0.55 : 0.65;
    const double ratio = double(canonicalMs) / double(sourceMs);
    if (ratio > cutoff) {
        qCInfo(lcAudio).noquote()
            << QStringLiteral("soft-clip skipped for \"%1\" — padding ratio %2% above cutoff %3% (canonical=%4s source=%5s score=%6).")
                   .arg(title)
                   .arg(qRound(ratio * 100))
                   .arg(qRound(cutoff * 100))
                   .arg(seconds(canonicalMs), seconds(sourceMs))
                   .arg(found->score);
        co_return;
    }
    qCInfo(lcAudio).noquote() << QStringLiteral("applying soft duration clip for \"%1\" — canonical=%2s source=%3s score=%4 via %5.")
                                     .arg(title, seconds(canonicalMs), seconds(sourceMs))
                                     .arg(found->score)
                                     .arg(found->catalogue);
    setDurationOverride(canonicalMs);
    armSoftClipWatcher(trackId, canonicalMs, generation);
}

// --- The published queue and item ---

void AudioManager::publishQueue()
{
    m_queue.clear();
    if (!m_trackQueue.isEmpty()) {
        for (const LibraryTrack &track : std::as_const(m_trackQueue))
            m_queue.append(buildMinimalMediaItemForTrack(track));
    } else {
        for (const QString &file : std::as_const(m_fileQueue))
            m_queue.append(buildMinimalMediaItem(file));
    }
    emit queueChanged();
}

void AudioManager::setQueues(QStringList files, QList<LibraryTrack> tracks)
{
    m_fileQueue = std::move(files);
    m_trackQueue = std::move(tracks);
    publishQueue();
}

void AudioManager::publishCurrentItem(const MediaItem &item)
{
    m_currentItem = item;
    emit currentItemChanged();
}

// --- Starting a queue and moving through it ---

AudioManager::Snapshot AudioManager::snapshot() const { return Snapshot{m_fileQueue, m_trackQueue, m_currentIndex}; }

void AudioManager::restorePlaybackSnapshot(int index, const QStringList &files, const QList<LibraryTrack> &tracks)
{
    m_fileQueue = files;
    m_trackQueue = tracks;
    const int len = effectiveLen();
    if (len == 0)
        return;
    m_currentIndex = qBound(0, index, len - 1);
    publishQueue();
    publishCurrentItem(m_trackQueue.isEmpty() ? buildMinimalMediaItem(m_fileQueue.at(m_currentIndex))
                                              : buildMinimalMediaItemForTrack(m_trackQueue.at(m_currentIndex)));
    m_playbackState.queueIndex = m_currentIndex;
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
    m_fileQueue = files;
    m_trackQueue.clear();
    m_strictOrder = false;
    m_currentIndex = start;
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
            m_strictOrder = true;
        emitIndex();
        if (options.initialPositionMs && *options.initialPositionMs > 0)
            co_await seek(*options.initialPositionMs);
        if (!m_player->playing())
            co_await play();
        co_return;
    }
    const Snapshot snap = snapshot();
    co_await beginExplicitSelectionSwitch();
    m_trackQueue = tracks;
    m_strictOrder = options.strictOrder;
    m_fileQueue.clear();
    for (const LibraryTrack &track : std::as_const(tracks))
        m_fileQueue.append(track.isLocalFile() ? track.ref : QString());
    m_currentIndex = start;
    publishQueue();
    co_await loadSelection(start, snap, target, options.initialPositionMs);
}

QString AudioManager::normalisePlayablePath(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QString absolute = QFileInfo(path).absoluteFilePath();
    return absolute.isEmpty() ? path : absolute;
}

bool AudioManager::sameLibraryTrackIdentity(const LibraryTrack &a, const LibraryTrack &b)
{
    const QString idA = a.id();
    const QString idB = b.id();
    if (!idA.isEmpty() && idA == idB)
        return true;
    if (a.kind == b.kind && !a.ref.trimmed().isEmpty() && a.ref == b.ref)
        return true;
    return a.isLocalFile() && b.isLocalFile() && normalisePlayablePath(a.ref) == normalisePlayablePath(b.ref);
}

bool AudioManager::isAlreadyCurrentTrackRequest(const LibraryTrack &track) const
{
    if (m_currentIndex < 0)
        return false;
    const ProcessingState state = m_player->processingState();
    if (!m_player->playing() && state != ProcessingState::Ready && state != ProcessingState::Buffering)
        return false;
    if (m_currentIndex < m_trackQueue.size())
        return sameLibraryTrackIdentity(m_trackQueue.at(m_currentIndex), track);
    if (!track.isLocalFile() || m_currentIndex >= m_fileQueue.size())
        return false;
    return normalisePlayablePath(m_fileQueue.at(m_currentIndex)) == normalisePlayablePath(track.ref);
}

QCoro::Task<void> AudioManager::skipToIndex(int index)
{
    if (index < 0 || index >= effectiveLen())
        co_return;
    const Snapshot snap = snapshot();
    co_await beginExplicitSelectionSwitch();
    m_crossfadeHandoffActive = false;
    m_currentIndex = index;
    co_await loadSelection(index, snap, std::nullopt, std::nullopt);
}

void AudioManager::rememberShuffleHistory(int index)
{
    if (!m_shuffleEnabled)
        return;
    if (!m_shuffleHistory.isEmpty() && m_shuffleHistory.last() == index)
        return;
    if (m_shuffleHistory.size() >= kShuffleHistoryLimit)
        m_shuffleHistory.removeFirst();
    m_shuffleHistory.append(index);
}

std::optional<int> AudioManager::pickShuffledNextIndex(int from)
{
    const int n = effectiveLen();
    if (n == 0)
        return std::nullopt;
    if (n == 1)
        return m_repeatMode == AudioRepeatMode::All ? std::optional<int>(0) : std::nullopt;
    const int window = n > 3 ? qMin(n / 2, 8) : 0;
    QSet<int> excluded{from};
    for (qsizetype i = qMax<qsizetype>(0, m_shuffleHistory.size() - window); window > 0 && i < m_shuffleHistory.size(); ++i)
        excluded.insert(m_shuffleHistory.at(i));
    QList<int> candidates;
    for (int i = 0; i < n; ++i) {
        if (!excluded.contains(i))
            candidates.append(i);
    }
    if (candidates.isEmpty()) {
        for (int i = 0; i < n; ++i) {
            if (i != from)
                candidates.append(i);
        }
    }
    return candidates.at(m_shuffleDraw(int(candidates.size())));
}

std::optional<int> AudioManager::nextIndexFrom(int index)
{
    if (!m_shuffleEnabled || m_strictOrder) {
        if (index < effectiveLen() - 1)
            return index + 1;
        if (m_repeatMode == AudioRepeatMode::All && effectiveLen() > 0)
            return 0;
        return std::nullopt;
    }
    return pickShuffledNextIndex(index);
}

QCoro::Task<void> AudioManager::skipToNext()
{
    if (effectiveLen() == 0)
        co_return;
    const std::optional<int> next = nextIndexFrom(m_currentIndex);
    if (!next)
        co_return;
    rememberShuffleHistory(m_currentIndex);
    co_await skipToIndex(*next);
}

QCoro::Task<void> AudioManager::skipToPrevious()
{
    if (m_player->positionMs() >= 4000) {
        co_await seek(0);
        co_return;
    }
    if (m_shuffleEnabled && !m_shuffleHistory.isEmpty()) {
        co_await skipToIndex(m_shuffleHistory.takeLast());
    } else if (m_currentIndex > 0) {
        co_await skipToIndex(m_currentIndex - 1);
    } else if (m_repeatMode == AudioRepeatMode::All && effectiveLen() > 0) {
        co_await skipToIndex(effectiveLen() - 1);
    }
}

void AudioManager::onComplete()
{
    if (m_stopRequested || m_crossfadeHandoffActive || m_explicitSelectionSwitching || m_crossfadeTimer.isActive()
        || !m_autoAdvanceEnabled)
        return;
    if (m_repeatMode == AudioRepeatMode::One) {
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
    int from = m_currentIndex;
    int lastCandidate = -1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (m_stopRequested)
            co_return;
        const std::optional<int> candidate = nextIndexFrom(from);
        if (!candidate)
            co_return; // the end of a queue without repeat
        rememberShuffleHistory(from);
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

} // namespace corvane::audio
