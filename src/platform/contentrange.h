#pragma once

#include <QByteArray>

#include <optional>

namespace corvane::platform {

// An answer's "Content-Range: bytes first-last/total" (or "bytes */total" for a range past the end).
struct HttpContentRange {
    qint64 first = -1;
    qint64 last = -1;
    qint64 total = -1; // -1 for "*"
};

// The header's value as the server sent it; nullopt when it is not of that form.
std::optional<HttpContentRange> parseContentRange(const QByteArray &value);

} // namespace corvane::platform
