#pragma once

#include <QColor>
#include <QObject>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::settingsui {

// A colour as hue (degrees, 0..360), saturation, value and alpha (each 0..1).
struct Hsv {
    double hue = 0;
    double saturation = 0;
    double value = 0;
    double alpha = 1;
    bool operator==(const Hsv &) const = default;
};
Hsv hsvFromRgb(QRgb colour);
// Opaque when alpha is 1; each 8-bit component the rounded product of its share and 255.
QRgb rgbFromHsv(const Hsv &hsv);
// "#" and six upper-case hexadecimal digits of red, green and blue.
QString hexFor(QRgb colour);
// A complete six-digit code (trimmed, one "#" dropped), or nothing.
std::optional<QRgb> parseHex(const QString &text);
// The hue and saturation of a point on a wheel of the given side: the centre is saturation 0,
// the rim and beyond 1; the hue runs clockwise from pointing right.
Hsv pointOnWheel(QPointF point, double side, const Hsv &current);

// The appearance page: the theme mode shown as selected (the stored one once read, then what the
// user taps), the palette dots and the text-size choices.
class AppearancePageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // 0 system, 1 light, 2 dark.
    Q_PROPERTY(int mode READ mode NOTIFY modeChanged)
    // {id, accent, name, selected, darkCheck} per standard palette, in table order.
    Q_PROPERTY(QVariantList palettes READ palettes NOTIFY palettesChanged)
    Q_PROPERTY(QString paletteName READ paletteName NOTIFY palettesChanged)
    Q_PROPERTY(QColor paletteAccent READ paletteAccent NOTIFY palettesChanged)
public:
    explicit AppearancePageState(QObject *parent = nullptr);

    int mode() const { return m_mode; }
    QVariantList palettes() const;
    QString paletteName() const;
    QColor paletteAccent() const;

    // The stored theme mode (the key the theme writes); any other value keeps System.
    Q_INVOKABLE void loadMode();
    Q_INVOKABLE void setTheme(int mode);
    Q_INVOKABLE void selectPalette(const QString &id);

signals:
    void modeChanged();
    void palettesChanged();

private:
    int m_mode = 0;
};

// The theme colour sheet: the colour being composed on the wheel, the brightness slider and the
// colour-code field, and applying it as the app's accent.
class ThemeColorSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double hue READ hue NOTIFY colourChanged)
    Q_PROPERTY(double saturation READ saturation NOTIFY colourChanged)
    Q_PROPERTY(double brightness READ brightness NOTIFY colourChanged)
    Q_PROPERTY(QColor customColor READ customColor NOTIFY colourChanged)
    // The field's text: rewritten by the wheel and the slider, never by the field itself.
    Q_PROPERTY(QString hexText READ hexText NOTIFY hexTextChanged)
    Q_PROPERTY(QString brightnessLabel READ brightnessLabel NOTIFY colourChanged)
    // Text and icon colour of the apply button on customColor.
    Q_PROPERTY(QColor onCustomColor READ onCustomColor NOTIFY colourChanged)
    Q_PROPERTY(bool applying READ applying NOTIFY applyingChanged)
    // {id, accent, name, selected, isDefault, darkCheck} per standard palette.
    Q_PROPERTY(QVariantList palettes READ palettes NOTIFY palettesChanged)
public:
    explicit ThemeColorSheetState(QObject *parent = nullptr);

    // Grid columns of the palette cards: 3 from a 600-pixel screen, else 2; and a card's width.
    Q_INVOKABLE static int gridColumns(double screenWidth) { return screenWidth >= 600 ? 3 : 2; }
    Q_INVOKABLE static double swatchWidth(double screenWidth);

    double hue() const { return m_hsv.hue; }
    double saturation() const { return m_hsv.saturation; }
    double brightness() const { return m_hsv.value; }
    const Hsv &hsv() const { return m_hsv; }
    QColor customColor() const { return QColor::fromRgba(rgbFromHsv(m_hsv)); }
    QString hexText() const { return m_hexText; }
    QString brightnessLabel() const;
    QColor onCustomColor() const;
    bool applying() const { return m_applying; }
    QVariantList palettes() const;

    void setCustomHsv(const Hsv &hsv, bool updateCode = true);
    // A touch at point on a wheel of this side.
    Q_INVOKABLE void touchWheel(double x, double y, double side);
    Q_INVOKABLE void setBrightness(double value);
    // Every edit of the field: a complete code moves the wheel; the field keeps its text.
    Q_INVOKABLE void readHex(const QString &text);
    Q_INVOKABLE void selectPalette(const QString &id);
    Q_INVOKABLE void resetPalette();
    // Applies customColor once; the same custom colour again only says so.
    Q_INVOKABLE void applyCustomColor();

signals:
    void colourChanged();
    void hexTextChanged();
    void applyingChanged();
    void palettesChanged();

private:
    Hsv m_hsv;
    QString m_hexText;
    bool m_applying = false;
};

// The colour wheel: a sweep of the pure hues at the current brightness, fading to grey at the
// centre, with a thumb at the current hue and saturation. Touches and drags report a new colour.
class OsselColorWheel : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double hue READ hue WRITE setHue NOTIFY colourChanged)
    Q_PROPERTY(double saturation READ saturation WRITE setSaturation NOTIFY colourChanged)
    Q_PROPERTY(double brightness READ brightness WRITE setBrightness NOTIFY colourChanged)
public:
    explicit OsselColorWheel(QQuickItem *parent = nullptr);

    double hue() const { return m_hsv.hue; }
    double saturation() const { return m_hsv.saturation; }
    double brightness() const { return m_hsv.value; }
    void setHue(double hue);
    void setSaturation(double saturation);
    void setBrightness(double value);
    void paint(QPainter *painter) override;
    // Repaints only for a colour that differs.
    static bool shouldRepaint(const Hsv &before, const Hsv &after) { return !(before == after); }

signals:
    void colourChanged();
    // A touch, in the wheel's own coordinates.
    void touched(double x, double y, double side);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setHsv(const Hsv &hsv);
    void report(QPointF point);

    Hsv m_hsv;
};

} // namespace corvane::settingsui
