#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::uikit {

namespace ThemeModes {
Q_NAMESPACE
QML_NAMED_ELEMENT(ThemeMode)
enum class Mode { System = 0,
                  Light = 1,
                  Dark = 2 };
Q_ENUM_NS(Mode)
} // namespace ThemeModes
using ThemeMode = ThemeModes::Mode;

// One text style of the app themes.
struct TextStyle {
    Q_GADGET
    Q_PROPERTY(double size MEMBER size)
    Q_PROPERTY(int weight MEMBER weight)
    Q_PROPERTY(double letterSpacing MEMBER letterSpacing)
    Q_PROPERTY(QColor color MEMBER color)
public:
    double size = 15;
    int weight = 400; // CSS-style weight: 400 regular, 600 semibold, 700 bold
    double letterSpacing = 0;
    QColor color;

    friend bool operator==(const TextStyle &, const TextStyle &) = default;
};

// One of the two app themes, built from the accent and the accessibility settings at the time it
// was asked for. Screens bind to the current one through ThemeNotifier::theme.
struct AppTheme {
    Q_GADGET
    Q_PROPERTY(bool dark MEMBER dark)
    Q_PROPERTY(QString fontFamily MEMBER fontFamily)
    Q_PROPERTY(QColor primary MEMBER primary)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary)
    Q_PROPERTY(QColor secondary MEMBER secondary)
    Q_PROPERTY(QColor primaryContainer MEMBER primaryContainer)
    Q_PROPERTY(QColor error MEMBER error)
    Q_PROPERTY(QColor surface MEMBER surface)
    Q_PROPERTY(QColor onSurface MEMBER onSurface)
    Q_PROPERTY(QColor background MEMBER background)
    Q_PROPERTY(QColor onBackground MEMBER onBackground)
    Q_PROPERTY(QColor scaffold MEMBER scaffold)
    Q_PROPERTY(QColor topBar MEMBER topBar)
    Q_PROPERTY(QColor onTopBar MEMBER onTopBar)
    Q_PROPERTY(QColor bottomNav MEMBER bottomNav)
    Q_PROPERTY(QColor navigationBar MEMBER navigationBar)
    Q_PROPERTY(QColor navigationIndicator MEMBER navigationIndicator)
    Q_PROPERTY(QColor card MEMBER card)
    Q_PROPERTY(QColor cardStroke MEMBER cardStroke)
    Q_PROPERTY(double strokeWidth MEMBER strokeWidth)
    Q_PROPERTY(QColor field MEMBER field)
    Q_PROPERTY(QColor divider MEMBER divider)
    Q_PROPERTY(double dividerThickness MEMBER dividerThickness)
    Q_PROPERTY(QColor chip MEMBER chip)
    Q_PROPERTY(QColor chipSelected MEMBER chipSelected)
    Q_PROPERTY(QColor chipLabel MEMBER chipLabel)
    Q_PROPERTY(QColor track MEMBER track)
    Q_PROPERTY(QColor switchThumbOff MEMBER switchThumbOff)
    Q_PROPERTY(QColor switchTrackOn MEMBER switchTrackOn)
    Q_PROPERTY(QColor sliderOverlay MEMBER sliderOverlay)
    Q_PROPERTY(QColor text MEMBER text)
    Q_PROPERTY(QColor textSecondary MEMBER textSecondary)
    Q_PROPERTY(QColor textHint MEMBER textHint)
    // The window's own frame on a desktop: its tab strip and its caption band.
    Q_PROPERTY(QColor frame MEMBER frame)
    // A surface raised over a card: menus, pop-overs, dialogs and floating bars.
    Q_PROPERTY(QColor elevated MEMBER elevated)
    // A faint layer over any ground of the theme: a hovered or pressed row, a quiet fill.
    Q_PROPERTY(QColor overlay MEMBER overlay)
    // The hairline around a card, a chip or a field on any ground of the theme.
    Q_PROPERTY(QColor outline MEMBER outline)
    // The shadow under a raised or floating surface.
    Q_PROPERTY(QColor shadow MEMBER shadow)
    // What dims the screen behind a sheet or a dialog.
    Q_PROPERTY(QColor scrim MEMBER scrim)
    // The ground of a short notice at the foot of the screen (its text through textOn).
    Q_PROPERTY(QColor snackbar MEMBER snackbar)
    // A sheet's grabber and other marks that carry no text.
    Q_PROPERTY(QColor handle MEMBER handle)
    // The mark of private browsing: its tab group, its chip, its shield.
    Q_PROPERTY(QColor privateMark MEMBER privateMark)
    // The orange of an action that warns without removing anything.
    Q_PROPERTY(QColor warning MEMBER warning)
    // The layer over a user's picture that keeps the theme's texts readable on it.
    Q_PROPERTY(QColor veil MEMBER veil)
    // A card laid over a user's picture, and its hairline (its texts in onMedia).
    Q_PROPERTY(QColor glass MEMBER glass)
    Q_PROPERTY(QColor glassStroke MEMBER glassStroke)
    // The marks of the two extension stores: the add-on store's (its install sheet, its progress)
    // and the web store's.
    Q_PROPERTY(QColor addonMark MEMBER addonMark)
    Q_PROPERTY(QColor webStoreMark MEMBER webStoreMark)
    // The mark of the user's own scripts among the extensions.
    Q_PROPERTY(QColor scriptMark MEMBER scriptMark)
    // Marks drawn in their owners' own colours, the same in every theme: the web store's four
    // quarters (the last its blue) around its hub, and the extension library's three-stop band
    // with the symbol on it.
    Q_PROPERTY(QVariantList storeMark MEMBER storeMark)
    Q_PROPERTY(QColor storeMarkHub MEMBER storeMarkHub)
    Q_PROPERTY(QVariantList libraryMark MEMBER libraryMark)
    Q_PROPERTY(QColor onLibraryMark MEMBER onLibraryMark)
    // The quick downloader's audio mode: its tiles' marks and the fill of its chosen count.
    Q_PROPERTY(QColor audioMark MEMBER audioMark)
    // The ground behind a video or a picture, whatever the theme.
    Q_PROPERTY(QColor mediaGround MEMBER mediaGround)
    // Text and marks laid over a picture or a video, on mediaScrim, the layer that keeps them
    // readable whatever the picture.
    Q_PROPERTY(QColor onMedia MEMBER onMedia)
    Q_PROPERTY(QColor mediaScrim MEMBER mediaScrim)
    Q_PROPERTY(corvane::uikit::TextStyle displayLarge MEMBER displayLarge)
    Q_PROPERTY(corvane::uikit::TextStyle displayMedium MEMBER displayMedium)
    Q_PROPERTY(corvane::uikit::TextStyle displaySmall MEMBER displaySmall)
    Q_PROPERTY(corvane::uikit::TextStyle headlineLarge MEMBER headlineLarge)
    Q_PROPERTY(corvane::uikit::TextStyle headlineMedium MEMBER headlineMedium)
    Q_PROPERTY(corvane::uikit::TextStyle headlineSmall MEMBER headlineSmall)
    Q_PROPERTY(corvane::uikit::TextStyle titleLarge MEMBER titleLarge)
    Q_PROPERTY(corvane::uikit::TextStyle titleMedium MEMBER titleMedium)
    Q_PROPERTY(corvane::uikit::TextStyle titleSmall MEMBER titleSmall)
    Q_PROPERTY(corvane::uikit::TextStyle bodyLarge MEMBER bodyLarge)
    Q_PROPERTY(corvane::uikit::TextStyle bodyMedium MEMBER bodyMedium)
    Q_PROPERTY(corvane::uikit::TextStyle bodySmall MEMBER bodySmall)
    Q_PROPERTY(corvane::uikit::TextStyle labelLarge MEMBER labelLarge)
    Q_PROPERTY(corvane::uikit::TextStyle labelMedium MEMBER labelMedium)
    Q_PROPERTY(corvane::uikit::TextStyle labelSmall MEMBER labelSmall)
    // The top bar's centred title.
    Q_PROPERTY(corvane::uikit::TextStyle topBarTitle MEMBER topBarTitle)
    // BEGIN SCREEN ROLES: the colours the screens drew themselves before (players, sheets, pages).
    // A press on a row or tile, and a hairline rule or border, over the theme's grounds.
    Q_PROPERTY(QColor pressedOverlay MEMBER pressedOverlay)
    Q_PROPERTY(QColor hairline MEMBER hairline)
    // The ground of an inactive dot, an empty track or an unfilled field cell.
    Q_PROPERTY(QColor inactiveMark MEMBER inactiveMark)
    // Text and symbols of an error, and of a finished or added thing, on the theme's cards.
    Q_PROPERTY(QColor errorText MEMBER errorText)
    Q_PROPERTY(QColor successText MEMBER successText)
    // The notice bar (snackbar) of an ordinary, a finished and a failed message, with its text.
    Q_PROPERTY(QColor toast MEMBER toast)
    Q_PROPERTY(QColor toastSuccess MEMBER toastSuccess)
    Q_PROPERTY(QColor toastError MEMBER toastError)
    Q_PROPERTY(QColor onToast MEMBER onToast)
    // The accounts screens' own blue (the sign-in provider's mark and those screens' accent) with
    // its lighter end, and the mark of an account of the platform's own kind with its lighter end.
    Q_PROPERTY(QColor accountAccent MEMBER accountAccent)
    Q_PROPERTY(QColor accountAccentLight MEMBER accountAccentLight)
    Q_PROPERTY(QColor accountMark MEMBER accountMark)
    Q_PROPERTY(QColor accountMarkLight MEMBER accountMarkLight)
    // The window's caption band, dark in both themes, and its buttons' symbols; the start-up
    // screen's ground.
    Q_PROPERTY(QColor captionBand MEMBER captionBand)
    Q_PROPERTY(QColor onCaptionBand MEMBER onCaptionBand)
    Q_PROPERTY(QColor splashGround MEMBER splashGround)
    // A page dot of a page not shown: a mark that tells where the user is, so it reads at 3:1 on
    // the welcome's ground (4.5:1 with high contrast on).
    Q_PROPERTY(QColor pageDot MEMBER pageDot)
    // The players draw over the picture in both themes: their ground, text and symbols over it (also
    // quiet and faint), the dark layers under their controls, their sheets and a track's ground.
    Q_PROPERTY(QColor videoGround MEMBER videoGround)
    Q_PROPERTY(QColor onVideo MEMBER onVideo)
    Q_PROPERTY(QColor onVideoQuiet MEMBER onVideoQuiet)
    Q_PROPERTY(QColor onVideoFaint MEMBER onVideoFaint)
    Q_PROPERTY(QColor videoScrim MEMBER videoScrim)
    Q_PROPERTY(QColor videoShade MEMBER videoShade)
    Q_PROPERTY(QColor videoSheet MEMBER videoSheet)
    Q_PROPERTY(QColor videoTrack MEMBER videoTrack)
    Q_PROPERTY(QColor videoButton MEMBER videoButton)
    Q_PROPERTY(QColor videoError MEMBER videoError)
    // END SCREEN ROLES
