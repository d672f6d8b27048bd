pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n

// The plain page the assistant opens for a screen that is not built yet: the assistant's reply and
// a way back.
Page {
    id: page
    objectName: "osselStandInPage"

    property string message: ""
    signal closeRequested()

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "standInBack"
                text: "\u2190"
                onClicked: page.closeRequested()
            }
            Label {
                Layout.fillWidth: true
                text: Catalog.text("settings", "ossel_title")
                elide: Text.ElideRight
            }
        }
    }

    Label {
        objectName: "standInMessage"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: page.message
    }
}
