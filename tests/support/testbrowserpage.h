#pragma once

#include "extensions/extensionruntime.h"
#include "browser/platformbrowserpagestate.h"

#include <memory>
#include <utility>

namespace corvane::testsupport {

// The extension runtime a page of a test works with: made before the page and gone after it, as
// the profile's runtime outlives every page in the program.
struct OwnExtensionRuntime {
    std::unique_ptr<browser::ExtensionRuntime> runtime = std::make_unique<browser::ExtensionRuntime>();
};

// A page of a test that no one above the page hears from: an extension's pages open through its
// runtime, as in the program; no playlists.
inline browser::PageNeighbours quietPageNeighbours()
{
    return {.started = [](browser::PlatformBrowserPageState *) {},
            .disposed = [](browser::PlatformBrowserPageState *) {},
            .openExtensionInline = &browser::PlatformBrowserPageState::showInRuntime,
            .videoPlaylists = browser::PageMedia::VideoPlaylists::none()};
}

// A browser page for a test of a single page, over a runtime of its own.
class TestBrowserPage : private OwnExtensionRuntime, public browser::PlatformBrowserPageState {
public:
    TestBrowserPage(browser::BrowsingLibrary *library, ControllerFactory factory, QObject *parent = nullptr)
        : TestBrowserPage(library, std::move(factory), quietPageNeighbours(), parent)
    {
    }
    TestBrowserPage(browser::BrowsingLibrary *library, ControllerFactory factory, browser::PageNeighbours neighbours,
                    QObject *parent = nullptr)
        : OwnExtensionRuntime()
        , PlatformBrowserPageState(library, std::move(factory), *runtime, std::move(neighbours), parent)
    {
    }
};

} // namespace corvane::testsupport
