#include "shownscene.h"

#include <QImage>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

// The rounded mask against the toolkit's mask effect it stands in for: a picture cut by a rounded
// rectangle of the same size and radius gives the same pixels inside and outside. Along the edge the
// toolkit's rectangle smooths a polygon of its corner's arc where the mask smooths the arc itself:
// there a pixel may differ by a quarter of its range, and only there.
class RoundedMaskTest : public QObject {
    Q_OBJECT

private slots:
    void matchesTheMaskEffect_data();
    void matchesTheMaskEffect();
};

void RoundedMaskTest::matchesTheMaskEffect_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("radius");
    QTest::addColumn<QString>("ground");
    QTest::newRow("address bar icon") << QSize(17, 17) << 4.0 << u"white"_s;
    QTest::newRow("logo circle, dark") << QSize(68, 68) << 34.0 << u"#202024"_s;
    QTest::newRow("wide") << QSize(120, 60) << 10.0 << u"#f0f0f0"_s;
    QTest::newRow("radius past half the side") << QSize(40, 30) << 50.0 << u"black"_s;
    QTest::newRow("square corners") << QSize(30, 30) << 0.0 << u"white"_s;
}

void RoundedMaskTest::matchesTheMaskEffect()
{
    QFETCH(QSize, size);
    QFETCH(double, radius);
    QFETCH(QString, ground);
    // A picture that differs in every pixel, so a shifted or scaled result shows too.
    const QString picture = u"gradient: Gradient { orientation: Gradient.Horizontal;"
                            " GradientStop { position: 0; color: '#ff2020' } GradientStop { position: 1; color: '#2040ff' } }"_s;
    const QString qml = u"import QtQuick\nimport Qt5Compat.GraphicalEffects\nimport Corvane.Ui\n"
                        "Rectangle {\n"
                        "  width: 400; height: 200; color: '%1'\n"
                        "  Item { objectName: 'reference'; x: 20; y: 20; width: %2; height: %3\n"
                        "    Rectangle { id: picture; anchors.fill: parent; visible: false; %5 }\n"
                        "    Rectangle { id: shape; anchors.fill: parent; radius: %4; visible: false }\n"
                        "    OpacityMask { anchors.fill: parent; source: picture; maskSource: shape } }\n"
                        "  Rectangle { objectName: 'ours'; x: 220; y: 20; width: %2; height: %3; %5\n"
                        "    layer.enabled: true; layer.effect: RoundedMask { radius: %4 } }\n"
                        "}\n"_s.arg(ground)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(picture);
    ShownScene scene;
    const QString failed = scene.show(qml.toUtf8(), QSize(400, 200));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QQuickWindow &window = scene.window;

    const QRgb groundPixel = QColor(ground).rgb();
    const QPoint centre(220 + size.width() / 2, 20 + size.height() / 2);
    QImage shot;
    QTRY_VERIFY((shot = window.grabWindow(), shot.pixel(centre) != groundPixel && shot.pixel(centre - QPoint(200, 0)) != groundPixel));
    // How far a pixel's centre lies outside the rounded rectangle (negative inside).
    const double half = std::min(size.width(), size.height()) / 2.0;
    const double r = std::clamp(radius, 0.0, half);
    const auto outside = [&](int x, int y) {
        const double qx = std::abs(x + 0.5 - size.width() / 2.0) - (size.width() / 2.0 - r);
        const double qy = std::abs(y + 0.5 - size.height() / 2.0) - (size.height() / 2.0 - r);
        return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
    };
    int edgePixels = 0;
    for (int y = -10; y < size.height() + 10; ++y) {
        for (int x = -10; x < size.width() + 10; ++x) {
            const QRgb ours = shot.pixel(220 + x, 20 + y);
            const QRgb theirs = shot.pixel(20 + x, 20 + y);
            const int difference = std::max({qAbs(qRed(ours) - qRed(theirs)), qAbs(qGreen(ours) - qGreen(theirs)),
                                             qAbs(qBlue(ours) - qBlue(theirs))});
            const bool edge = std::abs(outside(x, y)) < 1.0;
            edgePixels += edge;
            QVERIFY2(difference <= (edge ? 64 : 2),
                     qPrintable(u"differs by %1 at %2,%3 (%4 the edge)"_s.arg(difference).arg(x).arg(y).arg(edge ? u"on"_s : u"off"_s)));
        }
    }
    QVERIFY(edgePixels > 0);
    // The corners are cut: the pixel in each corner is the ground when the radius is at least 2.
    if (radius >= 2) {
        QCOMPARE(shot.pixel(220, 20), groundPixel);
        QCOMPARE(shot.pixel(220 + size.width() - 1, 20 + size.height() - 1), groundPixel);
    } else {
        QVERIFY(shot.pixel(220, 20) != groundPixel);
    }
}

QTEST_MAIN(RoundedMaskTest)
#include "roundedmasktest.moc"
