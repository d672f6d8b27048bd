#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace corvane::host {

// The window rules that do not depend on the windowing system, kept as pure functions so they are
// tested the same on every platform. "dpi" is the monitor's dots per inch, 96 at 100 %.

inline constexpr int kBaseDpi = 96;
inline constexpr QSize kMinimumWindowSize{760, 520};
inline constexpr int kCaptionBandHeight = 44;
inline constexpr int kCaptionButtonWidth = 48;

// A double converted to a 32-bit integer truncated toward zero; NaN gives 0 and values beyond the
// range give its nearest end, so argument values from outside can never overflow.
int truncateToInt(double value);

// A logical length in device pixels at a DPI, truncated toward zero (window position and size).
int scaleTruncated(int logical, int dpi);
// A logical length in device pixels at a DPI, rounded to nearest with halves away from zero.
int scaleRounded(int logical, int dpi);

QRect initialWindowRect(QPoint logicalOrigin, QSize logicalSize, int dpi);
// A window rectangle kept from an earlier run, fitted to the work area it is shown on: no smaller
// than the minimum size, no larger than the area, and moved inside it.
QRect fittedWindowRect(QRect kept, QRect workArea);
QSize minimumTrackingSize(int dpi);

// The resize-border hit test of the frameless window, with the Windows hit codes.
enum class HitCode {
    Client = 1,
    Left = 10,
    Right = 11,
    Top = 12,
    TopLeft = 13,
    TopRight = 14,
    Bottom = 15,
    BottomLeft = 16,
    BottomRight = 17,
};
// windowRect uses exclusive right and bottom edges (left + width); borderX and borderY are the
// widths of the vertical and horizontal sizing strips.
HitCode resizeHitTest(QRect windowRect, QPoint point, int borderX, int borderY);
Qt::Edges edgesForHitCode(HitCode code);

// The caption band along the top of the client area and its three buttons at the right end.
enum class CaptionPart { None,
                         Band,
                         Minimize,
                         Maximize,
                         Close };
struct CaptionGeometry {
    int bandHeight = kCaptionBandHeight;
    int buttonWidth = kCaptionButtonWidth;
};
CaptionGeometry captionGeometry(int dpi);
// point in client coordinates; clientWidth is the width of the client area.
CaptionPart captionHitTest(int clientWidth, QPoint point, CaptionGeometry geometry);

// The device-pixel offset of a move by logical offsets at a scale, each truncated toward zero.
QPoint moveOffset(double dx, double dy, double scale);

// The largest screen these rules expect (8K). Window positions and snapshot rectangles that come
// from outside are held to a few of them, and a snapshot image to one, so no argument can overflow
// a coordinate or ask for gigabytes.
inline constexpr QSize kLargestScreen{7680, 4320};
inline constexpr int kScreensAround = 4;
// The window's top-left after a move by offset: each axis within kScreensAround largest screens
// of the origin (also the range of X11 coordinates), computed without overflow.
QPoint clampedWindowPosition(QPoint from, QPoint offset);
// value held within kScreensAround largest screens of length screenLength either side of zero.
int clampToScreens(int value, int screenLength);
// A snapshot size no larger than the largest screen either way up; a bigger one is scaled down to
// fit, keeping its shape (each side at least 1). Sizes below 1 are returned as given.
QSize fitSnapshotTarget(QSize target);

} // namespace corvane::host
