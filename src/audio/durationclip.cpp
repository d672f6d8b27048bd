/*
 * Gives the current item a shorter length when the player reports more than the item really has,
 * and ends playback there. Three asynchronous paths supply that length: a local file's header, a
 * length known for the track, and a scored catalogue lookup. Each one ends in
 * setDurationOverride() and a watcher on the player's position, which calls the ended hook at the
 * clip. They note the load generation at their start and drop their result when another load has
 * begun, so clearDurationOverride() has to run between items.
 */
#include "audio/durationclip.h"

#include "audio/audiomanagerinternal.h"
#include "audio/filetitles.h"
#include "audio/remotestart.h"
#include "platform/clockwait.h"

namespace corvane::audio {

using detail::detach;
using detail::seconds;

DurationClip::DurationClip(platform::MediaPlayer &player, const PlayQueue &queue, Sources sources, Hooks hooks, QObject *context)
    : m_player(player)
    , m_queue(queue)
    , m_sources(std::move(sources))
    , m_hooks(std::move(hooks))
    , m_context(context)
{
}

// The position callbacks capture this but are tied to m_context, so they are disconnected before
// the object goes.
DurationClip::~DurationClip() { cancelSoftClip(); }

// Zero and negative lengths count as unknown, so callers that get a value can compare it without
// checking again.
std::optional<qint64> DurationClip::playerDurationMs() const
{
    const std::optional<qint64> duration = m_player.durationMs();
    if (duration && *duration > 0)
        return duration;
    return std::nullopt;
}

// The smaller of override and player length wins: 180000 against 240000 gives 180000, and an
// override of 240000 on a player reporting 200000 gives 200000. While the player knows nothing
// yet, the override stands alone.
std::optional<qint64> DurationClip::effectiveDurationValue() const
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

// An override can only shrink until it is cleared: after 200000 and then 180000, a later 190000 is
// ignored. Several sources can therefore report in any order and the shortest one stays. Zero or
// less removes the override, and the hook is told in each case.
void DurationClip::setDurationOverride(qint64 durationMs)
{
    if (durationMs <= 0)
        m_durationOverride.reset();
    else if (!m_durationOverride || durationMs < *m_durationOverride)
        m_durationOverride = durationMs;
    emitEffectiveDuration();
}

void DurationClip::clearDurationOverride()
{
    m_durationOverride.reset();
    cancelSoftClip();
    m_softClipFired = false;
    // Reports -1, the value for an unknown length, and not the player's own, which can still
    // belong to the previous item.
    m_hooks.durationChanged(-1);
}

void DurationClip::emitEffectiveDuration() { m_hooks.durationChanged(effectiveDurationValue().value_or(-1)); }

// An unknown length sets no upper limit, so the target then passes through unless it is negative.
qint64 DurationClip::clampSeekTarget(qint64 positionMs) const
{
    if (positionMs < 0)
        return 0;
    if (const std::optional<qint64> duration = effectiveDurationValue(); duration && *duration > 0 && positionMs > *duration)
        return *duration;
    return positionMs;
}

// Can be called at any time, as disconnecting an empty connection does nothing.
void DurationClip::cancelSoftClip()
{
    QObject::disconnect(m_softClip);
    QObject::disconnect(m_softClipRewind);
    m_softClip = {};
    m_softClipRewind = {};
}

// There is one watcher at a time: a new clip replaces the old one, and the fired flag starts
// afresh so that the new clip can end the item.
void DurationClip::armSoftClipWatcher(const QString &itemId, qint64 clipMs, int generation)
{
    cancelSoftClip();
    m_softClipFired = false;
    m_softClip = QObject::connect(&m_player, &platform::MediaPlayer::positionChanged, m_context,
                                  [this, itemId, clipMs, generation](qint64 positionMs) {
                                      handleClipPosition(itemId, clipMs, generation, positionMs);
                                  });
}

void DurationClip::handleClipPosition(const QString &itemId, qint64 clipMs, int generation, qint64 positionMs)
{
    // The watcher belongs to one load of one item; once either has changed, it removes itself
    // before it could end the wrong item.
    if (m_hooks.loadGeneration() != generation || !m_queue.currentMatchesId(itemId)) {
        cancelSoftClip();
        return;
    }
    // Fires up to 200 ms early, as positions arrive in intervals: a clip of 180000 ends from
    // 179800 on. The flag keeps the following positions from ending the item again.
    if (m_softClipFired || positionMs < clipMs - 200)
        return;
    m_softClipFired = true;
    if (m_queue.repeatMode() == AudioRepeatMode::One) {
        // Every pass ends at the clip: the first position back near the start re-arms the watcher.
        QObject::disconnect(m_softClipRewind);
        // Connected before ended() so that a jump back to the start made in there is noticed. The
        // flag is released below clip - 1000, for a clip of 180000 below 179000, well apart from
        // the firing point at 179800, so a small step back does not end the item twice.
        m_softClipRewind = QObject::connect(&m_player, &platform::MediaPlayer::positionChanged, m_context, [this, clipMs](qint64 p) {
            if (p < clipMs - 1000) {
                m_softClipFired = false;
                QObject::disconnect(m_softClipRewind);
            }
        });
        m_hooks.ended();
    } else {
        // Cancelled before ended(): if that hook armed a watcher for the next item, cancelling
        // afterwards would take the new one away.
        cancelSoftClip();
        m_hooks.ended();
    }
}

// Needs both the header's length and the player's, and the player may report its own only some
// time after the load. It asks 12 times, 200 ms apart, and gives up after about 2.2 s.
QCoro::Task<void> DurationClip::clipLocalFileDurationAfterLoad(QString file)
{
    const int generation = m_hooks.loadGeneration();
    const AudioMetadata tags = co_await m_sources.readTags(file);
    if (!tags.durationMs || m_hooks.loadGeneration() != generation)
        co_return;
    for (int poll = 1;; ++poll) {
        if (m_hooks.loadGeneration() != generation)
            co_return;
        if (const std::optional<qint64> d = playerDurationMs(); d && *d > 5000)
            break;
        if (poll == 12)
            co_return;
        co_await platform::afterMs(200, m_context);
    }
    // The loop is left this way only with a length above 5000, and nothing is awaited in between,
    // so the value is present.
    const qint64 engineMs = *playerDurationMs();
    const qint64 headerMs = *tags.durationMs;
    // Clipped only when the player reports at least 1.2 times the length the file's header gives.
    if (engineMs * 10 < headerMs * 12 || headerMs < 5000)
        co_return;
    qCInfo(lcAudio).noquote() << QStringLiteral("applying file-header duration clip — engine=%1s header=%2s (file=%3)")
                                     .arg(seconds(engineMs), seconds(headerMs), FileTitles::displayFileName(file));
    setDurationOverride(headerMs);
    // The watcher compares this id with the queue's current item. Without one, the shorter length
    // is shown but nothing ends playback there.
    std::optional<QString> id = m_hooks.currentItemId();
    if (!id)
        id = m_queue.currentLoadedId();
    if (id)
        armSoftClipWatcher(*id, headerMs, generation);
}

// Asks the sources from cheap to costly and stops at the first that answers; only a Youtube track
// without a cached length needs an awaited lookup. A cached value of 5000 or less still counts as
// the answer, so nothing is clipped then.
QCoro::Task<void> DurationClip::applyKnownRealDuration(std::optional<LibraryTrack> track)
{
    if (!track)
        co_return;
    const int generation = m_hooks.loadGeneration();
    std::optional<qint64> known;
    if (track->durationMs && *track->durationMs > 5000) {
        known = track->durationMs;
    } else if (const std::optional<qint64> cached = m_sources.cachedDurationFor(RemoteStart::sourceUrlForRemoteTrack(*track))) {
        known = cached;
    } else if (track->kind == LibraryTrackKind::Youtube) {
        known = co_await m_sources.durationForYouTubeId(track->ref);
        // The lookup may have taken long enough for another item to be loaded, whose length this
        // is not.
        if (m_hooks.loadGeneration() != generation || !m_queue.currentMatchesId(track->id()))
            co_return;
    }
    if (known && *known > 5000) {
        const qint64 durationMs = *known;
        const QString id = track->id();
        detach([this, durationMs, id] { return maybeApplyAuthoritativeSourceDurationClip(durationMs, id); }, "the source clip");
    }
}

// Applies the length before the player has reported its own, so the right length shows at once,
// then watches for up to 16 polls, about 3.75 s, whether the player turns out to be much shorter.
QCoro::Task<void> DurationClip::maybeApplyAuthoritativeSourceDurationClip(qint64 durationMs, QString trackId)
{
    if (durationMs <= 5000 || !m_queue.currentMatchesId(trackId))
        co_return;
    const int generation = m_hooks.loadGeneration();
    qCInfo(lcAudio).noquote() << QStringLiteral("applying source-reported duration clip (eager) — source=%1s (track=%2).")
                                     .arg(seconds(durationMs), trackId);
    setDurationOverride(durationMs);
    const QString watchId = m_hooks.currentItemId().value_or(trackId);
    armSoftClipWatcher(watchId, durationMs, generation);
    for (int poll = 1;; ++poll) {
        if (m_hooks.loadGeneration() != generation || !m_queue.currentMatchesId(trackId))
            co_return;
        if (const std::optional<qint64> d = playerDurationMs(); d && *d > 5000)
            break;
        if (poll == 16)
            co_return;
        co_await platform::afterMs(250, m_context);
    }
    const qint64 engineMs = *playerDurationMs();
    // The player agrees closely enough (at least 0.8 of the source's length).
    if (engineMs * 5 >= durationMs * 4)
        co_return;
    qCInfo(lcAudio).noquote()
        << QStringLiteral("source-duration probe — engine reports shorter (%1s) than source (%2s); refining override.")
               .arg(seconds(engineMs), seconds(durationMs));
    setDurationOverride(engineMs);
    // The watcher has to move too: the old clip point lies behind the real end, and playback would
    // never reach it.
    armSoftClipWatcher(watchId, engineMs, generation);
}

// The last resort, based on a search by artist and title, so it is stricter than the other paths:
// it needs a title and a player length of at least 90000 ms. An empty artist is allowed.
QCoro::Task<void> DurationClip::maybeApplySoftDurationClip(QString artist, QString trackId, QString title)
{
    const int generation = m_hooks.loadGeneration();
    artist = artist.trimmed();
    title = title.trimmed();
    if (title.isEmpty())
        co_return;
    for (int poll = 1;; ++poll) {
        if (m_hooks.loadGeneration() != generation || !m_queue.currentMatchesId(trackId))
            co_return;
        if (const std::optional<qint64> d = playerDurationMs(); d && *d > 5000)
            break;
        if (poll == 12)
            co_return;
        co_await platform::afterMs(250, m_context);
    }
    const qint64 sourceMs = *playerDurationMs();
    if (sourceMs < 90000)
        co_return;
    std::optional<TrackDurationLookup> found;
    QString lookupError;
    try {
        found = co_await m_sources.fetchTrackDurationScored(artist, title);
    } catch (const std::exception &e) {
        lookupError = QString::fromUtf8(e.what());
    }
    if (!lookupError.isNull()) {
        qCWarning(lcAudio).noquote() << "soft-clip catalogue lookup failed:" << lookupError;
        co_return;
    }
    // Checked again because the lookup is awaited; the result may concern an item that is no
    // longer current.
    if (m_hooks.loadGeneration() != generation || !m_queue.currentMatchesId(trackId) || !found)
        co_return;
    const std::optional<qint64> clip = catalogueClip(*found, sourceMs, title);
    if (!clip)
        co_return;
    const qint64 canonicalMs = *clip;
    setDurationOverride(canonicalMs);
    armSoftClipWatcher(trackId, canonicalMs, generation);
}

// Decides whether a search result is convincing enough to cut the item; an empty answer means no
// clip. The catalogue length must be at least 30000 ms and shorter than the player's.
std::optional<qint64> DurationClip::catalogueClip(const TrackDurationLookup &found, qint64 sourceMs, const QString &title) const
{
    if (found.score < 100) {
        qCInfo(lcAudio).noquote()
            << QStringLiteral("soft-clip skipped for \"%1\" — catalogue match score %2 below threshold (100).").arg(title).arg(found.score);
        return std::nullopt;
    }
    const qint64 canonicalMs = found.durationMs;
    if (canonicalMs < 30000 || canonicalMs >= sourceMs)
        return std::nullopt;
    // A stronger match may cut with less padding as evidence. A catalogue length of 180000 against
    // 300000 is a ratio of 0.6: a score of 120 has the cutoff 0.55 and is skipped, a score of 150
    // has 0.65 and is clipped.
    const double cutoff = found.score < 140 ? 0.55 : 0.65;
    const double ratio = double(canonicalMs) / double(sourceMs);
    if (ratio > cutoff) {
        qCInfo(lcAudio).noquote()
            << QStringLiteral("soft-clip skipped for \"%1\" — padding ratio %2% above cutoff %3% (canonical=%4s source=%5s score=%6).")
                   .arg(title)
                   .arg(qRound(ratio * 100))
                   .arg(qRound(cutoff * 100))
                   .arg(seconds(canonicalMs), seconds(sourceMs))
                   .arg(found.score);
        return std::nullopt;
    }
    qCInfo(lcAudio).noquote() << QStringLiteral("applying soft duration clip for \"%1\" — canonical=%2s source=%3s score=%4 via %5.")
                                     .arg(title, seconds(canonicalMs), seconds(sourceMs))
                                     .arg(found.score)
                                     .arg(found.catalogue);
    return canonicalMs;
}

} // namespace corvane::audio
