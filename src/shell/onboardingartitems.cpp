#include "shell/onboardingartitems.h"

#include "shell/onboardingart.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace corvane::shell {

namespace {

// The glyphs on their 24-unit grid: filled shapes and stroked lines.
void paintGlyph(QPainter &p, ArtGlyph::Glyph glyph, const QColor &colour)
{
    using G = ArtGlyph::Glyph;
    const auto stroke = [&](double width) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    };
    const auto fill = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
    };
    switch (glyph) {
    case G::Lock: {
        fill();
        p.drawRoundedRect(QRectF(5, 10, 14, 11), 2, 2);
        stroke(2.2);
        QPainterPath shackle;
        shackle.moveTo(8.2, 10.5);
        shackle.lineTo(8.2, 7.8);
        shackle.arcTo(QRectF(8.2, 3.4, 7.6, 8.8), 180, -180);
        shackle.lineTo(15.8, 10.5);
        p.drawPath(shackle);
        break;
    }
    case G::Globe:
        stroke(1.8);
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawEllipse(QPointF(12, 12), 4, 9);
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        p.drawLine(QPointF(4.8, 7.5), QPointF(19.2, 7.5));
        p.drawLine(QPointF(4.8, 16.5), QPointF(19.2, 16.5));
        break;
    case G::Check: {
        stroke(2.6);
        const QPointF tick[] = {{5, 12.5}, {10, 17.5}, {19, 7}};
        p.drawPolyline(tick, 3);
        break;
    }
    case G::Block:
        stroke(2.2);
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        break;
    case G::Extension: {
        fill();
        QPainterPath piece;
        piece.addRoundedRect(QRectF(4, 8, 13, 12), 1.5, 1.5);
        piece.addEllipse(QPointF(10.5, 7), 2.8, 2.8);
        piece.addEllipse(QPointF(17.5, 14), 2.8, 2.8);
        p.drawPath(piece.simplified());
        break;
    }
    case G::Play: {
        fill();
        const QPointF triangle[] = {{8, 5}, {19.5, 12}, {8, 19}};
        p.drawPolygon(triangle, 3);
        break;
    }
    case G::PictureInPicture:
        stroke(1.8);
        p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2, 2);
        fill();
        p.drawRoundedRect(QRectF(11.5, 11, 7.5, 5.5), 1, 1);
        break;
    case G::Subtitles:
        stroke(1.8);
        p.drawRoundedRect(QRectF(2.5, 4.5, 19, 15), 2.5, 2.5);
        stroke(2);
        p.drawLine(QPointF(6.5, 12.5), QPointF(9.5, 12.5));
        p.drawLine(QPointF(12.5, 12.5), QPointF(17.5, 12.5));
        p.drawLine(QPointF(6.5, 16), QPointF(13.5, 16));
        p.drawLine(QPointF(16.5, 16), QPointF(17.5, 16));
        break;
    case G::MusicNote: {
        fill();
        p.drawEllipse(QPointF(9.5, 17), 3.8, 3.2);
        p.drawRect(QRectF(11.6, 4, 2, 13));
        QPainterPath flag;
        flag.moveTo(11.6, 4);
        flag.lineTo(18.5, 6);
        flag.lineTo(18.5, 9.5);
        flag.lineTo(13.6, 8);
        flag.closeSubpath();
        p.drawPath(flag);
        break;
    }
    }
}

} // namespace

ExtensionMark::ExtensionMark(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ExtensionMark::paint(QPainter *painter)
{
    art::paintMark(*painter, size(), art::Mark(int(m_kind)));
}

void ExtensionMark::setKind(Kind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    emit kindChanged();
    update();
}

AccentShieldMark::AccentShieldMark(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void AccentShieldMark::paint(QPainter *painter) { art::paintAccentShield(*painter, size(), m_accent.rgba()); }

void AccentShieldMark::setAccent(const QColor &accent)
{
    if (accent == m_accent)
        return;
    m_accent = accent;
    emit accentChanged();
    update();
}

SmilePainter::SmilePainter(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SmilePainter::paint(QPainter *painter) { art::paintSmile(*painter, size(), m_progress, m_color.rgba()); }

void SmilePainter::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    emit progressChanged();
    update();
}

void SmilePainter::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

ArtGlyph::ArtGlyph(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ArtGlyph::paint(QPainter *painter)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->scale(width() / 24, height() / 24);
    paintGlyph(*painter, m_glyph, m_color);
    painter->restore();
}

void ArtGlyph::setGlyph(Glyph glyph)
{
    if (glyph == m_glyph)
        return;
    m_glyph = glyph;
    emit glyphChanged();
    update();
}

void ArtGlyph::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

ArtGlow::ArtGlow(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ArtGlow::paint(QPainter *painter)
{
    const QPointF centre(width() / 2, height() / 2);
    const double radius = std::min(width(), height()) / 2;
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, m_color);
    QColor clear = m_color;
    clear.setAlpha(0);
    gradient.setColorAt(1, clear);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawEllipse(centre, radius, radius);
}

void ArtGlow::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

} // namespace corvane::shell
