#pragma once

#include "browser/browsinglibrary.h"
#include "platform/pingate.h"
#include "platform/prefsstore.h"
#include "settingsui/screenneighbours.h"
#include "support/quietpins.h"
#include "uikit/qmltables.h"
#include "webview/browsersettingsservice.h"

#include <QObject>
#include <QQmlEngine>

namespace corvane::testsupport {

// A browsing library of an engine's own, over preferences of its own, gone with the engine; the
// older browser switches over the store the test installed for the process.
class EngineLibrary final : public QObject {
public:
    explicit EngineLibrary(QObject *parent)
        : QObject(parent)
    {
    }
    platform::PrefsStore prefs;
    browser::BrowsingLibrary library{prefs};
    webview::BrowserSettingsService browserSettings{platform::PrefsStore::instance()};
};

// The settings hub and safety centre over this library and these switches: no default-browser
// request reaches the system, no local authentication, the PIN gate pins (none handed: the test's
// quiet one).
inline settingsui::ScreenNeighbours quietSettingsScreens(browser::BrowsingLibrary &library,
                                                         webview::BrowserSettingsService &browserSettings,
                                                         platform::PinGate &pins = quietPins())
{
    return {.library = library,
            .requestDefaultBrowser = []() -> QCoro::Task<> { co_return; },
            .localAuth = []() -> platform::LocalAuth * { return nullptr; },
            .pinGate = [&pins]() -> platform::PinGate & { return pins; },
            .browserSettings = browserSettings};
}

// For tests whose engine shows the settings hub or the safety centre but follows none of their
// calls out: what they clear is a library of the engine's own.
inline void attachQuietSettingsViews(QQmlEngine &engine)
{
    auto *own = new EngineLibrary(&engine);
    uikit::attachTable(engine, quietSettingsScreens(own->library, own->browserSettings));
}

} // namespace corvane::testsupport
