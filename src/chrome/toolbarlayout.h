#pragma once

#include <QString>
#include <QStringList>

namespace corvane::chrome {

// The rules of the three action surfaces the toolbar customiser edits: "top_bar"
// (BrowserPrefs::topBarActions), "bottom_nav" (bottomNavActions) and "menu_strip" (quickActionIds):
// which ids each allows and requires, how many it holds at a window width, and how a stored list is
// repaired. The customiser page and its tests use them; the bars keep their own reading rules.
namespace ToolbarLayout {

inline constexpr int menuStripLimit = 28;

int maxActionsFor(const QString &surface, double windowWidth);
bool isRequiredAction(const QString &surface, const QString &id);
QStringList allowedFor(const QString &surface);
// "home" read as "app_home", repeats and disallowed ids dropped, the required ids added. The
// quick-access list is only de-duplicated.
QStringList withRequiredMenu(const QString &surface, const QStringList &ids);
// Cut to the surface's limit: the first others kept, the required ids after them.
QStringList limitedSurfaceIds(const QString &surface, const QStringList &ids, double windowWidth);
// What the customiser shows (and stores again when it differs from what is stored).
QStringList shownIds(const QString &surface, const QStringList &stored, double windowWidth);
// The source bar's stored list copied onto the target bar: filtered, normalised and trimmed there.
QStringList syncedIds(const QString &target, const QStringList &source, double windowWidth);
// Drop-on-gap reordering: the row at from lands before the gap to.
QStringList movedToGap(const QStringList &ids, int from, int to);

} // namespace ToolbarLayout

// The bottom navigation pill's reading of the stored list.
namespace NavPill {

// "home" read as "app_home", unknown ids and repeats dropped, "app_home" and "menu" appended when
// missing; beyond the limit (9 from 600 px wide, else 7) the last optional ids go.
QStringList limitedBottomIds(const QStringList &stored, double windowWidth);
// Whether "search" of the shown ids becomes the stretching search field (else a round button).
bool showsSearchField(const QStringList &shownIds, double windowWidth);

} // namespace NavPill

} // namespace corvane::chrome
