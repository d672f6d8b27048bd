/*
 * Takes a shortcut command and finds who serves it. dispatch() offers it to the active browser
 * page under the page's own name for it; if no page runs it, a browser command opens a new page
 * and is sent again, and another command goes to route(), which opens a screen. The routes must be
 * set beforehand, or a known command only leaves a debug message.
 */
#include "desktop/macosappmenubridge.h"

#include "desktop/desktopcommanddispatcher.h"
#include "desktop/logging.h"
#include "desktop/tasks.h"

#include <QHash>

namespace corvane::desktop {

namespace {

void run(const std::function<void()> &action, const char *name)
{
    // Calling an empty std::function would throw, so a route that was not set is only logged, at
    // debug level.
    if (action)
        action();
    else
        qCDebug(lcDesktop) << "no screen for" << name;
}

} // namespace

MacOsAppMenuBridge &MacOsAppMenuBridge::instance()
{
    static MacOsAppMenuBridge bridge;
    return bridge;
}

QString MacOsAppMenuBridge::pageCommandFor(const QString &shortcutCommand)
{
    static const QHash<QString, QString> aliases = {
        {QStringLiteral("go_back"), QStringLiteral("back")},
        {QStringLiteral("go_forward"), QStringLiteral("forward")},
        {QStringLiteral("add_bookmark"), QStringLiteral("bookmark_page")},
        {QStringLiteral("hard_reload"), QStringLiteral("reload_page")},
        {QStringLiteral("fullscreen"), QStringLiteral("toggle_fullscreen")},
    };
    return aliases.value(shortcutCommand, shortcutCommand);
}

// Expects the shortcut's name, so ask before pageCommandFor() translates it: "go_back" is in the
// list, "back" is not. "fullscreen" is left out on purpose of the flow in dispatch(): no page is
// opened for it, and route() accepts it.
bool MacOsAppMenuBridge::isBrowserCommand(const QString &command)
{
    static const QStringList browserCommands = {
        QStringLiteral("history"),   QStringLiteral("bookmarks"),    QStringLiteral("find_in_page"),
        QStringLiteral("reload_page"), QStringLiteral("hard_reload"), QStringLiteral("focus_address"),
        QStringLiteral("go_back"),   QStringLiteral("go_forward"),   QStringLiteral("close_tab"),
        QStringLiteral("reopen_closed_tab"), QStringLiteral("next_tab"), QStringLiteral("previous_tab"),
        QStringLiteral("tabs_overview"), QStringLiteral("zoom_in"),  QStringLiteral("zoom_out"),
        QStringLiteral("zoom_reset"), QStringLiteral("save_page"),   QStringLiteral("add_bookmark"),
        QStringLiteral("extensions"), QStringLiteral("app_home"),
    };
    return browserCommands.contains(command);
}

QCoro::Task<> MacOsAppMenuBridge::dispatch(QString command)
{
    // A missing navigatorReady counts as ready; only one that answers false drops the command,
    // which is not queued.
    if (m_routes.navigatorReady && !m_routes.navigatorReady())
        co_return;
    // Read before the await, since the command itself may change which page is active.
    const bool hadPage = DesktopCommandDispatcher::instance().activePage() != nullptr;
    if (co_await DesktopCommandDispatcher::instance().dispatchToActiveBrowser(pageCommandFor(command)))
        co_return;
    if (isBrowserCommand(command)) {
        // A page that is there and does not run it: pushing another would only do the same.
        if (hadPage)
            co_return;
        run(m_routes.newBrowserPage, "a browser page");
        // Two frames later the new page has registered: the command goes to it.
        const auto again = [command] {
            // The command is a parameter, not a capture: parameters are copied into the
            // coroutine's frame, while captures would go with the lambda object once it suspends.
            detach([](QString command) -> QCoro::Task<> {
                co_await DesktopCommandDispatcher::instance().dispatchToActiveBrowser(pageCommandFor(command));
            }(command), "a shortcut command");
        };
        if (m_routes.afterFrame) {
            const auto afterFrame = m_routes.afterFrame;
            // Nesting the calls gives the two frames: the first callback only asks for the second,
            // which runs the command. The local copy keeps the function usable even if setRoutes()
            // replaces the routes in between.
            afterFrame([afterFrame, again] { afterFrame(again); });
        } else {
            again();
        }
        co_return;
    }
    if (!route(command))
        qCInfo(lcDesktop).noquote() << "MacOsAppMenuBridge: ignoring unknown route" << (QLatin1Char('"') + command + QLatin1Char('"'));
}

bool MacOsAppMenuBridge::route(const QString &command)
{
    const Routes &r = m_routes;
    // The table points at the route functions rather than testing them, so a known command whose
    // screen is unset is still found. It counts as routed, and run() logs the gap; false is kept
    // for names that are not in the table.
    const QHash<QString, std::pair<const std::function<void()> *, const char *>> table = {
        {QStringLiteral("settings"), {&r.settings, "settings"}},
        {QStringLiteral("keyboard_shortcuts"), {&r.keyboardShortcuts, "keyboard_shortcuts"}},
        {QStringLiteral("downloads"), {&r.downloads, "downloads"}},
        {QStringLiteral("audio_library"), {&r.audioLibrary, "audio_library"}},
        {QStringLiteral("gallery"), {&r.gallery, "gallery"}},
        {QStringLiteral("link_storage"), {&r.linkStorage, "link_storage"}},
        {QStringLiteral("locked_folder"), {&r.lockedFolder, "locked_folder"}},
        {QStringLiteral("quick_downloader"), {&r.quickDownloader, "quick_downloader"}},
        {QStringLiteral("new_tab"), {&r.newBrowserPage, "new_tab"}},
        {QStringLiteral("new_incognito_tab"), {&r.newPrivateBrowserPage, "new_incognito_tab"}},
        {QStringLiteral("ossel_assistant"), {&r.assistant, "ossel_assistant"}},
        {QStringLiteral("faq"), {&r.help, "faq"}},
    };
    if (command == QLatin1StringView("fullscreen"))
        return true; // nothing to do without a page
    const auto it = table.constFind(command);
    if (it == table.constEnd())
        return false;
    run(*it->first, it->second);
    return true;
}

} // namespace corvane::desktop
