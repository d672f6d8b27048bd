#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace corvane::desktop {

// Routes the commands of the user's key bindings: the active browser page first (through the
// command dispatcher), else the screen the command names. The composition root hands in how each
// screen opens; a screen it has none for only names itself in the console.
class MacOsAppMenuBridge {
public:
    struct Routes {
        // The app's navigator is there (the root element is up).
        std::function<bool()> navigatorReady;
        std::function<void()> settings;
        std::function<void()> keyboardShortcuts;
        std::function<void()> downloads;
        std::function<void()> audioLibrary;
        std::function<void()> gallery;
        std::function<void()> linkStorage;
        std::function<void()> lockedFolder;
        std::function<void()> quickDownloader;
        // A browser page at the search engine's home (private: at about:blank).
        std::function<void()> newBrowserPage;
        std::function<void()> newPrivateBrowserPage;
        std::function<void()> assistant;
        std::function<void()> help;
        // Runs a callback after the next drawn frame.
        std::function<void(std::function<void()>)> afterFrame;
    };

    static MacOsAppMenuBridge &instance();
    void setRoutes(Routes routes) { m_routes = std::move(routes); }

    // The page's name for a shortcut command where the two vocabularies differ (go_back is back).
    static QString pageCommandFor(const QString &shortcutCommand);
    // Whether the command is one a browser page must serve (pushed for it when none is there).
    static bool isBrowserCommand(const QString &command);

    QCoro::Task<> dispatch(QString command);
    // Nothing to keep in step on this platform: there is no native application menu.
    void syncShortcuts() {}

private:
    bool route(const QString &command);
    Routes m_routes;
};

} // namespace corvane::desktop
