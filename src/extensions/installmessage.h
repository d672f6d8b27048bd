#pragma once

#include <QString>

namespace corvane::extensions {

// An install failure as the extension screens show it: the store's finished message with its
// first "Exception: " removed.
inline QString shownInstallMessage(QString text)
{
    const qsizetype at = text.indexOf(QLatin1StringView("Exception: "));
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

} // namespace corvane::extensions
