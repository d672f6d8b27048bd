#pragma once

#include <QString>
#include <QStringList>

namespace corvane::downloads {

// Pure rules for the names of downloads: what the queue accepts as a file name, when two requests
// count as the same address, and how a page download finds a name that no saved file uses yet.
// Splitting, cleaning and cutting names belong to storage::FileNaming; these rules build on it.
namespace FileNames {

// The queue's safe form of a caller's name: forbidden, control and direction characters removed,
// trimmed, "download" when nothing is left, names over 120 characters cut to a 100-character
// base, and never more than 255 bytes.
QString sanitize(const QString &name);

// The key under which two addresses count as one for the queue's de-duplication: cache-busting
// parameters and the fragment dropped, lower-cased.
QString dedupKeyForUrl(const QString &url);

// The queue's name key for de-duplication: the sanitised name lower-cased, "|", the media type.
QString dedupKeyForName(const QString &fileName, const QString &mediaType);

// A page download's name: unsafe characters replaced by "_", over 100 characters cut to a 90
// character stem, then "stem(n).ext" until no saved path ends in that name; at most 255 bytes.
QString uniqueFileName(const QString &proposed, const QStringList &savedPaths);

// True when the name (without extension) is a time-stamped or generic word such as "video".
bool looksLikeGeneratedFilename(const QString &name);

} // namespace FileNames

} // namespace corvane::downloads
