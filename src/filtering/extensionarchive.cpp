#include "filtering/extensionarchive.h"

#include <QBuffer>
#include <QSet>

#include <algorithm>
#include <optional>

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

namespace {

quint64 le(const QByteArray &bytes, qint64 at, int width)
{
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(qsizetype(at + i)));
    return value;
}

// Where an entry's bytes lie in the archive: its local header up to the end of its compressed data.
struct Extent {
    quint64 start = 0;
    quint64 end = 0;
};

// The extent of the entry whose directory record is at record, read from the record and the local
// header it points to; none when either is not where the directory says.
std::optional<Extent> extentOf(const QByteArray &bytes, quint64 record)
{
    const quint64 size = quint64(bytes.size());
    if (record + 46 > size || le(bytes, qint64(record), 4) != 0x02014b50)
        return std::nullopt;
    quint64 compressed = le(bytes, qint64(record) + 20, 4);
    quint64 uncompressed = le(bytes, qint64(record) + 24, 4);
    quint64 local = le(bytes, qint64(record) + 42, 4);
    const quint64 nameLength = le(bytes, qint64(record) + 28, 2);
    const quint64 extraLength = le(bytes, qint64(record) + 30, 2);
    if (record + 46 + nameLength + extraLength > size)
        return std::nullopt;
    // ZIP64: the fields written as all ones are in the extra field, in this order.
    for (quint64 at = record + 46 + nameLength, end = at + extraLength; at + 4 <= end;) {
        const quint64 id = le(bytes, qint64(at), 2);
        const quint64 length = le(bytes, qint64(at) + 2, 2);
        if (at + 4 + length > end)
            return std::nullopt;
        if (id == 0x0001) {
            quint64 field = at + 4;
            for (quint64 *value : {&uncompressed, &compressed, &local}) {
                if (*value != 0xFFFFFFFFu)
                    continue;
                if (field + 8 > at + 4 + length)
                    return std::nullopt;
                *value = le(bytes, qint64(field), 8);
                field += 8;
            }
        }
        at += 4 + length;
    }
    if (local + 30 > size || le(bytes, qint64(local), 4) != 0x04034b50)
        return std::nullopt;
    const quint64 data = local + 30 + le(bytes, qint64(local) + 26, 2) + le(bytes, qint64(local) + 28, 2);
    if (compressed > size || data + compressed > size)
        return std::nullopt;
    return Extent{local, data + compressed};
}

} // namespace

bool ExtensionArchive::staysInside(const QString &name)
{
    const QString path = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/')))
        return false;
    const QStringList segments = path.split(QLatin1Char('/'));
    const QString &first = segments.first();
    if (first.size() == 2 && first.at(1) == QLatin1Char(':') && first.at(0).isLetter())
        return false;
    return !segments.contains(QStringLiteral(".."));
}

