#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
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

    // The budget of one package, checked on the sizes the directory states before anything is
    // inflated (and no entry is ever inflated past its stated size): no entry above kMaxEntryBytes,
    // all of them together not above kMaxTotalBytes, at most kMaxEntries of them.
    static constexpr qint64 kMaxEntryBytes = 256 * 1024 * 1024;
    static constexpr qint64 kMaxTotalBytes = 512 * 1024 * 1024;
    static constexpr int kMaxEntries = 10000;
    // What unpacking makes beyond the bytes: every folder a name implies counts against kMaxEntries
    // with the files, no name nests deeper than kMaxDepth folders, no segment is longer than
    // kMaxSegmentBytes (as file systems allow) and no whole name than kMaxNameBytes (UTF-8).
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxSegmentBytes = 255;
    static constexpr int kMaxNameBytes = 1024;

    // Refuses, besides an unreadable archive, one over the budget (bytes, files and folders, depth,
    // name lengths), one whose entries share their bytes (a directory that names one compressed
    // stream many times), one with two names for one unpacked file (letter case aside), and one
    // with a name that is absolute or has a ".." segment.
    static platform::Result<ExtensionArchive, QString> open(const QByteArray &zipBytes);
    // Whether a stored name stays inside the folder it is unpacked into: not absolute (no leading
    // "/", no drive letter), no ".." segment ("my..notes.txt" is a name like any other). "\\"
    // counts as "/". The extension server serves by the same rule.
    static bool staysInside(const QString &name);

    const QList<Entry> &entries() const;
    int count() const { return int(entries().size()); }
    // The archive's own lookup: the first entry stored under exactly this name.
    std::optional<int> indexOf(const QString &name) const;
    // The uncompressed bytes of entry index, refused without inflating a byte when the archive
    // states more than maxBytes for it (never more than kMaxEntryBytes). stopped, when given, is
    // asked between the pieces inflated: once it answers true the read ends, its bytes freed.
    platform::Result<QByteArray, QString> read(int index, qint64 maxBytes = kMaxEntryBytes,
                                               const std::function<bool()> &stopped = {}) const;

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace corvane::filtering
