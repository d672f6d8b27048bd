#pragma once

#include "browser/pagemedia.h"
#include "filtering/userscript.h"
#include "platform/required.h"

namespace corvane::platform {
class Clipboard;
class Launcher;
class SecureStore;
} // namespace corvane::platform

namespace corvane::filtering {
class AdFilterService;
class AdRequestFilter;
} // namespace corvane::filtering

namespace corvane::browser {

class LockedPrivateTabs;
class PlatformBrowserPageState;

// What a page tells and asks of the subsystems above it: made by navigation::install, or a test.
struct PageNeighbours {
    // The desktop command routing registers the page as it starts (its constructor's end) and withdraws it when disposed.
    platform::Required<void(PlatformBrowserPageState *page)> started;
    platform::Required<void(PlatformBrowserPageState *page)> disposed;
    // How the installed-extensions sheet and the extensions page's result open an extension's popup
    // or options page inline over the page (PlatformBrowserPageState::showInRuntime in the program).
    platform::Required<void(PlatformBrowserPageState *page, const filtering::UserScript &entry, bool popup)> openExtensionInline;
    // The online-video playlists the media pill adds the page to (or none).
    PageMedia::VideoPlaylists videoPlaylists;
    // The locked folder's kept private tabs (the page's stay there when it goes), the launcher of the
    // links for other programs the user lets out, the clipboard of the page's tools and reads, and
    // the secure store the sign-in cookies a page captures are kept in.
    LockedPrivateTabs &privateTabs;
    platform::Launcher &launcher;
    platform::Clipboard &clipboard;
    platform::SecureStore &secrets;
    // The program's ad filter, whose lists, allowlist and hiding the page applies, and the request
    // filter of the profiles' request hooks, whose blocks the page counts.
    filtering::AdFilterService &adFilters;
    filtering::AdRequestFilter &adRequests;
};

} // namespace corvane::browser
