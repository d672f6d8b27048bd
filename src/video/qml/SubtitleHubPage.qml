pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Video

// The subtitle hub, pushed by the media viewer with its state as "hub": a subtitle search, the video
// site's captions and a local file on three tabs, the language dialog and the turn-off controls.
Page {
    id: page
    objectName: "subtitleHubPage"

    required property SubtitleHubPageState hub
    // The accent as text and symbols, where it reads on the page and its cards.
    readonly property color accent: ScreenTheme.accentText
    readonly property bool dark: Material.theme === Material.Dark
    readonly property color cardColor: ThemeColorService.colorsFor(dark).chip
    readonly property color textColor: Material.foreground

    function t(key) { return Catalog.text("media_player", key) }

    Connections {
        target: page.hub
        function onCloseRequested() {
            if (page.StackView.view && page.StackView.view.currentItem === page)
                page.StackView.view.pop()
        }
    }

    focus: true
    Keys.onEscapePressed: page.hub.close()
    Keys.onBackPressed: page.hub.close()

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "hubBack"
                contentItem: VideoIcon { codePoint: 0xe5c4; color: page.textColor } // arrow_back
                onClicked: page.hub.close()
            }
            Label {
                Layout.fillWidth: true
                text: page.t("subtitles")
                font.bold: true
                font.pixelSize: 18
            }
            ToolButton {
                objectName: "hubStyleButton"
                ToolTip.visible: hovered
                ToolTip.text: page.t("subtitle_style")
                contentItem: VideoIcon { codePoint: 0xe262; color: page.textColor } // text_format
                onClicked: styleSheet.createObject(page).open()
            }
            ToolButton {
                objectName: "hubLanguageButton"
                ToolTip.visible: hovered
                ToolTip.text: page.t("subtitle_language")
                contentItem: VideoIcon { codePoint: 0xe894; color: page.textColor } // language
                onClicked: languageDialog.open()
            }
            Button {
                objectName: "hubClearButton"
                visible: page.hub.hasSubtitles
                flat: true
                text: page.t("clear_subtitles")
                Material.foreground: page.accent
                onClicked: page.hub.clearSubtitles()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: headerColumn.implicitHeight + 24
            radius: 12
            color: page.cardColor
            RowLayout {
                anchors.fill: parent
                anchors.margins: 12
                VideoIcon { codePoint: 0xe048; color: page.accent } // subtitles
                ColumnLayout {
                    id: headerColumn
                    Layout.fillWidth: true
                    Label {
                        objectName: "hubVideoName"
                        Layout.fillWidth: true
                        text: page.hub.videoName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.bold: true
                    }
                    Label {
                        objectName: "hubLanguageLine"
                        text: page.hub.languageLine
                        textFormat: Text.PlainText
                        opacity: 0.7
                    }
                }
            }
        }

        ItemDelegate {
            objectName: "hubClearCard"
            visible: page.hub.hasSubtitles
            Layout.fillWidth: true
            background: Rectangle { radius: 12; color: ThemeColorService.faded(ThemeColorService.destructive, 0.15); border.color: ThemeColorService.destructive }
            contentItem: RowLayout {
                VideoIcon { codePoint: 0xef72; color: ThemeColorService.colorsFor(page.dark).errorText } // subtitles_off
                ColumnLayout {
                    Layout.fillWidth: true
                    Label { text: page.t("clear_subtitles"); color: ThemeColorService.colorsFor(page.dark).errorText; font.bold: true }
                    Label { Layout.fillWidth: true; text: page.t("clear_subtitles_hint"); wrapMode: Text.Wrap; opacity: 0.8 }
                }
                VideoIcon { codePoint: 0xe5cc; color: ThemeColorService.colorsFor(page.dark).errorText } // chevron_right
            }
            onClicked: page.hub.clearSubtitles()
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: [page.t("search_online"), "YouTube", page.t("local_file")]
                Rectangle {
                    id: chip
                    required property int index
                    required property string modelData
                    objectName: "hubTab" + index
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 40
                    radius: 20
                    color: page.hub.selectedTab === index ? ThemeColorService.accentFill : page.cardColor
                    Behavior on color { ColorAnimation { duration: 160 } }
                    Label {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: chip.modelData
                        color: page.hub.selectedTab === chip.index ? ThemeColorService.onAccent : page.textColor
                        font.bold: page.hub.selectedTab === chip.index
                    }
                    TapHandler { onTapped: page.hub.selectedTab = chip.index }
                }
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: page.hub.selectedTab

            // Search online.
            ScrollView {
                clip: true
                ColumnLayout {
                    width: parent ? parent.width : 0
                    spacing: 10
                    Label { text: page.t("search_online").toUpperCase(); font.bold: true; opacity: 0.7 }
                    Label { Layout.fillWidth: true; text: page.t("subtitle_search_intro"); wrapMode: Text.Wrap }
                    TextField {
                        objectName: "hubQueryField"
                        Layout.fillWidth: true
                        placeholderText: page.t("search_subtitles")
                        placeholderTextColor: ScreenTheme.colors.textSecondary
                        text: page.hub.search.queryText
                        onTextEdited: page.hub.search.queryText = text
                        onAccepted: page.hub.search.search()
                    }
                    Button {
                        objectName: "hubSearchButton"
                        Layout.fillWidth: true
                        enabled: !page.hub.search.searching
                        text: page.hub.search.searching ? page.t("searching") : page.t("search_online")
                        onClicked: page.hub.search.search()
                    }
                    BusyIndicator { visible: page.hub.search.searching; Layout.alignment: Qt.AlignHCenter }
                    Label {
                        objectName: "hubNoResults"
                        visible: !page.hub.search.searching && page.hub.search.searched && page.hub.search.results.length === 0
                        text: page.t("no_subtitles_found")
                    }
                    Repeater {
                        model: page.hub.search.searching ? [] : page.hub.search.results
                        Rectangle {
                            id: resultCard
                            required property int index
                            required property var modelData
                            Layout.fillWidth: true
                            implicitHeight: resultRow.implicitHeight + 20
                            radius: 12
                            color: page.cardColor
                            RowLayout {
                                id: resultRow
                                anchors.fill: parent
                                anchors.margins: 10
                                Label { textFormat: Text.PlainText; text: resultCard.modelData.language; font.bold: true; color: page.accent }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    Label {
                                        Layout.fillWidth: true
                                        text: resultCard.modelData.title
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                    }
                                    Label {
                                        text: resultCard.modelData.language + "  \u2022  " + resultCard.modelData.downloadCount
                                        textFormat: Text.PlainText
                                        opacity: 0.7
                                    }
                                }
                                Button {
                                    objectName: "hubResultLoad" + resultCard.index
                                    flat: true
                                    enabled: !page.hub.search.downloading
                                    text: page.hub.search.downloading ? "" : page.t("load")
                                    BusyIndicator { anchors.centerIn: parent; visible: page.hub.search.downloading; width: 20; height: 20 }
                                    onClicked: page.hub.search.download(resultCard.index)
                                }
                            }
                        }
                    }
                }
            }

            // Video-site captions.
            ScrollView {
                clip: true
                ColumnLayout {
                    width: parent ? parent.width : 0
                    spacing: 10
                    Label { text: "YouTube"; font.bold: true; opacity: 0.7 }
                    Label { Layout.fillWidth: true; text: page.t("subtitle_yt_tab_intro"); wrapMode: Text.Wrap }
                    TextField {
                        objectName: "hubVideoInputField"
                        Layout.fillWidth: true
                        placeholderText: page.t("subtitle_yt_input_hint")
                        placeholderTextColor: ScreenTheme.colors.textSecondary
                        text: page.hub.captions.inputText
                        onTextEdited: page.hub.captions.inputText = text
                    }
                    Button {
                        objectName: "hubCaptionButton"
                        Layout.fillWidth: true
                        enabled: !page.hub.captions.busy
                        text: page.hub.captions.busy ? page.t("searching") : page.t("subtitle_yt_find_btn")
                        onClicked: page.hub.captions.find()
                    }
                    Label {
                        objectName: "hubCaptionStatus"
                        Layout.fillWidth: true
                        visible: page.hub.captions.status !== ""
                        text: page.hub.captions.status
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                    }
                    Repeater {
                        model: page.hub.captions.candidates
                        ItemDelegate {
                            id: candidate
                            required property int index
                            required property var modelData
                            objectName: "hubCandidate" + index
                            Layout.fillWidth: true
                            background: Rectangle { radius: 12; color: page.cardColor }
                            contentItem: RowLayout {
                                Label {
                                    textFormat: Text.PlainText
                                    text: page.t(candidate.modelData.lyrics ? "subtitle_source_lyrics" : "subtitle_source_youtube")
                                    color: page.accent
                                    font.bold: true
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    Label {
                                        Layout.fillWidth: true
                                        text: candidate.modelData.title
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                    }
                                    Label { textFormat: Text.PlainText; text: Catalog.text("media_player", "subtitle_cue_count", {n: candidate.modelData.cueCount}); opacity: 0.7 }
                                }
                                VideoIcon { codePoint: 0xe037; color: page.accent } // play_arrow
                            }
                            onClicked: page.hub.captions.apply(candidate.index)
                        }
                    }
                }
            }

            // Local file.
            ScrollView {
                clip: true
                ColumnLayout {
                    width: parent ? parent.width : 0
                    spacing: 10
                    Label { text: page.t("local_file").toUpperCase(); font.bold: true; opacity: 0.7 }
                    Label { Layout.fillWidth: true; text: page.t("subtitle_local_intro"); wrapMode: Text.Wrap }
                    Button {
                        objectName: "hubPickButton"
                        Layout.fillWidth: true
                        text: page.t("load_local_file")
                        onClicked: page.hub.localFile.pick()
                    }
                    Label { text: ".srt  \u2022  .vtt  \u2022  .ass  \u2022  .ssa  \u2022  .sub"; opacity: 0.6 }
                    ItemDelegate {
                        objectName: "hubAutoDetect"
                        Layout.fillWidth: true
                        background: Rectangle { radius: 12; color: page.cardColor }
                        contentItem: RowLayout {
                            VideoIcon { codePoint: 0xe663; color: page.accent } // auto_fix_high
                            ColumnLayout {
                                Layout.fillWidth: true
                                Label {
                                    Layout.fillWidth: true
                                    text: page.t("load") + " \u2022 " + page.hub.videoStem + ".srt"
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                }
                                Label { text: page.hub.videoStem + ".srt"; textFormat: Text.PlainText; opacity: 0.7 }
                            }
                            VideoIcon { codePoint: 0xe5cc; color: page.textColor } // chevron_right
                        }
                        onClicked: page.hub.localFile.autoDetect()
                    }
                    Label { text: page.t("local_file"); font.bold: true }
                    Label { Layout.fillWidth: true; text: page.t("subtitle_path_intro"); wrapMode: Text.Wrap }
                    RowLayout {
                        Layout.fillWidth: true
                        TextField {
                            id: pathField
                            objectName: "hubPathField"
                            Layout.fillWidth: true
                            placeholderText: page.t("subtitle_path_hint")
                            placeholderTextColor: ScreenTheme.colors.textSecondary
                            text: page.hub.localFile.pathText
                            onTextEdited: page.hub.localFile.pathText = text
                            onAccepted: page.hub.localFile.loadPath(text)
                        }
                        Button {
                            objectName: "hubPathLoad"
                            text: page.t("load")
                            onClicked: page.hub.localFile.loadPathFromButton(pathField.text)
                        }
                    }
                    Label {
                        visible: page.hub.localFile.nearbyFiles.length > 0
                        text: page.t("local_file").toUpperCase()
                        font.bold: true
                        opacity: 0.7
                    }
                    Repeater {
                        model: page.hub.localFile.nearbyFiles
                        Rectangle {
                            id: nearby
                            required property int index
                            required property var modelData
                            Layout.fillWidth: true
                            implicitHeight: nearbyRow.implicitHeight + 20
                            radius: 12
                            color: page.cardColor
                            RowLayout {
                                id: nearbyRow
                                anchors.fill: parent
                                anchors.margins: 10
                                VideoIcon { codePoint: 0xe048; color: page.accent } // subtitles
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    Label { text: nearby.modelData.name; textFormat: Text.PlainText }
                                    Label {
                                        Layout.fillWidth: true
                                        text: nearby.modelData.folder
                                        textFormat: Text.PlainText
                                        elide: Text.ElideMiddle
                                        font.pixelSize: 11
                                        opacity: 0.7
                                    }
                                }
                                Button {
                                    objectName: "hubNearbyLoad" + nearby.index
                                    flat: true
                                    text: page.t("load")
                                    onClicked: page.hub.localFile.loadNearby(nearby.index)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: styleSheet
        SubtitleStyleSheet { onClosed: destroy() }
    }

    Dialog {
        id: languageDialog
        objectName: "hubLanguageDialog"
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        title: page.t("select_language")
        height: Math.min(page.height - 40, 520)
        ListView {
            implicitWidth: 260
            anchors.fill: parent
            clip: true
            model: page.hub.languages()
            delegate: ItemDelegate {
                id: languageRow
                required property var modelData
                width: ListView.view.width
                text: languageRow.modelData.name + " (" + languageRow.modelData.code + ")"
                icon.color: page.accent
                contentItem: RowLayout {
                    Label { Layout.fillWidth: true; text: languageRow.text }
                    VideoIcon {
                        visible: languageRow.modelData.code === page.hub.languageCode
                        codePoint: 0xe5ca // check
                        color: page.accent
                    }
                }
                onClicked: {
                    page.hub.chooseLanguage(languageRow.modelData.code)
                    languageDialog.close()
                }
            }
        }
    }
}
