#pragma once

#include "uikit/qmltables.h"

#include <QQmlEngine>

namespace corvane::navigation {

class CustomEngineStore;
class ShortcutService;

// The start screen's stores that other screens change too, attached to the views' engine by the
// composition root: the user's search engines (the settings' search page adds them) and the writer
// of the shortcut list (the add-to-home dialog and the desktop's quick-link screen add through it).
struct StartPageStores {
    CustomEngineStore &engines;
    ShortcutService &shortcuts;
};
inline void attachStartPageStores(QQmlEngine &engine, StartPageStores stores) { uikit::attachTable(engine, stores); }

} // namespace corvane::navigation
