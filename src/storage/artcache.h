#pragma once

#include <QByteArray>
#include <QString>

namespace corvane::platform {
class Paths;
class WipeMark;
} // namespace corvane::platform

namespace corvane::storage {

// The covers kept on disk, all under the program's cache folder in folders only the user can
// read: the covers of played local files by their path (audio_art_by_path), the music catalogues'
// covers and remembered misses (audio_art) and covers fetched from a track's own picture link
// (remote_audio_art). The audio engine and the artwork service keep their files here; the storage
// service's delete road and "Delete all data" forget them here. A file that keeps no traces
// (Paths::keepsNoTraces) never gets a cover file.
class ArtCache {
public:
    enum class Folder { ByPath,
                        Catalogue,
                        Remote };

    // The folder, made owner-only; empty when it cannot be made or is not private (a link,
    // another user's): then nothing is cached.
    static QString dir(const platform::Paths &paths, Folder folder);
    // The cover file of a local file (named by the SHA-1 of its path); empty for a file that keeps
    // no traces or when the folder is unusable.
    static QString fileForPath(const platform::Paths &paths, const QString &path);
    // Writes bytes (empty: a miss marker) readable by the user alone, replacing the file whole.
    // started is the mark the job took when it began: after a wipe since, nothing is written
    // (answered as a failure), so no cover asked for before "Delete all data" lands after it.
    static bool write(const platform::WipeMark &started, const QString &file, const QByteArray &bytes,
                      QString *error = nullptr);
    // Removes the cover of a local file.
    static void forget(const platform::Paths &paths, const QString &path);
    // Removes every cover ("Delete all data").
    static void forgetAll(const platform::Paths &paths);
    // Moves what an older version kept in the user's documents folder into the cache folder: the
    // covers move, the empty miss markers go, and so do the old folders. A start after that finds
    // nothing to move. Answers how many covers moved.
    static int moveFromDocuments(const platform::Paths &paths);
};

} // namespace corvane::storage
