/*
 * Turns a command id into the work it names and tells the caller whether anything took it. A host
 * call enters at handleMethodCall and goes through dispatch, which gives the id to the active
 * page's handler or, with no page, straight to run; the page handlers end in run as well. There
 * the id gets its canonical spelling and passes from stage to stage, the page state first and the
 * named screens last, until one stage reports it as taken. The stages share the services set by
 * the composition root and the routes of the screens object, many of them optional functions that
 * are tested before use.
 */
#include "desktop/desktoppagecommands.h"

#include "browser/browsertab.h"
#include "browser/platformbrowserpagestate.h"
#include "desktop/desktoptabwindowservice.h"
#include "desktop/logging.h"
#include "desktop/commandscreens.h"
#include "desktop/tasks.h"
#include "desktop/windowswindowchrome.h"
#include "i18n/catalogregistry.h"
#include "settings/browserprefs.h"
#include "webview/webviewhost.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <algorithm>

namespace corvane::desktop {

namespace {

// The comparison is exact and case-sensitive, so ids must arrive in the spelling used here.
bool is(const QString &command, const char *id) { return command == QLatin1StringView(id); }

// An unset action is only logged. runScreenAction still reports the command as taken then, so run
// does not go on looking for another screen.
void call(const DesktopPageCommands::PageAction &action, browser::PlatformBrowserPageState *page, const char *name)
{
    if (action)
        action(page);
    else
        qCDebug(lcDesktop) << "no screen for" << name;
}

// A std::exception from the window ends here as a warning. runWindowCommand therefore answers true
// even when the window call failed: its answer says that the id was a window command, not that the
// window changed.
QCoro::Task<> windowCall(QCoro::Task<> task, const char *what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qCWarning(lcDesktop).noquote() << what << "failed:" << e.what();
    }
}

// Takes no page, so the zoom commands run with or without one. runAppCommand passes 1, -1 and, for
// zoom_reset, 0.
void zoomBy(int steps)
{
    webview::WebViewHost::stepPageZoom(steps);
}

} // namespace

DesktopPageCommands::DesktopPageCommands(DesktopCommandDispatcher &dispatcher, DesktopBrowserCommandService &pages, CommandScreens &screens,
                                         DesktopTabWindowService &tabWindows, QObject *parent)
    : QObject(parent)
    , m_dispatcher(dispatcher)
    , m_pages(pages)
    , m_screens(screens)
    , m_tabWindows(tabWindows)
{
}

// The empty result doubles as the test for an editing command: runAppCommand asks this inside its
// condition and goes on to the next kind of command when nothing comes back.
std::optional<QKeySequence::StandardKey> DesktopPageCommands::editKeyOf(const QString &command)
{
    static const QHash<QString, QKeySequence::StandardKey> keys = {
        {QStringLiteral("edit_undo"), QKeySequence::Undo},
        {QStringLiteral("edit_redo"), QKeySequence::Redo},
        {QStringLiteral("edit_cut"), QKeySequence::Cut},
        {QStringLiteral("edit_copy"), QKeySequence::Copy},
        {QStringLiteral("edit_paste"), QKeySequence::Paste},
        {QStringLiteral("edit_select_all"), QKeySequence::SelectAll},
    };
    const auto it = keys.constFind(command);
    if (it == keys.constEnd())
        return std::nullopt;
    return *it;
}

