#pragma once

#include "channels/methodchannel.h"
#include "desktop/desktopcommanddispatcher.h"

#include <QCoro/QCoroTask>
#include <QKeySequence>
#include <QObject>
#include <QString>

#include <functional>

namespace corvane::browser {
class PlatformBrowserPageState;
}

namespace corvane::desktop {

class CommandScreens;
class DesktopTabWindowService;

// The one road of every desktop command: the application menu's items, the user's key bindings,
// the host's accelerators and the assistant's key command all end in run(). The page's own tab
// and navigation commands go to the page state; the window, zoom, editing, detaching a tab and the
// screens a command names (screens) are run here; a tab moves into a window of its own through
// tabWindows. The composition root hands in what the screens need; a page registers
// pageHandler(page) with dispatcher through pages when its state starts. All four outlive this.
class DesktopPageCommands : public QObject {
    Q_OBJECT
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
        // Extra work on quitting beyond quitRequested (tests record it).
        std::function<void()> quitApp;
        // An editing key (undo, cut, ...) to the focused field.
        std::function<void(QKeySequence::StandardKey key)> editFocused;
    };

    DesktopPageCommands(DesktopCommandDispatcher &dispatcher, DesktopBrowserCommandService &pages, CommandScreens &screens,
                        DesktopTabWindowService &tabWindows, QObject *parent = nullptr);
    void setServices(Services services) { m_services = std::move(services); }

    // Every command id of the application menu, the key bindings and the host's accelerators.
    static QStringList commandIds();
    // The one name of a command that the key bindings spell differently (go_back is back).
    static QString canonical(const QString &command);

    // Runs one command, on the page when there is one (null or unmounted: no page is open); true
    // when something ran it. A command that needs a page and has none opens a browser page and
    // goes to it once it is there.
    QCoro::Task<bool> run(browser::PlatformBrowserPageState *page, QString command);
    // Runs a command on the page that registered last, or with no page.
    QCoro::Task<bool> dispatch(QString command);
    // The desktop-commands channel: "command" with the name is dispatched and answered with null at
    // once; any other method is not implemented.
    void handleMethodCall(const channels::MethodCall &call, const channels::Responder &responder);
    // The handler a page registers with the dispatcher.
    DesktopCommandDispatcher::Handler pageHandler(browser::PlatformBrowserPageState *page);

    // The page registration: a page state attaches at its start and detaches at its disposal (the
    // composition root hands these to every page).
    void pageStarted(browser::PlatformBrowserPageState *page);
    void pageDisposed(browser::PlatformBrowserPageState *page);

    // The standard editing key of an edit_* command, or nothing.
    static std::optional<QKeySequence::StandardKey> editKeyOf(const QString &command);

signals:
    // The user asked to quit the program; the composition root ends it.
    void quitRequested();

private:
    bool openScreen(const QString &command, browser::PlatformBrowserPageState *page);
    // The parts of run(): each says whether it ran the command.
    bool runOnNewPage(const QString &command);
    QCoro::Task<bool> runWindowCommand(QString command);
    bool runAppCommand(const QString &command, browser::PlatformBrowserPageState *page);
    bool runScreenAction(const QString &command, browser::PlatformBrowserPageState *page);
    bool runPageCommand(const QString &command, browser::PlatformBrowserPageState *page);
    void detachCurrentTab(browser::PlatformBrowserPageState *page);
    DesktopCommandDispatcher &m_dispatcher;
    DesktopBrowserCommandService &m_pages;
    CommandScreens &m_screens;
    DesktopTabWindowService &m_tabWindows;
    Services m_services;
};

} // namespace corvane::desktop
