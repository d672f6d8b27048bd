#pragma once

#include "platform/required.h"

#include <QCoroTask>

class QQmlEngine;

namespace corvane::browser {
class BrowsingLibrary;
}

namespace corvane::platform {
class LocalAuth;
class PinGate;
} // namespace corvane::platform

namespace corvane::webview {
class BrowserSettingsService;
}

namespace corvane::settingsui {

// What the settings hub and the safety centre, which QML makes, reach of the rest of the program.
// The composition root makes the table and attaches it to the views' engine (attachViews); a state
// made in C++ takes it in its constructor.
struct ScreenNeighbours {
    // The history and bookmarks the hub and the safety centre clear.
    browser::BrowsingLibrary &library;
    // Asks the system to make this program its default browser.
    platform::Required<QCoro::Task<>()> requestDefaultBrowser;
    // The ways the app lock unlocks, asked at each check: the system's local authentication (null
    // when the system has none) and the PIN gate.
    platform::Required<platform::LocalAuth *()> localAuth;
    platform::Required<platform::PinGate &()> pinGate;
    // The older browser switches (fingerprint defence, cookie mode, the ad-block copy) the safety
    // centre shows and sets.
    webview::BrowserSettingsService &browserSettings;
};

// The hub and the safety centre made by this engine reach the program through these.
void attachViews(QQmlEngine &engine, ScreenNeighbours neighbours);

} // namespace corvane::settingsui
