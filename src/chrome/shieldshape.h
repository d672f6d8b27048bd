#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace corvane::chrome {

// The address bar's shield, filled in one colour and painted with smooth edges into the item's own
// texture: a point at the top middle, straight shoulders, then two curves meeting at the bottom.
class ShieldShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY fillColorChanged)
public:
    explicit ShieldShape(QQuickItem *parent = nullptr);

    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor &color);
    void paint(QPainter *painter) override;

signals:
    void fillColorChanged();

private:
    QColor m_fillColor = QColor(0x34, 0xC7, 0x59);
};

} // namespace corvane::chrome
