/*
 * Builds the audio engine from its parts, ties them together with callbacks and carries out the
 * transport commands. Player events drive the prefetch, the crossfade and the queue runner, and
 * the parts' signals are passed on as the engine's own. Loads are kept apart by one counter,
 * m_loadGeneration: a load takes a new number, and gives up if that number is out of date when it
 * resumes after a wait. The parts read this counter and the stop and pause flags in m_session
 * through their hooks. After a stop, play() or a selection switch has to clear the stop flag
 * before loadAndPlay() will load again.
 */
#include "audio/audiomanager.h"

#include "audio/audiomanagerinternal.h"
#include "audio/prebuffercache.h"
#include "platform/clockwait.h"
#include "platform/paths.h"

#include <QFileInfo>
#include <QPointer>

#include <stdexcept>

namespace corvane::audio {

using detail::describe;
using detail::detach;
using platform::ProcessingState;

namespace {

// Set by the constructor and cleared by the destructor of the same object; the pointer owns
// nothing.
AudioManager *g_instance = nullptr;

} // namespace

const platform::PlayerBuffering &AudioManager::mainPlayerBuffering()
{
    // The values are positional and must keep the order of the PlayerBuffering fields. The static
    // is made once, so the returned reference stays valid.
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
    // Must come first, because createPlayer below is itself a service the caller may have left
    // unset.
    services = withProcessDefaults(std::move(services));
    std::unique_ptr<platform::MediaPlayer> main = services.createPlayer(mainPlayerBuffering());
    std::unique_ptr<platform::MediaPlayer> fade = services.createPlayer(fadePlayerBuffering());
    // Throwing here, before the private constructor runs, means no half-built engine exists and
    // g_instance is untouched.
    if (!main || !fade)
        throw AudioError(QStringLiteral("no playback back-end could make the audio players"));
    return Parts{std::move(services), std::move(main), std::move(fade)};
}

AudioManager::AudioManager(Services services, QObject *parent)
    : AudioManager(prepare(std::move(services)), parent)
{
}

// Members are built in declaration order, which lets the parts take *m_player and m_playQueue by
// reference. The callbacks capture this while later members, among them m_loadGeneration, are not
// yet set up, so a part must store them and not call them from its own constructor.
AudioManager::AudioManager(Parts parts, QObject *parent)
    : QObject(parent)
    , m_services(std::move(parts.services))
    , m_player(std::move(parts.main))
    , m_duration(*m_player, m_playQueue, m_services.durationSources(), durationHooks(), this)
    , m_art(m_services.artSources([this] { return m_duration.effectiveDurationValue(); }), this)
    , m_feed(*m_player, m_playQueue, m_art, [this] { return m_duration.effectiveDurationValue(); })
    , m_local(*m_player, m_playQueue, hooks(), this)
    , m_remote(*m_player, m_playQueue, m_services.remoteSources(), hooks(), this)
    , m_crossfade(*m_player, std::move(parts.fade), m_playQueue, m_remote, hooks(), crossfadeGate(), this)
    , m_runner(*m_player, m_playQueue, m_feed, m_session, runnerEngine())
    , m_modes(*m_services.prefs, m_playQueue, m_crossfade, m_feed)
    , m_activity(*m_player)
{
    g_instance = this;
    if (m_services.shuffleDraw)
        m_playQueue.setShuffleDraw(m_services.shuffleDraw);
    wirePlayer();
    connectOwners();
    // Loaded after the wiring, so that a mode change signalled during the load is already passed
    // on.
    m_modes.load();
    // The artwork warm-up: the app logo's copy, made once so that the first cover needs no write.
    detach([this] { return m_art.appLogoArtUri(); }, "the app-logo warm-up");
    purgePrebufferCache(*m_services.paths);
}

AudioManager::~AudioManager()
{
    m_duration.cancelSoftClip();
    // Another engine may have taken the pointer since; destroying this one must not hide it.
    if (g_instance == this)
        g_instance = nullptr;
}

// Gives the starters and the crossfade a way back into the engine. The flags and the counter are
// read at each call, not copied when the hooks are made, so a part that asks again after a wait
// notices a newer load or a stop.
PlaybackHooks AudioManager::hooks()
{
    PlaybackHooks h;
    h.loadGeneration = [this] { return m_loadGeneration; };
    // Pre-increment hands the caller the number of its own load and makes the former number stale.
    // With the counter at 4, the caller receives 5.
    h.beginLoad = [this] { return ++m_loadGeneration; };
    h.stopRequested = [this] { return m_session.stopRequested; };
    h.userPaused = [this] { return m_session.userPaused; };
    h.setResolving = [this](bool resolving) { setResolving(resolving); };
    h.clearDurationOverride = [this] { m_duration.clearDurationOverride(); };
    h.showFile = [this](const QString &file) { m_feed.showFile(file); };
    h.showTrack = [this](const LibraryTrack &track) { m_feed.showTrack(track); };
    // Runs detached, so that the start of playback does not wait for the details; file is copied
    // because the caller's reference may be gone by the time it is used.
    h.enhanceFile = [this](const QString &file) { detach([this, file] { return m_feed.enhanceFile(file); }, "the media item"); };
    h.enhanceTrack = [this](const LibraryTrack &track) {
        detach([this, track] { return m_feed.enhanceTrack(track); }, "the track media item");
    };
    h.applyKnownLength = [this](const LibraryTrack &track) {
        detach([this, track] { return m_duration.applyKnownRealDuration(track); }, "the known length");
    };
    h.clipToFileHeader = [this](const QString &file) {
        detach([this, file] { return m_duration.clipLocalFileDurationAfterLoad(file); }, "the file-header clip");
    };
    h.clipToCatalogue = [this](const LibraryTrack &track) {
        // A locked song's title and artist are not sent to any catalogue.
        if (track.isLocalFile() && platform::Paths::instance().keepsNoTraces(track.ref))
            return;
        const QString artist = track.artist.value_or(QString()).trimmed();
        const QString title = track.title.value_or(QString()).trimmed();
        const QString trackId = track.id();
        detach([this, artist, trackId, title] { return m_duration.maybeApplySoftDurationClip(artist, trackId, title); }, "the catalogue clip");
    };
    h.clipToSourceLength = [this](qint64 durationMs, const QString &trackId) {
        detach([this, durationMs, trackId] { return m_duration.maybeApplyAuthoritativeSourceDurationClip(durationMs, trackId); }, "the source clip");
    };
    h.indexChanged = [this] { emitIndex(); };
    h.startFailed = [this] { emit advanceFailed(m_playQueue.currentIndex()); };
    return h;
}

DurationClip::Hooks AudioManager::durationHooks()
{
    DurationClip::Hooks h;
    h.loadGeneration = [this] { return m_loadGeneration; };
    // With no current item the answer is an empty optional, which the clip can tell apart from an
    // item whose id is empty.
    h.currentItemId = [this] {
        const std::optional<MediaItem> &item = m_feed.currentItem();
        return item ? std::optional<QString>(item->id) : std::nullopt;
    };
    h.durationChanged = [this](qint64 durationMs) { emit durationChanged(durationMs); };
    // A clipped end takes the same path as a real one: the runner is told the item is complete.
    h.ended = [this] { m_runner.onComplete(); };
    return h;
}

// Two callbacks: whether a crossfade may begin, and how to load the current item the ordinary way.
// A fade is refused while auto-advance is off, a media-preview target is set or a selection switch
// is under way.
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
    // Covers both the ramp and the handoff that follows it, so the runner sees no idle gap between
    // the two.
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

// Answers the existing engine if there is one, and the services passed then go unused. An
// exception from the constructor leaves through the task.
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
        // After a stop the error is logged but not recovered from, as recovery would reload an
        // item that was meant to end.
        if (!m_session.stopRequested)
            detach([this] { return recoverFromAudioError(); }, "the playback recovery");
    });
    const auto prefetchAndFade = [this] {
        m_remote.maybePrefetchNext(m_playQueue.tracks(), m_playQueue.currentIndex(), m_duration.effectiveDurationValue());
        m_crossfade.maybeStart();
    };
    connect(player, &platform::MediaPlayer::positionChanged, this, [this, prefetchAndFade](qint64 positionMs) {
        prefetchAndFade();
        emit positionChanged(positionMs);
    });
    // A new length can bring the item within reach of the prefetch or the fade without a position
    // change, so both checks are repeated here.
    connect(&m_activity, &PlayerActivity::playerDurationChanged, this, [this, prefetchAndFade] {
        m_duration.emitEffectiveDuration();
        prefetchAndFade();
    });
    // The end of the item during a ramp hands over at once instead of at the next step.
    connect(&m_activity, &PlayerActivity::processingStateChanged, this, [this](ProcessingState state) {
        // One Completed event must advance the queue once. While a ramp runs, the crossfade makes
        // the move, and calling the runner as well would advance a second time.
        if (state == ProcessingState::Completed && m_crossfade.running())
            m_crossfade.mainCompleted();
        else if (state == ProcessingState::Completed)
            m_runner.onComplete();
    });
}

