#pragma once

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::navigation {

// A start-page shortcut, stored in grid order as one JSON array under `home_shortcuts_v2` (the one
// definition of that key for every writer and reader). A null iconKey or faviconUrl means none.
struct Shortcut {
    QString label;
    QString url;
    QString iconKey;
    QString faviconUrl;

    // The address whose site icon the tile shows (FaviconImage asks that site for it): faviconUrl
    // when set, else the url; empty when neither parses to a host. A faviconUrl stored by earlier
    // versions that points at the old third-party icon service stands for its "domain" site.
    QString resolvedFavicon() const;
    // {label, url, iconKey, faviconUrl} in this order, none written as the empty text.
    QJsonObject toJson() const;
    static Shortcut fromJson(const QJsonObject &object);
    bool operator==(const Shortcut &) const = default;
};

// What a tile's icon is made of: a glyph (a brand of the Font Awesome brands font, else a stock
// rounded icon by name) and its colours.
struct ShortcutIconDef {
    QString glyph; // the character to draw
    bool brand = false;
    QString iconName; // the stock icon's name, for glyphs that are not brands
    QRgb glyphColor = 0xFF888888;
    QRgb darkTile = 0xFF1E1E1E;
    QRgb lightTile = 0xFFFFFFFF;
};

namespace Shortcuts {

inline constexpr QLatin1StringView storageKey{"home_shortcuts_v2"};
inline constexpr QLatin1StringView seededKey{"extension_store_shortcut_seeded_v1"};
inline constexpr QLatin1StringView extensionStoreUrl{"corvane://extension-store"};
// Trims; puts "https://" in front of a text that starts with neither "http://" nor "https://".
QString normalizeShortcutUrl(const QString &text);
// Scheme and host compared without case, the path without one trailing "/", the query exactly.
bool sameShortcutUrl(const QString &a, const QString &b);
// A fresh list of the twelve defaults.
QList<Shortcut> defaultShortcuts();
ShortcutIconDef iconForKey(const QString &key);

// How a tile draws its icon, first match wins: the extension library's own icon, the store logo,
// a painted icon, the site's favicon, or the glyph of the key.
enum class IconKind { ExtensionLibrary,
                      StoreLogo,
                      Painted,
                      Favicon,
                      Glyph };
IconKind iconKindFor(const Shortcut &shortcut);
// The label under a tile: the extension store's localised name, else the catalog's
// "shortcut_<key>", else the stored label.
QString tileLabel(const Shortcut &shortcut);

// The stored list, or none when the key is absent; throws std::runtime_error on a damaged value.
std::optional<QList<Shortcut>> readStored(const platform::PrefsStore &store);
void write(platform::PrefsStore &store, const QList<Shortcut> &shortcuts);
// The start page's load: the defaults on first start, the two repairs, the one-time seeding of
// the Extension Store shortcut, written back. Throws on a damaged stored value.
QList<Shortcut> loadAndRepair(platform::PrefsStore &store);

} // namespace Shortcuts

// The tiles' icon table for views: `ShortcutIcons.iconFor(key)` gives {glyph, family, glyphColor,
// darkTile, lightTile}, and `ShortcutIcons.kindOf(shortcut)` the IconKind as a number.
class ShortcutIconsQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ShortcutIcons)
    QML_SINGLETON
public:
    explicit ShortcutIconsQml(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    Q_INVOKABLE QVariantMap iconFor(const QString &key) const;
};

} // namespace corvane::navigation
