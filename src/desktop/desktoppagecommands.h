#pragma once

#include "desktop/desktopcommanddispatcher.h"

#include <QCoro/QCoroTask>
#include <QKeySequence>
#include <QString>

#include <functional>

namespace corvane::browser {
class PlatformBrowserPageState;
}

namespace corvane::desktop {

// The desktop commands a browser page answers beyond the tab and navigation commands the page
// state runs itself: the window, zoom, editing, detaching a tab, and the screens the page opens.
// The composition root hands in what the screens need; a page registers pageHandler(page) with the
// dispatcher when its state starts.
class DesktopPageCommands {
public:
    using PageAction = std::function<void(browser::PlatformBrowserPageState *page)>;
    struct Services {
        PageAction savePage;
        PageAction showHistory;
        PageAction showBookmarks;
        PageAction showAbout;
        PageAction showHelp;
        PageAction showKeyboardShortcuts;
        // The quick downloader on an address (the current tab's).
        std::function<void(const QString &url)> quickDownloader;
        // Split view: the tab chooser, or closing the split.
        PageAction splitWithNextTab;
        PageAction closeSplitView;
        PageAction showTabContextMenu;
        std::function<void()> quitApp;
        // An editing key (undo, cut, ...) to the focused field.
        std::function<void(QKeySequence::StandardKey key)> editFocused;
    };

    static DesktopPageCommands &instance();
    void setServices(Services services) { m_services = std::move(services); }

    // Runs one command on the page; true when the page ran it.
    QCoro::Task<bool> run(browser::PlatformBrowserPageState *page, QString command);
    // The handler a page registers with the dispatcher.
    DesktopCommandDispatcher::Handler pageHandler(browser::PlatformBrowserPageState *page);

    // Attaches every page state at its start and detaches it at its disposal.
    static void installPageRegistration();

    // The standard editing key of an edit_* command, or nothing.
    static std::optional<QKeySequence::StandardKey> editKeyOf(const QString &command);
    // Sends the key's first binding to the object that has the keyboard focus.
    static void sendToFocusObject(QKeySequence::StandardKey key);

private:
    Services m_services;
};

} // namespace corvane::desktop
