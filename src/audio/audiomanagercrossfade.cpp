// AudioManager: crossfade into the next item on the second player, the handoff back to the main
// player, and the prefetch of the next online tracks' streams.
#include "audio/audiomanager.h"

#include "audio/audiomanagerinternal.h"
#include "platform/clockwait.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cmath>

namespace corvane::audio {

using detail::describe;
using detail::detach;
using detail::isStale;
using library::LibraryTrack;
using platform::MediaPlayer;
using platform::MediaSource;
using platform::ProcessingState;

namespace {

// The limit for finding a link that a crossfade or a handoff is waiting for; the background
// prefetch has its own below.
constexpr qint64 kResolveMs = 35000;
constexpr qint64 kPrefetchResolveMs = 30000;
// Thirty minutes, or 1,800,000 ms, of remaining play time. An item of four minutes is inside this
// window from its first position update.
constexpr qint64 kPrefetchWindowMs = 30LL * 60 * 1000;
constexpr qint64 kFadeReadyMs = 4000;
constexpr qint64 kMainReadyMs = 3000;
// With more than this left to play, a finished ramp does not count as the end of the item and the
// handoff is called off.
constexpr qint64 kEarlyEndMs = 1500;
// The swap is not heard when the main player runs this far ahead of the second one.
constexpr qint64 kLeadMinMs = 8;
constexpr qint64 kLeadMaxMs = 75;
constexpr qint64 kLeadStartMs = 55;
constexpr int kAlignTries = 5;
constexpr qint64 kAlignSettleMs = 28;

// Both tests are needed: a player can be set to playing while it still buffers or after it has
// completed.
bool readyAndPlaying(const MediaPlayer &player) { return player.playing() && player.processingState() == ProcessingState::Ready; }

// The first state of the player that ends the wait: ready and playing (true), or completed (false
// when completedFails); after timeoutMs, whether it is ready and playing then.
QCoro::Task<bool> waitReadyAndPlaying(MediaPlayer &player, qint64 timeoutMs, bool completedFails, QObject *context)
{
    // The signals below report changes, so a state reached before they are connected would go
    // unnoticed until the timeout.
    if (readyAndPlaying(player))
        co_return true;
    QPointer<MediaPlayer> target(&player);
    platform::Completion<bool> done;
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
    // Bounds the wait for a player that never changes state. A last look at the player decides the
    // answer, so the timeout is not a failure in itself.
    platform::TimerHandle timer = platform::Clock::instance().singleShot(timeoutMs, context, [target, done]() mutable {
        done.complete(target && readyAndPlaying(*target));
    });
    const bool result = co_await done.wait();
    timer.cancel();
    // The context outlives this wait, so without disconnecting, each wait would leave two more
    // listeners on the player.
    QObject::disconnect(state);
    QObject::disconnect(playing);
    co_return result;
}

} // namespace

// --- The ramp's arithmetic ---

AudioManager::RampPlan AudioManager::crossfadeRamp(qint64 remainingMs)
{
    // Aims at steps of about 40 ms but allows no more than 50 of them. 1000 ms gives 1039 / 40 =
    // 25 steps of 40 ms; 8000 ms gives 200, cut to 50 steps of 160 ms; zero or less gives one step
    // of 1 ms.
    const qint64 total = qMax<qint64>(1, remainingMs);
    const int steps = int(qBound(qint64(1), (total + 39) / 40, qint64(50)));
    const qint64 interval = qMax<qint64>(1, qint64(std::llround(double(total) / double(steps))));
    return RampPlan{steps, interval};
}

// Works out how far ahead of the second player the next seek should aim, from the gap the last
// seek left (main minus second).
qint64 AudioManager::nextAlignmentLead(qint64 leadMs, qint64 differenceMs, qint64 seekMs)
{
    // Too little lead: add the time the seek took, 20 ms and the shortfall. A lead of 55 with a
    // gap of -30 and a 60 ms seek gives 55 + 60 + 20 + 30 = 165, kept within 55 to 260.
    if (differenceMs < kLeadMinMs)
        return qBound(qint64(55), leadMs + seekMs + 20 - differenceMs, qint64(260));
    // Too much lead: take back half of the excess, at least 8 ms, so that the correction does not
    // swing past the range. At lead 55 a gap of 120 gives 55 - 22 = 33; a gap of 80 gives 55 - 8 =
    // 47.
    if (differenceMs > kLeadMaxMs)
        return qMax<qint64>(20, leadMs - qMax<qint64>(8, (differenceMs - kLeadMaxMs) / 2));
    return leadMs;
}

// Seeks the main player until it runs slightly ahead of the second one and answers the lead
// reached in ms. Both players may vanish during a wait, which gives 0.
QCoro::Task<qint64> AudioManager::alignPlayers(MediaPlayer &main, MediaPlayer &fade, qint64 targetMs, QObject *context)
{
    QPointer<MediaPlayer> mainPlayer(&main);
    QPointer<MediaPlayer> fadePlayer(&fade);
    const auto lead = [&] { return mainPlayer && fadePlayer ? mainPlayer->livePositionMs() - fadePlayer->livePositionMs() : 0; };
    // With no running second player there is nothing to follow, so one seek to the given position
    // is enough.
    if (!fade.playing() || fade.processingState() == ProcessingState::Idle) {
        co_await main.seek(targetMs);
        co_return lead();
    }
    qint64 leadMs = kLeadStartMs;
    for (int attempt = 0; attempt < kAlignTries && mainPlayer && fadePlayer; ++attempt) {
        // The second player keeps sounding while the seek runs, so the time a seek costs is
        // measured and added to the next lead.
        const qint64 before = platform::Clock::instance().nowMs();
        const platform::Status sought = co_await main.seek(fade.livePositionMs() + leadMs);
        const qint64 seekMs = platform::Clock::instance().nowMs() - before;
        // A failed seek ends the tries but not the method; the nudge after the loop is still
        // attempted.
        if (!sought.ok()) {
            qCWarning(lcAudio).noquote() << "final handoff alignment failed:" << sought.error().message;
            break;
        }
        // Positions read straight after a seek are not yet steady, so the gap is measured after a
        // short pause.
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
    // One more seek, with a slightly larger lead, if the main player is still behind or less than
    // 8 ms ahead. Its result is not checked again; the return value reports what was reached.
    if (mainPlayer && fadePlayer && lead() < kLeadMinMs)
        co_await main.seek(fade.livePositionMs() + 45);
    co_return lead();
}

// --- Trigger and priming ---

void AudioManager::maybeStartFadeOut()
{
    // Called repeatedly as playback moves on, so each test must be cheap and leave no trace until
    // a fade really begins.
    if (!m_autoAdvanceEnabled || !m_autoMixEnabled || !m_mediaPreviewPlaylist.isEmpty() || m_mediaPreviewUrl
        || m_explicitSelectionSwitching || m_crossfadeHandoffActive)
        return;
    if (!readyAndPlaying(*m_player) || m_crossfadeTimer.isActive())
        return;
    // Always to the next item in queue order; the last item never crossfades.
    if (m_fadeStartedForIndex == m_playQueue.currentIndex() || m_playQueue.currentIndex() >= effectiveLen() - 1)
        return;
    const std::optional<qint64> duration = m_player->durationMs();
    if (!duration || *duration <= 0)
        return;
    // Positions outside the item are skipped, because the remaining time worked out from them
    // would be meaningless.
    const qint64 position = m_player->positionMs();
    if (position < 0 || position >= *duration || *duration - position > kCrossfadeWindowMs)
        return;
    // Marked before the priming starts: priming takes several waits, and the position updates
    // arriving meanwhile would otherwise start it again.
    m_fadeStartedForIndex = m_playQueue.currentIndex();
    const qint64 durationMs = *duration;
    // Generation and index are captured now so that the coroutine can tell after its waits whether
    // the same item is still playing.
    const int generation = m_loadGeneration;
    const int index = m_playQueue.currentIndex();
    detach([this, durationMs, generation, index] { return startPreparedAutoMix(durationMs, generation, index); }, "the auto-mix");
}

QCoro::Task<void> AudioManager::startPreparedAutoMix(qint64 durationMs, int generation, int index)
{
    QPointer<AudioManager> self(this);
    const bool primed = co_await primeFadePlayerForNextTrack();
    if (!self)
        co_return;
    if (primed) {
        // Priming may have taken seconds, in which the user can have paused, jumped or switched
        // the mode off, so the conditions are tested anew.
        if (m_autoMixEnabled && generation == m_loadGeneration && index == m_playQueue.currentIndex() && m_player->playing()) {
            // Worked out again, so that the ramp fits the time left now and not the time left
            // before priming.
            const qint64 remaining = durationMs - m_player->positionMs();
            if (remaining <= 0) {
                co_await stopFadePlayer();
            } else if (remaining <= kCrossfadeWindowMs) {
                runCrossfadeTimer(remaining, generation, index, durationMs);
            } else {
                co_await stopFadePlayer();
                // More than the window is left, as after a seek back. Clearing the mark lets the
                // fade be primed again when the end comes near.
                m_fadeStartedForIndex = -1;
            }
        } else if (generation == m_loadGeneration) {
            // The item is the same but the fade is no longer wanted. If the generation has
            // changed, the second player is left alone, since newer work may already be using it.
            co_await stopFadePlayer();
        }
        co_return;
    }
    // Priming failed: the current item plays on at full volume.
    m_player->setVolume(1);
    co_await stopFadePlayer();
    if (self && generation == m_loadGeneration && index == m_playQueue.currentIndex() && m_player->playing())
        m_fadeStartedForIndex = -1; // the next position update primes again
}

QCoro::Task<QString> AudioManager::resolveTrackStreamUrl(LibraryTrack track)
{
    const ResolvedAudio resolved = co_await resolveWithin(sourceUrlForRemoteTrack(track), kResolveMs);
    co_return resolved.streamUrl;
}

// Loads the next item into the second player and starts it unheard. Failures are logged and
// answered with false, not thrown, so a broken next item does not disturb the current one.
QCoro::Task<bool> AudioManager::primeFadePlayerForNextTrack()
{
    const int next = m_playQueue.currentIndex() + 1;
    if (next >= effectiveLen())
        co_return false;
    QPointer<AudioManager> self(this);
    std::exception_ptr failure;
    bool ready = false;
    try {
        // Stopped and muted before the load, so that neither the rest of an earlier item nor the
        // start of the new one is heard.
        co_await m_fadePlayer->stop();
        m_fadePlayer->setVolume(0);
        const auto openFile = [this](const QString &file) -> QCoro::Task<void> {
            if (file.isEmpty() || !QFileInfo::exists(file))
                throw AudioError(QStringLiteral("No such file: ") + file);
            const platform::Status opened = co_await m_fadePlayer->load(MediaSource::file(file), 0);
            if (!opened.ok())
                throw AudioError(opened.error().message);
            co_await forceExpectedStartPosition(*m_fadePlayer, 0);
        };
        if (!m_playQueue.tracks().isEmpty()) {
            // A copy, because the queue may be edited while the waits below are under way.
            const LibraryTrack track = m_playQueue.tracks().value(next);
            const QString prebuffered = m_prebufferedFiles.value(track.id());
            if (track.isLocalFile()) {
                // Sources are tried from nearest to farthest: the local file, a prebuffered file
                // on disk, a prefetched link and, failing these, a fresh lookup.
                co_await openFile(track.ref);
            } else if (!prebuffered.isEmpty() && QFileInfo::exists(prebuffered)) {
                co_await openFile(prebuffered);
            } else {
                // Read without removing it: handoffToMainPlayer() needs the same link for the main
                // player a little later.
                QString url = m_prefetchedStreamUrls.value(track.id());
                if (url.isEmpty())
                    url = co_await resolveTrackStreamUrl(track);
                if (!self)
                    co_return false;
                // Stores a freshly found link too, which spares the handoff a second lookup while
                // the ramp is already over.
                m_prefetchedStreamUrls.insert(track.id(), url);
                co_await setRemoteUrl(*m_fadePlayer, url, 0);
                co_await primeRemoteStartBuffer();
            }
        } else {
            co_await openFile(m_playQueue.files().value(next));
        }
        if (!self)
            co_return false;
        m_fadePlayer->play(); // silent at volume 0
        ready = co_await waitForFadePlayerReady();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qCWarning(lcAudio).noquote() << "crossfade prime failed:" << describe(failure);
        co_return false;
    }
    co_return ready;
}

QCoro::Task<bool> AudioManager::waitForFadePlayerReady()
{
    // Here a completed state fails the wait: an item that ends during priming has nothing left to
    // fade into.
    return waitReadyAndPlaying(*m_fadePlayer, kFadeReadyMs, true, this);
}

// --- The ramp ---

void AudioManager::runCrossfadeTimer(qint64 remainingMs, int generation, int index, qint64 durationMs)
{
    // Replaces a ramp that may still be scheduled; two timers would both advance m_ramp.
    m_crossfadeTimer.cancel();
    cancelRemoteStartGuard(true);
    m_ramp = Ramp{generation, index, durationMs, crossfadeRamp(remainingMs), 0};
    // One shot at a time, renewed by crossfadeTick(), so that steps cannot pile up when the event
    // loop is late.
    m_crossfadeTimer = platform::Clock::instance().singleShot(m_ramp.plan.intervalMs, this, [this] { crossfadeTick(); });
}

void AudioManager::crossfadeTick()
{
    const auto handOver = [this] {
        m_crossfadeTimer.cancel();
        // Set before the handoff is launched, because the timer is now idle and
        // maybeStartFadeOut() would otherwise see no fade in progress.
        m_crossfadeHandoffActive = true;
        // Copied so that the handoff keeps the values of this ramp even if m_ramp is filled anew.
        const Ramp ramp = m_ramp;
        detach([this, ramp] { return finishCrossfade(ramp.generation, ramp.index, ramp.durationMs); }, "the crossfade handoff");
    };
    // Tested before the ready check below: a completed player is not ready, and the ramp would
    // wait for it without end.
    if (m_player->processingState() == ProcessingState::Completed) {
        handOver();
        return;
    }
    const auto next = [this] {
        m_crossfadeTimer = platform::Clock::instance().singleShot(m_ramp.plan.intervalMs, this, [this] { crossfadeTick(); });
    };
    // A paused or stalled main player holds the ramp: the step is not counted.
    if (!readyAndPlaying(*m_player)) {
        next();
        return;
    }
    const int k = ++m_ramp.done;
    // The last step hands over without setting volumes. With 25 steps, volumes change at steps 1
    // to 24 and step 25 begins the handoff.
    if (k >= m_ramp.plan.steps) {
        handOver();
        return;
    }
    // A quarter circle keeps the sum of the squared volumes at 1, which avoids a dip in loudness.
    // Halfway, at step 25 of 50, both players are at about 0.71.
    const double angle = double(k) / double(m_ramp.plan.steps) * M_PI / 2;
    m_player->setVolume(qBound(0.0, std::cos(angle), 1.0));
    m_fadePlayer->setVolume(qBound(0.0, std::sin(angle), 1.0));
    next();
}

QCoro::Task<void> AudioManager::finishCrossfade(int generation, int index, qint64 durationMs)
{
    // The user has moved on since the ramp ended; the flag is released and the newer item is left
    // as it is.
    if (generation != m_loadGeneration || index != m_playQueue.currentIndex()) {
        m_crossfadeHandoffActive = false;
        co_return;
    }
    if (m_player->processingState() != ProcessingState::Completed) {
        // Guards against a ramp whose end no longer matches the item, as after a seek back. With
        // 200000 ms of length and a position of 198000, the 2000 ms left exceed 1500 and the fade
        // is undone.
        const qint64 remaining = durationMs - m_player->positionMs();
        if (remaining > kEarlyEndMs) {
            qCWarning(lcAudio).noquote()
                << QStringLiteral("auto-mix aborted before handoff — player was not really at end (remaining=%1ms)").arg(remaining);
            co_await abortCrossfadeAndRestore();
            co_return;
        }
    }
    // Where the main player has to continue; a second player that is not playing gives no usable
    // position, so the item starts at 0.
    const qint64 fadePosition = m_fadePlayer->playing() ? m_fadePlayer->positionMs() : 0;
    co_await completeCrossfadeToExistingQueueIndex(index + 1, fadePosition);
}

QCoro::Task<void> AudioManager::completeCrossfadeToExistingQueueIndex(int index, qint64 fadePositionMs)
{
    QPointer<AudioManager> self(this);
    if (index >= 0 && index < effectiveLen()) {
        // Moved before the handoff, which looks up what to load by the current index.
        m_playQueue.setCurrentIndex(index);
        std::exception_ptr failure;
        QCoro::Task<void> handing = handoffToMainPlayer(fadePositionMs);
        try {
            co_await std::move(handing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (!failure) {
            // Announced after the main player has taken over, not when the index changes, so
            // listeners hear of the item once it plays there. A stale handoff announces nothing
            // here.
            emitIndex();
        } else if (!isStale(failure)) {
            // The ordinary way instead, from where the second player had got to.
            std::exception_ptr loadFailure;
            QCoro::Task<void> loading = loadAndPlay(fadePositionMs);
            try {
                co_await std::move(loading);
            } catch (...) {
                loadFailure = std::current_exception();
            }
            if (!self)
                co_return;
            if (!loadFailure)
                emitIndex();
        }
    }
    // Released after success and after failure; left set, it would block later fades.
    m_crossfadeHandoffActive = false;
}

QCoro::Task<void> AudioManager::waitForMainPlayerReady()
{
    // The answer is not used: after 3 seconds the handoff goes on even if the main player is still
    // not ready.
    co_await waitReadyAndPlaying(*m_player, kMainReadyMs, false, this);
}

// Loads the item the second player is sounding into the main player, lines the two up and swaps
// their volumes. Each wait is followed by a generation check, so that a newer load can take over
// between any two steps. Failures are thrown to the caller, which falls back to loadAndPlay().
QCoro::Task<void> AudioManager::handoffToMainPlayer(qint64 fadePositionMs)
{
    // The handoff counts as a load of its own, so work still pending for the previous item becomes
    // stale.
    const int generation = ++m_loadGeneration;
    QPointer<AudioManager> self(this);
    std::exception_ptr failure;
    try {
        if (m_stopRequested)
            throw StaleAudioLoadException();
        throwIfStaleLoad(generation);
        const qint64 at = qMax<qint64>(0, fadePositionMs);
        clearDurationOverride();
        m_crossfadeTimer.cancel();
        m_fadeStartedForIndex = -1;
        // Silent while it loads; the second player carries the sound until the swap.
        m_player->setVolume(0);
        throwIfStaleLoad(generation);

        const auto openFile = [this, generation, at](const QString &file) -> QCoro::Task<void> {
            if (file.isEmpty() || !QFileInfo::exists(file))
                throw AudioError(QStringLiteral("No such file: ") + file);
            const platform::Status opened = co_await m_player->load(MediaSource::file(file), at);
            // Checked before the load's status: if a newer load has replaced this one, an error
            // here says nothing about the file.
            throwIfStaleLoad(generation);
            if (!opened.ok())
                throw AudioError(opened.error().message);
            co_await forceExpectedStartPosition(*m_player, at);
            throwIfStaleLoad(generation);
        };
        // Stays empty for local files and so decides further down which details and length lookups
        // are started.
        std::optional<LibraryTrack> online;
        QString localFile;
        QString streamUrl;
        if (!m_playQueue.tracks().isEmpty()) {
            const LibraryTrack track = m_playQueue.tracks().value(m_playQueue.currentIndex());
            const QString prebuffered = m_prebufferedFiles.value(track.id());
            if (track.isLocalFile()) {
                localFile = m_playQueue.files().value(m_playQueue.currentIndex());
                clearActiveRemote();
                co_await openFile(localFile);
                publishCurrentItem(buildMinimalMediaItem(localFile));
            } else if (!prebuffered.isEmpty() && QFileInfo::exists(prebuffered)) {
                online = track;
                clearActiveRemote();
                co_await openFile(prebuffered);
                consumePrebufferedFile(track.id());
                publishCurrentItem(buildMinimalMediaItemForTrack(track));
            } else {
                online = track;
                // Removed as it is used, so a later start of the same track does not depend on a
                // link that may have expired.
                streamUrl = m_prefetchedStreamUrls.take(track.id());
                if (streamUrl.isEmpty()) {
                    setResolving(true);
                    std::exception_ptr resolveFailure;
                    try {
                        streamUrl = co_await resolveTrackStreamUrl(track);
                    } catch (...) {
                        resolveFailure = std::current_exception();
                    }
                    // A newer load may have turned the resolving state on for itself; switching it
                    // off from here would hide that.
                    if (self && generation == m_loadGeneration)
                        setResolving(false);
                    if (resolveFailure)
                        std::rethrow_exception(resolveFailure);
                    throwIfStaleLoad(generation);
                }
                throwIfStaleLoad(generation);
                setResolving(true);
                std::exception_ptr setFailure;
                try {
                    co_await setRemoteUrl(*m_player, streamUrl, at);
                    throwIfStaleLoad(generation);
                    co_await primeRemoteStartBuffer();
                    throwIfStaleLoad(generation);
                    // Recorded after the link has loaded and the generation still matches, so a
                    // failed link is not taken for the active stream.
                    rememberActiveRemote(track.id(), streamUrl);
                } catch (...) {
                    setFailure = std::current_exception();
                }
                if (self && generation == m_loadGeneration)
                    setResolving(false);
                if (setFailure)
                    std::rethrow_exception(setFailure);
                // Published once the source is open, so that a failed load does not show an item
                // that is not there.
                publishCurrentItem(buildMinimalMediaItemForTrack(track));
            }
        } else {
            localFile = m_playQueue.files().value(m_playQueue.currentIndex());
            clearActiveRemote();
            co_await openFile(localFile);
            publishCurrentItem(buildMinimalMediaItem(localFile));
        }
        if (m_stopRequested)
            throw StaleAudioLoadException();
        throwIfStaleLoad(generation);
        m_player->play(); // still silent

        if (online) {
            const LibraryTrack track = *online;
            const QString trackId = track.id();
            // The richer details and the length checks run detached; waiting for them would
            // prolong the time both players are needed.
            detach([this, track] { return enhanceCurrentTrackMediaItem(track); }, "the track media item");
            if (!streamUrl.isEmpty())
                maybeApplyDurationClip(QStringLiteral("url:") + trackId);
            detach([this, track] { return applyKnownRealDuration(track); }, "the known length");
            const QString artist = track.artist.value_or(QString()).trimmed();
            const QString title = track.title.value_or(QString()).trimmed();
            detach([this, artist, trackId, title] { return maybeApplySoftDurationClip(artist, trackId, title); }, "the catalogue clip");
        } else {
            detach([this, localFile] { return enhanceCurrentFileMediaItem(localFile); }, "the media item");
            detach([this, localFile] { return clipLocalFileDurationAfterLoad(localFile); }, "the file-header clip");
        }

        co_await waitForMainPlayerReady();
        throwIfStaleLoad(generation);
        // Aligned while the main player is still silent, since the seeks would be heard as jumps.
        co_await alignPlayers(*m_player, *m_fadePlayer, at, this);
        throwIfStaleLoad(generation);
        // The two volumes change with no wait in between, so there is neither a gap nor a stretch
        // with both sounding; the second player is stopped after that.
        m_fadePlayer->setVolume(0);
        m_player->setVolume(1);
        co_await m_fadePlayer->stop();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self)
        co_return;
    // For a stale handoff the volumes are left untouched, because they now belong to the newer
    // load.
    if (isStale(failure)) {
        qCInfo(lcAudio) << "handoff became stale; newer track keeps control.";
        std::rethrow_exception(failure);
    }
    if (generation == m_loadGeneration) {
        // Undoes the muting from the start of the handoff; otherwise a failure would leave the
        // main player silent.
        m_player->setVolume(1);
        co_await m_fadePlayer->stop();
    }
    std::rethrow_exception(failure);
}

// --- Cancelling ---

QCoro::Task<void> AudioManager::abortCrossfadeAndRestore()
{
    m_crossfadeTimer.cancel();
    m_crossfadeHandoffActive = false;
    // Lets the same item fade again when playback comes back to its end.
    m_fadeStartedForIndex = -1;
    m_player->setVolume(1);
    co_await m_fadePlayer->stop();
    m_fadePlayer->setVolume(0);
}

// Brings the fade state back to rest before another item loads. The stop of the second player runs
// detached because this method does not wait.
void AudioManager::resetFadeForNewTrack()
{
    clearDurationOverride();
    m_crossfadeTimer.cancel();
    m_fadeStartedForIndex = -1;
    m_player->setVolume(1);
    detach([this] { return stopFadePlayer(); }, "stopping the second player");
}

QCoro::Task<void> AudioManager::stopFadePlayer() { co_await m_fadePlayer->stop(); }

void AudioManager::maybeApplyDurationClip(const QString &key)
{
    // Writes a debug line and changes no duration.
    qCDebug(lcAudio).noquote() << QStringLiteral("hard duration clip disabled for \"%1\".").arg(key);
}

// --- Prefetch ---

void AudioManager::maybePrefetchNext()
{
    // An index below zero or on the last track leaves no next one, and a queue of plain files has
    // no links to find.
    if (m_playQueue.tracks().isEmpty() || m_playQueue.currentIndex() < 0 || m_playQueue.currentIndex() + 1 >= m_playQueue.tracks().size())
        return;
    const LibraryTrack next = m_playQueue.tracks().at(m_playQueue.currentIndex() + 1);
    // A local file next: nothing to resolve, and the track after it is not looked at either.
    if (next.isLocalFile())
        return;
    const std::optional<qint64> duration = effectiveDurationValue();
    if (!duration)
        return;
    const qint64 position = m_player->positionMs();
    const qint64 remaining = *duration - position;
    if (remaining < 0 || remaining > kPrefetchWindowMs)
        return;
    prefetchRemoteTrack(next, m_playQueue.currentIndex() + 1);
    const int after = m_playQueue.currentIndex() + 2;
    // The track after next is added from the middle of the current one: for an item of 240000 ms,
    // from position 120000. Doubling the position avoids the rounding of a division.
    if (*duration > 0 && position * 2 >= *duration && after < m_playQueue.tracks().size() && !m_playQueue.tracks().at(after).isLocalFile())
        prefetchRemoteTrack(m_playQueue.tracks().at(after), after);
}

void AudioManager::prefetchRemoteTrack(const LibraryTrack &track, int index)
{
    const QString id = track.id();
    // Position updates bring the same track here again and again; a stored link or a running
    // lookup ends the call.
    if (track.isLocalFile() || m_prefetchedStreamUrls.contains(id) || m_prefetchInFlight.contains(id))
        return;
    // Marked before the launch, so that the next position update finds the lookup already running.
    m_prefetchInFlight.insert(id);
    detach([this, track, index] { return runPrefetch(track, index); }, "the prefetch");
}

QCoro::Task<void> AudioManager::runPrefetch(LibraryTrack track, int index)
{
    QPointer<AudioManager> self(this);
    const QString id = track.id();
    std::exception_ptr failure;
    std::optional<ResolvedAudio> resolved;
    QCoro::Task<ResolvedAudio> resolving = m_services.resolve(sourceUrlForRemoteTrack(track));
    try {
        // Running out of time gives an empty optional, which is turned into an error so that both
        // kinds of failure share one path.
        resolved = co_await platform::withTimeout(std::move(resolving), kPrefetchResolveMs, this);
        if (!resolved)
            throw AudioError(QStringLiteral("resolving the link took longer than 30 s"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        qCWarning(lcAudio).noquote() << QStringLiteral("prefetch failed for %1: %2").arg(id, describe(failure));
    } else if (m_playQueue.tracks().value(index).id() == id && index < m_playQueue.tracks().size()) {
        // Kept only while the queue still holds the track where it was.
        m_prefetchedStreamUrls.insert(id, resolved->streamUrl);
        m_services.prime(*resolved);
    }
    // Removed after failure as well, so that a later position update can try again.
    m_prefetchInFlight.remove(id);
}

void AudioManager::consumePrebufferedFile(const QString &trackId)
{
    // Forgets the file before deleting it, so that a later start does not find a name whose file
    // is gone. An unknown track gives an empty name and nothing is deleted.
    const QString file = m_prebufferedFiles.take(trackId);
    m_prebufferInFlight.remove(trackId);
    if (!file.isEmpty() && QFileInfo::exists(file))
        QFile::remove(file);
}

} // namespace corvane::audio
