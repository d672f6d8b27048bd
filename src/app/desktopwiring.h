#pragma once

namespace corvane::host {
class HostWindow;
}

namespace corvane {

// The composition root's part for desktop integration: the command and shortcut routes, the page
// commands' screens, the launcher links' screens and audio, and the shortcut layer in the shell.
void installDesktop(host::HostWindow &window);

} // namespace corvane
