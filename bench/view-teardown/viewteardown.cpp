// Web views torn down while their pages draw: each round opens views on a page that repaints every
// frame, lets them draw, and deletes them, as closing tabs does. It prints how many views went and
// how long the rounds took.
//
// With Qt 6.4's web engine a view's item leaves the engine's frame notices only in the destructor of
// the base class that receives them, after that base's table of virtual functions is already in
// place. A frame the engine finishes at that moment is announced to an object with no such function
// left, and the process aborts with "pure virtual method called". The window is a few instructions
// wide, so free runs rarely hit it; viewteardown.gdb holds the main thread inside that window and
// the next frame of the engine aborts the process. Run both again after a change of the engine.
//
//   view-teardown [rounds] [views per round] [hide]
//
// "hide" hides every view on the turn before it is deleted.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstdio>
#include <functional>

int main(int argc, char *argv[])
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 100;
    const int perRound = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 1;
    const bool hide = argc > 3 && QByteArray(argv[3]) == "hide";
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(800, 600);
    window.show();
    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick
import QtWebEngine
WebEngineView {
    Component.onCompleted: loadHtml("<html><body style='margin:0'><div id=d style='width:100%;height:100vh'></div>"
        + "<script>let i = 0; function f() { d.style.background = 'hsl(' + (i++ % 360) + ',80%,50%)';"
        + " requestAnimationFrame(f) } f()</script></body></html>")
})",
                      QUrl(QStringLiteral("qrc:/bench/TornDownView.qml")));
    QList<QQuickItem *> views;
    int round = 0;
    int deleted = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    std::function<void()> next;
    const auto drop = [&] {
        for (QQuickItem *view : std::as_const(views))
            delete view;
        deleted += int(views.size());
        views.clear();
        QTimer::singleShot(0, next);
    };
    next = [&] {
        if (round++ >= rounds) {
            std::printf("views torn down while drawing: %d in %d rounds, %.1f s\n", deleted, rounds,
                        double(elapsed.elapsed()) / 1000);
            app.quit();
            return;
        }
        for (int k = 0; k < perRound; ++k) {
            auto *view = qobject_cast<QQuickItem *>(component.create());
            if (!view) {
                std::printf("%s\n", qPrintable(component.errorString()));
                app.exit(1);
                return;
            }
            view->setParentItem(window.contentItem());
            view->setSize(QSizeF(200, 150));
            view->setPosition(QPointF((k % 4) * 200, (k / 4 % 4) * 150));
            views << view;
        }
        // Deleted after the page has drawn for a while, at a point of its frame that moves on each round.
        QTimer::singleShot(150 + (round * 7) % 50, [&] {
            if (!hide)
                return drop();
            for (QQuickItem *view : std::as_const(views))
                view->setVisible(false);
            QTimer::singleShot(0, drop);
        });
    };
    QTimer::singleShot(0, next);
    return app.exec();
}
