// A second floor under Corvane's memory: the bare window of floorquick.cpp with the least a browser's
// chrome in Qt Quick Controls' Material style needs (Corvane's style): a tab strip of one tab, a bar of
// back, forward, reload, an address field and a menu button, and the menu itself, not opened. What this
// costs above floorquick.cpp is what the style and those few controls cost before any of Corvane's own.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QUrl>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

int main(int argc, char *argv[])
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("address"), QUrl::fromUserInput(QString::fromLocal8Bit(argv[1]))}});
    engine.loadData(QByteArrayLiteral(R"(import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtWebEngine
ApplicationWindow {
    id: window
    required property url address
    visible: true; width: 1280; height: 800
    header: Pane {
        padding: 0
        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            TabBar { Layout.fillWidth: true; TabButton { text: view.title; width: 240 } }
            RowLayout {
                Layout.fillWidth: true
                ToolButton { text: "\u2039"; enabled: view.canGoBack; onClicked: view.goBack() }
                ToolButton { text: "\u203a"; enabled: view.canGoForward; onClicked: view.goForward() }
                ToolButton { text: "\u21bb"; onClicked: view.reload() }
                TextField { Layout.fillWidth: true; text: view.url; onAccepted: view.url = text }
                ToolButton {
                    text: "\u22ee"
                    onClicked: menu.open()
                    Menu { id: menu; MenuItem { text: "New tab" } MenuItem { text: "Downloads" } MenuItem { text: "Settings" } }
                }
            }
        }
    }
    WebEngineView { id: view; anchors.fill: parent; url: window.address }
}
)"));
    if (engine.rootObjects().isEmpty())
        return 2;
    return app.exec();
}
