/*
 * Computes window rectangles, hit zones, move offsets and snapshot sizes purely from the values
 * passed in. A move takes two steps: moveOffset() gives the distance in device pixels, then
 * clampedWindowPosition() adds an offset in the window's own units to the old corner and bounds
 * the result. For resizing, resizeHitTest() names the border under a point and edgesForHitCode()
 * turns that into Qt edges, with none for the client area.
 */
#include "host/windowgeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane::host {

int truncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    // The range is tested before the cast because converting an out-of-range double to int is
    // undefined behaviour; infinities are caught here as well.
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value); // truncates toward zero
}

int scaleTruncated(int logical, int dpi)
{
    // The ratio is taken in floating point, so 101 at 120 dpi is 126.25 and gives 126.
    return truncateToInt(logical * (double(dpi) / kBaseDpi));
}

int scaleRounded(int logical, int dpi)
{
    // MulDiv semantics: exact product, rounded half away from zero.
    const qint64 product = qint64(logical) * dpi;
    const qint64 half = kBaseDpi / 2;
    // Integer division drops the remainder, so half the divisor is added first. 2 at 120 dpi is
    // (240 + 48) / 96 = 3; negative products are negated around the division so that -2 gives -3.
    return int(product >= 0 ? (product + half) / kBaseDpi : -((-product + half) / kBaseDpi));
}

QRect initialWindowRect(QPoint logicalOrigin, QSize logicalSize, int dpi)
{
    return QRect(scaleTruncated(logicalOrigin.x(), dpi), scaleTruncated(logicalOrigin.y(), dpi),
                 scaleTruncated(logicalSize.width(), dpi), scaleTruncated(logicalSize.height(), dpi));
}

QRect fittedWindowRect(QRect kept, QRect workArea)
{
    // The minimum is applied last and so wins over the work area: an area 700 wide still gives a
    // width of 760.
    const int width = std::max(kMinimumWindowSize.width(), std::min(kept.width(), workArea.width()));
    const int height = std::max(kMinimumWindowSize.height(), std::min(kept.height(), workArea.height()));
    // An area smaller than the minimum size keeps the window at its left and top edges.
    const int x = std::max(workArea.left(), std::min(kept.x(), workArea.left() + workArea.width() - width));
    const int y = std::max(workArea.top(), std::min(kept.y(), workArea.top() + workArea.height() - height));
    return QRect(x, y, width, height);
}

QSize minimumTrackingSize(int dpi)
{
    return QSize(scaleTruncated(kMinimumWindowSize.width(), dpi), scaleTruncated(kMinimumWindowSize.height(), dpi));
}

HitCode resizeHitTest(QRect r, QPoint p, int bx, int by)
{
    const int left = r.x();
    const int top = r.y();
    // Not QRect::right(), which is one less than left plus width.
    const int right = r.x() + r.width();
    const int bottom = r.y() + r.height();
    const bool onLeft = p.x() >= left && p.x() < left + bx;
    const bool onRight = p.x() >= right - bx && p.x() < right;
    const bool onTop = p.y() >= top && p.y() < top + by;
    const bool onBottom = p.y() >= bottom - by && p.y() < bottom;
    // Corners come first, since a point in one is also on two sides. Where strips overlap in a
    // very small window, top and left win.
    if (onTop && onLeft)
        return HitCode::TopLeft;
    if (onTop && onRight)
        return HitCode::TopRight;
    if (onBottom && onLeft)
        return HitCode::BottomLeft;
    if (onBottom && onRight)
        return HitCode::BottomRight;
    if (onLeft)
        return HitCode::Left;
    if (onRight)
        return HitCode::Right;
    if (onTop)
        return HitCode::Top;
    if (onBottom)
        return HitCode::Bottom;
    return HitCode::Client;
}

Qt::Edges edgesForHitCode(HitCode code)
{
    switch (code) {
    case HitCode::Left: return Qt::LeftEdge;
    case HitCode::Right: return Qt::RightEdge;
    case HitCode::Top: return Qt::TopEdge;
    case HitCode::Bottom: return Qt::BottomEdge;
    case HitCode::TopLeft: return Qt::TopEdge | Qt::LeftEdge;
    case HitCode::TopRight: return Qt::TopEdge | Qt::RightEdge;
    case HitCode::BottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    case HitCode::BottomRight: return Qt::BottomEdge | Qt::RightEdge;
    case HitCode::Client: break;
    }
    return {};
}

CaptionGeometry captionGeometry(int dpi)
{
    if (dpi <= 0)
        dpi = kBaseDpi;
    return CaptionGeometry{scaleRounded(kCaptionBandHeight, dpi), scaleRounded(kCaptionButtonWidth, dpi)};
}

CaptionPart captionHitTest(int clientWidth, QPoint p, CaptionGeometry g)
{
    if (p.x() < 0 || p.x() >= clientWidth || p.y() < 0 || p.y() >= g.bandHeight)
        return CaptionPart::None;
    const int right = clientWidth;
    const int b = g.buttonWidth;
    // The buttons are tested from the right edge inwards, each test relying on the one before.
    // With a width of 1000 and buttons of 48, Close starts at 952, Maximize at 904 and Minimize at
    // 856.
    if (p.x() >= right - b)
        return CaptionPart::Close;
    if (p.x() >= right - 2 * b)
        return CaptionPart::Maximize;
    if (p.x() >= right - 3 * b)
        return CaptionPart::Minimize;
    return CaptionPart::Band;
}

QPoint moveOffset(double dx, double dy, double scale)
{
    return QPoint(truncateToInt(dx * scale), truncateToInt(dy * scale));
}

int clampToScreens(int value, int screenLength)
{
    // screenLength must not be negative, as std::clamp needs its lower bound to be no greater than
    // its upper one.
    const int limit = kScreensAround * screenLength;
    return std::clamp(value, -limit, limit);
}

QPoint clampedWindowPosition(QPoint from, QPoint offset)
{
    const auto axis = [](int start, int delta, int screenLength) {
        // The sum is made in 64 bits, so two large ints cannot overflow before the clamp.
        // Horizontally the limit is 4 * 7680 = 30720, so 30000 moved by 2000 stops at 30720.
        const qint64 limit = qint64(kScreensAround) * screenLength;
        return int(std::clamp(qint64(start) + delta, -limit, limit));
    };
    return QPoint(axis(from.x(), offset.x(), kLargestScreen.width()), axis(from.y(), offset.y(), kLargestScreen.height()));
}

QSize fitSnapshotTarget(QSize target)
{
    if (target.width() < 1 || target.height() < 1)
        return target;
    // A square target counts as landscape.
    const bool portrait = target.height() > target.width();
    const QSize box = portrait ? kLargestScreen.transposed() : kLargestScreen;
    if (target.width() <= box.width() && target.height() <= box.height())
        return target;
    // The smaller ratio makes both sides fit: 15360 x 4320 has ratios 0.5 and 1 and becomes 7680 x
    // 2160. A very thin target can round to 0 on its short side, hence the floor of 1.
    const double scale = std::min(double(box.width()) / target.width(), double(box.height()) / target.height());
    return QSize(std::max(1, int(std::lround(target.width() * scale))), std::max(1, int(std::lround(target.height() * scale))));
}

} // namespace corvane::host
