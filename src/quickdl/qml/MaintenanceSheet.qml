pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Navigation
import Corvane.Quickdl

// The sheet a failed analysis or download opens: the failure shown as the downloader's maintenance,
// with the browser as the way to the content. It holds the link it was opened with.
ResponsiveBottomSheet {
    id: sheet
    objectName: "maintenanceSheet"

    required property QuickDownloadPageState quick
    property string link: ""
    property bool dark: false
    readonly property var theme: ThemeColorService.colorsFor(sheet.dark)

    function t(key) { return Catalog.text("qserver", key) }
    function showFor(givenLink) {
        sheet.link = givenLink
        sheet.open()
    }

    backgroundColor: "transparent"

    GlassCard {
        width: parent ? parent.width : 400
        dark: sheet.dark
        elevation: 0
        radius: 24

        ColumnLayout {
            width: parent.width
            spacing: 14

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 40; height: 4; radius: 2
                color: sheet.theme.handle
            }
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 64; height: 64; radius: 32
                gradient: Gradient {
                    GradientStop { position: 0; color: ThemeColorService.accentFill }
                    GradientStop { position: 1; color: ThemeColorService.accentDark }
                }
                GlyphIcon {
                    anchors.centerIn: parent
                    glyph: PlatformGlyphs.settings
                    size: 32
                    color: ThemeColorService.onAccent
                }
            }
            Label {
                objectName: "maintenanceTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: sheet.t("maintenance_title")
                font.pixelSize: 20
                font.bold: true
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: sheet.t("maintenance_subtitle")
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: hint.implicitHeight + 24
                radius: 12
                color: ThemeColorService.faded(ThemeColorService.accent, 0.12)
                RowLayout {
                    id: hint
                    anchors.fill: parent
                    anchors.margins: 12
                    GlyphIcon { glyph: PlatformGlyphs.info; color: ScreenTheme.accentText }
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: sheet.t("maintenance_hint")
                    }
                }
            }
            AccentButton {
                objectName: "maintenanceOpenBrowser"
                Layout.fillWidth: true
                text: sheet.t("maintenance_open_browser")
                onClicked: {
                    const link = sheet.link
                    sheet.finish(true)
                    sheet.quick.browser.openMaintenanceLink(link)
                }
            }
            Button {
                objectName: "maintenanceTryLater"
                Layout.fillWidth: true
                flat: true
                text: sheet.t("maintenance_try_later")
                onClicked: sheet.finish(false)
            }
        }
    }
}
