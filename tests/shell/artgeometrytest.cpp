/*
 * Calls the drawing code directly with fixed animation values, then compares the returned numbers
 * or reads single pixels back from a transparent in-memory image. logoFrame builds the input of
 * the logo tests, blank makes the canvas and alphaAt reads a probe point. The points and expected
 * numbers follow from the shapes' proportions, so a change to those proportions needs matching
 * changes here. Qt Test calls a function ending in _data first and then runs the test of the same
 * name once for each row it added.
 */
#include "shell/onboardingart.h"
#include "shell/onboardingartitems.h"
#include "uikit/osselwave.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

using namespace corvane::shell;
using namespace corvane::uikit;

namespace {

// One phase value goes into both phaseA and phaseB, so a single argument moves both blobs. The
// defaults describe a frame at the start of its motion.
OsselWaveFrame logoFrame(bool animate, bool glow, double phase = 0, double halo = 0)
{
    OsselWaveFrame frame;
    frame.animate = animate;
    frame.glow = glow;
    frame.phaseA = phase;
    frame.phaseB = phase;
    frame.halo = halo;
    frame.accent = 0xFF3D6BFF;
    frame.accentLight = 0xFF7095FF;
    frame.onAccent = 0xFFFFFFFF;
    return frame;
}

// The fill is needed because a new QImage has uninitialised pixels, and the checks for clear
// points would otherwise read leftover memory.
QImage blank(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// toPoint rounds to the nearest pixel, so (95.5, 50) reads pixel (96, 50). The rounded point must
// lie inside the image.
int alphaAt(const QImage &image, QPointF point) { return qAlpha(image.pixel(point.toPoint())); }

} // namespace

// The logo's geometry and the illustrations' motion, paths and painters, without a window.
class ArtGeometryTest : public QObject {
    Q_OBJECT
private slots:
    void stillLogoRestsAtPhaseZero();
    void haloPaintedOnlyWithGlow_data();
    void haloPaintedOnlyWithGlow();
    void smileDrawsByLength();
    void smilePainting();
    void shieldIsSymmetric();
    void knobsBarsAndTiles();
    void glyphsInkTheirShapes_data();
    void glyphsInkTheirShapes();
};

void ArtGeometryTest::stillLogoRestsAtPhaseZero()
{
    const OsselWaveGeometry rest = osselWaveGeometry(QSizeF(36, 36), logoFrame(true, false));
    // The stopped frame gets the same phase and halo as the moving one; with animate off they must
    // have no effect.
    const OsselWaveGeometry stopped = osselWaveGeometry(QSizeF(36, 36), logoFrame(false, false, 2.4, 0.6));
    const OsselWaveGeometry moving = osselWaveGeometry(QSizeF(36, 36), logoFrame(true, false, 2.4, 0.6));
    for (const auto &[a, b] : {std::pair{rest.blobA, stopped.blobA}, {rest.blobB, stopped.blobB}, {rest.highlight, stopped.highlight}}) {
        QCOMPARE(a.centre, b.centre);
        QCOMPARE(a.radius, b.radius);
    }
    // Without these two checks, a geometry that ignored the phases altogether would pass the loop
    // above.
    QVERIFY(moving.blobA.centre != rest.blobA.centre);
    QVERIFY(moving.blobB.radius != rest.blobB.radius);
    // With glow off there is no halo, even though this frame is animated.
    QVERIFY(!rest.halo);
}

void ArtGeometryTest::haloPaintedOnlyWithGlow_data()
{
    QTest::addColumn<bool>("animate");
    QTest::addColumn<bool>("glow");
    QTest::addColumn<bool>("haloShown");
    QTest::addRow("glow, animated") << true << true << true;
    QTest::addRow("no glow, animated") << true << false << false;
    QTest::addRow("no glow, still") << false << false << false;
}

void ArtGeometryTest::haloPaintedOnlyWithGlow()
{
    QFETCH(bool, animate);
    QFETCH(bool, glow);
    QFETCH(bool, haloShown);
    QImage image = blank(QSize(100, 100));
    {
        // The inner block destroys the painter, so painting has ended before the pixels are read.
        QPainter painter(&image);
        paintOsselWave(painter, QSizeF(100, 100), logoFrame(animate, glow, 1.0, 1.0));
    }
    // r = 42: a point at 1.08 r lies outside the sphere but inside the animated halo.
    QCOMPARE(alphaAt(image, QPointF(50 + 45.5, 50)) > 0, haloShown);
    QVERIFY(alphaAt(image, QPointF(50, 50)) > 200);
    // This corner pixel lies about 69 px from the centre, or 1.65 r, which is beyond the halo as
    // well.
    QCOMPARE(alphaAt(image, QPointF(1, 1)), 0);
}

void ArtGeometryTest::smileDrawsByLength()
{
    // Both ends sit at half height, at x = 28.8 and x = 131.2.
    const QPolygonF mouth = art::smileMouth(QSizeF(160, 120));
    QCOMPARE(mouth.first(), QPointF(0.18 * 160, 60));
    QCOMPARE(mouth.last(), QPointF(0.82 * 160, 60));
    const double total = art::polylineLength(mouth);
    // The cut goes by length along the line, not by number of points: at 0.4 the part has to
    // measure 0.4 of the total. The small tolerance absorbs the rounding of the summed segments.
    for (const double fraction : {0.1, 0.4, 0.75}) {
        const QPolygonF part = art::leadingPart(mouth, fraction);
        QVERIFY(std::abs(art::polylineLength(part) - fraction * total) < 1e-6);
    }
    QVERIFY(art::leadingPart(mouth, 0).isEmpty());
    QCOMPARE(art::leadingPart(mouth, 1).last(), mouth.last());
}

void ArtGeometryTest::smilePainting()
{
    const QSize size(160, 120);
    const QPointF leftEye(0.36 * 160, 0.22 * 120);
    const QPointF mouthStart(0.18 * 160, 60);
    const QPointF mouthEnd(0.82 * 160, 60);
    // Each call paints on a canvas of its own, so nothing drawn at one progress value shows up at
    // the next.
    const auto paint = [&](double p) {
        QImage image = blank(size);
        QPainter painter(&image);
        art::paintSmile(painter, QSizeF(size), p, 0xFFFF2D95);
        return image;
    };
    const QImage none = paint(0);
    QCOMPARE(none, blank(size));

    // The mouth grows from its left end and the eyes come later: at 0.4 the start is opaque while
    // the right end and the left eye are still clear.
    const QImage partial = paint(0.4);
    QCOMPARE(alphaAt(partial, mouthStart), 255);
    QCOMPARE(alphaAt(partial, mouthEnd), 0);
    QCOMPARE(alphaAt(partial, leftEye), 0);

    const QImage full = paint(1);
    QCOMPARE(alphaAt(full, mouthEnd), 255);
    QCOMPARE(alphaAt(full, leftEye), 255);
    // At full opacity premultiplied storage loses nothing, so the colour can be compared exactly.
    QCOMPARE(full.pixelColor(leftEye.toPoint()), QColor::fromRgba(0xFFFF2D95));
}

void ArtGeometryTest::shieldIsSymmetric()
{
    const QSizeF size(84, 92);
    const QPainterPath shield = art::shieldPath(size);
    QCOMPARE(shield.boundingRect().left(), 0.07 * 84);
    QCOMPARE(shield.boundingRect().right(), 0.93 * 84);
    // Each sample left of the centre line x = 42 is compared with its mirror image, for instance x
    // = 4 with x = 80. The mirrored point is 84 - x because the shield is 84 wide.
    for (double y = 1; y < 92; y += 3) {
        for (double x = 1; x < 42; x += 3)
            QCOMPARE(shield.contains(QPointF(x, y)), shield.contains(QPointF(84 - x, y)));
    }
    QVERIFY(shield.contains(QPointF(42, 46)));
    QVERIFY(!shield.contains(QPointF(3, 88)));
}

void ArtGeometryTest::knobsBarsAndTiles()
{
    using namespace OnboardingArtMotion;
    QCOMPARE(toggleKnobFraction(0), 0.85);
    QCOMPARE(toggleKnobFraction(0.25), 1.0);
    QCOMPARE(toggleKnobFraction(0.75), 0.85); // the knob rests on the right while the sine is negative
    QCOMPARE(equaliserBarHeight(0.25, 0), 32.0);
    QCOMPARE(equaliserBarHeight(0.75, 0), 10.0);
    QCOMPARE(tileBob(0, 0), 0.0);
    // The first 1.6 scales the sine and the second is its angle for index 1 at time 0, which gives
    // about 1.599. Index 0 starts at angle 0, so the tiles bob out of step.
    QVERIFY(std::abs(tileBob(0, 1) - 1.6 * std::sin(1.6)) < 1e-12);
    // Each colour channel is halved and alpha stays full: 0x64 (100) becomes 0x32 (50), 0x96 (150)
    // becomes 0x4B (75), and 0xC8 (200) becomes 0x64 (100).
    QCOMPARE(art::blendTowardsBlack(0xFF6496C8, 0.5), QRgb(0xFF324B64));
}

// Each glyph inks its own shape on the 24-unit grid, in its colour, and leaves the rest clear:
// points well inside a filled part or on a line's middle, and points well away from every part.
void ArtGeometryTest::glyphsInkTheirShapes_data()
{
    using G = ArtGlyph::Glyph;
    QTest::addColumn<int>("glyph");
    QTest::addColumn<QList<QPointF>>("inked");
    QTest::addColumn<QList<QPointF>>("clear");
    QTest::addRow("lock") << int(G::Lock) << QList<QPointF>{{12, 15.5}, {6, 20}, {8.2, 9}, {12, 3.4}}
                          << QList<QPointF>{{12, 7}, {2, 2}, {21, 15}};
    QTest::addRow("globe") << int(G::Globe) << QList<QPointF>{{3, 12}, {12, 3}, {12, 16.5}}
                           << QList<QPointF>{{10, 10}, {22.5, 22.5}};
    QTest::addRow("check") << int(G::Check) << QList<QPointF>{{10, 17.5}, {14.5, 12.25}, {5, 12.5}}
                           << QList<QPointF>{{12, 12}, {19, 17}, {3, 3}};
    // The two clear points lie on one diagonal through the centre, so a slash drawn in the wrong
    // direction would ink them and fail.
    QTest::addRow("block") << int(G::Block) << QList<QPointF>{{12, 12}, {3.5, 12}, {12, 20.5}}
                           << QList<QPointF>{{16, 8}, {8, 16}};
    QTest::addRow("extension") << int(G::Extension) << QList<QPointF>{{10, 14}, {10.5, 5}, {19.5, 14}}
                               << QList<QPointF>{{3, 3}, {20, 20}, {14, 5}};
    QTest::addRow("play") << int(G::Play) << QList<QPointF>{{11, 12}, {16, 12}} << QList<QPointF>{{6, 12}, {18, 6}};
    QTest::addRow("picture in picture") << int(G::PictureInPicture) << QList<QPointF>{{2.5, 12}, {15, 14}, {12, 5}}
                                        << QList<QPointF>{{7, 10}, {12, 22}};
    QTest::addRow("subtitles") << int(G::Subtitles) << QList<QPointF>{{8, 12.5}, {15, 12.5}, {10, 16}, {2.5, 12}}
                               << QList<QPointF>{{12, 8}, {4.5, 9}};
    QTest::addRow("music note") << int(G::MusicNote) << QList<QPointF>{{8, 17}, {12.6, 10}, {17, 7}}
                                << QList<QPointF>{{17, 14}, {6, 6}};
}

void ArtGeometryTest::glyphsInkTheirShapes()
{
    QFETCH(int, glyph);
    QFETCH(QList<QPointF>, inked);
    QFETCH(QList<QPointF>, clear);
    const QColor colour = QColor::fromRgba(0xFF3D6BFF);
    ArtGlyph item;
    item.setSize(QSizeF(96, 96)); // four pixels to a grid unit
    item.setGlyph(ArtGlyph::Glyph(glyph));
    item.setColor(colour);
    QImage image = blank(QSize(96, 96));
    {
        QPainter painter(&image);
        // paint is called by hand on an item that has a size but no scene, which is why no window
        // is needed.
        item.paint(&painter);
    }
    for (const QPointF &point : inked) {
        const QPoint at = (point * 4).toPoint();
        // The match is exact, so a partly covered edge pixel fails. A new point must keep its
        // whole pixel inside the shape; (8.2, 9), for example, reads pixel (33, 36). The message
        // gives grid units, not pixels.
        QVERIFY2(image.pixelColor(at) == colour, qPrintable(QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y())));
    }
    for (const QPointF &point : clear)
        QVERIFY2(alphaAt(image, point * 4) == 0, qPrintable(QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y())));
}

// The test class is declared in a .cpp file, so the code moc generates for it has to be included
// here, after the class.
QTEST_MAIN(ArtGeometryTest)
#include "artgeometrytest.moc"
