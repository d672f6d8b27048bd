#include "chrome/quickactions.h"

#include "chrome/betatag.h"
#include "chrome/browserpagechromestate.h"

namespace corvane::chrome {

namespace {

QuickAction action(const char *id, const char *icon, const char *label, bool outlined = false)
{
    const QString name = QString::fromLatin1(id);
    return {name, QString::fromLatin1(icon), QStringLiteral("qa_") + name, QString::fromUtf8(label), outlined};
}

} // namespace

const QList<QuickAction> &kAllQuickActions()
{
    static const QList<QuickAction> actions = {
        action("url_bar", "search", "Search bar"),
        action("back", "arrow_back", "Back"),
        action("forward", "arrow_forward", "Forward"),
        action("reload", "refresh", "Reload"),
        action("reload_no_cache", "cleaning_services", "Hard reload"),
        action("home", "home", "Home"),
        action("app_home", "apps", "App home"),
        action("search", "search", "Search"),
        action("voice_search", "mic", "Voice search"),
        action("qr_scan", "qr_code_scanner", "Scan QR"),
        action("tabs", "tab", "Tabs"),
        action("menu", "more_horiz", "Menu"),
        action("downloads", "download", "Downloads"),
        action("extensions", "extension", "Extensions"),
        action("bookmarks", "bookmarks", "Bookmarks"),
        action("new_tab", "add_box", "New tab"),
        action("incognito", "visibility_off", "New incognito tab"),
        action("history", "history", "History"),
        action("find", "find_in_page", "Find in page"),
        action("translate", "translate", "Translate"),
        action("search_engine", "public", "Search engine"),
        action("read_mode", "menu_book", "Reader mode"),
        action("save_page", "download", "Save page"),
        action("add_bookmark", "bookmark_border", "Add bookmark"),
        action("settings", "settings", "Settings"),
        action("customize_toolbar", "tune", "Customize bars"),
        action("desktop_site", "desktop_windows", "Desktop site"),
        action("ad_blocker", "block", "Ad blocker"),
        action("block_popups", "web_asset_off", "Pop-ups"),
        action("bottom_nav", "vertical_align_bottom", "Bottom nav"),
        action("share_page", "ios_share", "Share page"),
        action("copy_link", "content_copy", "Copy link"),
        action("add_to_home", "add_to_home_screen", "Add to home"),
        action("media_detection", "play_circle_outline", "Media button"),
        action("zoom_in", "zoom_in", "Zoom in"),
        action("zoom_out", "zoom_out", "Zoom out"),
        action("scroll_to_top", "vertical_align_top", "Scroll to top"),
        action("fullscreen", "fullscreen", "Fullscreen"),
        action("print", "print", "Print"),
        action("clear_downloads", "delete_outline", "Clear downloads"),
        action("debug", "bug_report", "Debug", true),
    };
    return actions;
}

const QuickAction *quickActionById(const QString &id)
{
    for (const QuickAction &action : kAllQuickActions()) {
        if (action.id == id)
            return &action;
    }
    return nullptr;
}

QString quickActionLabel(const QuickAction &action)
{
    const QString fallback = action.label.isEmpty() ? action.id : action.label;
    const QString text = BrowserPageChromeState::browserChromeLabel(action.labelKey, fallback);
    return action.id == QLatin1StringView("extensions") ? withBetaTag(text) : text;
}

} // namespace corvane::chrome
