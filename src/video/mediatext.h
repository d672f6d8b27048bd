#pragma once

#include "i18n/mediastrings.h"

#include <QString>

namespace corvane::video {

// A text of the media player's catalog, by its key, in the app's language.
inline QString mediaText(const char *key) { return i18n::MediaPlayerStrings::get(QString::fromLatin1(key)); }

} // namespace corvane::video
