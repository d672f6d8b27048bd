pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Assistant

// The floating launcher above every screen while the assistant is on: a tap opens the chat sheet,
// a drag moves the orb (it snaps to the nearer side on release), a long press offers to hide it for
// this run or to switch the assistant off.
Item {
    id: host
    objectName: "osselFloatingHost"

    readonly property alias hostState: hostState
    // The chat sheet's slot: the sheet is made the first time it opens (its item until then is null).
    readonly property alias chatSheet: chatSheet
    readonly property alias choiceSheet: choiceSheet

    function t(key) { return Catalog.text("settings", key) }

    OsselFloatingHostState {
        id: hostState
        windowWidth: host.width
        windowHeight: host.height
        onChatSheetRequested: chatSheet.open()
    }

    LazyPopup {
        id: chatSheet
        source: Qt.resolvedUrl("OsselChatSheet.qml")
    }

    Item {
        id: orb
        objectName: "osselOrb"
        visible: hostState.shown
        x: hostState.orbX
        y: hostState.orbY
        width: 56
        height: 56
        scale: hostState.dragging ? 1.08 : 1.0
        Behavior on scale { NumberAnimation { duration: 140; easing.type: Easing.OutBack } }

        OsselLogo {
            anchors.centerIn: parent
            size: 56
            glow: true
            animate: hostState.animated
        }

        TapHandler {
            onTapped: {
                hostState.tapped()
                chatSheet.open()
            }
            onLongPressed: choiceSheet.open()
        }
        DragHandler {
            id: drag
            target: null
            property point last: Qt.point(0, 0)
            onActiveChanged: {
                if (drag.active) {
                    drag.last = Qt.point(0, 0)
                    hostState.dragStarted()
                } else {
                    hostState.dragEnded()
                }
            }
            onTranslationChanged: {
                hostState.dragMoved(drag.translation.x - drag.last.x, drag.translation.y - drag.last.y)
                drag.last = Qt.point(drag.translation.x, drag.translation.y)
            }
        }
    }

    Popup {
        id: choiceSheet
        objectName: "osselChoiceSheet"
        parent: Overlay.overlay
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: parent ? parent.width : 0
        x: 0
        y: (parent ? parent.height : 0) - height
        padding: 8
        background: Rectangle {
            color: ScreenTheme.colors.card
            radius: 18
        }
        contentItem: ColumnLayout {
            spacing: 0
            ItemDelegate {
                focusPolicy: Qt.StrongFocus
                objectName: "osselHideSession"
                Layout.fillWidth: true
                text: host.t("ossel_hide_session")
                onClicked: {
                    choiceSheet.close()
                    hostState.setHiddenForSession()
                }
            }
            ItemDelegate {
                focusPolicy: Qt.StrongFocus
                objectName: "osselTurnOff"
                Layout.fillWidth: true
                contentItem: ColumnLayout {
                    spacing: 2
                    Label { text: host.t("ossel_turn_off") }
                    Label { text: host.t("ossel_turn_off_sub"); font.pixelSize: 11; opacity: 0.7 }
                }
                onClicked: {
                    choiceSheet.close()
                    hostState.turnAssistantOff()
                }
            }
        }
    }
}
