#include "chrome/menutiles.h"

#include "chrome/betatag.h"
#include "i18n/browserwindowstrings.h"
#include "i18n/downloadstrings.h"

#include <QHash>

namespace corvane::chrome {

namespace {

MenuTile tile(const char *id, const char *section, const char *label, const char *icon, bool locked = false,
              bool outlined = false)
{
    return {QString::fromLatin1(id), QString::fromLatin1(icon), QString::fromUtf8(label),
            QStringLiteral("section_") + QString::fromLatin1(section), locked, outlined};
}

enum class Catalog { Extra,
                     Ui,
                     Bookmark,
                     MediaToggle };

struct LabelKey {
    const char *id;
    Catalog catalog;
    const char *key;
};

constexpr LabelKey kLabelKeys[] = {
    {"find_in_page", Catalog::Extra, "find_in_page_menu"},
    {"desktop_site", Catalog::Extra, "desktop_site_menu"},
    {"share_page", Catalog::Extra, "share_page"},
    {"add_to_home", Catalog::Extra, "add_to_home"},
    {"copy_link", Catalog::Ui, "copy_link"},
    {"save_page", Catalog::MediaToggle, "save_page_menu_title"},
    {"translate", Catalog::Extra, "translate_page_menu"},
    {"read_mode", Catalog::Extra, "read_mode_menu"},
    {"add_bookmark", Catalog::Ui, "add_bookmark"},
    {"bottom_nav", Catalog::Extra, "show_bottom_nav"},
    {"customize_toolbar", Catalog::Extra, "customize_toolbar"},
    {"ad_block", Catalog::Extra, "adblock_settings_title"},
    {"force_dark", Catalog::Extra, "force_dark_menu"},
    {"new_tab", Catalog::Ui, "new_tab"},
    {"history", Catalog::Ui, "history"},
    {"bookmarks", Catalog::Ui, "bookmarks"},
    {"extensions", Catalog::Bookmark, "ext_title"},
    {"downloads", Catalog::Extra, "all_downloads"},
    {"media_detection", Catalog::MediaToggle, "toggle_title"},
    {"safety_center", Catalog::Extra, "safety_center_menu"},
    {"settings", Catalog::Extra, "open_settings"},
    {"clear_downloads", Catalog::Extra, "clear_downloads_menu"},
    {"debug", Catalog::Extra, "debug_menu"},
};

QString lookup(Catalog catalog, const QString &key)
{
    switch (catalog) {
    case Catalog::Extra:
        return i18n::BrowserExtraStrings::get(key);
    case Catalog::Ui:
        return i18n::BrowserUIStrings::get(key);
    case Catalog::Bookmark:
        return i18n::BookmarkStrings::get(key);
    case Catalog::MediaToggle:
        return i18n::MediaDetectionToggleStrings::get(key);
    }
    return key;
}

} // namespace

const QList<MenuTile> &kAllMenuTiles()
{
    static const QList<MenuTile> tiles = {
        tile("find_in_page", "page_tools", "Find in page", "search"),
        tile("desktop_site", "page_tools", "Desktop site", "desktop_windows"),
        tile("share_page", "page_tools", "Share page", "ios_share"),
        tile("add_to_home", "page_tools", "Add to home", "home"),
        tile("copy_link", "page_tools", "Copy link", "content_copy"),
        tile("save_page", "page_tools", "Save page", "download"),
        tile("translate", "page_tools", "Translate", "translate"),
        tile("read_mode", "page_tools", "Reader mode", "chrome_reader_mode"),
        tile("add_bookmark", "page_tools", "Add bookmark", "bookmark_border"),
        tile("bottom_nav", "display", "Bottom navigation", "navigation"),
        tile("customize_toolbar", "display", "Customize toolbar", "tune"),
        tile("ad_block", "privacy", "Ad blocker", "block"),
        tile("force_dark", "privacy", "Force dark mode", "dark_mode"),
        tile("new_tab", "more", "New tab", "add_circle_outline"),
        tile("history", "more", "History", "history"),
        tile("bookmarks", "more", "Bookmarks", "bookmark_border"),
        tile("extensions", "more", "Extensions", "extension"),
        tile("downloads", "more", "Downloads", "folder_open"),
        tile("media_detection", "more", "Media detection", "save_as"),
        tile("safety_center", "more", "Safety center", "verified_user"),
        tile("settings", "more", "Settings", "settings", true),
        tile("clear_downloads", "more", "Clear downloads", "delete_outline"),
        tile("debug", "more", "Debug info", "bug_report", false, true),
    };
    return tiles;
}

const MenuTile *menuTileById(const QString &id)
{
    for (const MenuTile &t : kAllMenuTiles()) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}

QString menuTileLabel(const MenuTile &t)
{
    for (const LabelKey &entry : kLabelKeys) {
        if (t.id == QLatin1StringView(entry.id)) {
            const QString text = lookup(entry.catalog, QString::fromLatin1(entry.key));
            return entry.catalog == Catalog::Bookmark ? withBetaTag(text) : text;
        }
    }
    return t.label.isEmpty() ? t.id : t.label;
}

QString menuTileSubtitle(const QString &id)
{
    static const QHash<QString, std::pair<Catalog, QString>> subtitles = {
        {QStringLiteral("save_page"), {Catalog::MediaToggle, QStringLiteral("save_page_menu_subtitle")}},
        {QStringLiteral("translate"), {Catalog::Extra, QStringLiteral("translate_page_subtitle")}},
        {QStringLiteral("read_mode"), {Catalog::Extra, QStringLiteral("read_mode_subtitle")}},
        {QStringLiteral("customize_toolbar"), {Catalog::Extra, QStringLiteral("customize_toolbar_sub")}},
        {QStringLiteral("ad_block"), {Catalog::Extra, QStringLiteral("adblock_settings_sub")}},
        {QStringLiteral("force_dark"), {Catalog::Extra, QStringLiteral("force_dark_menu_subtitle")}},
    };
    const auto it = subtitles.constFind(id);
    return it == subtitles.cend() ? QString() : lookup(it->first, it->second);
}

bool isMenuTileAvailable(const QString &id)
{
    return menuTileById(id) && id != QLatin1StringView("desktop_site");
}

QStringList mergeAvailableOrder(const QStringList &stored, const QStringList &editedShown)
{
    QStringList pending = editedShown;
    QStringList result;
    for (const QString &id : stored) {
        if (!menuTileById(id))
            continue; // the catalogue does not know it: gone at the first edit
        if (!isMenuTileAvailable(id)) {
            result.append(id);
            continue;
        }
        if (!pending.isEmpty())
            result.append(pending.takeFirst());
    }
    result.append(pending);
    return result;
}

} // namespace corvane::chrome
