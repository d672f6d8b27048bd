#pragma once

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::assistant {

// The floating launcher's state: where the orb stands (the user's last place, or the default one
// for the window), its drag and snap to the nearer side, the tap pulse, and hiding it for the rest
// of the run. Shown only while the assistant is switched on and the orb is not hidden.
class OsselFloatingHostState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY geometryChanged)
    Q_PROPERTY(double windowHeight READ windowHeight WRITE setWindowHeight NOTIFY geometryChanged)
    Q_PROPERTY(double topInset READ topInset WRITE setTopInset NOTIFY geometryChanged)
    Q_PROPERTY(double bottomInset READ bottomInset WRITE setBottomInset NOTIFY geometryChanged)
    // The orb's drawn top-left corner (always inside the margins).
    Q_PROPERTY(double orbX READ orbX NOTIFY geometryChanged)
    Q_PROPERTY(double orbY READ orbY NOTIFY geometryChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY stateChanged)
    Q_PROPERTY(bool hidden READ hidden NOTIFY stateChanged)
    Q_PROPERTY(bool pulsing READ pulsing NOTIFY stateChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY stateChanged)
    Q_PROPERTY(bool animated READ animated NOTIFY stateChanged)
public:
    static constexpr double kOrb = 56;
    static constexpr double kMargin = 10;
    static constexpr double kHalf = 28;

    explicit OsselFloatingHostState(QObject *parent = nullptr);

    double windowWidth() const { return m_width; }
    void setWindowWidth(double v);
    double windowHeight() const { return m_height; }
    void setWindowHeight(double v);
    double topInset() const { return m_top; }
    void setTopInset(double v);
    double bottomInset() const { return m_bottom; }
    void setBottomInset(double v);
    double orbX() const { return drawnPlace().x(); }
    double orbY() const { return drawnPlace().y(); }
    bool dragging() const { return m_dragging; }
    bool hidden() const { return m_hidden; }
    bool pulsing() const { return m_pulsing; }
    bool shown() const;
    bool animated() const;

    QPointF defaultPosition() const;
    QPointF clampToBounds(QPointF place) const;
    QPointF snapToEdge(QPointF place) const;
    std::optional<QPointF> position() const { return m_position; }

    Q_INVOKABLE void dragStarted();
    Q_INVOKABLE void dragMoved(double dx, double dy);
    Q_INVOKABLE void dragEnded();
    // A tap: the orb pulses for 700 ms; the view opens the chat sheet.
    Q_INVOKABLE void tapped();
    Q_INVOKABLE void setHiddenForSession();
    Q_INVOKABLE void turnAssistantOff();

    // The next launcher counts as the first of a run again (tests of a restart).
    static void resetRunForTests();

signals:
    void geometryChanged();
    void stateChanged();
    // The chat sheet is to open (the assistant's key command).
    void chatSheetRequested();

private:
    void loadPosition();
    void persistPosition(QPointF place);
    QPointF drawnPlace() const { return clampToBounds(m_position.value_or(defaultPosition())); }
    void setDouble(double &field, double v);

    double m_width = 0;
    double m_height = 0;
    double m_top = 0;
    double m_bottom = 0;
    std::optional<QPointF> m_position;
    bool m_dragging = false;
    bool m_hidden = false;
    bool m_pulsing = false;
    int m_pulse = 0;
};

} // namespace corvane::assistant
