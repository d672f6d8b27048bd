pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Platform
import Corvane.Ui

// The host of every message bar: one at a time, each gone after at most 5 s (MessageBars).
Item {
    id: messenger

    default property alias content: holder.data
    property bool dark: false

    Component.onCompleted: MessageBars.maxDuration = 5000

    Item {
        id: holder
        anchors.fill: parent
    }

    Rectangle {
        id: bar
        objectName: "messageBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: MessageBars.shown ? 24 : -height
        width: Math.min(parent.width - 32, 560)
        height: Math.max(48, row.implicitHeight + 24)
        radius: MessageBars.tone === MessageBars.Plain ? 12 : 10
        color: MessageBars.tone === MessageBars.Success ? ThemeColorService.colorsFor(messenger.dark).toastSuccess
             : MessageBars.tone === MessageBars.Error ? ThemeColorService.colorsFor(messenger.dark).toastError
             : ThemeColorService.colorsFor(messenger.dark).toast
        opacity: MessageBars.shown ? 1 : 0
        visible: opacity > 0
        z: 10

        Behavior on opacity { NumberAnimation { duration: 180 } }
        Behavior on anchors.bottomMargin { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

        Row {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 8

            Text {
                objectName: "messageBarIcon"
                anchors.verticalCenter: parent.verticalCenter
                visible: MessageBars.tone !== MessageBars.Plain
                text: String.fromCodePoint(MessageBars.tone === MessageBars.Success ? 0xe897 : 0xe000) // lock, error
                font.family: "Material Icons Round"
                font.pixelSize: 20
                color: ThemeColorService.colorsFor(messenger.dark).onToast
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: row.width - (action.visible ? action.width + row.spacing : 0) - (MessageBars.tone !== MessageBars.Plain ? 28 : 0)
                text: MessageBars.text
                textFormat: Text.PlainText
                color: ThemeColorService.colorsFor(messenger.dark).onToast
                wrapMode: Text.Wrap
                font.pixelSize: 14
            }

            Button {
                id: action
                anchors.verticalCenter: parent.verticalCenter
                visible: MessageBars.actionLabel !== ""
                text: MessageBars.actionLabel
                flat: true
                onClicked: MessageBars.triggerAction()
            }
        }
    }
}
