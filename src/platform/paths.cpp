/*
 * Works out where data, media and temporary files go, either in the platform's standard locations
 * or all under one root, and makes most folders as they are asked for. Ordinary folders come back
 * as a path even when making them failed, with a warning logged; the locked media folder and the
 * temporary root come back as a Result, because a folder that fails the privacy checks must not be
 * used. ensureDir does the making and checking for both kinds, and the sweep and the trace check
 * build on the same paths.
 */
#include "platform/paths.h"

#include "platform/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace corvane::platform {

namespace {
// Not owned. Null means the standard instance is used.
Paths *g_paths = nullptr;

// The User flags stand for the current user's own access, which Qt can report beside the Owner
// ones; without them a 0700 folder could seem open to others in the mask tests below.
constexpr auto kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                            | QFile::WriteUser | QFile::ExeUser;

// The path comes back whether or not the folder could be made, so a caller meets the failure only
// when it uses the folder.
QString made(const QString &dir)
{
    const Status status = Paths::ensureDir(dir);
    if (!status)
        qCWarning(lcPlatform) << status.error().message;
    return dir;
}

// The program's own data and cache: made owner-only, and narrowed to that where an older start
// made it readable by others. Only a folder of this user that is no link is narrowed; anything
// else is used as it stands (its files are written owner-only themselves where they hold secrets).
QString madeOwnerOnly(const QString &dir)
{
    made(dir);
    const QFileInfo info(dir);
    if (!info.isDir() || info.isSymLink())
        return dir;
#ifdef Q_OS_UNIX
    if (info.ownerId() != uint(::getuid()))
        return dir;
#endif
    // For 0755 the group and other bits survive the mask, so the folder is set to 0700; at 0700
    // nothing is left and no change is made.
    if ((info.permissions() & ~kOwnerOnly) != 0 && !QFile::setPermissions(dir, kOwnerOnly))
        qCWarning(lcPlatform) << "could not make a data folder owner-only";
    return dir;
}

// Unlike made(), hands the error back, so no caller gets a path to a folder that failed the
// checks.
Result<QString> madePrivate(const QString &dir)
{
    const Status status = Paths::ensureDir(dir, true);
    if (!status) {
        qCWarning(lcPlatform) << status.error().message;
        return status.error();
    }
    return dir;
}
} // namespace

// An empty root has to stay empty, as it selects the standard locations; QDir would turn it into
// the current directory.
Paths::Paths(const QString &root)
    : m_root(root.isEmpty() ? QString() : QDir::cleanPath(QDir(root).absolutePath()))
{
}

Paths::~Paths()
{
    // Destroying an instance that is not the installed one leaves the installed one in place.
    if (g_paths == this)
        g_paths = nullptr;
}

Paths &Paths::instance()
{
    // g_paths stays null here, so a later setInstance still takes effect.
    if (!g_paths) {
        static Paths standard;
        return standard;
    }
    return *g_paths;
}

void Paths::setInstance(Paths *paths) { g_paths = paths; }

// With root "/r" and "data" this gives "/r/data", and location is ignored. It makes no folder.
QString Paths::standardOrRoot(int location, const QString &underRoot) const
{
    if (!m_root.isEmpty())
        return m_root + QLatin1Char('/') + underRoot;
    return QStandardPaths::writableLocation(QStandardPaths::StandardLocation(location));
}

QString Paths::appDataDir() const
{
    return madeOwnerOnly(standardOrRoot(QStandardPaths::AppDataLocation, QStringLiteral("data")));
}

QString Paths::cacheDir() const
{
    return madeOwnerOnly(standardOrRoot(QStandardPaths::CacheLocation, QStringLiteral("cache")));
}

QString Paths::productDir() const
{
    QString base = standardOrRoot(QStandardPaths::DownloadLocation, QStringLiteral("Downloads"));
    // Reached only without a root, when the platform names no download folder.
    if (base.isEmpty())
        base = standardOrRoot(QStandardPaths::DocumentsLocation, QStringLiteral("Documents"));
    return made(base + QStringLiteral("/Corvane"));
}

QString Paths::imagesDir() const { return made(productDir() + QStringLiteral("/Images")); }
QString Paths::videosDir() const { return made(productDir() + QStringLiteral("/Videos")); }
QString Paths::audioDir() const { return made(productDir() + QStringLiteral("/Audio")); }
QString Paths::documentsDir() const { return made(productDir() + QStringLiteral("/Documents")); }

QString Paths::userDocumentsDir() const
{
    return made(standardOrRoot(QStandardPaths::DocumentsLocation, QStringLiteral("Documents")));
}

// Only names the folder, so that keepsNoTraces can compare against it without creating it.
QString Paths::lockedMediaPath() const
{
    return standardOrRoot(QStandardPaths::DocumentsLocation, QStringLiteral("Documents")) + QStringLiteral("/LockedMedia");
}

