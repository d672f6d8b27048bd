#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace corvane::audio {

// The user's side of the audio engine's current session: a stop or pause they asked for, a choice
// of theirs being loaded, whether the queue walks on by itself, and the media-preview target a
// notification returns to. AudioManager holds it; its owners read and set it.
struct PlaybackSession {
    bool stopRequested = false;
    bool userPaused = false;
    // A choice of the user's (a new queue, a jump) is being loaded: no completion, no crossfade.
    bool explicitSelectionSwitching = false;
    bool autoAdvanceEnabled = true;
    QStringList mediaPreviewPlaylist;
    std::optional<QString> mediaPreviewUrl;

    void setMediaPreviewPlaylist(const QStringList &files)
    {
        mediaPreviewPlaylist = files;
        mediaPreviewUrl.reset();
    }
    void setMediaPreviewUrl(const QString &url)
    {
        mediaPreviewPlaylist.clear();
        mediaPreviewUrl = url;
    }
    void clearMediaPreviewTarget()
    {
        mediaPreviewPlaylist.clear();
        mediaPreviewUrl.reset();
    }
};

} // namespace corvane::audio
