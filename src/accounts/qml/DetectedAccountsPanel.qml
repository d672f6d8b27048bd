pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Accounts
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The Google accounts seen signing in on pages, with "Use for Corvane sync" (the panel's action)
// and forget. Nothing shows while the list is empty.
AccountCard {
    id: panel

    property color textColor: ScreenTheme.colors.text
    property color secondaryColor: ScreenTheme.colors.textSecondary
    signal actionRequested()

    visible: panelState.entries.length > 0

    DetectedAccountsPanelState { id: panelState }

    RowLayout {
        Layout.fillWidth: true
        Layout.margins: 14
        spacing: 12
        GlyphIcon {
            glyph: PlatformGlyphs.account
            size: 24
            color: ScreenTheme.colors.accountAccent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                text: Catalog.text("account", "account_observed_section")
                font.bold: true
                color: panel.textColor
            }
            Label {
                Layout.fillWidth: true
                text: Catalog.text("account", "account_observed_sub")
                wrapMode: Text.WordWrap
                font.pixelSize: 12
                color: panel.secondaryColor
            }
        }
    }
    Repeater {
        model: panelState.entries
        delegate: RowLayout {
            id: entry
            required property var modelData
            objectName: "detectedAccount"
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 8
            Layout.bottomMargin: 10
            spacing: 12
            Rectangle {
                implicitWidth: 36
                implicitHeight: 36
                radius: 18
                color: ScreenTheme.colors.accountAccent
                Text {
                    anchors.centerIn: parent
                    text: entry.modelData.initials
                    color: ThemeColorService.textOn(ScreenTheme.colors.accountAccent)
                    font.bold: true
                    textFormat: Text.PlainText
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Label {
                    Layout.fillWidth: true
                    text: entry.modelData.name
                    elide: Text.ElideRight
                    color: panel.textColor
                    textFormat: Text.PlainText
                }
                Label {
                    Layout.fillWidth: true
                    text: entry.modelData.email
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: panel.secondaryColor
                    textFormat: Text.PlainText
                }
                Label {
                    Layout.fillWidth: true
                    text: Catalog.text("account", "account_observed_last_seen", {host: entry.modelData.origin})
                    font.pixelSize: 11
                    color: panel.secondaryColor
                    textFormat: Text.PlainText
                }
            }
            Button {
                flat: true
                text: Catalog.text("account", "account_observed_use_for_sync")
                onClicked: panel.actionRequested()
            }
            ToolButton {
                text: "\u2715"
                ToolTip.visible: hovered
                ToolTip.text: Catalog.text("account", "account_observed_forget")
                onClicked: panelState.forget(entry.modelData.key)
            }
        }
    }
}
