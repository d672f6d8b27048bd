/*
 * Draws the onboarding marks, the accent shield and the smile with QPainter. Nearly all
 * coordinates are fractions of the given size, so the drawings scale with it. The public painters
 * save and restore the painter around their work, which lets the helpers change pen and brush
 * freely. Several marks share one method: fill a shape, then repaint its right half in another
 * tone through a clip.
 */
#include "shell/onboardingart.h"

#include "uikit/themecolorservice.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace corvane::shell {

namespace art {

namespace {
// The number of straight segments in the mouth curve, which therefore has 97 points.
constexpr int kMouthSteps = 96;
} // namespace

QPainterPath shieldPath(QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    path.moveTo(0.5 * w, 0.02 * h);
    path.lineTo(0.93 * w, 0.14 * h);
    // The two curves mirror each other around 0.5 * w (0.93 and 0.07, 0.88 and 0.12), so a change
    // to one side needs the same change on the other.
    path.cubicTo(0.93 * w, 0.48 * h, 0.88 * w, 0.72 * h, 0.5 * w, 0.98 * h);
    path.cubicTo(0.12 * w, 0.72 * h, 0.07 * w, 0.48 * h, 0.07 * w, 0.14 * h);
    path.closeSubpath();
    return path;
}

QPolygonF smileMouth(QSizeF size)
{
    // A quadratic Bézier curve. The control point pulls the line down but isn't on it: at u = 0.5
    // the height is 0.25 * 0.5 + 0.5 * 1.02 + 0.25 * 0.5 = 0.76 of the size, the lowest point of
    // the smile.
    const QPointF from(0.18 * size.width(), 0.5 * size.height());
    const QPointF control(0.5 * size.width(), 1.02 * size.height());
    const QPointF to(0.82 * size.width(), 0.5 * size.height());
    QPolygonF line;
    line.reserve(kMouthSteps + 1);
    for (int i = 0; i <= kMouthSteps; ++i) {
        const double u = double(i) / kMouthSteps;
        line.append((1 - u) * (1 - u) * from + 2 * (1 - u) * u * control + u * u * to);
    }
    return line;
}

double polylineLength(const QPolygonF &line)
{
    // Stays 0 for an empty line or a single point.
    double length = 0;
    for (qsizetype i = 1; i < line.size(); ++i)
        length += std::hypot(line[i].x() - line[i - 1].x(), line[i].y() - line[i - 1].y());
    return length;
}

// Walks along the line, using up the wanted length segment by segment, and cuts the segment in
// which it runs out. For (0,0), (10,0), (10,10) and 0.75, the length wanted is 15: the first
// segment takes 10, the remaining 5 of the second end the part at (10,5).
QPolygonF leadingPart(const QPolygonF &line, double fraction)
{
    QPolygonF part;
    if (line.isEmpty() || fraction <= 0)
        return part;
    double left = polylineLength(line) * std::min(fraction, 1.0);
    part.append(line.first());
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QPointF step = line[i] - line[i - 1];
        const double segment = std::hypot(step.x(), step.y());
        if (segment >= left) {
            // If all points coincide, segment and remaining length are both 0; the check avoids
            // dividing 0 by 0, and the part is just the first point.
            if (segment > 0)
                part.append(line[i - 1] + step * (left / segment));
            break;
        }
        part.append(line[i]);
        left -= segment;
    }
    return part;
}

QRgb blendTowardsBlack(QRgb colour, double amount)
{
    // Each colour channel keeps this share and alpha is untouched: an amount of 0.28 turns a
    // channel of 200 into 144.
    const double keep = 1 - std::clamp(amount, 0.0, 1.0);
    return qRgba(int(std::lround(qRed(colour) * keep)), int(std::lround(qGreen(colour) * keep)),
                 int(std::lround(qBlue(colour) * keep)), qAlpha(colour));
}

