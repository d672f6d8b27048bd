// The media viewer's background session: handing the playing video to the audio engine when the
// app leaves the front, the parked video's guard and page following, the switch, and taking the
// video back where the sound has got to.
#include "audio/audiomanager.h"
#include "settings/browserprefs.h"
#include "video/logging.h"
#include "video/mediapreviewscreenstate.h"
#include "video/pipcontroller.h"

namespace corvane::video {

void MediaPreviewScreenState::didChangeAppLifecycleState(AppLifecycleState state)
{
    // Both transitions are ignored once the viewer is no longer shown, so a late lifecycle event
    // can neither start nor restore a session.
    if (!m_shown)
        return;
    platform::VideoPlayer *player = currentPlayer();
    const bool ready = player && player->initialized();
    if (state == AppLifecycleState::Paused) {
        m_bg.appResumed = false;
        const bool playing = ready && player->playing() && isVideo(m_pageList.files().value(currentIndex()));
        // In picture-in-picture the video is still on screen, so it is neither paused nor handed
        // over, and the wake lock stays as it is.
        if (m_inPip)
            return;
        // The handoff needs the switch on, a video page that is really playing, and no session
        // already active. Any other case just pauses an initialized player and lets the wake lock
        // go.
        if (!m_bg.on || !playing || m_bg.active()) {
            if (ready)
                player->pause();
            updateWakeLock(false);
            return;
        }
        autoStartBackgroundPlay().then([] {});
        return;
    }
    m_bg.appResumed = true;
    // A start still waiting for the engine compares this number with the one it saved. If it saved
    // 5 and the return to the front makes it 6, the start undoes itself, even when the app has
    // left the front again by then and appResumed is false once more.
    ++m_bg.generation;
    if (m_bg.active())
        restoreFromAutoBackground().then([] {});
    else if (ready)
        updateWakeLock(player->playing());
    if (m_inPip && m_shown) {
        m_inPip = false;
        emit pipChanged();
        if (m_fullScreen) {
            setFullScreen(false);
            exitFullScreen();
        }
        PipController::setPipActive(false);
    }
}

QCoro::Task<> MediaPreviewScreenState::autoStartBackgroundPlay()
{
    // One handoff at a time: videoParked or autoStarted means one is under way or done, and
    // toggleBusy means the switch is in the middle of flipping.
    if (!m_bg.on || m_bg.videoParked || m_bg.autoStarted || m_bg.toggleBusy)
        co_return;
    const int generation = ++m_bg.generation;
    QPointer<platform::VideoPlayer> player(currentPlayer());
    const QString file = m_pageList.files().value(currentIndex());
    if (!player || file.isEmpty() || (!isVideo(file) && !isAudio(file))) {
        if (player && player->initialized())
            player->pause();
        updateWakeLock(false);
        co_return;
    }
    m_bg.autoStarted = true;
    m_bg.audioTookOver = false;
    // Position, play state and volume are read before the player is muted and paused. Read
    // afterwards they would say volume 0 and not playing, and the restore would bring back a
    // silent, paused video.
    const qint64 position = player->positionMs();
    m_bg.playingBeforeHandoff = player->playing();
    m_bg.volumeBeforeHandoff = player->volume();
    player->setVolume(0);
    player->pause();
    // Parked is set before the first wait, while audioTookOver stays false until the engine has
    // answered. Between the two, followAudioQueue announces progress but turns no page.
    m_bg.videoParked = true;
    emit backgroundPlayChanged();
    installBgPlayGuard();

    QPointer<MediaPreviewScreenState> self(this);
    // The queue holds the playable files and not the pages, so the page index is translated first.
    // A page without a place in the queue starts it at entry 0.
    auto starting = BackgroundPlayBridge::startLocalQueue(backgroundPlayableFiles(), backgroundQueueIndexForFileIndex(currentIndex()).value_or(0),
                                                          prefs().videoAutoplayNext(), position);
    const bool started = co_await std::move(starting);
    // The viewer may have been destroyed during the wait, so self is tested before any member is
    // read. The stop goes through the static bridge and runs even without a viewer, as the sound
    // would otherwise play on with nobody to take it back.
    if (!self || !self->m_shown || self->m_bg.appResumed || self->m_bg.generation != generation) {
        // Overtaken by a return to the front, a switch-off or the exit: the sound goes again.
        auto stopping = BackgroundPlayBridge::stop();
        co_await std::move(stopping);
        if (!self || !self->m_shown)
            co_return;
        // With this false, runRestore takes the play state saved before the handoff instead of
        // asking an engine that was just stopped.
        self->m_bg.audioTookOver = false;
        auto restoring = self->restoreFromAutoBackground();
        co_await std::move(restoring);
        co_return;
    }
    if (started) {
        m_bg.audioTookOver = true;
        emit backgroundPlayChanged();
        emit parkedProgressChanged();
        updateWakeLock(false);
        co_return;
    }
    // Undone without a word: the video is heard again, and plays on only in front of the user.
    m_bg.autoStarted = false;
    m_bg.videoParked = false;
    m_bg.audioTookOver = false;
    removeBgPlayGuard();
    emit backgroundPlayChanged();
    if (player) {
        player->setVolume(m_bg.volumeBeforeHandoff);
        if (m_bg.appResumed && m_bg.playingBeforeHandoff)
            player->play();
    }
    updateWakeLock(false);
}

QCoro::Task<> MediaPreviewScreenState::restoreFromAutoBackground()
{
    // The resume, an overtaken start and the switch all come through here. restoreOnce gets the
    // work as a function and not as a running task, so runRestore starts only when restoreOnce
    // calls it.
    auto restoring = m_bg.restoreOnce(this, [this] { return runRestore(); });
    co_await std::move(restoring);
}

QCoro::Task<> MediaPreviewScreenState::runRestore()
{
    ++m_bg.generation;
    bool play = m_bg.playingBeforeHandoff;
    // What the engine knows is read here, ahead of the stop further down that ends its session.
    const qint64 audioPosition = BackgroundPlayBridge::audioPositionMs();
    const int queueIndex = BackgroundPlayBridge::audioQueueIndex();
    // Once the engine took over, its play state counts: sound paused in the background comes back
    // as a paused video.
    if (m_bg.audioTookOver && audio::AudioManager::exists())
        play = BackgroundPlayBridge::audioPlaying();

    QPointer<MediaPreviewScreenState> self(this);
    // The queue moved on while the app was away: the viewer turns to the page it reached.
    if (const std::optional<int> page = fileIndexForBackgroundQueueIndex(queueIndex); page && *page != currentIndex()) {
        m_pageJumpFromAudio = true;
        if (platform::VideoPlayer *leaving = currentPlayer())
            leaving->pause();
        setPageCurrent(*page);
        emit pageRequested(*page, 0);
        if (isVideo(m_pageList.files()[*page])) {
            // Waited for, so that the player fetched below is this page's and has had its chance
            // to open. Without the wait the initialized test could fail and the audio position
            // would be lost.
            auto opening = initVideo(*page, m_pageList.files()[*page]);
            co_await std::move(opening);
        }
        if (!self)
            co_return;
        m_pageJumpFromAudio = false;
    }

    QPointer<platform::VideoPlayer> player(currentPlayer());
    // The flags fall and the guard goes before the engine is stopped, so an index change during
    // the stop is not followed as a page turn.
    m_bg.videoParked = false;
    m_bg.autoStarted = false;
    m_bg.audioTookOver = false;
    removeBgPlayGuard();
    if (m_shown)
        emit backgroundPlayChanged();

    auto stopping = BackgroundPlayBridge::stop();
    co_await std::move(stopping);
    if (!self || !self->m_shown)
        co_return;
    // The other pages parked on the way keep their sound for when the user comes back to them.
    for (const auto &[index, other] : m_players.all()) {
        // A volume of 0 is taken as the mark of a parked player. The current player is left out
        // because it gets its volume back below, together with the seek.
        if (other.get() != player && other->initialized() && other->volume() == 0)
            other->setVolume(m_bg.volumeBeforeHandoff);
    }
    if (!player || !player->initialized())
        co_return;
    player->setVolume(m_bg.volumeBeforeHandoff);
    // Only a place inside the video is sought. In a video of 60000 ms an audio position of 42000
    // is taken, while 0 or 60000 leaves the player where it was. Playing starts after the seek, so
    // nothing is heard from the old place.
    if (audioPosition > 0 && audioPosition < player->durationMs()) {
        auto seeking = player->seek(audioPosition);
        co_await std::move(seeking);
        if (!self || !player)
            co_return;
    }
    if (play)
        player->play();
    else
        player->pause();
    updateWakeLock(play);
}

void MediaPreviewScreenState::installBgPlayGuard()
{
    m_bg.guard(this, currentPlayer(), [this] {
        if (m_shown)
            emit parkedProgressChanged();
    });
    // The viewer also follows the queue's index with its pages.
    if (audio::AudioManager::exists())
        m_bg.audioSubscriptions.append(connect(&audio::AudioManager::instance(), &audio::AudioManager::currentIndexChanged, this,
                                               &MediaPreviewScreenState::followAudioQueue));
}

void MediaPreviewScreenState::removeBgPlayGuard() { m_bg.disconnectGuard(); }

void MediaPreviewScreenState::followAudioQueue(int queueIndex)
{
    emit parkedProgressChanged();
    // Only a queue the engine has accepted is followed: a start that fails puts the engine's old
    // queue back, and its index says nothing about these pages.
    if (!m_shown || !m_bg.videoParked || !m_bg.audioTookOver)
        return;
    const std::optional<int> page = fileIndexForBackgroundQueueIndex(queueIndex);
    // This also ends the echo of skipParkedQueueTo: when the user's own page turn moved the queue,
    // the index change finds that page already current.
    if (!page || *page == currentIndex())
        return;
    m_pageJumpFromAudio = true;
    onPageChanged(*page);
    emit pageRequested(*page, 0);
    m_pageJumpFromAudio = false;
}

// Moves the engine's queue to the page the user turned to, then brings the parked video to the
// sound's place. A skip that throws is only logged, and the sync still follows.
QCoro::Task<> MediaPreviewScreenState::skipParkedQueueTo(int pageIndex, int queueIndex)
{
    QPointer<MediaPreviewScreenState> self(this);
    if (audio::AudioManager::exists()) {
        try {
            auto skipping = audio::AudioManager::instance().runner().skipToIndex(queueIndex);
            co_await std::move(skipping);
        } catch (const std::exception &e) {
            qCInfo(lcVideo).noquote() << "background queue did not move:" << QString::fromUtf8(e.what());
        }
    }
    // The page may have changed again during the skip, and the sync works on whichever player is
    // current, so it runs only while pageIndex is still that page.
    if (!self || !self->m_shown || !self->m_bg.videoParked || self->currentIndex() != pageIndex)
        co_return;
    auto syncing = self->syncParkedVideoToBackgroundPosition();
    co_await std::move(syncing);
}

QCoro::Task<> MediaPreviewScreenState::syncParkedVideoToBackgroundPosition()
{
    if (!m_bg.videoParked)
        co_return;
    QPointer<MediaPreviewScreenState> self(this);
    // The check captures the guarded pointer instead of this, so it can still be called after the
    // viewer is gone and then answers false.
    auto syncing = BackgroundPlayBridge::syncToAudioPosition(currentPlayer(), [self] { return self && self->m_bg.videoParked; });
    co_await std::move(syncing);
}

QCoro::Task<> MediaPreviewScreenState::seekBackgroundAndSync(qint64 positionMs)
{
    if (!m_bg.videoParked)
        co_return;
    QPointer<MediaPreviewScreenState> self(this);
    // The sound moves first and the video follows it. In the other order the video would be synced
    // to the old position.
    auto seeking = BackgroundPlayBridge::seekAudio(positionMs);
    co_await std::move(seeking);
    if (!self)
        co_return;
    auto syncing = self->syncParkedVideoToBackgroundPosition();
    co_await std::move(syncing);
}

void MediaPreviewScreenState::seekBackgroundAudio(qint64 positionMs)
{
    if (m_bg.videoParked)
        BackgroundPlayBridge::seekAudio(positionMs).then([] {});
}

void MediaPreviewScreenState::backgroundSkip(int step)
{
    if (!m_bg.videoParked || !audio::AudioManager::exists())
        return;
    audio::AudioManager &engine = audio::AudioManager::instance();
    // The task is a by-value parameter and so lives in the coroutine's frame. The lambda has no
    // captures, which would be gone once this statement ends. A negative step goes back, any other
    // goes forward.
    [](QCoro::Task<> skipping) -> QCoro::Task<> {
        try {
            co_await std::move(skipping);
        } catch (const std::exception &e) {
            qCInfo(lcVideo).noquote() << "background queue did not move:" << QString::fromUtf8(e.what());
        }
    }(step < 0 ? engine.runner().skipToPrevious() : engine.runner().skipToNext());
}

void MediaPreviewScreenState::toggleBackgroundPlay()
{
    toggleBackgroundPlaySession().then([] {});
}

QCoro::Task<> MediaPreviewScreenState::toggleBackgroundPlaySession()
{
    if (m_bg.toggleBusy || !m_shown)
        co_return;
    // Raised before the first wait, it turns away a second toggle and keeps
    // autoStartBackgroundPlay from starting a session in the middle of the flip.
    m_bg.toggleBusy = true;
    emit backgroundPlayChanged();
    const QString file = m_pageList.files().value(currentIndex());
    if (!isVideo(file) && !isAudio(file)) {
        m_bg.toggleBusy = false;
        emit backgroundPlayChanged();
        co_return;
    }
    QPointer<MediaPreviewScreenState> self(this);
    auto flipping = m_bg.flipSwitch(this, [this] { return restoreFromAutoBackground(); });
    const bool stillThere = co_await std::move(flipping);
    // self is dereferenced only after stillThere has said that the viewer outlived the wait.
    if (!stillThere || !self->m_shown)
        co_return;
    showMessage(BackgroundPlayBridge::switchMessage(m_bg.on), 2000);
    m_bg.toggleBusy = false;
    emit backgroundPlayChanged();
}

QCoro::Task<> MediaPreviewScreenState::stopLocalBackgroundSessionOnExit()
{
    auto ending = m_bg.endOnExit(this);
    emit backgroundPlayChanged();
    co_await std::move(ending);
}

} // namespace corvane::video
