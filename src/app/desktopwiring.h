#pragma once

class QQmlEngine;

namespace corvane::downloads {
class CentralDownloadManager;
}
namespace corvane::desktop {
struct DesktopCommands;
}
namespace corvane::downloadsui {
class DownloadsRouter;
}
namespace corvane::host {
class HostWindow;
}
namespace corvane::navigation {
class ShortcutService;
}
namespace corvane::platform {
struct Installed;
}
namespace corvane::shell {
class ShellSlots;
}
namespace corvane::storage {
class StorageService;
}
namespace corvane::webview {
class FocusedEditing;
}

namespace corvane {

// The composition root's part for desktop integration: the command and shortcut routes, the page
// commands' screens, the launcher links' screens and audio, and the shortcut layer in the shell;
// the quit cancels the downloads of queue; tapped notices and commands open the download surfaces
// through router, and a saved page goes into storage, the shortcut layer goes into shellSlots, and a
// quick screen's link goes onto the start page through shortcuts; the commands run through the
// program's command road, which the window's key layer reads from its engine's table; the menus'
// editing commands act on the focus editing remembers (all seven outlive the window).
void installDesktop(host::HostWindow &window, downloads::CentralDownloadManager &queue, downloadsui::DownloadsRouter &router,
                    storage::StorageService &storage, desktop::DesktopCommands &commands, shell::ShellSlots &shellSlots,
                    navigation::ShortcutService &shortcuts, webview::FocusedEditing &editing);

// The desktop's layers the program made, as the views' engine holds them for the
// states it makes.
void attachDesktopLayers(QQmlEngine &engine, platform::Installed &layers);

} // namespace corvane
