#pragma once

#include "desktop/commandscreens.h"
#include "desktop/desktopcommanddispatcher.h"
#include "desktop/desktoppagecommands.h"
#include "desktop/desktoptabwindowservice.h"
#include "desktop/pagesaver.h"
#include "desktop/translatesheetstate.h"

namespace corvane::desktop {

// The desktop's one command road and the sheets of its key layer, made once by the program and
// handed to their users: every browser page registers with it at its start (commands.pageStarted),
// and the host's channel, the menu and the key layer run commands through commands; the page's
// translate and save actions open their sheets in the key layer through translateSheets and
// pageSaver. Neither copied nor moved: its parts hold each other.
struct DesktopCommands {
    DesktopCommands() = default;
    DesktopCommands(const DesktopCommands &) = delete;
    DesktopCommands &operator=(const DesktopCommands &) = delete;

    DesktopTabWindowService tabWindows;
    DesktopCommandDispatcher dispatcher;
    DesktopBrowserCommandService pages{dispatcher};
    CommandScreens screens;
    DesktopPageCommands commands{dispatcher, pages, screens, tabWindows};
    TranslateSheetHost translateSheets{nullptr};
    PageSaver pageSaver{nullptr};
};

// What the key layer that QML makes reaches from its engine's table: the commands its bindings run,
// and the hosts of the sheets it shows.
struct CommandViews {
    DesktopPageCommands &commands;
    TranslateSheetHost &translateSheets;
    PageSaver &pageSaver;
};

inline CommandViews keyLayerViews(DesktopCommands &desktop) { return {desktop.commands, desktop.translateSheets, desktop.pageSaver}; }

} // namespace corvane::desktop
