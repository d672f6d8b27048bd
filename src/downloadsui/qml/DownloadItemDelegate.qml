pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui

// One row of a downloads tab. Every action names the row by its key, task id or full path.
ItemDelegate {
    id: row

    required property string key
    required property string name
    required property string path
    required property string taskId
    required property int progress
    required property bool isComplete
    required property bool isFailed
    required property bool isPaused
    required property string speedText
    required property bool segmented
    required property int connections
    required property var segments
    required property string statusLabel
    required property string extension
    required property string quality
    required property bool selected
    required property bool hasFile
    required property string thumbnail
    required property int tab
    required property bool selectionMode

    signal toggled()
    signal expandRequested()
    signal actionsRequested()
    signal pauseRequested()
    signal resumeRequested()
    signal cancelRequested()
    signal retryRequested()
    signal longPressed()

    readonly property bool unfinished: tab === 0 && !isComplete && !isFailed
    readonly property color barColor: isPaused ? ScreenTheme.colors.warning : (segmented ? ThemeColorService.accentLight : ThemeColorService.accent)
    // The percentage under the bar is text on the page: the bar's colour moved until it reads there
    // (the accent's own text colour; the warning's orange darkened in the light theme).
    readonly property color barTextColor: isPaused ? ThemeColorService.readableOn(ScreenTheme.colors.warning, ScreenTheme.colors.scaffold)
                                                   : ScreenTheme.accentText

    function t(key, params) { return Catalog.text("downloads", key, params) }

    objectName: "downloadRow"
    width: ListView.view ? ListView.view.width : 400
    highlighted: selected
    // Whether the row and its buttons are stops of the keyboard's Tab order (a delegate is none by
    // default). A list makes only its current row one: Tab enters the list once and leaves it.
    property bool tabStop: true
    focusPolicy: row.tabStop ? Qt.StrongFocus : Qt.NoFocus
    onClicked: selectionMode ? toggled() : expandRequested()
    onPressAndHold: if (!selectionMode) longPressed()

    contentItem: RowLayout {
        spacing: 12
        CheckBox {
            visible: row.selectionMode
            focusPolicy: row.tabStop ? Qt.StrongFocus : Qt.NoFocus
            checked: row.selected
            onToggled: row.toggled()
        }
        Rectangle {
            Layout.preferredWidth: 56
            Layout.preferredHeight: 56
            radius: 12
            color: ScreenTheme.colors.chip
            Label {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                visible: preview.status !== Image.Ready
                text: row.extension.length > 1 ? row.extension.substring(1).toUpperCase() : "?"
            }
            Image {
                id: preview
                objectName: "rowPreview"
                anchors.fill: parent
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                sourceSize.width: 112
                source: row.thumbnail
            }
            Label {
                textFormat: Text.PlainText
                visible: row.quality.length > 0
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                text: row.quality
                font.pixelSize: 8
                font.bold: true
                color: ScreenTheme.colors.onVideo
                background: Rectangle { color: ScreenTheme.colors.videoShade; radius: 6 }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Label {
                objectName: "fileName"
                Layout.fillWidth: true
                text: row.name
                textFormat: Text.PlainText
                // On the leading side as the texts under it, whatever the name's own script.
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            ProgressBar {
                visible: row.unfinished
                objectName: "progressBar"
                Layout.fillWidth: true
                from: 0
                to: 100
                value: row.progress
                indeterminate: !row.isPaused && row.progress <= 0
            }
            Label {
                textFormat: Text.PlainText
                visible: row.unfinished
                text: (row.isPaused ? row.t("paused_progress", {percent: row.progress}) : row.progress + "%")
                      + (row.segmented && !row.isPaused ? "  \u26A1 " + row.connections + "x" : "")
                      + (row.speedText.length > 0 && !row.isPaused ? "  " + row.speedText : "")
                color: row.barTextColor
                font.pixelSize: 12
                font.bold: true
            }
            SegmentBars {
                objectName: "segmentBars"
                visible: row.unfinished && row.segmented && !row.isPaused && row.segments.length > 0
                Layout.fillWidth: true
                segments: row.segments
            }
            Label {
                objectName: "statusText"
                visible: !row.unfinished && row.tab !== 0
                Layout.fillWidth: true
                // A failed row says why: its status label is the error (or "Cancelled"); the queue's
                // bare "Failed" says nothing more.
                text: row.tab === 1 ? row.t("completed_status")
                      : row.statusLabel.length > 0 && row.statusLabel !== "Failed"
                        ? row.t("failed_status") + " \u00B7 " + row.statusLabel
                        : row.t("failed_status")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 12
            }
        }
        Row {
            objectName: "downloadRowActions"
            visible: !row.selectionMode
            ToolButton {
                focusPolicy: row.tabStop ? Qt.StrongFocus : Qt.NoFocus
                visible: row.unfinished && !row.isPaused
                text: "\u23F8"
                ToolTip.text: Catalog.text("audio_player", "pause")
                onClicked: row.pauseRequested()
            }
            ToolButton {
                focusPolicy: row.tabStop ? Qt.StrongFocus : Qt.NoFocus
                visible: row.unfinished && row.isPaused
                text: "\u25B6"
                ToolTip.text: Catalog.text("browser_ui", "resume")
                onClicked: row.resumeRequested()
            }
            ToolButton {
                focusPolicy: row.tabStop ? Qt.StrongFocus : Qt.NoFocus
                visible: row.unfinished
                text: "\u2715"
                ToolTip.text: row.t("cancel_action")
                onClicked: row.cancelRequested()
            }
            ToolButton {
                focusPolicy: row.tabStop ? Qt.StrongFocus : Qt.NoFocus
                visible: row.tab === 2
                text: "\u21BB"
                ToolTip.text: row.t("retry_action")
                onClicked: row.retryRequested()
            }
            ToolButton {
                focusPolicy: row.tabStop ? Qt.StrongFocus : Qt.NoFocus
                visible: row.tab === 1 && row.hasFile
                text: "\u22EE"
                ToolTip.text: row.t("options_tooltip")
                onClicked: row.actionsRequested()
            }
        }
    }
}
