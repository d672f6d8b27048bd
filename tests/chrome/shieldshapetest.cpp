/*
 * Draws the ShieldShape item beside a reference Shape that fills the same outline in a four-sample
 * layer, in one 200 by 100 window, and compares the two from grabbed images. The test runs once
 * for each size in the data table, which sets both the items' side and the outline's points.
 * Covered area, the middle colour and two corner pixels are read from one shot, then the fill is
 * changed and the window grabbed again.
 */
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>


using namespace Qt::StringLiterals;

// The address bar's shield, painted into its own texture, against the same outline filled by a
// shape in a multisampled layer: the same area covered, the fill inside, the ground outside, and
// a new colour painted again.
class ShieldShapeTest : public QObject {
    Q_OBJECT

private slots:
    void coversWhatTheOutlineCovers_data();
    void coversWhatTheOutlineCovers();
};

void ShieldShapeTest::coversWhatTheOutlineCovers_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("address bar") << 17;
    QTest::newRow("large") << 64;
}

void ShieldShapeTest::coversWhatTheOutlineCovers()
{
    QFETCH(int, size);
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    QQmlComponent component(&engine);
    const QString qml = u"import QtQuick\nimport QtQuick.Shapes\nimport Corvane.Chrome\n"
                        "Rectangle {\n"
                        "  width: 200; height: 100; color: 'white'\n"
                        "  ShieldShape { objectName: 'shield'; x: 10; y: 10; width: %1; height: %1; fillColor: '#34C759' }\n"
                        "  Shape { x: 110; y: 10; width: %1; height: %1; layer.enabled: true; layer.samples: 4\n"
                        "    ShapePath { fillColor: '#34C759'; strokeWidth: -1; startX: 0.5 * %1; startY: 0\n"
                        "      PathLine { x: 0.05 * %1; y: 0.18 * %1 }\n"
                        "      PathLine { x: 0.05 * %1; y: 0.55 * %1 }\n"
                        "      PathQuad { controlX: 0.05 * %1; controlY: %1; x: 0.5 * %1; y: %1 }\n"
                        "      PathQuad { controlX: 0.95 * %1; controlY: %1; x: 0.95 * %1; y: 0.55 * %1 }\n"
                        "      PathLine { x: 0.95 * %1; y: 0.18 * %1 }\n"
                        "      PathLine { x: 0.5 * %1; y: 0 } } }\n"
                        "}\n"_s.arg(size);
    component.setData(qml.toUtf8(), QUrl(u"qrc:/shieldshapetest.qml"_s));
    // The unique_ptr owns the root; setParentItem below makes the window's content item only its
    // visual parent.
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    QVERIFY2(root, qPrintable(component.errorString()));
    QQuickWindow window;
    root->setParentItem(window.contentItem());
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // How much of each box is covered, from how far each pixel's red channel moved from white.
    const auto coverage = [](const QImage &shot, int left) {
        // Each pixel counts as a share of full coverage: white adds 0, the pure fill (red 0x34)
        // adds 203 / 203 = 1, and an edge pixel something between. The 64 by 64 box fits the large
        // row, and at size 17 the white around the shield adds nothing.
        double covered = 0;
        for (int y = 10; y < 10 + 64; ++y)
            for (int x = left; x < left + 64; ++x)
                covered += (255 - qRed(shot.pixel(x, y))) / double(255 - 0x34);
        return covered;
    };
    QImage shot;
    QTRY_VERIFY((shot = window.grabWindow(), coverage(shot, 10) > 0 && coverage(shot, 110) > 0));
    const double ours = coverage(shot, 10);
    const double reference = coverage(shot, 110);
    // The two may differ by 3 per cent of the reference, but by at least 2 pixels, which is the
    // limit for references below about 67 pixels.
    QVERIFY2(qAbs(ours - reference) <= std::max(2.0, reference * 0.03),
             qPrintable(u"%1 against %2"_s.arg(ours).arg(reference)));
    const QColor inside = shot.pixelColor(10 + size / 2, 10 + size / 2);
    QVERIFY2(qAbs(inside.red() - 0x34) <= 2 && qAbs(inside.green() - 0xC7) <= 2, qPrintable(inside.name()));
    // The outline touches the top and bottom edges only at half its width, so the box's corner
    // pixels must stay pure white.
    QCOMPARE(shot.pixel(10, 10), qRgb(255, 255, 255));
    QCOMPARE(shot.pixel(10 + size - 1, 10 + size - 1), qRgb(255, 255, 255));

    root->findChild<QQuickItem *>(u"shield"_s)->setProperty("fillColor", QColor(Qt::black));
    QTRY_VERIFY((shot = window.grabWindow(), shot.pixel(10 + size / 2, 10 + size / 2) == qRgb(0, 0, 0)));
}

QTEST_MAIN(ShieldShapeTest)
#include "shieldshapetest.moc"
