// Feeds a music catalogue's search reply to the readers of the artwork and track-length lookups,
// as a lookup reads it once the request has come back: the first byte picks the catalogue (bit 0)
// and whether the lookup wants pictures or lengths (bit 1), the rest is the reply's body, decoded
// as the lookup decodes it and then read for its hits. Bounded by the lookups' reply cap
// (lookup::kMaxReplyBytes); Qt's reader bounds the nesting. A picture hit names a picture, and a
// length is never negative.
#include "audio/cataloguehits.h"
#include "audio/lookuptext.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cstddef>
#include <cstdint>

namespace catalogue = corvane::audio::catalogue;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > size_t(corvane::audio::lookup::kMaxReplyBytes) + 1)
        return 0;
    const bool second = data[0] & 1;
    const bool forDuration = data[0] & 2;
    QJsonParseError error;
    const QJsonDocument reply =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)), &error);
    if (error.error != QJsonParseError::NoError)
        return 0;
    const QJsonArray results = catalogue::resultsOf(reply, second ? "data" : "results");
    const QList<catalogue::Hit> hits =
        second ? catalogue::deezerHits(results, forDuration) : catalogue::itunesHits(results, forDuration);
    if (hits.size() > results.size())
        __builtin_trap();
    for (const catalogue::Hit &hit : hits) {
        if (!forDuration && hit.imageUrl.isEmpty())
            __builtin_trap();
        if (hit.durationMs && *hit.durationMs < 0)
            __builtin_trap();
    }
    return 0;
}
