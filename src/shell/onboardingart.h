#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <cmath>

namespace corvane::shell {

// The motion rules of the onboarding illustrations; t is the page's controller value (0..1).
namespace OnboardingArtMotion {
inline double pulse(double t) { return 0.5 * std::sin(2 * M_PI * t) + 0.5; }
// The colour swatch ControlArt marks as chosen.
inline int controlSwatch(double t) { return int(std::floor(4 * t)) % 4; }
// How much of the smile is drawn, and how far its eyes have faded in.
inline double smileProgress(double t) { return std::clamp(t / 0.55, 0.0, 1.0); }
inline double smileEyes(double p) { return std::clamp((p - 0.4) / 0.4, 0.0, 1.0); }
// PlayerArt's progress fill on its 228-pixel track; MusicArt's on its 120-pixel one.
inline double playerProgress(double t) { return (0.25 + 0.6 * t) * 228; }
inline double musicProgress(double t) { return (0.3 + 0.55 * t) * 120; }
// PrivacyArt's ring: its diameter and outline alpha.
inline double ringDiameter(double t) { return 70 + 66 * t; }
inline double ringAlpha(double t) { return (1 - t) * 0.5; }
} // namespace OnboardingArtMotion

class OnboardingArtMotionQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(OnboardingArtMotion)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE double pulse(double t) const { return OnboardingArtMotion::pulse(t); }
    Q_INVOKABLE int controlSwatch(double t) const { return OnboardingArtMotion::controlSwatch(t); }
    Q_INVOKABLE double smileProgress(double t) const { return OnboardingArtMotion::smileProgress(t); }
    Q_INVOKABLE double smileEyes(double p) const { return OnboardingArtMotion::smileEyes(p); }
    Q_INVOKABLE double playerProgress(double t) const { return OnboardingArtMotion::playerProgress(t); }
    Q_INVOKABLE double musicProgress(double t) const { return OnboardingArtMotion::musicProgress(t); }
    Q_INVOKABLE double ringDiameter(double t) const { return OnboardingArtMotion::ringDiameter(t); }
    Q_INVOKABLE double ringAlpha(double t) const { return OnboardingArtMotion::ringAlpha(t); }
};

} // namespace corvane::shell
