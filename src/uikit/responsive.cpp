/*
 * Turns a window size in logical pixels into a column count or size limits by fixed breakpoints,
 * keeping no state.
 */
#include "uikit/responsive.h"

#include <algorithm>

namespace corvane::uikit {

int responsiveGridColumns(QSizeF window)
{
    const double w = window.width();
    if (w >= 1200)
        return 8;
    if (w >= 900)
        return 6;
    if (w >= 700)
        return 5;
    return 4;
}

QSizeF bottomSheetMaxSize(QSizeF window, double maxWidth, double constraintMaxHeight, double constraintMaxWidth)
{
    if (ResponsiveContext::isTablet(window))
        return {maxWidth, constraintMaxHeight >= 0 ? constraintMaxHeight : window.height() * 0.92};
    return {constraintMaxWidth, constraintMaxHeight};
}

QSizeF desktopToolPageSize(QSizeF window, double maxWidth, double maxHeight)
{
    if (window.width() < 760 || window.height() < 520)
        return {};
    // A 760 x 520 window gives 712 x 472 before the caller's maxima; std::clamp needs those to be
    // at least 520 and 440.
    return {std::clamp(window.width() - 48, 520.0, maxWidth), std::clamp(window.height() - 48, 440.0, maxHeight)};
}

} // namespace corvane::uikit
