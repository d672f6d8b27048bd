pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Navigation
import Corvane.Quickdl
import Corvane.Ui

// The in-app download banner across the top: the kind's glyph and colour, the heading above the
// message, and a close button. The state decides when it shows and for how long.
Rectangle {
    id: banner
    objectName: "quickDownloadBanner"

    required property QuickDownloadPageState quick
    readonly property var theme: ScreenTheme.colors
    readonly property color kindColour: banner.quick.notices.bannerType === "success" ? ThemeColorService.success
                                       : banner.quick.notices.bannerType === "warning" ? banner.theme.warning
                                       : banner.quick.notices.bannerType === "error" ? ThemeColorService.destructive
                                       : ThemeColorService.accent
    readonly property var glyph: banner.quick.notices.bannerType === "success" ? PlatformGlyphs.success
                                : banner.quick.notices.bannerType === "warning" ? PlatformGlyphs.warning
                                : banner.quick.notices.bannerType === "error" ? PlatformGlyphs.error : PlatformGlyphs.info

    visible: banner.quick.notices.bannerVisible
    z: 20
    anchors.top: parent.top
    anchors.left: parent.left
    anchors.right: parent.right
    anchors.margins: 12
    height: row.implicitHeight + 24
    radius: 16
    color: banner.theme.toast
    border.color: banner.kindColour
    border.width: 1

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12
        Text {
            text: banner.glyph.text
            font.family: banner.glyph.family
            font.pixelSize: 24
            color: ThemeColorService.readableOn(banner.kindColour, banner.color)
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "quickDownloadBannerHeading"
                Layout.fillWidth: true
                text: banner.quick.notices.bannerHeading
                textFormat: Text.PlainText
                font.bold: true
                color: banner.theme.onToast
            }
            Label {
                Layout.fillWidth: true
                text: banner.quick.notices.bannerMessage
                textFormat: Text.PlainText
                maximumLineCount: 3
                elide: Text.ElideRight
                wrapMode: Text.Wrap
                color: banner.theme.onToast
            }
        }
        ToolButton {
            contentItem: GlyphIcon { glyph: PlatformGlyphs.close; color: banner.theme.onToast }
            onClicked: banner.quick.notices.removeBanner()
        }
    }
}
