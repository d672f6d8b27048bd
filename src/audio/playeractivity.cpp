/*
 * Filters the main player's signals down to real changes: each handler compares the new value with
 * the last one it passed on, returns if they match, and stores it before emitting. Playing,
 * processing state and resolving together decide whether playback is active, so a change to any of
 * them ends in updatePlaybackActive, which signals only when the combined answer flips.
 */
#include "audio/playeractivity.h"

namespace corvane::audio {

using platform::MediaPlayer;
using platform::ProcessingState;

PlayerActivity::PlayerActivity(const MediaPlayer &player)
    : m_player(player)
{
    connect(&player, &MediaPlayer::positionChanged, this, [this](qint64 positionMs) {
        // The test is strict: a position of 700 keeps the resolution open, 701 while playing ends
        // it.
        if (m_resolving && m_player.playing() && positionMs > 700)
            setResolving(false);
    });
    connect(&player, &MediaPlayer::durationChanged, this, [this](qint64 durationMs) {
        // Zero and negative lengths both mean unknown. A first report of 0 therefore emits
        // nothing, while a fall from 200000 to 0 is one change.
        const std::optional<qint64> duration = durationMs > 0 ? std::optional<qint64>(durationMs) : std::nullopt;
        if (duration == m_lastDuration)
            return;
        m_lastDuration = duration;
        emit playerDurationChanged();
    });
    connect(&player, &MediaPlayer::processingStateChanged, this, [this](ProcessingState state) {
        if (state == m_lastState)
            return;
        m_lastState = state;
        emit playerStateChanged(m_player.playing(), state);
        updatePlaybackActive();
        // Sent last, so its listeners find the playback-active value already brought up to date.
        emit processingStateChanged(state);
    });
    connect(&player, &MediaPlayer::playingChanged, this, [this](bool playing) {
        if (playing == m_lastPlaying)
            return;
        m_lastPlaying = playing;
        emit playingChanged(playing);
        emit playerStateChanged(playing, m_player.processingState());
        updatePlaybackActive();
    });
}

void PlayerActivity::setResolving(bool resolving)
{
    if (resolving == m_resolving)
        return;
    m_resolving = resolving;
    emit resolvingChanged(resolving);
    updatePlaybackActive();
}

bool PlayerActivity::playbackActive() const
{
    return m_player.playing() && m_player.processingState() == ProcessingState::Ready && !m_resolving;
}

void PlayerActivity::updatePlaybackActive()
{
    // playbackActive() works from the player's present state, while m_playbackActive is what was
    // last announced. If a playing track leaves Ready, the first call emits false and further
    // calls stay silent until it turns true again.
    const bool active = playbackActive();
    if (active == m_playbackActive)
        return;
    m_playbackActive = active;
    emit playbackActiveChanged(active);
}

} // namespace corvane::audio
