/*
 * Cleans progress values for the loading line and signals only real changes.
 */
#include "chrome/browserloadingindicatorstate.h"

#include <cmath>

namespace corvane::chrome {

double BrowserLoadingIndicatorState::clampedProgress(double value)
{
    // The finite test comes first, as std::clamp would pass not-a-number through and turn infinity
    // into 1.
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

double BrowserLoadingIndicatorState::shownFractionFor(double value)
{
    const double v = clampedProgress(value);
    // 0 and 0.02 both show as 0.08; 0.5 stays 0.5.
    return v > 0 ? std::clamp(v, minimumFraction, 1.0) : minimumFraction;
}

QString BrowserLoadingIndicatorState::accessibleValueFor(double value)
{
    // Reads out the true progress, so 0.02 says "2%" although the line shows more.
    return QString::number(std::lround(clampedProgress(value) * 100)) + QLatin1Char('%');
}

void BrowserLoadingIndicatorState::setProgress(double progress)
{
    // Clamped before comparing, so 1.5 after 1.0 is no change.
    const double v = clampedProgress(progress);
    if (m_progress == v)
        return;
    m_progress = v;
    emit progressChanged();
}

void BrowserLoadingIndicatorState::setReduceMotion(bool on)
{
    if (m_reduceMotion == on)
        return;
    m_reduceMotion = on;
    emit modeChanged();
}

void BrowserLoadingIndicatorState::setLargeScreen(bool on)
{
    if (m_largeScreen == on)
        return;
    m_largeScreen = on;
    emit modeChanged();
}

} // namespace corvane::chrome
