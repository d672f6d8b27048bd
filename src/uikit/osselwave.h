#pragma once

#include <QColor>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QPainter;

namespace corvane::uikit {

// One frame of the logo mark: the phases of its three controllers and the colours it is drawn in.
struct OsselWaveFrame {
    double phaseA = 0; // wave A's value × 2π
    double phaseB = 0; // wave B's value × 2π
    double halo = 0;   // 0..1, forwards and backwards
    bool animate = false;
    bool glow = false;
    QRgb accent = 0xFF000000;
    QRgb accentLight = 0xFF000000;
    QRgb onAccent = 0xFFFFFFFF;

    friend bool operator==(const OsselWaveFrame &, const OsselWaveFrame &) = default;
};

struct OsselCircle {
    QPointF centre;
    double radius = 0;
};

// Where the logo's parts sit in a painting area. A still logo uses phase 0 and halo 0 whatever the
// controllers held when it stopped, so it always rests in the same place.
struct OsselWaveGeometry {
    QPointF centre;
    double radius = 0;
    std::optional<OsselCircle> halo; // only with glow
    double haloAlpha = 0;
    OsselCircle blobA;
    OsselCircle blobB;
    OsselCircle highlight;
};

OsselWaveGeometry osselWaveGeometry(QSizeF area, const OsselWaveFrame &frame);
void paintOsselWave(QPainter &painter, QSizeF area, const OsselWaveFrame &frame);

// The logo's painter as a scene item; OsselLogo.qml runs the controllers and feeds it. It repaints
// only when one of its inputs differs from the last frame's. The animated halo reaches past the
// logo's square, so the item is larger than the logo (see `bleed`) and paints the logo centred.
class OsselWavePainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double phaseA READ phaseA WRITE setPhaseA NOTIFY frameChanged)
    Q_PROPERTY(double phaseB READ phaseB WRITE setPhaseB NOTIFY frameChanged)
    Q_PROPERTY(double halo READ halo WRITE setHalo NOTIFY frameChanged)
    Q_PROPERTY(bool animate READ animate WRITE setAnimate NOTIFY frameChanged)
    Q_PROPERTY(bool glow READ glow WRITE setGlow NOTIFY frameChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY frameChanged)
    Q_PROPERTY(QColor accentLight READ accentLight WRITE setAccentLight NOTIFY frameChanged)
    Q_PROPERTY(QColor onAccent READ onAccent WRITE setOnAccent NOTIFY frameChanged)
    Q_PROPERTY(double bleed READ bleed CONSTANT)
public:
    // Margin around the logo's square on each side, as a fraction of its edge.
    static constexpr double kBleed = 0.06;

    explicit OsselWavePainter(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    double phaseA() const { return m_frame.phaseA; }
    double phaseB() const { return m_frame.phaseB; }
    double halo() const { return m_frame.halo; }
    bool animate() const { return m_frame.animate; }
    bool glow() const { return m_frame.glow; }
    QColor accent() const { return QColor::fromRgba(m_frame.accent); }
    QColor accentLight() const { return QColor::fromRgba(m_frame.accentLight); }
    QColor onAccent() const { return QColor::fromRgba(m_frame.onAccent); }
    double bleed() const { return kBleed; }

    void setPhaseA(double value) { change(&OsselWaveFrame::phaseA, value); }
    void setPhaseB(double value) { change(&OsselWaveFrame::phaseB, value); }
    void setHalo(double value) { change(&OsselWaveFrame::halo, value); }
    void setAnimate(bool value) { change(&OsselWaveFrame::animate, value); }
    void setGlow(bool value) { change(&OsselWaveFrame::glow, value); }
    void setAccent(const QColor &value) { change(&OsselWaveFrame::accent, value.rgba()); }
    void setAccentLight(const QColor &value) { change(&OsselWaveFrame::accentLight, value.rgba()); }
    void setOnAccent(const QColor &value) { change(&OsselWaveFrame::onAccent, value.rgba()); }

signals:
    void frameChanged();

private:
    template <typename T>
    void change(T OsselWaveFrame::*field, T value)
    {
        if (m_frame.*field == value)
            return;
        m_frame.*field = value;
        emit frameChanged();
        update();
    }

    OsselWaveFrame m_frame;
};

} // namespace corvane::uikit
