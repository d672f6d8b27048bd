#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace corvane::uikit {

// A soft glow (or shadow) around a rounded box, the item's own rectangle: it reaches glowRadius
// beyond the box and falls off along both axes with a smoothstep, its corners rounded by
// cornerRadius; spread strengthens it near the box. The glow is worked out once per size and colour
// into a small texture (the middle row and column stand for the flat run between the corners), so
// the scene graph draws it with its plain texture shader and no effect pipeline of its own.
class RoundedGlow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double glowRadius READ glowRadius WRITE setGlowRadius NOTIFY glowRadiusChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(double spread READ spread WRITE setSpread NOTIFY spreadChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit RoundedGlow(QQuickItem *parent = nullptr);

    double glowRadius() const { return m_glowRadius; }
    void setGlowRadius(double radius);
    // Follows glowRadius until it is set.
    double cornerRadius() const;
    void setCornerRadius(double radius);
    double spread() const { return m_spread; }
    void setSpread(double spread);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // One axis of the drawn area: the texels each span takes and where it goes, in device pixels.
    struct Span {
        int texelStart = 0;
        int texels = 0;
        double at = 0;
        double length = 0;
    };
    // The glow for a drawn area of width x height device pixels (the box grown by the glow and
    // the corner on each side) whose fall-off runs over the given edge in device pixels, with
    // the runs between the corners collapsed to one texel where there is room. Premultiplied.
    static QImage glowImage(double width, double height, double edge, double spread, const QColor &color,
                            QList<Span> *columns = nullptr, QList<Span> *rows = nullptr);

signals:
    void glowRadiusChanged();
    void cornerRadiusChanged();
    void spreadChanged();
    void colorChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void changed();

    double m_glowRadius = 0;
    double m_cornerRadius = 0;
    bool m_cornerSet = false;
    double m_spread = 0;
    QColor m_color = Qt::white;
    bool m_dirty = true;
};

} // namespace corvane::uikit
