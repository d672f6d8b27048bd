/*
 * Computes a picture of three moving ribbons on the CPU and shows it as one stretched texture.
 * Setters and size changes go through changed(), which marks the picture stale and asks for a
 * frame; updatePaintNode() then has fieldImage() build a new one from m_look. fieldImage() depends
 * on its arguments alone, and the blur profile it reads is a table shared by all calls.
 */
#include "shell/ribbonfield.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>
#include <array>
#include <cmath>

namespace corvane::shell {

namespace {

// Lengths are in item pixels, not texels, so the ribbons keep their width at any texture size.
// kReach comes to 17 + 4.5 * 20 = 107.
constexpr double kHalfWidth = 17.0;
constexpr double kSigma = 20.0;
// Beyond this distance from its middle a ribbon adds nothing that shows.
constexpr double kReach = kHalfWidth + 4.5 * kSigma;
constexpr int kBandSteps = 1024;

// Coverage at distance d from the middle of a band 2 * kHalfWidth wide, blurred by kSigma, in
// steps of kReach / kBandSteps.
const std::array<float, kBandSteps + 2> &bandTable()
{
    // Built on the first call and then only read, which spares two erf calls for each ribbon at
    // each texel.
    static const auto table = [] {
        std::array<float, kBandSteps + 2> values{};
        const double s = 1.0 / (kSigma * std::sqrt(2.0));
        for (int i = 0; i <= kBandSteps + 1; ++i) {
            const double d = kReach * i / kBandSteps;
            // A box blurred by a Gaussian is the difference of two error functions. The blur is
            // wider than the band, so even the middle (d = 0) reaches only about 0.60.
            values[i] = float(0.5 * (std::erf((kHalfWidth - d) * s) + std::erf((kHalfWidth + d) * s)));
        }
        return values;
    }();
    return table;
}

// Reads the table with linear interpolation. `d` must not be negative, as it becomes an index: 50
// gives at = 478.5, halfway between entries 478 and 479.
float band(const std::array<float, kBandSteps + 2> &table, float d)
{
    const float at = d * float(kBandSteps / kReach);
    if (at >= kBandSteps)
        return 0;
    const int i = int(at);
    const float f = at - float(i);
    return table[i] + (table[i + 1] - table[i]) * f;
}

// Channels from 0 to 1, already multiplied by alpha: half-transparent white is 0.5 in all four.
struct Premultiplied {
    float r = 0, g = 0, b = 0, a = 0;
};

Premultiplied premultiplied(const QColor &colour)
{
    const float a = float(colour.alphaF());
    return {float(colour.redF()) * a, float(colour.greenF()) * a, float(colour.blueF()) * a, a};
}

// `top` laid over `below`, both premultiplied, top scaled by `amount`.
inline Premultiplied over(const Premultiplied &top, float amount, const Premultiplied &below)
{
    const float keep = 1.0f - top.a * amount;
    return {top.r * amount + below.r * keep, top.g * amount + below.g * keep, top.b * amount + below.b * keep,
            top.a * amount + below.a * keep};
}

uchar channel(float value)
{
    return uchar(int(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f));
}

} // namespace

RibbonField::RibbonField(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph never calls updatePaintNode().
    setFlag(ItemHasContents);
}

QSize RibbonField::texelsFor(QSizeF size)
{
    // 800 by 600 keeps the step of 4 and gives 200 by 150 texels; 2560 by 1440 takes a step of 6.4
    // and gives 400 by 225.
    const double step = std::max(4.0, std::max(size.width(), size.height()) / 400.0);
    return {std::max(1, int(std::ceil(size.width() / step))), std::max(1, int(std::ceil(size.height() / step)))};
}

QImage RibbonField::fieldImage(QSize texels, QSizeF size, const Look &look)
{
    QImage image(texels, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return image;
    const double w = size.width(), h = size.height();
    const double t = look.time;
    const double lift = 26.0 * std::sin(0.35 * t);
    const std::array<Premultiplied, 3> colours = {premultiplied(look.accent), premultiplied(QColor(255, 106, 84)),
                                                  premultiplied(QColor(168, 17, 63))};
    constexpr std::array<double, 3> amplitudes = {58.0, 74.0, 46.0};
    constexpr std::array<double, 3> speeds = {0.62, 0.48, 0.8};
    const float strength = look.dark ? 0.46f : 0.34f;
    const Premultiplied base = premultiplied(look.base);
    const Premultiplied glow = premultiplied(look.glow);
    const Premultiplied shade = premultiplied(look.shade);
    // For 1000 by 600 the glow sits at (850, 30) with a radius of 550.
    const float glowX = float(w * 0.85), glowY = float(h * 0.05), glowRadius = float(1.1 * std::max(w, h) / 2.0);

    // Where each ribbon runs through a column, and how much its slope narrows it there.
    struct Path {
        float y = 0;
        float narrowing = 1;
    };
    // A ribbon's path depends on x alone, so the sines are worked out once per column instead of
    // at every texel.
    std::vector<std::array<Path, 3>> columns(size_t(texels.width()));
    for (int x = 0; x < texels.width(); ++x) {
        const double px = (x + 0.5) * w / texels.width();
        for (int i = 0; i < 3; ++i) {
            // k is -1.1, 0 or 1.1. It shifts both the phase and the height (by 37.4 px), so the
            // ribbons do not lie on each other.
            const double k = (i - 1) * 1.1;
            const double a = amplitudes[i];
            const double u = 0.011 * px + speeds[i] * t + k;
            const double v = 0.028 * px + 0.6 * speeds[i] * t;
            // The derivative of the height below; a change to its amplitudes or frequencies has to
            // be made here too. It turns a vertical distance into roughly the one across the
            // ribbon: at slope 1, 20 px count as 14.1, so steep parts do not look thicker.
            const double slope = a * 0.011 * std::cos(u) + 0.45 * a * 0.028 * std::cos(v);
            columns[x][i] = {float(0.52 * h + lift + a * std::sin(u) + 0.45 * a * std::sin(v) + 34.0 * k),
                             float(1.0 / std::sqrt(1.0 + slope * slope))};
        }
    }

    const auto &table = bandTable();
    for (int y = 0; y < texels.height(); ++y) {
        const double py = (y + 0.5) * h / texels.height();
        const float row = float(py);
        const double fraction = h > 0 ? py / h : 0;
        // 0 down to 0.42 of the height, then a straight rise to 1 at the bottom: 0.71 gives 0.5.
        const float shadeAmount = fraction <= 0.42 ? 0.0f : float(std::min(1.0, (fraction - 0.42) / 0.58));
        uchar *line = image.scanLine(y);
        for (int x = 0; x < texels.width(); ++x) {
            Premultiplied ribbons;
            for (int i = 0; i < 3; ++i) {
                const Path &path = columns[x][i];
                const float c = strength * band(table, std::abs(row - path.y) * path.narrowing);
                if (c <= 0)
                    continue;
                if (look.dark) {
                    // Light adds up: the ribbons brighten what is below and cover nothing.
                    ribbons.r += colours[i].r * c;
                    ribbons.g += colours[i].g * c;
                    ribbons.b += colours[i].b * c;
                } else {
                    // Later ribbons cover earlier ones here, so the order of `colours` shows.
                    ribbons = over({colours[i].r, colours[i].g, colours[i].b, 1.0f}, c, ribbons);
                }
            }
            // In the dark look ribbons.a is still 0, so the base stays whole and the light is
            // added to it.
            Premultiplied out = over(ribbons, 1.0f, base);
            if (glow.a > 0) {
                const float dx = float((x + 0.5) * w / texels.width()) - glowX, dy = row - glowY;
                const float squared = dx * dx + dy * dy;
                // Comparing squares skips the root outside the glow, and a radius of 0 never gets
                // to the division.
                if (squared < glowRadius * glowRadius)
                    out = over(glow, 1.0f - std::sqrt(squared) / glowRadius, out);
            }
            if (shade.a > 0 && shadeAmount > 0)
                out = over(shade, shadeAmount, out);
            uchar *texel = line + 4 * x;
            // Alpha comes first because it caps the colours: a premultiplied texel may not have a
            // channel above its alpha, and the added light can exceed it.
            texel[3] = channel(out.a);
            texel[0] = std::min(channel(out.r), texel[3]);
            texel[1] = std::min(channel(out.g), texel[3]);
            texel[2] = std::min(channel(out.b), texel[3]);
        }
    }
    return image;
}

void RibbonField::setTime(double time)
{
    if (time == m_look.time)
        return;
    m_look.time = time;
    emit timeChanged();
    changed();
}

void RibbonField::setDark(bool dark)
{
    if (dark == m_look.dark)
        return;
    m_look.dark = dark;
    emit darkChanged();
    changed();
}

void RibbonField::setAccent(const QColor &accent)
{
    if (accent == m_look.accent)
        return;
    m_look.accent = accent;
    emit accentChanged();
    changed();
}

void RibbonField::setBase(const QColor &base)
{
    if (base == m_look.base)
        return;
    m_look.base = base;
    emit baseChanged();
    changed();
}

void RibbonField::setGlow(const QColor &glow)
{
    if (glow == m_look.glow)
        return;
    m_look.glow = glow;
    emit glowChanged();
    changed();
}

void RibbonField::setShade(const QColor &shade)
{
    if (shade == m_look.shade)
        return;
    m_look.shade = shade;
    emit shadeChanged();
    changed();
}

void RibbonField::changed()
{
    // Several setters called before a frame lead to one new image.
    m_dirty = true;
    update();
}

void RibbonField::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move alone keeps the texture, as the node's rectangle is in the item's own coordinates.
    if (newGeometry.size() != oldGeometry.size())
        changed();
}

QSGNode *RibbonField::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    // The cast holds because this method returns only image nodes or null.
    auto *node = static_cast<QSGImageNode *>(old);
    if (width() <= 0 || height() <= 0 || !window()) {
        delete node;
        return nullptr;
    }
    // With no node left from the last call, the image is built even when nothing is marked stale.
    if (!m_dirty && node)
        return node;
    m_dirty = false;
    // Soft as it is, the field needs no more texels on a dense screen.
    const QSizeF size(width(), height());
    const QImage image = fieldImage(texelsFor(size), size, m_look);
    QSGTexture *texture = window()->createTextureFromImage(
        image, m_look.base.alpha() == 255 ? QQuickWindow::CreateTextureOptions{} : QQuickWindow::TextureHasAlphaChannel);
    if (!texture) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node now deletes its old texture whenever it gets a new one; otherwise each step of
        // the wave would leak one.
        node->setOwnsTexture(true);
    }
    node->setTexture(texture);
    node->setFiltering(QSGTexture::Linear);
    node->setRect(boundingRect());
    node->setSourceRect(QRectF(QPointF(0, 0), image.size()));
    return node;
}

} // namespace corvane::shell
