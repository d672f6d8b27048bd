/*
 * Looks a command up in a table of screens and calls the function that setRoutes supplied for it,
 * if there is one.
 */
#include "desktop/commandscreens.h"

#include "desktop/desktoppagecommands.h"
#include "desktop/logging.h"

#include <QHash>

namespace corvane::desktop {

QString CommandScreens::pageCommandFor(const QString &shortcutCommand)
{
    return DesktopPageCommands::canonical(shortcutCommand);
}

bool CommandScreens::openScreen(const QString &command)
{
    const Routes &r = m_routes;
    // The entries point into m_routes and copy no function, and the table is built on each call,
    // so it follows the routes set last. The second name is for the log line.
    const QHash<QString, std::pair<const std::function<void()> *, const char *>> table = {
        {QStringLiteral("settings"), {&r.settings, "settings"}},
        {QStringLiteral("downloads"), {&r.downloads, "downloads"}},
        {QStringLiteral("audio_library"), {&r.audioLibrary, "audio_library"}},
        {QStringLiteral("gallery"), {&r.gallery, "gallery"}},
        {QStringLiteral("link_storage"), {&r.linkStorage, "link_storage"}},
        {QStringLiteral("locked_folder"), {&r.lockedFolder, "locked_folder"}},
        {QStringLiteral("app_home"), {&r.appHome, "app_home"}},
        {QStringLiteral("new_tab"), {&r.newBrowserPage, "new_tab"}},
        {QStringLiteral("new_incognito_tab"), {&r.newPrivateBrowserPage, "new_incognito_tab"}},
        {QStringLiteral("ossel_assistant"), {&r.assistant, "ossel_assistant"}},
        {QStringLiteral("extensions"), {&r.extensionLibrary, "extensions"}},
    };
    const auto it = table.constFind(command);
    if (it == table.constEnd())
        return false;
    // A known command without a function still counts as recognised: "gallery" with an empty route
    // is logged and gives true, while "go_back", which has no entry, gives false above.
    if (*it->first)
        (*it->first)();
    else
        qCDebug(lcDesktop) << "no screen for" << it->second;
    return true;
}

} // namespace corvane::desktop
