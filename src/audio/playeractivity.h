#pragma once

#include "platform/mediaplayer.h"

#include <QObject>

#include <optional>

namespace corvane::audio {

// What the screens follow of the main player, each once per change: playing, its state, its length,
// whether a link is being resolved, and whether playback is active (playing, ready and nothing being
// resolved). A resolution ends by itself once the player plays past 700 ms. AudioManager owns it and
// passes its signals on.
class PlayerActivity : public QObject {
    Q_OBJECT
public:
    // The player outlives this object.
    explicit PlayerActivity(const platform::MediaPlayer &player);

    bool resolving() const { return m_resolving; }
    void setResolving(bool resolving);
    bool playbackActive() const;

signals:
    void resolvingChanged(bool resolving);
    void playingChanged(bool playing);
    void playerStateChanged(bool playing, corvane::platform::ProcessingState state);
    void playbackActiveChanged(bool active);
    // After the published values above: the player's new state, and its new length.
    void processingStateChanged(corvane::platform::ProcessingState state);
    void playerDurationChanged();

private:
    void updatePlaybackActive();

    const platform::MediaPlayer &m_player;
    bool m_resolving = false;
    std::optional<qint64> m_lastDuration;
    platform::ProcessingState m_lastState = platform::ProcessingState::Idle;
    bool m_lastPlaying = false;
    bool m_playbackActive = false;
};

} // namespace corvane::audio
