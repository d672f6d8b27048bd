#include "shell/windowmanager.h"
#include "support/awaittask.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace corvane::shell;
using corvane::testsupport::awaitTask;

// The first window a user sees fits the screen it opens on, its caption band on that screen.
class WindowManagerTest : public QObject {
    Q_OBJECT
private slots:
    void firstSizeFitsTheScreen_data();
    void firstSizeFitsTheScreen();
};

void WindowManagerTest::firstSizeFitsTheScreen_data()
{
    QTest::addColumn<QSize>("more");
    // Asked for the screen's room and more: wider, taller, both.
    QTest::newRow("wider") << QSize(300, 0);
    QTest::newRow("taller") << QSize(0, 200);
    QTest::newRow("both") << QSize(256, 100);
    QTest::newRow("the screen's own room") << QSize(0, 0);
}

void WindowManagerTest::firstSizeFitsTheScreen()
{
    QFETCH(QSize, more);
    QWindow window;
    QWindowManager manager;
    manager.setWindow(&window);
    QVERIFY(window.screen());
    const QRect area = window.screen()->availableGeometry();
    QVERIFY(awaitTask(manager.setSize(area.size() + more)));
    QVERIFY(awaitTask(manager.center()));
    QCOMPARE(window.size(), area.size());
    QCOMPARE(window.position(), area.topLeft());
    // A smaller size keeps its own and is centred.
    QVERIFY(awaitTask(manager.setSize(area.size() - QSize(200, 100))));
    QVERIFY(awaitTask(manager.center()));
    QCOMPARE(window.size(), area.size() - QSize(200, 100));
    QCOMPARE(window.position(), area.topLeft() + QPoint(100, 50));
}

QTEST_MAIN(WindowManagerTest)
#include "windowmanagertest.moc"