QStringList DesktopPageCommands::commandIds()
{
    // The application menu's, the key bindings' and the host's accelerators' ids, in one list.
    static const QStringList ids = {
        QStringLiteral("settings"),
        QStringLiteral("about"),
        QStringLiteral("quit_app"),
        QStringLiteral("new_tab"),
        QStringLiteral("new_incognito_tab"),
        QStringLiteral("reopen_closed_tab"),
        QStringLiteral("quick_downloader"),
        QStringLiteral("downloads"),
        QStringLiteral("save_page"),
        QStringLiteral("bookmark_page"),
        QStringLiteral("close_tab"),
        QStringLiteral("close_window"),
        QStringLiteral("edit_undo"),
        QStringLiteral("edit_redo"),
        QStringLiteral("edit_cut"),
        QStringLiteral("edit_copy"),
        QStringLiteral("edit_paste"),
        QStringLiteral("edit_select_all"),
        QStringLiteral("find_in_page"),
        QStringLiteral("reload_page"),
        QStringLiteral("focus_address"),
        QStringLiteral("zoom_in"),
        QStringLiteral("zoom_out"),
        QStringLiteral("zoom_reset"),
        QStringLiteral("toggle_fullscreen"),
        QStringLiteral("next_tab"),
        QStringLiteral("previous_tab"),
        QStringLiteral("detach_current_tab"),
        QStringLiteral("split_with_next_tab"),
        QStringLiteral("minimize_window"),
        QStringLiteral("toggle_maximize"),
        QStringLiteral("faq"),
        QStringLiteral("keyboard_shortcuts"),
        QStringLiteral("select_tab_1"),
        QStringLiteral("select_tab_2"),
        QStringLiteral("select_tab_3"),
        QStringLiteral("select_tab_4"),
        QStringLiteral("select_tab_5"),
        QStringLiteral("select_tab_6"),
        QStringLiteral("select_tab_7"),
        QStringLiteral("select_tab_8"),
        QStringLiteral("select_last_tab"),
        QStringLiteral("go_back"),
        QStringLiteral("go_forward"),
        QStringLiteral("back"),
        QStringLiteral("forward"),
        QStringLiteral("hard_reload"),
        QStringLiteral("app_home"),
        QStringLiteral("fullscreen"),
        QStringLiteral("add_bookmark"),
        QStringLiteral("tabs_overview"),
        QStringLiteral("history"),
        QStringLiteral("bookmarks"),
        QStringLiteral("extensions"),
        QStringLiteral("ossel_assistant"),
        QStringLiteral("audio_library"),
        QStringLiteral("gallery"),
        QStringLiteral("link_storage"),
        QStringLiteral("locked_folder"),
        QStringLiteral("close_split_view"),
        QStringLiteral("show_tab_context_menu"),
    };
    return ids;
}

// An id without an alias comes back unchanged, and no alias leads to another alias, so applying
// this twice gives the same as once. For example go_back becomes back, while back stays back.
// Since hard_reload becomes reload_page, the later stages cannot tell those two apart.
QString DesktopPageCommands::canonical(const QString &command)
{
    static const QHash<QString, QString> aliases = {
        {QStringLiteral("go_back"), QStringLiteral("back")},
        {QStringLiteral("go_forward"), QStringLiteral("forward")},
        {QStringLiteral("add_bookmark"), QStringLiteral("bookmark_page")},
        {QStringLiteral("hard_reload"), QStringLiteral("reload_page")},
        {QStringLiteral("fullscreen"), QStringLiteral("toggle_fullscreen")},
    };
    return aliases.value(command, command);
}

namespace {

// Commands that only a browser page serves: with none open, one is opened for them.
bool needsPage(const QString &command)
{
    // Only canonical spellings belong here, because run translates the id before it asks: go_back
    // is found as back, and add_bookmark as bookmark_page.
    static const QStringList commands = {
        QStringLiteral("find_in_page"),
        QStringLiteral("reload_page"),
        QStringLiteral("focus_address"),
        QStringLiteral("back"),
        QStringLiteral("forward"),
        QStringLiteral("close_tab"),
        QStringLiteral("reopen_closed_tab"),
        QStringLiteral("next_tab"),
        QStringLiteral("previous_tab"),
        QStringLiteral("tabs_overview"),
        QStringLiteral("save_page"),
        QStringLiteral("bookmark_page"),
        QStringLiteral("detach_current_tab"),
        QStringLiteral("split_with_next_tab"),
        QStringLiteral("close_split_view"),
        QStringLiteral("show_tab_context_menu"),
    };
    return commands.contains(command);
}

// The focused window wins; without one, the first visible top-level window is taken. The result is
// null when no window is visible, and the caller has to handle that.
QWindow *shownWindow()
{
    if (QWindow *focused = QGuiApplication::focusWindow())
        return focused;
    const QList<QWindow *> windows = QGuiApplication::topLevelWindows();
    for (QWindow *w : windows) {
        if (w->isVisible())
            return w;
    }
    return nullptr;
}

} // namespace

