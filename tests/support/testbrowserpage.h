#pragma once

#include "browser/containerstoreservice.h"
#include "browser/lockedprivatetabs.h"
#include "browser/platformbrowserpagestate.h"
#include "downloads/centraldownloadmanager.h"
#include "extensions/runtime/extensionruntime.h"
#include "filtering/userscriptservice.h"
#include "extensions/extensionserver.h"
#include "extensions/extensionthemeservice.h"
#include "platform/securestore.h"
#include "support/fakedesktop.h"
#include "support/quiethttp.h"
#include "support/queueservices.h"

#include <memory>
#include <utility>

namespace corvane::testsupport {

// The extension runtime a page of a test works with, over services of its own (or the test's
// store of scripts, or its server and store): made before the page and gone after it, as the
// profile's runtime outlives every page in the program.
struct OwnExtensionRuntime {
    OwnExtensionRuntime() = default;
    explicit OwnExtensionRuntime(extensions::RuntimeServices services)
        : runtime(std::make_unique<extensions::ExtensionRuntime>(services))
    {
    }
    explicit OwnExtensionRuntime(filtering::UserScriptService &scripts)
        : runtime(std::make_unique<extensions::ExtensionRuntime>(
            extensions::RuntimeServices{.containers = ownContainers, .themes = ownThemes, .server = ownServer, .scripts = scripts, .downloads = ownQueue}))
    {
    }
    OwnExtensionRuntime(extensions::ExtensionServer &server, filtering::UserScriptService &scripts)
        : runtime(std::make_unique<extensions::ExtensionRuntime>(
            extensions::RuntimeServices{.containers = ownContainers, .themes = ownThemes, .server = server, .scripts = scripts, .downloads = ownQueue}))
    {
    }
    filtering::UserScriptService ownScripts{testsupport::quietHttp()};
    browser::ContainerStoreService ownContainers;
    extensions::ExtensionThemeService ownThemes;
    // Where the extensions' downloads go: a queue kept in memory.
    downloads::CentralDownloadManager ownQueue{corvane::testsupport::queueServices()};
    // Any free port.
    extensions::ExtensionServer ownServer{0};
    std::unique_ptr<extensions::ExtensionRuntime> runtime = std::make_unique<extensions::ExtensionRuntime>(
        extensions::RuntimeServices{.containers = ownContainers, .themes = ownThemes, .server = ownServer, .scripts = ownScripts, .downloads = ownQueue});
};

// The private tabs of a test's page, kept nowhere: the locked folder's switch is off.
struct UnkeptPrivateTabs {
    platform::FakeSecureStore unkeptStore;
    browser::LockedPrivateTabs unkeptTabs{unkeptStore, [] { return false; }};
};

// A page of a test that no one above the page hears from: an extension's pages open through its
// runtime, as in the program; no playlists; what its tools copy goes to clipboard.
inline browser::PageNeighbours quietPageNeighbours(browser::LockedPrivateTabs &privateTabs, platform::Clipboard &clipboard = quietDesktop().clipboard)
{
    return {.started = [](browser::PlatformBrowserPageState *) {},
            .disposed = [](browser::PlatformBrowserPageState *) {},
            .openExtensionInline = &browser::PlatformBrowserPageState::showInRuntime,
            .videoPlaylists = browser::PageMedia::VideoPlaylists::none(),
            .privateTabs = privateTabs,
            .launcher = quietDesktop().launcher,
            .clipboard = clipboard,
            .secrets = quietDesktop().secrets};
}

// A browser page for a test of a single page, over a runtime of its own (or over the services the
// test hands it).
class TestBrowserPage : private UnkeptPrivateTabs, private OwnExtensionRuntime, public browser::PlatformBrowserPageState {
public:
    TestBrowserPage(browser::BrowsingLibrary *library, ControllerFactory factory, QObject *parent = nullptr)
        : UnkeptPrivateTabs()
        , OwnExtensionRuntime()
        , PlatformBrowserPageState(library, std::move(factory), *runtime, quietPageNeighbours(unkeptTabs), parent)
    {
    }
    TestBrowserPage(browser::BrowsingLibrary *library, ControllerFactory factory, extensions::RuntimeServices services,
                    QObject *parent = nullptr)
        : UnkeptPrivateTabs()
        , OwnExtensionRuntime(services)
        , PlatformBrowserPageState(library, std::move(factory), *runtime, quietPageNeighbours(unkeptTabs), parent)
    {
    }
    TestBrowserPage(browser::BrowsingLibrary *library, ControllerFactory factory, filtering::UserScriptService &scripts,
                    QObject *parent = nullptr)
        : UnkeptPrivateTabs()
        , OwnExtensionRuntime(scripts)
        , PlatformBrowserPageState(library, std::move(factory), *runtime, quietPageNeighbours(unkeptTabs), parent)
    {
    }
    TestBrowserPage(browser::BrowsingLibrary *library, ControllerFactory factory, extensions::ExtensionServer &server,
                    filtering::UserScriptService &scripts, QObject *parent = nullptr)
        : UnkeptPrivateTabs()
        , OwnExtensionRuntime(server, scripts)
        , PlatformBrowserPageState(library, std::move(factory), *runtime, quietPageNeighbours(unkeptTabs), parent)
    {
    }
    TestBrowserPage(browser::BrowsingLibrary *library, ControllerFactory factory, browser::PageNeighbours neighbours,
                    QObject *parent = nullptr)
        : UnkeptPrivateTabs()
        , OwnExtensionRuntime()
        , PlatformBrowserPageState(library, std::move(factory), *runtime, std::move(neighbours), parent)
    {
    }
    TestBrowserPage(browser::BrowsingLibrary *library, ControllerFactory factory, browser::PageNeighbours neighbours,
                    filtering::UserScriptService &scripts, QObject *parent = nullptr)
        : UnkeptPrivateTabs()
        , OwnExtensionRuntime(scripts)
        , PlatformBrowserPageState(library, std::move(factory), *runtime, std::move(neighbours), parent)
    {
    }
};

} // namespace corvane::testsupport
