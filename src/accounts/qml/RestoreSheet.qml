pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Accounts
import Corvane.I18n
import Corvane.Ui

// The sheet where a six-character anonymous code is typed to bring its identity back. A code that
// finds nothing keeps the sheet open with the error under the field.
ResponsiveBottomSheet {
    id: sheet

    property bool dark: false
    property color textColor: ScreenTheme.colors.text
    property color secondaryColor: ScreenTheme.colors.textSecondary
    property color accent: ScreenTheme.colors.accountAccent
    signal restoredSession()

    objectName: "restoreSheet"
    backgroundColor: "transparent"

    RestoreSheetState {
        id: sheetState
        onRestored: {
            sheet.finish(true)
            sheet.restoredSession()
        }
    }

    Rectangle {
        width: parent.width
        implicitHeight: column.implicitHeight + 40
        height: implicitHeight
        radius: 22
        color: ThemeColorService.colorsFor(sheet.dark).card

        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 20
            spacing: 12
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 40
                height: 4
                radius: 2
                color: ScreenTheme.colors.textSecondary
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: Catalog.text("account", "account_restore_title")
                font.pixelSize: 20
                font.bold: true
                color: sheet.textColor
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: Catalog.text("account", "account_restore_subtitle")
                color: sheet.secondaryColor
            }
            ThemeTextField {
                objectName: "restoreCodeField"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                font.family: "monospace"
                font.bold: true
                font.pixelSize: 22
                font.letterSpacing: 6
                font.capitalization: Font.AllUppercase
                maximumLength: 6
                placeholderText: "ABC123"
                inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
                text: sheetState.code
                onTextEdited: sheetState.code = text
                onAccepted: sheetState.restore()
            }
            Label {
                textFormat: Text.PlainText
                objectName: "restoreError"
                Layout.fillWidth: true
                visible: sheetState.error !== ""
                horizontalAlignment: Text.AlignHCenter
                text: sheetState.error
                color: ScreenTheme.colors.errorText
            }
            AbstractButton {
                objectName: "restoreButton"
                Layout.fillWidth: true
                implicitHeight: 50
                enabled: !sheetState.restoring
                onClicked: sheetState.restore()
                background: Rectangle {
                    radius: 14
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: sheet.accent }
                        GradientStop { position: 1; color: ScreenTheme.colors.warning }
                    }
                }
                contentItem: Item {
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 28
                        height: 28
                        visible: sheetState.restoring
                        running: sheetState.restoring
                    }
                    Label {
                        anchors.centerIn: parent
                        visible: !sheetState.restoring
                        text: Catalog.text("account", "account_restore_button")
                        color: ThemeColorService.textOn(sheet.accent)
                        font.bold: true
                    }
                }
            }
        }
    }
}
