#pragma once

#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QPolygonF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <cmath>

class QPainter;

namespace corvane::shell {

// The motion rules of the onboarding illustrations; t is the page's controller value (0..1).
namespace OnboardingArtMotion {
inline double pulse(double t) { return 0.5 * std::sin(2 * M_PI * t) + 0.5; }
// The colour swatch ControlArt marks as chosen.
inline int controlSwatch(double t) { return int(std::floor(4 * t)) % 4; }
// Where ControlArt's switched-on knobs sit, from left (0) to right (1).
inline double toggleKnobFraction(double t) { return 0.85 + 0.15 * std::clamp(std::sin(2 * M_PI * t), 0.0, 1.0); }
// ExtensionsArt's tiles bob out of step, by tile index 0-3.
inline double tileBob(double t, int tile)
{
    constexpr double phases[] = {0, 1.6, 3.1, 4.7};
    return 1.6 * std::sin(2 * M_PI * t + phases[std::clamp(tile, 0, 3)]);
}
// How much of the smile is drawn, and how far its eyes have faded in.
inline double smileProgress(double t) { return std::clamp(t / 0.55, 0.0, 1.0); }
inline double smileEyes(double p) { return std::clamp((p - 0.4) / 0.4, 0.0, 1.0); }
// PlayerArt's progress fill on its 228-pixel track; MusicArt's on its 120-pixel one.
inline double playerProgress(double t) { return (0.25 + 0.6 * t) * 228; }
inline double musicProgress(double t) { return (0.3 + 0.55 * t) * 120; }
// MusicArt's equaliser bar i (0-3), bottom-aligned.
inline double equaliserBarHeight(double t, int bar) { return 10 + 22 * (0.5 * std::sin(2 * M_PI * t + 0.9 * bar) + 0.5); }
// PrivacyArt's ring: its diameter and outline alpha.
inline double ringDiameter(double t) { return 70 + 66 * t; }
inline double ringAlpha(double t) { return (1 - t) * 0.5; }
} // namespace OnboardingArtMotion

// The shapes and painters of the illustrations.
namespace art {

// The shield outline shared by the ad-blocker marks and the privacy shield.
QPainterPath shieldPath(QSizeF size);
// The smile's mouth: the whole curve as a polyline, and its first `fraction` of the length.
QPolygonF smileMouth(QSizeF size);
QPolygonF leadingPart(const QPolygonF &line, double fraction);
double polylineLength(const QPolygonF &line);
QRgb blendTowardsBlack(QRgb colour, double amount);

enum class Mark { Ubo,
                  DarkReader,
                  AdGuard,
                  Tamper };
void paintMark(QPainter &painter, QSizeF size, Mark mark);
void paintAccentShield(QPainter &painter, QSizeF size, QRgb accent);
void paintSmile(QPainter &painter, QSizeF size, double progress, QRgb colour);

} // namespace art

class OnboardingArtMotionQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(OnboardingArtMotion)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE double pulse(double t) const { return OnboardingArtMotion::pulse(t); }
    Q_INVOKABLE int controlSwatch(double t) const { return OnboardingArtMotion::controlSwatch(t); }
    Q_INVOKABLE double toggleKnobFraction(double t) const { return OnboardingArtMotion::toggleKnobFraction(t); }
    Q_INVOKABLE double tileBob(double t, int tile) const { return OnboardingArtMotion::tileBob(t, tile); }
    Q_INVOKABLE double smileProgress(double t) const { return OnboardingArtMotion::smileProgress(t); }
    Q_INVOKABLE double smileEyes(double p) const { return OnboardingArtMotion::smileEyes(p); }
    Q_INVOKABLE double playerProgress(double t) const { return OnboardingArtMotion::playerProgress(t); }
    Q_INVOKABLE double musicProgress(double t) const { return OnboardingArtMotion::musicProgress(t); }
    Q_INVOKABLE double equaliserBarHeight(double t, int bar) const
    {
        return OnboardingArtMotion::equaliserBarHeight(t, bar);
    }
    Q_INVOKABLE double ringDiameter(double t) const { return OnboardingArtMotion::ringDiameter(t); }
    Q_INVOKABLE double ringAlpha(double t) const { return OnboardingArtMotion::ringAlpha(t); }
    // MusicArt's artwork runs from the accent to the accent darkened by this much.
    Q_INVOKABLE QColor darkened(const QColor &colour, double amount) const
    {
        return QColor::fromRgba(art::blendTowardsBlack(colour.rgba(), amount));
    }
};

} // namespace corvane::shell
