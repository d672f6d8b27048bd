pragma ComponentBehavior: Bound
import QtQuick
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// A tab's page preview: the private placeholder for a private tab (never its thumbnail), else the
// thumbnail cropped to the box, else a placeholder in the site's colour with its icon and domain.
Item {
    id: preview
    // A tab cell of the overview state.
    property var cell: ({})
    property bool dark: true
    property real radius: 12
    readonly property bool isPrivate: preview.cell.isIncognito === true
    readonly property color siteColor: preview.cell.previewColor || "#607D8B"
    function tint(alpha) { return Qt.rgba(preview.siteColor.r, preview.siteColor.g, preview.siteColor.b, alpha) }

    Rectangle {
        anchors.fill: parent
        radius: preview.radius
        visible: preview.isPrivate
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: preview.dark ? "#25113C" : "#F1EAFE" }
            GradientStop { position: 1; color: preview.dark ? "#100B19" : "#F9F7FF" }
        }
        Column {
            anchors.centerIn: parent
            width: parent.width - 16
            spacing: 4
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 48
                height: 48
                radius: 14
                color: Qt.rgba(0.545, 0.361, 0.965, 0.16)
                GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.visibilityOff; size: 24; color: "#8B5CF6" }
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Catalog.text("tabs_nav", "tabs_private_preview")
                font.pixelSize: 12
                font.bold: true
                color: preview.dark ? "white" : "#1A1024"
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Catalog.text("tabs_nav", "tabs_private_preview_sub")
                font.pixelSize: 10
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: preview.dark ? "#B8A9D9" : "#6B5B8A"
            }
        }
    }
    Image {
        objectName: "tabThumbnail"
        anchors.fill: parent
        visible: !preview.isPrivate && (preview.cell.thumbnail || "") !== ""
        source: preview.isPrivate ? "" : (preview.cell.thumbnail || "")
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        clip: true
    }
    Rectangle {
        objectName: "sitePlaceholder"
        anchors.fill: parent
        radius: preview.radius
        visible: !preview.isPrivate && (preview.cell.thumbnail || "") === ""
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: preview.tint(preview.dark ? 0.30 : 0.18) }
            GradientStop { position: 1; color: preview.tint(preview.dark ? 0.10 : 0.05) }
        }
        Column {
            anchors.centerIn: parent
            spacing: 8
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 44
                height: 44
                radius: 12
                color: "white"
                visible: preview.cell.showSiteIcon === true
                FaviconImage {
                    id: siteIcon
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    url: preview.isPrivate ? "" : (preview.cell.url || "")
                    visible: siteIcon.ready
                }
                GlyphIcon {
                    anchors.centerIn: parent
                    visible: !siteIcon.ready
                    glyph: PlatformGlyphs.stock("public")
                    size: 24
                    color: preview.siteColor
                }
            }
            GlyphIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: preview.cell.showSiteIcon !== true
                glyph: PlatformGlyphs.stock("public")
                size: 30
                color: preview.siteColor
            }
            Rectangle {
                objectName: "domainChip"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: (preview.cell.previewDomain || "") !== ""
                width: chipText.implicitWidth + 14
                height: 20
                radius: 10
                color: Qt.rgba(0, 0, 0, 0.55)
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    text: preview.cell.previewChip || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    color: "white"
                }
            }
        }
    }
}
