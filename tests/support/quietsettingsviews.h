#pragma once

#include "browser/browsinglibrary.h"
#include "platform/pingate.h"
#include "platform/prefsstore.h"
#include "settingsui/screenneighbours.h"
#include "uikit/qmltables.h"

#include <QObject>
#include <QQmlEngine>

namespace corvane::testsupport {

// A browsing library of an engine's own, over preferences of its own, gone with the engine.
class EngineLibrary final : public QObject {
public:
    explicit EngineLibrary(QObject *parent)
        : QObject(parent)
    {
    }
    platform::PrefsStore prefs;
    browser::BrowsingLibrary library{prefs};
};

// The settings hub and safety centre over this library: no default-browser request reaches the
// system, no local authentication, the process's PIN gate.
inline settingsui::ScreenNeighbours quietSettingsScreens(browser::BrowsingLibrary &library)
{
    return {.library = library,
            .requestDefaultBrowser = []() -> QCoro::Task<> { co_return; },
            .localAuth = []() -> platform::LocalAuth * { return nullptr; },
            .pinGate = []() -> platform::PinGate & { return platform::PinGate::instance(); }};
}

// For tests whose engine shows the settings hub or the safety centre but follows none of their
// calls out: what they clear is a library of the engine's own.
inline void attachQuietSettingsViews(QQmlEngine &engine)
{
    uikit::attachTable(engine, quietSettingsScreens((new EngineLibrary(&engine))->library));
}

} // namespace corvane::testsupport
