#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

namespace corvane::uikit {

// Relative luminance of an opaque sRGB colour (WCAG definition), 0..1.
double relativeLuminance(QRgb colour);
// 0xFF0A0A0A on a light accent (luminance above 0.55), white on a darker one.
QRgb onAccentFor(QRgb accent);
// Near-black (0xFF0A0A0A) or white over background, whichever has the higher contrast on it.
QRgb textColourOn(QRgb background);
// What a fill shows under a translucent veil (a scrim, a fade of its own): the mean of the fill's
// colours (the middle of a gradient between them) with the veil composed over it by its alpha.
QRgb shownUnder(const QList<QRgb> &fill, QRgb veil);
// Near-black or white over that shown colour: what a mark drawn on the fill reads best as.
inline QRgb textColourUnder(const QList<QRgb> &fill, QRgb veil) { return textColourOn(shownUnder(fill, veil)); }
// The plate a picture drawn in its own colours (an emoji; premultiplied or not, on clear) needs under
// it to read on ground as a symbol: none (0, clear) when a quarter of its opaque pixels stand out
// there at 3:1, else near-black or white, whichever reads better on their mean colour.
QRgb plateUnder(const QImage &picture, QRgb ground);
// What a picture (a user's background) dimmed by a black layer at dim (0..1) is as a ground: the
// grey of its mean luminance under that layer. A null picture counts as the mean of colours (a
// solid or gradient background); none of either, as black.
QRgb pictureGround(const QImage &picture, const QList<QRgb> &colours, double dim);
// The text colour over such a picture: textColourOn its ground.
inline QRgb textColourOverPicture(const QImage &picture, const QList<QRgb> &colours, double dim)
{
    return textColourOn(pictureGround(picture, colours, dim));
}
// The black layer (its opacity, 0..1) that text drawn straight on a picture whose ground is this
// grey needs to read at 5:1: none when near-black or white already does, else what brings white
// there (on a mid grey both stay under 4.7).
double textShadeOver(QRgb ground);
// The ground under that layer.
QRgb shadedForText(QRgb ground);
// The accent with its HSL lightness moved by delta and clamped to 0..1.
QRgb shiftLightness(QRgb accent, double delta);
// The contrast ratio of two opaque colours by their relative luminance (1 to 21).
double contrastRatio(QRgb a, QRgb b);
// The colour with its lightness moved away from background's, step by step, until it reaches
// minRatio against background (or can go no further): an accent that stays readable as text or
// as the fill under a text colour.
QRgb readableAgainst(QRgb colour, QRgb background, double minRatio);

// One named accent palette.
struct ThemePalette {
    QString id;
    QString labelKey; // a settings catalog key, or a label shown as it is
    QRgb accent = 0;

    QRgb onAccent() const { return onAccentFor(accent); }
    QRgb accentDark() const { return shiftLightness(accent, -0.12); }
    QRgb accentLight() const { return shiftLightness(accent, 0.12); }

    friend bool operator==(const ThemePalette &, const ThemePalette &) = default;
};

// The palette table and the id rules.
class ThemePalettes {
public:
    static const QList<ThemePalette> &standard(); // 20 entries, the colour sheet's list
    static const QList<ThemePalette> &further();  // 3 entries, labels shown unchanged
    static const ThemePalette &defaultPalette();
    // Never fails: unknown or malformed ids give the default palette.
    static ThemePalette byId(const std::optional<QString> &id);
    static ThemePalette custom(QRgb colour);
};

} // namespace corvane::uikit