namespace {

// Each file once: two names that unpack to one file ("a/b", "./a/b", "a\\b", "A/B" where letter
// case is not kept) would let the review read one and the folder keep the other. The second name.
std::optional<QString> fileNamedTwice(const QList<ExtensionArchive::Entry> &entries)
{
    QSet<QString> unpacked;
    for (const ExtensionArchive::Entry &entry : entries) {
        if (entry.isDir)
            continue;
        const QString path = QString(entry.name).replace(QLatin1Char('\\'), QLatin1Char('/'));
        QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        segments.removeAll(QStringLiteral("."));
        const QString key = segments.join(QLatin1Char('/')).toCaseFolded();
        if (unpacked.contains(key))
            return entry.name;
        unpacked.insert(key);
    }
    return std::nullopt;
}

} // namespace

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
        if (impl->entries.size() >= kMaxEntries)
            return QStringLiteral("The package holds more than %1 files.").arg(kMaxEntries);
        Entry entry;
        entry.name = info.name;
        entry.isDir = info.name.endsWith(QLatin1Char('/'));
        entry.isSymLink = info.isSymbolicLink();
        entry.size = qint64(info.uncompressedSize);
        if (!staysInside(entry.name))
            return QStringLiteral("The package holds a file outside its folder: %1").arg(entry.name);
        if (info.uncompressedSize > quint64(kMaxEntryBytes))
            return QStringLiteral("The package's file %1 is too large (more than %2 MiB).").arg(entry.name).arg(kMaxEntryBytes >> 20);
        impl->entries.append(entry);
        impl->positions.append(position);
    }
    if (impl->zip.getZipError() != UNZ_OK)
        return QStringLiteral("The package's ZIP directory is damaged (error %1).").arg(impl->zip.getZipError());
    // The folders the names imply, each once, counted with the files: a few bytes of names can
    // otherwise make any number of them.
    if (const std::optional<QString> twice = fileNamedTwice(impl->entries))
        return QStringLiteral("The package holds the file %1 more than once.").arg(*twice);
    QSet<QString> folders;
    const qsizetype files = std::count_if(impl->entries.cbegin(), impl->entries.cend(), [](const Entry &e) { return !e.isDir; });
    for (const Entry &entry : std::as_const(impl->entries)) {
        const QString path = QString(entry.name).replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const qsizetype depth = entry.isDir ? segments.size() : segments.size() - 1;
        if (depth > kMaxDepth)
            return QStringLiteral("The package's folders nest deeper than %1 levels.").arg(kMaxDepth);
        if (path.toUtf8().size() > kMaxNameBytes)
            return QStringLiteral("The package holds a file name longer than %1 bytes.").arg(kMaxNameBytes);
        QString prefix;
        for (qsizetype i = 0; i < segments.size(); ++i) {
            if (segments.at(i).toUtf8().size() > kMaxSegmentBytes)
                return QStringLiteral("The package holds a file name longer than %1 bytes.").arg(kMaxSegmentBytes);
            if (i >= depth)
                break;
            prefix += segments.at(i) + u'/';
            folders.insert(prefix);
        }
        if (files + folders.size() > kMaxEntries)
            return QStringLiteral("The package would unpack to more than %1 files and folders.").arg(kMaxEntries);
    }
    // Judged on what the directory states, before a byte is inflated.
    qint64 total = 0;
    for (const Entry &entry : std::as_const(impl->entries))
        total += entry.size;
    if (total > kMaxTotalBytes)
        return QStringLiteral("The package would unpack to more than %1 MiB.").arg(kMaxTotalBytes >> 20);
    // Each entry has bytes of its own: a directory naming one stream many times unpacks to far more
    // than the package holds.
    QList<Extent> extents;
    quint64 directory = quint64(zipBytes.size());
    for (const unz64_file_pos &position : std::as_const(impl->positions)) {
        const std::optional<Extent> extent = extentOf(impl->bytes, position.pos_in_zip_directory);
        if (!extent)
            return QStringLiteral("The package's ZIP directory is damaged.");
        extents.append(*extent);
        directory = std::min<quint64>(directory, position.pos_in_zip_directory);
    }
    std::sort(extents.begin(), extents.end(), [](const Extent &a, const Extent &b) { return a.start < b.start; });
    for (qsizetype i = 0; i < extents.size(); ++i) {
        if ((i > 0 && extents.at(i).start < extents.at(i - 1).end) || extents.at(i).end > directory)
            return QStringLiteral("The package's files overlap in the archive (one stored stream named more than once).");
    }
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

platform::Result<QByteArray, QString> ExtensionArchive::read(int index, qint64 maxBytes, const std::function<bool()> &stopped) const
{
    if (!m_impl || index < 0 || index >= m_impl->entries.size())
        return QStringLiteral("No such archive entry.");
    const Entry &entry = m_impl->entries.at(index);
    if (entry.size > std::min(maxBytes, kMaxEntryBytes))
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
    bool given = false;
    while (got < data.size() && !(given = stopped && stopped())
           && (read = unzReadCurrentFile(handle, data.data() + got, unsigned(std::min<qint64>(data.size() - got, 1 << 20)))) > 0)
        got += read;
    // Closing checks the entry's CRC once all of it was read.
    const int closed = unzCloseCurrentFile(handle);
    if (given)
        return QStringLiteral("The read of %1 was stopped.").arg(entry.name);
    if (read < 0 || got != entry.size || closed != UNZ_OK)
        return QStringLiteral("The archive entry %1 is damaged.").arg(entry.name);
    data.resize(got);
    return data;
}

} // namespace corvane::filtering
