#pragma once

#include "home/backgroundmedialayerstate.h"
#include "home/homepagestate.h"
#include "home/install.h"

#include <QQmlEngine>

#include "uikit/qmltables.h"

namespace corvane::testsupport {

// For tests that show the home page but follow none of its links: the home page opens nothing.
inline home::HomeScreens quietHomeScreens()
{
    return {.quickDownload = [](const QString &) {}, .linkStorage = [] {}, .audioLibrary = [] {}};
}

// Background layers that show their posters: no video player is ever made.
inline home::BackgroundVideo postersOnly()
{
    return {.makePlayer = [](const platform::MediaSource &) -> std::unique_ptr<platform::VideoPlayer> { return nullptr; }};
}

// An engine whose background layers show their posters.
inline void attachPosterBackgrounds(QQmlEngine &engine) { uikit::attachTable(engine, postersOnly()); }

// An engine whose home page opens nothing.
inline void attachQuietHomeViews(QQmlEngine &engine) { home::attachViews(engine, quietHomeScreens()); }

} // namespace corvane::testsupport
