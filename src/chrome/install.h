#pragma once

#include "chrome/neighbours.h"

#include <QFuture>
#include <QString>

namespace corvane::browser {
class PlatformBrowserPageState;
}

namespace corvane::chrome {

// Installs what the chrome calls in other subsystems (the composition root's table) with the page
// tools the chrome owns itself.
void install(ChromeNeighbours neighbours);

// Turns the active tab's page into the reading view (its script runs through safeRunJS, tag
// "ReaderMode"); false when there is no tab or the script failed.
QFuture<bool> enableReadMode(browser::PlatformBrowserPageState *page);
QString readerModeScript();

// Pushes the toolbar customiser as a full page on the app's navigator, over any sheet.
void openCustomizeToolbarPage();

} // namespace corvane::chrome
