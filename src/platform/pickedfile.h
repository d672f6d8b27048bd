#pragma once

#include "platform/canceltoken.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <atomic>

namespace corvane::platform {

// A file the user chose, as readPickedFile left it.
struct PickedFileRead {
    enum class Outcome {
        Read,       // bytes holds the whole file (empty for an empty one)
        TooLarge,   // past the limit, by its size or by what it gave while read: bytes is empty
        Unreadable, // a folder, or one the system would not open or read: error says why
        Stopped,    // its owner stopped it: what was read is freed
    };
    Outcome outcome = Outcome::Stopped;
    QByteArray bytes;
    QString error;
};

// Reads the file at path whole, up to maxBytes, on the calling thread. Whatever the path names is
// read the same way: a regular file is refused at once when its size passes the limit, and a file
// that grows, a pipe or a device (a link to one) is read a piece at a time and refused the moment
// it gives one byte more. The file is opened without blocking and waited on in short polls, so a
// pipe whose writer never writes nor closes ends within a tenth of a second of stopped being set.
PickedFileRead readPickedFile(const QString &path, qint64 maxBytes, const std::atomic_bool &stopped);

// readPickedFile on the thread pool, never on the caller's thread. Cancelling stop (the owner's)
// hands back Stopped at once; the worker sees it within a tenth of a second, ends and frees what
// it read.
QCoro::Task<PickedFileRead> readPickedFileOffThread(QString path, qint64 maxBytes, CancelToken stop);

} // namespace corvane::platform
