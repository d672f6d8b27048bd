#pragma once

#include "navigation/faviconservice.h"

#include "support/quiethttp.h"

#include <QQmlEngine>

namespace corvane::testsupport {

// The icon cache of a test's process, made as the program makes its own (over the cache folder,
// emptied by "Delete all data") at its first use, after the application object, and kept until the
// process ends.
inline navigation::FaviconCacheService &programSiteIconCache()
{
    static navigation::FaviconCacheService *const cache = navigation::makeSiteIconCache(quietHttp()).release();
    return *cache;
}

// The site icons of a test's views come from that cache, as in the program.
inline void attachProgramSiteIcons(QQmlEngine &engine)
{
    navigation::attachSiteIcons(engine, {.cache = programSiteIconCache()});
}

} // namespace corvane::testsupport
