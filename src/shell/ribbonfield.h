#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace corvane::shell {

// The onboarding's three soft ribbons over the base colour, with an accent glow from the top right
// and a shade towards the bottom. Each ribbon is a 34 px stroke along a sum of two sines, softened
// by a Gaussian of sigma 20 across it. All of it is soft far beyond a pixel, so it is worked out
// on the CPU into a small texture, drawn scaled up smoothly: a step of the wave is one small image
// and a frame is one textured quad, with no effect pass (an effect drawn into a layer costs the
// window a second frame for every step).
class RibbonField : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The wave's time in seconds.
    Q_PROPERTY(double time READ time WRITE setTime NOTIFY timeChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY accentChanged)
    Q_PROPERTY(QColor base READ base WRITE setBase NOTIFY baseChanged)
    // The glow's colour at its centre (0.85, 0.05 of the size), fading out over 1.1 of half the
    // longer side; transparent for none.
    Q_PROPERTY(QColor glow READ glow WRITE setGlow NOTIFY glowChanged)
    // The shade's colour at the bottom edge, fading out by 0.42 of the height; transparent for none.
    Q_PROPERTY(QColor shade READ shade WRITE setShade NOTIFY shadeChanged)
public:
    explicit RibbonField(QQuickItem *parent = nullptr);

    struct Look {
        double time = 0;
        bool dark = true;
        QColor accent = Qt::red;
        QColor base = Qt::transparent;
        QColor glow = Qt::transparent;
        QColor shade = Qt::transparent;
    };
    // The field for an item of `size`, as `texels` texels (premultiplied).
    static QImage fieldImage(QSize texels, QSizeF size, const Look &look);
    // The texels for an item of `size`: one for every 4 px, or fewer on a large item, so that the
    // longer side has at most 400 (a texel then spans at most half the blur's sigma); at least one.
    static QSize texelsFor(QSizeF size);

    double time() const { return m_look.time; }
    void setTime(double time);
    bool dark() const { return m_look.dark; }
    void setDark(bool dark);
    QColor accent() const { return m_look.accent; }
    void setAccent(const QColor &accent);
    QColor base() const { return m_look.base; }
    void setBase(const QColor &base);
    QColor glow() const { return m_look.glow; }
    void setGlow(const QColor &glow);
    QColor shade() const { return m_look.shade; }
    void setShade(const QColor &shade);

signals:
    void timeChanged();
    void darkChanged();
    void accentChanged();
    void baseChanged();
    void glowChanged();
    void shadeChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void changed();

    Look m_look;
    bool m_dirty = true;
};

} // namespace corvane::shell
