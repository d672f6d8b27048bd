/*
 * Blends the end of one queue item into the next on two players, then moves playback back to the
 * main one. Control runs from maybeStart() through priming to a chain of single-shot ticks, then
 * to finish(), which advances the queue and reopens the item on the main player. m_startedForIndex
 * keeps an item from triggering twice, the active timer means a ramp is running, and
 * m_handoffActive covers the time after it. Because a newer load can begin during an await, the
 * steps carry the load generation of their start and give way when it has moved on.
 */
#include "audio/crossfade.h"

#include "audio/audiomanagerinternal.h"
#include "audio/remotestart.h"
#include "platform/clockwait.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cmath>

namespace corvane::audio {

using detail::describe;
using detail::detach;
using detail::isStale;
using platform::MediaPlayer;
using platform::MediaSource;
using platform::ProcessingState;

namespace {

// Limit in milliseconds for resolving a track's stream link, both while priming and during the
// handoff.
constexpr qint64 kResolveMs = 35000;
// How long the primed second player may take to be ready and playing before the crossfade is given
// up.
constexpr qint64 kFadeReadyMs = 4000;
// How long the handoff waits for the silent main player; when this runs out it goes on to the
// alignment all the same.
constexpr qint64 kMainReadyMs = 3000;
// Most time that may be left on a main player that has not completed when the ramp ends: with 1500
// ms left the handoff goes ahead, with 1501 ms it is called off.
constexpr qint64 kEarlyEndMs = 1500;
// The swap is not heard when the main player runs this far ahead of the second one.
constexpr qint64 kLeadMinMs = 8;
constexpr qint64 kLeadMaxMs = 75;
// Seek lead of the first alignment attempt; later attempts correct it from the measured
// difference.
constexpr qint64 kLeadStartMs = 55;
constexpr int kAlignTries = 5;
// Pause between a seek and measuring its result, so that the positions are read from players that
// are running again.
constexpr qint64 kAlignSettleMs = 28;

bool readyAndPlaying(const MediaPlayer &player) { return player.playing() && player.processingState() == ProcessingState::Ready; }

// The first state of the player that ends the wait: ready and playing (true), or completed (false
// when completedFails); after timeoutMs, whether it is ready and playing then.
QCoro::Task<bool> waitReadyAndPlaying(MediaPlayer &player, qint64 timeoutMs, bool completedFails, QObject *context)
{
    // Checked before connecting: a player that is already there may send no further change signal,
    // and the wait would then last until the timeout.
    if (readyAndPlaying(player))
        co_return true;
    // The player can be destroyed during the wait, so the callbacks look at it through a guarded
    // pointer and answer false once it is gone.
    QPointer<MediaPlayer> target(&player);
    platform::Completion<bool> done;
    // Both signals lead to the same check, as being ready and playing can come true in either
    // order.
    auto check = [target, done, completedFails]() mutable {
        if (!target)
            return done.complete(false);
        if (readyAndPlaying(*target))
            done.complete(true);
        else if (completedFails && target->processingState() == ProcessingState::Completed)
            done.complete(false);
    };
    const QMetaObject::Connection state = QObject::connect(&player, &MediaPlayer::processingStateChanged, context, [check](ProcessingState) mutable { check(); });
    const QMetaObject::Connection playing = QObject::connect(&player, &MediaPlayer::playingChanged, context, [check](bool) mutable { check(); });
    platform::TimerHandle timer = platform::Clock::instance().singleShot(timeoutMs, context, [target, done]() mutable {
        done.complete(target && readyAndPlaying(*target));
    });
    // Whichever of the two signals or the timer settles the wait, the timer and both connections
    // are then removed, so repeated waits leave no callbacks on a player that lives on.
    const bool result = co_await done.wait();
    timer.cancel();
    QObject::disconnect(state);
    QObject::disconnect(playing);
    co_return result;
}

} // namespace

Crossfade::Crossfade(MediaPlayer &main, std::unique_ptr<MediaPlayer> fade, PlayQueue &queue, RemoteStart &remote,
                     PlaybackHooks hooks, Gate gate, QObject *context)
    : m_player(main)
    , m_fadePlayer(std::move(fade))
    , m_queue(queue)
    , m_remote(remote)
    , m_hooks(std::move(hooks))
    , m_gate(std::move(gate))
    , m_context(context)
{
}

// The tick callback captures this and runs with m_context, which may live longer, so a pending
// tick must not survive the object.
Crossfade::~Crossfade() { m_timer.cancel(); }

// Called after awaits in the handoff: beginLoad() elsewhere moves the generation on, and the
// exception unwinds the older handoff before it touches players that now serve the newer load.
void Crossfade::throwIfStale(int generation) const
{
    if (generation != m_hooks.loadGeneration())
        throw StaleAudioLoadException();
}

// --- Modes and the transport ---

bool Crossfade::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return false;
    m_enabled = enabled;
    return true;
}

