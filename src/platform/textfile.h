#pragma once

#include <QByteArray>
#include <QString>

namespace corvane::platform {

// The text of a file a user brings in (an import, a list saved by another program): UTF-8, with
// or without its byte-order mark, and when the bytes are not valid UTF-8, Windows-1252, the form
// older programs on Windows save text in. Decoding never fails: every byte has a meaning there.
QString decodeTextFile(const QByteArray &bytes);

// Windows-1252 alone: Latin-1 except for 0x80-0x9F, where it has the euro sign, typographic quotes
// and dashes; the five bytes it leaves undefined keep their Latin-1 control characters.
QString fromWindows1252(const QByteArray &bytes);

} // namespace corvane::platform
