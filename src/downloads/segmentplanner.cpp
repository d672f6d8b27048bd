/*
 * Cuts a file into inclusive byte ranges that follow one another without gap or overlap, with plan
 * collecting boundsFor's answers in index order.
 */
#include "downloads/segmentplanner.h"

#include <QHashFunctions>

#include <algorithm>

namespace corvane::downloads {

QString SegmentBounds::toString() const
{
    return QStringLiteral("bytes=%1-%2").arg(start).arg(end);
}

size_t qHash(const SegmentBounds &bounds, size_t seed) noexcept
{
    return qHashMulti(seed, bounds.start, bounds.end);
}

namespace SegmentPlanner {

bool suits(bool acceptsRanges, std::optional<qint64> length)
{
    // An unknown length must fail before the dereference.
    return acceptsRanges && length && *length >= kMinLength;
}

SegmentBounds boundsFor(int index, qint64 total)
{
    const qint64 segment = (total + kSegments - 1) / kSegments;
    const qint64 start = index * segment;
    // The minimum shortens the last part: 2097152 bytes give a segment of 349526, so index 5 runs
    // from 1747630 to 2097151.
    return {start, std::min(start + segment, total) - 1};
}

QList<SegmentBounds> plan(qint64 total)
{
    QList<SegmentBounds> parts;
    for (int i = 0; i < kSegments; ++i)
        parts.append(boundsFor(i, total));
    return parts;
}

} // namespace SegmentPlanner

} // namespace corvane::downloads
