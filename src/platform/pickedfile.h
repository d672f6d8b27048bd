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
        Unreadable, // a folder, a pipe or a device, or one the system would not open or read: error says why (for the log)
        Stopped,    // its owner stopped it: what was read is freed
    };
    Outcome outcome = Outcome::Stopped;
    QByteArray bytes;
    QString error;
};

// Reads the file at path whole, up to maxBytes, on the calling thread. Only a regular file (or a link
// to one) is read: a folder, a pipe, a socket or a device is Unreadable at once, its error saying so.
// A file whose size passes the limit is refused at once, and one that grows while it is read the
// moment it gives one byte more. stopped is looked at between pieces of a megabyte.
PickedFileRead readPickedFile(const QString &path, qint64 maxBytes, const std::atomic_bool &stopped);

// readPickedFile on the thread pool, never on the caller's thread. Cancelling stop (the owner's)
// hands back Stopped at once; the worker sees it at its next piece, ends and frees what it read.
QCoro::Task<PickedFileRead> readPickedFileOffThread(QString path, qint64 maxBytes, CancelToken stop);

} // namespace corvane::platform
