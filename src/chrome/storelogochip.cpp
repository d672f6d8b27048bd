#include "chrome/storelogochip.h"

#include "uikit/platformglyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace corvane::chrome {

StoreLogoChip::StoreLogoChip(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setImplicitSize(20, 20);
    setAntialiasing(true);
}

void StoreLogoChip::setKind(Kind kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    emit kindChanged();
    update();
}

void StoreLogoChip::paint(QPainter *painter)
{
    paintMark(painter, m_kind, width());
}

void StoreLogoChip::paintMark(QPainter *p, Kind kind, qreal w)
{
    p->setRenderHint(QPainter::Antialiasing);
    const qreal r = w / 2;
    const QPointF c(r, r);
    const auto disc = [p](QPointF centre, qreal radius, QRgb colour) {
        p->setPen(Qt::NoPen);
        p->setBrush(QColor::fromRgba(colour));
        p->drawEllipse(centre, radius, radius);
    };
    switch (kind) {
    case Kind::WebStore: {
        struct Sector {
            QRgb colour;
            qreal start, sweep;
        };
        const Sector sectors[] = {{0xFFFBBC05, 1.047, 2.094}, {0xFF34A853, 3.141, 2.095}, {0xFF4285F4, -1.047, 2.094}};
        const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
        for (const Sector &s : sectors) {
            QPainterPath path(c);
            // QPainterPath counts angles counter-clockwise in degrees; ours run clockwise on screen.
            path.arcTo(box, -s.start * 180 / M_PI, -s.sweep * 180 / M_PI);
            path.closeSubpath();
            p->fillPath(path, QColor::fromRgba(s.colour));
        }
        disc(c, 0.44 * r, 0xFFFFFFFF);
        // The program's own icon font: a family it never loaded would draw a fallback's box.
        QFont font(uikit::PlatformGlyphs::roundedFamily());
        font.setPixelSize(9);
        p->setFont(font);
        p->setPen(QColor::fromRgba(0xFF1A73E8));
        const QRectF glyphBox(c.x() - r, c.y() - r, 2 * r, 2 * r);
        p->drawText(glyphBox, Qt::AlignCenter, QString(QChar(0xE439)));
        break;
    }
    case Kind::GreasyFork: {
        disc(c, r, 0xFF630000);
        QPen pen(Qt::white, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        p->setPen(pen);
        const qreal a = 0.3 * r, t = c.y() - 0.65 * r, b = c.y() - 0.1 * r;
        for (qreal x : {c.x() - a, c.x(), c.x() + a})
            p->drawLine(QPointF(x, t), QPointF(x, b));
        p->drawLine(QPointF(c.x() - a, b), QPointF(c.x() + a, b));
        p->drawLine(QPointF(c.x(), c.y() + 0.15 * r), QPointF(c.x(), c.y() + 0.72 * r));
        break;
    }
    case Kind::Tampermonkey:
        disc(c, r, 0xFFFF6D00);
        disc(c + QPointF(0, 0.05 * r), 0.52 * r, 0xFFFFFFFF);
        disc(c + QPointF(-0.45 * r, -0.12 * r), 0.22 * r, 0xFFFFFFFF);
        disc(c + QPointF(0.45 * r, -0.12 * r), 0.22 * r, 0xFFFFFFFF);
        disc(c + QPointF(0, 0.25 * r), 0.28 * r, 0xFFFFCC99);
        disc(c + QPointF(-0.2 * r, -0.05 * r), 0.08 * r, 0xFF333333);
        disc(c + QPointF(0.2 * r, -0.05 * r), 0.08 * r, 0xFF333333);
        break;
    case Kind::FirefoxAddons:
        disc(c, r, 0xFFFF7139);
        disc(c + QPointF(0, -0.06 * r), 0.62 * r, 0xFFFFB454);
        disc(c + QPointF(0.14 * r, 0.18 * r), 0.36 * r, 0xFFE36F1A);
        disc(c + QPointF(0.05 * r, -0.18 * r), 0.08 * r, 0xFF3A2110);
        break;
    }
}

} // namespace corvane::chrome
