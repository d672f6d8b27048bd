/*
 * Builds icon glyphs, each a single code point paired with the font family that draws it. The
 * family names are file-wide state: they start as expected names, and loadFonts() replaces them
 * with what the font database reports. A glyph copies its family when it is made, so one built
 * before loadFonts() keeps the earlier name. The named glyph methods and all() are generated from
 * one macro list, while stock() looks icons up by name in a table of its own.
 */
#include "navigation/platformglyphs.h"

#include "navigation/logging.h"

#include <QFontDatabase>
#include <QHash>
#include <QQmlEngine>

namespace corvane::navigation {

namespace {

// These starting names stay in use for a font that fails to load.
QString g_rounded = QStringLiteral("Material Icons Round");
QString g_outlined = QStringLiteral("Material Icons Outlined");
QString g_brands = QStringLiteral("Font Awesome 6 Brands");
QString g_solid = QStringLiteral("Font Awesome 6 Free");

// Only the Outlined style selects the outlined family; any other style falls back to the rounded
// one. The brand and solid families are not reachable from here.
Glyph make(const char *icon, char32_t code, PlatformGlyphs::Style style)
{
    Glyph glyph;
    glyph.text = QString::fromUcs4(&code, 1);
    glyph.outlined = style == PlatformGlyphs::Style::Outlined;
    glyph.family = glyph.outlined ? g_outlined : g_rounded;
    glyph.name = QString::fromLatin1(icon);
    return glyph;
}

} // namespace

PlatformGlyphs *PlatformGlyphs::create(QQmlEngine *, QJSEngine *)
{
    static PlatformGlyphs glyphs(nullptr);
    // The instance is static, not heap-allocated, so a QML engine that owned it would try to
    // delete memory it must not free.
    QQmlEngine::setObjectOwnership(&glyphs, QQmlEngine::CppOwnership);
    return &glyphs;
}

// Tries all four fonts even after one fails, so one missing file does not cost the others. The
// result is false if at least one failed, and the log names each failed path.
bool PlatformGlyphs::loadFonts()
{
    bool ok = true;
    const auto load = [&ok](const QString &path, QString &family) {
        const int id = QFontDatabase::addApplicationFont(path);
        // A negative id means the font was rejected; it is turned into an empty list so both kinds
        // of failure take the same branch.
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList{};
        if (families.isEmpty()) {
            qCWarning(lcNavigation) << "icon font not loaded:" << path;
            ok = false;
            return;
        }
        family = families.first();
    };
    load(QStringLiteral(":/corvane/fonts/MaterialIconsRound.woff2"), g_rounded);
    load(QStringLiteral(":/corvane/fonts/MaterialIconsOutlined.woff2"), g_outlined);
    load(QStringLiteral(":/corvane/fonts/FontAwesomeBrands.woff2"), g_brands);
    load(QStringLiteral(":/corvane/fonts/FontAwesomeSolid.woff2"), g_solid);
    return ok;
}

QString PlatformGlyphs::roundedFamily()
{
    return g_rounded;
}

QString PlatformGlyphs::outlinedFamily()
{
    return g_outlined;
}

QString PlatformGlyphs::brandsFamily()
{
    return g_brands;
}

QString PlatformGlyphs::solidFamily()
{
    return g_solid;
}

// Expands to one method per list entry. The same list drives all(), so a new entry gets its
// definition here and its row there together.
#define CORVANE_GLYPH_DEFINE(g, icon, code, style) \
    Glyph PlatformGlyphs::g() { return make(icon, code, Style::style); }
CORVANE_PLATFORM_GLYPHS(CORVANE_GLYPH_DEFINE)
#undef CORVANE_GLYPH_DEFINE

QList<std::pair<QString, Glyph>> PlatformGlyphs::all()
{
    // Rows are keyed by the method's name, not by the icon name inside the glyph. The glyphs are
    // made afresh, with the families in force at the time of the call.
    QList<std::pair<QString, Glyph>> out;
#define CORVANE_GLYPH_ENTRY(g, icon, code, style) out.append({QStringLiteral(#g), g()});
    CORVANE_PLATFORM_GLYPHS(CORVANE_GLYPH_ENTRY)
#undef CORVANE_GLYPH_ENTRY
    return out;
}

// An unknown name gives a default-constructed Glyph and no warning. Known icons are made in the
// rounded style.
Glyph PlatformGlyphs::stock(const QString &iconName)
{
    static const QHash<QString, char32_t> codes = {
        {QStringLiteral("star_border"), 0xe83a}, {QStringLiteral("star"), 0xe838},
        {QStringLiteral("lock"), 0xe897},        {QStringLiteral("lock_open"), 0xe898},
        {QStringLiteral("expand_less"), 0xe5ce}, {QStringLiteral("expand_more"), 0xe5cf},
        {QStringLiteral("mic"), 0xe029},         {QStringLiteral("refresh"), 0xe5d5},
        {QStringLiteral("close"), 0xe5cd},       {QStringLiteral("add"), 0xe145},
        {QStringLiteral("arrow_back"), 0xe5c4},  {QStringLiteral("arrow_forward"), 0xe5c8},
        {QStringLiteral("home"), 0xe88a},        {QStringLiteral("more_vert"), 0xe5d4},
        {QStringLiteral("search"), 0xe8b6},      {QStringLiteral("check_circle"), 0xe86c},
        {QStringLiteral("menu"), 0xe5d2},        {QStringLiteral("tab"), 0xe8d8},
        {QStringLiteral("download"), 0xf090},    {QStringLiteral("visibility_off"), 0xe8f5},
        // Shortcut tiles, the home page and the customise sheet.
        {QStringLiteral("extension"), 0xe87b},   {QStringLiteral("grid_view"), 0xe9b0},
        {QStringLiteral("map"), 0xe55b},         {QStringLiteral("email"), 0xe0be},
        {QStringLiteral("newspaper"), 0xeb81},   {QStringLiteral("language"), 0xe894},
        {QStringLiteral("public"), 0xe80b},      {QStringLiteral("code"), 0xe86f},
        {QStringLiteral("palette"), 0xe40a},     {QStringLiteral("smart_toy"), 0xf06c},
        {QStringLiteral("music_note"), 0xe405},  {QStringLiteral("play_circle_outline"), 0xe039},
        {QStringLiteral("bookmark"), 0xe866},    {QStringLiteral("bookmark_add"), 0xe598},
        {QStringLiteral("chevron_right"), 0xe5cc}, {QStringLiteral("photo_camera"), 0xe412},
        {QStringLiteral("link"), 0xe157},        {QStringLiteral("light_mode"), 0xe518},
        {QStringLiteral("dark_mode"), 0xe51c},
    };
    const auto it = codes.constFind(iconName);
    if (it == codes.constEnd())
        return {};
    // The name is filled in afterwards because make() takes a Latin-1 C string while the caller's
    // name is a QString.
    Glyph glyph = make("", *it, Style::Rounded);
    glyph.name = iconName;
    return glyph;
}

} // namespace corvane::navigation
