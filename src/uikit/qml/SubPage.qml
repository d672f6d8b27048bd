pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Ui

// The frame of a settings sub-page: the settings background, the sub-page app bar and a scrolling
// list padded for the window width, its groups given as content. open() pushes a page above it on
// the same navigator; the page leaves with close().
Page {
    id: page
    readonly property bool dark: Holders.theme ? Holders.theme.dark : false
    readonly property color cardColor: SettingsStyle.cardFill(page.dark)
    readonly property color textColor: SettingsStyle.primaryText(page.dark)
    readonly property color captionColor: SettingsStyle.caption(page.dark, SettingsStyle.revision)
    property color pageColor: SettingsStyle.pageBackground(page.dark)
    // The accent as text or icon on the page's cards and on the page itself, moved until it reads
    // there (a pale accent on a light card, a dark one on a dark card).
    readonly property color accentOnCard: ThemeColorService.readableOn(ThemeColorService.accent, page.cardColor, ThemeColorService.revision)
    readonly property color accentOnPage: ThemeColorService.readableOn(ThemeColorService.accent, page.pageColor, ThemeColorService.revision)
    property real sidePadding: SettingsStyle.listPadding(page.width)
    property real listTopPadding: 16
    property real listBottomPadding: 32
    default property alias content: column.data
    property alias flickable: list
    signal closeRequested()

    function close() {
        page.closeRequested()
        const view = page.StackView.view
        if (view && view.currentItem === page && view.depth > 1)
            view.pop()
    }
    // Pushes url on this page's navigator (the app's when it has none) and answers the page; the
    // page leaves again when it asks to.
    function open(url, properties) {
        return SettingsNav.push(page, url, properties)
    }

    padding: 0
    background: Rectangle { color: page.pageColor }
    property alias headerActions: appBar.actions
    header: SubAppBar {
        id: appBar
        title: page.title
        foreground: page.textColor
        backgroundColor: page.pageColor
        onBackRequested: page.close()
    }

    Flickable {
        id: list
        objectName: "settingsList"
        anchors.fill: parent
        contentHeight: column.implicitHeight + page.listTopPadding + page.listBottomPadding
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: page.sidePadding
            y: page.listTopPadding
            width: list.width - 2 * page.sidePadding
            spacing: 0
        }
    }
}
