#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::testsupport {

// A named pipe at path that the test holds open at both ends, so that a reader of it neither blocks
// opening it nor ever reaches its end: it holds bytes and nothing more until the test closes the
// answered descriptor (-1 when the pipe could not be made).
inline int heldPipe(const QString &path, const QByteArray &bytes)
{
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        return -1;
    const int own = ::open(QFile::encodeName(path).constData(), O_RDWR);
    if (own >= 0 && ::write(own, bytes.constData(), size_t(bytes.size())) != ssize_t(bytes.size())) {
        ::close(own);
        return -1;
    }
    return own;
}

// How many of this process's open descriptors are the file at path: the test's own and those of a
// reader still holding it.
inline int openHolders(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir open(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : open.entryList(QDir::Files | QDir::System))
        count += QFileInfo(open.filePath(fd)).symLinkTarget() == target ? 1 : 0;
    return count;
}

} // namespace corvane::testsupport
