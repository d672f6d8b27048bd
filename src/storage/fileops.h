#pragma once

#include "platform/result.h"
#include "storage/filenaming.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// File work of the storage service that may take long (copies, scans). Plain functions without
// shared state, so the service runs them on the thread pool.
namespace corvane::storage::FileOps {

enum class Claim { Done, Taken, Failed };

// Gives `from` the name `to` in one step that never replaces an existing `to`.
Claim renameNoReplace(const QString &from, const QString &to);

// Copies source into folder under the planned name, or the first free clash name. The copy is
// written to a hidden temporary file in folder first, so no half-written file ever carries a
// real name. Answers the final path.
platform::Result<QString> copyIntoFolder(const QString &source, const QString &folder,
                                         const FileNaming::SplitName &name, qint64 epochMs);

struct Entry {
    QString path;
    QDateTime modified;
};

// The visible regular files under roots (recursively) and the existing files among extra, each
// once, newest modification first.
QList<Entry> listFiles(const QStringList &roots, const QStringList &extra);

// The file called fileName directly in one of roots (tried in order), else the first file of that
// name met deeper down.
std::optional<QString> findByName(const QStringList &roots, const QString &fileName);

// Whether path lies inside dir (after resolving "." and ".." and links).
bool isInside(const QString &path, const QString &dir);

} // namespace corvane::storage::FileOps
