#pragma once

#include "audio/audioartworkservice.h"
#include "audio/audiometadataservice.h"
#include "audio/playqueue.h"
#include "audio/librarytrack.h"
#include "platform/mediaplayer.h"

#include <QMetaObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QObject;

namespace corvane::audio {

// The length the audio engine publishes for the current item: the player's, or a shorter override
// from the file's header, the source's own report or the music catalogue (for a padded upload), with
// the watcher that ends the item at the override as if the player had completed there. AudioManager
// owns it and hands it out as durationClip().
class DurationClip {
public:
    struct Sources {
        std::function<QCoro::Task<AudioMetadata>(const QString &path)> readTags;
        std::function<QCoro::Task<std::optional<TrackDurationLookup>>(const QString &artist, const QString &title)>
            fetchTrackDurationScored;
        std::function<std::optional<qint64>(const QString &sourceUrl)> cachedDurationFor;
        std::function<QCoro::Task<std::optional<qint64>>(const QString &videoId)> durationForYouTubeId;
    };
    struct Hooks {
        std::function<int()> loadGeneration;
        // The id of the published current item, when there is one.
        std::function<std::optional<QString>()> currentItemId;
        // The effective duration changed (-1: none).
        std::function<void(qint64 durationMs)> durationChanged;
        // The clip was reached: the item ends there.
        std::function<void()> ended;
    };

    // Waits and the watcher run with context; the player and the queue outlive this object.
    DurationClip(platform::MediaPlayer &player, const PlayQueue &queue, Sources sources, Hooks hooks, QObject *context);
    ~DurationClip();

    std::optional<qint64> effectiveDurationValue() const;
    std::optional<qint64> durationOverride() const { return m_durationOverride; }
    void setDurationOverride(qint64 durationMs);
    void clearDurationOverride();
    void emitEffectiveDuration();
    qint64 clampSeekTarget(qint64 positionMs) const;
    std::optional<qint64> playerDurationMs() const;
    void armSoftClipWatcher(const QString &itemId, qint64 clipMs, int generation);
    void cancelSoftClip();
    QCoro::Task<void> clipLocalFileDurationAfterLoad(QString file);
    QCoro::Task<void> applyKnownRealDuration(std::optional<LibraryTrack> track);
    QCoro::Task<void> maybeApplyAuthoritativeSourceDurationClip(qint64 durationMs, QString trackId);
    QCoro::Task<void> maybeApplySoftDurationClip(QString artist, QString trackId, QString title);

private:
    void handleClipPosition(const QString &itemId, qint64 clipMs, int generation, qint64 positionMs);
    // The override from a catalogue match, when the match is good enough and the source padded.
    std::optional<qint64> catalogueClip(const TrackDurationLookup &found, qint64 sourceMs, const QString &title) const;

    platform::MediaPlayer &m_player;
    const PlayQueue &m_queue;
    Sources m_sources;
    Hooks m_hooks;
    QObject *m_context;
    std::optional<qint64> m_durationOverride;
    QMetaObject::Connection m_softClip;
    QMetaObject::Connection m_softClipRewind;
    bool m_softClipFired = false;
};

} // namespace corvane::audio
