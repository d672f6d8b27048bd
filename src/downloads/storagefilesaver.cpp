/*
 * Forwards to the storage service and flattens its result into an optional path, so a failure's
 * message survives only in the log.
 */
#include "downloads/storagefilesaver.h"

#include "downloads/logging.h"

#include "storage/storageservice.h"

namespace corvane::downloads {

// Only a reference is kept, so the service must outlive this object and its unfinished tasks.
StorageFileSaver::StorageFileSaver(storage::StorageService &storage)
    : m_storage(storage)
{
}

bool StorageFileSaver::isReady() const
{
    return m_storage.isReady();
}

QCoro::Task<void> StorageFileSaver::initialize()
{
    co_await m_storage.initialize();
}

QCoro::Task<std::optional<QString>> StorageFileSaver::saveFile(QString sourcePath, QString wantedName, bool isAudio)
{
    const platform::Result<QString> saved = co_await m_storage.saveFile(sourcePath, wantedName, isAudio);
    if (!saved.ok()) {
        qCWarning(lcDownloads) << "the storage service did not save" << wantedName << ":" << saved.error().message;
        co_return std::nullopt;
    }
    co_return QString(saved.value());
}

} // namespace corvane::downloads
