#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace corvane::downloads {

// What the transfers learn from a server's Content-Type and Content-Disposition, and the checks
// that keep a web page from being saved as a media file. Pure functions; the queue applies them.
namespace ContentTypes {

// ".mp3" for "audio/mpeg" and so on; none for an unknown type or application/octet-stream.
std::optional<QString> extensionFromContentType(const std::optional<QString> &contentType);

// The name a Content-Disposition header sends, as storage::ContentDisposition reads it, or none.
std::optional<QString> parseContentDispositionFilename(const std::optional<QString> &value);

// How a task's name should change after an answer; kind says why (for the log).
struct Promotion {
    enum class Kind { FromDisposition,
                      CorrectedExtension };
    Kind kind;
    QString newName;
};
// The name promotion rule: a generated name takes the server's name (or at least the extension of
// its type); a meaningful name only has its ".bin" or audio-behind-video extension corrected.
std::optional<Promotion> promotedFileName(const QString &current, const std::optional<QString> &disposition,
                                          const std::optional<QString> &contentType);

// A Content-Type that names a web page, text or script rather than media. The single-connection
// answer also counts application/x-javascript.
bool isWebPageContentType(const QString &contentType, bool includeLegacyJavascript);

// The first bytes of a file read as markup or JSON ("<!doctype", "<html", "{", ...).
bool looksLikeWebPage(const QByteArray &head);

// The first bytes carry a known video or audio container signature.
bool hasMediaSignature(const QByteArray &head);

} // namespace ContentTypes

} // namespace corvane::downloads
