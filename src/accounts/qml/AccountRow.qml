pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui

// A remembered account in the switcher: avatar, label, e-mail, and a button that forgets it.
ItemDelegate {
    id: row

    required property var profile
    property color textColor: ScreenTheme.colors.text
    property color secondaryColor: ScreenTheme.colors.textSecondary
    signal forgetRequested()

    Layout.fillWidth: true
    contentItem: RowLayout {
        spacing: 12
        ProfileAvatar {
            profile: row.profile
            size: 38
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Label {
                Layout.fillWidth: true
                text: row.profile.label
                color: row.textColor
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Label {
                Layout.fillWidth: true
                visible: row.profile.email !== ""
                text: row.profile.email
                color: row.secondaryColor
                font.pixelSize: 12
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
        ToolButton {
            objectName: "forgetButton"
            text: "\u2715"
            ToolTip.visible: hovered
            ToolTip.text: Catalog.text("account", "account_switch_forget")
            onClicked: row.forgetRequested()
        }
    }
}
