/*
 * Checks window arithmetic that works on plain rectangles, points and DPI values: placing and
 * sizing a window, hit testing its borders and caption, scaling a move and choosing a dark or
 * light frame. Qt Test runs a slot once for every row its _data partner adds, and the slot fetches
 * that row's columns by name. Many expected values fix how fractions are treated: they are cut
 * towards zero, which an uneven scale such as 110 DPI brings out while 96 and 144 give whole
 * numbers.
 */
#include "host/framelesswindow.h"
#include "host/windowgeometry.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace corvane::host;

// addColumn() and QFETCH carry these enums through Qt's meta-type system. The macro has to stand
// at global scope with the full name, before the first use as a column type.
Q_DECLARE_METATYPE(corvane::host::HitCode)
Q_DECLARE_METATYPE(corvane::host::CaptionPart)

class WindowGeometryTest : public QObject {
    Q_OBJECT
private slots:
    void initialWindow_data();
    void initialWindow();
    void keptWindowFits_data();
    void keptWindowFits();
    void minimumSize_data();
    void minimumSize();
    void resizeBorders_data();
    void resizeBorders();
    void caption_data();
    void caption();
    void captionHits_data();
    void captionHits();
    void moveOffsets();
    void truncation();
    void darkFrame();
};

void WindowGeometryTest::initialWindow_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QRect>("expected");
    QTest::addRow("96") << 96 << QRect(10, 10, 1280, 720);
    QTest::addRow("144") << 144 << QRect(15, 15, 1920, 1080);
    // 1280 * 110 / 96 is 1466.67 and 10 * 110 / 96 is 11.46; both are cut, not rounded, and the
    // position is scaled as well as the size.
    QTest::addRow("110") << 110 << QRect(11, 11, 1466, 825);
}

void WindowGeometryTest::initialWindow()
{
    QFETCH(int, dpi);
    QFETCH(QRect, expected);
    QCOMPARE(initialWindowRect(QPoint(10, 10), QSize(1280, 720), dpi), expected);
}

// A rectangle kept from an earlier run, on a screen that may have changed since (or a preferences
// file edited by hand), is fitted to the work area it is shown on.
void WindowGeometryTest::keptWindowFits_data()
{
    QTest::addColumn<QRect>("kept");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("expected");
    const QRect area(0, 0, 1920, 1080);
    QTest::newRow("inside") << QRect(150, 120, 900, 640) << area << QRect(150, 120, 900, 640);
    // The size is kept and only the position moves, just far enough: 1920 - 900 = 1020 and 1080 -
    // 640 = 440 put the window against the right and bottom edges.
    QTest::newRow("off to the right and below") << QRect(5000, 3000, 900, 640) << area << QRect(1020, 440, 900, 640);
    QTest::newRow("off to the left and above") << QRect(-4000, -300, 900, 640) << area << QRect(0, 0, 900, 640);
    QTest::newRow("larger than the area") << QRect(-10, -10, 4000, 3000) << area << area;
    QTest::newRow("below the minimum") << QRect(10, 10, 100, 50) << area << QRect(10, 10, 760, 520);
    // The minimum of 760 x 520 wins over the area, so the window may stick out. It then starts at
    // the area's top left corner, which keeps the caption reachable.
    QTest::newRow("area below the minimum") << QRect(40, 40, 900, 640) << QRect(0, 0, 640, 480) << QRect(0, 0, 760, 520);
    QTest::newRow("second screen") << QRect(2000, 100, 800, 600) << QRect(1920, 0, 1280, 1024) << QRect(2000, 100, 800, 600);
}

void WindowGeometryTest::keptWindowFits()
{
    QFETCH(QRect, kept);
    QFETCH(QRect, area);
    QFETCH(QRect, expected);
    QCOMPARE(fittedWindowRect(kept, area), expected);
}

void WindowGeometryTest::minimumSize_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("expected");
    QTest::addRow("96") << 96 << QSize(760, 520);
    QTest::addRow("120") << 120 << QSize(950, 650);
    // 760 * 110 / 96 is 870.83 and 520 * 110 / 96 is 595.83, so rounding to nearest would give 871
    // x 596 and fail.
    QTest::addRow("110") << 110 << QSize(870, 595);
}

void WindowGeometryTest::minimumSize()
{
    QFETCH(int, dpi);
    QFETCH(QSize, expected);
    QCOMPARE(minimumTrackingSize(dpi), expected);
}

