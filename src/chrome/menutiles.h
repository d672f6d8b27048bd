#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane::chrome {

// One row of the browser menu below its quick-action strip. The user's choice and order of rows
// is BrowserPrefs::menuTileIds; the records are shared and never change.
struct MenuTile {
    QString id;
    QString icon;  // stock icon name of the rounded icon family
    QString label; // English, for an id without a catalog key
    QString sectionKey;
    bool locked = false; // the user cannot hide it
    bool outlinedIcon = false;
};

// The 23 tiles in catalogue order (also the default of menuTileIds).
const QList<MenuTile> &kAllMenuTiles();
const MenuTile *menuTileById(const QString &id);
// The row's title from its catalog key (the key itself when the catalog lacks it).
QString menuTileLabel(const MenuTile &tile);
// Whether the menu can show the tile: a known id other than the desktop-site tile, which has no
// row on the desktop (its id stays where it is stored).
bool isMenuTileAvailable(const QString &id);
// The subtitle of a tile row, empty for most.
QString menuTileSubtitle(const QString &id);

// Puts an edited order of the shown tiles back into the stored list: unavailable ids keep their
// places, the available places take the edited order in turn, a removed tile shortens the list at
// its end, an added one lands at the end, unknown ids are dropped.
QStringList mergeAvailableOrder(const QStringList &stored, const QStringList &editedShown);

} // namespace corvane::chrome
