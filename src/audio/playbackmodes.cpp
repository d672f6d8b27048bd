/*
 * Keeps shuffle, repeat and auto-mix in step between the preferences, the objects that act on them
 * and the published state. At start-up load() sets the stored values straight on the queue and the
 * crossfade, so nothing is written back. Later changes go through the setters, which stop early
 * when the target answers that nothing changed, and otherwise signal and store the new value.
 */
#include "audio/playbackmodes.h"

#include "audio/crossfade.h"
#include "audio/nowplayingfeed.h"
#include "platform/prefsstore.h"

namespace corvane::audio {

PlaybackModes::PlaybackModes(platform::PrefsStore &prefs, PlayQueue &queue, Crossfade &crossfade, NowPlayingFeed &feed)
    : m_prefs(prefs)
    , m_queue(queue)
    , m_crossfade(crossfade)
    , m_feed(feed)
{
}

void PlaybackModes::load()
{
    // Auto-mix is switched on once on every installation that has not had this done yet.
    if (m_prefs.getBool(kAutoMixDefaultOnKey) != std::optional<bool>(true)) {
        // The second key marks this as done: a user who later turns auto-mix off keeps that
        // choice, because the next start finds the mark and leaves the value alone.
        m_prefs.setBool(kAutoMixKey, true);
        m_prefs.setBool(kAutoMixDefaultOnKey, true);
    }
    if (const bool autoMix = m_prefs.getBool(kAutoMixKey).value_or(true); m_crossfade.setEnabled(autoMix))
        emit autoMixChanged(autoMix);
    if (const bool shuffle = m_prefs.getBool(kShuffleKey).value_or(false); m_queue.setShuffleEnabled(shuffle))
        emit shuffleChanged(shuffle);
    // A missing entry and an unknown name both end as Off.
    const AudioRepeatMode mode = repeatModeFromName(m_prefs.getString(kRepeatModeKey).value_or(QStringLiteral("off")));
    if (m_queue.setRepeatMode(mode))
        emit repeatModeChanged(mode);
    // Published even when no setter reported a change, with both modes in one signal.
    m_feed.publishModes(m_queue.repeatMode(), m_queue.shuffleEnabled());
}

void PlaybackModes::setShuffleEnabled(bool enabled)
{
    if (!m_queue.setShuffleEnabled(enabled))
        return;
    emit shuffleChanged(enabled);
    m_feed.publishShuffle(enabled);
    m_prefs.setBool(kShuffleKey, enabled);
}

void PlaybackModes::setRepeatMode(AudioRepeatMode mode)
{
    if (!m_queue.setRepeatMode(mode))
        return;
    emit repeatModeChanged(mode);
    m_feed.publishRepeatMode(mode);
    m_prefs.setString(kRepeatModeKey, repeatModeName(mode));
}

void PlaybackModes::cycleRepeatMode()
{
    // Going through setRepeatMode gets each step signalled, published and stored; the next mode
    // always differs from the present one, so the early return there is not taken.
    switch (m_queue.repeatMode()) {
    case AudioRepeatMode::Off:
        setRepeatMode(AudioRepeatMode::All);
        break;
    case AudioRepeatMode::All:
        setRepeatMode(AudioRepeatMode::One);
        break;
    case AudioRepeatMode::One:
        setRepeatMode(AudioRepeatMode::Off);
        break;
    }
}

void PlaybackModes::setAutoMix(bool enabled)
{
    if (!m_crossfade.setEnabled(enabled))
        return;
    emit autoMixChanged(enabled);
    // Comes after setEnabled, so the crossfade is already switched off when it is told to end.
    if (!enabled)
        m_crossfade.endForSwitchOff();
    m_prefs.setBool(kAutoMixKey, enabled);
}

} // namespace corvane::audio
