/*
 * Moves package work off the calling thread: each function starts a QtConcurrent task and awaits
 * its future, so the caller's coroutine is suspended while the thread stays free. Failures come
 * back as the error side of the Result.
 */
#include "filtering/packagereview.h"

#include "filtering/userscriptservice.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace corvane::filtering {

QCoro::Task<platform::Result<ExtensionPermissionPreview, ExtensionInstallError>> inspectPackageOffThread(QByteArray bytes,
                                                                                                         std::optional<QString> name,
                                                                                                         std::optional<QString> unnamed)
{
    // The arguments are moved into the task, which then owns all it reads and needs nothing from
    // the suspended coroutine.
    QFuture<platform::Result<ExtensionPermissionPreview, ExtensionInstallError>> reading =
        QtConcurrent::run([bytes = std::move(bytes), name = std::move(name), unnamed = std::move(unnamed)] {
            return UserScriptService::inspectCrxBytes(bytes, name, unnamed);
        });
    const platform::Result<ExtensionPermissionPreview, ExtensionInstallError> preview = co_await reading;
    co_return preview;
}

QCoro::Task<platform::Result<QByteArray, ExtensionInstallError>> readPackageFileOffThread(QString path, qint64 maxBytes)
{
    using Read = platform::Result<QByteArray, ExtensionInstallError>;
    // The file is opened, read and closed inside the task, so the QFile never crosses threads.
    QFuture<Read> reading = QtConcurrent::run([path = std::move(path), maxBytes]() -> Read {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return ExtensionInstallError::failed(QStringLiteral("ext_err_file_read"), {{QStringLiteral("name"), QFileInfo(path).fileName()}},
                                                 file.errorString());
        // With a limit of 10, a file of 25 bytes gives 11 and one of 10 gives 10.
        return file.read(maxBytes + 1);
    });
    const Read read = co_await reading;
    co_return read;
}

} // namespace corvane::filtering
