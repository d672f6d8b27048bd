/*
 * Copies a file into a folder under a free name, and lists, finds and places files on disk. A copy
 * starts at the cheapest road allowed and moves to the next when the system answers that a road is
 * unavailable; a real failure ends it. A link claims its final name directly, while the other
 * roads fill a temporary file that is checked, given its mode and only then renamed. Both ways
 * refuse an existing name and go on to the next candidate. No state is shared between calls, but
 * the Linux helpers report through errno, which must be read before another call changes it.
 */
#include "storage/fileops.h"

#include "storage/logging.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <optional>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvane::storage::FileOps {

namespace {

using platform::Error;

// The loops start at -1, so up to 1001 names are tried: the planned one, then 1000 clash names.
constexpr int kMaxClashAttempts = 1000;
// The most one read of the byte copy asks for, which bounds its memory however large the file is.
constexpr qint64 kCopyChunk = 1024 * 1024;

} // namespace

Claim renameNoReplace(const QString &from, const QString &to)
{
#ifdef Q_OS_LINUX
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    // The kernel checks and renames in one step, so two savers cannot both win the same name.
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return Claim::Done;
    // Kept apart from other errors because the caller answers Taken by trying another name, and
    // Failed by giving up.
    if (errno == EEXIST)
        return Claim::Taken;
    if (errno != EINVAL && errno != ENOSYS)
        return Claim::Failed;
    // File systems without the no-replace flag: a hard link also refuses an existing name.
    if (::link(f.constData(), t.constData()) == 0) {
        ::unlink(f.constData());
        return Claim::Done;
    }
    return errno == EEXIST ? Claim::Taken : Claim::Failed;
#else
    // QFile::rename() answers only true or false, so the name is looked up first to tell Taken
    // from Failed.
    if (QFileInfo::exists(to))
        return Claim::Taken;
    return QFile::rename(from, to) ? Claim::Done : Claim::Failed;
#endif
}

namespace {

#ifdef Q_OS_LINUX
// The process's umask, read without changing it (umask() itself sets it, and a file another thread
// makes in between would get no mask at all); none when the kernel does not tell.
std::optional<mode_t> currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // Reads until an empty result, since files under /proc report a size of 0 and cannot be
    // measured beforehand. A blank line still holds its line end and does not stop the loop.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (!line.startsWith("Umask:"))
            continue;
        bool ok = false;
        // The value is octal: "0022" must be read in base 8 to give the mask 022.
        const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
        if (ok && mask <= 0777)
            return mode_t(mask);
        return std::nullopt;
    }
    return std::nullopt;
}
#endif

// Gives a saved file the mode every desktop program leaves to the user: read and write for all,
// less the umask (owner only when the umask cannot be read). Whichever road made the file, the
// same mode.
bool setSavedMode(const QString &path)
{
#ifdef Q_OS_LINUX
    // A mask of 022 gives 0666 & ~022 = 0644, and the stand-by mask 077 gives 0600.
    const mode_t mode = 0666 & ~currentUmask().value_or(077);
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
#else
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
}

QString candidateName(const FileNaming::SplitName &name, qint64 epochMs, int attempt)
{
    // Attempt -1 is the planned name itself; from 0 on, clashName() adds the time and, after 0,
    // the attempt.
    return attempt < 0 ? name.fileName() : FileNaming::clashName(name, epochMs, attempt);
}

#ifdef Q_OS_LINUX
// Errors that say "not here" (another file system, no such feature) rather than "broken".
bool roadUnavailable(int error)
{
    // EACCES counts too, so a folder that refuses the link is tried again with a temporary file,
    // and the error of that step is the one reported.
    return error == EXDEV || error == EPERM || error == EMLINK || error == ENOTSUP || error == EOPNOTSUPP
           || error == EINVAL || error == ENOSYS || error == ENOTTY || error == EACCES;
}

// Unavailable sends the caller to the next road; Failed ends the whole copy.
enum class Linked { Done,
                    Unavailable,
                    Failed };

// The source's blocks under the first free name, claimed with the no-replace rule of link().
Linked linkIntoFolder(const QString &source, const QString &folder, const FileNaming::SplitName &name,
                      qint64 epochMs, QString *target)
{
    const QByteArray from = QFile::encodeName(source);
    for (int attempt = -1; attempt < kMaxClashAttempts; ++attempt) {
        const QString candidate = folder + u'/' + candidateName(name, epochMs, attempt);
        if (::link(from.constData(), QFile::encodeName(candidate).constData()) == 0) {
            // A hard link shares its inode with the source, so the new mode shows on the source's
            // name as well. If the mode cannot be set, the new name is taken back and the source
            // stays.
            if (!setSavedMode(candidate)) {
                ::unlink(QFile::encodeName(candidate).constData());
                return Linked::Failed;
            }
            *target = candidate;
            return Linked::Done;
        }
        if (errno == EEXIST)
            continue;
        return roadUnavailable(errno) ? Linked::Unavailable : Linked::Failed;
    }
    return Linked::Failed;
}

