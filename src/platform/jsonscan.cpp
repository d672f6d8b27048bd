/*
 * One forward pass tracks brace depth and whether it is inside a double-quoted string; the result
 * is a view into the caller's text, which must outlive it.
 */
#include "platform/jsonscan.h"

namespace corvane::platform {

std::optional<QStringView> balancedObject(QStringView text, qsizetype start)
{
    if (start < 0 || start >= text.size() || text.at(start) != u'{')
        return std::nullopt;
    int depth = 0;
    bool inString = false;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inString) {
            // Skips the escaped character, so an escaped quote does not end the string early.
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c == u'"') {
            inString = true;
        } else if (c == u'{') {
            ++depth;
        } else if (c == u'}') {
            if (--depth == 0)
                return text.mid(start, i - start + 1);
        }
    }
    return std::nullopt;
}

} // namespace corvane::platform