// Raises the main player's volume again because a ramp may have left it part of the way down.
// Stopping the second player is asynchronous, so it is detached and may finish after this returns.
void Crossfade::endForSwitchOff()
{
    m_timer.cancel();
    m_startedForIndex = -1;
    m_handoffActive = false;
    m_player.setVolume(1);
    detach([this] { return stopFadePlayer(); }, "stopping the second player");
}

// Leaves both volumes and the second player as they are, unlike abortAndRestore(). A priming still
// under way is not interrupted here; startPrepared() drops its result when the generation, the
// index or the playing state no longer fits.
void Crossfade::cancel()
{
    m_timer.cancel();
    m_startedForIndex = -1;
    m_handoffActive = false;
}

// An idle second player has nothing loaded to go on with, so it is left alone.
void Crossfade::resumeWithMain()
{
    // A ramp paused with the main player goes on with both.
    if (m_timer.isActive() && !m_fadePlayer->playing() && m_fadePlayer->processingState() != ProcessingState::Idle)
        m_fadePlayer->play();
}

// The timer keeps running during the pause. tick() holds the ramp while the main player is not
// playing, and the still active timer is what lets resumeWithMain() recognise the ramp.
void Crossfade::pauseWithMain()
{
    // During a ramp the next item is already audible on the second player: it pauses too.
    if (m_timer.isActive())
        m_fadePlayer->pause();
}

// --- The ramp's arithmetic ---

Crossfade::RampPlan Crossfade::crossfadeRamp(qint64 remainingMs)
{
    // Aims at one step per 40 ms, rounded up and limited to 50 steps, then spreads the time over
    // them. 10000 ms would give 250 steps, so it becomes 50 steps of 200 ms; 1000 ms gives 25
    // steps of 40 ms. Zero or negative time counts as 1 ms, which keeps both steps and interval at
    // 1 or more.
    const qint64 total = qMax<qint64>(1, remainingMs);
    const int steps = int(qBound(qint64(1), (total + 39) / 40, qint64(50)));
    const qint64 interval = qMax<qint64>(1, qint64(std::llround(double(total) / double(steps))));
    return RampPlan{steps, interval};
}

qint64 Crossfade::nextAlignmentLead(qint64 leadMs, qint64 differenceMs, qint64 seekMs)
{
    // Too small a lead: add the time the seek took, a 20 ms margin and the shortfall. A lead of 55
    // with a 30 ms seek and a difference of -10 gives 55 + 30 + 20 + 10 = 115, kept within 55 to
    // 260.
    if (differenceMs < kLeadMinMs)
        return qBound(qint64(55), leadMs + seekMs + 20 - differenceMs, qint64(260));
    // Too large a lead: take back half the excess, at least 8 ms and never below 20. A lead of 55
    // with a difference of 115 loses (115 - 75) / 2 = 20 and becomes 35. Halving keeps the next
    // attempt from swinging to the other side.
    if (differenceMs > kLeadMaxMs)
        return qMax<qint64>(20, leadMs - qMax<qint64>(8, (differenceMs - kLeadMaxMs) / 2));
    return leadMs;
}

