#pragma once

#include "audio/librarytrack.h"

#include <QColor>
#include <QString>
#include <QStringList>

namespace corvane::audio {
struct MediaItem;
}

// The rules every track list of the audio library shares: how a tile knows it is the item the
// engine plays, the title a file shows before its tags are read, the sort orders, the page layout
// and the playlist cover. Pure functions, so that the views and their tests agree on them.
namespace corvane::library::LibraryTiles {

// The absolute form of a path (an absolute one unchanged, a relative one against the current
// folder); empty stays empty.
QString normAudioPath(const QString &path);
// Both non-empty once normalised and equal, case-sensitive.
bool sameAudioPath(const QString &a, const QString &b);
// One extra of an item as text; empty when it has none.
QString safeMediaExtra(const audio::MediaItem &item, const QString &key);
bool matchesTrackMediaItem(const audio::MediaItem &item, const QString &file);
bool matchesTrackMediaItem(const audio::MediaItem &item, const audio::LibraryTrack &track);

// The file's name (the part after the last separator) without an audio extension.
QString fallbackTitle(const QString &path);
// The file's name as shown: the part after the last separator, extension kept.
QString displayName(const QString &path);

enum class AudioSource { Home,
                         Phone,
                         All };
enum class SortOption { Recent,
                        Name,
                        Size };

// Newest modification first, file name A to Z ignoring case, or largest first. Each file's details
// are read once; a file that cannot be read sorts last; equal keys keep their order.
QStringList applySort(const QStringList &files, SortOption option);
// App files then device files without a second copy of the same file (by normAudioPath).
QStringList mergeWithoutRepeats(const QStringList &appFiles, const QStringList &deviceFiles, bool dropEmpty);
QStringList visibleTracks(const QStringList &appFiles, const QStringList &deviceFiles, AudioSource source,
                          SortOption option);

bool isLargeScreen(double width, double height);
bool useSplitLibraryLayout(double width, double height);
double libraryContentMaxWidth(double width);

// Shelf heights of the home feed for a text scale (fonts scale linearly here).
double recentShelfHeight(double textScale, bool anyArtist);
double recommendationShelfHeight(double textScale);

// The playlist cover: a hue from the id alone (stable across runs) and the name's initial.
int playlistHue(const QString &playlistId);
QString playlistInitial(const QString &name);

} // namespace corvane::library::LibraryTiles
