#pragma once

#include "platform/orderedjson.h"

#include <QString>

#include <optional>
#include <string>

namespace corvane::videosite {

// The one JSON value model of the client: keys in document order (found by hash, not by a scan),
// integers told from reals.
using Json = platform::OrderedJson;

inline std::string toStd(const QString &text) { return text.toStdString(); }
inline QString fromStd(const std::string &text) { return QString::fromStdString(text); }

// Decodes text as JSON; a syntax error, or nesting deeper than platform::kMaxJsonDepth, is a
// FormatError. Parse outside text off the UI thread (readOffThread in videosite/site.h).
Json decodeJson(const QString &text);
Json decodeJson(const std::string &text);
// Compact JSON text (UTF-8 as it stands, no escapes beyond the needed ones).
QString encodeJson(const Json &value);

// The name of a value's kind, as "Invalid type" messages write it.
QString jsonKindName(const Json &value);

} // namespace corvane::videosite
