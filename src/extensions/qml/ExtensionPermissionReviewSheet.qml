pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui

// The permission review before an extension package is installed: the name and version, one row
// per kind of access (the presenter's rows), the package note and Cancel / Install. Answers once:
// true only for Install; every other way of closing is false.
ResponsiveBottomSheet {
    id: sheet
    objectName: "extensionPermissionReview"

    property string name
    property string version
    property var rows: []
    property string iconUrl
    property bool dark: false
    readonly property var theme: sheet.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property bool answeredOnce: false
    signal answered(bool install)

    function answer(install) {
        if (sheet.answeredOnce)
            return
        sheet.answeredOnce = true
        sheet.answered(install)
        sheet.close()
    }

    backgroundColor: sheet.theme.card
    constraintMaxHeight: (parent ? parent.height : 800) * 0.86
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: sheet.answer(false)

    ColumnLayout {
        width: parent.width
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 10
            width: 40
            height: 4
            radius: 2
            color: sheet.theme.divider
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 14
            Rectangle {
                width: 50
                height: 50
                radius: 14
                color: Qt.alpha(ThemeColorService.accent, 0.12)
                Image {
                    id: icon
                    anchors.fill: parent
                    anchors.margins: 6
                    source: sheet.iconUrl
                    fillMode: Image.PreserveAspectFit
                    visible: status === Image.Ready
                }
                Text {
                    anchors.centerIn: parent
                    visible: icon.status !== Image.Ready
                    text: PlatformGlyphs.stock("extension").text
                    font.family: PlatformGlyphs.stock("extension").family
                    font.pixelSize: 26
                    color: ThemeColorService.accent
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    text: Catalog.text("browser_extra", "ext_permission_review")
                    font.pixelSize: 19
                    font.weight: Font.ExtraBold
                    color: sheet.theme.text
                }
                Label {
                    objectName: "reviewName"
                    Layout.fillWidth: true
                    text: sheet.name + (sheet.version !== "" ? " · v" + sheet.version : "")
                    textFormat: Text.PlainText
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    color: sheet.theme.textSecondary
                }
            }
        }
        Repeater {
            model: sheet.rows
            delegate: Rectangle {
                id: rowBox
                required property var modelData
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                implicitHeight: rowText.implicitHeight + 24
                radius: 13
                color: Qt.alpha(rowBox.modelData.color, sheet.dark ? 0.12 : 0.08)
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 10
                    Text {
                        textFormat: Text.PlainText
                        text: PlatformGlyphs.stock(rowBox.modelData.icon).text
                        font.family: PlatformGlyphs.stock(rowBox.modelData.icon).family
                        font.pixelSize: 20
                        color: rowBox.modelData.color
                    }
                    Label {
                        id: rowText
                        objectName: "reviewRow"
                        Layout.fillWidth: true
                        text: rowBox.modelData.text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: sheet.theme.text
                    }
                }
            }
        }
        Label {
            visible: sheet.rows.length === 0
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: Catalog.text("browser_extra", "ext_permission_none")
            wrapMode: Text.Wrap
            color: sheet.theme.text
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: Catalog.text("browser_extra", "ext_library_manifest_note")
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: sheet.theme.textSecondary
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 20
            spacing: 12
            Button {
                objectName: "reviewCancel"
                Layout.fillWidth: true
                flat: true
                text: Catalog.text("browser_extra", "btn_cancel")
                onClicked: sheet.answer(false)
            }
            AccentButton {
                objectName: "reviewInstall"
                Layout.fillWidth: true
                text: Catalog.text("browser_extra", "btn_install")
                onClicked: sheet.answer(true)
            }
        }
    }
}
