#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace corvane::chrome {

// Where the bottom navigation's pill sits along the bottom of the window, whether it is parked
// against an edge as a small handle, and the drags that move and park it. The place is stored in
// the preferences store and read back when a dock is made; the collapsed state is published to
// ChromeFlags.isDockCollapsed for the bottom strip and the web area.
class DraggableBottomNavDockState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY geometryChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY geometryChanged)
    Q_PROPERTY(Edge collapsedEdge READ collapsedEdge NOTIFY geometryChanged)
    Q_PROPERTY(bool collapsed READ collapsed NOTIFY geometryChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY geometryChanged)
    Q_PROPERTY(double rubberOffset READ rubberOffset NOTIFY geometryChanged)
    Q_PROPERTY(double pillWidth READ pillWidth NOTIFY geometryChanged)
    Q_PROPERTY(double pillLeft READ pillLeft NOTIFY geometryChanged)
public:
    enum Edge { None,
                Left,
                Right };
    Q_ENUM(Edge)

    static constexpr double maxPillWidth = 560;
    static constexpr double collapseDistance = 18;
    static constexpr double expandGap = 12;
    static constexpr double rubberLimit = 96;
    static constexpr double rubberCollapse = 48;
    static constexpr double rubberFollow = 0.35;

    static const QString fractionKey;
    static const QString edgeKey;

    explicit DraggableBottomNavDockState(QObject *parent = nullptr);
    ~DraggableBottomNavDockState() override;

    double availableWidth() const { return m_width; }
    void setAvailableWidth(double width);
    double fraction() const { return m_fraction; }
    Edge collapsedEdge() const { return m_edge; }
    bool collapsed() const { return m_edge != None; }
    bool dragging() const { return m_dragging; }
    double rubberOffset() const { return m_rubber; }
    double pillWidth() const;
    double freeWidth() const { return m_width - pillWidth(); }
    double pillLeft() const;

    // The stored fraction (clamped to 0..1) and edge ("left", "right"; anything else: expanded).
    Q_INVOKABLE void restorePosition();
    Q_INVOKABLE void updateExpandedDrag(double dx);
    Q_INVOKABLE void finishExpandedDrag();
    // The handle's tap, or a drag on it towards the middle: the pill comes back 12 from that edge.
    Q_INVOKABLE void expandFromEdge();
    // A drag over the collapsed handle: only one pointing into the window expands the dock.
    Q_INVOKABLE void dragHandle(double dx);

signals:
    void geometryChanged();

private:
    void publishCollapsed();
    void savePosition();

    double m_width = 0;
    double m_fraction = 0.5;
    Edge m_edge = None;
    bool m_dragging = false;
    double m_rubber = 0;
};

} // namespace corvane::chrome
