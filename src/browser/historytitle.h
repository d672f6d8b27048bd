#pragma once

#include <QString>

namespace corvane::browser {

// A history title as long as a list row can show: a longer one (a file's, a page's) is cut there.
inline constexpr qsizetype historyTitleChars = 1024;

// The title cut to historyTitleChars, never between the two halves of a letter. Header-only so
// that the importers' readers take the same rule without the library's store.
inline QString historyTitle(const QString &title)
{
    if (title.size() <= historyTitleChars)
        return title;
    QString cut = title.left(historyTitleChars);
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

} // namespace corvane::browser
