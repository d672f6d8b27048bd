#pragma once

#include "audio/nowplayingart.h"
#include "audio/playqueue.h"
#include "platform/mediaplayer.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace corvane::audio {

enum class PlaybackControl { Rewind,
                             Play,
                             Pause,
                             FastForward,
                             Previous,
                             Next };

// The published playback state, rebuilt from the main player on each of its events.
struct PlaybackState {
    QList<PlaybackControl> controls;
    platform::ProcessingState processingState = platform::ProcessingState::Idle;
    bool playing = false;
    qint64 positionMs = 0;
    qint64 bufferedPositionMs = 0;
    double speed = 1.0;
    int queueIndex = 0;
    AudioRepeatMode repeatMode = AudioRepeatMode::Off;
    bool shuffleAll = false;
};

// What the audio engine publishes about what plays: the playback state with its controls, the queue
// as media records and the current record, whose full form (tags, art) replaces the minimal one once
// it is read, unless another item became current meanwhile. AudioManager owns it and passes its
// signals on; the owners that change the queue or what plays publish through it.
class NowPlayingFeed : public QObject {
    Q_OBJECT
public:
    // The player, the queue and the art outlive this object; currentDuration gives the length a full
    // record carries.
    NowPlayingFeed(const platform::MediaPlayer &player, const PlayQueue &queue, NowPlayingArt &art,
                   std::function<std::optional<qint64>()> currentDuration);

    const PlaybackState &playbackState() const { return m_playbackState; }
    const QList<MediaItem> &queue() const { return m_queue; }
    const std::optional<MediaItem> &currentItem() const { return m_currentItem; }
    // Whether an item's art URI is only the app's logo standing in for art it lacks.
    bool isAppLogoArt(const QUrl &uri) const { return m_art.isAppLogoArt(uri); }
    // The art bytes found for the current file (none beside an online track).
    std::optional<QByteArray> currentArtBytes() const;

    // The state rebuilt from the player and the queue.
    void publishPlaybackState();
    // One field of the state changed (the rest stays as last published).
    void publishShuffle(bool enabled);
    void publishRepeatMode(AudioRepeatMode mode);
    void publishQueueIndex(int index);
    void publishModes(AudioRepeatMode mode, bool shuffleAll);
    // The state after a stop: rebuilt, then shown as idle and not playing.
    void publishStopped();

    // The queue's records made again from the queue.
    void publishQueue();
    // The records after an edit of the queue.
    void publishEdit(PlayQueue::Edit edit);
    void publishCurrentItem(const MediaItem &item);
    // The minimal record of the queue's current entry.
    void publishCurrentEntry();
    void showFile(const QString &file) { publishCurrentItem(NowPlayingArt::minimalItem(file)); }
    void showTrack(const LibraryTrack &track) { publishCurrentItem(NowPlayingArt::minimalItemForTrack(track)); }
    // The full record of a file or a track, published while it is still the current one.
    QCoro::Task<void> enhanceFile(QString file);
    QCoro::Task<void> enhanceTrack(LibraryTrack track);

signals:
    void playbackStateChanged();
    void queueChanged();
    void currentItemChanged();

private:
    const platform::MediaPlayer &m_player;
    const PlayQueue &m_playQueue;
    NowPlayingArt &m_art;
    std::function<std::optional<qint64>()> m_currentDuration;
    PlaybackState m_playbackState;
    QList<MediaItem> m_queue;
    std::optional<MediaItem> m_currentItem;
};

} // namespace corvane::audio
