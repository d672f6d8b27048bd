/*
 * Holds the state behind the appearance page and the theme colour sheet, and paints the colour
 * wheel. The colour being composed lives as an Hsv: a touch on the wheel, the brightness slider or
 * a typed code all end in ThemeColorSheetState::setCustomHsv(), which updates the colour and,
 * unless the code field was the source, its text. Nothing reaches the app's theme until
 * applyCustomColor() hands the colour to ThemeColorService. That service owns the active palette,
 * and both state objects pass its changed() on as palettesChanged().
 */
#include "settingsui/appearancestate.h"

#include "i18n/catalogregistry.h"
#include "platform/prefsstore.h"
#include "settingsui/settingskit.h"
#include "uikit/sharedholders.h"
#include "uikit/themecolorservice.h"
#include "uikit/themenotifier.h"
#include "uikit/themepalette.h"

#include <QConicalGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace corvane::settingsui {

namespace {

// Clamps first, so small rounding errors or out-of-range shares cannot spill into a neighbouring
// colour channel; 0.5 gives 128.
int channel(double share) { return int(std::lround(std::clamp(share, 0.0, 1.0) * 255)); }

QVariantMap paletteRow(const uikit::ThemePalette &palette, const QString &selectedId)
{
    return {{QStringLiteral("id"), palette.id},
            {QStringLiteral("accent"), QColor::fromRgba(palette.accent)},
            {QStringLiteral("name"), i18n::catalogText(QStringLiteral("settings"), palette.labelKey)},
            {QStringLiteral("selected"), palette.id == selectedId},
            {QStringLiteral("isDefault"), palette.id == uikit::ThemePalettes::defaultPalette().id},
            // A light accent carries a dark check mark.
            {QStringLiteral("darkCheck"), uikit::relativeLuminance(palette.accent) > 0.55}};
}

} // namespace

Hsv hsvFromRgb(QRgb colour)
{
    const double r = qRed(colour) / 255.0;
    const double g = qGreen(colour) / 255.0;
    const double b = qBlue(colour) / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double delta = max - min;
    Hsv hsv;
    hsv.alpha = qAlpha(colour) / 255.0;
    hsv.value = max;
    hsv.saturation = max == 0 ? 0 : delta / max;
    if (delta > 0) {
        double h;
        if (max == r)
            h = std::fmod((g - b) / delta, 6.0);
        else if (max == g)
            h = (b - r) / delta + 2;
        else
            h = (r - g) / delta + 4;
        h *= 60;
        // std::fmod keeps the sign, so reds leaning towards blue come out negative here: about -30
        // becomes 330.
        hsv.hue = h < 0 ? h + 360 : h;
    }
    return hsv;
}

QRgb rgbFromHsv(const Hsv &hsv)
{
    // The double fmod brings any finite hue into 0..360, negative ones included: -30 becomes 330,
    // and 360 becomes 0. The switch below therefore sees sectors 0 to 5.
    const double h = std::fmod(std::fmod(hsv.hue, 360.0) + 360.0, 360.0) / 60.0;
    const double c = hsv.value * hsv.saturation;
    // Traced for hue 210, saturation 2/3 and value 0.6: h is 3.5, c 0.4, x 0.2 and m 0.2. Sector 3
    // gives shares 0.2, 0.4 and 0.6, which is #336699 again.
    const double x = c * (1 - std::abs(std::fmod(h, 2.0) - 1));
    const double m = hsv.value - c;
    double r = 0, g = 0, b = 0;
    switch (int(h)) {
    case 0:
        r = c;
        g = x;
        break;
    case 1:
        r = x;
        g = c;
        break;
    case 2:
        g = c;
        b = x;
        break;
    case 3:
        g = x;
        b = c;
        break;
    case 4:
        r = x;
        b = c;
        break;
    default:
        r = c;
        b = x;
        break;
    }
    return qRgba(channel(r + m), channel(g + m), channel(b + m), channel(hsv.alpha));
}

