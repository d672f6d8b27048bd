pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Downloadsui

// The card the browser page opens from its downloads button: the six newest tasks, live.
Pane {
    id: popover
    objectName: "desktop-downloads-popover"

    signal openDownloads()
    signal closeRequested()

    function t(key) { return Catalog.text("browser_ui", key) }

    width: 390
    padding: 0

    DownloadsPopoverModel { id: tasks }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            Label { text: popover.t("downloads_title"); font.bold: true; Layout.fillWidth: true }
            ToolButton { text: "\u2715"; ToolTip.text: popover.t("cancel"); onClicked: popover.closeRequested() }
        }
        Label {
            visible: tasks.count === 0
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 24
            text: popover.t("no_downloads")
        }
        ListView {
            id: list
            visible: tasks.count > 0
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 350)
            clip: true
            model: tasks
            delegate: ItemDelegate {
                id: taskRow
                focusPolicy: Qt.StrongFocus
                required property string taskId
                required property string fileName
                required property string statusLabel
                required property int progress
                required property bool showsProgress
                required property bool canPause
                required property bool canResume
                required property bool canRetry
                required property bool canCancel
                required property bool canOpen
                objectName: "popoverRow"
                width: list.width
                // A finished row's file opens on the downloads screen as a tap on its row there
                // opens it; a file that has gone shows the screen, which explains.
                onClicked: {
                    if (!taskRow.canOpen)
                        return
                    if (!tasks.open(taskRow.taskId))
                        popover.openDownloads()
                    popover.closeRequested()
                }
                height: Math.max(68, implicitHeight)
                contentItem: RowLayout {
                    ColumnLayout {
                        Layout.fillWidth: true
                        Label { objectName: "fileName"; text: taskRow.fileName; textFormat: Text.PlainText; horizontalAlignment: Text.AlignLeft; elide: Text.ElideRight; Layout.fillWidth: true }
                        Label { text: taskRow.statusLabel; textFormat: Text.PlainText; font.pixelSize: 12 }
                        ProgressBar {
                            visible: taskRow.showsProgress
                            Layout.fillWidth: true
                            value: taskRow.progress / 100
                            indeterminate: taskRow.progress < 1
                        }
                    }
                    ToolButton { visible: taskRow.canPause; text: "\u23F8"; ToolTip.text: popover.t("pause"); onClicked: tasks.pause(taskRow.taskId) }
                    ToolButton { visible: taskRow.canResume; text: "\u25B6"; ToolTip.text: popover.t("resume"); onClicked: tasks.resume(taskRow.taskId) }
                    ToolButton { visible: taskRow.canRetry; text: "\u21BB"; ToolTip.text: popover.t("retry"); onClicked: tasks.retry(taskRow.taskId) }
                    ToolButton { visible: taskRow.canCancel; text: "\u2715"; ToolTip.text: popover.t("cancel"); onClicked: tasks.cancel(taskRow.taskId) }
                }
            }
        }
        Button {
            objectName: "openDownloadsButton"
            Layout.fillWidth: true
            flat: true
            text: popover.t("open_downloads")
            onClicked: popover.openDownloads()
        }
    }
}