// Works by seeking, letting the players settle, measuring and correcting the lead, because the
// second player moves on while the main one seeks. Both must outlive the first seek; from then on
// guarded pointers are asked before the players are used again.
QCoro::Task<qint64> Crossfade::alignPlayers(MediaPlayer &main, MediaPlayer &fade, qint64 targetMs, QObject *context)
{
    QPointer<MediaPlayer> mainPlayer(&main);
    QPointer<MediaPlayer> fadePlayer(&fade);
    const auto lead = [&] { return mainPlayer && fadePlayer ? mainPlayer->livePositionMs() - fadePlayer->livePositionMs() : 0; };
    // Without a running second player there is nothing to measure against, so the main player just
    // goes to the requested position.
    if (!fade.playing() || fade.processingState() == ProcessingState::Idle) {
        co_await main.seek(targetMs);
        co_return lead();
    }
    qint64 leadMs = kLeadStartMs;
    for (int attempt = 0; attempt < kAlignTries && mainPlayer && fadePlayer; ++attempt) {
        const qint64 before = platform::Clock::instance().nowMs();
        const platform::Status sought = co_await main.seek(fade.livePositionMs() + leadMs);
        // The measured seek time feeds the next lead, so a slow device gets a larger one.
        const qint64 seekMs = platform::Clock::instance().nowMs() - before;
        // A failed seek ends the attempts but not the alignment: the nudge below still tries once
        // more.
        if (!sought.ok()) {
            qCWarning(lcAudio).noquote() << "final handoff alignment failed:" << sought.error().message;
            break;
        }
        co_await platform::afterMs(kAlignSettleMs, context);
        if (!mainPlayer || !fadePlayer)
            co_return 0;
        const qint64 difference = lead();
        if (difference >= kLeadMinMs && difference <= kLeadMaxMs)
            co_return difference;
        leadMs = nextAlignmentLead(leadMs, difference, seekMs);
    }
    if (!mainPlayer || !fadePlayer)
        co_return 0;
    // The final nudge.
    co_await main.seek(fade.livePositionMs() + 40);
    co_await platform::afterMs(16, context);
    // Still too close or behind after the nudge: one last seek with a slightly larger lead, whose
    // outcome is reported but not corrected further.
    if (mainPlayer && fadePlayer && lead() < kLeadMinMs)
        co_await main.seek(fade.livePositionMs() + 45);
    co_return lead();
}

// --- Trigger and priming ---

void Crossfade::maybeStart()
{
    if (!m_gate.mayStart() || !m_enabled || m_handoffActive)
        return;
    // An active timer means that a ramp for this item already runs.
    if (!readyAndPlaying(m_player) || m_timer.isActive())
        return;
    // Always to the next item in queue order; the last item never crossfades.
    if (m_startedForIndex == m_queue.currentIndex() || m_queue.currentIndex() >= m_queue.length() - 1)
        return;
    // Without a known length the time left cannot be worked out; a later duration or position
    // update tries again.
    const std::optional<qint64> duration = m_player.durationMs();
    if (!duration || *duration <= 0)
        return;
    // At 191000 of 200000 ms there are 9000 ms left, which is inside the window; at 189000 there
    // are 11000, which is too early. An item shorter than the window qualifies from its start.
    const qint64 position = m_player.positionMs();
    if (position < 0 || position >= *duration || *duration - position > kCrossfadeWindowMs)
        return;
    // Set before the detached start, since position updates keep arriving while the next item is
    // primed and would each start another one.
    m_startedForIndex = m_queue.currentIndex();
    const qint64 durationMs = *duration;
    const int generation = m_hooks.loadGeneration();
    const int index = m_queue.currentIndex();
    detach([this, durationMs, generation, index] { return startPrepared(durationMs, generation, index); }, "the auto-mix");
}

