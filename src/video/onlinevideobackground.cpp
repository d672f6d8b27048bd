// The online video page's background session: one track for the audio engine when the app leaves
// the front, the parked video's guard, the switch, the back button's exit and the way back.
#include "audio/audiomanager.h"
#include "settings/browserprefs.h"
#include "video/logging.h"
#include "video/onlineaudiosidecar.h"
#include "video/onlinevideopagestate.h"

namespace corvane::video {

qint64 OnlineVideoPageState::parkedDurationMs() const
{
    return BackgroundPlayBridge::parkedDurationMs(m_active ? m_active->durationMs() : 0);
}

// Both parked getters pass the video's duration, not its position, and 0 when there is no player.
qint64 OnlineVideoPageState::parkedPositionMs() const
{
    return BackgroundPlayBridge::parkedPositionMs(m_active ? m_active->durationMs() : 0);
}

// Leaving the front either pauses the video (switch off) or hands it to the audio engine (switch
// on and playing). In picture-in-picture neither happens, as the picture is still being watched.
// Coming back restores an active session.
void OnlineVideoPageState::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (!m_open)
        return;
    const bool ready = m_active && m_active->initialized();
    if (state == AppLifecycleState::Paused) {
        m_bg.appResumed = false;
        if (m_inPip)
            return;
        if (!m_bg.on) {
            if (ready)
                m_active->pause();
            return;
        }
        // Switched on, a video that is not playing is left as it is.
        if (ready && m_active->playing() && !m_bg.active())
            autoStartOnlineBackground().then([] {});
        return;
    }
    m_bg.appResumed = true;
    // A hand-off may still be waiting for the engine to start. If it took generation 5, this makes
    // 6, so it undoes itself even if the app has gone to the back again and appResumed is false
    // once more.
    ++m_bg.generation;
    if (m_bg.active())
        restoreOnlineFromBackground().then([] {});
}

// Runs one automatic hand-off at a time. autoStarted stays set while the video is parked, until
// runRestore() clears it; a hand-off that ended without parking the video has it cleared here.
QCoro::Task<> OnlineVideoPageState::autoStartOnlineBackground()
{
    if (!m_bg.on || m_bg.videoParked || m_bg.autoStarted || m_bg.toggleBusy)
        co_return;
    m_bg.autoStarted = true;
    QPointer<OnlineVideoPageState> self(this);
    auto handing = startOnlineBackgroundHandoff();
    co_await std::move(handing);
    if (self && !self->m_bg.videoParked)
        self->m_bg.autoStarted = false;
}

QCoro::Task<> OnlineVideoPageState::startOnlineBackgroundHandoff()
{
    if (!m_bg.on || m_bg.videoParked || !m_active)
        co_return;
    // The number is this hand-off's ticket: a return to the front or a restore bumps the counter,
    // and the comparison after the wait then fails.
    const int generation = ++m_bg.generation;
    QPointer<platform::VideoPlayer> player(m_active.get());
    // Position, play state and volume are read before the player is muted and paused below, since
    // the restore needs the values from before.
    const qint64 position = player->positionMs();
    m_bg.playingBeforeHandoff = player->playing();
    m_bg.volumeBeforeHandoff = player->volume();
    m_bg.audioTookOver = false;
    const audio::LibraryTrack track = BackgroundPlayBridge::trackForOnlineSource(m_isYouTube, m_sourceUrl, m_streamUrl, m_title);
    m_sidecar->stop();
    player->setVolume(0);
    player->pause();
    // Set before the wait, so a second hand-off returns at its first test and the play and seek
    // controls already address the audio engine.
    m_bg.videoParked = true;
    emit backgroundPlayChanged();
    installBgPlayGuard();

    QPointer<OnlineVideoPageState> self(this);
    auto starting = BackgroundPlayBridge::start(track, m_sourceUrl, position);
    const bool started = co_await std::move(starting);
    if (!self || !self->m_open || self->m_bg.appResumed || self->m_bg.generation != generation) {
        // Overtaken by a return to the front, a switch-off or the exit: the sound goes again.
        auto stopping = BackgroundPlayBridge::stop();
        co_await std::move(stopping);
        if (!self || !self->m_open)
            co_return;
        // With audioTookOver false, runRestore() takes the play state from playingBeforeHandoff
        // instead of asking the engine that was just stopped.
        self->m_bg.audioTookOver = false;
        auto restoring = self->restoreOnlineFromBackground();
        co_await std::move(restoring);
        co_return;
    }
    if (!started) {
        // Undone without a word: the restore gives the video its sound and play state back.
        auto restoring = restoreOnlineFromBackground();
        co_await std::move(restoring);
        co_return;
    }
    // From here on the engine's play state counts: a pause made while the video was parked is kept
    // by the restore.
    m_bg.audioTookOver = true;
    emit backgroundPlayChanged();
    emit parkedProgressChanged();
    updateWakeLock(false);
}

// The return to the front, an undone hand-off and the switch all restore through here, and these
// can overlap. They go through restoreOnce() and do not call runRestore() themselves.
QCoro::Task<> OnlineVideoPageState::restoreOnlineFromBackground()
{
    auto restoring = m_bg.restoreOnce(this, [this] { return runRestore(); });
    co_await std::move(restoring);
}

