#pragma once

#include "platform/result.h"

#include <QString>

// What the downloads screen needs to open or share a stored file: the file groups, the files that
// can run code, the MIME types, the names of shared copies and the text preview. Pure functions.
namespace corvane::downloadsui::FileOpening {

enum class Group { Video, Audio, Image, SavedPage, Text, Other };

// The extension from the last dot of the base name, dot included, lower-cased; a leading dot
// does not count.
QString extensionOf(const QString &path);
Group groupOf(const QString &path);
bool isMedia(const QString &path);

// Executables, scripts, installers, desktop entries and files marked executable: opening one
// with the system can run code, so the user is asked first and auto-open never opens it.
bool canRunCode(const QString &path);
// Whether a finished download may be opened without asking (the auto-open setting).
bool autoOpenAllowed(const QString &path);

// By extension with its dot; "" when unknown.
QString mimeType(const QString &extension);
// The type one shared file declares (video/mp4 for .mp4 .mov .webm .mkv, ...).
QString singleShareMimeType(const QString &fileName);
// Letters, digits, "_", white space, "." and "-" kept, the rest "_"; long names cut to 95 + ext.
QString cleanFilenameForSharing(const QString &name);
// The forbidden file-name characters (< > : " / \ | ? * and U+0000..U+001F) replaced by "_".
QString replaceForbidden(const QString &name);
bool hasForbidden(const QString &name);

// At most this much of a file is read for the text preview.
inline constexpr qint64 kPreviewLimit = 1024 * 1024;
// The first kPreviewLimit bytes as UTF-8 (a character cut by the limit is left out); an error
// when the file cannot be read or is not UTF-8.
platform::Result<QString> readTextPreview(const QString &path, qint64 limit = kPreviewLimit);
// A saved page's text without styles, scripts and tags, runs of blank lines shortened.
QString cleanSavedPage(const QString &html);

} // namespace corvane::downloadsui::FileOpening
