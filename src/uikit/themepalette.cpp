/*
 * Works out which colours stay readable on an accent, a fill or a picture, and looks up accent
 * palettes by id. The readability choices rest on relative luminance and the contrast ratio taken
 * from it. A picture is first reduced to one grey ground, from which the text colour or the extra
 * black layer follows. The palette tables are built once, on first use, and lookups fall back to
 * the first standard entry.
 */
#include "uikit/themepalette.h"

#include <algorithm>
#include <cmath>

namespace corvane::uikit {

double relativeLuminance(QRgb colour)
{
    auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white gives 1 and black 0. Alpha is ignored: a translucent
    // colour counts as if opaque.
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

// A fixed cut, not a contrast comparison: an accent of luminance 0.4 gets white here, while
// textColourOn picks near-black for it.
QRgb onAccentFor(QRgb accent) { return relativeLuminance(accent) > 0.55 ? 0xFF0A0A0A : 0xFFFFFFFF; }

QRgb textColourOn(QRgb background)
{
    constexpr QRgb nearBlack = 0xFF0A0A0A, white = 0xFFFFFFFF;
    const QRgb ground = background | 0xFF000000;
    // The choice flips at a luminance of about 0.19; a tie goes to white.
    return contrastRatio(nearBlack, ground) > contrastRatio(white, ground) ? nearBlack : white;
}

QRgb shownUnder(const QList<QRgb> &fill, QRgb veil)
{
    double red = 0, green = 0, blue = 0;
    for (const QRgb colour : fill)
        red += qRed(colour), green += qGreen(colour), blue += qBlue(colour);
    // An empty fill counts as black under the veil, and the 1 avoids a division by zero. Colours
    // 200 and 100 in a channel average 150; a black veil of alpha 51 (0.2) leaves 120.
    const double count = fill.isEmpty() ? 1.0 : double(fill.size());
    const double alpha = qAlpha(veil) / 255.0;
    const auto over = [&](double under, int top) {
        return std::clamp(int(std::lround(under / count * (1 - alpha) + top * alpha)), 0, 255);
    };
    return qRgb(over(red, qRed(veil)), over(green, qGreen(veil)), over(blue, qBlue(veil)));
}

QRgb plateUnder(const QImage &picture, QRgb ground)
{
    // The straight-alpha format gives true channel values even for a premultiplied picture, whose
    // colours would otherwise read too dark.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    qint64 opaque = 0, standing = 0;
    double red = 0, green = 0, blue = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Soft edges and clear areas count neither as symbol nor towards the mean colour.
            if (qAlpha(line[x]) < 230)
                continue;
            ++opaque;
            red += qRed(line[x]), green += qGreen(line[x]), blue += qBlue(line[x]);
            if (contrastRatio(line[x] | 0xFF000000, ground | 0xFF000000) >= 3.0)
                ++standing;
        }
    }
    // Of 100 opaque pixels, 25 standing out are enough for no plate; 24 are not. The zero test
    // also keeps mean from dividing by zero.
    if (opaque == 0 || standing * 4 >= opaque)
        return 0;
    const auto mean = [opaque](double sum) { return int(std::lround(sum / double(opaque))); };
    return textColourOn(qRgb(mean(red), mean(green), mean(blue)));
}

QRgb pictureGround(const QImage &picture, const QList<QRgb> &colours, double dim)
{
    // Luminance is averaged, not channel values, because light adds up linearly: half white and
    // half black gives 0.5, which encodes to grey 188, not 128.
    double sum = 0;
    qint64 count = 0;
    if (!picture.isNull()) {
        const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < pixels.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
            for (int x = 0; x < pixels.width(); ++x)
                sum += relativeLuminance(line[x]);
        }
        // Widened before multiplying, so a large picture can't overflow int.
        count = qint64(pixels.width()) * pixels.height();
    } else {
        for (const QRgb colour : colours)
            sum += relativeLuminance(colour);
        count = colours.size();
    }
    const double mean = count > 0 ? sum / double(count) : 0;
    // The black layer scales the light the picture gives off.
    const double shown = mean * (1 - std::clamp(dim, 0.0, 1.0));
    // The grey whose luminance that is.
    const double encoded = shown <= 0.0031308 ? shown * 12.92 : 1.055 * std::pow(shown, 1 / 2.4) - 0.055;
    const int grey = std::clamp(int(std::lround(encoded * 255)), 0, 255);
    return qRgb(grey, grey, grey);
}

double textShadeOver(QRgb ground)
{
    // White reads at 5:1 at or under this luminance, near-black at or over the other.
    constexpr double whiteReads = 1.05 / 5.0 - 0.05;
    // About 0.215, against 0.16 for white. Only grounds between the two need a layer: at 0.2 it is
    // 1 - 0.16 / 0.2 = 0.2, which brings the ground down to 0.16.
    const double blackReads = 5.0 * (relativeLuminance(0xFF0A0A0A) + 0.05) - 0.05;
    const double shown = relativeLuminance(ground | 0xFF000000);
    return shown <= whiteReads || shown >= blackReads ? 0.0 : 1.0 - whiteReads / shown;
}