namespace {

QColor rgba(QRgb colour, double opacity = 1) { return QColor::fromRgba(uikit::withOpacity(colour, opacity)); }

// Draws `paintHalf` clipped to the right half of `shape`.
template <typename F>
void inRightHalf(QPainter &painter, QSizeF size, const QPainterPath &shape, F paintHalf)
{
    QPainterPath half;
    half.addRect(QRectF(size.width() / 2, 0, size.width() / 2, size.height()));
    // setClipPath() replaces the current clip, so the state is saved first and the earlier clip
    // comes back afterwards. Because of the clip, callers can simply fill the whole rectangle.
    painter.save();
    painter.setClipPath(shape.intersected(half));
    paintHalf();
    painter.restore();
}

void paintUbo(QPainter &p, QSizeF s)
{
    const QPainterPath shield = shieldPath(s);
    QLinearGradient fill(0, 0, 0, s.height());
    fill.setColorAt(0, QColor::fromRgba(0xFFE0301E));
    fill.setColorAt(1, QColor::fromRgba(0xFF9C1508));
    p.fillPath(shield, fill);
    // The translucent black goes over the finished gradient, so the right half darkens while its
    // shading stays visible.
    inRightHalf(p, s, shield, [&] { p.fillRect(QRectF(QPointF(), s), rgba(0xFF000000, 0.14)); });
}

void paintDarkReader(QPainter &p, QSizeF s)
{
    const double w = s.width();
    const double h = s.height();
    const QPointF c(w / 2, h / 2);
    // The radius depends on the width alone, so the disc stays round when the size isn't square.
    const double r = 0.48 * w;
    const QColor light = QColor::fromRgba(0xFFF3F3F0);
    const QColor dark = QColor::fromRgba(0xFF1B1B24);
    QPainterPath disc;
    disc.addEllipse(c, r, r);
    p.fillPath(disc, light);
    inRightHalf(p, s, disc, [&] { p.fillRect(QRectF(QPointF(), s), dark); });

    // Each eye takes the tone of the opposite half, otherwise it would vanish into its background.
    const double eye = 0.06 * w;
    p.setPen(Qt::NoPen);
    p.setBrush(dark);
    p.drawEllipse(QPointF(0.32 * w, 0.42 * h), eye, eye);
    p.setBrush(light);
    p.drawEllipse(QPointF(0.68 * w, 0.42 * h), eye, eye);

    // The mouth is two lines meeting at the middle, each in the tone that contrasts with its half.
    // The second one's round cap reaches 0.0275 * w to the left and covers the end of the first.
    const double y = 0.66 * h;
    QPen mouth(dark, 0.055 * w, Qt::SolidLine, Qt::RoundCap);
    p.setPen(mouth);
    p.drawLine(QPointF(0.32 * w, y), QPointF(0.5 * w, y));
    mouth.setColor(light);
    // The painter holds its own copy of the pen, so the new colour takes effect only when the pen
    // is set again.
    p.setPen(mouth);
    p.drawLine(QPointF(0.5 * w, y), QPointF(0.68 * w, y));
}

void paintAdGuard(QPainter &p, QSizeF s)
{
    const double w = s.width();
    const double h = s.height();
    const QPainterPath shield = shieldPath(s);
    p.fillPath(shield, QColor::fromRgba(0xFF68BC71));
    inRightHalf(p, s, shield, [&] { p.fillRect(QRectF(QPointF(), s), QColor::fromRgba(0xFF57A05E)); });
    p.setPen(QPen(Qt::white, 0.09 * w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF check[] = {{0.3 * w, 0.46 * h}, {0.45 * w, 0.62 * h}, {0.72 * w, 0.3 * h}};
    p.drawPolyline(check, 3);
}

void paintTamper(QPainter &p, QSizeF s)
{
    const double w = s.width();
    const double h = s.height();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xFF262626));
    p.drawRoundedRect(QRectF(QPointF(), s), 0.22 * w, 0.22 * w);
    p.setBrush(QColor::fromRgba(0xFFE9E9E9));
    // At a width of 100 the two tiles span 15 to 42 and 58 to 85, leaving equal margins of 15 on
    // both sides.
    for (const double x : {0.15 * w, 0.58 * w})
        p.drawRoundedRect(QRectF(x, 0.34 * h, 0.27 * w, 0.32 * h), 0.09 * w, 0.09 * w);
}

} // namespace

void paintMark(QPainter &painter, QSizeF size, Mark mark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A new Mark needs its own case here, or nothing is drawn for it.
    switch (mark) {
    case Mark::Ubo: paintUbo(painter, size); break;
    case Mark::DarkReader: paintDarkReader(painter, size); break;
    case Mark::AdGuard: paintAdGuard(painter, size); break;
    case Mark::Tamper: paintTamper(painter, size); break;
    }
    painter.restore();
}

void paintAccentShield(QPainter &painter, QSizeF size, QRgb accent)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shield = shieldPath(size);
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, QColor::fromRgba(accent));
    // The lower end keeps 72 percent of the accent's red, green and blue.
    fill.setColorAt(1, QColor::fromRgba(blendTowardsBlack(accent, 0.28)));
    painter.fillPath(shield, fill);
    inRightHalf(painter, size, shield, [&] { painter.fillRect(QRectF(QPointF(), size), rgba(0xFF000000, 0.1)); });
    painter.restore();
}

void paintSmile(QPainter &painter, QSizeF size, double progress, QRgb colour)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    const double w = size.width();
    const double h = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The eyes depend on the same progress as the mouth: they start to appear above 0.4 and are
    // complete at 0.8.
    const double e = OnboardingArtMotion::smileEyes(p);
    if (e > 0) {
        // The eyes fade in and drop into place.
        const double y = h * (0.22 - (1 - e) * 0.06);
        painter.setPen(Qt::NoPen);
        // The colour's own alpha is multiplied by the fade: alpha 128 at e = 0.5 gives an opacity
        // of about 0.25.
        painter.setBrush(rgba(colour, qAlpha(colour) / 255.0 * e));
        painter.drawEllipse(QPointF(0.36 * w, y), 0.05 * w, 0.05 * w);
        painter.drawEllipse(QPointF(0.64 * w, y), 0.05 * w, 0.05 * w);
    }
    // At zero progress there is no mouth at all, not even a dot from the round cap.
    if (p > 0) {
        // The width of 15 is in painter units and does not grow with `size`, unlike the eyes.
        painter.setPen(QPen(QColor::fromRgba(colour), 15, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(leadingPart(smileMouth(size), p));
    }
    painter.restore();
}

} // namespace art

} // namespace corvane::shell
