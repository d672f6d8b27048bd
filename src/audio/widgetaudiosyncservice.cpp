#include "audio/widgetaudiosyncservice.h"

namespace corvane::audio {

void WidgetAudioSyncService::syncManually(const QString &artworkUrl) { Q_UNUSED(artworkUrl) }

} // namespace corvane::audio
