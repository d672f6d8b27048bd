#pragma once

#include "navigation/mainnavcontrollerstate.h"

#include <QCoroTask>

namespace corvane::testsupport {

// For tests that show the start screen but follow none of its neighbours: the table is whole, over
// the test's library, and every other neighbour does nothing (no private tab, nothing heard, not the
// default browser, copied links looked at every time without a first-use dialog). A test sets the
// members it watches before it installs the table.
inline navigation::MainNavNeighbours quietMainNavNeighbours(browser::BrowsingLibrary &library)
{
    return {.library = library,
            .openMediaSaver = [](const QString &) {},
            .privateTabActive = [] { return false; },
            .offerLink = [](const QString &) {},
            .withdrawOffer = [](const QString &) {},
            .listen = [](std::function<void(const QString &)>) {},
            .attachHostBridge = [](navigation::MainNavControllerState *) {},
            .detachHostBridge = [](navigation::MainNavControllerState *) {},
            .shareText = [](const QString &, const QString &) {},
            .openAudioLibrary = [] {},
            .exitApp = [] {},
            .isDefaultBrowser = []() -> QCoro::Task<bool> { co_return false; },
            .requestDefaultBrowser = []() -> QCoro::Task<> { co_return; },
            .homeRequestCount = [] { return 0; },
            .followHomeRequests = [](QObject *, std::function<void()>) {},
            .clipboard = {.autoDetectEnabled = [] { return true; },
                          .shouldProcess = [](const QString &) { return true; },
                          .claimPrompt = [] { return false; },
                          .setAutoDetectEnabled = [](bool) {},
                          .recordHandled = [](const QString &) {}}};
}

} // namespace corvane::testsupport
