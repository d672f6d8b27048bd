pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Shell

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
        radius: 12
        color: messenger.dark ? "#2C2C2E" : "#323232"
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
                anchors.verticalCenter: parent.verticalCenter
                width: row.width - (action.visible ? action.width + row.spacing : 0)
                text: MessageBars.text
                textFormat: Text.PlainText
                color: "white"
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
