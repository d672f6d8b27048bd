pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Extensions
import Corvane.I18n
import Corvane.Platform
import Corvane.Ui

// The extension library: search either store, see what each result would be, install it after the
// permission review. Pushed without arguments; closes itself (or asks its opener to) with nothing.
Page {
    id: root
    objectName: "extensionLibraryPage"
    function t(key) { return Catalog.text("browser_extra", key) }

    // Pushed on the app navigator it closes itself; an opener with its own stack takes closeRequested.
    property bool closesItself: true
    signal closeRequested()
    readonly property bool dark: Holders.theme ? Holders.theme.dark : false
    readonly property var theme: root.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    readonly property color okText: ThemeColorService.readableOn(ThemeColorService.success, root.theme.card)
    readonly property alias libraryState: libState
    // How far the list is pulled past its top before letting go searches again.
    readonly property int pullDistance: 72

    function close() {
        libState.dispose()
        root.closeRequested()
        if (root.closesItself)
            AppNavigator.closeWithResult(root, null)
    }

    background: Rectangle { color: root.theme.scaffold }

    ExtensionLibraryPageState {
        id: libState
        onMessageRequested: function(text) { MessageBars.show(text, 3000) }
        onPermissionReviewRequested: function(id, name, version, rows, iconUrl) {
            const sheet = reviewSheet.createObject(root, {name: name, version: version, rows: rows, iconUrl: iconUrl,
                                                          dark: root.dark})
            sheet.answered.connect(function(install) {
                libState.answerPermissionReview(id, install)
                sheet.destroy()
            })
            sheet.open()
        }
    }
    Component {
        id: reviewSheet
        ExtensionPermissionReviewSheet {}
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                id: libraryBack
                objectName: "libraryBack"
                text: PlatformGlyphs.back.text
                font.family: PlatformGlyphs.back.family
                // The arrow points back along the reading direction.
                transform: Scale {
                    origin.x: libraryBack.width / 2
                    xScale: PlatformGlyphs.back.pointsAlongText && libraryBack.LayoutMirroring.enabled ? -1 : 1
                }
                onClicked: root.close()
            }
            Label {
                Layout.fillWidth: true
                text: Catalog.text("extension_store", "title")
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
        }
    }

    // One of the two stores; the selector's sliding highlight is its background.
    component SourceButton: AbstractButton {
        id: sourceButton
        required property string source
        required property string label
        required property color dot
        required property bool selected
        required property bool dark
        signal picked(string source)
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.fillHeight: true
        padding: 10
        contentItem: RowLayout {
            spacing: 6
            Rectangle { width: 8; height: 8; radius: 4; color: sourceButton.dot }
            Label {
                objectName: "sourceLabel"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                // Beside its dot, also when a store's name is in Latin letters right to left.
                horizontalAlignment: Text.AlignLeft
                text: sourceButton.label
                elide: Text.ElideRight
                maximumLineCount: 1
                font.weight: sourceButton.selected ? Font.Bold : Font.Medium
                color: sourceButton.selected ? ((sourceButton.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors).text) : ((sourceButton.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors).textSecondary)
            }
        }
        onClicked: sourceButton.picked(sourceButton.source)
    }

    Flickable {
        id: list
        objectName: "libraryList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}
        // Dragging the list puts the keyboard away; pulled past its top and let go, it searches again.
        onMovementStarted: Qt.inputMethod.hide()
        onDragEnded: if (list.contentY < list.originY - root.pullDistance) libState.refresh(searchField.text)

        ColumnLayout {
            id: content
            width: list.width
            spacing: 14

            ColumnLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 6
                Label {
                    text: root.t("ext_library_heading")
                    font.pixelSize: 24
                    font.weight: Font.Bold
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: root.t("ext_library_subtitle")
                }
                TextField {
                    id: searchField
                    objectName: "librarySearch"
                    Layout.fillWidth: true
                    placeholderText: root.t("ext_store_search_hint")
                    // The control's own hint grey is too faint on the light ground.
                    placeholderTextColor: root.theme.textSecondary
                    onTextEdited: libState.onSearchChanged(searchField.text)
                    onAccepted: libState.search(searchField.text)
                    rightPadding: clearButton.visible ? clearButton.width + 8 : 8
                    ToolButton {
                        id: clearButton
                        objectName: "librarySearchClear"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: searchField.text !== ""
                        text: PlatformGlyphs.close.text
                        font.family: PlatformGlyphs.close.family
                        onClicked: {
                            searchField.clear()
                            libState.onSearchChanged("")
                            searchField.forceActiveFocus()
                        }
                    }
                }
                Item {
                    id: selector
                    objectName: "sourceSelector"
                    Layout.fillWidth: true
                    implicitHeight: 44
                    readonly property int selectedIndex: libState.source === "firefox" ? 1 : 0
                    Rectangle {
                        anchors.fill: parent
                        radius: 14
                        color: root.theme.chip
                    }
                    Rectangle {
                        objectName: "sourceHighlight"
                        readonly property alias move: highlightMove
                        y: 4
                        width: (selector.width - 8) / 2
                        height: selector.height - 8
                        // Behind the chosen store's button, on the side the row of buttons puts it
                        // in the reading direction (right to left the first store lies on the right).
                        x: 4 + (selector.LayoutMirroring.enabled ? 1 - selector.selectedIndex : selector.selectedIndex) * width
                        radius: 10
                        color: root.theme.elevated
                        Behavior on x {
                            NumberAnimation { id: highlightMove; duration: 180; easing.type: Easing.OutCubic }
                        }
                    }
                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: 4
                        spacing: 0
                        SourceButton {
                            objectName: "sourceChrome"
                            source: "chrome"
                            label: root.t("ext_source_chrome")
                            dot: root.theme.webStoreMark
                            selected: libState.source === "chrome"
                            dark: root.dark
                            onPicked: function(source) { libState.selectSource(source) }
                        }
                        SourceButton {
                            objectName: "sourceFirefox"
                            source: "firefox"
                            label: root.t("ext_source_firefox")
                            dot: root.theme.addonMark
                            selected: libState.source === "firefox"
                            dark: root.dark
                            onPicked: function(source) { libState.selectSource(source) }
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Label {
                    objectName: "resultHeader"
                    Layout.fillWidth: true
                    text: libState.resultHeader
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "resultCount"
                    visible: !libState.loading && libState.error === ""
                    text: libState.results.length
                }
            }

            // Loading: five placeholder cards.
            Repeater {
                model: libState.loading ? 5 : 0
                delegate: Rectangle {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    height: 96
                    radius: 16
                    color: root.theme.card
                }
            }

            ColumnLayout {
                objectName: "libraryMessage"
                visible: !libState.loading && (libState.error !== "" || libState.results.length === 0)
                Layout.fillWidth: true
                Layout.margins: 24
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignHCenter
                    text: PlatformGlyphs.stock(libState.error !== "" ? "cloud_off" : "search").text
                    font.family: PlatformGlyphs.stock("search").family
                    font.pixelSize: 36
                    color: ThemeColorService.accent
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "libraryMessageTitle"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: libState.error !== "" ? root.t("ext_store_error")
                                             : root.t("ext_store_empty")
                }
                Label {
                    objectName: "libraryMessageDetail"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: libState.error !== "" ? libState.error
                                             : root.t("ext_library_try_another")
                }
                Button {
                    objectName: "libraryRetry"
                    Layout.alignment: Qt.AlignHCenter
                    visible: libState.error !== ""
                    text: Catalog.text("browser_ui", "retry")
                    onClicked: libState.search(searchField.text)
                }
            }

            GridLayout {
                objectName: "libraryGrid"
                visible: !libState.loading && libState.error === ""
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                columns: Math.max(1, Math.ceil((root.width - 32) / 572))
                columnSpacing: 12
                rowSpacing: 12
                Repeater {
                    model: libState.loading ? [] : libState.results
                    delegate: Rectangle {
                        id: card
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.maximumWidth: 560
                        height: 208
                        radius: 16
                        color: root.theme.card
                        readonly property color storeColour: card.modelData.source === "chrome" ? root.theme.webStoreMark : root.theme.addonMark
                        ColumnLayout {
                            anchors.fill: parent
                            anchors.margins: 14
                            spacing: 8
                            RowLayout {
                                spacing: 12
                                Rectangle {
                                    width: 56
                                    height: 56
                                    radius: 14
                                    color: Qt.alpha(card.storeColour, 0.11)
                                    Image {
                                        id: cardIcon
                                        anchors.fill: parent
                                        source: card.modelData.iconUrl
                                        fillMode: Image.PreserveAspectCrop
                                        visible: status === Image.Ready
                                    }
                                    Text {
                                        anchors.centerIn: parent
                                        visible: cardIcon.status !== Image.Ready
                                        text: PlatformGlyphs.stock("extension").text
                                        font.family: PlatformGlyphs.stock("extension").family
                                        font.pixelSize: 28
                                        color: card.storeColour
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    RowLayout {
                                        Label {
                                            textFormat: Text.PlainText
                                            text: card.modelData.badge
                                            font.pixelSize: 10
                                            font.weight: Font.Bold
                                            color: card.storeColour
                                        }
                                        Label {
                                            visible: card.modelData.featured
                                            text: root.t("ext_featured")
                                            font.pixelSize: 10
                                            font.weight: Font.Bold
                                            color: root.okText
                                        }
                                    }
                                    Label {
                                        objectName: "cardName"
                                        Layout.fillWidth: true
                                        text: card.modelData.name
                                        textFormat: Text.PlainText
                                        maximumLineCount: 2
                                        wrapMode: Text.Wrap
                                        elide: Text.ElideRight
                                        font.weight: Font.DemiBold
                                    }
                                }
                            }
                            Label {
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                text: card.modelData.description
                                textFormat: Text.PlainText
                                maximumLineCount: 2
                                wrapMode: Text.Wrap
                                elide: Text.ElideRight
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                Label {
                                    textFormat: Text.PlainText
                                    visible: card.modelData.rating !== ""
                                    text: PlatformGlyphs.star.text + " " + card.modelData.rating
                                    color: ThemeColorService.readableOn(root.theme.warning, root.theme.card)
                                }
                                Label {
                                    textFormat: Text.PlainText
                                    visible: card.modelData.users !== ""
                                    text: card.modelData.users
                                }
                                Item { Layout.fillWidth: true }
                                Label {
                                    objectName: "installedChip"
                                    visible: card.modelData.state === "installed"
                                    text: PlatformGlyphs.check.text + " " + root.t("ext_store_installed")
                                    color: root.okText
                                }
                                BusyIndicator {
                                    visible: card.modelData.state === "installing"
                                    running: visible
                                    implicitWidth: 36
                                    implicitHeight: 36
                                }
                                AccentButton {
                                    objectName: "installButton"
                                    visible: card.modelData.state === "install"
                                    text: root.t("ext_store_install")
                                    onClicked: libState.install(card.modelData.key)
                                }
                            }
                        }
                    }
                }
            }

            Label {
                objectName: "trustFooter"
                visible: libState.trustFooter !== ""
                Layout.fillWidth: true
                Layout.bottomMargin: 24
                horizontalAlignment: Text.AlignHCenter
                text: libState.trustFooter
                color: ThemeColorService.readableOn(ThemeColorService.success, root.theme.scaffold)
            }
        }
    }

    BusyIndicator {
        objectName: "libraryRefreshSpinner"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        implicitWidth: 36
        implicitHeight: 36
        running: libState.refreshing
        visible: running
        Material.accent: ThemeColorService.accent
    }

    Component.onCompleted: libState.start()
    Component.onDestruction: libState.dispose()
}
