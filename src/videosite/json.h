#pragma once

#include "platform/orderedjson.h"

#include "platform/readstop.h"

#include <QString>

#include <optional>
#include <string>

namespace corvane::videosite {

// The one JSON value model of the client: keys in document order (found by hash, not by a scan),
// integers told from reals.
using Json = platform::OrderedJson;

inline std::string toStd(const QString &text) { return text.toStdString(); }
inline QString fromStd(const std::string &text) { return QString::fromStdString(text); }

// The largest JSON text decoded: no answer of the site comes near it. Its answers are fetched
// under it as well, so a longer one stops on the wire.
inline constexpr qint64 kMaxJsonBytes = 16 * 1024 * 1024;

// Decodes text as JSON; a syntax error, text past kMaxJsonBytes (as UTF-8) or nesting deeper than
// platform::kMaxJsonDepth is a FormatError. Parse outside text off the UI thread (readOffThread in
// videosite/offthread.h). With a stop, the reader looks at it as it goes: stopped, it ends part-way
// in an HttpClientClosedException, and what it had built is freed.
Json decodeJson(const QString &text);
Json decodeJson(const std::string &text);
Json decodeJson(const QString &text, const platform::ReadStop &stop);
Json decodeJson(const std::string &text, const platform::ReadStop &stop);
// Compact JSON text (UTF-8 as it stands, no escapes beyond the needed ones).
QString encodeJson(const Json &value);

// The name of a value's kind, as "Invalid type" messages write it.
QString jsonKindName(const Json &value);

} // namespace corvane::videosite
