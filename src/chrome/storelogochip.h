#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace corvane::chrome {

// The small logo marks of the add-extension sheet's store rows, drawn from circles, wedges and lines
// (never an image): the web store, the fork site, the monkey and the add-ons site. 20 by 20 by
// default; every shape scales with the width, except the fork's strokes and the glyph size.
class StoreLogoChip : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)
public:
    enum class Kind { WebStore,
                      GreasyFork,
                      Tampermonkey,
                      FirefoxAddons };
    Q_ENUM(Kind)

    explicit StoreLogoChip(QQuickItem *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    void paint(QPainter *painter) override;
    // Paints a mark into a square of width w at the origin.
    static void paintMark(QPainter *painter, Kind kind, qreal w);

signals:
    void kindChanged();

private:
    Kind m_kind = Kind::WebStore;
};

} // namespace corvane::chrome
