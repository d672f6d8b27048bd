#pragma once

#include "downloads/services.h"

#include <QStringList>

namespace corvane::storage {
class StorageService;
}

namespace corvane::downloads {

// The file saver the product runs on: the storage service, which copies a finished download into
// the product folder of its sniffed type.
class StorageFileSaver : public IFileSaver {
public:
    explicit StorageFileSaver(storage::StorageService &storage);

    bool isReady() const override;
    QCoro::Task<void> initialize() override;
    QCoro::Task<std::optional<QString>> saveFile(QString sourcePath, QString wantedName, bool isAudio) override;

private:
    storage::StorageService &m_storage;
};

} // namespace corvane::downloads
