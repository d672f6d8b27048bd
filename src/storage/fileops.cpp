#include "storage/fileops.h"

#include "storage/logging.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace corvane::storage::FileOps {

namespace {

using platform::Error;

constexpr int kMaxClashAttempts = 1000;
constexpr qint64 kCopyChunk = 1024 * 1024;

} // namespace

Claim renameNoReplace(const QString &from, const QString &to)
{
#ifdef Q_OS_LINUX
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return Claim::Done;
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
    if (QFileInfo::exists(to))
        return Claim::Taken;
    return QFile::rename(from, to) ? Claim::Done : Claim::Failed;
#endif
}

platform::Result<QString> copyIntoFolder(const QString &source, const QString &folder,
                                         const FileNaming::SplitName &name, qint64 epochMs)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return Error{Error::Code::NotFound, QStringLiteral("Cannot read %1: %2").arg(source, in.errorString())};
    QTemporaryFile out(folder + QStringLiteral("/.corvane-save-XXXXXX"));
    if (!out.open())
        return Error{Error::Code::Io, QStringLiteral("Cannot write in %1: %2").arg(folder, out.errorString())};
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
    if (!out.flush() || copied != in.size())
        return Error{Error::Code::Io, QStringLiteral("Copy of %1 is incomplete").arg(source)};
    out.close();

    for (int attempt = -1; attempt < kMaxClashAttempts; ++attempt) {
        const QString fileName = attempt < 0 ? name.fileName() : FileNaming::clashName(name, epochMs, attempt);
        const QString target = folder + u'/' + fileName;
        switch (renameNoReplace(out.fileName(), target)) {
        case Claim::Done:
            out.setAutoRemove(false);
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
            add(it.fileInfo());
        }
    }
    for (const QString &path : extra) {
        const QFileInfo info(path);
        if (info.isFile())
            add(info);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.modified > b.modified; });
    return entries;
}

std::optional<QString> findByName(const QStringList &roots, const QString &fileName)
{
    for (const QString &root : roots) {
        const QFileInfo direct(root + u'/' + fileName);
        if (direct.isFile())
            return direct.absoluteFilePath();
        if (!QFileInfo(root).isDir())
            continue;
        // No name filter: those are wildcards, and a name may hold "[".
        QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileName() == fileName)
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
    if (canonical.isEmpty()) {
        const QString parent = info.absoluteDir().canonicalPath();
        if (parent.isEmpty())
            return false;
        canonical = parent + u'/' + info.fileName();
    }
    return !canonicalDir.isEmpty() && canonical.startsWith(canonicalDir + u'/');
}

} // namespace corvane::storage::FileOps
