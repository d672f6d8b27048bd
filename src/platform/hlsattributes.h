#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

namespace corvane::platform {

// The attribute list of an HLS tag (what follows the colon of "#EXT-X-STREAM-INF:BANDWIDTH=1,
// CODECS="a,b""), by upper-cased name. A quoted value loses its quotes and keeps its commas; an
// unquoted value runs to the next comma, trimmed. A name is what comes before the first "=", so
// "AVERAGE-BANDWIDTH" is never read as "BANDWIDTH" and a value may hold "=". A name given twice
// keeps its last value.
QHash<QString, QString> hlsAttributes(QStringView list);

// hlsAttributes of the text after a tag line's first colon; empty for a line without one.
QHash<QString, QString> hlsTagAttributes(QStringView line);

} // namespace corvane::platform
