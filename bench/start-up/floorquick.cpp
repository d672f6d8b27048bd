// The floor under Corvane's start-up and memory: a Qt Quick window of 1280 x 800 that holds one web
// view of this machine's Qt 6 web engine and opens the address it is given, and nothing else. The
// start-up bench runs it beside Corvane to show what the toolkit and the engine cost before any
// screen of Corvane's own.
// Built a second time with CORVANE_FLOOR_CHROME, it is that window with the least a browser's chrome in
// Qt Quick Controls' Material style needs (Corvane's style): a tab strip of one tab, a bar of back,
// forward, reload, an address field and a menu button, and the menu itself, not opened. What that costs
// above the bare window is what the style and those few controls cost before any of Corvane's own.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#ifdef CORVANE_FLOOR_CHROME
#include <QQuickStyle>
#endif

int main(int argc, char *argv[])
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
#ifdef CORVANE_FLOOR_CHROME
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const QByteArray window = QByteArrayLiteral(R"(import QtQuick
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
)");
#else
    const QByteArray window = QByteArrayLiteral("import QtQuick\nimport QtQuick.Window\nimport QtWebEngine\n"
                                                "Window { id: window; required property url address; visible: true; width: 1280; height: 800\n"
                                                "  WebEngineView { anchors.fill: parent; url: window.address } }\n");
#endif
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("address"), QUrl::fromUserInput(QString::fromLocal8Bit(argv[1]))}});
    engine.loadData(window);
    if (engine.rootObjects().isEmpty())
        return 2;
    return app.exec();
}
