pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Desktop
import Corvane.Platform
import Corvane.Ui

// The developer tools of one tab's page: its source, its console with a JavaScript prompt, and its
// requests. Opened with the tab's controller and address; the close button pops it.
Page {
    id: page
    objectName: "devToolsPage"

    property alias controller: tools.controller
    property alias url: tools.url
    readonly property alias state: tools
    // Elements 0, Console 1, Network 2.
    property alias currentTab: tabs.currentIndex
    readonly property bool dark: Holders.theme ? Holders.theme.dark : false
    readonly property color ink: ThemeColorService.colorsFor(page.dark).text
    readonly property color muted: ThemeColorService.colorsFor(page.dark).textSecondary
    readonly property color bar: ThemeColorService.colorsFor(page.dark).chip

    function close() {
        if (page.StackView.view && page.StackView.view.currentItem === page)
            page.StackView.view.pop()
    }
    function toast(text) { MessageBars.show(text, 2000) }

    DevToolsPageState { id: tools }

    background: Rectangle { color: ThemeColorService.colorsFor(page.dark).background }

    component ToolIcon: ToolButton {
        id: icon
        required property string glyph
        required property string tip
        contentItem: GlyphIcon { glyph: PlatformGlyphs.stock(icon.glyph); size: 20; color: page.ink }
        ToolTip.visible: hovered
        ToolTip.text: icon.tip
    }
    component Status: Label {
        Layout.fillWidth: true
        font.family: "monospace"
        font.pixelSize: 12
        color: page.muted
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
    }
    component Empty: Label {
        anchors.centerIn: parent
        color: page.muted
        horizontalAlignment: Text.AlignHCenter
    }

    header: ToolBar {
        background: Rectangle { color: page.bar }
        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                ToolButton {
                    objectName: "closeButton"
                    contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 22; color: page.ink }
                    onClicked: page.close()
                }
                Label { objectName: "devToolsTitle"; text: Catalog.text("browser_extra", "dev_tools_title"); textFormat: Text.PlainText; font.bold: true; font.pixelSize: 17; color: page.ink; Layout.fillWidth: true }
            }
            TabBar {
                id: tabs
                objectName: "devToolsTabs"
                Layout.fillWidth: true
                background: Rectangle { color: page.bar }
                TabButton { objectName: "elementsTab"; text: Catalog.text("browser_extra", "dev_tab_elements") }
                TabButton { objectName: "consoleTab"; text: Catalog.text("browser_extra", "dev_tab_console") }
                TabButton { objectName: "networkTab"; text: Catalog.text("browser_extra", "dev_tab_network") }
            }
        }
    }

    StackLayout {
        anchors.fill: parent
        currentIndex: tabs.currentIndex

        // Elements
        ColumnLayout {
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Status { objectName: "elementsStatus"; text: tools.elementsStatus }
                ToolIcon { objectName: "refreshHtml"; glyph: "refresh"; tip: Catalog.text("downloads", "refresh_tooltip"); onClicked: tools.refreshHtml() }
                ToolIcon {
                    objectName: "copyHtml"
                    glyph: "content_copy"
                    tip: Catalog.text("desktop_menu", "copy")
                    onClicked: if (tools.copyHtml()) page.toast("HTML copied")
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                BusyIndicator { anchors.centerIn: parent; running: tools.loading; visible: tools.loading }
                Flickable {
                    id: sourceView
                    anchors.fill: parent
                    anchors.margins: 8
                    visible: !tools.loading
                    clip: true
                    contentWidth: sourceText.implicitWidth
                    contentHeight: sourceText.implicitHeight
                    ScrollBar.vertical: ScrollBar {}
                    ScrollBar.horizontal: ScrollBar {}
                    TextEdit {
                        id: sourceText
                        objectName: "sourceText"
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.RichText
                        wrapMode: TextEdit.NoWrap
                        font.family: "monospace"
                        font.pixelSize: 12
                        text: tools.source === "" ? "" : tools.highlightedSource(page.dark)
                    }
                }
            }
        }

        // Console
        ColumnLayout {
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Status { objectName: "consoleStatus"; text: tools.consoleStatus }
                ToolIcon { objectName: "refreshLogs"; glyph: "refresh"; tip: Catalog.text("downloads", "refresh_tooltip"); onClicked: tools.refreshLogs() }
                ToolIcon { objectName: "clearLogs"; glyph: "delete"; tip: Catalog.text("settings", "clear"); onClicked: tools.clearLogs() }
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ListView {
                    anchors.fill: parent
                    clip: true
                    model: tools.logs
                    delegate: ColumnLayout {
                        id: row
                        required property var modelData
                        width: ListView.view.width
                        spacing: 0
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.margins: 8
                            GlyphIcon {
                                Layout.alignment: Qt.AlignTop
                                glyph: PlatformGlyphs.stock(row.modelData.icon)
                                size: 16
                                color: row.modelData.color !== "" ? row.modelData.color : page.muted
                            }
                            TextEdit {
                                Layout.fillWidth: true
                                text: row.modelData.message
                                readOnly: true
                                selectByMouse: true
                                textFormat: TextEdit.PlainText
                                wrapMode: TextEdit.WrapAnywhere
                                font.family: "monospace"
                                font.pixelSize: 12
                                color: page.ink
                            }
                        }
                        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Qt.alpha(page.muted, 0.25) }
                    }
                }
                Empty { visible: tools.logs.length === 0; text: Catalog.text("browser_extra", "dev_console_empty") }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: prompt.implicitHeight + 16
                color: page.bar
                ColumnLayout {
                    id: prompt
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 8
                    TextEdit {
                        objectName: "evalResult"
                        Layout.fillWidth: true
                        visible: tools.evalResult !== ""
                        text: tools.evalResult
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.WrapAnywhere
                        font.family: "monospace"
                        font.pixelSize: 12
                        color: page.ink
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Label { text: ">"; font.family: "monospace"; color: page.muted }
                        ThemeTextField {
                            id: input
                            objectName: "evalInput"
                            Layout.fillWidth: true
                            placeholderText: Catalog.text("browser_extra", "dev_mode_run_js_label")
                            font.family: "monospace"
                            onAccepted: tools.runEval(input.text)
                        }
                        Button {
                            objectName: "runEval"
                            text: Catalog.text("browser_extra", "dev_mode_run_js_button")
                            contentItem: RowLayout {
                                GlyphIcon { glyph: PlatformGlyphs.stock("play_arrow"); size: 18; color: page.ink }
                                Label { text: Catalog.text("browser_extra", "dev_mode_run_js_button"); color: page.ink }
                            }
                            onClicked: tools.runEval(input.text)
                        }
                    }
                }
            }
        }

        // Network
        ColumnLayout {
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Status { objectName: "networkStatus"; text: tools.networkStatus }
                ToolIcon { objectName: "refreshNet"; glyph: "refresh"; tip: Catalog.text("downloads", "refresh_tooltip"); onClicked: tools.refreshNet() }
                ToolIcon { objectName: "clearNet"; glyph: "delete"; tip: Catalog.text("settings", "clear"); onClicked: tools.clearNet() }
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ListView {
                    anchors.fill: parent
                    clip: true
                    model: tools.requests
                    delegate: ItemDelegate {
                        id: request
                        required property var modelData
                        required property int index
                        objectName: "request_" + request.index
                        width: ListView.view.width
                        onClicked: {
                            tools.copyRequestUrl(request.index)
                            page.toast("URL copied")
                        }
                        contentItem: RowLayout {
                            Rectangle {
                                objectName: "requestDot"
                                implicitWidth: 10
                                implicitHeight: 10
                                radius: 5
                                color: request.modelData.dot
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Label {
                                    Layout.fillWidth: true
                                    text: request.modelData.url
                                    font.family: "monospace"
                                    font.pixelSize: 12
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    textFormat: Text.PlainText
                                    color: page.ink
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: request.modelData.line
                                    font.pixelSize: 11
                                    elide: Text.ElideRight
                                    textFormat: Text.PlainText
                                    color: page.muted
                                }
                            }
                        }
                    }
                }
                Empty { visible: tools.requests.length === 0; text: Catalog.text("browser_extra", "dev_network_empty") }
            }
        }
    }
}
