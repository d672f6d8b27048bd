/*
 * Provides the folder in which prebuffer files are kept and clears out what lies in it. The purge
 * gets its path from the same function that creates the folder, so both work on one place.
 */
#include "audio/prebuffercache.h"

#include "audio/logging.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvane::audio {

QString prebufferDir(const platform::Paths &paths)
{
    // An unsafe temp root (see Paths::tempRoot) gives no folder at all, never the working directory.
    const platform::Result<QString> root = paths.tempRoot();
    if (!root) {
        qCWarning(lcAudio) << "no prebuffer folder:" << root.error().message;
        return {};
    }
    const QString dir = root.value() + QStringLiteral("/corvane_prebuf");
    platform::Paths::ensureDir(dir, true);
    return dir;
}

void purgePrebufferCache(const platform::Paths &paths)
{
    const QString path = prebufferDir(paths);
    // An empty QDir path stands for the working directory, so the purge must stop before it lists
    // anything.
    if (path.isEmpty())
        return;
    const QDir dir(path);
    // Hidden and system files are listed too, while subfolders and their content stay.
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!QFile::remove(entry.filePath()))
            qCDebug(lcAudio) << "prebuffer file not removed:" << entry.fileName();
    }
}

} // namespace corvane::audio