// Priming can take seconds, so everything maybeStart() found is checked again afterwards and the
// remaining time is measured anew. The ramp thus covers what is left now, not what was left at the
// trigger.
QCoro::Task<void> Crossfade::startPrepared(qint64 durationMs, int generation, int index)
{
    // The guard follows m_context, not this object: a resumed coroutine takes a living context to
    // mean that the members may still be used, so the context must not outlive the Crossfade.
    QPointer<QObject> self(m_context);
    const bool primed = co_await primeForNextTrack();
    if (!self)
        co_return;
    if (primed) {
        if (m_enabled && generation == m_hooks.loadGeneration() && index == m_queue.currentIndex() && m_player.playing()) {
            const qint64 remaining = durationMs - m_player.positionMs();
            if (remaining <= 0) {
                co_await stopFadePlayer();
            } else if (remaining <= kCrossfadeWindowMs) {
                runTimer(remaining, generation, index, durationMs);
            } else {
                // The main player was moved back out of the window meanwhile. Clearing the index
                // lets the item trigger again when it returns there.
                co_await stopFadePlayer();
                m_startedForIndex = -1;
            }
        } else if (generation == m_hooks.loadGeneration()) {
            // Same load, but the mix was switched off, the index moved or the main player stopped
            // playing: the silent second player is no longer wanted. Under a newer generation it
            // is left alone.
            co_await stopFadePlayer();
        }
        co_return;
    }
    m_player.setVolume(1);
    co_await stopFadePlayer();
    if (self && generation == m_hooks.loadGeneration() && index == m_queue.currentIndex() && m_player.playing())
        m_startedForIndex = -1; // the next position update primes again
}

// The track is taken by value, because a coroutine keeps a reference parameter only as a reference
// and the caller's object could be gone after the await.
QCoro::Task<QString> Crossfade::resolveTrackStreamUrl(LibraryTrack track)
{
    const ResolvedAudio resolved = co_await m_remote.resolveWithin(RemoteStart::sourceUrlForRemoteTrack(track), kResolveMs);
    co_return resolved.streamUrl;
}

// Failures leave as AudioError, which primeForNextTrack() turns into a plain false.
QCoro::Task<void> Crossfade::openOnFadePlayer(QString file)
{
    if (file.isEmpty() || !QFileInfo::exists(file))
        throw AudioError(QStringLiteral("No such file: ") + file);
    const platform::Status opened = co_await m_fadePlayer->load(MediaSource::file(file), 0);
    if (!opened.ok())
        throw AudioError(opened.error().message);
    co_await detail::forceStartPosition(*m_fadePlayer, 0);
}

// Tries the cheapest source first: a local file, a prebuffered file, a link already prefetched,
// and only then a new resolve. Every exception ends here as a warning and false, so a next item
// that cannot be opened costs the blend and does not disturb the main player.
QCoro::Task<bool> Crossfade::primeForNextTrack()
{
    const int next = m_queue.currentIndex() + 1;
    if (next >= m_queue.length())
        co_return false;
    QPointer<QObject> self(m_context);
    std::exception_ptr failure;
    bool ready = false;
    try {
        co_await m_fadePlayer->stop();
        // Muted before anything is opened, so that play() below cannot be heard before the ramp
        // raises the volume.
        m_fadePlayer->setVolume(0);
        if (!m_queue.tracks().isEmpty()) {
            const LibraryTrack track = m_queue.tracks().value(next);
            const QString prebuffered = m_prebufferedFiles.value(track.id());
            if (track.isLocalFile()) {
                co_await openOnFadePlayer(track.ref);
            } else if (!prebuffered.isEmpty() && QFileInfo::exists(prebuffered)) {
                co_await openOnFadePlayer(prebuffered);
            } else {
                QString url = m_remote.prefetchedStreamUrls().value(track.id());
                if (url.isEmpty())
                    url = co_await resolveTrackStreamUrl(track);
                if (!self)
                    co_return false;
                // Kept so that openStreamOnMain() can take the same link at the handoff without
                // resolving it a second time.
                m_remote.keepPrefetched(track.id(), url);
                co_await m_remote.setRemoteUrl(*m_fadePlayer, url, 0);
                co_await m_remote.primeRemoteStartBuffer();
            }
        } else {
            co_await openOnFadePlayer(m_queue.files().value(next));
        }
        if (!self)
            co_return false;
        m_fadePlayer->play(); // silent at volume 0
        // Completed counts as failure here: an item that has already run out has nothing left to
        // fade in.
        ready = co_await waitReadyAndPlaying(*m_fadePlayer, kFadeReadyMs, true, m_context);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qCWarning(lcAudio).noquote() << "crossfade prime failed:" << describe(failure);
        co_return false;
    }
    co_return ready;
}

// --- The ramp ---

