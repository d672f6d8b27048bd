#pragma once

#include "platform/result.h"
#include "storage/filenaming.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// File work of the storage service that may take long (copies, scans). Plain functions without
// shared state, so the service runs them on the thread pool.
namespace corvane::storage::FileOps {

enum class Claim { Done,
                   Taken,
                   Failed };

// Gives `from` the name `to` in one step that never replaces an existing `to`.
Claim renameNoReplace(const QString &from, const QString &to);

// How copyIntoFolder made the new file, cheapest first. Each road is tried only when the ones
// before it cannot serve (another file system, a file system without the feature).
enum class Road {
    Link,       // a second name for the source's blocks (same file system)
    Clone,      // a copy-on-write clone of the blocks (FICLONE)
    KernelCopy, // copy_file_range: the kernel copies, nothing passes through our memory
    ByteCopy,   // read and write, the last resort
};

// Copies source into folder under the planned name, or the first free clash name, leaving source
// where it is. On one file system no bytes are copied: the new name shares the source's blocks (a
// hard link, then a clone), so a caller that deletes source afterwards loses nothing. A copy is
// written to a hidden temporary file in folder first, so no half-written file ever carries a real
// name. The saved file takes the mode the user's umask leaves (0666 less the mask), whichever road
// made it.
// firstRoad skips the cheaper roads (a file system that refuses them); used tells which one served.
// Answers the final path.
platform::Result<QString> copyIntoFolder(const QString &source, const QString &folder,
                                         const FileNaming::SplitName &name, qint64 epochMs,
                                         Road firstRoad = Road::Link, Road *used = nullptr);

struct Entry {
    QString path;
    QDateTime modified;
};

// The visible regular files under roots (recursively) and the existing files among extra, each
// once, newest modification first.
QList<Entry> listFiles(const QStringList &roots, const QStringList &extra);

// The file called fileName directly in one of roots (tried in order), else the first file of that
// name met deeper down.
std::optional<QString> findByName(const QStringList &roots, const QString &fileName);

// Whether path lies inside dir (after resolving "." and ".." and links).
bool isInside(const QString &path, const QString &dir);

} // namespace corvane::storage::FileOps
