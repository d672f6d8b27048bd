#pragma once

#include "platform/result.h"

#include <QString>

// What the downloads screen needs to open or share a stored file: the file groups, the MIME types,
// the names of shared copies and the text preview. Pure functions. Extensions, forbidden
// characters and "can this run code" come from storage::FileNaming.
namespace corvane::downloadsui::FileOpening {

enum class Group { Video,
                   Audio,
                   Image,
                   SavedPage,
                   Text,
                   Other };

// By the lower-cased extension (storage::FileNaming::extensionOf).
Group groupOf(const QString &path);
bool isMedia(const QString &path);

// By extension with its dot; "" when unknown.
QString mimeType(const QString &extension);
// The type one shared file declares (video/mp4 for .mp4 .mov .webm .mkv, ...).
QString singleShareMimeType(const QString &fileName);
// Letters, digits, "_", white space, "." and "-" kept, the rest "_"; long names cut to 95 + ext.
QString cleanFilenameForSharing(const QString &name);

// At most this much of a file is read for the text preview.
inline constexpr qint64 kPreviewLimit = 1024 * 1024;
// The first kPreviewLimit bytes as UTF-8 (a character cut by the limit is left out); an error
// when the file cannot be read or is not UTF-8.
platform::Result<QString> readTextPreview(const QString &path, qint64 limit = kPreviewLimit);
// A saved page's text without styles, scripts and tags, runs of blank lines shortened.
QString cleanSavedPage(const QString &html);

} // namespace corvane::downloadsui::FileOpening
