/*
 * Supplies the settings pages with greys for quiet text, content widths with their side padding,
 * and icon glyphs looked up by name. The colour methods ask AccessibilityService afresh on each
 * call and keep no colour of their own, so a caller has to ask again after a switch of high
 * contrast. To announce such a switch, the first style object starts a process-wide counter of
 * accessibility changes, and each object passes the change on as revisionChanged. The width rules
 * depend on the window width alone, and the icon lookup reads a fixed table.
 */
#include "uikit/settingsstyle.h"

#include "uikit/accessibilityservice.h"
#include "uikit/themenotifier.h"

#include <QHash>

#include <algorithm>

namespace corvane::uikit {

namespace {

// The stock icons the settings screens draw, by name, with their code points (the same in the
// rounded and the outlined family).
// BEGIN GLYPHS
const QHash<QString, char32_t> &glyphCodes()
{
    // Built on the first call and never modified afterwards, so an iterator into it stays valid. A
    // key must not itself end in "_outlined" or "_rounded", because glyph() cuts those endings off
    // before it looks the name up.
    static const QHash<QString, char32_t> codes{
        {QStringLiteral("4k"), 0xe072},
        {QStringLiteral("add"), 0xe145},
        {QStringLiteral("archive"), 0xe149},
        {QStringLiteral("arrow_back"), 0xe5c4},
        {QStringLiteral("auto_awesome"), 0xe65f},
        {QStringLiteral("auto_delete"), 0xea4c},
        {QStringLiteral("auto_mode"), 0xec20},
        {QStringLiteral("block"), 0xe14b},
        {QStringLiteral("bookmark_add"), 0xe598},
        {QStringLiteral("bookmarks"), 0xe98b},
        {QStringLiteral("brightness_auto"), 0xe1ab},
        {QStringLiteral("check"), 0xe5ca},
        {QStringLiteral("check_circle"), 0xe86c},
        {QStringLiteral("chevron_right"), 0xe5cc},
        {QStringLiteral("circle"), 0xef4a},
        {QStringLiteral("cleaning_services"), 0xf0ff},
        {QStringLiteral("content_copy"), 0xe14d},
        {QStringLiteral("close"), 0xe5cd},
        {QStringLiteral("code"), 0xe86f},
        {QStringLiteral("content_paste_search"), 0xea9b},
        {QStringLiteral("contrast"), 0xeb37},
        {QStringLiteral("cookie"), 0xeaac},
        {QStringLiteral("credit_card"), 0xe870},
        {QStringLiteral("dark_mode"), 0xe51c},
        {QStringLiteral("delete_outline"), 0xe92e},
        {QStringLiteral("delete_sweep"), 0xe16c},
        {QStringLiteral("description"), 0xe873},
        {QStringLiteral("devices"), 0xe1b1},
        {QStringLiteral("download"), 0xf090},
        {QStringLiteral("drag_indicator"), 0xe945},
        {QStringLiteral("extension"), 0xe87b},
        {QStringLiteral("fingerprint"), 0xe90d},
        {QStringLiteral("flash_off"), 0xe3e6},
        {QStringLiteral("headphones"), 0xf01f},
        {QStringLiteral("health_and_safety"), 0xe1d5},
        {QStringLiteral("high_quality"), 0xe024},
        {QStringLiteral("history"), 0xe889},
        {QStringLiteral("https"), 0xe88d},
        {QStringLiteral("image"), 0xe3f4},
        {QStringLiteral("import_export"), 0xe0c3},
        {QStringLiteral("info_outline"), 0xe88f},
        {QStringLiteral("ios_share"), 0xe6b8},
        {QStringLiteral("key"), 0xe73c},
        {QStringLiteral("keyboard"), 0xe312},
        {QStringLiteral("keyboard_double_arrow_down"), 0xead0},
        {QStringLiteral("language"), 0xe894},
        {QStringLiteral("layers_clear"), 0xe53c},
        {QStringLiteral("light_mode"), 0xe518},
        {QStringLiteral("lightbulb_outline"), 0xe90f},
        {QStringLiteral("link"), 0xe157},
        {QStringLiteral("link_off"), 0xe16f},
        {QStringLiteral("list_alt"), 0xe0ee},
        {QStringLiteral("location_on"), 0xe0c8},
        {QStringLiteral("lock"), 0xe897},
        {QStringLiteral("lock_outline"), 0xe899},
        {QStringLiteral("lock_person"), 0xf8f3},
        {QStringLiteral("mic"), 0xe029},
        {QStringLiteral("navigation"), 0xe55d},
        {QStringLiteral("nights_stay"), 0xea46},
        {QStringLiteral("notifications"), 0xe7f4},
        {QStringLiteral("notifications_active"), 0xe7f7},
        {QStringLiteral("notifications_off"), 0xe7f6},
        {QStringLiteral("open_in_new"), 0xe89e},
        {QStringLiteral("palette"), 0xe40a},
        {QStringLiteral("play_circle"), 0xe1c4},
        {QStringLiteral("play_circle_outline"), 0xe039},
        {QStringLiteral("privacy_tip"), 0xf0dc},
        {QStringLiteral("public"), 0xe80b},
        {QStringLiteral("question_answer"), 0xe8af},
        {QStringLiteral("queue_music"), 0xe03d},
        {QStringLiteral("recommend"), 0xe9d2},
        {QStringLiteral("refresh"), 0xe5d5},
        {QStringLiteral("restart_alt"), 0xf053},
        {QStringLiteral("save"), 0xe161},
        {QStringLiteral("search"), 0xe8b6},
        {QStringLiteral("search_off"), 0xea76},
        {QStringLiteral("share"), 0xe80d},
        {QStringLiteral("shield"), 0xe9e0},
        {QStringLiteral("shield_moon"), 0xeaa9},
        {QStringLiteral("skip_next"), 0xe044},
        {QStringLiteral("star_border"), 0xe83a},
        {QStringLiteral("support_agent"), 0xf0e2},
        {QStringLiteral("swipe"), 0xe9ec},
        {QStringLiteral("text_fields"), 0xe262},
        {QStringLiteral("touch_app"), 0xe913},
        {QStringLiteral("tune"), 0xe429},
        {QStringLiteral("unarchive"), 0xe169},
        {QStringLiteral("upload"), 0xf09b},
        {QStringLiteral("verified"), 0xef76},
        {QStringLiteral("videocam"), 0xe04b},
        {QStringLiteral("visibility"), 0xe8f4},
        {QStringLiteral("visibility_off"), 0xe8f5},
        {QStringLiteral("volume_up"), 0xe050},
        {QStringLiteral("warning_amber"), 0xf083},
        {QStringLiteral("web_asset"), 0xe069},
        {QStringLiteral("wifi"), 0xe63e},
    };
    return codes;
}
// END GLYPHS

// Raised by every change of the accessibility settings, before any style object hears of it.
int g_revision = 0;

} // namespace

SettingsStyle::SettingsStyle(QObject *parent)
    : QObject(parent)
{
    // The initialiser of a function-local static runs once per process, so one change raises the
    // counter by one however many style objects exist. It stands before the connect below because
    // Qt calls directly connected slots in the order of their connection: whoever handles
    // revisionChanged then already reads the raised number.
    static const bool counted = [] {
        QObject::connect(&AccessibilityService::instance(), &AccessibilityService::changed, [] { ++g_revision; });
        return true;
    }();
    Q_UNUSED(counted);
    connect(&AccessibilityService::instance(), &AccessibilityService::changed, this, &SettingsStyle::revisionChanged);
}

// Stays 0 until the first accessibility change after a style object has been constructed; earlier
// changes are not counted.
int SettingsStyle::revision()
{
    return g_revision;
}

QColor SettingsStyle::secondaryText(bool dark)
{
    // textSecondary() checks high contrast itself, so this branch gives its strong pair,
    // 0xFFF2F2F2 on dark and 0xFF1A1A1A on light. The test is still needed here, as the settings
    // pages have their own greys for normal contrast.
    if (AccessibilityService::instance().highContrast())
        return QColor::fromRgba(OsselColors::textSecondary(dark));
    return QColor::fromRgba(dark ? 0xFF9E9E9E : 0xFF636366);
}

QColor SettingsStyle::caption(bool dark)
{
    if (AccessibilityService::instance().highContrast())
        return QColor::fromRgba(OsselColors::textSecondary(dark));
    // Only the dark grey differs from secondaryText(), where it is the dimmer 0xFF9E9E9E; the
    // light theme shares one grey.
    return QColor::fromRgba(dark ? 0xFFBDBDBD : 0xFF636366);
}

double settingsMaxContentWidth(double w)
{
    // The widest step is tested first and both limits are inclusive: 1200 gives 920, 1199 gives
    // 840, 899 gives 760. Swapping the tests would let 900 catch every wide window.
    if (w >= 1200)
        return 920;
    if (w >= 900)
        return 840;
    return 760;
}

double responsiveListSidePadding(double w)
{
    // A width of 1280 leaves 1280 - 920 = 360, so 180 on each side. At 800 the half is 20 and is
    // raised to 24; in windows narrower than the content it is negative and ends at 24 too. At
    // 1600 the half of 340 is cut to 280, so the content grows to 1040, past its aimed width.
    return std::clamp((w - settingsMaxContentWidth(w)) / 2, 24.0, 280.0);
}

Glyph SettingsStyle::glyph(const QString &name)
{
    QString base = name;
    bool outlined = false;
    // At most one suffix is removed, and the chopped counts are the lengths of the two suffixes.
    // "shield_outlined" becomes "shield" in the outlined family, while "info_outline" lacks the
    // final d, stays whole and is drawn from the rounded family.
    if (base.endsWith(QLatin1StringView("_outlined"))) {
        base.chop(9);
        outlined = true;
    } else if (base.endsWith(QLatin1StringView("_rounded"))) {
        base.chop(8);
    }
    const auto it = glyphCodes().constFind(base);
    if (it == glyphCodes().constEnd())
        return {};
    Glyph glyph;
    const char32_t code = *it;
    // The length of 1 is required, since code is a single value with no terminating zero after it.
    glyph.text = QString::fromUcs4(&code, 1);
    glyph.outlined = outlined;
    glyph.family = outlined ? PlatformGlyphs::outlinedFamily() : PlatformGlyphs::roundedFamily();
    // Keeps the name as it was asked for, suffix included, not the shortened key.
    glyph.name = name;
    return glyph;
}

} // namespace corvane::uikit