QCoro::Task<> OnlineVideoPageState::runRestore()
{
    ++m_bg.generation;
    QPointer<platform::VideoPlayer> player(m_active.get());
    // The engine's position and play state have to be read before stop() below ends its session.
    // If it reports 0 and the parked video stands at 42000, the restore goes to 42000.
    qint64 position = BackgroundPlayBridge::audioPositionMs();
    if (position <= 0 && player)
        position = player->positionMs();
    bool play = m_bg.playingBeforeHandoff;
    if (m_bg.audioTookOver && audio::AudioManager::exists())
        play = BackgroundPlayBridge::audioPlaying();
    // The flags are cleared before the first wait, so play and seek controls reach the video again
    // while the engine is still stopping.
    m_bg.videoParked = false;
    m_bg.autoStarted = false;
    m_bg.audioTookOver = false;
    removeBgPlayGuard();
    if (m_open)
        emit backgroundPlayChanged();

    QPointer<OnlineVideoPageState> self(this);
    auto stopping = BackgroundPlayBridge::stop();
    co_await std::move(stopping);
    if (!self || !self->m_open)
        co_return;
    if (player) {
        player->setVolume(m_bg.volumeBeforeHandoff);
        // The seek is awaited before play(), so the picture starts where the sound was. If the
        // seek fails, neither play() nor pause() is called.
        auto seeking = player->seek(position);
        const platform::Status sought = co_await std::move(seeking);
        if (!self || !self->m_open)
            co_return;
        // The player is tested again because a quality switch may have replaced and destroyed it
        // during the seek.
        if (player && sought.ok()) {
            if (play)
                player->play();
            else
                player->pause();
        }
    }
    updateWakeLock(play);
    // The hand-off stopped the separate sound, so it is set up again for the current entry. The
    // range test matters for a page without a manifest: its list is empty while the index is 0.
    if (m_currentStreamIndex >= 0 && m_currentStreamIndex < m_streams.size() && m_active) {
        auto sounding = m_sidecar->ensureFor(m_streams[m_currentStreamIndex], m_active.get(), m_playbackSpeed);
        co_await std::move(sounding);
        if (!self)
            co_return;
    }
    emit backgroundPlayChanged();
}

void OnlineVideoPageState::installBgPlayGuard()
{
    m_bg.guard(this, m_active.get(), [this] {
        if (m_open)
            emit parkedProgressChanged();
    });
}

void OnlineVideoPageState::removeBgPlayGuard() { m_bg.disconnectGuard(); }

QCoro::Task<> OnlineVideoPageState::syncOnlinePreviewToBackgroundPosition()
{
    if (!m_bg.videoParked)
        co_return;
    QPointer<OnlineVideoPageState> self(this);
    // The predicate tests the page pointer first, as the page may be gone by the time it is
    // called.
    auto syncing = BackgroundPlayBridge::syncToAudioPosition(m_active.get(), [self] { return self && self->m_bg.videoParked; });
    co_await std::move(syncing);
}

// The engine moves first and the parked picture then follows the position the engine reports, so
// the two are not sought independently.
QCoro::Task<> OnlineVideoPageState::seekOnlineBackgroundAndSync(qint64 positionMs)
{
    if (!m_bg.videoParked)
        co_return;
    QPointer<OnlineVideoPageState> self(this);
    auto seeking = BackgroundPlayBridge::seekAudio(positionMs);
    co_await std::move(seeking);
    if (!self)
        co_return;
    auto syncing = self->syncOnlinePreviewToBackgroundPosition();
    co_await std::move(syncing);
}

void OnlineVideoPageState::seekBackgroundAudio(qint64 positionMs)
{
    if (m_bg.videoParked)
        BackgroundPlayBridge::seekAudio(positionMs).then([] {});
}

void OnlineVideoPageState::toggleBackgroundPlay()
{
    toggleBackgroundPlaySession().then([] {});
}

QCoro::Task<> OnlineVideoPageState::toggleBackgroundPlaySession()
{
    if (m_bg.toggleBusy || !m_open)
        co_return;
    // While this is set, a second press is ignored and autoStartOnlineBackground() does not begin
    // a hand-off.
    m_bg.toggleBusy = true;
    emit backgroundPlayChanged();
    QPointer<OnlineVideoPageState> self(this);
    auto flipping = m_bg.flipSwitch(this, [this] { return restoreOnlineFromBackground(); });
    const bool stillThere = co_await std::move(flipping);
    // stillThere is tested first because self may be null when it is false.
    if (!stillThere || !self->m_open)
        co_return;
    showMessage(BackgroundPlayBridge::switchMessage(m_bg.on), 2000);
    m_bg.toggleBusy = false;
    emit backgroundPlayChanged();
}

QCoro::Task<> OnlineVideoPageState::stopOnlineBackgroundSessionOnExit()
{
    auto ending = m_bg.endOnExit(this);
    // A QCoro task starts running when it is called, so endOnExit() has already run up to its
    // first suspension when this signal goes out.
    emit backgroundPlayChanged();
    co_await std::move(ending);
}

// m_closing is not reset, so further presses do nothing while the session is still ending.
void OnlineVideoPageState::closeOnlinePlayer()
{
    if (m_closing || !m_open)
        return;
    m_closing = true;
    closeAfterSession().then([] {});
}

QCoro::Task<> OnlineVideoPageState::closeAfterSession()
{
    QPointer<OnlineVideoPageState> self(this);
    auto stopping = stopOnlineBackgroundSessionOnExit();
    co_await std::move(stopping);
    if (self)
        self->close();
}

} // namespace corvane::video
