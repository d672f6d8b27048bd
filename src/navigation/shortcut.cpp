/*
 * Turns the start page's shortcuts into stored JSON and back, repairs the list on load, and works
 * out the icon and label a tile shows. A load goes through readStored, which parses the text and
 * hands each object to Shortcut::fromJson; loadAndRepair then corrects the list and sends it back
 * through write. The default list serves as first content, as the source of a replacement entry
 * and as the reference tileLabel compares with, so its order and its labels both matter. For
 * drawing, iconKindFor picks the way and iconForKey gives glyph and colours, which
 * ShortcutIconsQml resolves to a font for the views.
 */
#include "navigation/shortcut.h"

#include "i18n/browserwindowstrings.h"
#include "i18n/navigationstrings.h"
#include "uikit/platformglyphs.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <stdexcept>

namespace corvane::navigation {

namespace {

// A missing key or a value of another type gives an empty text instead of an error, so one odd
// field does not make the whole list unreadable.
QString valueText(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue v = object.value(key);
    return v.isString() ? v.toString() : QString();
}

// A stored text that is not there stays none; anything stored reads as text.
QString optionalText(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    // A number or a boolean is converted rather than dropped: a stored 5 reads as "5".
    return v.isString() ? v.toString() : v.toVariant().toString();
}

// The store tile's stored label, never shown: tileLabel names that tile in the app's language. It
// stays the text the lists of earlier versions hold, so a list reads the same whatever the language
// it was written in.
constexpr const char *storedStoreLabel = "Extension Store";

Shortcut make(const char *label, const char *url, const char *key)
{
    return Shortcut{QString::fromUtf8(label), QString::fromUtf8(url), QString::fromUtf8(key), {}};
}

// The glyph is ready here as one code point, and iconName stays empty because iconFor looks it up
// for stock icons only.
ShortcutIconDef brand(char32_t code, QRgb glyph, QRgb dark, QRgb light)
{
    return ShortcutIconDef{QString::fromUcs4(&code, 1), true, {}, glyph, dark, light};
}

// The glyph stays empty: only the name is known here, and iconFor turns it into a character and a
// font family.
ShortcutIconDef stock(const char *name, QRgb glyph, QRgb dark, QRgb light)
{
    return ShortcutIconDef{{}, false, QString::fromLatin1(name), glyph, dark, light};
}

// An icon address earlier versions stored: the third-party icon service's image of a site
// ("/s2/favicons?domain=<host>"), read as the site itself so that no view asks that service.
QString legacyServiceSite(const QString &address)
{
    const QUrl url(address);
    // Only the end of the path decides, whatever the host; any other address gives an empty text,
    // which resolvedFavicon takes as "use it unchanged".
    if (!url.path().endsWith(QLatin1StringView("/s2/favicons")))
        return {};
    const QString domain = QUrlQuery(url).queryItemValue(QStringLiteral("domain"), QUrl::FullyDecoded).trimmed();
    return domain.isEmpty() ? QString() : QStringLiteral("https://") + domain + QLatin1Char('/');
}

} // namespace

QString Shortcut::resolvedFavicon() const
{
    // An explicit favicon wins over the page address and is returned without a check that it
    // parses.
    if (!faviconUrl.isEmpty()) {
        const QString site = legacyServiceSite(faviconUrl);
        return site.isEmpty() ? faviconUrl : site;
    }
    // A text such as "example.com" parses, but as a path without a host, so it gives no icon
    // address; iconKindFor then falls back to the glyph.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return {};
    return url;
}

QJsonObject Shortcut::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1StringView("label"), label);
    o.insert(QLatin1StringView("url"), url);
    // A null key or favicon is stored as empty text and so comes back empty instead of null.
    // Equality of shortcuts does not notice, since QString compares the two as equal.
    o.insert(QLatin1StringView("iconKey"), iconKey.isNull() ? QString(QLatin1StringView("")) : iconKey);
    o.insert(QLatin1StringView("faviconUrl"), faviconUrl.isNull() ? QString(QLatin1StringView("")) : faviconUrl);
    return o;
}

