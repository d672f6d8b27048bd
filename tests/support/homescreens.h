#pragma once

#include "home/homepagestate.h"
#include "home/install.h"

#include <QQmlEngine>

namespace corvane::testsupport {

// For tests that show the home page but follow none of its links: the home page opens nothing.
inline home::HomeScreens quietHomeScreens()
{
    return {.quickDownload = [](const QString &) {}, .linkStorage = [] {}, .audioLibrary = [] {}};
}

// An engine whose home page opens nothing.
inline void attachQuietHomeViews(QQmlEngine &engine) { home::attachViews(engine, quietHomeScreens()); }

} // namespace corvane::testsupport
