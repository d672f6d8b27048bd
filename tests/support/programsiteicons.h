#pragma once

#include "navigation/faviconservice.h"

#include <QQmlEngine>

namespace corvane::testsupport {

// The site icons of a test's views come from the program's icon cache, as in the program.
inline void attachProgramSiteIcons(QQmlEngine &engine)
{
    navigation::attachSiteIcons(engine, {.cache = navigation::FaviconCacheService::instance()});
}

} // namespace corvane::testsupport