public:
    bool dark = false;
    QString fontFamily;
    QColor primary, onPrimary, secondary, primaryContainer, error, surface, onSurface, background,
        onBackground, scaffold, topBar, onTopBar, bottomNav, navigationBar, navigationIndicator, card,
        cardStroke, field, divider, chip, chipSelected, chipLabel, track, switchThumbOff, switchTrackOn,
        sliderOverlay, text, textSecondary, textHint, frame, elevated, overlay, outline, shadow, scrim, snackbar, handle,
        privateMark, warning, glass, glassStroke, addonMark, webStoreMark, scriptMark, veil, mediaGround, onMedia, mediaScrim,
        storeMarkHub, onLibraryMark, audioMark;
    QVariantList storeMark, libraryMark;
    double strokeWidth = 0.5;
    double dividerThickness = 0.5;
    TextStyle displayLarge, displayMedium, displaySmall, headlineLarge, headlineMedium, headlineSmall,
        titleLarge, titleMedium, titleSmall, bodyLarge, bodyMedium, bodySmall, labelLarge, labelMedium,
        labelSmall, topBarTitle;
    // BEGIN SCREEN ROLES
    QColor pressedOverlay, hairline, inactiveMark, errorText, successText, toast,
        toastSuccess, toastError, onToast, accountAccent, accountAccentLight, accountMark, accountMarkLight, captionBand, onCaptionBand, splashGround, pageDot, videoGround, onVideo, onVideoQuiet, onVideoFaint, videoScrim,
        videoShade, videoSheet, videoTrack, videoButton, videoError;
    // END SCREEN ROLES
};

