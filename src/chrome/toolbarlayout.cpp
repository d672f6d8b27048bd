#include "chrome/toolbarlayout.h"

#include "chrome/quickactions.h"

#include <algorithm>
#include <cmath>

namespace corvane::chrome {

namespace {

const QString kTopBar = QStringLiteral("top_bar");
const QString kBottomNav = QStringLiteral("bottom_nav");
const QString kMenuStrip = QStringLiteral("menu_strip");
const QString kAppHome = QStringLiteral("app_home");
const QString kUrlBar = QStringLiteral("url_bar");
const QString kSearch = QStringLiteral("search");
const QString kMenu = QStringLiteral("menu");
const QString kHome = QStringLiteral("home");

QStringList split(const char *ids) { return QString::fromLatin1(ids).split(u','); }

QStringList deduplicated(const QStringList &ids)
{
    QStringList out;
    for (const QString &id : ids) {
        if (!out.contains(id))
            out.append(id);
    }
    return out;
}

} // namespace

namespace ToolbarLayout {

int maxActionsFor(const QString &surface, double windowWidth)
{
    if (surface == kTopBar)
        return std::clamp(int(std::floor(windowWidth / 40)), 4, 30);
    if (surface == kBottomNav)
        return windowWidth >= 600 ? 9 : 7;
    return menuStripLimit;
}

bool isRequiredAction(const QString &surface, const QString &id)
{
    if (surface == kTopBar)
        return id == kAppHome || id == kUrlBar;
    if (surface == kBottomNav)
        return id == kAppHome || id == kSearch || id == kMenu;
    return false;
}

QStringList allowedFor(const QString &surface)
{
    if (surface == kTopBar) {
        // New tab, private tab and menu live in the tab strip row, never in the top bar.
        static const QStringList ids = split("app_home,url_bar,back,forward,reload,tabs,downloads,extensions,"
                                             "bookmarks,history,find,translate,read_mode,save_page,add_bookmark,"
                                             "voice_search,share_page");
        return ids;
    }
    if (surface == kBottomNav) {
        static const QStringList ids = split("back,forward,search,app_home,tabs,downloads,extensions,menu,reload,"
                                             "new_tab,bookmarks,history,customize_toolbar,settings,voice_search,"
                                             "incognito,share_page");
        return ids;
    }
    if (surface == kMenuStrip) {
        static const QStringList ids = split("back,forward,reload,reload_no_cache,app_home,search,downloads,"
                                             "extensions,bookmarks,new_tab,history,find,translate,read_mode,"
                                             "save_page,add_bookmark,settings,customize_toolbar,desktop_site,"
                                             "ad_blocker,bottom_nav,share_page,copy_link,add_to_home,"
                                             "media_detection,clear_downloads,scroll_to_top,voice_search,"
                                             "incognito,zoom_in,zoom_out,fullscreen,qr_scan,print,debug");
        return ids;
    }
    return {};
}

QStringList withRequiredMenu(const QString &surface, const QStringList &ids)
{
    if (surface != kTopBar && surface != kBottomNav)
        return surface == kMenuStrip ? deduplicated(ids) : ids;
    const QStringList allowed = allowedFor(surface);
    QStringList out;
    for (QString id : ids) {
        if (id == kHome)
            id = kAppHome;
        if (out.contains(id) || !allowed.contains(id))
            continue;
        out.append(id);
    }
    if (surface == kTopBar) {
        if (!out.contains(kAppHome))
            out.prepend(kAppHome);
        if (!out.contains(kUrlBar))
            out.insert(out.indexOf(kAppHome) + 1, kUrlBar);
    } else {
        if (!out.contains(kAppHome))
            out.append(kAppHome);
        if (!out.contains(kSearch)) {
            const qsizetype menu = out.indexOf(kMenu);
            if (menu >= 0)
                out.insert(menu, kSearch);
            else
                out.append(kSearch);
        }
        if (!out.contains(kMenu))
            out.append(kMenu);
    }
    return out;
}

QStringList limitedSurfaceIds(const QString &surface, const QStringList &ids, double windowWidth)
{
    const int max = maxActionsFor(surface, windowWidth);
    if (ids.size() <= max)
        return ids;
    QStringList required;
    QStringList others;
    for (const QString &id : ids)
        (isRequiredAction(surface, id) ? required : others).append(id);
    const qsizetype keep = std::max<qsizetype>(0, max - required.size());
    QStringList out = others.mid(0, keep);
    out.append(required);
    return out;
}

QStringList shownIds(const QString &surface, const QStringList &stored, double windowWidth)
{
    return limitedSurfaceIds(surface, withRequiredMenu(surface, stored), windowWidth);
}

QStringList syncedIds(const QString &target, const QStringList &source, double windowWidth)
{
    const QStringList allowed = allowedFor(target);
    QStringList filtered;
    for (const QString &id : source) {
        if (allowed.contains(id))
            filtered.append(id);
    }
    return shownIds(target, filtered, windowWidth);
}

QStringList movedToGap(const QStringList &ids, int from, int to)
{
    if (from < 0 || from >= ids.size() || to < 0 || to > ids.size())
        return ids;
    QStringList out = ids;
    const QString id = out.takeAt(from);
    out.insert(from < to ? to - 1 : to, id);
    return out;
}

} // namespace ToolbarLayout

namespace NavPill {

QStringList limitedBottomIds(const QStringList &stored, double windowWidth)
{
    QStringList ids;
    for (QString id : stored) {
        if (id == kHome)
            id = kAppHome;
        if (quickActionById(id) && !ids.contains(id))
            ids.append(id);
    }
    if (!ids.contains(kAppHome))
        ids.append(kAppHome);
    if (!ids.contains(kMenu))
        ids.append(kMenu);
    const int limit = windowWidth >= 600 ? 9 : 7;
    if (ids.size() <= limit)
        return ids;
    QStringList out;
    int optional = 0;
    for (const QString &id : ids) {
        if (id == kAppHome || id == kMenu)
            out.append(id);
        else if (optional < limit - 2) {
            out.append(id);
            ++optional;
        }
    }
    return out;
}

bool showsSearchField(const QStringList &shownIds, double windowWidth)
{
    if (!shownIds.contains(kSearch))
        return false;
    const qsizetype others = std::count_if(shownIds.cbegin(), shownIds.cend(), [](const QString &id) { return id != kSearch; });
    return windowWidth - 32 - 40 * double(others) >= 96;
}

} // namespace NavPill

} // namespace corvane::chrome
