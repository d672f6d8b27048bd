pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Shell
import Corvane.Quickdl

// Hosts the quick-download state on the app navigator: the link field, the search and download
// buttons, what was found and its qualities, with the screen's toast and dialogs. The full screen
// layout draws over the same state.
Page {
    id: root
    objectName: "quickDownloadHost"

    property string url: ""
    property bool startInAudioMode: false
    property bool autoStartAfterSearch: false
    readonly property alias quick: quick
    readonly property alias toast: toast

    function t(key) { return Catalog.text("quick_download", key) }

    QuickDownloadPageState {
        id: quick
        onToastRequested: (message, isSuccess) => toast.show(message, isSuccess)
        onUnfocusLinkFieldRequested: linkField.focus = false
        onDownloadCompleted: (filePath, message) => toast.show(message, true)
        onMultiDownloadSummary: text => toast.show(text, true)
    }

    Component.onCompleted: {
        quick.setPage(root.url, root.startInAudioMode, root.autoStartAfterSearch)
        quick.initState()
    }
    Component.onDestruction: quick.dispose()

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "quickDownloadBack"
                text: "\u2190"
                onClicked: AppNavigator.pop()
            }
            Label {
                Layout.fillWidth: true
                text: root.t("page_title")
                font.pixelSize: 18
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Label { text: root.t("input_section_title"); font.bold: true }
        TextField {
            id: linkField
            objectName: "quickDownloadLinkField"
            Layout.fillWidth: true
            placeholderText: root.t("input_hint")
            text: quick.linkText
            onTextEdited: quick.linkText = text
            onAccepted: quick.search()
        }
        RowLayout {
            Button {
                objectName: "quickDownloadSearch"
                text: quick.isAudioMode ? root.t("button_extract_audio") : root.t("button_search")
                enabled: !quick.isFetching
                highlighted: true
                onClicked: quick.search()
            }
            Button {
                objectName: "quickDownloadBrowser"
                text: root.t("browser_button")
                flat: true
                onClicked: quick.openLinkInBrowser()
            }
            BusyIndicator {
                objectName: "quickDownloadBusy"
                running: quick.isFetching
                visible: running
            }
        }
        Label {
            objectName: "quickDownloadTitle"
            Layout.fillWidth: true
            visible: quick.hasResult
            text: quick.videoInfo.title ?? ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 16
        }
        Flow {
            Layout.fillWidth: true
            spacing: 6
            visible: quick.needsQualityChoice
            Repeater {
                model: quick.needsQualityChoice ? quick.qualityOptions : []
                delegate: Button {
                    required property var modelData
                    text: quick.formatQualityLabel(modelData.quality)
                    checkable: true
                    checked: modelData.quality === quick.selectedQuality
                    onClicked: quick.selectQuality(modelData)
                }
            }
        }
        Button {
            objectName: "quickDownloadStart"
            visible: quick.hasResult && !quick.isFetching
            enabled: !quick.isDownloading && !quick.isPreparingDownload
            text: quick.downloadButtonLabel
            highlighted: true
            onClicked: quick.startDownload()
        }
        Button {
            objectName: "quickDownloadCancel"
            visible: quick.isDownloading
            text: root.t("button_cancel")
            flat: true
            onClicked: quick.cancelDownload()
        }
        ProgressBar {
            objectName: "quickDownloadProgress"
            Layout.fillWidth: true
            visible: quick.isDownloading || quick.isPreparingDownload
            indeterminate: quick.isPreparingDownload
            value: quick.downloadProgress
        }
        Label {
            objectName: "quickDownloadStatus"
            Layout.fillWidth: true
            visible: text.length > 0
            text: quick.statusText
            textFormat: Text.PlainText
        }
        Item { Layout.fillHeight: true }
    }

    QuickDownloadBanner { quick: quick }
    QuickDownloadDialog { quick: quick }
    QuickDownloadToast { id: toast }
}