void AudioManager::connectOwners()
{
    connect(&m_activity, &PlayerActivity::resolvingChanged, this, &AudioManager::resolvingChanged);
    connect(&m_activity, &PlayerActivity::playingChanged, this, &AudioManager::playingChanged);
    connect(&m_activity, &PlayerActivity::playerStateChanged, this, &AudioManager::playerStateChanged);
    connect(&m_activity, &PlayerActivity::playbackActiveChanged, this, &AudioManager::playbackActiveChanged);
    connect(&m_feed, &NowPlayingFeed::playbackStateChanged, this, &AudioManager::playbackStateChanged);
    connect(&m_feed, &NowPlayingFeed::queueChanged, this, &AudioManager::queueChanged);
    connect(&m_feed, &NowPlayingFeed::currentItemChanged, this, &AudioManager::currentItemChanged);
    connect(&m_modes, &PlaybackModes::autoMixChanged, this, &AudioManager::autoMixChanged);
    connect(&m_modes, &PlaybackModes::shuffleChanged, this, &AudioManager::shuffleChanged);
    connect(&m_modes, &PlaybackModes::repeatModeChanged, this, &AudioManager::repeatModeChanged);
}

void AudioManager::emitIndex() { emit currentIndexChanged(m_playQueue.currentIndex()); }

