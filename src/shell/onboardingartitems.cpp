/*
 * Draws the onboarding's small pictures as QML items, each repainted only on request. A setter
 * drops an unchanged value, and otherwise stores it, emits its signal and calls update(), which
 * makes the scene graph call paint() later with the stored members. The extension marks, the
 * shield and the smile hand their size and values to the art functions, while the glyphs and the
 * glow are drawn here.
 */
#include "shell/onboardingartitems.h"

#include "shell/onboardingart.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace corvane::shell {

namespace {

// The pens a glyph is drawn with, in its colour: a stroked line of a width, or a filled shape.
struct GlyphInk {
    // A reference, so a pen and brush set here stay on the painter for whatever is drawn next.
    // Each glyph therefore calls stroke() or fill() before its first shape and again when it
    // changes style.
    QPainter &p;
    QColor colour;
    void stroke(double width) const
    {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    }
    void fill() const
    {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
    }
};

// Each glyph on its 24-unit grid.
void paintLock(const GlyphInk &ink)
{
    ink.fill();
    ink.p.drawRoundedRect(QRectF(5, 10, 14, 11), 2, 2);
    ink.stroke(2.2);
    QPainterPath shackle;
    shackle.moveTo(8.2, 10.5);
    shackle.lineTo(8.2, 7.8);
    // The arc's box is centred on y = 3.4 + 8.8 / 2 = 7.8, so it starts where the left leg ends.
    // The sweep of -180 runs clockwise over the top to (15.8, 7.8).
    shackle.arcTo(QRectF(8.2, 3.4, 7.6, 8.8), 180, -180);
    shackle.lineTo(15.8, 10.5);
    ink.p.drawPath(shackle);
}

void paintGlobe(const GlyphInk &ink)
{
    ink.stroke(1.8);
    ink.p.drawEllipse(QPointF(12, 12), 9, 9);
    ink.p.drawEllipse(QPointF(12, 12), 4, 9);
    ink.p.drawLine(QPointF(3, 12), QPointF(21, 12));
    // The ends lie about 8.5 from the centre, inside the ring's stroke (8.1 to 9.9), so the line
    // meets the ring without poking out.
    ink.p.drawLine(QPointF(4.8, 7.5), QPointF(19.2, 7.5));
    ink.p.drawLine(QPointF(4.8, 16.5), QPointF(19.2, 16.5));
}

void paintCheck(const GlyphInk &ink)
{
    ink.stroke(2.6);
    const QPointF tick[] = {{5, 12.5}, {10, 17.5}, {19, 7}};
    ink.p.drawPolyline(tick, 3);
}

void paintBlock(const GlyphInk &ink)
{
    ink.stroke(2.2);
    ink.p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
    // Each end is 6 * sqrt(2) = 8.49 from the centre, so the bar ends on the ring of radius 8.5.
    ink.p.drawLine(QPointF(6, 6), QPointF(18, 18));
}

void paintExtension(const GlyphInk &ink)
{
    ink.fill();
    QPainterPath piece;
    piece.addRoundedRect(QRectF(4, 8, 13, 12), 1.5, 1.5);
    piece.addEllipse(QPointF(10.5, 7), 2.8, 2.8);
    piece.addEllipse(QPointF(17.5, 14), 2.8, 2.8);
    ink.p.drawPath(piece.simplified());
}

void paintPlay(const GlyphInk &ink)
{
    ink.fill();
    const QPointF triangle[] = {{8, 5}, {19.5, 12}, {8, 19}};
    ink.p.drawPolygon(triangle, 3);
}

void paintPictureInPicture(const GlyphInk &ink)
{
    ink.stroke(1.8);
    ink.p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2, 2);
    // The frame's stroke() left the brush off; without this the inner window would be a hollow
    // outline.
    ink.fill();
    ink.p.drawRoundedRect(QRectF(11.5, 11, 7.5, 5.5), 1, 1);
}

void paintSubtitles(const GlyphInk &ink)
{
    ink.stroke(1.8);
    ink.p.drawRoundedRect(QRectF(2.5, 4.5, 19, 15), 2.5, 2.5);
    // Round caps add 1 unit to each end of a dash, so the gap from 9.5 to 12.5 shows as 1 unit,
    // not 3.
    ink.stroke(2);
    ink.p.drawLine(QPointF(6.5, 12.5), QPointF(9.5, 12.5));
    ink.p.drawLine(QPointF(12.5, 12.5), QPointF(17.5, 12.5));
    ink.p.drawLine(QPointF(6.5, 16), QPointF(13.5, 16));
    ink.p.drawLine(QPointF(16.5, 16), QPointF(17.5, 16));
}

void paintMusicNote(const GlyphInk &ink)
{
    ink.fill();
    ink.p.drawEllipse(QPointF(9.5, 17), 3.8, 3.2);
    ink.p.drawRect(QRectF(11.6, 4, 2, 13));
    QPainterPath flag;
    flag.moveTo(11.6, 4);
    flag.lineTo(18.5, 6);
    flag.lineTo(18.5, 9.5);
    flag.lineTo(13.6, 8);
    flag.closeSubpath();
    ink.p.drawPath(flag);
}

void paintGlyph(QPainter &p, ArtGlyph::Glyph glyph, const QColor &colour)
{
    using G = ArtGlyph::Glyph;
    const GlyphInk ink{p, colour};
    // No default case: a value outside the enumerators draws nothing.
    switch (glyph) {
    case G::Lock:
        return paintLock(ink);
    case G::Globe:
        return paintGlobe(ink);
    case G::Check:
        return paintCheck(ink);
    case G::Block:
        return paintBlock(ink);
    case G::Extension:
        return paintExtension(ink);
    case G::Play:
        return paintPlay(ink);
    case G::PictureInPicture:
        return paintPictureInPicture(ink);
    case G::Subtitles:
        return paintSubtitles(ink);
    case G::MusicNote:
        return paintMusicNote(ink);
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
    // The cast goes by number, so the order of Kind has to match that of art::Mark.
    art::paintMark(*painter, size(), art::Mark(int(m_kind)));
}

void ExtensionMark::setKind(Kind kind)
{
    if (kind == m_kind)
        return;
    // Stored before the signal, so that a handler reading kind() gets the new value.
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
    // An exact comparison: even the smallest step of an animation repaints. The value is stored
    // without clamping.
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
    // The axes scale separately, so an item that is not square stretches the glyph. Pen widths
    // scale too: at 48 by 48 a 2.2 stroke is 4.4 wide.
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
    // The shorter side sets the disc: a 200 by 100 item gets radius 50 around (100, 50).
    const double radius = std::min(width(), height()) / 2;
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, m_color);
    // Both stops share one hue and differ only in alpha, which reaches 0 at the disc's edge, so no
    // rim shows.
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
