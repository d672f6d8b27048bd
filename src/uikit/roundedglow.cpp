/*
 * Draws a soft glow by computing a small premultiplied image on the CPU and stretching pieces of
 * it over the item with image nodes. Property setters and size changes mark the item dirty and
 * schedule an update, after which updatePaintNode rebuilds its node tree. One fall-off is computed
 * for each axis, and the two are multiplied for a texel's strength. The spans returned with the
 * image tell updatePaintNode which texels cover which stretch of the drawn area.
 */
#include "uikit/roundedglow.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>
#include <memory>

namespace corvane::uikit {

namespace {

double smoothstep(double edge, double x)
{
    // An edge of 0 or less becomes a hard step, which avoids dividing by zero.
    if (edge <= 0)
        return x > 0 ? 1.0 : 0.0;
    const double t = std::clamp(x / edge, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double linearstep(double from, double to, double x)
{
    // A spread of 1 puts both ends at 0.5, leaving a hard step.
    if (to <= from)
        return x >= from ? 1.0 : 0.0;
    return std::clamp((x - from) / (to - from), 0.0, 1.0);
}

// The fall-off along one axis of the given length, one value per texel, and the spans they take.
std::vector<double> axisFalloff(double length, double edge, QList<RoundedGlow::Span> *spans)
{
    // The 1e-6 absorbs rounding noise: a length of 100.0000001 still gives 100 pixels, not 101.
    const int pixels = std::max(1, int(std::ceil(length - 1e-6)));
    const int cap = std::max(0, int(std::ceil(edge)));
    std::vector<double> values;
    const auto at = [&](double centre) { return smoothstep(edge, std::min(centre, length - centre)); };
    // Length 100 and edge 10 give 10 + 1 + 10 texels, the middle one stretched over 80 pixels
    // where the fall-off is 1.
    if (pixels > 2 * cap + 1) {
        for (int k = 0; k < cap; ++k)
            values.push_back(at(k + 0.5));
        values.push_back(1.0);
        for (int k = pixels - cap; k < pixels; ++k)
            values.push_back(at(k + 0.5));
        if (spans)
            *spans = {{0, cap, 0, double(cap)}, {cap, 1, double(cap), length - 2.0 * cap}, {cap + 1, cap, length - cap, double(cap)}};
    } else {
        for (int k = 0; k < pixels; ++k)
            values.push_back(at(k + 0.5));
        if (spans)
            *spans = {{0, pixels, 0, length}};
    }
    // An edge of 0 leaves the outer spans without texels, so just the middle one stays.
    if (spans)
        spans->removeIf([](const RoundedGlow::Span &span) { return span.texels == 0; });
    return values;
}

// Keeps the texture its image nodes share.
class GlowNode : public QSGNode {
public:
    // Image nodes do not own their texture by default, so it is freed with this parent.
    std::unique_ptr<QSGTexture> texture;
};

} // namespace

RoundedGlow::RoundedGlow(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void RoundedGlow::setGlowRadius(double radius)
{
    if (qFuzzyCompare(radius, m_glowRadius))
        return;
    m_glowRadius = radius;
    emit glowRadiusChanged();
    // An unset corner radius reads as the glow radius, so it has changed too.
    if (!m_cornerSet)
        emit cornerRadiusChanged();
    changed();
}

void RoundedGlow::setCornerRadius(double radius)
{
    m_cornerSet = true;
    if (qFuzzyCompare(radius, m_cornerRadius))
        return;
    m_cornerRadius = radius;
    emit cornerRadiusChanged();
    changed();
}

void RoundedGlow::setSpread(double spread)
{
    if (qFuzzyCompare(spread, m_spread))
        return;
    m_spread = spread;
    emit spreadChanged();
    changed();
}

void RoundedGlow::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    changed();
}

double RoundedGlow::cornerRadius() const
{
    return m_cornerSet ? m_cornerRadius : m_glowRadius;
}

void RoundedGlow::changed()
{
    m_dirty = true;
    update();
}

void RoundedGlow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        changed();
}

QImage RoundedGlow::glowImage(double width, double height, double edge, double spread, const QColor &color,
                              QList<Span> *columns, QList<Span> *rows)
{
    const std::vector<double> across = axisFalloff(width, edge, columns);
    const std::vector<double> down = axisFalloff(height, edge, rows);
    QImage image(int(across.size()), int(down.size()), QImage::Format_ARGB32_Premultiplied);
    const double half = spread / 2.0;
    const double alpha = color.alphaF();
    const double red = color.redF() * alpha, green = color.greenF() * alpha, blue = color.blueF() * alpha;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // With a spread of 0.4, products up to 0.2 give 0 and from 0.8 give 1; 0.5 gives 0.5,
            // squared to 0.25.
            const double strength = linearstep(half, 1.0 - half, across[x] * down[y]);
            const double m = strength * strength;
            line[x] = qRgba(qRound(red * m * 255), qRound(green * m * 255), qRound(blue * m * 255),
                            qRound(alpha * m * 255));
        }
    }
    return image;
}

QSGNode *RoundedGlow::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    if (!m_dirty && old)
        return old;
    m_dirty = false;
    // The old node has to go before the early return too, since returning null does not delete it.
    delete old;
    if (width() <= 0 || height() <= 0 || !window() || m_color.alpha() == 0)
        return nullptr;

    const double glow = std::max(0.0, m_glowRadius);
    // A 100 x 40 box with a glow of 10 caps the corner at 30.
    const double corner = std::clamp(cornerRadius(), 0.0, std::min(width(), height()) / 2.0 + glow);
    const double inverse = 1.0 - m_spread;
    const double edge = inverse * inverse * glow + corner * 2.0;
    const double reach = glow + corner;
    const double scale = window()->effectiveDevicePixelRatio();
    QList<Span> columns, rows;
    const QImage image = glowImage((width() + 2 * reach) * scale, (height() + 2 * reach) * scale, edge * scale,
                                   m_spread, m_color, &columns, &rows);

    auto *node = new GlowNode;
    node->texture.reset(window()->createTextureFromImage(image, QQuickWindow::TextureHasAlphaChannel));
    if (!node->texture) {
        delete node;
        return nullptr;
    }
    // Linear filtering would blend the neighbouring texels into the stretched middle ones.
    node->texture->setFiltering(QSGTexture::Nearest);
    for (const Span &row : rows) {
        for (const Span &column : columns) {
            QSGImageNode *part = window()->createImageNode();
            part->setTexture(node->texture.get());
            part->setFiltering(QSGTexture::Nearest);
            part->setSourceRect(QRectF(column.texelStart, row.texelStart, column.texels, row.texels));
            // Spans are in device pixels from the drawn area's corner: at scale 2 and reach 30, 50
            // becomes 25 - 30 = -5 in item coordinates.
            part->setRect(QRectF(column.at / scale - reach, row.at / scale - reach, column.length / scale,
                                 row.length / scale));
            node->appendChildNode(part);
        }
    }
    return node;
}

} // namespace corvane::uikit
