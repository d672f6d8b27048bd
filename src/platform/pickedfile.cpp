#include "platform/pickedfile.h"

#include "platform/offthreadread.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::platform {

namespace {

constexpr qint64 kPiece = 1024 * 1024;

// Why a file was not read, for the log: the screens that read picked files show their own words.
PickedFileRead unreadable(const QString &error) { return {.outcome = PickedFileRead::Outcome::Unreadable, .bytes = {}, .error = error}; }

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

} // namespace

PickedFileRead readPickedFile(const QString &path, qint64 maxBytes, const std::atomic_bool &stopped)
{
    const QByteArray native = QFile::encodeName(path);
    // Without blocking, so that a pipe with no writer does not hold the open.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return unreadable(systemError(errno));
    const auto close = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return unreadable(systemError(errno));
    if (S_ISDIR(info.st_mode))
        return unreadable(QStringLiteral("the path is a folder"));
    // A pipe, a socket or a device gives what its other end or its driver does, nothing when no
    // writer has come yet: read as empty, it would import nothing over what is kept.
    if (!S_ISREG(info.st_mode))
        return unreadable(QStringLiteral("the path is not a regular file (a pipe, a socket or a device)"));
    if (info.st_size > maxBytes)
        return {.outcome = PickedFileRead::Outcome::TooLarge, .bytes = {}, .error = {}};
    PickedFileRead read{.outcome = PickedFileRead::Outcome::Read, .bytes = {}, .error = {}};
    // The size is only a first guess: the file may grow while it is read.
    read.bytes.reserve(qsizetype(std::min<qint64>(info.st_size, maxBytes) + 1));
    for (;;) {
        if (stopped.load())
            return {};
        const qsizetype held = read.bytes.size();
        const qint64 want = std::min<qint64>(kPiece, maxBytes + 1 - held);
        read.bytes.resize(held + qsizetype(want));
        const ssize_t got = ::read(fd, read.bytes.data() + held, size_t(want));
        read.bytes.resize(held + std::max<qsizetype>(got, 0));
        if (got > 0) {
            if (read.bytes.size() > maxBytes)
                return {.outcome = PickedFileRead::Outcome::TooLarge, .bytes = {}, .error = {}};
            continue;
        }
        if (got == 0)
            break;
        if (errno == EINTR)
            continue;
        return unreadable(systemError(errno));
    }
    read.bytes.squeeze();
    return read;
}

QCoro::Task<PickedFileRead> readPickedFileOffThread(QString path, qint64 maxBytes, CancelToken stop)
{
    // The worker cannot look at the token (it is the caller's thread's): it watches a flag the
    // token sets.
    const auto stopped = std::make_shared<std::atomic_bool>(false);
    const std::unique_ptr<QObject> context = std::make_unique<QObject>();
    stop.onCancelled(context.get(), [stopped](const QString &) { stopped->store(true); });
    auto reading = readOffThread(stop, [path = std::move(path), maxBytes, stopped] { return readPickedFile(path, maxBytes, *stopped); });
    std::optional<PickedFileRead> read = co_await std::move(reading);
    if (!read)
        co_return PickedFileRead{};
    co_return std::move(*read);
}

} // namespace corvane::platform
