#pragma once

#include "desktop/commandscreens.h"
#include "desktop/desktopcommanddispatcher.h"
#include "desktop/desktoppagecommands.h"
#include "desktop/desktoptabwindowservice.h"

namespace corvane::desktop {

// The desktop's one command road, made once by the program and handed to its users: every browser
// page registers with it at its start (commands.pageStarted), and the host's channel, the menu and
// the key layer run commands through commands. Neither copied nor moved: its parts hold each other.
struct DesktopCommands {
    DesktopCommands() = default;
    DesktopCommands(const DesktopCommands &) = delete;
    DesktopCommands &operator=(const DesktopCommands &) = delete;

    DesktopTabWindowService tabWindows;
    DesktopCommandDispatcher dispatcher;
    DesktopBrowserCommandService pages{dispatcher};
    CommandScreens screens;
    DesktopPageCommands commands{dispatcher, pages, screens, tabWindows};
};

// What the key layer that QML makes runs its bindings through, from its engine's table.
struct CommandViews {
    DesktopPageCommands &commands;
};

} // namespace corvane::desktop
