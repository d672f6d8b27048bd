/*
 * Splits a millisecond count into whole hours, minutes and seconds by integer division and writes
 * them as clock text.
 */
#include "platform/clocktext.h"

#include <algorithm>

namespace corvane::platform {

QString clockText(qint64 ms, ClockMinutes minutes)
{
    // 3723999 ms is cut to 3723 s and reads 1:02:03; -5 ms counts as 0.
    const qint64 total = std::max<qint64>(0, ms) / 1000;
    const qint64 hours = total / 3600;
    const qint64 minute = (total / 60) % 60;
    const qint64 second = total % 60;
    const QLatin1Char zero('0');
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minute, 2, 10, zero).arg(second, 2, 10, zero);
    const int width = minutes == ClockMinutes::Padded ? 2 : 1;
    return QStringLiteral("%1:%2").arg(minute, width, 10, zero).arg(second, 2, 10, zero);
}

} // namespace corvane::platform
