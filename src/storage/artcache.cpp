/*
 * Keeps cover files in three folders under the cache directory and removes them again. Writers get
 * a file name from fileForPath or build one on dir, then pass it to write with their wipe mark; an
 * empty name means no caching and makes write fail. Removal builds the same names without creating
 * folders. All state is on disk, so the calls share nothing in memory.
 */
#include "storage/artcache.h"

#include "platform/datawipe.h"
#include "platform/paths.h"
#include "storage/logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace corvane::storage {

namespace {

constexpr auto kOwnerFile = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;

QString folderName(ArtCache::Folder folder)
{
    switch (folder) {
    case ArtCache::Folder::ByPath:
        return QStringLiteral("audio_art_by_path");
    case ArtCache::Folder::Catalogue:
        return QStringLiteral("audio_art");
    case ArtCache::Folder::Remote:
        return QStringLiteral("remote_audio_art");
    }
    // Reached only by a value outside the enum.
    return {};
}

// forgetAll and moveFromDocuments walk this list: a folder missing here would survive a wipe.
constexpr ArtCache::Folder kFolders[] = {ArtCache::Folder::ByPath, ArtCache::Folder::Catalogue, ArtCache::Folder::Remote};

// Gives 40 hex digits for a path of any length, with no separators in them. The text is hashed as
// it stands, so two spellings of one path give two names.
QString sha1Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace

QString ArtCache::dir(const platform::Paths &paths, Folder folder)
{
    const QString dir = paths.cacheDir() + u'/' + folderName(folder);
    if (const platform::Status made = platform::Paths::ensureDir(dir, true); !made) {
        qCWarning(lcStorage).noquote() << "no cover cache:" << made.error().message;
        return {};
    }
    return dir;
}

QString ArtCache::fileForPath(const platform::Paths &paths, const QString &path)
{
    // Asked before dir, so such a file does not even cause the folder to be made.
    if (paths.keepsNoTraces(path))
        return {};
    const QString folder = dir(paths, Folder::ByPath);
    if (folder.isEmpty())
        return {};
    return folder + u'/' + sha1Hex(path) + QStringLiteral(".jpg");
}

bool ArtCache::write(const platform::WipeMark &started, const QString &file, const QByteArray &bytes, QString *error)
{
    if (started.wiped()) {
        if (error)
            *error = QStringLiteral("all data was deleted since the cover was asked for");
        return false;
    }
    if (file.isEmpty()) {
        if (error)
            *error = QStringLiteral("no cover cache");
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves an earlier cover as it was.
    QSaveFile out(file);
    // Empty bytes pass as well: write answers 0, which equals the size, and the commit leaves an
    // empty file as the marker.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        if (error)
            *error = out.errorString();
        out.cancelWriting();
        return false;
    }
    // Inside an owner-only folder anyway; the file says so too.
    QFile::setPermissions(file, kOwnerFile);
    return true;
}

void ArtCache::forget(const platform::Paths &paths, const QString &path)
{
    const QString folder = paths.cacheDir() + u'/' + folderName(Folder::ByPath);
    // The engine names a file by the path it was given; the delete road by its absolute path.
    for (const QString &name : {path, QFileInfo(path).absoluteFilePath()})
        QFile::remove(folder + u'/' + sha1Hex(name) + QStringLiteral(".jpg"));
}

void ArtCache::forgetAll(const platform::Paths &paths)
{
    for (Folder folder : kFolders) {
        // A folder that does not exist is no failure, and one that cannot be removed does not stop
        // the others.
        QDir dir(paths.cacheDir() + u'/' + folderName(folder));
        if (dir.exists() && !dir.removeRecursively())
            qCWarning(lcStorage) << "could not remove the cover cache" << folderName(folder);
    }
}

int ArtCache::moveFromDocuments(const platform::Paths &paths)
{
    int moved = 0;
    for (Folder folder : kFolders) {
        const QString old = paths.userDocumentsDir() + u'/' + folderName(folder);
        const QFileInfo oldInfo(old);
        // A link there is not followed: only the folder an older version made is taken in.
        if (!oldInfo.isDir() || oldInfo.isSymLink())
            continue;
        const QString target = dir(paths, folder);
        // Without a target the old folder stays untouched, so a later call can still move its
        // covers.
        if (target.isEmpty())
            continue;
        QDir oldDir(old);
        // Hidden and System bring in dot files and broken links too; whatever is left behind would
        // keep the folder from being removed below.
        for (const QFileInfo &entry : oldDir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            const QString name = entry.fileName();
            // Removing a link deletes the link itself, not the file it points to.
            if (entry.isSymLink() || !entry.isFile() || entry.size() == 0) {
                oldDir.remove(name);
                continue;
            }
            const QString to = target + u'/' + name;
            // A cover the cache already has wins; the old copy just goes.
            if (!QFileInfo::exists(to) && QFile::rename(entry.absoluteFilePath(), to)) {
                QFile::setPermissions(to, kOwnerFile);
                ++moved;
            } else {
                oldDir.remove(name);
            }
        }
        // rmdir takes only an empty folder: a subfolder, which the loop does not list, keeps it in
        // place and leads to the warning.
        if (!QDir().rmdir(old))
            qCWarning(lcStorage) << "the old cover folder" << folderName(folder) << "could not be removed";
    }
    if (moved > 0)
        qCInfo(lcStorage) << "moved" << moved << "covers into the cache folder";
    return moved;
}

} // namespace corvane::storage
