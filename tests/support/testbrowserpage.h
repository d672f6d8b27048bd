#pragma once

#include "browser/containerstoreservice.h"
#include "browser/lockedprivatetabs.h"
#include "browser/platformbrowserpagestate.h"
#include "downloads/centraldownloadmanager.h"
#include "extensions/runtime/extensionruntime.h"
#include "filtering/userscriptservice.h"
#include "extensions/extensionserver.h"
#include "extensions/extensionthemeservice.h"
#include "filtering/adfilterservice.h"
#include "filtering/adrequestfilter.h"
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
            extensions::RuntimeServices{.containers = ownContainers, .themes = ownThemes, .server = ownServer, .scripts = scripts, .downloads = ownQueue, .adFilters = ownFilters}))
    {
    }
    OwnExtensionRuntime(filtering::UserScriptService &scripts, filtering::AdFilterService &filters)
        : runtime(std::make_unique<extensions::ExtensionRuntime>(
            extensions::RuntimeServices{.containers = ownContainers, .themes = ownThemes, .server = ownServer, .scripts = scripts, .downloads = ownQueue, .adFilters = filters}))
    {
    }
    OwnExtensionRuntime(extensions::ExtensionServer &server, filtering::UserScriptService &scripts, filtering::AdFilterService &filters)
        : runtime(std::make_unique<extensions::ExtensionRuntime>(
            extensions::RuntimeServices{.containers = ownContainers, .themes = ownThemes, .server = server, .scripts = scripts, .downloads = ownQueue, .adFilters = filters}))
    {
    }
    OwnExtensionRuntime(extensions::ExtensionServer &server, filtering::UserScriptService &scripts)
        : runtime(std::make_unique<extensions::ExtensionRuntime>(
            extensions::RuntimeServices{.containers = ownContainers, .themes = ownThemes, .server = server, .scripts = scripts, .downloads = ownQueue, .adFilters = ownFilters}))
    {
    }
    filtering::UserScriptService ownScripts{testsupport::quietHttp()};
    // An ad filter over the process's stores that fetches nothing, and the request filter over it
    // (the page's, unless a test hands its own).
    filtering::AdFilterService ownFilters{testsupport::quietHttp()};
    filtering::AdRequestFilter ownRequests{ownFilters};
    browser::ContainerStoreService ownContainers;
    extensions::ExtensionThemeService ownThemes;
    // Where the extensions' downloads go: a queue kept in memory.
    downloads::CentralDownloadManager ownQueue{corvane::testsupport::queueServices()};
    // Any free port.
    extensions::ExtensionServer ownServer{0};
    std::unique_ptr<extensions::ExtensionRuntime> runtime = std::make_unique<extensions::ExtensionRuntime>(
        extensions::RuntimeServices{.containers = ownContainers, .themes = ownThemes, .server = ownServer, .scripts = ownScripts, .downloads = ownQueue, .adFilters = ownFilters});
};

// The private tabs of a test's page, kept nowhere: the locked folder's switch is off.
struct UnkeptPrivateTabs {
    platform::FakeSecureStore unkeptStore;
    browser::LockedPrivateTabs unkeptTabs{unkeptStore, [] { return false; }};
};

// The ad filter a test's page applies and the request filter over it, over the process's stores,
// fetching nothing.
struct PageFilters {
    filtering::AdFilterService adFilters{testsupport::quietHttp()};
    filtering::AdRequestFilter adRequests{adFilters};
};

