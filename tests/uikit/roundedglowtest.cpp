#include "uikit/roundedglow.h"

#include "shownscene.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>


using namespace corvane::uikit;
using namespace Qt::StringLiterals;

// The glow drawn from its texture against the toolkit's effect shader it stands in for: the same
// box, radii, spread and colour give the same pixels, on a light and on a dark ground.
class RoundedGlowTest : public QObject {
    Q_OBJECT

private slots:
    void matchesTheEffectShader_data();
    void matchesTheEffectShader();
    void collapsesTheFlatRunsOnly();
    void followsSizeAndColour();
};

void RoundedGlowTest::matchesTheEffectShader_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("glow");
    QTest::addColumn<QString>("ground");
    // The bottom bar's shadow: the corner clamped to half the height plus the glow, no room to
    // collapse the rows.
    QTest::newRow("pill shadow") << u"width: 300; height: 54"_s << u"glowRadius: 30; cornerRadius: 57; color: Qt.rgba(0, 0, 0, 0.34)"_s
                                 << u"white"_s;
    QTest::newRow("accent glow, dark") << u"width: 292; height: 46"_s
                                       << u"glowRadius: 32; cornerRadius: 55; color: Qt.rgba(1, 0.18, 0.58, 0.5)"_s
                                       << u"#202024"_s;
    // Room to collapse both ways, an opaque colour and a spread that sharpens the fall-off.
    QTest::newRow("wide and tall, spread") << u"width: 200; height: 150"_s
                                           << u"glowRadius: 12; cornerRadius: 6; spread: 0.4; color: '#2060ff'"_s
                                           << u"#f0f0f0"_s;
    // The corner follows the glow radius until it is set.
    QTest::newRow("corner follows the glow") << u"width: 40; height: 40"_s << u"glowRadius: 16; color: 'white'"_s
                                             << u"black"_s;
    QTest::newRow("no glow, only corners") << u"width: 120; height: 60"_s << u"glowRadius: 0; cornerRadius: 10; color: 'black'"_s
                                           << u"white"_s;
}

void RoundedGlowTest::matchesTheEffectShader()
{
    QFETCH(QString, box);
    QFETCH(QString, glow);
    QFETCH(QString, ground);
    const QString qml = u"import QtQuick\nimport Qt5Compat.GraphicalEffects\nimport Corvane.Ui\n"
                        "Rectangle {\n"
                        "  width: 1500; height: 460; color: '%1'\n"
                        "  RectangularGlow { objectName: 'reference'; x: 150; y: 150; %2; %3 }\n"
                        "  RoundedGlow { objectName: 'glow'; x: 850; y: 150; %2; %3 }\n"
                        "}\n"_s.arg(ground, box, glow);
    ShownScene scene;
    const QString failed = scene.show(qml.toUtf8(), QSize(1500, 460));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QQuickItem *root = scene.root.get();
    QQuickWindow &window = scene.window;

    auto *item = root->findChild<QQuickItem *>(u"glow"_s);
    const QRect area = QRectF(item->position(), item->size()).adjusted(-140, -140, 140, 140).toRect();
    QImage shot;
    const QRgb groundPixel = QColor(ground).rgb();
    // Wait until the glow shows (the ground under its box is no longer plain).
    QTRY_VERIFY((shot = window.grabWindow(), shot.pixel(item->x() + 2, item->y() + 2) != groundPixel
                                                 || shot.pixel(item->x() - 2, item->y() + item->height() / 2) != groundPixel));
    int worst = 0;
    QPoint at;
    int drawn = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb ours = shot.pixel(x, y);
            const QRgb theirs = shot.pixel(x - 700, y);
            const int difference = std::max({qAbs(qRed(ours) - qRed(theirs)), qAbs(qGreen(ours) - qGreen(theirs)),
                                             qAbs(qBlue(ours) - qBlue(theirs))});
            if (difference > worst) {
                worst = difference;
                at = QPoint(x, y);
            }
            drawn += ours != groundPixel;
        }
    }
    QVERIFY2(worst <= 2, qPrintable(u"differs by %1 at %2,%3"_s.arg(worst).arg(at.x() - item->x()).arg(at.y() - item->y())));
    // Something was drawn at all: at least the box itself.
    QVERIFY(drawn >= item->width() * item->height() / 2);
}

// The texture keeps every texel of the fall-off and one for each flat run between the corners.
void RoundedGlowTest::collapsesTheFlatRunsOnly()
{
    QList<RoundedGlow::Span> columns, rows;
    // 300 + 2 * (30 + 57) across, 54 + 174 down; the fall-off runs over 30 + 114.
    const QImage image = RoundedGlow::glowImage(474, 228, 144, 0, QColor(0, 0, 0, 255), &columns, &rows);
    QCOMPARE(image.width(), 2 * 144 + 1);
    QCOMPARE(image.height(), 228);
    QCOMPARE(columns.size(), 3);
    QCOMPARE(columns[1].texelStart, 144);
    QCOMPARE(columns[1].at, 144.0);
    QCOMPARE(columns[1].length, 474.0 - 2 * 144);
    QCOMPARE(columns[2].at, 474.0 - 144);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].length, 228.0);
    // Symmetric, strongest in the middle, nothing at the very edge.
    QCOMPARE(image.pixel(10, 114), image.pixel(image.width() - 11, 114));
    QCOMPARE(image.pixel(10, 100), image.pixel(10, 127));
    QVERIFY(qAlpha(image.pixel(144, 114)) > qAlpha(image.pixel(100, 114)));
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
}

// A new size or colour draws the glow again.
void RoundedGlowTest::followsSizeAndColour()
{
    ShownScene scene;
    const QString failed = scene.show("import QtQuick\nimport Corvane.Ui\n"
                                      "Rectangle { width: 400; height: 200; color: 'white'\n"
                                      "  RoundedGlow { objectName: 'glow'; x: 40; y: 40; width: 100; height: 60; glowRadius: 20;"
                                      " color: 'black' } }\n",
                                      QSize(400, 200));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QQuickItem *root = scene.root.get();
    QQuickWindow &window = scene.window;
    auto *glow = root->findChild<QQuickItem *>(u"glow"_s);
    QImage shot;
    QTRY_VERIFY((shot = window.grabWindow(), qRed(shot.pixel(90, 70)) < 40));
    QCOMPARE(shot.pixel(250, 70), qRgb(255, 255, 255));
    glow->setWidth(250);
    QTRY_VERIFY((shot = window.grabWindow(), qRed(shot.pixel(250, 70)) < 40));
    glow->setProperty("color", QColor(Qt::red));
    QTRY_VERIFY((shot = window.grabWindow(), shot.pixel(250, 70) == qRgb(255, 0, 0)));
}

QTEST_MAIN(RoundedGlowTest)
#include "roundedglowtest.moc"