// The shared colours every screen uses; each reads the current accent and accessibility settings
// when called.
class OsselColors {
public:
    static QRgb primary();
    static QRgb onPrimary();
    static QRgb primaryDark();
    static QRgb primaryLight();
    static QRgb primaryGlow();
    static QRgb primarySoft();
    static QRgb textSecondary(bool dark);
    static QRgb textHint(bool dark);
    static QRgb divider(bool dark);
    static QRgb cardStroke(bool dark);
    static QRgb bodyText(bool dark);
    static double dividerThickness();
    static double strokeWidth();
    static QRgb bottomNavDark();
    static QRgb scaffoldDark();
    static QRgb cardDark();
};

// The theme mode (system, light, dark; stored as theme_mode) and the two app themes. Created by the
// bootstrap state; repeats every change of the accent and the accessibility settings, so the root
// rebuilds both themes at once.
class ThemeNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Offered by the bootstrap state")
    Q_PROPERTY(corvane::uikit::ThemeModes::Mode themeMode READ themeMode WRITE setThemeMode NOTIFY changed)
    Q_PROPERTY(corvane::uikit::ThemeModes::Mode currentThemeMode READ currentThemeMode NOTIFY changed)
    Q_PROPERTY(bool dark READ isDark NOTIFY changed)
    Q_PROPERTY(corvane::uikit::AppTheme theme READ theme NOTIFY changed)
    Q_PROPERTY(corvane::uikit::AppTheme lightTheme READ lightTheme NOTIFY changed)
    Q_PROPERTY(corvane::uikit::AppTheme darkTheme READ darkTheme NOTIFY changed)
    Q_PROPERTY(bool systemDark READ systemDark WRITE setSystemDark NOTIFY changed)
