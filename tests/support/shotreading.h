#pragma once

#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QRect>

#include <algorithm>
#include <cmath>

// Reading a window's shot as a user sees it: colours, their contrast, which way an arrow points.
namespace corvane::testsupport {

// WCAG relative luminance and contrast ratio.
inline double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

inline double contrast(QRgb a, QRgb b)
{
    double la = luminance(a), lb = luminance(b);
    if (la < lb)
        std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

inline QHash<QRgb, int> colourCounts(const QImage &shot, const QRect &rect)
{
    QHash<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[shot.pixel(x, y) | 0xFF000000];
    return counts;
}

inline QRgb mostCommonColour(const QImage &shot, const QRect &rect)
{
    const QHash<QRgb, int> counts = colourCounts(shot, rect);
    QRgb colour = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), colour = it.key();
    return colour;
}

// Which way an arrow the shot shows in rect points: its head is where a column a quarter in from
// that side holds more ink, top to bottom, than the column a quarter in from the other side
// (the head's two strokes against the shaft alone).
enum class Pointing { Left,
                      Right,
                      Unknown };
inline Pointing arrowPointing(const QImage &shot, const QRect &rect)
{
    const QRgb ground = mostCommonColour(shot, rect);
    // A disabled button's arrow is drawn faint: any pixel that stands out from the ground is ink.
    auto ink = [&](int x, int y) { return contrast(shot.pixel(x, y) | 0xFF000000, ground) > 1.25; };
    int left = rect.right(), right = rect.left();
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (ink(x, y))
                left = std::min(left, x), right = std::max(right, x);
    if (right - left < 8)
        return Pointing::Unknown;
    auto extent = [&](int x) {
        int top = -1, bottom = -1;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            if (ink(x, y))
                bottom = y, top = top < 0 ? y : top;
        return top < 0 ? 0 : bottom - top + 1;
    };
    const int quarter = (right - left) / 4;
    const int atLeft = extent(left + quarter), atRight = extent(right - quarter);
    if (atLeft > atRight + 2)
        return Pointing::Left;
    if (atRight > atLeft + 2)
        return Pointing::Right;
    return Pointing::Unknown;
}

inline QRect shotRect(QQuickItem *item, const QImage &shot)
{
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const qreal ratio = shot.devicePixelRatio();
    return QRectF(scene.topLeft() * ratio, scene.size() * ratio).toAlignedRect() & shot.rect();
}


} // namespace corvane::testsupport
