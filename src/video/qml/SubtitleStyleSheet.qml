pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Video

// The subtitle style sheet: a live preview and the eight choices of the user's subtitle style. Every
// choice applies at once; closing keeps them all. Opened over the subtitle hub.
ResponsiveBottomSheet {
    id: sheet
    objectName: "subtitleStyleSheet"

    // The accent as text and rings, where it reads on the sheet.
    readonly property color accent: ThemeColorService.readableOn(ThemeColorService.accent, ScreenTheme.colors.videoSheet)
    backgroundColor: ScreenTheme.colors.videoSheet
    constraintMaxHeight: sheet.windowHeight * 0.78

    function t(key) { return Catalog.text("media_player", key) }

    SubtitleStyleSheetState { id: sheetState; objectName: "styleSheetState" }

    component SectionCaption: Label {
        Layout.topMargin: 8
        font.bold: true
        font.pixelSize: 13
        color: ScreenTheme.colors.onVideoQuiet
    }
    component Pill: Rectangle {
        id: pill
        property string text
        property bool marked
        signal tapped()
        implicitWidth: pillLabel.implicitWidth + 28
        implicitHeight: 34
        radius: 17
        color: pill.marked ? ThemeColorService.accentFill : ScreenTheme.colors.videoButton
        Behavior on color { ColorAnimation { duration: 140 } }
        Label {
            id: pillLabel
            anchors.centerIn: parent
            text: pill.text
            color: pill.marked ? ThemeColorService.onAccent : ScreenTheme.colors.onVideo
            font.bold: pill.marked
        }
        TapHandler { onTapped: pill.tapped() }
    }
    component Circle: Rectangle {
        id: circle
        property bool marked
        signal tapped()
        width: 38
        height: 38
        radius: 19
        border.width: circle.marked ? 3 : 1
        border.color: circle.marked ? sheet.accent : ScreenTheme.colors.videoTrack
        TapHandler { onTapped: circle.tapped() }
    }

    ScrollView {
        width: sheet.width
        height: Math.min(content.implicitHeight + 32, sheet.constraintMaxHeight)
        contentWidth: availableWidth
        clip: true
        ColumnLayout {
            id: content
            x: 16
            y: 8
            width: sheet.width - 32
            spacing: 6

            Rectangle { Layout.alignment: Qt.AlignHCenter; width: 36; height: 4; radius: 2; color: ScreenTheme.colors.videoTrack }
            RowLayout {
                Layout.fillWidth: true
                Label { Layout.fillWidth: true; text: sheet.t("subtitle_style"); font.bold: true; font.pixelSize: 18; color: ScreenTheme.colors.onVideo }
                Button {
                    objectName: "styleReset"
                    flat: true
                    text: sheet.t("subtitle_reset")
                    Material.foreground: sheet.accent
                    onClicked: sheetState.reset()
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 92
                radius: 12
                color: ScreenTheme.colors.videoGround
                clip: true
                // Centred like a cue of the viewer, in the same style.
                Rectangle {
                    objectName: "stylePreviewPlate"
                    anchors.centerIn: parent
                    width: previewText.implicitWidth + 24
                    height: previewText.implicitHeight + 16
                    radius: 10
                    color: sheetState.service.hasPlate ? sheetState.service.plateColor : "transparent"
                    Text {
                        id: previewText
                        objectName: "stylePreviewText"
                        anchors.centerIn: parent
                        text: sheet.t("subtitle_preview_text")
                        textFormat: Text.PlainText
                        color: sheetState.service.textColor
                        font.pixelSize: sheetState.service.fontSize
                        font.weight: sheetState.service.fontWeight
                        style: sheetState.service.edge === 2 ? Text.Outline : Text.Normal
                        styleColor: ScreenTheme.colors.videoGround
                    }
                }
            }

            SectionCaption { text: sheet.t("subtitle_text_color") }
            Flow {
                Layout.fillWidth: true
                spacing: 10
                Repeater {
                    model: sheetState.textColors()
                    Circle {
                        required property int index
                        required property color modelData
                        objectName: "textColor" + index
                        color: modelData
                        marked: sheetState.textColorIndex === index
                        onTapped: sheetState.chooseTextColor(index)
                    }
                }
            }
            SectionCaption { text: sheet.t("subtitle_bg_color") }
            Flow {
                Layout.fillWidth: true
                spacing: 10
                Repeater {
                    model: sheetState.backgroundColors()
                    Circle {
                        required property int index
                        required property color modelData
                        objectName: "backgroundColor" + index
                        color: modelData
                        marked: sheetState.backgroundColorIndex === index
                        onTapped: sheetState.chooseBackgroundColor(index)
                    }
                }
            }
            SectionCaption { objectName: "opacityCaption"; text: sheetState.opacityCaption }
            Slider {
                objectName: "opacitySlider"
                Layout.fillWidth: true
                from: 0; to: 1; stepSize: 0.05
                value: sheetState.backgroundOpacity
                onMoved: sheetState.setBackgroundOpacity(value)
            }
            SectionCaption { objectName: "fontSizeCaption"; text: sheetState.fontSizeCaption }
            Slider {
                objectName: "fontSizeSlider"
                Layout.fillWidth: true
                from: 12; to: 32; stepSize: 1
                value: sheetState.fontSize
                onMoved: sheetState.setFontSize(value)
            }
            SectionCaption { text: sheet.t("subtitle_font_weight") }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: ["subtitle_weight_light", "subtitle_weight_normal", "subtitle_weight_medium", "subtitle_weight_bold", "subtitle_weight_black"]
                    Pill {
                        required property int index
                        required property string modelData
                        objectName: "weight" + index
                        text: sheet.t(modelData)
                        marked: sheetState.weightIndex === index
                        onTapped: sheetState.chooseWeight(index)
                    }
                }
            }
            SectionCaption { text: sheet.t("subtitle_position") }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: ["subtitle_position_top", "subtitle_position_middle", "subtitle_position_bottom"]
                    Pill {
                        required property int index
                        required property string modelData
                        objectName: "position" + index
                        text: sheet.t(modelData)
                        marked: sheetState.positionPill === index
                        onTapped: sheetState.choosePositionPill(index)
                    }
                }
            }
            SectionCaption { text: sheet.t("subtitle_edge") }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: ["subtitle_edge_none", "subtitle_edge_shadow", "subtitle_edge_outline", "subtitle_edge_glow"]
                    Pill {
                        required property int index
                        required property string modelData
                        objectName: "edge" + index
                        text: sheet.t(modelData)
                        marked: sheetState.edgeIndex === index
                        onTapped: sheetState.chooseEdge(index)
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 10
                Layout.bottomMargin: 16
                implicitHeight: lyricsRow.implicitHeight + 24
                radius: 12
                color: "transparent"
                border.color: ScreenTheme.colors.videoTrack
                RowLayout {
                    id: lyricsRow
                    anchors.fill: parent
                    anchors.margins: 12
                    ColumnLayout {
                        Layout.fillWidth: true
                        Label { text: sheet.t("subtitle_lyrics_fallback_label"); font.pixelSize: 11; font.bold: true; color: sheet.accent }
                        Label { Layout.fillWidth: true; text: sheet.t("subtitle_lyrics_fallback_title"); color: ScreenTheme.colors.onVideo; wrapMode: Text.Wrap }
                        Label {
                            Layout.fillWidth: true
                            text: sheet.t("subtitle_lyrics_fallback_desc")
                            color: ScreenTheme.colors.onVideoQuiet
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                    }
                    Switch {
                        objectName: "lyricsSwitch"
                        checked: sheetState.lyricsFallback
                        onToggled: sheetState.setLyricsFallback(checked)
                    }
                }
            }
        }
    }
}