// --- Transport ---

QCoro::Task<void> AudioManager::play()
{
    // Both flags are cleared before playback starts; a leftover stop flag would make loadAndPlay()
    // throw and keep player errors from being recovered.
    m_session.userPaused = false;
    m_session.stopRequested = false;
    m_player->play();
    m_crossfade.resumeWithMain();
    co_return;
}

void AudioManager::pause()
{
    // Set before the player is paused, so that code reacting to the pause already finds it marked
    // as the user's.
    m_session.userPaused = true;
    m_player->pause();
    m_crossfade.pauseWithMain();
}

QCoro::Task<void> AudioManager::stop()
{
    m_session.stopRequested = true;
    m_session.userPaused = true;
    // Loads suspended in a coroutine compare their number with this one when they resume, and so
    // give up instead of starting sound after the stop.
    ++m_loadGeneration;
    m_session.clearMediaPreviewTarget();
    m_session.autoAdvanceEnabled = true;
    m_crossfade.cancel();
    m_session.explicitSelectionSwitching = false;
    m_duration.cancelSoftClip();
    m_remote.cancelRemoteStartGuard(true);
    setResolving(false);
    m_duration.clearDurationOverride();
    m_remote.clearActiveRemote();
    m_crossfade.fadePlayer().setVolume(0);
    co_await m_crossfade.fadePlayer().stop();
    co_await m_player->stop();
    // A ramp cut short leaves the main player turned down; without this the next item would start
    // too quiet.
    m_player->setVolume(1);
    m_feed.publishStopped();
}

QCoro::Task<platform::Status> AudioManager::seek(qint64 positionMs)
{
    co_return co_await m_player->seek(m_duration.clampSeekTarget(positionMs));
}

QCoro::Task<platform::Status> AudioManager::fastForward() { return seek(m_player->positionMs() + 10000); }

// Can ask for a negative target: at 4000 ms this requests -6000, which seek() passes through
// clampSeekTarget() before the player gets it.
QCoro::Task<platform::Status> AudioManager::rewind() { return seek(m_player->positionMs() - 10000); }

