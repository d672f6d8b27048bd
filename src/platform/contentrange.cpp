/*
 * Matches a Content-Range value against one anchored, case-sensitive pattern and turns its
 * captured digits into numbers.
 */
#include "platform/contentrange.h"

#include <QRegularExpression>
#include <QString>

namespace corvane::platform {

std::optional<HttpContentRange> parseContentRange(const QByteArray &value)
{
    static const QRegularExpression form(QStringLiteral("^bytes\\s+(?:(\\d+)-(\\d+)|\\*)/(\\d+|\\*)$"));
    const auto match = form.match(QString::fromLatin1(value.trimmed()));
    if (!match.hasMatch())
        return std::nullopt;
    HttpContentRange range;
    if (match.capturedLength(1)) {
        range.first = match.captured(1).toLongLong();
        range.last = match.captured(2).toLongLong();
    }
    if (match.captured(3) != QLatin1String("*"))
        range.total = match.captured(3).toLongLong();
    return range;
}

} // namespace corvane::platform
