pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Media
import Corvane.Ui

// The direct-download sheet, the HLS quality sheet and the strict-download dialog of one page.
Item {
    id: root
    required property PageDownloadCoordinator coordinator
    anchors.fill: parent

    // Each popup is made the first time it is asked for, and kept: a page that shows neither pays
    // for neither.
    readonly property bool sheetWanted: !!root.coordinator && root.coordinator.sheetStatus !== PageDownloadCoordinator.Closed
    readonly property bool strictWanted: !!root.coordinator && root.coordinator.strictPromptShown
    onSheetWantedChanged: if (root.sheetWanted) sheetSlot.ensure()
    onStrictWantedChanged: if (root.strictWanted) strictSlot.ensure()
    Component.onCompleted: {
        if (root.sheetWanted)
            sheetSlot.ensure()
        if (root.strictWanted)
            strictSlot.ensure()
    }

    LazyPopup {
        id: sheetSlot
        Popup {
            id: sheet
            modal: true
            Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
            focus: true
            visible: root.coordinator.sheetStatus !== PageDownloadCoordinator.Closed
            x: (root.width - width) / 2
            y: root.height - height - 24
            width: Math.min(root.width - 32, 480)
            onClosed: root.coordinator.closeSheet()

            ColumnLayout {
                anchors.fill: parent
                spacing: 12
                Label {
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: root.coordinator.sheetText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.bold: root.coordinator.sheetStatus === PageDownloadCoordinator.ChoosingVariant
                }
                BusyIndicator {
                    visible: root.coordinator.sheetStatus === PageDownloadCoordinator.Detecting
                    running: visible
                }
                Label {
                    Layout.fillWidth: true
                    visible: root.coordinator.sheetStatus === PageDownloadCoordinator.Ready
                    text: root.coordinator.sheetFileName
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                }
                AccentButton {
                    objectName: "confirmButton"
                    visible: root.coordinator.sheetStatus === PageDownloadCoordinator.Ready
                    text: Catalog.text("download1", "download_confirm_ok")
                    onClicked: root.coordinator.confirmDirectDownload()
                }
                Repeater {
                    model: root.coordinator.sheetStatus === PageDownloadCoordinator.ChoosingVariant
                           ? root.coordinator.variantLabels : []
                    delegate: ItemDelegate {
                        required property int index
                        required property string modelData
                        Layout.fillWidth: true
                        text: modelData + (index === 0 ? "   " + Catalog.text("browser_extra", "qp_best_badge") : "")
                        onClicked: root.coordinator.chooseVariant(index)
                    }
                }
            }
        }
    }

    // The strict-download question about the first download waiting; the others follow in turn.
    LazyPopup {
        id: strictSlot
        Dialog {
            id: strict
            objectName: "strictDownloadDialog"
            modal: true
            Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
            closePolicy: Popup.NoAutoClose
            visible: root.coordinator.strictPromptShown
            anchors.centerIn: parent
            title: Catalog.text("browser_extra", "strict_download_dialog_title")
            // Each question starts unticked.
            onAboutToShow: remember.checked = false
            Connections {
                target: root.coordinator
                function onStrictPromptRequested() { remember.checked = false }
            }
            ColumnLayout {
                Label {
                    text: Catalog.text("browser_extra", "strict_download_wants_to_download", {host: root.coordinator.strictHost})
                    textFormat: Text.PlainText
                }
                Label {
                    objectName: "strictFileName"
                    text: root.coordinator.strictFileName
                    textFormat: Text.PlainText
                    font.bold: true
                }
                Label {
                    objectName: "strictExplainer"
                    Layout.preferredWidth: 300
                    text: Catalog.text("browser_extra", "strict_download_explainer")
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                }
                CheckBox {
                    id: remember
                    objectName: "strictRemember"
                    text: Catalog.text("browser_extra", "strict_download_remember")
                }
                RowLayout {
                    AccentButton {
                        objectName: "strictBlock"
                        text: Catalog.text("browser_extra", "strict_download_block")
                        onClicked: root.coordinator.answerStrictPrompt(false, remember.checked)
                    }
                    Button {
                        objectName: "strictAllow"
                        text: Catalog.text("browser_extra", "strict_download_allow")
                        onClicked: root.coordinator.answerStrictPrompt(true, remember.checked)
                    }
                }
            }
        }
    }
}
