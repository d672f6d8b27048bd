// The floor under Corvane's start-up and memory: a Qt Quick window of 1280 x 800 that holds one web
// view of this machine's Qt 6 web engine and opens the address it is given, and nothing else. The
// start-up bench runs it beside Corvane to show what the toolkit and the engine cost before any
// screen of Corvane's own.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

int main(int argc, char *argv[])
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("address"), QUrl::fromUserInput(QString::fromLocal8Bit(argv[1]))}});
    engine.loadData(QByteArrayLiteral("import QtQuick\nimport QtQuick.Window\nimport QtWebEngine\n"
                                      "Window { id: window; required property url address; visible: true; width: 1280; height: 800\n"
                                      "  WebEngineView { anchors.fill: parent; url: window.address } }\n"));
    if (engine.rootObjects().isEmpty())
        return 2;
    return app.exec();
}
