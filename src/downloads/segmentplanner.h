#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace corvane::downloads {

// One segment's byte range, both ends inclusive.
struct SegmentBounds {
    qint64 start = 0;
    qint64 end = -1;

    qint64 length() const { return end - start + 1; }
    // "bytes=start-end", also the value of the segment's Range header.
    QString toString() const;
    friend bool operator==(const SegmentBounds &, const SegmentBounds &) = default;
};

size_t qHash(const SegmentBounds &bounds, size_t seed = 0) noexcept;

// The one rule both six-part transfers split a file by: six parts of the length divided by six,
// rounded up, and only for servers that serve byte ranges of a file of at least 2 MiB.
namespace SegmentPlanner {

inline constexpr int kSegments = 6;
inline constexpr qint64 kMinLength = 2 * 1024 * 1024;

bool suits(bool acceptsRanges, std::optional<qint64> length);
SegmentBounds boundsFor(int index, qint64 total);
QList<SegmentBounds> plan(qint64 total);

} // namespace SegmentPlanner

} // namespace corvane::downloads