public:
    // Reads the stored mode from prefs and stores every change there.
    explicit ThemeNotifier(platform::PrefsStore &prefs, QObject *parent = nullptr);

    ThemeMode themeMode() const { return m_mode; }
    void setThemeMode(ThemeMode mode);
    // Dark while OLED black is on, else the stored mode.
    ThemeMode currentThemeMode() const;
    // The brightness in effect, with "system" resolved.
    bool isDark() const;
    bool systemDark() const { return m_systemDark; }
    void setSystemDark(bool dark);

    AppTheme lightTheme() const { return buildTheme(false); }
    AppTheme darkTheme() const { return buildTheme(true); }
    AppTheme theme() const { return buildTheme(isDark()); }

    static AppTheme buildTheme(bool dark);

    // The platform's own light/dark choice (Qt 6.4 has no colour-scheme hint: read the palette).
    static bool platformPrefersDark();

signals:
    void changed();

private:
    platform::PrefsStore &m_prefs;
    ThemeMode m_mode = ThemeMode::System;
    bool m_systemDark = false;
};

// QML face of OsselColors. Views reach it through the OsselColors QML singleton of Corvane.Ui
// (`OsselColors.primary`, `OsselColors.textSecondary(dark)`), which passes `revision` to the
// colour calls, so a binding that calls one is evaluated again on a switch of high contrast.
class OsselColorsQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(OsselColorsCore)
    QML_SINGLETON
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor primaryDark READ primaryDark NOTIFY changed)
    Q_PROPERTY(QColor primaryLight READ primaryLight NOTIFY changed)
    Q_PROPERTY(QColor primaryGlow READ primaryGlow NOTIFY changed)
    Q_PROPERTY(QColor primarySoft READ primarySoft NOTIFY changed)
    Q_PROPERTY(double dividerThickness READ dividerThickness NOTIFY changed)
    Q_PROPERTY(double strokeWidth READ strokeWidth NOTIFY changed)
    Q_PROPERTY(QColor bottomNavDark READ bottomNavDark NOTIFY changed)
    Q_PROPERTY(QColor scaffoldDark READ scaffoldDark NOTIFY changed)
    Q_PROPERTY(QColor cardDark READ cardDark NOTIFY changed)
public:
    explicit OsselColorsQml(QObject *parent = nullptr);
    QColor primary() const { return QColor::fromRgba(OsselColors::primary()); }
    QColor onPrimary() const { return QColor::fromRgba(OsselColors::onPrimary()); }
    QColor primaryDark() const { return QColor::fromRgba(OsselColors::primaryDark()); }
    QColor primaryLight() const { return QColor::fromRgba(OsselColors::primaryLight()); }
    QColor primaryGlow() const { return QColor::fromRgba(OsselColors::primaryGlow()); }
    QColor primarySoft() const { return QColor::fromRgba(OsselColors::primarySoft()); }
    double dividerThickness() const { return OsselColors::dividerThickness(); }
    double strokeWidth() const { return OsselColors::strokeWidth(); }
    QColor bottomNavDark() const { return QColor::fromRgba(OsselColors::bottomNavDark()); }
    QColor scaffoldDark() const { return QColor::fromRgba(OsselColors::scaffoldDark()); }
    QColor cardDark() const { return QColor::fromRgba(OsselColors::cardDark()); }
    int revision() const;
    // A call without the revision is refused.
    Q_INVOKABLE QColor textSecondary(bool dark, int) const { return QColor::fromRgba(OsselColors::textSecondary(dark)); }
    Q_INVOKABLE QColor textHint(bool dark, int) const { return QColor::fromRgba(OsselColors::textHint(dark)); }
    Q_INVOKABLE QColor divider(bool dark, int) const { return QColor::fromRgba(OsselColors::divider(dark)); }
    Q_INVOKABLE QColor cardStroke(bool dark, int) const { return QColor::fromRgba(OsselColors::cardStroke(dark)); }
    Q_INVOKABLE QColor bodyText(bool dark, int) const { return QColor::fromRgba(OsselColors::bodyText(dark)); }

signals:
    void changed();
};

} // namespace corvane::uikit

Q_DECLARE_METATYPE(corvane::uikit::TextStyle)
Q_DECLARE_METATYPE(corvane::uikit::AppTheme)
