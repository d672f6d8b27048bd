/*
 * Draws a glowing sphere with two drifting blobs of light and a highlight. osselWaveGeometry()
 * turns the area and the frame's phases into circles without painting; paintOsselWave() fills them
 * from back to front, and the Qt Quick item calls it on a centred square. The picture depends only
 * on the area and the frame passed in.
 */
#include "uikit/osselwave.h"

#include "uikit/ossellogo.h"
#include "uikit/themecolorservice.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane::uikit {

namespace {

QColor at(QRgb colour, double opacity) { return QColor::fromRgba(withOpacity(colour, opacity)); }

void fillCircle(QPainter &painter, const OsselCircle &circle, const QGradient &gradient)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(circle.centre, circle.radius, circle.radius);
}

QRadialGradient fade(const OsselCircle &circle, std::initializer_list<std::pair<double, QColor>> stops)
{
    // Position 1 lies on the circle's edge, so a last stop of opacity 0 leaves no visible rim.
    QRadialGradient gradient(circle.centre, circle.radius);
    for (const auto &[position, colour] : stops)
        gradient.setColorAt(position, colour);
    return gradient;
}

} // namespace

OsselWaveGeometry osselWaveGeometry(QSizeF area, const OsselWaveFrame &frame)
{
    // Without animation all phases are 0, which gives one fixed picture: blobA sits 0.35 r to the
    // right with radius 0.85 r.
    const double a = frame.animate ? frame.phaseA : 0;
    const double b = frame.animate ? frame.phaseB : 0;
    const double h = frame.animate ? std::clamp(frame.halo, 0.0, 1.0) : 0;

    OsselWaveGeometry g;
    g.centre = QPointF(area.width() / 2, area.height() / 2);
    const double r = OsselLogoGeometry::sphereRadius(std::min(area.width(), area.height()));
    g.radius = r;
    const QPointF c = g.centre;

    if (frame.glow) {
        // In a square of side 100 the radius is 42, and the animated halo grows to 1.28 * 42 =
        // 53.76, past the square's half side of 50.
        g.halo = OsselCircle{c, OsselLogoGeometry::haloScale(frame.animate, h) * r};
        g.haloAlpha = OsselLogoGeometry::haloAlpha(frame.animate, h);
    }
    // The radius swings between 0.73 r and 0.97 r, so the blob can reach beyond the sphere and
    // relies on the painter's clip.
    g.blobA = {c + QPointF(std::cos(a) * 0.35 * r, std::sin(1.3 * a) * 0.3 * r),
               (0.85 + 0.12 * std::sin(0.7 * a)) * r};
    g.blobB = {c + QPointF(std::cos(std::numbers::pi + b) * 0.4 * r, std::sin(0.9 * b + 1.2) * 0.32 * r),
               (0.7 + 0.18 * std::cos(0.5 * b)) * r};
    g.highlight = {QPointF(c.x() - 0.32 * r + 0.05 * r * std::sin(0.6 * a),
                           c.y() - 0.38 * r + 0.05 * r * std::cos(0.4 * a)),
                   0.3 * r};
    return g;
}

void paintOsselWave(QPainter &painter, QSizeF area, const OsselWaveFrame &frame)
{
    const OsselWaveGeometry g = osselWaveGeometry(area, frame);
    const double r = g.radius;
    // An empty area has nothing to draw; returning before save() keeps the painter's state
    // balanced.
    if (r <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    if (g.halo)
        fillCircle(painter, *g.halo, fade(*g.halo, {{0, at(frame.accent, g.haloAlpha)}, {1, at(frame.accent, 0)}}));

    // The sphere's light comes from the upper left: its gradient is centred off the middle.
    const OsselCircle sphere{g.centre, r};
    // The far edge of the sphere lies about 1.36 r from this centre, and beyond r the last colour
    // simply continues.
    QRadialGradient body(g.centre + QPointF(-0.2 * r, -0.3 * r), r);
    body.setColorAt(0, at(frame.accentLight, 0.95));
    body.setColorAt(0.55, at(frame.accent, 0.85));
    body.setColorAt(1, at(frame.accent, 0.55));
    fillCircle(painter, sphere, body);

    QPainterPath clip;
    clip.addEllipse(g.centre, r, r);
    // This inner save confines the clip and blend modes to the blobs and highlight; the rim below
    // is drawn after restore(), without them.
    painter.save();
    painter.setClipPath(clip);
    painter.setCompositionMode(QPainter::CompositionMode_SoftLight);
    fillCircle(painter, g.blobA,
               fade(g.blobA, {{0, at(frame.onAccent, 0.55)}, {0.5, at(frame.onAccent, 0.18)}, {1, at(frame.onAccent, 0)}}));
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    fillCircle(painter, g.blobB,
               fade(g.blobB, {{0, at(frame.accent, 0.5)}, {0.5, at(frame.accent, 0.1)}, {1, at(frame.accent, 0)}}));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    fillCircle(painter, g.highlight, fade(g.highlight, {{0, at(frame.onAccent, 0.85)}, {1, at(frame.onAccent, 0)}}));
    painter.restore();

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(at(frame.onAccent, 0.22), 1));
    painter.drawEllipse(g.centre, r, r);
    painter.restore();
}

OsselWavePainter::OsselWavePainter(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void OsselWavePainter::paint(QPainter *painter)
{
    // Leaves kBleed times edge free on each side of the shorter dimension, giving the halo room
    // outside the square.
    const double edge = std::min(width(), height()) / (1 + 2 * kBleed);
    painter->save();
    painter->translate((width() - edge) / 2, (height() - edge) / 2);
    paintOsselWave(*painter, QSizeF(edge, edge), m_frame);
    painter->restore();
}

} // namespace corvane::uikit
