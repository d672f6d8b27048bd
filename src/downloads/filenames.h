#pragma once

#include "storage/mediatypes.h"

#include <QString>
#include <QStringList>

namespace corvane::downloads {

// Pure rules for the names of downloads: what the queue accepts as a file name, when two requests
// count as the same address, and how a page download finds a name that no saved file uses yet.
// Splitting, cleaning and cutting names belong to storage::FileNaming; these rules build on it.
namespace FileNames {

// What the queue's media type word says a file holds ("video", "video/mp4", "audio", "image"); a
// document otherwise.
storage::MediaType kindOf(const QString &mediaType);

// The key under which two addresses count as one for the queue's de-duplication: cache-busting
// parameters and the fragment dropped, lower-cased.
QString dedupKeyForUrl(const QString &url);

// The queue's name key for de-duplication: the cleaned name lower-cased, "|", the media type.
QString dedupKeyForName(const QString &fileName, const QString &mediaType);

// A page download's name: the name cleaned as every saved name is, then "base (n).ext" until no
// saved path ends in that name.
QString uniqueFileName(const QString &proposed, const QStringList &savedPaths);

// True when the name (without extension) is a time-stamped or generic word such as "video".
bool looksLikeGeneratedFilename(const QString &name);

} // namespace FileNames

} // namespace corvane::downloads