void Crossfade::runTimer(qint64 remainingMs, int generation, int index, qint64 durationMs)
{
    // At most one tick may be pending, otherwise two chains would count the steps of the same
    // ramp.
    m_timer.cancel();
    m_remote.cancelRemoteStartGuard(true);
    m_ramp = Ramp{generation, index, durationMs, crossfadeRamp(remainingMs), 0};
    m_timer = platform::Clock::instance().singleShot(m_ramp.plan.intervalMs, m_context, [this] { tick(); });
}

// Reached from the timer and from mainCompleted(). It reads m_ramp without asking whether a ramp
// is running, so a caller from outside needs running() to be true.
void Crossfade::tick()
{
    const auto handOver = [this] {
        m_timer.cancel();
        // Raised in the same call that ends the timer, so maybeStart() finds no gap between ramp
        // and handoff in which it could trigger again.
        m_handoffActive = true;
        // Copied because m_ramp can be overwritten by a later ramp while the detached finish() is
        // suspended.
        const Ramp ramp = m_ramp;
        detach([this, ramp] { return finish(ramp.generation, ramp.index, ramp.durationMs); }, "the crossfade handoff");
    };
    if (m_player.processingState() == ProcessingState::Completed) {
        handOver();
        return;
    }
    const auto next = [this] {
        m_timer = platform::Clock::instance().singleShot(m_ramp.plan.intervalMs, m_context, [this] { tick(); });
    };
    // A paused or stalled main player holds the ramp: the step is not counted.
    if (!readyAndPlaying(m_player)) {
        next();
        return;
    }
    // The last step hands over instead of setting volumes, so a ramp of a single step goes
    // straight to the handoff.
    const int k = ++m_ramp.done;
    if (k >= m_ramp.plan.steps) {
        handOver();
        return;
    }
    // Sine and cosine keep the sum of the squared volumes at 1, so the loudness does not dip in
    // the middle: at step 25 of 50 the angle is 45 degrees and both players stand at about 0.71,
    // where a linear fade would have 0.5.
    const double angle = double(k) / double(m_ramp.plan.steps) * M_PI / 2;
    m_player.setVolume(qBound(0.0, std::cos(angle), 1.0));
    m_fadePlayer->setVolume(qBound(0.0, std::sin(angle), 1.0));
    next();
}

QCoro::Task<void> Crossfade::finish(int generation, int index, qint64 durationMs)
{
    if (generation != m_hooks.loadGeneration() || index != m_queue.currentIndex()) {
        m_handoffActive = false;
        co_return;
    }
    if (m_player.processingState() != ProcessingState::Completed) {
        // The ramp counts ticks, not positions, so a seek back during it is noticed only here. At
        // 150000 of 200000 ms, 50000 ms are left and the current item goes on at full volume.
        const qint64 remaining = durationMs - m_player.positionMs();
        if (remaining > kEarlyEndMs) {
            qCWarning(lcAudio).noquote()
                << QStringLiteral("auto-mix aborted before handoff — player was not really at end (remaining=%1ms)").arg(remaining);
            co_await abortAndRestore();
            co_return;
        }
    }
    // Where the listener has got to in the next item; a second player that is not playing has no
    // usable position, so the item then starts from 0.
    const qint64 fadePosition = m_fadePlayer->playing() ? m_fadePlayer->positionMs() : 0;
    co_await completeToExistingQueueIndex(index + 1, fadePosition);
}

