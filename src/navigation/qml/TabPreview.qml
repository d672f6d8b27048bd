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
    readonly property var theme: preview.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property real radius: 12
    readonly property bool isPrivate: preview.cell.isIncognito === true
    readonly property color siteColor: preview.cell.previewColor || preview.theme.textSecondary
    function tint(alpha) { return Qt.alpha(preview.siteColor, alpha) }

    Rectangle {
        anchors.fill: parent
        radius: preview.radius
        visible: preview.isPrivate
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: Qt.tint(preview.theme.card, Qt.alpha(preview.theme.privateMark, preview.dark ? 0.22 : 0.14)) }
            GradientStop { position: 1; color: Qt.tint(preview.theme.card, Qt.alpha(preview.theme.privateMark, 0.05)) }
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
                color: Qt.alpha(preview.theme.privateMark, 0.16)
                GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.visibilityOff; size: 24; color: ThemeColorService.readableOn(preview.theme.privateMark, preview.theme.card) }
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Catalog.text("tabs_nav", "tabs_private_preview")
                font.pixelSize: 12
                font.bold: true
                color: preview.theme.text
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
                color: preview.theme.textSecondary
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
                color: preview.theme.onMedia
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
                color: preview.theme.mediaScrim
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    text: preview.cell.previewChip || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    color: preview.theme.onMedia
                }
            }
        }
    }
}
