// The floor under the peer's start-up and memory: a Qt Widgets window of 1280 x 800 that is one web
// view of this machine's Qt 6 web engine, opening the address it is given. The peer is a widgets
// browser on the Qt 5 engine; beside it this shows what the newer engine costs the same kind of window.
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QWebEngineView view;
    view.resize(1280, 800);
    view.load(QUrl::fromUserInput(QString::fromLocal8Bit(argv[1])));
    view.show();
    return app.exec();
}