QCoro::Task<bool> DesktopPageCommands::dispatch(QString command)
{
    const CommandScreens::Routes &routes = m_screens.routes();
    // An unset navigatorReady counts as ready. When it is set and says no, the command is dropped
    // with false and is not kept for later.
    if (routes.navigatorReady && !routes.navigatorReady())
        co_return false;
    // With an active page the dispatcher calls the handler that pageHandler made, which comes back
    // to run with that page. Calling run directly from here would leave the page out.
    if (m_dispatcher.activePage())
        co_return co_await m_dispatcher.dispatchToActiveBrowser(std::move(command));
    co_return co_await run(nullptr, std::move(command));
}

void DesktopPageCommands::handleMethodCall(const channels::MethodCall &call, const channels::Responder &responder)
{
    // A "command" call whose argument is not a string gets the same answer as an unknown method,
    // so toString below reads a real string.
    if (call.method != QLatin1StringView("command") || call.arguments.typeId() != QMetaType::QString) {
        responder.notImplemented();
        return;
    }
    // The host does not wait: the answer goes at once, and the command takes the road of every
    // other (the page's, or the screen it names with no page open).
    responder.success();
    const QString command = call.arguments.toString();
    // The lambda captures nothing and receives both values as parameters. Parameters are kept in
    // the coroutine's frame, whereas captures would live in the temporary closure, which is gone
    // once the coroutine has suspended and this method has returned.
    detach([](DesktopPageCommands *commands, QString command) -> QCoro::Task<> {
        const bool taken = co_await commands->dispatch(command);
        if (!taken)
            qCDebug(lcDesktop) << "host command not taken:" << command;
    }(this, command),
           "a host command");
}

// With a page, run has already offered these four ids to handleDesktopCommand, so one that arrives
// here was declined by the page and must not open a second way. Without a page they go to the
// screens like the others.
bool DesktopPageCommands::openScreen(const QString &command, browser::PlatformBrowserPageState *page)
{
    // The page's own screens go with it; the rest are the same with and without a page.
    if (page && (is(command, "settings") || is(command, "downloads") || is(command, "new_tab") || is(command, "new_incognito_tab")))
        return false;
    return m_screens.openScreen(command);
}

namespace {

// The commands that open a screen through one of the composition root's actions; those marked
// for a page run only with one. The history and the bookmarks are the start screen's sheets: they
// open without a page too, with no tab opened for them.
struct ScreenAction {
    const char *id;
    // A pointer to a member, not a copy of the function: the table can be constant, and each call
    // reads what m_services holds at that moment, including actions set after start.
    DesktopPageCommands::PageAction DesktopPageCommands::Services::*action;
    // When set, the entry is skipped for a null page, so its action is not called without one.
    bool pageOnly;
};

// Ids are matched after canonical has run, so an alias spelling in this table would not be found.
constexpr ScreenAction kScreenActions[] = {
    {"about", &DesktopPageCommands::Services::showAbout, false},
    {"faq", &DesktopPageCommands::Services::showHelp, false},
    {"keyboard_shortcuts", &DesktopPageCommands::Services::showKeyboardShortcuts, false},
    {"save_page", &DesktopPageCommands::Services::savePage, true},
    {"history", &DesktopPageCommands::Services::showHistory, false},
    {"bookmarks", &DesktopPageCommands::Services::showBookmarks, false},
    {"split_with_next_tab", &DesktopPageCommands::Services::splitWithNextTab, true},
    {"close_split_view", &DesktopPageCommands::Services::closeSplitView, true},
    {"show_tab_context_menu", &DesktopPageCommands::Services::showTabContextMenu, true},
};

} // namespace

