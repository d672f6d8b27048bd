/*
 * Moves playback between the video player and the audio engine, with the state of the move held in
 * one BackgroundSession. appPaused leads to autoStart, which silences and pauses the player, then
 * waits for the engine to take the queue; appResumed leads to restore, which stops the engine and
 * gives the player its sound and place back. While parked, a page turn can move the queue and a
 * queue move can turn the page, and m_pageJumpFromAudio keeps one from setting off the other.
 * Coroutines that use this object after a wait first check a QPointer to it, as the viewer may
 * have closed meanwhile.
 */
#include "video/viewerhandoff.h"

#include "audio/audiomanager.h"
#include "video/logging.h"
#include "video/viewerpages.h"
#include "video/viewerplayers.h"

#include <QPointer>

namespace corvane::video {

ViewerHandoff::ViewerHandoff(const ViewerPages &pages, const ViewerPlayers &players, Viewer viewer, QObject *parent)
    : QObject(parent)
    , m_pages(pages)
    , m_players(players)
    , m_viewer(std::move(viewer))
{
}

platform::VideoPlayer *ViewerHandoff::current() const { return m_players.at(m_pages.currentIndex()); }

QString ViewerHandoff::currentFile() const { return m_pages.path(m_pages.currentIndex()); }

void ViewerHandoff::begin(bool on, bool appInFront)
{
    m_bg.on = on;
    m_bg.appResumed = appInFront;
}

void ViewerHandoff::dispose()
{
    // A start still waiting for the engine finds another generation when it resumes, and stops the
    // audio instead of taking over.
    ++m_bg.generation;
    if (m_bg.active())
        BackgroundPlayBridge::stop().then([] {});
    removeGuard();
}

void ViewerHandoff::appPaused(bool inPip)
{
    platform::VideoPlayer *player = current();
    const bool ready = player && player->initialized();
    m_bg.appResumed = false;
    const bool playing = ready && player->playing() && ViewerPages::isVideo(currentFile());
    if (inPip)
        return;
    // Without a handoff the video must not play on unseen, so it is paused and the wake lock let
    // go. A session already active ends here too, so a second pause of the app hands over no
    // second queue.
    if (!m_bg.on || !playing || m_bg.active()) {
        if (ready)
            player->pause();
        m_viewer.wakeLock(false);
        return;
    }
    autoStart().then([] {});
}

void ViewerHandoff::appResumed()
{
    m_bg.appResumed = true;
    // If the app leaves again before the engine has answered, appResumed is false once more and
    // would not show that the waiting start is out of date; the raised generation does.
    ++m_bg.generation;
    platform::VideoPlayer *player = current();
    if (m_bg.active())
        restore().then([] {});
    else if (player && player->initialized())
        m_viewer.wakeLock(player->playing());
}

void ViewerHandoff::parkOpened(platform::VideoPlayer *player)
{
    player->setVolume(0);
    player->pause();
    m_viewer.wakeLock(false);
    syncParked().then([] {});
    installGuard();
}

void ViewerHandoff::turnedWhileParked(int index)
{
    // The audio engine plays the queue: a page turned by hand moves the queue there, one turned
    // to follow the queue only brings its video to the sound's place.
    removeGuard();
    // A page without a place in the queue, or one whose place the engine is already playing, moves
    // nothing and is only synced.
    const std::optional<int> queueIndex = m_pages.queueIndexOf(index);
    if (!m_pageJumpFromAudio && queueIndex && *queueIndex != BackgroundPlayBridge::audioQueueIndex())
        skipQueueTo(index, *queueIndex).then([] {});
    else
        syncParked().then([] {});
    // The guard is given the player of the page on screen, so a page turn needs it set anew.
    installGuard();
}

QCoro::Task<> ViewerHandoff::autoStart()
{
    // autoStarted and videoParked are set below before the first wait, so a second call during
    // that wait returns here.
    if (!m_bg.on || m_bg.videoParked || m_bg.autoStarted || m_bg.toggleBusy)
        co_return;
    const int generation = ++m_bg.generation;
    QPointer<platform::VideoPlayer> player(current());
    const QString file = currentFile();
    if (!player || file.isEmpty() || !ViewerPages::isPlayable(file)) {
        if (player && player->initialized())
            player->pause();
        m_viewer.wakeLock(false);
        co_return;
    }
    m_bg.autoStarted = true;
    m_bg.audioTookOver = false;
    // Play state and volume are read before the mute and pause below overwrite them; a restore or
    // a failed start gives them back.
    const qint64 position = player->positionMs();
    m_bg.playingBeforeHandoff = player->playing();
    m_bg.volumeBeforeHandoff = player->volume();
    // The player falls silent before the engine is asked to start, so the two are not heard
    // together.
    player->setVolume(0);
    player->pause();
    m_bg.videoParked = true;
    emit changed();
    installGuard();

    QPointer<ViewerHandoff> self(this);
    const bool autoNext = m_viewer.autoNext();
    // The queue holds the playable files only, so the page index is turned into a queue index; a
    // page without one starts the queue at its first file.
    auto starting = BackgroundPlayBridge::startLocalQueue(m_pages.playableFiles(), m_pages.queueIndexOf(m_pages.currentIndex()).value_or(0),
                                                          autoNext, position);
    const QPointer<audio::AudioManager> engine = co_await std::move(starting);
    const bool started = !engine.isNull();
    if (!self || !m_viewer.shown() || m_bg.appResumed || m_bg.generation != generation) {
        // Overtaken by a return to the front, a switch-off or the exit: the sound goes again.
        auto stopping = BackgroundPlayBridge::stop();
        co_await std::move(stopping);
        if (!self || !m_viewer.shown())
            co_return;
        // With this cleared, the restore goes by whether the video played before the handoff, not
        // by the play state of an engine that has just been stopped.
        m_bg.audioTookOver = false;
        auto restoring = restore();
        co_await std::move(restoring);
        co_return;
    }
    if (started) {
        m_audio = engine;
        // The switch turned while the engine took the queue: it advances as the switch says now.
        if (m_viewer.autoNext() != autoNext)
            followAutoNext(m_viewer.autoNext());
        // From here followQueue may turn pages, and a restore takes its play state from the
        // engine.
        m_bg.audioTookOver = true;
        emit changed();
        emit progressChanged();
        m_viewer.wakeLock(false);
        co_return;
    }
    // Undone without a word: the video is heard again, and plays on only in front of the user.
    m_bg.autoStarted = false;
    m_bg.videoParked = false;
    m_bg.audioTookOver = false;
    removeGuard();
    emit changed();
    if (player) {
        player->setVolume(m_bg.volumeBeforeHandoff);
        if (m_bg.appResumed && m_bg.playingBeforeHandoff)
            player->play();
    }
    m_viewer.wakeLock(false);
}

void ViewerHandoff::followAutoNext(bool on)
{
    // A switch turned while the first start is still waiting finds no engine here; autoStart
    // compares the setting again once the engine has answered.
    if (m_bg.videoParked && m_audio)
        m_audio->setAutoAdvanceEnabled(on);
}

QCoro::Task<> ViewerHandoff::restore()
{
    // A return to the front, an overtaken start and the user's switch can each ask for a restore,
    // so all of them go through the session's restoreOnce.
    auto restoring = m_bg.restoreOnce(this, [this] { return runRestore(); });
    co_await std::move(restoring);
}

QCoro::Task<> ViewerHandoff::runRestore()
{
    ++m_bg.generation;
    bool play = m_bg.playingBeforeHandoff;
    // Position, queue place and play state are read before anything waits, because the stop
    // further down ends the playback they describe.
    const qint64 audioPosition = BackgroundPlayBridge::audioPositionMs();
    const int queueIndex = BackgroundPlayBridge::audioQueueIndex();
    if (m_bg.audioTookOver && audio::AudioManager::exists())
        play = BackgroundPlayBridge::audioPlaying();

    QPointer<ViewerHandoff> self(this);
    // The queue moved on while the app was away: the viewer turns to the page it reached.
    if (const std::optional<int> page = m_pages.pageOfQueueIndex(queueIndex); page && *page != m_pages.currentIndex()) {
        // Stays set while the page's player opens, so that a page turn handled in that time does
        // not send the queue elsewhere.
        m_pageJumpFromAudio = true;
        if (platform::VideoPlayer *leaving = current())
            leaving->pause();
        m_viewer.turnTo(*page);
        if (ViewerPages::isVideo(m_pages.path(*page))) {
            auto opening = m_viewer.openVideo(*page);
            co_await std::move(opening);
        }
        if (!self)
            co_return;
        m_pageJumpFromAudio = false;
    }

    // Looked up only now, since the page may have turned above.
    QPointer<platform::VideoPlayer> player(current());
    // Cleared before the engine is stopped: followQueue ignores the queue once videoParked is
    // false, so index changes during the stop turn no pages.
    m_bg.videoParked = false;
    m_bg.autoStarted = false;
    m_bg.audioTookOver = false;
    removeGuard();
    if (m_viewer.shown())
        emit changed();

    auto stopping = BackgroundPlayBridge::stop();
    co_await std::move(stopping);
    if (!self || !m_viewer.shown())
        co_return;
    // The other pages parked on the way keep their sound for when the user comes back to them.
    for (const auto &[index, other] : m_players.all()) {
        // A volume of zero is the mark of parking, set by autoStart and parkOpened; no list of
        // parked pages is kept here.
        if (other.get() != player && other->initialized() && other->volume() == 0)
            other->setVolume(m_bg.volumeBeforeHandoff);
    }
    if (!player || !player->initialized())
        co_return;
    player->setVolume(m_bg.volumeBeforeHandoff);
    // A place at zero or not short of the end is not sought: in a video of 60000 ms, 45000 is
    // sought, while 60000 leaves the player where it stands.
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
    m_viewer.wakeLock(play);
}

void ViewerHandoff::installGuard()
{
    m_bg.guard(this, current(), [this] {
        if (m_viewer.shown())
            emit progressChanged();
    });
    // The viewer also follows the queue's index with its pages.
    if (audio::AudioManager::exists())
        m_bg.audioSubscriptions.append(
            connect(&audio::AudioManager::instance(), &audio::AudioManager::currentIndexChanged, this, &ViewerHandoff::followQueue));
}

void ViewerHandoff::followQueue(int queueIndex)
{
    emit progressChanged();
    // Only a queue the engine has accepted is followed: a start that fails puts the engine's old
    // queue back, and its index says nothing about these pages.
    if (!m_viewer.shown() || !m_bg.videoParked || !m_bg.audioTookOver)
        return;
    const std::optional<int> page = m_pages.pageOfQueueIndex(queueIndex);
    if (!page || *page == m_pages.currentIndex())
        return;
    // The turn comes from the queue, and the flag tells turnedWhileParked to sync the video
    // without skipping the queue again.
    m_pageJumpFromAudio = true;
    m_viewer.follow(*page);
    m_pageJumpFromAudio = false;
}

QCoro::Task<> ViewerHandoff::skipQueueTo(int pageIndex, int queueIndex)
{
    QPointer<ViewerHandoff> self(this);
    if (audio::AudioManager::exists()) {
        try {
            auto skipping = audio::AudioManager::instance().runner().skipToIndex(queueIndex);
            co_await std::move(skipping);
        } catch (const std::exception &e) {
            qCInfo(lcVideo).noquote() << "background queue did not move:" << QString::fromUtf8(e.what());
        }
    }
    // During the wait the user may have turned to another page or the session may have ended; only
    // the page that asked for the skip is synced.
    if (!self || !m_viewer.shown() || !m_bg.videoParked || m_pages.currentIndex() != pageIndex)
        co_return;
    auto syncing = syncParked();
    co_await std::move(syncing);
}

QCoro::Task<> ViewerHandoff::syncParked()
{
    if (!m_bg.videoParked)
        co_return;
    QPointer<ViewerHandoff> self(this);
    // The condition holds a QPointer, so it can still be asked after this object has gone, and
    // then answers false.
    auto syncing = BackgroundPlayBridge::syncToAudioPosition(current(), [self] { return self && self->m_bg.videoParked; });
    co_await std::move(syncing);
}

QCoro::Task<> ViewerHandoff::seekAndSync(qint64 positionMs)
{
    if (!m_bg.videoParked)
        co_return;
    QPointer<ViewerHandoff> self(this);
    // The engine moves first, because the sync brings the video to the engine's position; the
    // other way round it would go to the old place.
    auto seeking = BackgroundPlayBridge::seekAudio(positionMs);
    co_await std::move(seeking);
    if (!self)
        co_return;
    auto syncing = syncParked();
    co_await std::move(syncing);
}

void ViewerHandoff::seekAudio(qint64 positionMs)
{
    if (m_bg.videoParked)
        BackgroundPlayBridge::seekAudio(positionMs).then([] {});
}

void ViewerHandoff::skip(int step)
{
    if (!m_bg.videoParked || !audio::AudioManager::exists())
        return;
    audio::AudioManager &engine = audio::AudioManager::instance();
    // The lambda captures nothing and takes the task as a parameter, so the task lives in the
    // coroutine's own frame after the lambda object is gone. A negative step goes back one entry;
    // zero or more goes forward one, whatever the size.
    [](QCoro::Task<> skipping) -> QCoro::Task<> {
        try {
            co_await std::move(skipping);
        } catch (const std::exception &e) {
            qCInfo(lcVideo).noquote() << "background queue did not move:" << QString::fromUtf8(e.what());
        }
    }(step < 0 ? engine.runner().skipToPrevious() : engine.runner().skipToNext());
}

void ViewerHandoff::toggle()
{
    toggleSession().then([] {});
}

QCoro::Task<> ViewerHandoff::toggleSession()
{
    if (m_bg.toggleBusy || !m_viewer.shown())
        co_return;
    // While this is set, further toggles are dropped and autoStart begins no handoff.
    m_bg.toggleBusy = true;
    emit changed();
    if (!ViewerPages::isPlayable(currentFile())) {
        m_bg.toggleBusy = false;
        emit changed();
        co_return;
    }
    QPointer<ViewerHandoff> self(this);
    auto flipping = m_bg.flipSwitch(this, [this] { return restore(); });
    const bool stillThere = co_await std::move(flipping);
    if (!stillThere || !self || !m_viewer.shown())
        co_return;
    // The switch is read after the flip, so the message tells its new state.
    m_viewer.showMessage(BackgroundPlayBridge::switchMessage(m_bg.on), 2000);
    m_bg.toggleBusy = false;
    emit changed();
}

QCoro::Task<> ViewerHandoff::endOnExit()
{
    // A QCoro task runs at once up to its first wait, so the signal follows that first part
    // without waiting for the rest.
    auto ending = m_bg.endOnExit(this);
    emit changed();
    co_await std::move(ending);
}

} // namespace corvane::video
