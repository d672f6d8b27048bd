pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Downloadsui
import Corvane.Ui

// The bar shown when a download has finished: its message, the name of the file it saved, Share
// when the file is there, and the downloads-folder button. show() replaces a bar already shown.
Popup {
    id: popup

    property string filePath
    property string message
    property color backgroundColor: ScreenTheme.colors.toast
    // Its texts and buttons in the colour that reads on its fill, whatever the theme around it.
    readonly property color foreground: ThemeColorService.textOn(popup.backgroundColor)
    readonly property bool hasFile: DownloadFiles.exists(filePath)
    readonly property string fileName: DownloadFiles.shownName(popup.filePath)
    signal shareRequested(string path)
    signal folderRequested()

    function show(path, text) {
        close()
        filePath = path
        message = text
        open()
        timer.restart()
    }

    padding: 10
    background: Rectangle { color: popup.backgroundColor; radius: 8 }
    Timer { id: timer; interval: 5000; onTriggered: popup.close() }

    contentItem: RowLayout {
        Material.foreground: popup.foreground
        Label { text: "\u2714"; color: popup.foreground }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "messageText"
                Layout.fillWidth: true
                text: popup.message
                textFormat: Text.PlainText
                color: popup.foreground
                maximumLineCount: 2
                elide: Text.ElideRight
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "fileNameText"
                visible: popup.fileName.length > 0
                Layout.fillWidth: true
                text: popup.fileName
                textFormat: Text.PlainText
                color: popup.foreground
                opacity: 0.8
                font.pixelSize: 12
                elide: Text.ElideMiddle
            }
        }
        ToolButton {
            objectName: "shareButton"
            visible: popup.hasFile
            text: Catalog.text("browser_ui", "share")
            onClicked: { popup.close(); popup.shareRequested(popup.filePath) }
        }
        ToolButton {
            text: Catalog.text("browser_ui", "open_downloads_folder")
            onClicked: { popup.close(); popup.folderRequested() }
        }
    }
}