Shortcut Shortcut::fromJson(const QJsonObject &object)
{
    return Shortcut{valueText(object, QLatin1StringView("label")), valueText(object, QLatin1StringView("url")),
                    optionalText(object, QLatin1StringView("iconKey")),
                    optionalText(object, QLatin1StringView("faviconUrl"))};
}

namespace Shortcuts {

QString normalizeShortcutUrl(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return t;
    if (!t.startsWith(QLatin1StringView("http://")) && !t.startsWith(QLatin1StringView("https://")))
        return QStringLiteral("https://") + t;
    return t;
}

bool sameShortcutUrl(const QString &a, const QString &b)
{
    const QString na = normalizeShortcutUrl(a);
    const QString nb = normalizeShortcutUrl(b);
    const QUrl ua(na, QUrl::StrictMode);
    const QUrl ub(nb, QUrl::StrictMode);
    // Without two valid addresses there are no parts to compare, so the whole texts are compared
    // without case.
    if (!ua.isValid() || !ub.isValid())
        return na.toLower() == nb.toLower();
    const auto path = [](const QUrl &u) {
        QString p = u.path(QUrl::FullyEncoded);
        if (p.endsWith(QLatin1Char('/')))
            p.chop(1);
        return p;
    };
    return ua.scheme().toLower() == ub.scheme().toLower() && ua.host().toLower() == ub.host().toLower() && path(ua) == path(ub) && ua.query(QUrl::FullyEncoded) == ub.query(QUrl::FullyEncoded);
}

// Positions count: loadAndRepair takes the entry at index 6 as its replacement tile and inserts
// the Extension Store at index 3, its place here. Labels count too: tileLabel translates a stored
// tile only while its key and label match an entry, so after a label changes here, lists stored
// with the former one show that text untranslated.
QList<Shortcut> defaultShortcuts()
{
    return {
        make("Google", "https://google.com", "google"),
        make("YouTube", "https://youtube.com", "youtube"),
        make("Reddit", "https://reddit.com", "reddit"),
        make(storedStoreLabel, "corvane://extension-store", "webstore"),
        make("X", "https://x.com", "x"),
        make("Instagram", "https://instagram.com", "instagram"),
        make("Chrome Web Store", "https://chromewebstore.google.com/category/extensions", "chromewebstore"),
        make("Maps", "https://maps.google.com", "maps"),
        make("Gmail", "https://mail.google.com", "gmail"),
        make("TikTok", "https://tiktok.com", "tiktok"),
        make("Facebook", "https://facebook.com", "facebook"),
        make("Pinterest", "https://pinterest.com", "pinterest"),
    };
}

ShortcutIconDef iconForKey(const QString &key)
{
    // Built once, on the first call. Colours are written 0xAARRGGBB, in the order glyph, dark
    // tile, light tile.
    static const QHash<QString, ShortcutIconDef> table = {
        {QStringLiteral("google"), brand(0xF1A0, 0xFF4285F4, 0xFFFFFFFF, 0xFFFFFFFF)},
        {QStringLiteral("youtube"), brand(0xF167, 0xFFFF0000, 0xFF1A1A1A, 0xFFFFFFFF)},
        {QStringLiteral("reddit"), brand(0xF1A1, 0xFFFF4500, 0xFF1A1A1A, 0xFFFFFFFF)},
        {QStringLiteral("wikipedia"), stock("language", 0xFF888888, 0xFF1E1E1E, 0xFFFFFFFF)},
        {QStringLiteral("x"), brand(0xE61B, 0xFFFFFFFF, 0xFF000000, 0xFF000000)},
        {QStringLiteral("instagram"), brand(0xF16D, 0xFFE1306C, 0xFF1A1A1A, 0xFFFFFFFF)},
        {QStringLiteral("github"), brand(0xF09B, 0xFFFFFFFF, 0xFF161B22, 0xFF24292F)},
        {QStringLiteral("chromewebstore"), stock("extension", 0xFF1A73E8, 0xFFFFFFFF, 0xFFFFFFFF)},
        {QStringLiteral("maps"), stock("map", 0xFF34A853, 0xFF1A2A1A, 0xFFE8F5E9)},
        {QStringLiteral("gmail"), stock("email", 0xFFEA4335, 0xFF2A1A1A, 0xFFFCE8E6)},
        {QStringLiteral("tiktok"), brand(0xE07B, 0xFFFFFFFF, 0xFF010101, 0xFF010101)},
        {QStringLiteral("facebook"), brand(0xF09A, 0xFFFFFFFF, 0xFF1877F2, 0xFF1877F2)},
        {QStringLiteral("pinterest"), brand(0xF0D2, 0xFFFFFFFF, 0xFFE60023, 0xFFE60023)},
        {QStringLiteral("news"), stock("newspaper", 0xFF5AC8FA, 0xFF1A2A3A, 0xFFE3F2FD)},
        {QStringLiteral("twitch"), brand(0xF1E8, 0xFFFFFFFF, 0xFF6441A4, 0xFF6441A4)},
        {QStringLiteral("spotify"), brand(0xF1BC, 0xFF1DB954, 0xFF121212, 0xFF121212)},
        {QStringLiteral("amazon"), brand(0xF270, 0xFFFF9900, 0xFF1A1A1A, 0xFF232F3E)},
        {QStringLiteral("whatsapp"), brand(0xF232, 0xFFFFFFFF, 0xFF25D366, 0xFF25D366)},
        {QStringLiteral("telegram"), brand(0xF2C6, 0xFFFFFFFF, 0xFF0088CC, 0xFF0088CC)},
        {QStringLiteral("linkedin"), brand(0xF08C, 0xFFFFFFFF, 0xFF0077B5, 0xFF0077B5)},
        {QStringLiteral("webstore"), stock("extension", 0xFFFFFFFF, 0xFF1A73E8, 0xFF1A73E8)},
        {QStringLiteral("greasyfork"), stock("code", 0xFFFFFFFF, 0xFF630000, 0xFF630000)},
        {QStringLiteral("userstyles"), stock("palette", 0xFFFFFFFF, 0xFF6B5BFF, 0xFF6B5BFF)},
        {QStringLiteral("tampermonkey"), stock("smart_toy", 0xFFFFFFFF, 0xFF1A1A1A, 0xFF2D2D2D)},
    };
    // An unknown or empty key gets the grey "public" icon, so a caller always has something to
    // draw.
    return table.value(key, stock("public", 0xFF888888, 0xFF1E1E1E, 0xFFFFFFFF));
}

// The fixed keys are tested before the favicon, so those tiles keep their own artwork even when a
// faviconUrl is stored.
IconKind iconKindFor(const Shortcut &shortcut)
{
    const QString &key = shortcut.iconKey;
    if (key == QLatin1StringView("webstore"))
        return IconKind::ExtensionLibrary;
    if (key == QLatin1StringView("chromewebstore"))
        return IconKind::StoreLogo;
    if (key == QLatin1StringView("greasyfork") || key == QLatin1StringView("openuserjs") || key == QLatin1StringView("tampermonkey"))
        return IconKind::Painted;
    // Tiles added through ShortcutService have an empty key and land here when their address has a
    // host. A tile with a key such as "google" keeps its glyph, even with a favicon stored.
    if ((key.isEmpty() || key == QLatin1StringView("default")) && !shortcut.resolvedFavicon().isEmpty())
        return IconKind::Favicon;
    return IconKind::Glyph;
}

QString tileLabel(const Shortcut &shortcut)
{
    // A default tile still under the name it was stored with is named in the app's language; a
    // name the user gave, or any other tile's, is shown as it was typed.
    const QList<Shortcut> defaults = defaultShortcuts();
    // Key and label must both match: "Google" under the key "google" is translated, the same tile
    // renamed "Search" is not. The address plays no part.
    const bool untouchedDefault = std::any_of(defaults.cbegin(), defaults.cend(), [&](const Shortcut &d) {
        return d.iconKey == shortcut.iconKey && d.label == shortcut.label;
    });
    if (!untouchedDefault)
        return shortcut.label;
    if (shortcut.iconKey == QLatin1StringView("webstore"))
        return i18n::ExtensionStoreStrings::get();
    if (shortcut.iconKey == QLatin1StringView("chromewebstore"))
        return i18n::chrome::SettingsStrings::get(QStringLiteral("chrome_web_store"));
    return i18n::MainNavStrings::shortcutLabel(shortcut.iconKey, shortcut.label);
}

// Absent and empty are different answers: no key gives nullopt, which callers replace with the
// defaults, while a stored "[]" gives an empty list, so a user who removed every tile does not get
// them back.
std::optional<QList<Shortcut>> readStored(const platform::PrefsStore &store)
{
    if (!store.contains(QString(storageKey)))
        return std::nullopt;
    const std::optional<QString> text = store.getString(QString(storageKey));
    if (!text)
        throw std::runtime_error("the stored shortcuts are not a text");
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw std::runtime_error("the stored shortcuts are not a JSON list");
    QList<Shortcut> list;
    for (const QJsonValue &v : doc.array()) {
        if (!v.isObject())
            throw std::runtime_error("a stored shortcut is not an object");
        // One entry that is not an object rejects the whole value above; fields inside an object
        // are read leniently.
        list.append(Shortcut::fromJson(v.toObject()));
    }
    return list;
}

// Replaces the whole stored list, so callers must pass every shortcut, in grid order.
void write(platform::PrefsStore &store, const QList<Shortcut> &shortcuts)
{
    QJsonArray array;
    for (const Shortcut &s : shortcuts)
        array.append(s.toJson());
    store.setString(QString(storageKey), QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

QList<Shortcut> loadAndRepair(platform::PrefsStore &store)
{
    // A damaged value throws here, before anything is written, so the stored text stays as it was.
    std::optional<QList<Shortcut>> stored = readStored(store);
    QList<Shortcut> list;
    if (stored) {
        list = std::move(*stored);
    } else {
        list = defaultShortcuts();
        write(store, list);
    }
    const Shortcut webStore = defaultShortcuts().at(6);
    // The store tile gets its fixed label, address and empty favicon back on every load. A
    // "github" tile still at its plain address is replaced entirely, label included; one pointing
    // at a deeper page is kept.
    for (Shortcut &s : list) {
        if (s.iconKey == QLatin1StringView("webstore")) {
            s.label = QString::fromLatin1(storedStoreLabel);
            s.url = QString(extensionStoreUrl);
            s.faviconUrl.clear();
        } else if (s.iconKey == QLatin1StringView("github") && (s.url == QLatin1StringView("https://github.com") || s.url == QLatin1StringView("https://github.com/"))) {
            s = webStore;
        }
    }
    const bool hasStore = std::any_of(list.cbegin(), list.cend(), [](const Shortcut &s) {
        return s.url == extensionStoreUrl || s.iconKey == QLatin1StringView("webstore");
    });
    // Index 3 is capped by the size: a list of two gets the tile at the end, index 2, and an empty
    // one at 0.
    if (!hasStore && store.getBool(QString(seededKey)) != true)
        list.insert(qMin<qsizetype>(3, list.size()), make(storedStoreLabel, "corvane://extension-store", "webstore"));
    // Set on every load, so that a user who removes the shortcut never gets it back.
    store.setBool(QString(seededKey), true);
    write(store, list);
    return list;
}

} // namespace Shortcuts

QVariantMap ShortcutIconsQml::iconFor(const QString &key) const
{
    const ShortcutIconDef def = Shortcuts::iconForKey(key);
    QString glyph = def.glyph;
    QString family;
    if (def.brand) {
        family = uikit::PlatformGlyphs::brandsFamily();
    } else {
        const uikit::Glyph stock = uikit::PlatformGlyphs::stock(def.iconName);
        glyph = stock.text;
        family = stock.family;
    }
    // The colours are wrapped in QColor because a QRgb is a plain integer, which a view would
    // receive as a number; fromRgba keeps the alpha byte.
    return {{QStringLiteral("glyph"), glyph},
            {QStringLiteral("family"), family},
            {QStringLiteral("glyphColor"), QColor::fromRgba(def.glyphColor)},
            {QStringLiteral("darkTile"), QColor::fromRgba(def.darkTile)},
            {QStringLiteral("lightTile"), QColor::fromRgba(def.lightTile)}};
}

} // namespace corvane::navigation
