#pragma once

#include "browser/platformbrowserpagestate.h"
#include "media/pagedownloadcoordinator.h"

#include <QStringList>
#include <QUrl>

namespace corvane::browser {
class BrowsingLibrary;
class PageExtensions;
} // namespace corvane::browser
namespace corvane::webview {
class WebProfiles;
class WebViewHost;
} // namespace corvane::webview

namespace corvane::navigation {

// The tab management screen, registered under its route name.
inline QUrl tabsManagementPage() { return QUrl(QStringLiteral("qrc:/Corvane/Navigation/qml/TabsManagementPage.qml")); }

struct InstallServices {
    browser::BrowsingLibrary *library = nullptr;
    // The profile's extension runtime, handed to every page (the composition root makes it).
    browser::PageExtensions *extensions = nullptr;
    webview::WebProfiles *profiles = nullptr;
    webview::WebViewHost *webViews = nullptr;
    // What each page's media coordinator is built with (kept alive by the caller).
    const media::PageDownloadCoordinator::Services *pageDownloads = nullptr;
    // The view that draws a browser page (the chrome's).
    QUrl pageView;
    // What every page tells and asks of the subsystems above it.
    browser::PageNeighbours pages;
};

// The browser session of the main navigation: the icon fonts, each tab's page with its view from
// the web view host, the host's gesture tracker, the library, the profile's extension runtime and
// its own media coordinator; the engine's own downloads in either profile routed to the page of
// the tab whose view asked; the new-tab address; refused pop-ups counted in the block audit.
void install(const InstallServices &services);

// The start screen's ad-block switch is the filters' second switch (part of install, with the
// ad filter of the pages).
void installAdBlockSwitch(filtering::AdFilterService &filters);

} // namespace corvane::navigation
