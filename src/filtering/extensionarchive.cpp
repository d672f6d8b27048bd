#include "filtering/extensionarchive.h"

#include <QBuffer>

#include <algorithm>

#include <quazip.h>
#include <quazipfileinfo.h>
#include <unzip.h>

namespace corvane::filtering {

struct ExtensionArchive::Impl {
    QByteArray bytes;
    QBuffer buffer;
    QuaZip zip;
    QList<Entry> entries;
    QList<unz64_file_pos> positions;

    Impl(const QByteArray &data)
        : bytes(data)
        , buffer(&bytes)
        , zip(&buffer)
    {
    }
};

platform::Result<ExtensionArchive, QString> ExtensionArchive::open(const QByteArray &zipBytes)
{
    auto impl = std::make_shared<Impl>(zipBytes);
    impl->zip.setUtf8Enabled(true);
    if (!impl->zip.open(QuaZip::mdUnzip))
        return QStringLiteral("The package is not a readable ZIP archive.");
    for (bool more = impl->zip.goToFirstFile(); more; more = impl->zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        unz64_file_pos position{};
        if (!impl->zip.getCurrentFileInfo(&info) || unzGetFilePos64(impl->zip.getUnzFile(), &position) != UNZ_OK)
            return QStringLiteral("The package's ZIP directory is damaged.");
        Entry entry;
        entry.name = info.name;
        entry.isDir = info.name.endsWith(QLatin1Char('/'));
        entry.isSymLink = info.isSymbolicLink();
        entry.size = qint64(info.uncompressedSize);
        impl->entries.append(entry);
        impl->positions.append(position);
    }
    if (impl->zip.getZipError() != UNZ_OK)
        return QStringLiteral("The package's ZIP directory is damaged (error %1).").arg(impl->zip.getZipError());
    ExtensionArchive archive;
    archive.m_impl = std::move(impl);
    return archive;
}

const QList<ExtensionArchive::Entry> &ExtensionArchive::entries() const
{
    static const QList<Entry> none;
    return m_impl ? m_impl->entries : none;
}

std::optional<int> ExtensionArchive::indexOf(const QString &name) const
{
    const QList<Entry> &all = entries();
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).name == name)
            return i;
    }
    return std::nullopt;
}

platform::Result<QByteArray, QString> ExtensionArchive::read(int index) const
{
    if (!m_impl || index < 0 || index >= m_impl->entries.size())
        return QStringLiteral("No such archive entry.");
    const Entry &entry = m_impl->entries.at(index);
    if (entry.size > kMaxEntryBytes)
        return QStringLiteral("The archive entry %1 is too large to read.").arg(entry.name);
    // The archive's own reader, by the position noted when the directory was read.
    unzFile handle = m_impl->zip.getUnzFile();
    if (unzGoToFilePos64(handle, &m_impl->positions[index]) != UNZ_OK || unzOpenCurrentFile(handle) != UNZ_OK)
        return QStringLiteral("Cannot read %1 from the archive.").arg(entry.name);
    // Never more than the archive states (plus one byte to notice a lie), so a forged size cannot
    // make a small package fill the memory.
    QByteArray data(entry.size + 1, Qt::Uninitialized);
    qint64 got = 0;
    int read = 0;
    while (got < data.size()
           && (read = unzReadCurrentFile(handle, data.data() + got, unsigned(std::min<qint64>(data.size() - got, 1 << 20)))) > 0)
        got += read;
    // Closing checks the entry's CRC once all of it was read.
    const int closed = unzCloseCurrentFile(handle);
    if (read < 0 || got != entry.size || closed != UNZ_OK)
        return QStringLiteral("The archive entry %1 is damaged.").arg(entry.name);
    data.resize(got);
    return data;
}

} // namespace corvane::filtering