void AudioManager::setSpeed(double speed) { m_player->setSpeed(speed); }

// --- The session ---

void AudioManager::setAutoAdvanceEnabled(bool enabled)
{
    m_session.autoAdvanceEnabled = enabled;
    // A ramp under way would still end in the next item, so it is undone when the queue is told to
    // stand still.
    if (!enabled && m_crossfade.running())
        detach([this] { return m_crossfade.abortAndRestore(); }, "aborting the crossfade");
}

// --- The selection switch ---

QCoro::Task<void> AudioManager::beginExplicitSelectionSwitch()
{
    // Has to be cleared before the load that follows, since loadAndPlay() refuses to run while a
    // stop is requested.
    m_session.stopRequested = false;
    m_session.userPaused = false;
    // Closes the crossfade gate for the length of the switch; this method leaves it set.
    m_session.explicitSelectionSwitching = true;
    m_crossfade.cancel();
    m_duration.cancelSoftClip();
    m_remote.cancelRemoteStartGuard(true);
    co_await m_crossfade.fadePlayer().stop();
    m_crossfade.fadePlayer().setVolume(0);
    m_player->setVolume(1);
    co_await m_player->stop();
}

// --- Loading and the duration override ---

QCoro::Task<void> AudioManager::loadAndPlay(std::optional<qint64> initialPositionMs)
{
    // The number is taken before the first wait, so of several calls made in quick succession the
    // last one wins and the earlier ones throw below.
    const int generation = ++m_loadGeneration;
    if (m_session.stopRequested)
        throw StaleAudioLoadException();
    co_await platform::nextTurn(this);
    // Both conditions may have changed during the wait. The exception tells the caller that the
    // load was superseded, not that the item is broken.
    if (m_session.stopRequested || generation != m_loadGeneration)
        throw StaleAudioLoadException();
    // No position, zero and negative positions all mean the beginning.
    const qint64 startMs = initialPositionMs && *initialPositionMs > 0 ? *initialPositionMs : 0;
    // Clears a resolving state left by a superseded load, which no longer reports for itself.
    setResolving(false);
    m_duration.cancelSoftClip();
    m_crossfade.resetForNewTrack();

    if (const std::optional<LibraryTrack> track = m_playQueue.currentTrack(); track && !track->isLocalFile()) {
        co_await m_remote.start(*track, generation, startMs);
        co_return;
    }
    // An index outside the list gives an empty name here, not a crash; the local start receives it
    // as it is.
    const QString file = m_playQueue.files().value(m_playQueue.currentIndex());
    m_remote.clearActiveRemote();
    co_await m_local.start(file, generation, startMs);
}

// --- Recovery ---

QCoro::Task<void> AudioManager::recoverFromAudioError()
{
    // A player can report several errors for one fault; while one recovery runs, the others are
    // dropped.
    if (m_recoveringFromError || m_session.stopRequested)
        co_return;
    m_recoveringFromError = true;
    QPointer<AudioManager> self(this);
    // Read, not increased: recovery belongs to the load that failed, and a newer load makes this
    // number stale. Position and item are captured here too, before the first wait can change
    // them.
    const int generation = m_loadGeneration;
    const qint64 positionMs = m_player->positionMs();
    const std::optional<LibraryTrack> track = m_playQueue.currentTrack();
    const std::optional<QString> file = m_playQueue.currentFile();
    std::exception_ptr failure;
    try {
        if (track && !track->isLocalFile()) {
            co_await m_remote.recoverRemoteTrack(*track, positionMs, generation);
        } else if (file && !file->isEmpty() && QFileInfo::exists(*file)) {
            co_await m_local.reload(*file, positionMs, generation);
        }
    } catch (...) {
        // Kept until the check that the engine still exists, since the code after the wait must
        // not touch members of a destroyed object.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        qCWarning(lcAudio).noquote() << "playback recovery failed:" << describe(failure);
    // Reached after success, failure and a vanished file alike, so that the next error can be
    // recovered from.
    m_recoveringFromError = false;
}

} // namespace corvane::audio