QCoro::Task<void> Crossfade::completeToExistingQueueIndex(int index, qint64 fadePositionMs)
{
    QPointer<QObject> self(m_context);
    if (index >= 0 && index < m_queue.length()) {
        // Moved first, because openCurrentOnMain() and the ordinary start both work on the queue's
        // current item.
        m_queue.setCurrentIndex(index);
        std::exception_ptr failure;
        // The failure is stored and handled after the try block, since C++ allows no co_await
        // inside a catch handler and the fallback has to await.
        QCoro::Task<void> handing = handoffToMainPlayer(fadePositionMs);
        try {
            co_await std::move(handing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (!failure) {
            // Announced only once the new item plays on the main player. A stale handoff announces
            // nothing and starts no fallback, because the newer load is in charge.
            m_hooks.indexChanged();
        } else if (!isStale(failure)) {
            // The ordinary way instead, from where the second player had got to.
            std::exception_ptr loadFailure;
            QCoro::Task<void> loading = m_gate.loadAndPlay(fadePositionMs);
            try {
                co_await std::move(loading);
            } catch (...) {
                loadFailure = std::current_exception();
            }
            if (!self)
                co_return;
            if (!loadFailure)
                m_hooks.indexChanged();
        }
    }
    // Cleared on success, failure and staleness alike; left set, it would keep maybeStart() from
    // ever starting another crossfade.
    m_handoffActive = false;
}

// Opens the item silently on the main player while the second one stays audible, aligns the two,
// then exchanges their volumes. Throws StaleAudioLoadException when overtaken and the original
// error otherwise, from which completeToExistingQueueIndex() picks between standing back and the
// ordinary start.
QCoro::Task<void> Crossfade::handoffToMainPlayer(qint64 fadePositionMs)
{
    // Takes a new generation, which makes loads still in flight stale and is the number this
    // handoff is measured against.
    const int generation = m_hooks.beginLoad();
    QPointer<QObject> self(m_context);
    std::exception_ptr failure;
    try {
        if (m_hooks.stopRequested())
            throw StaleAudioLoadException();
        throwIfStale(generation);
        const qint64 at = qMax<qint64>(0, fadePositionMs);
        m_hooks.clearDurationOverride();
        m_timer.cancel();
        // Frees the trigger for the new item; until the handoff is over m_handoffActive still
        // holds it back.
        m_startedForIndex = -1;
        m_player.setVolume(0);
        throwIfStale(generation);

        const OnMain opened = co_await openCurrentOnMain(generation, at);
        if (m_hooks.stopRequested())
            throw StaleAudioLoadException();
        throwIfStale(generation);
        m_player.play(); // still silent
        followUp(opened);

        co_await waitReadyAndPlaying(m_player, kMainReadyMs, false, m_context);
        throwIfStale(generation);
        co_await alignPlayers(m_player, *m_fadePlayer, at, m_context);
        throwIfStale(generation);
        // The second player is muted before the main one is raised, so both are not at full volume
        // together. It is stopped last, as stopping has to be awaited and would delay the swap.
        m_fadePlayer->setVolume(0);
        m_player.setVolume(1);
        co_await m_fadePlayer->stop();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self)
        co_return;
    // The newer load now owns both players, so their volumes and states are not touched.
    if (isStale(failure)) {
        qCInfo(lcAudio) << "handoff became stale; newer track keeps control.";
        std::rethrow_exception(failure);
    }
    // The main player is still at volume 0 from above and must be audible again for the ordinary
    // start that follows.
    if (generation == m_hooks.loadGeneration()) {
        m_player.setVolume(1);
        co_await m_fadePlayer->stop();
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> Crossfade::openFileOnMain(int generation, QString file, qint64 at)
{
    if (file.isEmpty() || !QFileInfo::exists(file))
        throw AudioError(QStringLiteral("No such file: ") + file);
    const platform::Status opened = co_await m_player.load(MediaSource::file(file), at);
    // Staleness is asked before the status: a load that failed after a newer one took over then
    // counts as overtaken, not as an error that would set off the fallback.
    throwIfStale(generation);
    if (!opened.ok())
        throw AudioError(opened.error().message);
    co_await detail::forceStartPosition(m_player, at);
    throwIfStale(generation);
}

QCoro::Task<Crossfade::OnMain> Crossfade::openCurrentOnMain(int generation, qint64 at)
{
    OnMain opened;
    // A queue without tracks is a plain list of files, and the path comes from files() at the same
    // index.
    if (m_queue.tracks().isEmpty()) {
        opened.localFile = m_queue.files().value(m_queue.currentIndex());
        m_remote.clearActiveRemote();
        co_await openFileOnMain(generation, opened.localFile, at);
        m_hooks.showFile(opened.localFile);
        co_return opened;
    }
    const LibraryTrack track = m_queue.tracks().value(m_queue.currentIndex());
    const QString prebuffered = m_prebufferedFiles.value(track.id());
    if (track.isLocalFile()) {
        opened.localFile = m_queue.files().value(m_queue.currentIndex());
        m_remote.clearActiveRemote();
        co_await openFileOnMain(generation, opened.localFile, at);
        m_hooks.showFile(opened.localFile);
    } else if (!prebuffered.isEmpty() && QFileInfo::exists(prebuffered)) {
        opened.online = track;
        m_remote.clearActiveRemote();
        co_await openFileOnMain(generation, prebuffered, at);
        // Runs only after the open succeeded, so a failed or overtaken open leaves the entry and
        // its file in place.
        consumePrebufferedFile(track.id());
        m_hooks.showTrack(track);
    } else {
        opened.online = track;
        opened.streamUrl = co_await openStreamOnMain(generation, track, at);
        m_hooks.showTrack(track);
    }
    co_return opened;
}

// Uses up the link kept by the priming, or resolves a new one. The resolving state is switched off
// on success and failure, but only under the own generation, since a newer load may be showing its
// own.
QCoro::Task<QString> Crossfade::openStreamOnMain(int generation, LibraryTrack track, qint64 at)
{
    QPointer<QObject> self(m_context);
    QString streamUrl = m_remote.takePrefetched(track.id());
    if (streamUrl.isEmpty()) {
        m_hooks.setResolving(true);
        std::exception_ptr resolveFailure;
        try {
            streamUrl = co_await resolveTrackStreamUrl(track);
        } catch (...) {
            resolveFailure = std::current_exception();
        }
        if (self && generation == m_hooks.loadGeneration())
            m_hooks.setResolving(false);
        if (resolveFailure)
            std::rethrow_exception(resolveFailure);
        throwIfStale(generation);
    }
    throwIfStale(generation);
    m_hooks.setResolving(true);
    std::exception_ptr setFailure;
    try {
        co_await m_remote.setRemoteUrl(m_player, streamUrl, at);
        throwIfStale(generation);
        co_await m_remote.primeRemoteStartBuffer();
        throwIfStale(generation);
        // Remembered only after the last generation check, so an overtaken load does not register
        // its link as the active one.
        m_remote.rememberActiveRemote(track.id(), streamUrl);
    } catch (...) {
        setFailure = std::current_exception();
    }
    if (self && generation == m_hooks.loadGeneration())
        m_hooks.setResolving(false);
    if (setFailure)
        std::rethrow_exception(setFailure);
    co_return streamUrl;
}

// Called once the main player has been told to play, so none of this delays the start. The kind of
// item decides where its real length comes from: the file's header, or the track's known length
// and the catalogue.
void Crossfade::followUp(const OnMain &opened)
{
    if (!opened.online) {
        m_hooks.enhanceFile(opened.localFile);
        m_hooks.clipToFileHeader(opened.localFile);
        return;
    }
    const LibraryTrack track = *opened.online;
    m_hooks.enhanceTrack(track);
    if (!opened.streamUrl.isEmpty())
        qCDebug(lcAudio).noquote() << QStringLiteral("hard duration clip disabled for \"%1\".").arg(QStringLiteral("url:") + track.id());
    m_hooks.applyKnownLength(track);
    m_hooks.clipToCatalogue(track);
}

// --- Cancelling ---

QCoro::Task<void> Crossfade::abortAndRestore()
{
    // Clearing the index as well lets the same item start a new crossfade when it gets back into
    // the window.
    m_timer.cancel();
    m_handoffActive = false;
    m_startedForIndex = -1;
    m_player.setVolume(1);
    co_await m_fadePlayer->stop();
    m_fadePlayer->setVolume(0);
}

// Does not touch m_handoffActive; cancel() and clearHandoff() are there for that.
void Crossfade::resetForNewTrack()
{
    m_hooks.clearDurationOverride();
    m_timer.cancel();
    m_startedForIndex = -1;
    m_player.setVolume(1);
    detach([this] { return stopFadePlayer(); }, "stopping the second player");
}

QCoro::Task<void> Crossfade::stopFadePlayer() { co_await m_fadePlayer->stop(); }

void Crossfade::consumePrebufferedFile(const QString &trackId)
{
    // Taken out of the table before the file is deleted, so no later lookup finds a path to a
    // removed file. An unknown id yields an empty path and deletes nothing.
    const QString file = m_prebufferedFiles.take(trackId);
    m_prebufferInFlight.remove(trackId);
    if (!file.isEmpty() && QFileInfo::exists(file))
        QFile::remove(file);
}

} // namespace corvane::audio
