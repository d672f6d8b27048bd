/*
 * Decides whether the app is light or dark and builds the full set of theme colours and text
 * styles for either. ThemeNotifier combines the stored mode, the system's preference and the OLED
 * setting, and emits changed for any of them as well as for a new accent. buildTheme() then takes
 * a snapshot from ThemeColorService, the OsselColors rules and the accessibility settings, so it
 * has to be called again after changed. Within it the order of assignments matters, because some
 * roles are copied from roles set earlier.
 */
#include "uikit/themenotifier.h"

#include "platform/prefsstore.h"
#include "uikit/accessibilityservice.h"
#include "uikit/themecolorservice.h"

#include <QGuiApplication>
#include <QPalette>

namespace corvane::uikit {

namespace {
const QString kThemeMode = QStringLiteral("theme_mode");

// These helpers ask the service on each call and cache nothing, so the colours below follow a
// switch at once.
bool hc() { return AccessibilityService::instance().highContrast(); }
bool oled() { return AccessibilityService::instance().oledBlack(); }
QColor c(QRgb v) { return QColor::fromRgba(v); }
} // namespace

QRgb OsselColors::primary() { return ThemeColorService::instance().accent(); }
QRgb OsselColors::onPrimary() { return ThemeColorService::instance().onAccent(); }
QRgb OsselColors::primaryDark() { return ThemeColorService::instance().accentDark(); }
QRgb OsselColors::primaryLight() { return ThemeColorService::instance().accentLight(); }
QRgb OsselColors::primaryGlow() { return ThemeColorService::instance().accentGlow(); }
QRgb OsselColors::primarySoft() { return ThemeColorService::instance().accentSoft(); }

QRgb OsselColors::textSecondary(bool dark)
{
    // The outer choice is the theme, the inner one high contrast, which moves the colour away from
    // the ground: lighter on dark, darker on light. The next three functions nest in the same way.
    return dark ? (hc() ? 0xFFF2F2F2 : 0xFFAAAAAA) : (hc() ? 0xFF1A1A1A : 0xFF555555);
}
QRgb OsselColors::textHint(bool dark)
{
    return dark ? (hc() ? 0xFFD0D0D0 : 0xFF666666) : (hc() ? 0xFF3A3A3A : 0xFF999999);
}
QRgb OsselColors::divider(bool dark)
{
    return dark ? (hc() ? 0xFFA8A8AD : 0xFF2C2C2E) : (hc() ? 0xFF5A5A5A : 0xFFE0E0E0);
}
QRgb OsselColors::cardStroke(bool dark)
{
    return dark ? (hc() ? 0xFFC0C0C5 : 0xFF2C2C2E) : (hc() ? 0xFF4E4E52 : 0xFFE0E0E0);
}
QRgb OsselColors::bodyText(bool dark)
{
    return dark ? (hc() ? 0xFFFAFAFA : 0xFFFFFFFF) : (hc() ? 0xFF050505 : 0xFF0A0A0A);
}
double OsselColors::dividerThickness() { return hc() ? 1.6 : 0.5; }
double OsselColors::strokeWidth() { return hc() ? 2.0 : 0.5; }
QRgb OsselColors::bottomNavDark() { return oled() ? 0xFF000000 : 0xFF141414; }
QRgb OsselColors::scaffoldDark() { return oled() ? 0xFF000000 : 0xFF0A0A0A; }
QRgb OsselColors::cardDark() { return oled() ? 0xFF141414 : 0xFF1C1C1E; }

ThemeNotifier::ThemeNotifier(platform::PrefsStore &prefs, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_systemDark(platformPrefersDark())
{
    // The range is checked before the cast, so a stored 3 or -1 is ignored and m_mode keeps its
    // initial value, as it does when nothing is stored.
    if (const auto stored = prefs.getInt(kThemeMode); stored && *stored >= 0 && *stored <= 2)
        m_mode = ThemeMode(*stored);
    // Accent and accessibility changes are passed on as this object's own signal, so a listener
    // needs one connection to know when to rebuild.
    connect(&ThemeColorService::instance(), &ThemeColorService::changed, this, &ThemeNotifier::changed);
    connect(&AccessibilityService::instance(), &AccessibilityService::changed, this, &ThemeNotifier::changed);
}

void ThemeNotifier::setThemeMode(ThemeMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit changed();
    // The number of the enum value is what is stored, so reordering ThemeMode would change the
    // meaning of saved settings.
    m_prefs.setInt(kThemeMode, int(mode));
}

// OLED black forces the dark theme without touching m_mode, so the user's choice returns when the
// setting is turned off.
ThemeMode ThemeNotifier::currentThemeMode() const { return oled() ? ThemeMode::Dark : m_mode; }

bool ThemeNotifier::isDark() const
{
    switch (currentThemeMode()) {
    case ThemeMode::Dark:
        return true;
    case ThemeMode::Light:
        return false;
    case ThemeMode::System:
        // System has no answer of its own and leaves the switch for the last known system
        // preference.
        break;
    }
    return m_systemDark;
}

void ThemeNotifier::setSystemDark(bool dark)
{
    if (dark == m_systemDark)
        return;
    // changed is emitted even while a fixed mode hides the difference; the value is kept for a
    // later switch to System.
    m_systemDark = dark;
    emit changed();
}

bool ThemeNotifier::platformPrefersDark()
{
    // Without a GUI application, or with no application object at all, there is no palette to ask
    // and the answer is light.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    // Lightness runs from 0 to 255, so the window colour is split at the middle: a grey of 32
    // counts as dark, one of 240 as light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

// BEGIN SCREEN ROLES: the colours of the screens' own grounds, marks and players, decided here
// once for the light, the dark and the high-contrast theme.
static void addScreenRoles(AppTheme &t, bool dark)
{
    const bool high = hc();
    // Text at 4.5:1 on its ground (7:1 with high contrast on).
    const double ratio = high ? 7.0 : 4.5;
    // Marks are the theme's opposite extreme laid on thinly, so they tint whatever ground they
    // cover. The hairline has an alpha of 20 (0.08 x 255), or 102 with high contrast.
    const QRgb ink = dark ? 0xFFFFFFFF : 0xFF000000;
    t.pressedOverlay = c(withOpacity(ink, dark ? 0.06 : 0.05));
    t.hairline = c(withOpacity(ink, high ? 0.4 : 0.08));
    t.inactiveMark = c(withOpacity(ink, high ? 0.45 : (dark ? 0.24 : 0.26)));
    // Read on the nearest of the theme's grounds to the text: its chips in the dark theme, its
    // pages in the light one; the cards are further still.
    const QRgb nearestGround = dark ? 0xFF2C2C2E : 0xFFF2F2F7;
    t.errorText = c(readableAgainst(ThemeColorService::destructiveRgb, nearestGround, ratio));
    t.successText = c(readableAgainst(ThemeColorService::successColor().rgb(), nearestGround, ratio));
    t.toast = c(dark ? 0xFF2C2C2E : 0xFF323232);
    t.toastSuccess = c(0xFF2E7D32);
    t.toastError = c(0xFF8E1B1B);
    t.onToast = c(0xFFFFFFFF);
    t.accountAccent = c(0xFF4285F4);
    t.accountAccentLight = c(0xFF5A95F5);
    t.accountMark = c(0xFF3A3A3C);
    t.accountMarkLight = c(0xFF4A4A4C);
    t.captionBand = c(0xFF121214);
    t.onCaptionBand = c(0xFFFFFFFF);
    t.splashGround = c(dark ? 0xFF08080C : 0xFFFCFBFC);
    // Reads splashGround, so that role must already be set; the starting grey is only moved as far
    // as the ratio against it demands.
    t.pageDot = c(readableAgainst(dark ? 0xFF48484A : 0xFFC7C7CC, t.splashGround.rgb(), high ? 4.5 : 3.2));
    const QRgb white = 0xFFFFFFFF, black = 0xFF000000;
    // The player roles from here on ignore dark, since video is always shown on black; only high
    // contrast changes them, by raising the opacities.
    t.videoGround = c(black);
    t.onVideo = c(white);
    t.onVideoQuiet = c(withOpacity(white, high ? 0.9 : 0.7));
    t.onVideoFaint = c(withOpacity(white, high ? 0.75 : 0.5));
    t.videoScrim = c(withOpacity(black, high ? 0.7 : 0.45));
    t.videoShade = c(withOpacity(black, high ? 0.9 : 0.8));
    t.videoSheet = c(0xFF1E1E1E);
    t.videoTrack = c(withOpacity(white, high ? 0.4 : 0.24));
    t.videoButton = c(withOpacity(white, high ? 0.24 : 0.16));
    // On the darkest layer the players draw, the sheet: it reads on the picture's black too.
    t.videoError = c(readableAgainst(ThemeColorService::destructiveRgb, 0xFF1E1E1E, ratio));
}
// END SCREEN ROLES

// The marks drawn in their owners' own colours, the same in every theme.
static void addMarkRoles(AppTheme &t)
{
    t.addonMark = c(0xFFFF7139);
    t.webStoreMark = c(0xFF4285F4);
    t.scriptMark = c(0xFFAF52DE);
    const auto marks = [](std::initializer_list<QColor> colours) {
        QVariantList list;
        for (const QColor &colour : colours)
            list << QVariant::fromValue(colour);
        return list;
    };
    // The last colour is taken from webStoreMark, which therefore has to be assigned first.
    t.storeMark = marks({c(0xFFEA4335), c(0xFFFBBC04), c(0xFF34A853), t.webStoreMark});
    t.storeMarkHub = c(0xFFFFFFFF);
    t.libraryMark = marks({c(0xFF6957E8), c(0xFF3B82F6), c(0xFF14B8A6)});
    t.onLibraryMark = c(0xFFFFFFFF);
    t.audioMark = c(0xFFFF9800);
}

// Uses the argument and not isDark(), and reads no member, so either theme can be built whichever
// one is active.
AppTheme ThemeNotifier::buildTheme(bool dark)
{
    const auto &colours = ThemeColorService::instance();
    AppTheme t;
    t.dark = dark;
    t.fontFamily = QStringLiteral("Segoe UI");
    t.primary = c(colours.accent());
    t.onPrimary = c(colours.onAccent());
    // The accent is shifted away from the ground: the lighter shade on dark, the darker one on
    // light.
    t.secondary = c(dark ? colours.accentLight() : colours.accentDark());
    t.primaryContainer = c(dark ? colours.accentDark() : colours.accentGlow());
    t.error = c(ThemeColorService::destructiveRgb);
    t.surface = c(dark ? OsselColors::cardDark() : 0xFFFFFFFF);
    t.onSurface = c(dark ? 0xFFFFFFFF : 0xFF0A0A0A);
    t.background = c(dark ? 0xFF121212 : 0xFFFFFFFF);
    t.onBackground = c(dark ? 0xFFFFFFFF : 0xFF000000);
    t.scaffold = c(dark ? OsselColors::scaffoldDark() : 0xFFF5F5F5);
    t.topBar = c(dark ? OsselColors::scaffoldDark() : 0xFFFFFFFF);
    t.onTopBar = c(dark ? 0xFFFFFFFF : 0xFF0A0A0A);
    t.bottomNav = c(dark ? OsselColors::bottomNavDark() : 0xFFFFFFFF);
    t.navigationBar = c(dark ? (oled() ? 0xFF000000 : 0xFF141414) : 0xFFFFFFFF);
    t.navigationIndicator = c(dark ? colours.accentGlow() : colours.accentSoft());
    t.card = c(dark ? (oled() ? 0xFF141414 : 0xFF1C1C1E) : 0xFFFFFFFF);
    t.cardStroke = c(OsselColors::cardStroke(dark));
    t.strokeWidth = OsselColors::strokeWidth();
    t.field = c(dark ? (oled() ? 0xFF141414 : 0xFF1C1C1E) : 0xFFFFFFFF);
    t.divider = c(OsselColors::divider(dark));
    t.dividerThickness = OsselColors::dividerThickness();
    t.chip = c(dark ? 0xFF2C2C2E : 0xFFE0E0E0);
    t.chipSelected = c(dark ? colours.accentGlow() : colours.accentSoft());
    t.chipLabel = c(dark ? 0xFFFFFFFF : 0xFF0A0A0A);
    t.track = c(dark ? 0xFF2C2C2E : 0xFFE0E0E0);
    t.switchThumbOff = c(0xFF636366);
    t.switchTrackOn = c(colours.accentGlow());
    t.sliderOverlay = c(dark ? colours.accentGlow() : colours.accentSoft());
    t.text = c(dark ? 0xFFFFFFFF : 0xFF0A0A0A);
    t.textSecondary = c(OsselColors::textSecondary(dark));
    t.textHint = c(OsselColors::textHint(dark));
    t.frame = c(dark ? OsselColors::cardDark() : (hc() ? 0xFFE4E6E8 : 0xFFF1F3F4));
    t.elevated = c(dark ? (oled() ? 0xFF1C1C1E : 0xFF2C2C2E) : 0xFFFFFFFF);
    // The leading byte is the alpha. On dark a white layer goes from 0x14 (20 of 255, about 8%) to
    // 0x29 (about 16%) with high contrast; on light a black one goes from about 6% to 12%.
    t.overlay = c(dark ? (hc() ? 0x29FFFFFF : 0x14FFFFFF) : (hc() ? 0x1F000000 : 0x0F000000));
    // With high contrast this copies cardStroke, and handle below copies textSecondary, so both
    // sources must be set above.
    t.outline = hc() ? t.cardStroke : c(dark ? 0x1FFFFFFF : 0x1A000000);
    t.shadow = c(dark ? 0x57000000 : 0x24000000);
    t.scrim = c(dark ? 0x8C000000 : 0x66000000);
    t.snackbar = c(dark ? 0xFF2C2C2E : 0xFF323232);
    t.handle = hc() ? t.textSecondary : c(0xFF8E8E93);
    t.privateMark = c(0xFF8B5CF6);
    t.warning = c(0xFFFB8C00);
    t.glass = c(hc() ? 0xA6000000 : 0x8C000000);
    t.glassStroke = c(hc() ? 0x66FFFFFF : 0x1FFFFFFF);
    t.veil = c(dark ? 0x8C000000 : 0x8CFFFFFF);
    t.mediaGround = c(0xFF000000);
    t.onMedia = c(0xFFFFFFFF);
    t.mediaScrim = c(hc() ? 0xB3000000 : 0x99000000);

    // A style without a colour gets t.text, because a default QColor is invalid. The lambda reads
    // t at the moment of the call, so text, textSecondary, textHint and onTopBar must be filled in
    // before the styles below.
    auto style = [&](double size, int weight, double spacing = 0, QColor colour = {}) {
        return TextStyle{size, weight, spacing, colour.isValid() ? colour : t.text};
    };
    t.displayLarge = style(34, 700, -0.5);
    t.displayMedium = style(28, 700, -0.3);
    t.displaySmall = style(22, 600);
    t.headlineLarge = style(20, 600);
    t.headlineMedium = style(18, 600);
    t.headlineSmall = style(16, 600);
    t.titleLarge = style(17, 600);
    t.titleMedium = style(15, 500);
    t.titleSmall = style(13, 500);
    t.bodyLarge = style(15, 500);
    t.bodyMedium = style(13, 500);
    t.bodySmall = style(12, 500, 0, t.textSecondary);
    t.labelLarge = style(15, 600);
    t.labelMedium = style(12, 500, 0, t.textSecondary);
    t.labelSmall = style(11, 400, 0, t.textHint);
    t.topBarTitle = style(17, 600, -0.3, t.onTopBar);

    addMarkRoles(t);
    addScreenRoles(t, dark);
    return t;
}

OsselColorsQml::OsselColorsQml(QObject *parent)
    : QObject(parent)
{
    // revisionChanged covers both accent and accessibility changes, so this one connection is
    // enough, and the revision is already raised when it arrives.
    connect(&ThemeColorService::instance(), &ThemeColorService::revisionChanged, this, &OsselColorsQml::changed);
}

int OsselColorsQml::revision() const { return ThemeColorService::instance().revision(); }

} // namespace corvane::uikit
