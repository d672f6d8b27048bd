#pragma once

#include "downloads/downloaditem.h"

#include <QList>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::media {

// The browser page's own download records, kept under "activeDownloads" as a JSON array.
namespace PageDownloadRecords {

inline constexpr QLatin1StringView kKey{"activeDownloads"};

// Writes the list; false (and a log line) when it could not be written.
bool save(platform::PrefsStore &prefs, const QList<downloads::DownloadItem> &items);
// Reads the list. A record still active belongs to a run that has ended, so it comes back failed;
// unreadable records are dropped, not the whole list.
QList<downloads::DownloadItem> load(const platform::PrefsStore &prefs);

} // namespace PageDownloadRecords

} // namespace corvane::media
