#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace corvane::filtering {

// A ZIP archive held in memory (an extension package after its CRX header): its entries in archive
// order and each entry's bytes when they are asked for. Copies share the archive; it is used on one
// thread at a time (the installer opens its own copy on its worker).
class ExtensionArchive {
public:
    struct Entry {
        QString name; // as stored
        bool isDir = false;
        bool isSymLink = false;
        qint64 size = 0; // uncompressed, as the archive states it
    };

    // No entry is read beyond this many bytes: a package that claims more is refused.
    static constexpr qint64 kMaxEntryBytes = 256 * 1024 * 1024;

    static platform::Result<ExtensionArchive, QString> open(const QByteArray &zipBytes);

    const QList<Entry> &entries() const;
    int count() const { return int(entries().size()); }
    // The archive's own lookup: the first entry stored under exactly this name.
    std::optional<int> indexOf(const QString &name) const;
    // The uncompressed bytes of entry index.
    platform::Result<QByteArray, QString> read(int index) const;

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace corvane::filtering
