pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Desktop
import Corvane.I18n
import Corvane.Ui

// Reader mode: the article of a tab's page as clean text, in one of three colour presets, at the
// app's text size.
Page {
    id: page
    objectName: "readerModePage"

    property alias controller: reader.controller
    property alias url: reader.url
    readonly property alias state: reader
    readonly property var preset: reader.presets[reader.preset]
    readonly property color ink: page.preset.text
    readonly property color accent: ThemeColorService.accent
    readonly property real scale: AccessibilityService.textScaleFactor
    readonly property string bodyFamily: page.preset.serif ? "Georgia" : "Inter"
    function close() {
        if (page.StackView.view && page.StackView.view.currentItem === page)
            page.StackView.view.pop()
    }

    ReaderModePageState { id: reader }

    background: Rectangle { color: page.preset.background }

    header: ToolBar {
        background: Rectangle { color: page.preset.background }
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "backButton"
                contentItem: GlyphIcon { glyph: PlatformGlyphs.back; size: 22; color: page.ink }
                onClicked: page.close()
            }
            Label {
                text: Catalog.text("settings", "reader_mode_title")
                font.bold: true
                color: page.ink
                Layout.fillWidth: true
            }
            Repeater {
                model: reader.presets
                delegate: Rectangle {
                    id: chip
                    required property var modelData
                    required property int index
                    objectName: "preset_" + chip.index
                    width: 28
                    height: 28
                    radius: 14
                    color: chip.modelData.background
                    border.width: chip.index === reader.preset ? 2 : 1
                    border.color: chip.index === reader.preset ? page.accent : Qt.alpha(chip.modelData.text, 0.18)
                    Layout.rightMargin: chip.index === 2 ? 8 : 0
                    Label {
                        anchors.centerIn: parent
                        text: "Aa"
                        font.pixelSize: 10
                        font.weight: Font.Black
                        font.family: chip.modelData.serif ? "Times" : page.font.family
                        color: chip.modelData.text
                    }
                    TapHandler { onTapped: reader.preset = chip.index }
                }
            }
            ToolButton {
                objectName: "shareButton"
                visible: reader.url.toString() !== ""
                contentItem: GlyphIcon { glyph: PlatformGlyphs.share; size: 22; color: page.ink }
                ToolTip.visible: hovered
                ToolTip.text: Catalog.text("browser_ui", "share")
                onClicked: reader.share()
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: reader.loading
        visible: reader.loading
    }

    Label {
        objectName: "readerNoArticle"
        visible: !reader.loading && reader.errorKey !== ""
        anchors.fill: parent
        anchors.margins: 32
        text: reader.errorKey !== "" ? Catalog.text("settings", reader.errorKey) : ""
        color: Qt.alpha(page.ink, 0.85)
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    Flickable {
        objectName: "readerArticle"
        visible: !reader.loading && reader.errorKey === ""
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(parent.width, 760) - 40
            x: (parent.width - width) / 2
            y: 8
            spacing: 0

            Label {
                textFormat: Text.PlainText
                objectName: "readerSite"
                visible: text !== ""
                text: (reader.article.siteName || "").toUpperCase()
                font.pixelSize: 11
                font.weight: Font.Black
                font.letterSpacing: 0.6
                color: Qt.alpha(page.ink, 0.65)
                Layout.topMargin: 8
                Layout.bottomMargin: 8
            }
            Label {
                objectName: "readerTitle"
                visible: text !== ""
                text: reader.article.title || ""
                textFormat: Text.PlainText
                font.pixelSize: 28 * page.scale
                font.weight: Font.Black
                font.family: page.bodyFamily
                lineHeight: 1.2
                wrapMode: Text.Wrap
                color: page.ink
                Layout.fillWidth: true
                Layout.bottomMargin: 12
            }
            Label {
                objectName: "readerByline"
                visible: text !== ""
                text: reader.article.byline || ""
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Qt.alpha(page.ink, 0.65)
                Layout.bottomMargin: 16
            }
            Image {
                visible: status === Image.Ready
                source: reader.article.image || ""
                fillMode: Image.PreserveAspectCrop
                Layout.fillWidth: true
                Layout.preferredHeight: visible ? width * 9 / 16 : 0
                Layout.bottomMargin: visible ? 16 : 0
            }
            Repeater {
                model: reader.blocks
                delegate: Item {
                    id: block
                    required property var modelData
                    readonly property bool isImage: block.modelData.tag === "img"
                    readonly property string tag: block.modelData.tag
                    readonly property var style: ({
                        h1: [26, Font.ExtraBold, 1.25, 0, 16, 8], h2: [22, Font.ExtraBold, 1.3, 0, 14, 8],
                        h3: [19, Font.Bold, 1.35, 0, 10, 6], h4: [17, Font.Bold, 1.6, 0, 8, 6],
                        h5: [17, Font.Bold, 1.6, 0, 8, 6], h6: [17, Font.Bold, 1.6, 0, 8, 6],
                        li: [16, Font.Normal, 1.6, 14, 0, 6], blockquote: [17, Font.Normal, 1.55, 12, 10, 14]
                    })[block.tag] || [16, Font.Normal, 1.6, 0, 0, 14]
                    Layout.fillWidth: true
                    implicitHeight: block.isImage ? (picture.status === Image.Ready ? picture.height + 16 : 0)
                                                  : body.implicitHeight + block.style[4] + block.style[5]
                    Image {
                        id: picture
                        visible: block.isImage && status === Image.Ready
                        source: block.isImage ? block.modelData.src : ""
                        fillMode: Image.PreserveAspectCrop
                        y: 8
                        width: block.width
                        height: width * sourceSize.height / Math.max(1, sourceSize.width)
                    }
                    Rectangle {
                        visible: block.tag === "blockquote"
                        width: 3
                        x: 12
                        y: block.style[4]
                        height: body.implicitHeight
                        color: page.accent
                    }
                    Label {
                        id: body
                        objectName: "readerBlock"
                        visible: !block.isImage
                        x: block.style[3] + (block.tag === "blockquote" ? 15 : 0)
                        y: block.style[4]
                        width: block.width - x
                        text: block.isImage ? "" : (block.tag === "li" ? "\u2022 " : "") + block.modelData.text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: block.style[0] * page.scale
                        font.weight: block.style[1]
                        font.italic: block.tag === "blockquote"
                        font.family: page.bodyFamily
                        lineHeight: block.style[2]
                        color: block.tag === "blockquote" ? Qt.alpha(page.ink, 0.9) : page.ink
                    }
                }
            }
        }
    }
}
