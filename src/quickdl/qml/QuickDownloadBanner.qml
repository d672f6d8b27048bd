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
    readonly property color kindColour: banner.quick.notices.bannerType === "success" ? "#4CAF50"
                                       : banner.quick.notices.bannerType === "warning" ? "#FF9800"
                                       : banner.quick.notices.bannerType === "error" ? "#F44336" : "#2196F3"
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
    color: Qt.rgba(0.1, 0.1, 0.1, 0.85)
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
            color: banner.kindColour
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
                color: "white"
            }
            Label {
                Layout.fillWidth: true
                text: banner.quick.notices.bannerMessage
                textFormat: Text.PlainText
                maximumLineCount: 3
                elide: Text.ElideRight
                wrapMode: Text.Wrap
                color: "white"
            }
        }
        ToolButton {
            text: PlatformGlyphs.close.text
            font.family: PlatformGlyphs.close.family
            onClicked: banner.quick.notices.removeBanner()
        }
    }
}
