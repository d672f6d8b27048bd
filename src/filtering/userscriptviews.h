#pragma once

#include "filtering/userscriptservice.h"
#include "uikit/qmltables.h"

#include <QQmlEngine>

namespace corvane::filtering {

// What the views an engine makes read of the installed extensions and scripts: the program's one
// store (which outlives the engine), attached to the engine (attachUserScripts).
struct UserScriptViews {
    UserScriptService &scripts;
};

// The states this engine makes (the browser page's chrome, its menu, the extensions screens)
// read and change the scripts in views.scripts.
inline void attachUserScripts(QQmlEngine &engine, UserScriptViews views) { uikit::attachTable(engine, views); }

// The store of the engine that made state (from its classBegin).
inline UserScriptService &userScriptsOf(const QObject &state) { return uikit::tableOf<UserScriptViews>(state).scripts; }

} // namespace corvane::filtering