QCoro::Task<bool> DesktopPageCommands::run(browser::PlatformBrowserPageState *page, QString command)
{
    // An unmounted page counts as no page from here on, so a command that needs one opens a new
    // page instead of reaching a page that is not on screen.
    if (page && !page->isMounted())
        page = nullptr;
    // This has to come before the first comparison, since the stages below know only the canonical
    // ids.
    command = canonical(command);
    // The page has the first say, so it can take an id that a later stage would also serve.
    if (page && page->handleDesktopCommand(command))
        co_return true;
    // This stands before the other stages so that an id such as save_page waits for a new page.
    // Further down, without a page, it would find no action and end as an unknown route.
    if (!page && needsPage(command))
        co_return runOnNewPage(command);
    auto windowTask = runWindowCommand(command);
    // For an id that is no window command, runWindowCommand ends without waiting on anything, so
    // the page pointer is not carried across a pause before it is used below.
    if (co_await windowTask)
        co_return true;
    // The page test guards runPageCommand, which uses the pointer without checking it. App
    // commands come first because they also work with no page.
    if (runAppCommand(command, page) || (page && runPageCommand(command, page)))
        co_return true;
    if (!openScreen(command, page)) {
        // Only the case without a page is logged as an unknown route; with a page the false result
        // alone tells the caller.
        if (!page)
            qCInfo(lcDesktop).noquote() << "CommandScreens: ignoring unknown route" << (QLatin1Char('"') + command + QLatin1Char('"'));
        co_return false;
    }
    co_return true;
}

bool DesktopPageCommands::runOnNewPage(const QString &command)
{
    // A page that is pushed now registers two frames later: the command goes to it then.
    const CommandScreens::Routes &routes = m_screens.routes();
    // Without this route no page can be opened, so the command is refused before anything is
    // scheduled.
    if (!routes.newBrowserPage) {
        qCDebug(lcDesktop) << "no browser page for" << command;
        return false;
    }
    routes.newBrowserPage();
    // Holds the dispatcher's address and its own copy of the command, because it may run after
    // this method has returned. The dispatcher must still exist by then.
    const auto again = [dispatcher = &m_dispatcher, command] {
        detach([](DesktopCommandDispatcher *dispatcher, QString command) -> QCoro::Task<> {
            // The command goes through the dispatcher to reach the page that has registered
            // meanwhile. Calling run with a null page here would open yet another page.
            co_await dispatcher->dispatchToActiveBrowser(command);
        }(dispatcher, command),
               "a command for a new page");
    };
    if (routes.afterFrame) {
        // The copy lets the first callback schedule the second without reaching back into the
        // routes, which this method only borrowed.
        const auto afterFrame = routes.afterFrame;
        // One call waits one frame, so the nesting gives two: the first frame's callback asks for
        // the next frame, and that one runs the command.
        afterFrame([afterFrame, again] { afterFrame(again); });
    } else {
        again();
    }
    // True means that a page was requested and the command handed on. Whether the page takes it is
    // not known yet.
    return true;
}

// The id is taken by value because this is a coroutine: a reference could outlive the caller's
// string while the window call is awaited.
QCoro::Task<bool> DesktopPageCommands::runWindowCommand(QString command)
{
    if (is(command, "close_window")) {
        co_await windowCall(WindowsWindowChrome::close(), "closing the window");
    } else if (is(command, "minimize_window")) {
        co_await windowCall(WindowsWindowChrome::minimize(), "minimising the window");
    } else if (is(command, "toggle_maximize")) {
        co_await windowCall(WindowsWindowChrome::toggleMaximize(), "maximising the window");
    } else if (is(command, "toggle_fullscreen")) {
        const QWindow *window = shownWindow();
        // The new state is the opposite of the current one: a full-screen window gives full = true
        // and asks for false. With no visible window full is false, so full screen is asked for.
        const bool full = window && window->visibility() == QWindow::FullScreen;
        co_await windowCall(WindowsWindowChrome::setFullScreen(!full), "switching full screen");
    } else {
        co_return false;
    }
    co_return true;
}

