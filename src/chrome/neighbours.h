#pragma once

#include <QString>

#include <functional>

namespace corvane::browser {
class PlatformBrowserPageState;
}
namespace corvane::platform {
class MessageBarHost;
}
namespace corvane::webview {
class IWebViewController;
}

namespace corvane::chrome {

// What the browser chrome calls in subsystems that other parts of the program own (sheets of the
// main navigation, page tools, the extensions page, sharing, voice input, the quick downloader).
// The composition root installs them once; tests install their own recorders.
struct ChromeNeighbours {
    using PageCall = std::function<void(browser::PlatformBrowserPageState *page)>;
    PageCall showTabsOverview, showHistory, showBookmarks, translatePage, enableReadMode, saveCurrentPage, showLiveZoom,
        openCustomizeToolbarRoot;
    // Listens once and answers the trimmed transcript (empty: nothing heard).
    std::function<void(std::function<void(const QString &transcript)> done)> voiceSearch;
    std::function<void(const QString &url)> shareLink;
    // The QR scanner over the program's camera permission, into the active tab's view (null: no
    // tab), its messages on messages. A table without a scanner scans nothing.
    std::function<void(webview::IWebViewController *view, platform::MessageBarHost *messages)> scanQr =
        [](webview::IWebViewController *, platform::MessageBarHost *) {};
    // The one road of desktop commands (the application menu's items): runs the command on the page.
    std::function<void(browser::PlatformBrowserPageState *page, const QString &command)> runCommand;
    std::function<bool()> mediaButtonEnabled;
    std::function<void(bool enabled)> setMediaButtonEnabled;

    static ChromeNeighbours &current();
    static void install(const ChromeNeighbours &neighbours);
};

} // namespace corvane::chrome
