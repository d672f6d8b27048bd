#pragma once

#include "audio/playqueue.h"

#include <QLatin1StringView>
#include <QObject>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::audio {

class Crossfade;
class NowPlayingFeed;

// The modes of the audio engine that the preferences keep: shuffle and repeat on the play queue, and
// auto-mix on the crossfade, switched on once on every installation. It reads them at start-up,
// publishes their share of the playback state and stores every change. AudioManager owns it, hands it
// out as modes() and passes its signals on.
class PlaybackModes : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1StringView kAutoMixKey{"audio_auto_mix_enabled"};
    static constexpr QLatin1StringView kShuffleKey{"audio_shuffle_enabled"};
    static constexpr QLatin1StringView kRepeatModeKey{"audio_repeat_mode"};
    static constexpr QLatin1StringView kAutoMixDefaultOnKey{"audio_auto_mix_default_on_v3"};

    // The preferences, the queue, the crossfade and the feed outlive this object.
    PlaybackModes(platform::PrefsStore &prefs, PlayQueue &queue, Crossfade &crossfade, NowPlayingFeed &feed);

    // The stored modes set (auto-mix switched on first where that was never done).
    void load();
    void setShuffleEnabled(bool enabled);
    void setRepeatMode(AudioRepeatMode mode);
    // Off, all, one, off.
    void cycleRepeatMode();
    // Switching it off ends a crossfade under way.
    void setAutoMix(bool enabled);

signals:
    void autoMixChanged(bool enabled);
    void shuffleChanged(bool enabled);
    void repeatModeChanged(corvane::audio::AudioRepeatMode mode);

private:
    platform::PrefsStore &m_prefs;
    PlayQueue &m_queue;
    Crossfade &m_crossfade;
    NowPlayingFeed &m_feed;
};

} // namespace corvane::audio