bool DesktopPageCommands::runAppCommand(const QString &command, browser::PlatformBrowserPageState *page)
{
    const Services &s = m_services;
    if (is(command, "quit_app")) {
        // The signal goes out first; quitApp is an optional extra and may be unset.
        emit quitRequested();
        if (s.quitApp)
            s.quitApp();
    } else if (is(command, "zoom_in")) {
        zoomBy(1);
    } else if (is(command, "zoom_out")) {
        zoomBy(-1);
    } else if (is(command, "zoom_reset")) {
        zoomBy(0);
    } else if (const auto key = editKeyOf(command)) {
        // Without a receiver the key goes nowhere, yet the command still counts as taken, so no
        // later stage looks for a screen called edit_copy.
        if (s.editFocused)
            s.editFocused(*key);
    } else if (is(command, "quick_downloader")) {
        // The downloader opens empty: it looks at a link only when the user gives it one.
        if (s.quickDownloader)
            s.quickDownloader(QString());
    } else {
        return runScreenAction(command, page);
    }
    return true;
}

bool DesktopPageCommands::runScreenAction(const QString &command, browser::PlatformBrowserPageState *page)
{
    for (const ScreenAction &entry : kScreenActions) {
        if (!is(command, entry.id))
            continue;
        // False here means not taken, so run goes on to its next stage.
        if (entry.pageOnly && !page)
            return false;
        call(m_services.*entry.action, page, entry.id);
        // An entry whose action is unset ends here too, since call has only logged it.
        return true;
    }
    return false;
}

// Expects a page that is not null; run checks this before the call.
bool DesktopPageCommands::runPageCommand(const QString &command, browser::PlatformBrowserPageState *page)
{
    if (is(command, "app_home")) {
        emit page->leaveRequested();
    } else if (is(command, "tabs_overview")) {
        page->showTabsOverview();
    } else if (is(command, "extensions")) {
        // The extensions page, as the browser menu's entry opens it: the list with the ways to add
        // one, also when nothing is installed yet.
        emit page->extensionsPageRequested();
    } else if (is(command, "detach_current_tab")) {
        detachCurrentTab(page);
    } else {
        return false;
    }
    return true;
}

void DesktopPageCommands::detachCurrentTab(browser::PlatformBrowserPageState *page)
{
    browser::BrowserTab *tab = page->activeTab();
    // With no active tab there is nothing to move, but the command still counts as taken by
    // runPageCommand.
    if (!tab)
        return;
    // The new window gets the address and the incognito state, and the tab is closed only after
    // open has succeeded. On failure the tab stays where it is and the user sees a notice.
    if (m_tabWindows.open(tab->isIncognito(), tab->url()))
        page->pageTabs()->closeTab(page->currentIndex());
    else
        emit page->noticeRequested(i18n::catalogText(QStringLiteral("browser_extra"), QStringLiteral("new_window_failed")), 3000);
}

DesktopCommandDispatcher::Handler DesktopPageCommands::pageHandler(browser::PlatformBrowserPageState *page)
{
    // The handler can outlive its page, so it keeps a guarded pointer that turns null when the
    // page is destroyed; calls after that answer false.
    QPointer<browser::PlatformBrowserPageState> guard(page);
    // This lambda is not a coroutine itself. It reads its captures before returning the task, and
    // run keeps its own copies, so the handler may be removed while a command is still running.
    return [this, guard](QString command) -> QCoro::Task<bool> {
        if (!guard)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return run(guard.data(), std::move(command));
    };
}

// Each start makes a handler bound to this one page. pageDisposed must get the same pointer to
// undo the registration.
void DesktopPageCommands::pageStarted(browser::PlatformBrowserPageState *page) { m_pages.attach(page, pageHandler(page)); }

void DesktopPageCommands::pageDisposed(browser::PlatformBrowserPageState *page) { m_pages.detach(page); }

} // namespace corvane::desktop
