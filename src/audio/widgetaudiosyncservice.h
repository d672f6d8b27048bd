#pragma once

#include <QString>

namespace corvane::audio {

// The home-screen widgets' copy of what plays. This desktop has no home-screen widgets, so a sync
// writes nothing; the player screen calls it where the widgets would follow.
class WidgetAudioSyncService {
public:
    static void syncManually(const QString &artworkUrl = {});
};

} // namespace corvane::audio
