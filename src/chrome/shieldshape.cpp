#include "chrome/shieldshape.h"

#include <QPainter>
#include <QPainterPath>

namespace corvane::chrome {

ShieldShape::ShieldShape(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ShieldShape::setFillColor(const QColor &color)
{
    if (color == m_fillColor)
        return;
    m_fillColor = color;
    emit fillColorChanged();
    update();
}

void ShieldShape::paint(QPainter *painter)
{
    const qreal w = width();
    const qreal h = height();
    QPainterPath path;
    path.moveTo(0.5 * w, 0);
    path.lineTo(0.05 * w, 0.18 * h);
    path.lineTo(0.05 * w, 0.55 * h);
    path.quadTo(0.05 * w, h, 0.5 * w, h);
    path.quadTo(0.95 * w, h, 0.95 * w, 0.55 * h);
    path.lineTo(0.95 * w, 0.18 * h);
    path.closeSubpath();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_fillColor);
    painter->drawPath(path);
}

} // namespace corvane::chrome
