#include "uikit/platformglyphs.h"

#include <QLoggingCategory>

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QQmlEngine>
#include <QResource>

namespace corvane::uikit {

Q_LOGGING_CATEGORY(lcGlyphs, "corvane.uikit.glyphs")

namespace {

QString g_rounded = QStringLiteral("Material Icons Round");
QString g_outlined = QStringLiteral("Material Icons Outlined");
QString g_brands = QStringLiteral("Font Awesome 6 Brands");
QString g_solid = QStringLiteral("Font Awesome 6 Free");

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

namespace {

// The icons of the icon font that have a direction along the text, by name and code point: the
// arrows and chevrons (the "_ios" forms are their own glyphs), and the pictures drawn towards one
// side: undo and redo turn back and on, a way out or in leads through a door, "open in new" leaves
// its box towards the end, a list's bullets lead its lines, and the suggestion's arrow points at
// the start of the field, a message sent or answered. Right to left, every screen draws these
// turned round, and only these.
struct AlongText {
    const char16_t *name;
    int codePoint;
};
constexpr AlongText alongText[] = {
    {u"arrow_back", 0xe5c4},
    {u"arrow_forward", 0xe5c8},
    {u"chevron_left", 0xe5cb},
    {u"chevron_right", 0xe5cc},
    {u"navigate_before", 0xe408},
    {u"navigate_next", 0xe409},
    {u"keyboard_arrow_left", 0xe314},
    {u"keyboard_arrow_right", 0xe315},
    {u"arrow_back_ios", 0xe5e0},
    {u"arrow_forward_ios", 0xe5e1},
    {u"arrow_back_ios_new", 0xe2ea},
    {u"undo", 0xe166},
    {u"redo", 0xe15a},
    {u"logout", 0xe9ba},
    {u"login", 0xea77},
    {u"exit_to_app", 0xe879},
    {u"open_in_new", 0xe89e},
    {u"launch", 0xe895},
    {u"queue_music", 0xe03d},
    {u"playlist_add", 0xe03b},
    {u"playlist_play", 0xe05f},
    {u"list_alt", 0xe0ee},
    {u"north_west", 0xf1e2},
    // Arrows to a side and to an end: a page's first and last, a line's start and return.
    {u"arrow_left", 0xe5de},
    {u"arrow_right", 0xe5df},
    {u"arrow_right_alt", 0xe941},
    {u"arrow_circle_left", 0xeaa7},
    {u"arrow_circle_right", 0xeaaa},
    {u"keyboard_double_arrow_left", 0xeac3},
    {u"keyboard_double_arrow_right", 0xeac9},
    {u"double_arrow", 0xea50},
    {u"first_page", 0xe5dc},
    {u"last_page", 0xe5dd},
    {u"keyboard_tab", 0xe31c},
    {u"keyboard_backspace", 0xe317},
    {u"keyboard_return", 0xe31b},
    {u"subdirectory_arrow_left", 0xe5d9},
    {u"subdirectory_arrow_right", 0xe5da},
    {u"trending_flat", 0xe8e4},
    {u"call_made", 0xe0b2},
    {u"call_received", 0xe0b5},
    {u"read_more", 0xef6d},
    {u"wrap_text", 0xe25b},
    // What leaves towards the end of the line: a sent message, a forwarded one, a reply going back.
    {u"send", 0xe163},
    {u"forward", 0xe154},
    {u"forward_to_inbox", 0xf187},
    {u"reply", 0xe15e},
    {u"reply_all", 0xe15f},
    // The other lists and the queue's other states.
    {u"playlist_remove", 0xeb80},
    {u"playlist_add_check", 0xe065},
    {u"queue", 0xe03c},
    {u"format_list_bulleted", 0xe241},
    {u"list", 0xe896},
};

// The style suffixes the icon set writes after a name ("chevron_right_rounded"); any other
// suffix names another icon ("forward_10" is a clock, "list_alt" a list of its own).
constexpr const char16_t *styleSuffixes[] = {u"_rounded", u"_round", u"_outlined", u"_sharp", u"_two_tone"};

} // namespace

bool Glyph::pointsAlongText() const
{
    // Names as the icon set spells them, with or without a style suffix ("chevron_right_rounded").
    for (const AlongText &icon : alongText) {
        const QString stem = QString::fromUtf16(icon.name);
        if (name == stem)
            return true;
        if (!name.startsWith(stem))
            continue;
        for (const char16_t *suffix : styleSuffixes)
            if (QStringView(name).sliced(stem.size()) == QStringView(suffix))
                return true;
    }
    return false;
}

bool PlatformGlyphs::pointsAlongText(int codePoint)
{
    for (const AlongText &icon : alongText)
        if (icon.codePoint == codePoint)
            return true;
    return false;
}

QList<std::pair<QString, int>> alongTextIcons()
{
    QList<std::pair<QString, int>> out;
    for (const AlongText &icon : alongText)
        out.append({QString::fromUtf16(icon.name), icon.codePoint});
    return out;
}

PlatformGlyphs *PlatformGlyphs::create(QQmlEngine *, QJSEngine *)
{
    static PlatformGlyphs glyphs(nullptr);
    QQmlEngine::setObjectOwnership(&glyphs, QQmlEngine::CppOwnership);
    return &glyphs;
}

namespace {

// Registers the font at path once and names its family in family; false when it is unusable.
bool registerFont(const QString &path, QString &family)
{
    // The fonts are stored in the program as they are: the font database and every engine drawing
    // them use those bytes, where registering the path would read one copy for the database and the
    // engine another.
    const QResource resource(path);
    const QByteArray stored = resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression
                                  ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size())
                                  : QByteArray();
    const int id = stored.isEmpty() ? QFontDatabase::addApplicationFont(path) : QFontDatabase::addApplicationFontFromData(stored);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList{};
    if (families.isEmpty()) {
        qCWarning(lcGlyphs) << "icon font not loaded:" << path;
        return false;
    }
    family = families.first();
    return true;
}

} // namespace

bool PlatformGlyphs::loadFonts()
{
    static const bool ok = [] {
        bool all = registerFont(QStringLiteral(":/corvane/fonts/MaterialIconsRound.woff2"), g_rounded);
        all = registerFont(QStringLiteral(":/corvane/fonts/MaterialIconsOutlined.woff2"), g_outlined) && all;
        // The lazily read fonts must be there when they are first asked for.
        for (const char *name : {"FontAwesomeBrands.woff2", "FontAwesomeSolid.woff2"}) {
            const QString path = QStringLiteral(":/corvane/fonts/") + QLatin1StringView(name);
            if (!QFile::exists(path)) {
                qCWarning(lcGlyphs) << "icon font missing:" << path;
                all = false;
            }
        }
        return all;
    }();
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

// The brand and solid glyph fonts are drawn by a few screens only (shortcut tiles, share targets,
// sign-in buttons), so each is read the first time its family is asked for, once.
QString PlatformGlyphs::brandsFamily()
{
    [[maybe_unused]] static const bool loaded = registerFont(QStringLiteral(":/corvane/fonts/FontAwesomeBrands.woff2"), g_brands);
    return g_brands;
}

QString PlatformGlyphs::solidFamily()
{
    [[maybe_unused]] static const bool loaded = registerFont(QStringLiteral(":/corvane/fonts/FontAwesomeSolid.woff2"), g_solid);
    return g_solid;
}

#define CORVANE_GLYPH_DEFINE(g, icon, code, style) \
    Glyph PlatformGlyphs::g() { return make(icon, code, Style::style); }
CORVANE_PLATFORM_GLYPHS(CORVANE_GLYPH_DEFINE)
#undef CORVANE_GLYPH_DEFINE

QList<std::pair<QString, Glyph>> PlatformGlyphs::all()
{
    QList<std::pair<QString, Glyph>> out;
#define CORVANE_GLYPH_ENTRY(g, icon, code, style) out.append({QStringLiteral(#g), g()});
    CORVANE_PLATFORM_GLYPHS(CORVANE_GLYPH_ENTRY)
#undef CORVANE_GLYPH_ENTRY
    return out;
}

namespace {

// The stock icons by their names in the icon font.
const QHash<QString, char32_t> &stockCodes()
{
    static const QHash<QString, char32_t> codes = {
        {QStringLiteral("star_border"), 0xe83a},
        {QStringLiteral("star"), 0xe838},
        {QStringLiteral("lock"), 0xe897},
        {QStringLiteral("lock_open"), 0xe898},
        {QStringLiteral("expand_less"), 0xe5ce},
        {QStringLiteral("expand_more"), 0xe5cf},
        {QStringLiteral("mic"), 0xe029},
        {QStringLiteral("refresh"), 0xe5d5},
        {QStringLiteral("close"), 0xe5cd},
        {QStringLiteral("add"), 0xe145},
        {QStringLiteral("arrow_back"), 0xe5c4},
        {QStringLiteral("arrow_forward"), 0xe5c8},
        {QStringLiteral("home"), 0xe88a},
        {QStringLiteral("more_vert"), 0xe5d4},
        {QStringLiteral("search"), 0xe8b6},
        {QStringLiteral("check_circle"), 0xe86c},
        {QStringLiteral("menu"), 0xe5d2},
        {QStringLiteral("tab"), 0xe8d8},
        {QStringLiteral("download"), 0xf090},
        {QStringLiteral("visibility_off"), 0xe8f5},
        // Shortcut tiles, the home page and the customise sheet.
        {QStringLiteral("extension"), 0xe87b},
        {QStringLiteral("grid_view"), 0xe9b0},
        {QStringLiteral("map"), 0xe55b},
        {QStringLiteral("email"), 0xe0be},
        {QStringLiteral("newspaper"), 0xeb81},
        {QStringLiteral("language"), 0xe894},
        {QStringLiteral("public"), 0xe80b},
        {QStringLiteral("code"), 0xe86f},
        {QStringLiteral("palette"), 0xe40a},
        {QStringLiteral("smart_toy"), 0xf06c},
        {QStringLiteral("music_note"), 0xe405},
        {QStringLiteral("play_circle_outline"), 0xe039},
        {QStringLiteral("bookmark"), 0xe866},
        {QStringLiteral("bookmark_add"), 0xe598},
        {QStringLiteral("chevron_right"), 0xe5cc},
        {QStringLiteral("photo_camera"), 0xe412},
        {QStringLiteral("link"), 0xe157},
        {QStringLiteral("light_mode"), 0xe518},
        {QStringLiteral("dark_mode"), 0xe51c},
        // The browser's bars, menu and customiser.
        {QStringLiteral("apps"), 0xe5c3},
        {QStringLiteral("more_horiz"), 0xe5d3},
        {QStringLiteral("cleaning_services"), 0xf0ff},
        {QStringLiteral("qr_code_scanner"), 0xf206},
        {QStringLiteral("bookmarks"), 0xe98b},
        {QStringLiteral("add_box"), 0xe146},
        {QStringLiteral("find_in_page"), 0xe880},
        {QStringLiteral("menu_book"), 0xea19},
        {QStringLiteral("bookmark_border"), 0xe867},
        {QStringLiteral("desktop_windows"), 0xe30c},
        {QStringLiteral("block"), 0xe14b},
        {QStringLiteral("web_asset_off"), 0xe4f7},
        {QStringLiteral("vertical_align_bottom"), 0xe258},
        {QStringLiteral("ios_share"), 0xe6b8},
        {QStringLiteral("content_copy"), 0xe14d},
        {QStringLiteral("add_to_home_screen"), 0xe1fe},
        {QStringLiteral("zoom_in"), 0xe8ff},
        {QStringLiteral("zoom_out"), 0xe900},
        {QStringLiteral("vertical_align_top"), 0xe25a},
        {QStringLiteral("fullscreen"), 0xe5d0},
        {QStringLiteral("print"), 0xe8ad},
        {QStringLiteral("delete_outline"), 0xe92e},
        {QStringLiteral("bug_report"), 0xe868},
        {QStringLiteral("navigation"), 0xe55d},
        {QStringLiteral("chrome_reader_mode"), 0xe86d},
        {QStringLiteral("add_circle_outline"), 0xe148},
        {QStringLiteral("folder_open"), 0xe2c8},
        {QStringLiteral("save_as"), 0xeb60},
        {QStringLiteral("verified_user"), 0xe8e8},
        {QStringLiteral("text_fields"), 0xe262},
        {QStringLiteral("remove"), 0xe15b},
        {QStringLiteral("remove_circle_outline"), 0xe15d},
        {QStringLiteral("drag_handle"), 0xe25d},
        {QStringLiteral("edit"), 0xe3c9},
        {QStringLiteral("sync_alt"), 0xea18},
        {QStringLiteral("restart_alt"), 0xf053},
        {QStringLiteral("help_outline"), 0xe8fd},
        {QStringLiteral("info_outline"), 0xe88f},
        {QStringLiteral("keyboard_arrow_down"), 0xe313},
        {QStringLiteral("tune"), 0xe429},
        {QStringLiteral("translate"), 0xe8e2},
        {QStringLiteral("settings"), 0xe8b8},
        {QStringLiteral("history"), 0xe889},
        // The extension screens: kinds of permission and the library's states.
        {QStringLiteral("cookie"), 0xeaac},
        {QStringLiteral("content_paste"), 0xe14f},
        {QStringLiteral("storage"), 0xe1db},
        {QStringLiteral("shield"), 0xe9e0},
        {QStringLiteral("notifications"), 0xe7f4},
        {QStringLiteral("cloud_off"), 0xe2c1},
        {QStringLiteral("people_alt"), 0xea21},
        // The tab overview's cards, menus and bulk bar.
        {QStringLiteral("push_pin"), 0xf10d},
        {QStringLiteral("create_new_folder"), 0xe2cc},
        {QStringLiteral("folder_copy"), 0xebbd},
        {QStringLiteral("link_off"), 0xe16f},
        {QStringLiteral("grid_off"), 0xe3eb},
        {QStringLiteral("checklist"), 0xe6b1},
        {QStringLiteral("check"), 0xe5ca},
        {QStringLiteral("folder"), 0xe2c7},
        // The launcher's quick screens.
        {QStringLiteral("add_link"), 0xe178},
        {QStringLiteral("play_circle"), 0xe1c4},
        {QStringLiteral("open_in_new"), 0xe89e},
        // The home customise sheet's tools.
        {QStringLiteral("autorenew"), 0xe863},
        {QStringLiteral("brightness_6"), 0xe3ab},
        {QStringLiteral("blur_on"), 0xe3a5},
        {QStringLiteral("schedule"), 0xe8b5},
        {QStringLiteral("shuffle"), 0xe043},
        {QStringLiteral("add_photo_alternate"), 0xe43e},
        {QStringLiteral("volume_off"), 0xe04f},
        {QStringLiteral("repeat"), 0xe040},
        {QStringLiteral("broken_image"), 0xe3ad},
        {QStringLiteral("format_color_reset"), 0xe23b},
        // The quick-download screen's button while its download runs.
        {QStringLiteral("hourglass_empty"), 0xe88b},
        // The menu's quit tile and its dialog, the long-press sheets, the zoom bar, the address
        // suggestions and the developer tools page.
        {QStringLiteral("power_settings_new"), 0xe8ac},
        {QStringLiteral("share"), 0xe80d},
        {QStringLiteral("center_focus_weak"), 0xe3b5},
        {QStringLiteral("extension_off"), 0xe4f5},
        {QStringLiteral("format_size"), 0xe245},
        {QStringLiteral("keyboard_double_arrow_down"), 0xead0},
        {QStringLiteral("north_west"), 0xf1e2},
        {QStringLiteral("play_arrow"), 0xe037},
    };
    return codes;
}

} // namespace

QStringList PlatformGlyphs::stockNames() { return stockCodes().keys(); }

Glyph PlatformGlyphs::stock(const QString &iconName)
{
    const auto &codes = stockCodes();
    const auto it = codes.constFind(iconName);
    if (it == codes.constEnd())
        return {};
    Glyph glyph = make("", *it, Style::Rounded);
    glyph.name = iconName;
    return glyph;
}

} // namespace corvane::uikit