void WindowGeometryTest::resizeBorders_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<HitCode>("expected");
    // Window 100,100 .. 900,700 with 8-pixel strips.
    QTest::addRow("top-left corner") << QPoint(102, 103) << HitCode::TopLeft;
    // The last pixel inside is 899, since the right edge at 900 is exclusive. A corner wins over
    // the two sides that meet in it.
    QTest::addRow("top-right corner") << QPoint(899, 100) << HitCode::TopRight;
    QTest::addRow("bottom-left corner") << QPoint(100, 699) << HitCode::BottomLeft;
    QTest::addRow("bottom-right corner") << QPoint(895, 695) << HitCode::BottomRight;
    QTest::addRow("left") << QPoint(107, 400) << HitCode::Left;
    QTest::addRow("left strip ends at left + bx") << QPoint(108, 400) << HitCode::Client;
    QTest::addRow("right") << QPoint(892, 400) << HitCode::Right;
    QTest::addRow("top") << QPoint(500, 100) << HitCode::Top;
    QTest::addRow("bottom") << QPoint(500, 692) << HitCode::Bottom;
    QTest::addRow("middle") << QPoint(500, 400) << HitCode::Client;
    QTest::addRow("past the right edge") << QPoint(900, 400) << HitCode::Client;
}

void WindowGeometryTest::resizeBorders()
{
    QFETCH(QPoint, point);
    QFETCH(HitCode, expected);
    QCOMPARE(resizeHitTest(QRect(100, 100, 800, 600), point, 8, 8), expected);
    // The number itself is pinned, so reordering the enum fails here even when the names still
    // match.
    QCOMPARE(int(HitCode::TopLeft), 13);
    QCOMPARE(edgesForHitCode(HitCode::TopRight), Qt::TopEdge | Qt::RightEdge);
    QCOMPARE(edgesForHitCode(HitCode::Client), Qt::Edges());
}

void WindowGeometryTest::caption_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("button");
    QTest::addRow("96") << 96 << 44 << 48;
    QTest::addRow("120") << 120 << 55 << 60;
    QTest::addRow("144") << 144 << 66 << 72;
    QTest::addRow("110") << 110 << 50 << 55;
    // A DPI of 0 must not shrink the caption to nothing; it gives the same sizes as 96.
    QTest::addRow("unknown DPI counts as 96") << 0 << 44 << 48;
}

void WindowGeometryTest::caption()
{
    QFETCH(int, dpi);
    QFETCH(int, band);
    QFETCH(int, button);
    const CaptionGeometry g = captionGeometry(dpi);
    QCOMPARE(g.bandHeight, band);
    QCOMPARE(g.buttonWidth, button);
}

void WindowGeometryTest::captionHits_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<CaptionPart>("expected");
    // A view 1600 pixels wide at 120 DPI.
    QTest::addRow("close") << QPoint(1550, 10) << CaptionPart::Close;
    // At 120 DPI a button is 60 wide, counted from the right: close covers 1540 to 1599, maximise
    // 1480 to 1539 and minimise 1420 to 1479. The band is 55 high, so y = 54 is its last row.
    QTest::addRow("maximise") << QPoint(1500, 10) << CaptionPart::Maximize;
    QTest::addRow("minimise") << QPoint(1430, 10) << CaptionPart::Minimize;
    QTest::addRow("band") << QPoint(1400, 10) << CaptionPart::Band;
    QTest::addRow("below the band") << QPoint(1550, 55) << CaptionPart::None;
    QTest::addRow("outside the client") << QPoint(1600, 10) << CaptionPart::None;
}

void WindowGeometryTest::captionHits()
{
    QFETCH(QPoint, point);
    QFETCH(CaptionPart, expected);
    QCOMPARE(captionHitTest(1600, point, captionGeometry(120)), expected);
}

void WindowGeometryTest::moveOffsets()
{
    // -5 * 1.5 is -7.5 and becomes -7; rounding down would give -8 and make moves up and left
    // longer than moves down and right.
    QCOMPARE(moveOffset(10, -5, 1.5), QPoint(15, -7));
    QCOMPARE(moveOffset(0.9, -0.9, 1.0), QPoint(0, 0));
}

void WindowGeometryTest::truncation()
{
    QCOMPARE(truncateToInt(-7.5), -7);
    // Casting NaN or an out-of-range double to int is undefined in C++, so these inputs need fixed
    // results: 0 for NaN, the nearest int limit for the others.
    QCOMPARE(truncateToInt(std::nan("")), 0);
    QCOMPARE(truncateToInt(1e300), std::numeric_limits<int>::max());
    QCOMPARE(truncateToInt(-std::numeric_limits<double>::infinity()), std::numeric_limits<int>::min());
}

void WindowGeometryTest::darkFrame()
{
    QCOMPARE(darkFrameForLightThemeValue(0u), std::optional<bool>(true));
    QCOMPARE(darkFrameForLightThemeValue(1u), std::optional<bool>(false));
    // Only 0 means dark; any other number counts as light, and a missing value stays empty instead
    // of being taken for either.
    QCOMPARE(darkFrameForLightThemeValue(7u), std::optional<bool>(false));
    QCOMPARE(darkFrameForLightThemeValue(std::nullopt), std::optional<bool>());
}

// A core application is enough, as no window is created. The moc file has to be included below
// because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(WindowGeometryTest)
#include "windowgeometrytest.moc"
