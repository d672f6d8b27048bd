pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Ui

// The card both press sheets share: a rounded surface 12 from the window's sides and 8 from its
// bottom, a header, a hairline and the rows; at most 82 % of the window high, scrolling past that.
Popup {
    id: card
    property bool dark: true
    readonly property var theme: card.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    default property alias rows: rowColumn.data
    property alias header: headerHolder.data
    readonly property color primary: card.theme.text
    readonly property color secondary: card.theme.textSecondary

    parent: Overlay.overlay
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: card.theme.scrim }
    x: 12
    width: (parent ? parent.width : 400) - 24
    height: Math.min(body.implicitHeight, (parent ? parent.height : 600) * 0.82)
    y: (parent ? parent.height : 600) - height - 8
    background: Rectangle {
        radius: 16
        color: card.theme.card
        border.color: card.theme.outline
    }
    contentItem: Flickable {
        clip: true
        contentWidth: card.width
        contentHeight: body.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: body
            width: card.width
            Item {
                width: parent.width
                height: headerHolder.childrenRect.height + 28
                Item {
                    id: headerHolder
                    x: 16
                    y: 14
                    width: parent.width - 32
                }
            }
            Rectangle { width: parent.width; height: 1; color: card.theme.divider }
            Column {
                id: rowColumn
                width: parent.width
            }
            Item { width: 1; height: 6 }
        }
    }
}
