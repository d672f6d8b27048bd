#include "filtering/packagereview.h"

#include "filtering/userscriptservice.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace corvane::filtering {

QCoro::Task<platform::Result<ExtensionPermissionPreview, QString>> inspectPackageOffThread(QByteArray bytes,
                                                                                           std::optional<QString> name)
{
    QFuture<platform::Result<ExtensionPermissionPreview, QString>> reading =
        QtConcurrent::run([bytes = std::move(bytes), name = std::move(name)] { return UserScriptService::inspectCrxBytes(bytes, name); });
    const platform::Result<ExtensionPermissionPreview, QString> preview = co_await reading;
    co_return preview;
}

QCoro::Task<platform::Result<QByteArray, QString>> readPackageFileOffThread(QString path, qint64 maxBytes)
{
    QFuture<platform::Result<QByteArray, QString>> reading = QtConcurrent::run([path = std::move(path), maxBytes]() -> platform::Result<QByteArray, QString> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return file.errorString();
        return file.read(maxBytes + 1);
    });
    const platform::Result<QByteArray, QString> read = co_await reading;
    co_return read;
}

} // namespace corvane::filtering
