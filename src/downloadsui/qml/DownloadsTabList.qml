pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.I18n
import Corvane.Ui
import Corvane.Downloadsui

// The list of one downloads tab, with its empty and no-results texts. The keyboard enters it once,
// at its current row (a kit list).
KeyList {
    id: list

    required property int tab
    required property DownloadsPageState pageState
    signal actionsRequested(string key, string name, string path)

    clip: true
    spacing: 12
    // Room below the last row, so it can scroll clear of floating buttons.
    bottomMargin: 80
    delegate: DownloadItemDelegate {
        required property int index
        tab: list.tab
        tabStop: ListView.isCurrentItem
        Keys.onUpPressed: list.moveCurrent(-1)
        Keys.onDownPressed: list.moveCurrent(1)
        onPressed: list.currentIndex = index
        selectionMode: list.pageState.selection.isSelectionMode
        onToggled: list.pageState.selection.toggleItemSelection(key)
        onLongPressed: list.pageState.selection.toggleItemSelection(key)
        onExpandRequested: {
            // A tap opens a finished file; other rows act through their own buttons.
            if (tab !== 1 || !hasFile)
                return
            // A file that opens a full-screen player brings the list back to this offset.
            list.pageState.saveScrollPosition(list.contentY)
            list.pageState.opened.selectDownload(key)
        }
        onActionsRequested: list.actionsRequested(key, name, path)
        onPauseRequested: list.pageState.tasks.pauseTask(taskId)
        onResumeRequested: list.pageState.tasks.resumeTask(taskId)
        onCancelRequested: list.pageState.tasks.cancelTask(taskId)
        onRetryRequested: list.pageState.tasks.retryTask(taskId)
    }
    Label {
        anchors.centerIn: parent
        visible: list.count === 0
        text: list.pageState.searchQuery.length > 0
              ? Catalog.text("downloads_search", "search_no_results", {query: list.pageState.searchQuery})
              : Catalog.text("downloads", list.tab === 0 ? "no_active_downloads" : list.tab === 1 ? "no_completed_downloads"
                                                                                              : "no_failed_downloads")
        textFormat: Text.PlainText
    }
}
