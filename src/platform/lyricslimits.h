#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>

namespace corvane::platform {

// Synced lyrics (LRC) come from lyrics servers and from files beside the media. A song has some
// hundred lines; each bound is on a fact of the text a reader cannot get round: its characters,
// its line breaks, and the '[' that every time tag starts with (so a reader makes at most that
// many timed lines, however the tags are laid out on a line).
inline constexpr qsizetype kMaxLyricsChars = 4 * 1024 * 1024;
inline constexpr qsizetype kMaxLyricsLines = 20'000;
inline constexpr qsizetype kMaxLyricsTimes = 20'000;

// Why text is past the bounds above, empty when it is within them. Every LRC reader asks this
// before it reads a line.
inline QString lyricsPastLimits(QStringView text)
{
    if (text.size() > kMaxLyricsChars)
        return QStringLiteral("the lyrics are longer than %1 characters").arg(kMaxLyricsChars);
    const auto count = [text](char16_t c) { return std::count(text.cbegin(), text.cend(), QChar(c)); };
    if (std::max(count(u'\n'), count(u'\r')) >= kMaxLyricsLines)
        return QStringLiteral("the lyrics have more than %1 lines").arg(kMaxLyricsLines);
    if (count(u'[') > kMaxLyricsTimes)
        return QStringLiteral("the lyrics have more than %1 time tags").arg(kMaxLyricsTimes);
    return {};
}

} // namespace corvane::platform
