#include "shownscene.h"

#include <QImage>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

// The round shadow against the blur it stands for, worked out here by summing the Gaussian over the
// disc: across the disc, its edge and the fall-off beyond, the drawn pixels are the disc blurred by
// a Gaussian of half the blur radius as its deviation, in the shadow's colour over the ground.
class RoundShadowTest : public QObject {
    Q_OBJECT

private slots:
    void isTheBlurredDisc_data();
    void isTheBlurredDisc();
};

namespace {

// The share of a Gaussian of the given deviation, centred at distance r from the middle of a disc of
// radius R, that falls on the disc.
double blurredDisc(double r, double radius, double deviation)
{
    const double step = 0.125;
    double sum = 0;
    for (double y = -radius + step / 2; y < radius; y += step) {
        for (double x = -radius + step / 2; x < radius; x += step) {
            if (x * x + y * y > radius * radius)
                continue;
            const double dx = x - r;
            sum += std::exp(-(dx * dx + y * y) / (2 * deviation * deviation));
        }
    }
    return sum * step * step / (2 * M_PI * deviation * deviation);
}

} // namespace

void RoundShadowTest::isTheBlurredDisc_data()
{
    QTest::addColumn<int>("diameter");
    QTest::addColumn<double>("radius");
    // The account page's avatar (84, blur 21) and the menu's (42, blur 10.5), and a sharp one.
    QTest::newRow("account page avatar") << 84 << 21.0;
    QTest::newRow("menu avatar") << 42 << 10.5;
    QTest::newRow("little blur") << 40 << 1.0;
}

void RoundShadowTest::isTheBlurredDisc()
{
    QFETCH(int, diameter);
    QFETCH(double, radius);
    const QColor colour = QColor::fromRgbF(0.26f, 0.52f, 0.96f, 0.35f);
    ShownScene scene;
    const QString failed = scene.show(u"import QtQuick\nimport Corvane.Ui\n"
                                      "Rectangle { width: 300; height: 300; color: 'white'\n"
                                      "  RoundShadow { x: 100; y: 100; width: %1; height: %1; radius: %2;"
                                      " color: Qt.rgba(0.26, 0.52, 0.96, 0.35) } }\n"_s.arg(diameter)
                                          .arg(radius)
                                          .toUtf8(),
                                      QSize(300, 300));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QPoint middle(100 + diameter / 2, 100 + diameter / 2);
    QImage shot;
    QTRY_VERIFY((shot = scene.window.grabWindow(), shot.pixel(middle) != qRgb(255, 255, 255)));
    const double deviation = radius / 2;
    const double R = diameter / 2.0;
    // Along a row through the middle and along a diagonal, out to where nothing is left.
    for (int step = 0; step <= int(R + 3 * deviation + 4); ++step) {
        for (const QPoint direction : {QPoint(1, 0), QPoint(1, 1)}) {
            const QPoint at = middle + direction * step;
            const QPointF centre = QPointF(at) + QPointF(0.5, 0.5) - QPointF(100 + R, 100 + R);
            const double alpha = colour.alphaF() * blurredDisc(std::hypot(centre.x(), centre.y()), R, deviation);
            const int expected = qRound(255 * (1 - alpha) + 255 * colour.redF() * alpha);
            const int drawn = qRed(shot.pixel(at));
            QVERIFY2(qAbs(drawn - expected) <= 3,
                     qPrintable(u"%1 px out (%2, %3): drawn %4, the blurred disc %5"_s.arg(step).arg(direction.x()).arg(direction.y()).arg(drawn).arg(expected)));
        }
    }
    // Beyond the blur's reach the ground is untouched.
    QCOMPARE(shot.pixel(middle + QPoint(int(R + 3 * deviation + 6), 0)), qRgb(255, 255, 255));
}

QTEST_MAIN(RoundShadowTest)
#include "roundshadowtest.moc"
