#pragma once

#include "audio/librarytrack.h"

#include <QString>

#include <functional>

namespace corvane::audio {

// What the owners inside the audio engine (the online start, the crossfade) ask of the engine that
// holds them: the state of the current load, and the follow-ups of a start, which the engine runs
// without waiting and publishes. AudioManager fills it in.
struct PlaybackHooks {
    // The current load: its generation, a new one (answered), and the user's stop and pause.
    std::function<int()> loadGeneration;
    std::function<int()> beginLoad;
    std::function<bool()> stopRequested;
    std::function<bool()> userPaused;
    std::function<void(bool resolving)> setResolving;
    std::function<void()> clearDurationOverride;
    // The minimal record of what now plays, shown as the current item.
    std::function<void(const QString &file)> showFile;
    std::function<void(const LibraryTrack &track)> showTrack;
    // The follow-ups: the full record, the known length, the file-header clip, the catalogue clip and
    // the clip to the length the source reported.
    std::function<void(const QString &file)> enhanceFile;
    std::function<void(const LibraryTrack &track)> enhanceTrack;
    std::function<void(const LibraryTrack &track)> applyKnownLength;
    std::function<void(const QString &file)> clipToFileHeader;
    std::function<void(const LibraryTrack &track)> clipToCatalogue;
    std::function<void(qint64 durationMs, const QString &trackId)> clipToSourceLength;
    // The current index changed hands (a finished crossfade).
    std::function<void()> indexChanged;
    // The download fallback gave up on the current item.
    std::function<void()> startFailed;
};

} // namespace corvane::audio