Result<QString> Paths::lockedMediaDir() const { return madePrivate(lockedMediaPath()); }

QString Paths::extensionsDir() const
{
    const QString documents = standardOrRoot(QStandardPaths::DocumentsLocation, QStringLiteral("Documents"));
    return made(documents + QStringLiteral("/corvane_extensions"));
}

QString Paths::tempRootPath() const
{
    // Without a root this goes through cacheDir(), which makes the cache folder, though not "tmp"
    // itself.
    return m_root.isEmpty() ? cacheDir() + QStringLiteral("/tmp") : m_root + QStringLiteral("/tmp");
}

Result<QString> Paths::tempRoot() const { return madePrivate(tempRootPath()); }

// Compares canonical paths, so a file reached through a link is judged by where it really lies.
bool Paths::keepsNoTraces(const QString &path) const
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // A file that is gone is judged by its folder.
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty()) {
        const QString parent = info.absoluteDir().canonicalPath();
        // If the folder is gone too, its absolute path is used with links unresolved.
        canonical = (parent.isEmpty() ? info.absolutePath() : parent) + u'/' + info.fileName();
    }
    for (const QString &dir : {lockedMediaPath(), tempRootPath()}) {
        const QString canonicalDir = QFileInfo(dir).canonicalFilePath();
        const QString folder = canonicalDir.isEmpty() ? QDir::cleanPath(dir) : canonicalDir;
        // The added slash keeps a sibling such as "LockedMediaOld" from matching; the folder
        // itself does not match either.
        if (canonical.startsWith(folder + u'/'))
            return true;
    }
    return false;
}

// Returns how many entries went, a folder with all its contents counting as one. An empty keep
// spares nothing.
int Paths::sweepTempRoot(const std::function<bool(const QString &name)> &keep) const
{
    // A root that is not private is left alone: behind a link it could be anyone's folder.
    const Result<QString> root = tempRoot();
    if (!root)
        return 0;
    int swept = 0;
    const QDir dir(root.value());
    // Hidden and System are needed to list dot files and broken links too.
    for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString name = entry.fileName();
        const bool clearCopy = name.startsWith(kLockedViewPrefix) || name.startsWith(kRestorePrefix);
        // Names with either prefix go without keep being asked, so it cannot spare them.
        if (keep && !clearCopy && keep(name))
            continue;
        // isDir() follows links, so a link to a folder is removed as a link and its target's
        // contents stay.
        const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.absoluteFilePath()).removeRecursively()
                                                                 : QFile::remove(entry.absoluteFilePath());
        if (removed)
            ++swept;
        else
            qCWarning(lcPlatform) << "could not remove a left-over temporary file";
    }
    if (swept > 0)
        qCInfo(lcPlatform) << "removed" << swept << "left-over temporary files";
    return swept;
}

Status Paths::ensureDir(const QString &dir, bool privateDir)
{
    if (dir.isEmpty())
        return Error{Error::Code::Invalid, QStringLiteral("No folder given")};
    QFileInfo info(dir);
    // exists() is false for a link whose target is missing; such a link skips the making and is
    // refused by the checks below.
    if (!info.exists() && !info.isSymLink()) {
        QDir parent = info.absoluteDir();
        // Missing parents get default permissions; only the last folder is made owner-only.
        if (!parent.exists() && !QDir().mkpath(parent.absolutePath()))
            return Error{Error::Code::Io, QStringLiteral("Cannot make folder %1").arg(parent.absolutePath())};
        const bool ok = privateDir ? QDir().mkdir(info.absoluteFilePath(), kOwnerOnly)
                                   : QDir().mkdir(info.absoluteFilePath());
        // mkdir also fails when another process made the folder first, which is fine as long as a
        // folder stands there.
        if (!ok && !QFileInfo(dir).isDir())
            return Error{Error::Code::Io, QStringLiteral("Cannot make folder %1").arg(dir)};
        // QFileInfo caches what it read, and would still report the folder as missing.
        info.refresh();
    }
    // Checked after making it too: whatever stands there now is what gets used.
    if (privateDir && info.isSymLink())
        return Error{Error::Code::Denied, QStringLiteral("Private folder is a link: %1").arg(dir)};
    if (!info.isDir())
        return Error{Error::Code::Io, QStringLiteral("Not a folder: %1").arg(dir)};
    if (privateDir) {
#ifdef Q_OS_UNIX
        if (info.ownerId() != uint(::getuid()))
            return Error{Error::Code::Denied, QStringLiteral("Private folder belongs to another user: %1").arg(dir)};
#endif
        // An existing folder is refused here, not narrowed: 0750 leaves the group bits and gives
        // Denied.
        if ((info.permissions() & ~kOwnerOnly) != 0)
            return Error{Error::Code::Denied, QStringLiteral("Private folder is open to other users: %1").arg(dir)};
    }
    return {};
}

} // namespace corvane::platform
