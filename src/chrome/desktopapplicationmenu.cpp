#include "chrome/desktopapplicationmenu.h"

#include "i18n/browserwindowstrings.h"

namespace corvane::chrome {

namespace {

DesktopApplicationMenuState::Item item(const char *submenu, const char *key, const char *command, const char *shortcut = "")
{
    return {QString::fromLatin1(submenu), QString::fromLatin1(key), QString::fromLatin1(command), QString::fromLatin1(shortcut)};
}

DesktopApplicationMenuState::Item divider(const char *submenu) { return item(submenu, "", ""); }

// The one item whose text is the tab context menu's.
constexpr QLatin1StringView kSplitKey{"open_split_view"};

} // namespace

const QList<DesktopApplicationMenuState::Item> &DesktopApplicationMenuState::items()
{
    static const QList<Item> table = {
        item("corvane", "settings", "settings", "Ctrl+,"),
        item("corvane", "about_corvane", "about"),
        divider("corvane"),
        item("corvane", "quit_corvane", "quit_app", "Ctrl+Q"),
        item("file", "new_tab", "new_tab", "Ctrl+T"),
        item("file", "new_incognito_tab", "new_incognito_tab", "Ctrl+Shift+N"),
        item("file", "reopen_closed_tab", "reopen_closed_tab", "Ctrl+Shift+T"),
        divider("file"),
        item("file", "quick_downloader", "quick_downloader", "Ctrl+Shift+D"),
        item("file", "downloads", "downloads", "Ctrl+J"),
        item("file", "save_page_as", "save_page", "Ctrl+S"),
        item("file", "add_bookmark", "bookmark_page", "Ctrl+D"),
        divider("file"),
        item("file", "close_tab", "close_tab", "Ctrl+W"),
        item("file", "close_window", "close_window", "Ctrl+Shift+W"),
        item("edit", "undo", "edit_undo", "Ctrl+Z"),
        item("edit", "redo", "edit_redo", "Ctrl+Shift+Z"),
        divider("edit"),
        item("edit", "cut", "edit_cut", "Ctrl+X"),
        item("edit", "copy", "edit_copy", "Ctrl+C"),
        item("edit", "paste", "edit_paste", "Ctrl+V"),
        item("edit", "select_all", "edit_select_all", "Ctrl+A"),
        divider("edit"),
        item("edit", "find_in_page", "find_in_page", "Ctrl+F"),
        item("view", "reload_page", "reload_page", "Ctrl+R"),
        item("view", "focus_address_bar", "focus_address", "Ctrl+L"),
        divider("view"),
        item("view", "zoom_in", "zoom_in", "Ctrl++"),
        item("view", "zoom_out", "zoom_out", "Ctrl+-"),
        item("view", "actual_size", "zoom_reset", "Ctrl+0"),
        item("view", "toggle_full_screen", "toggle_fullscreen", "F11"),
        item("window", "next_tab", "next_tab", "Ctrl+Tab"),
        item("window", "previous_tab", "previous_tab", "Ctrl+Shift+Tab"),
        divider("window"),
        item("window", "move_tab_to_new_window", "detach_current_tab"),
        item("window", kSplitKey.data(), "split_with_next_tab"),
        divider("window"),
        item("window", "minimize", "minimize_window", "Ctrl+M"),
        item("window", "maximize_restore", "toggle_maximize"),
        item("help", "corvane_help", "faq", "F1"),
        item("help", "keyboard_shortcuts", "keyboard_shortcuts"),
    };
    return table;
}

QStringList DesktopApplicationMenuState::commandIds()
{
    QStringList ids;
    for (const Item &i : items()) {
        if (!i.command.isEmpty())
            ids.append(i.command);
    }
    return ids;
}

QVariantList DesktopApplicationMenuState::submenus() const
{
    QVariantList out;
    QString current;
    QVariantList entries;
    auto flush = [&] {
        if (!current.isEmpty())
            out.append(QVariantMap{{QStringLiteral("title"), i18n::DesktopMenuStrings::get(current)},
                                   {QStringLiteral("items"), entries}});
        entries.clear();
    };
    for (const Item &i : items()) {
        if (i.submenu != current) {
            flush();
            current = i.submenu;
        }
        const QString text = i.textKey.isEmpty()      ? QString()
                             : i.textKey == kSplitKey ? i18n::DesktopTabContextStrings::openSplitView()
                                                      : i18n::DesktopMenuStrings::get(i.textKey);
        entries.append(QVariantMap{{QStringLiteral("text"), text},
                                   {QStringLiteral("command"), i.command},
                                   {QStringLiteral("shortcut"), i.shortcut},
                                   {QStringLiteral("divider"), i.textKey.isEmpty()}});
    }
    flush();
    return out;
}

} // namespace corvane::chrome