QRgb shadedForText(QRgb ground)
{
    const double keep = 1.0 - textShadeOver(ground);
    // A black layer scales the light: each channel, linear, by what it lets through.
    const auto linear = [](int v) {
        // This cut differs from the one in relativeLuminance, but both lie between 10/255 and
        // 11/255, so 8-bit channels take the same branch in either.
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const auto encoded = [](double l) {
        const double e = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
        return std::clamp(int(std::lround(e * 255)), 0, 255);
    };
    return qRgb(encoded(linear(qRed(ground)) * keep), encoded(linear(qGreen(ground)) * keep), encoded(linear(qBlue(ground)) * keep));
}

QRgb shiftLightness(QRgb accent, double delta)
{
    const QColor hsl = QColor::fromRgba(accent).toHsl();
    float h, s, l, a;
    hsl.getHslF(&h, &s, &l, &a);
    // QColor::fromHslF rejects values outside 0..1, so a shift past either end has to stop at
    // black or white.
    const float shifted = std::clamp(l + float(delta), 0.0f, 1.0f);
    return QColor::fromHslF(h, s, shifted, a).rgba();
}

double contrastRatio(QRgb a, QRgb b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb readableAgainst(QRgb colour, QRgb background, double minRatio)
{
    // Fifty steps of 0.02 span roughly the whole lightness range, and the limit ends the loop when
    // the ratio is out of reach. Each call starts again from the given colour, which comes back
    // unchanged if it already meets the ratio.
    const auto moved = [&](double step) {
        QRgb out = colour;
        for (int i = 0; i < 50 && contrastRatio(out, background) < minRatio; ++i)
            out = shiftLightness(out, step);
        return out;
    };
    // Away from the background first; a colour already near the end of that way (a dark accent on
    // a dark ground) goes the other way, past the background, when only that reaches the ratio.
    const double away = relativeLuminance(colour) >= relativeLuminance(background) ? 0.02 : -0.02;
    const QRgb first = moved(away);
    if (contrastRatio(first, background) >= minRatio)
        return first;
    const QRgb other = moved(-away);
    // Neither way may reach the ratio: for 7:1 on grey 128, a lighter grey ends at white with
    // about 3.9, then at black with about 5.3, so black is returned.
    return contrastRatio(other, background) > contrastRatio(first, background) ? other : first;
}

const QList<ThemePalette> &ThemePalettes::standard()
{
    // The order matters: the first entry is the default palette. The list lives as long as the
    // program, so references to its entries stay valid.
    static const QList<ThemePalette> list = [] {
        const std::pair<const char *, QRgb> entries[] = {
            {"crimson", 0xFFE5192A},
            {"ocean", 0xFF1E88E5},
            {"forest", 0xFF2E7D32},
            {"royal", 0xFF7B1FA2},
            {"sunset", 0xFFEF6C00},
            {"rose", 0xFFD81B60},
            {"teal", 0xFF00897B},
            {"indigo", 0xFF3949AB},
            {"amber", 0xFFF9A825},
            {"slate", 0xFF455A64},
            {"mocha", 0xFF6F4E37},
            {"leaf", 0xFF8BC34A},
            {"cream", 0xFFE7D7B1},
            {"coral", 0xFFFF7F6E},
            {"lavender", 0xFFA48DDB},
            {"ochre", 0xFFCC9A2B},
            {"mint", 0xFF26C6A4},
            {"magenta", 0xFFC2185B},
            {"cobalt", 0xFF0D47A1},
            {"sand", 0xFFD2A86A},
        };
        QList<ThemePalette> l;
        for (const auto &[id, accent] : entries) {
            const QString sid = QString::fromLatin1(id);
            l.append({sid, QStringLiteral("theme_color_") + sid, accent});
        }
        return l;
    }();
    return list;
}

const QList<ThemePalette> &ThemePalettes::further()
{
    static const QList<ThemePalette> list{
        {QStringLiteral("aurora"), QStringLiteral("Aurora"), 0xFF00E5A0},
        {QStringLiteral("galaxy"), QStringLiteral("Galaxy"), 0xFF6C3EF5},
        {QStringLiteral("ember"), QStringLiteral("Ember"), 0xFFFF3D00},
    };
    return list;
}

const ThemePalette &ThemePalettes::defaultPalette() { return standard().first(); }

// A malformed custom id isn't rejected at once: it falls through both tables and ends at the
// default.
ThemePalette ThemePalettes::byId(const std::optional<QString> &id)
{
    if (!id)
        return defaultPalette();
    static const QString prefix = QStringLiteral("custom_");
    if (id->startsWith(prefix)) {
        const QString hex = id->mid(prefix.size());
        bool ok = false;
        const uint value = hex.toUInt(&ok, 16);
        // toUInt accepts a sign or "0x"; only plain hexadecimal digits make a custom id.
        const bool digitsOnly = std::all_of(hex.begin(), hex.end(), [](QChar c) {
            return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
        });
        // All three tests are needed: "0x1E88E5" has eight characters and parses, but its x fails
        // the digit test. The eight digits include alpha, as in "custom_FF1E88E5".
        if (hex.size() == 8 && ok && digitsOnly)
            return custom(QRgb(value));
    }
    for (const ThemePalette &p : standard())
        if (p.id == *id)
            return p;
    for (const ThemePalette &p : further())
        if (p.id == *id)
            return p;
    return defaultPalette();
}

ThemePalette ThemePalettes::custom(QRgb colour)
{
    // Padding to eight digits keeps leading zeros, so 0x000A0B0C becomes "custom_000A0B0C" and
    // byId can read it back. Only the digits are upper-cased, since byId matches the prefix in
    // lower case.
    return {QStringLiteral("custom_") + QStringLiteral("%1").arg(colour, 8, 16, QLatin1Char('0')).toUpper(),
            QStringLiteral("theme_color_custom"), colour};
}

} // namespace corvane::uikit
