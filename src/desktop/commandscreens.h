#pragma once

#include <QString>

#include <functional>

namespace corvane::desktop {

// The table of screens a command names. The composition root hands in how each screen opens; a
// screen it has none for only names itself in the console. The user's key bindings reach the one
// command road through DesktopPageCommands::dispatch.
class CommandScreens {
public:
    struct Routes {
        // The app's navigator is there (the root element is up).
        std::function<bool()> navigatorReady;
        std::function<void()> settings;
        std::function<void()> downloads;
        std::function<void()> audioLibrary;
        std::function<void()> gallery;
        std::function<void()> linkStorage;
        std::function<void()> lockedFolder;
        // The start screen, with every screen above it closed.
        std::function<void()> appHome;
        // A browser page at the search engine's home (private: at about:blank).
        std::function<void()> newBrowserPage;
        std::function<void()> newPrivateBrowserPage;
        std::function<void()> assistant;
        // The installed extensions, for the extensions key away from a browser page.
        std::function<void()> extensionLibrary;
        // Runs a callback after the next drawn frame.
        std::function<void(std::function<void()>)> afterFrame;
    };

    void setRoutes(Routes routes) { m_routes = std::move(routes); }
    const Routes &routes() const { return m_routes; }

    // The page's name for a shortcut command where the two vocabularies differ (go_back is back).
    static QString pageCommandFor(const QString &shortcutCommand);

    // Opens the screen the command names; false when it names none.
    bool openScreen(const QString &command);

private:
    Routes m_routes;
};

} // namespace corvane::desktop
