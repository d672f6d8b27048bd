#pragma once

#include "uikit/themepalette.h"

#include <QColor>
#include <QHash>
#include <QUrl>
#include <QVariantList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

#include <optional>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::uikit {

// A colour at the given opacity (0..1), keeping its RGB.
QRgb withOpacity(QRgb colour, double opacity);

// The app's accent: the chosen palette, overridden while an extension theme supplies an accent.
// One per process; the themes and every screen that shows the accent listen to `changed`. Views
// reach it through the ThemeColorService QML singleton of Corvane.Ui, whose functions read
// `revision`, so a binding that calls one is evaluated again on a switch of high contrast.
class ThemeColorService : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ThemeColorCore)
    QML_SINGLETON
    // Counts the changes the colours handed out follow: the accent's and the accessibility
    // settings' (high contrast).
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(QString paletteId READ paletteId NOTIFY changed)
    Q_PROPERTY(QColor accent READ accentColor NOTIFY changed)
    Q_PROPERTY(QColor onAccent READ onAccentColor NOTIFY changed)
    Q_PROPERTY(QColor accentDark READ accentDarkColor NOTIFY changed)
    Q_PROPERTY(QColor accentLight READ accentLightColor NOTIFY changed)
    Q_PROPERTY(QColor accentGlow READ accentGlowColor NOTIFY changed)
    Q_PROPERTY(QColor accentSoft READ accentSoftColor NOTIFY changed)
    // The accent as the fill under onAccent text, moved until that text reads at 5:1 on it (above
    // 4.5:1: the smoothed edges of small text show lighter than its colour).
    Q_PROPERTY(QColor accentFill READ accentFillColor NOTIFY changed)
    // The red of every action that removes or clears something, whatever the accent; white text
    // reads on it at 4.5:1 in both themes.
    Q_PROPERTY(QColor destructive READ destructiveColor CONSTANT)
    // The green of a finished action's notice, whatever the accent (text on it through textOn).
    Q_PROPERTY(QColor success READ successColor CONSTANT)
    // The accents of the standard palettes, in the colour sheet's order (for pictures of the choice).
    Q_PROPERTY(QVariantList paletteAccents READ paletteAccents CONSTANT)
public:
    static constexpr QRgb destructiveRgb = 0xFFE5192A;

    static ThemeColorService &instance();
    static ThemeColorService *create(QQmlEngine *, QJSEngine *);

    // Start-up: the stored palette, without reporting a change; later choices are stored in the
    // same store.
    void applyPrefs(platform::PrefsStore &prefs);
    void select(const ThemePalette &palette);
    Q_INVOKABLE void selectById(const QString &id) { select(ThemePalettes::byId(id)); }
    Q_INVOKABLE void selectCustom(const QColor &colour) { select(ThemePalettes::custom(colour.rgba())); }
    Q_INVOKABLE void reset() { select(ThemePalettes::defaultPalette()); }

    // Fed by the extension runtime's theme holder; none clears the override.
    void setExtensionOverride(std::optional<QRgb> accent, std::optional<QRgb> onAccent);
    std::optional<QRgb> extensionAccent() const { return m_extAccent; }

    const ThemePalette &palette() const { return m_palette; }
    QString paletteId() const { return m_palette.id; }
    QRgb accent() const;
    QRgb onAccent() const;
    QRgb accentDark() const;
    QRgb accentLight() const;
    QRgb accentGlow() const;
    QRgb accentSoft() const;

    QColor accentColor() const { return QColor::fromRgba(accent()); }
    QColor onAccentColor() const { return QColor::fromRgba(onAccent()); }
    QColor accentDarkColor() const { return QColor::fromRgba(accentDark()); }
    QColor accentLightColor() const { return QColor::fromRgba(accentLight()); }
    QColor accentGlowColor() const { return QColor::fromRgba(accentGlow()); }
    QColor accentSoftColor() const { return QColor::fromRgba(accentSoft()); }
    // A colour (the accent, a group's colour) as text or a symbol on background, its lightness
    // moved until it reads at 5:1 there (small text's smoothed edges show lighter than its colour);
    // 7:1 with high contrast on.
    QColor readableOn(const QColor &colour, const QColor &background) const;
    // From QML with the revision as well (the ThemeColorService singleton passes it); a call
    // without it is refused.
    Q_INVOKABLE QColor readableOn(const QColor &colour, const QColor &background, int revision) const
    {
        return (void)revision, readableOn(colour, background);
    }
    int revision() const { return m_revision; }
    // The text colour for anything drawn over background (a fill, a user's picture's mean colour):
    // near-black or white, whichever reads better by their luminance.
    Q_INVOKABLE QColor textOn(const QColor &background) const { return QColor::fromRgba(textColourOn(background.rgba())); }
    // The text colour over a user's background: picture (a local file; its mean luminance, read
    // once per file version) or, when it has none, the mean of colours (a solid or gradient), under
    // a black layer at dim.
    Q_INVOKABLE QColor textOverPicture(const QUrl &picture, const QVariantList &colours, double dim) const
    {
        return textOn(groundOfPicture(picture, colours, dim));
    }
    // That background as a ground for other colours (readableOn): the grey of its mean luminance.
    Q_INVOKABLE QColor groundOfPicture(const QUrl &picture, const QVariantList &colours, double dim) const;
    // The black layer text drawn straight on such a ground needs (textShadeOver), and the ground
    // under it.
    Q_INVOKABLE double textShade(const QColor &ground) const { return textShadeOver(ground.rgb()); }
    Q_INVOKABLE QColor shadedGround(const QColor &ground) const { return QColor::fromRgb(shadedForText(ground.rgb())); }
    // A colour (the theme's, the accent) at the given opacity (0..1), keeping its RGB.
    Q_INVOKABLE QColor faded(const QColor &colour, double opacity) const
    {
        return QColor::fromRgba(withOpacity(colour.rgb(), opacity));
    }
    // The ground of a generated cover for an item of the given hue (0..360): its top (end false)
    // or its bottom, darker and turned 40 degrees on.
    Q_INVOKABLE static QColor coverTone(double hue, bool end);
    static QVariantList paletteAccents();
    QColor accentFillColor() const { return QColor::fromRgba(readableAgainst(accent(), onAccent(), 5.0)); }
    static QColor destructiveColor() { return QColor::fromRgba(destructiveRgb); }
    static QColor successColor() { return QColor::fromRgba(0xFF34C759); }

    // For tests: back to the state of a fresh process.
    void resetForTest();

signals:
    void changed();
    void revisionChanged();

private:
    explicit ThemeColorService(QObject *parent = nullptr);
    platform::PrefsStore &store() const;

    ThemePalette m_palette = ThemePalettes::defaultPalette();
    std::optional<QRgb> m_extAccent;
    std::optional<QRgb> m_extOnAccent;
    int m_revision = 0;
    QPointer<platform::PrefsStore> m_prefs;
    // Pictures read by textOverPicture: a small copy per file version.
    mutable QHash<QString, QImage> m_pictures;
};

} // namespace corvane::uikit