// A page of a test that no one above the page hears from: an extension's pages open through its
// runtime, as in the program; no playlists; what its tools copy goes to clipboard; its ad blocking
// is adFilters', counting adRequests' blocks.
inline browser::PageNeighbours quietPageNeighbours(browser::LockedPrivateTabs &privateTabs, filtering::AdFilterService &adFilters,
                                                   filtering::AdRequestFilter &adRequests,
                                                   platform::Clipboard &clipboard = quietDesktop().clipboard)
{
    return {.started = [](browser::PlatformBrowserPageState *) {},
            .disposed = [](browser::PlatformBrowserPageState *) {},
            .openExtensionInline = &browser::PlatformBrowserPageState::showInRuntime,
            .videoPlaylists = browser::PageMedia::VideoPlaylists::none(),
            .privateTabs = privateTabs,
            .launcher = quietDesktop().launcher,
            .clipboard = clipboard,
            .secrets = quietDesktop().secrets,
            .adFilters = adFilters,
            .adRequests = adRequests};
}

inline browser::PageNeighbours quietPageNeighbours(browser::LockedPrivateTabs &privateTabs, PageFilters &filters,
                                                   platform::Clipboard &clipboard = quietDesktop().clipboard)
{
    return quietPageNeighbours(privateTabs, filters.adFilters, filters.adRequests, clipboard);
}

// A browser page for a test of a single page, over a runtime of its own (or over the services the
// test hands it).
class TestBrowserPage : private UnkeptPrivateTabs, private OwnExtensionRuntime, public browser::PlatformBrowserPageState {
public:
    TestBrowserPage(browser::BrowsingLibrary *library, ControllerFactory factory, QObject *parent = nullptr)
        : UnkeptPrivateTabs()
        , OwnExtensionRuntime()
        , PlatformBrowserPageState(library, std::move(factory), *runtime, quietPageNeighbours(unkeptTabs, ownFilters, ownRequests), parent)
    {
    }
    TestBrowserPage(browser::BrowsingLibrary *library, ControllerFactory factory, extensions::RuntimeServices services,
                    QObject *parent = nullptr)
        : UnkeptPrivateTabs()
        , OwnExtensionRuntime(services)
        , PlatformBrowserPageState(library, std::move(factory), *runtime, quietPageNeighbours(unkeptTabs, ownFilters, ownRequests), parent)
    {
    }
    TestBrowserPage(browser::BrowsingLibrary *library, ControllerFactory factory, filtering::UserScriptService &scripts,
                    QObject *parent = nullptr)
        : UnkeptPrivateTabs()
        , OwnExtensionRuntime(scripts)
        , PlatformBrowserPageState(library, std::move(factory), *runtime, quietPageNeighbours(unkeptTabs, ownFilters, ownRequests), parent)
    {
    }
    // A page whose ad blocking, and its runtime's, is the filters a test installed.
    TestBrowserPage(browser::BrowsingLibrary *library, ControllerFactory factory, filtering::UserScriptService &scripts,
                    filtering::AdFilterService &filters, filtering::AdRequestFilter &requests, QObject *parent = nullptr)
        : UnkeptPrivateTabs()
        , OwnExtensionRuntime(scripts, filters)
        , PlatformBrowserPageState(library, std::move(factory), *runtime, quietPageNeighbours(unkeptTabs, filters, requests), parent)
    {
    }
    TestBrowserPage(browser::BrowsingLibrary *library, ControllerFactory factory, extensions::ExtensionServer &server,
                    filtering::UserScriptService &scripts, filtering::AdFilterService &filters, filtering::AdRequestFilter &requests,
                    QObject *parent = nullptr)
        : UnkeptPrivateTabs()
        , OwnExtensionRuntime(server, scripts, filters)
        , PlatformBrowserPageState(library, std::move(factory), *runtime, quietPageNeighbours(unkeptTabs, filters, requests), parent)
    {
    }
    TestBrowserPage(browser::BrowsingLibrary *library, ControllerFactory factory, extensions::ExtensionServer &server,
                    filtering::UserScriptService &scripts, QObject *parent = nullptr)
        : UnkeptPrivateTabs()
        , OwnExtensionRuntime(server, scripts)
        , PlatformBrowserPageState(library, std::move(factory), *runtime, quietPageNeighbours(unkeptTabs, ownFilters, ownRequests), parent)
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