enum class Copied { Done,
                    Unavailable,
                    Failed };

// Shares the whole file in one call. Errors outside roadUnavailable(), such as a full disk, count
// as Failed and stop the copy.
Copied cloneInto(int in, int out) { return ::ioctl(out, FICLONE, in) == 0 ? Copied::Done : roadUnavailable(errno) ? Copied::Unavailable
                                                                                                                  : Copied::Failed; }

Copied kernelCopy(int in, int out, qint64 size)
{
    loff_t inOffset = 0;
    loff_t outOffset = 0;
    while (inOffset < size) {
        // May move fewer bytes than asked, hence the loop. Passing offsets leaves the positions of
        // both descriptors alone, so a byte copy that follows a refusal still starts at 0.
        const ssize_t n = ::copy_file_range(in, &inOffset, out, &outOffset, size_t(size - inOffset), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Refused before a byte moved: the byte copy can still serve.
            if (inOffset == 0 && roadUnavailable(errno))
                return Copied::Unavailable;
            // Once bytes have moved the target holds part of the file, so no other road is tried
            // on it.
            return Copied::Failed;
        }
        if (n == 0)
            break; // the source got shorter; the length check below says so
    }
    // An empty source never enters the loop and is Done at once, as 0 equals 0.
    return inOffset == size ? Copied::Done : Copied::Failed;
}
#endif

} // namespace

platform::Result<QString> copyIntoFolder(const QString &source, const QString &folder,
                                         const FileNaming::SplitName &name, qint64 epochMs, Road firstRoad,
                                         Road *used)
{
    QFile in(source);
    // Opened even when a link will do, so an unreadable source is reported before any name is
    // claimed.
    if (!in.open(QIODevice::ReadOnly))
        return Error{Error::Code::NotFound, QStringLiteral("Cannot read %1: %2").arg(source, in.errorString())};
    Road road = firstRoad;
#ifdef Q_OS_LINUX
    if (road == Road::Link) {
        QString target;
        switch (linkIntoFolder(source, folder, name, epochMs, &target)) {
        case Linked::Done:
            if (used)
                *used = Road::Link;
            return target;
        case Linked::Unavailable:
            road = Road::Clone;
            break;
        case Linked::Failed:
            return Error{Error::Code::Io, QStringLiteral("Cannot name the file in %1").arg(folder)};
        }
    }
#else
    if (road != Road::ByteCopy)
        road = Road::ByteCopy;
#endif
    // Made in the target folder so that the final rename stays on one file system. Every early
    // return below deletes it through its destructor, and its leading dot keeps it out of
    // listFiles() meanwhile.
    QTemporaryFile out(folder + QStringLiteral("/.corvane-save-XXXXXX"));
    if (!out.open())
        return Error{Error::Code::Io, QStringLiteral("Cannot write in %1: %2").arg(folder, out.errorString())};
    // Measured once, before copying. A source that grows or shrinks meanwhile no longer matches
    // and ends as an error.
    const qint64 size = in.size();
#ifdef Q_OS_LINUX
    if (road == Road::Clone) {
        const Copied cloned = cloneInto(in.handle(), out.handle());
        if (cloned == Copied::Failed)
            return Error{Error::Code::Io, QStringLiteral("Cloning %1 failed").arg(source)};
        // A refused clone leaves the temporary file empty, ready for the kernel copy.
        road = cloned == Copied::Done ? Road::Clone : Road::KernelCopy;
    }
    if (road == Road::KernelCopy) {
        const Copied copied = kernelCopy(in.handle(), out.handle(), size);
        if (copied == Copied::Failed)
            return Error{Error::Code::Io, QStringLiteral("Copy of %1 into %2 failed: %3")
                                              .arg(source, folder, QString::fromLocal8Bit(std::strerror(errno)))};
        if (copied == Copied::Unavailable)
            road = Road::ByteCopy;
    }
#endif
    if (road == Road::ByteCopy) {
        QByteArray buffer;
        qint64 copied = 0;
        while (!in.atEnd()) {
            buffer = in.read(kCopyChunk);
            if (buffer.isEmpty() && in.error() != QFileDevice::NoError)
                return Error{Error::Code::Io, QStringLiteral("Reading %1 failed: %2").arg(source, in.errorString())};
            if (out.write(buffer) != buffer.size())
                return Error{Error::Code::Io, QStringLiteral("Writing in %1 failed: %2").arg(folder, out.errorString())};
            copied += buffer.size();
        }
        // The flush has to come before the size check below, which asks the file system and would
        // miss bytes still in the buffer.
        if (!out.flush() || copied != size)
            return Error{Error::Code::Io, QStringLiteral("Copy of %1 is incomplete").arg(source)};
    }
    // Checks the result of a clone and a kernel copy too, not only the byte copy.
    if (QFileInfo(out.fileName()).size() != size)
        return Error{Error::Code::Io, QStringLiteral("Copy of %1 is incomplete").arg(source)};
    out.close();
    // Done before the rename, so the file never appears under its real name with the temporary
    // file's owner-only mode.
    if (!setSavedMode(out.fileName()))
        return Error{Error::Code::Io, QStringLiteral("Cannot set the mode of the copy in %1").arg(folder)};

    for (int attempt = -1; attempt < kMaxClashAttempts; ++attempt) {
        const QString target = folder + u'/' + candidateName(name, epochMs, attempt);
        switch (renameNoReplace(out.fileName(), target)) {
        case Claim::Done:
            // The file now belongs to the caller, so the temporary object must no longer remove
            // it. The road is reported only on success, and it is the one that served, not the one
            // asked for.
            out.setAutoRemove(false);
            if (used)
                *used = road;
            return target;
        case Claim::Taken:
            continue;
        case Claim::Failed:
            return Error{Error::Code::Io, QStringLiteral("Cannot name the copy %1").arg(target)};
        }
    }
    return Error{Error::Code::Io, QStringLiteral("No free name for %1 in %2").arg(name.fileName(), folder)};
}