// The mask drops alpha, which would otherwise add two digits, and the padding keeps leading zeros:
// 0xFF00A0B0 gives "#00A0B0".
QString hexFor(QRgb colour)
{
    return QStringLiteral("#%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<QRgb> parseHex(const QString &text)
{
    QString code = text.trimmed();
    if (code.startsWith(u'#'))
        code.remove(0, 1);
    // Three-digit short forms and eight-digit codes with alpha are refused, so a half-typed code
    // yields nothing.
    if (code.size() != 6)
        return std::nullopt;
    bool ok = false;
    const uint x = code.toUInt(&ok, 16);
    const bool digits = std::all_of(code.begin(), code.end(), [](QChar c) { return std::isxdigit(c.unicode()) && c.unicode() < 128; });
    if (!ok || !digits)
        return std::nullopt;
    return qRgb((x >> 16) & 0xFF, (x >> 8) & 0xFF, x & 0xFF);
}

// On a wheel of side 200 the point (100, 150) lies 50 below the centre, giving saturation 0.5 and
// hue 90; y grows downwards, which is why the hue runs clockwise. Value and alpha are taken over
// from current. The exact centre gives hue 0.
Hsv pointOnWheel(QPointF point, double side, const Hsv &current)
{
    const double radius = side / 2;
    const QPointF d = point - QPointF(radius, radius);
    Hsv next = current;
    next.saturation = radius > 0 ? std::clamp(std::hypot(d.x(), d.y()) / radius, 0.0, 1.0) : 0;
    double hue = std::atan2(d.y(), d.x()) * 180 / M_PI;
    if (hue < 0)
        hue += 360;
    next.hue = hue;
    return next;
}

AppearancePageState::AppearancePageState(QObject *parent)
    : QObject(parent)
{
    connect(&uikit::ThemeColorService::instance(), &uikit::ThemeColorService::changed, this, &AppearancePageState::palettesChanged);
    loadMode();
}

void AppearancePageState::loadMode()
{
    const std::optional<qint64> stored = platform::PrefsStore::instance().getInt(QStringLiteral("theme_mode"));
    // A missing or unknown value leaves the shown mode untouched. Loading only updates what the
    // page shows; applying a theme is left to setTheme().
    if (!stored || *stored < 0 || *stored > 2)
        return;
    if (m_mode != int(*stored)) {
        m_mode = int(*stored);
        emit modeChanged();
    }
}

void AppearancePageState::setTheme(int mode)
{
    if (mode < 0 || mode > 2)
        return;
    if (m_mode != mode) {
        m_mode = mode;
        emit modeChanged();
    }
    // Forwarded even when the shown mode did not change, since loadMode() can set that mode
    // without telling the notifier. Without a notifier only the page's selection changes.
    if (uikit::ThemeNotifier *theme = uikit::SharedHolders::instance().theme())
        theme->setThemeMode(uikit::ThemeMode(mode));
}

QVariantList AppearancePageState::palettes() const
{
    QVariantList out;
    const QString selected = uikit::ThemeColorService::instance().paletteId();
    for (const uikit::ThemePalette &palette : uikit::ThemePalettes::standard())
        out.append(paletteRow(palette, selected));
    return out;
}

QString AppearancePageState::paletteName() const
{
    return i18n::catalogText(QStringLiteral("settings"), uikit::ThemeColorService::instance().palette().labelKey);
}

QColor AppearancePageState::paletteAccent() const
{
    return QColor::fromRgba(uikit::ThemeColorService::instance().palette().accent);
}

void AppearancePageState::selectPalette(const QString &id) { uikit::ThemeColorService::instance().selectById(id); }

ThemeColorSheetState::ThemeColorSheetState(QObject *parent)
    : QObject(parent)
{
    connect(&uikit::ThemeColorService::instance(), &uikit::ThemeColorService::changed, this, &ThemeColorSheetState::palettesChanged);
    // The palette's own accent, not an extension's.
    setCustomHsv(hsvFromRgb(uikit::ThemeColorService::instance().palette().accent | 0xFF000000));
}

// Takes 40 off once and 12 for each gap between columns, then shares the rest: a width of 360
// gives (360 - 40 - 12) / 2 = 154.
double ThemeColorSheetState::swatchWidth(double screenWidth)
{
    const int n = gridColumns(screenWidth);
    return (screenWidth - 40 - 12 * (n - 1)) / n;
}

QString ThemeColorSheetState::brightnessLabel() const
{
    return QString::number(std::lround(m_hsv.value * 100)) + u'%';
}

QColor ThemeColorSheetState::onCustomColor() const
{
    // Near-black or white, whichever reads better on the colour (a fixed luminance cut left white
    // on mid blues, at 3.7:1).
    return QColor::fromRgba(uikit::textColourOn(rgbFromHsv(m_hsv)));
}

QVariantList ThemeColorSheetState::palettes() const
{
    QVariantList out;
    const QString selected = uikit::ThemeColorService::instance().paletteId();
    for (const uikit::ThemePalette &palette : uikit::ThemePalettes::standard())
        out.append(paletteRow(palette, selected));
    return out;
}

void ThemeColorSheetState::setCustomHsv(const Hsv &hsv, bool updateCode)
{
    const bool colourChanged = !(hsv == m_hsv);
    // Stored before the signal, so handlers read the new colour. The emit below needs this->
    // because the local bool hides the signal of the same name.
    m_hsv = hsv;
    if (colourChanged)
        emit this->colourChanged();
    if (updateCode) {
        const QString text = hexFor(rgbFromHsv(m_hsv));
        // Compared separately from the colour, as different Hsv values can share one code: turning
        // the hue of a grey changes the Hsv but not the text.
        if (text != m_hexText) {
            m_hexText = text;
            emit hexTextChanged();
        }
    }
}

void ThemeColorSheetState::touchWheel(double x, double y, double side) { setCustomHsv(pointOnWheel({x, y}, side, m_hsv)); }

void ThemeColorSheetState::setBrightness(double value)
{
    // Changing only the value keeps hue and saturation even at 0, so sliding down to black and up
    // again brings the same colour back. Going through RGB would lose both.
    Hsv next = m_hsv;
    next.value = std::clamp(value, 0.0, 1.0);
    setCustomHsv(next);
}

void ThemeColorSheetState::readHex(const QString &text)
{
    if (const std::optional<QRgb> colour = parseHex(text))
        setCustomHsv(hsvFromRgb(*colour), false);
}

// The colour being composed stays as it is; only the service's active palette changes. The same
// holds for resetPalette().
void ThemeColorSheetState::selectPalette(const QString &id) { uikit::ThemeColorService::instance().selectById(id); }

void ThemeColorSheetState::resetPalette() { uikit::ThemeColorService::instance().reset(); }

void ThemeColorSheetState::applyCustomColor()
{
    // The signals and the service call below can run handlers synchronously, and one that calls
    // back in here must not apply the colour a second time.
    if (m_applying)
        return;
    const QRgb colour = rgbFromHsv(m_hsv) | 0xFF000000;
    const uikit::ThemePalette &current = uikit::ThemeColorService::instance().palette();
    // Both tests are needed: a palette without the "custom_" prefix that has the same accent is
    // still replaced by a custom one. The comparison covers alpha too, hence the forced 0xFF
    // above.
    if (current.id.startsWith(QLatin1StringView("custom_")) && current.accent == colour) {
        SettingsKit::snack(SettingsKit::text("settings", "theme_color"));
        return;
    }
    m_applying = true;
    emit applyingChanged();
    uikit::ThemeColorService::instance().selectCustom(QColor::fromRgba(colour));
    SettingsKit::snack(SettingsKit::text("settings", "theme_color_applied"));
    m_applying = false;
    emit applyingChanged();
}

OsselColorWheel::OsselColorWheel(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // A Qt Quick item accepts no mouse buttons by default, so without this the handlers below
    // would not be called.
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
}

void OsselColorWheel::setHsv(const Hsv &hsv)
{
    // An equal colour ends here without a signal or repaint, which also stops a two-way binding
    // from looping. The three property setters all pass through this check.
    if (!shouldRepaint(m_hsv, hsv))
        return;
    m_hsv = hsv;
    emit colourChanged();
    update();
}

void OsselColorWheel::setHue(double hue)
{
    Hsv next = m_hsv;
    next.hue = hue;
    setHsv(next);
}

void OsselColorWheel::setSaturation(double saturation)
{
    Hsv next = m_hsv;
    next.saturation = saturation;
    setHsv(next);
}

void OsselColorWheel::setBrightness(double value)
{
    Hsv next = m_hsv;
    next.value = value;
    setHsv(next);
}

void OsselColorWheel::paint(QPainter *painter)
{
    // The wheel fills a square at the item's top left, not its middle, matching the origin and
    // side that report() sends. The radius is 2 short of half the side, so the 2-wide outline
    // stays inside; a side of 4 or less paints nothing.
    const double side = std::min(width(), height());
    const QPointF centre(side / 2, side / 2);
    const double r = side / 2 - 2;
    if (r <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);

    // The pure hues at the current brightness, clockwise on screen from pointing right. Qt's
    // conical gradient turns the other way, so the stops run backwards.
    QConicalGradient sweep(centre, 0);
    // Seven stops for six sectors: hue 0 sits at position 1 and hue 360 at position 0, both red,
    // so the sweep closes without a seam. Steps of 60 degrees are enough, because only one channel
    // changes between neighbours, and does so linearly.
    for (int i = 0; i <= 6; ++i) {
        Hsv pure{double(i * 60), 1, m_hsv.value, 1};
        sweep.setColorAt(1.0 - i / 6.0, QColor::fromRgba(rgbFromHsv(pure)));
    }
    painter->setBrush(sweep);
    painter->drawEllipse(centre, r, r);

    // Towards the centre the colours fade to the grey of the same brightness.
    QRadialGradient fade(centre, r);
    const int grey = channel(m_hsv.value);
    fade.setColorAt(0, QColor(grey, grey, grey, 255));
    fade.setColorAt(1, QColor(255, 255, 255, 0));
    painter->setBrush(fade);
    painter->drawEllipse(centre, r, r);

    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QColor(255, 255, 255, channel(0.35)), 2));
    painter->drawEllipse(centre, r, r);

    const double angle = m_hsv.hue * M_PI / 180;
    // The inverse of pointOnWheel(), in the same clockwise sense: hue 90 at saturation 0.5 puts
    // the thumb half a radius below the centre.
    const QPointF thumb = centre + QPointF(std::cos(angle), std::sin(angle)) * r * m_hsv.saturation;
    painter->setPen(Qt::NoPen);
    // Three discs, largest first, so each later one leaves a ring of the one before: a translucent
    // dark edge, a white ring, then the selected colour.
    painter->setBrush(QColor(0, 0, 0, channel(0.38)));
    painter->drawEllipse(thumb, 10, 10);
    painter->setBrush(Qt::white);
    painter->drawEllipse(thumb, 8, 8);
    painter->setBrush(QColor::fromRgba(rgbFromHsv({m_hsv.hue, m_hsv.saturation, m_hsv.value, 1})));
    painter->drawEllipse(thumb, 5.5, 5.5);
}

// Only announces the touch; the wheel's own colour and thumb move when the hue, saturation or
// brightness property is set. The arguments have the order that ThemeColorSheetState::touchWheel()
// takes.
void OsselColorWheel::report(QPointF point) { emit touched(point.x(), point.y(), std::min(width(), height())); }

void OsselColorWheel::mousePressEvent(QMouseEvent *event)
{
    report(event->position());
    // Accepting the press makes this item the mouse grabber, so the moves of a drag keep arriving,
    // even from beyond the rim, where pointOnWheel() clamps saturation to 1.
    event->accept();
}

void OsselColorWheel::mouseMoveEvent(QMouseEvent *event)
{
    report(event->position());
    event->accept();
}

// Reports nothing, as the press and the moves have already sent their positions.
void OsselColorWheel::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }

} // namespace corvane::settingsui
