#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace corvane::storage {

// The one reader of Content-Disposition headers (RFC 6266). Every transfer that takes a server's
// file name goes through here; what it gives is the name as sent, still to be cleaned by
// FileNaming.
namespace ContentDisposition {

// The file name the header's value names: the extended "filename*" parameter first (RFC 8187:
// charset'language'percent-encoded bytes, in UTF-8 or ISO-8859-1), else the plain "filename",
// a token or a quoted string (whose ";" belong to the name and whose backslash escapes are
// undone). A parameter given twice counts the first time. None when neither gives a name.
std::optional<QString> filename(QStringView value);

// The extended value alone ("UTF-8''a%20b.pdf"); none for another charset, a broken escape or
// bytes that are not the charset's.
std::optional<QString> decodeExtendedValue(QStringView text);

} // namespace ContentDisposition

} // namespace corvane::storage