QList<Entry> listFiles(const QStringList &roots, const QStringList &extra)
{
    QList<Entry> entries;
    QSet<QString> seen;
    const auto add = [&](const QFileInfo &info) {
        // Duplicates are told by absolute path, so overlapping roots or an extra inside a root
        // give one entry. Links are not resolved: a file reached through two paths is listed
        // twice.
        const QString path = info.absoluteFilePath();
        if (!seen.contains(path)) {
            seen.insert(path);
            entries.append(Entry{path, info.lastModified()});
        }
    };
    for (const QString &root : roots) {
        QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            // The iterator lets a link through whatever it points at: only a link to a regular file
            // counts (one to a device or a pipe would hold every reader that opens it).
            if (it.fileInfo().isFile())
                add(it.fileInfo());
        }
    }
    for (const QString &path : extra) {
        const QFileInfo info(path);
        if (info.isFile())
            add(info);
    }
    // Stable, so files with equal times keep the order they were found in, those from roots before
    // extras.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.modified > b.modified; });
    return entries;
}

std::optional<QString> findByName(const QStringList &roots, const QString &fileName)
{
    for (const QString &root : roots) {
        // Each root is finished, its top level first and then its subfolders, before the next is
        // tried. A deep match in the first root therefore wins over a direct one in the second.
        const QFileInfo direct(root + u'/' + fileName);
        if (direct.isFile())
            return direct.absoluteFilePath();
        if (!QFileInfo(root).isDir())
            continue;
        // No name filter: those are wildcards, and a name may hold "[".
        QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileName() == fileName && it.fileInfo().isFile())
                return it.filePath();
        }
    }
    return std::nullopt;
}

bool isInside(const QString &path, const QString &dir)
{
    const QFileInfo info(path);
    const QString canonicalDir = QFileInfo(dir).canonicalFilePath();
    // A file that is gone is judged by its folder.
    QString canonical = info.canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, so the folder is resolved and
    // the name put back. If the folder is gone too, the answer is false.
    if (canonical.isEmpty()) {
        const QString parent = info.absoluteDir().canonicalPath();
        if (parent.isEmpty())
            return false;
        canonical = parent + u'/' + info.fileName();
    }
    // The added slash keeps "/data/ab" out of "/data/a", and means a folder is not inside itself.
    // The empty test matters: for a missing dir the prefix would be just "/", which every absolute
    // path starts with.
    return !canonicalDir.isEmpty() && canonical.startsWith(canonicalDir + u'/');
}

} // namespace corvane::storage::FileOps
