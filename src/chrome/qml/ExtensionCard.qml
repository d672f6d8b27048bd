pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// One installed extension or user script: collapsed it names the entry and summarises where and
// when it runs; a tap opens the details, the page buttons, the switches and removal.
Rectangle {
    id: card
    required property var entry
    required property ExtensionsPageState pageState
    property bool dark: true
    readonly property var theme: card.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    readonly property color textColour: card.theme.text
    readonly property color subtle: card.theme.textSecondary
    readonly property color kind: card.entry.kindColour !== "" ? card.entry.kindColour : ThemeColorService.accent
    signal resultChosen(string result)
    signal inspectRequested(string entryId)
    signal removeRequested(string entryId, string entryName)

    function t(key) { return Catalog.text("browser_extra", key) }

    objectName: "extensionCard"
    implicitHeight: body.implicitHeight + 28
    radius: 16
    color: card.theme.card
    border.width: card.entry.expanded ? 1.5 : 1
    border.color: card.entry.expanded ? Qt.alpha(card.kind, 0.32) : card.theme.outline
    Behavior on border.width { NumberAnimation { duration: 180 } }

    MouseArea {
        anchors.fill: parent
        onClicked: card.pageState.toggleExpanded(card.entry.id)
    }
    KeyStop { name: card.entry.name; onActivated: card.pageState.toggleExpanded(card.entry.id) }

    component Chip: Rectangle {
        id: chip
        required property string text
        property color tint: card.subtle
        implicitWidth: chipLabel.implicitWidth + 16
        implicitHeight: 24
        radius: 12
        color: Qt.alpha(chip.tint, 0.12)
        Label {
            id: chipLabel
            anchors.centerIn: parent
            text: chip.text
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: ThemeColorService.readableOn(chip.tint, Qt.tint(card.theme.card, chip.color))
        }
    }
    component Section: ColumnLayout {
        id: section
        required property string title
        default property alias content: flow.data
        Layout.fillWidth: true
        spacing: 6
        Label {
            text: section.title.toUpperCase()
            textFormat: Text.PlainText
            font.pixelSize: 11
            font.bold: true
            color: card.subtle
        }
        Flow { id: flow; Layout.fillWidth: true; spacing: 6 }
    }

    ColumnLayout {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                width: 40
                height: 40
                radius: 10
                color: card.entry.enabled ? Qt.alpha(card.kind, 0.18) : card.theme.overlay
                Image {
                    id: iconImage
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    fillMode: Image.PreserveAspectFit
                    source: card.entry.icon
                    visible: status === Image.Ready
                    opacity: card.entry.enabled ? 1 : 0.5
                }
                GlyphIcon {
                    anchors.centerIn: parent
                    visible: !iconImage.visible
                    glyph: PlatformGlyphs.stock(card.entry.kindIcon)
                    size: 22
                    color: card.entry.enabled ? ThemeColorService.readableOn(card.kind, Qt.tint(card.theme.card, Qt.alpha(card.kind, 0.18))) : card.subtle
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "extensionName"
                    Layout.fillWidth: true
                    text: card.entry.name
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: 15
                    elide: Text.ElideRight
                    color: card.entry.enabled ? card.textColour : card.subtle
                }
                RowLayout {
                    spacing: 6
                    Label {
                        visible: card.entry.author !== ""
                        text: card.entry.author + " ·"
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: card.subtle
                    }
                    Label { text: "v" + card.entry.version; textFormat: Text.PlainText; font.pixelSize: 12; color: card.subtle }
                    Chip { text: card.entry.kindLabel; tint: card.kind }
                }
            }
            Switch {
                objectName: "extensionEnabled"
                checked: card.entry.enabled
                onToggled: card.pageState.setEnabled(card.entry.id, checked)
            }
        }

        Label {
            Layout.fillWidth: true
            visible: card.entry.description !== ""
            text: card.entry.description
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: card.entry.expanded ? 1000 : 2
            elide: Text.ElideRight
            color: card.subtle
        }

        RowLayout {
            Layout.fillWidth: true
            Repeater {
                model: card.entry.expanded ? [] : card.entry.chips
                delegate: Chip { required property string modelData; text: modelData }
            }
            Item { Layout.fillWidth: true }
            GlyphIcon {
                glyph: PlatformGlyphs.stock("expand_more")
                size: 22
                color: card.subtle
                rotation: card.entry.expanded ? 180 : 0
                Behavior on rotation { NumberAnimation { duration: 200 } }
            }
        }

        RowLayout {
            visible: card.entry.devLine
            spacing: 4
            Label { text: Catalog.text("browser_extra", "ext_card_id", {id: card.entry.id}); font.family: "monospace"; font.pixelSize: 12; color: card.subtle; textFormat: Text.PlainText }
            Label {
                objectName: "inspectViewsLink"
                text: "<u>" + card.t("ext_dev_inspect_views") + ": " + card.t("ext_dev_service_worker") + "</u>"
                textFormat: Text.StyledText
                font.pixelSize: 12
                color: ThemeColorService.accent
                MouseArea { anchors.fill: parent; onClicked: card.inspectRequested(card.entry.id) }
                KeyStop { name: card.t("ext_dev_inspect_views"); onActivated: card.inspectRequested(card.entry.id) }
            }
        }

        ColumnLayout {
            objectName: "extensionDetails"
            visible: card.entry.expanded
            Layout.fillWidth: true
            spacing: 12
            Rectangle { Layout.fillWidth: true; height: 1; color: card.theme.divider }
            Section {
                visible: card.entry.runsOn.length > 0
                title: card.t("ext_runs_on")
                Repeater { model: card.entry.runsOn; delegate: Chip { required property string modelData; text: modelData } }
            }
            Section {
                visible: card.entry.excludes.length > 0
                title: card.t("ext_excludes")
                Repeater { model: card.entry.excludes; delegate: Chip { required property string modelData; text: modelData } }
            }
            Section {
                title: card.t("ext_timing")
                Chip { text: card.entry.timing }
            }
            Section {
                visible: card.entry.grants.length > 0
                title: card.entry.grantsTitle
                Repeater { model: card.entry.grants; delegate: Chip { required property string modelData; text: modelData } }
            }
            Section {
                visible: card.entry.hostPermissions.length + card.entry.declaredPermissions.length > 0
                title: Catalog.text("browser_extra", "ext_permission_review")
                Repeater {
                    model: card.entry.hostPermissions
                    delegate: Chip { required property string modelData; text: modelData; tint: card.theme.warning }
                }
                Repeater { model: card.entry.declaredPermissions; delegate: Chip { required property string modelData; text: modelData } }
            }
            Section {
                title: card.t("ext_code_size")
                Chip { text: card.entry.codeSize }
            }
            Section {
                visible: card.entry.source !== ""
                title: card.t("ext_source")
                Label {
                    objectName: "extensionSource"
                    text: card.entry.source
                    textFormat: Text.PlainText
                    color: ThemeColorService.accent
                    elide: Text.ElideRight
                    MouseArea {
                        anchors.fill: parent
                        onClicked: card.resultChosen(card.pageState.resultFor(card.entry.id, "source"))
                    }
                    KeyStop { name: card.entry.source; onActivated: card.resultChosen(card.pageState.resultFor(card.entry.id, "source")) }
                }
            }
            AccentButton {
                objectName: "extensionOpenPopup"
                Layout.fillWidth: true
                visible: card.entry.hasPopup
                text: card.t("ext_open_popup")
                onClicked: card.resultChosen(card.pageState.resultFor(card.entry.id, "popup"))
            }
            Button {
                objectName: "extensionOpenOptions"
                Layout.fillWidth: true
                visible: card.entry.hasOptions
                text: card.t("ext_open_options")
                onClicked: card.resultChosen(card.pageState.resultFor(card.entry.id, "options"))
            }
            Button {
                objectName: "extensionOpenHomepage"
                Layout.fillWidth: true
                visible: card.entry.hasHomepage
                text: card.t("ext_open_homepage")
                onClicked: card.resultChosen(card.pageState.resultFor(card.entry.id, "homepage"))
            }
            Switch {
                objectName: "extensionPin"
                visible: card.entry.canPin
                text: card.t("ext_pin_to_toolbar")
                checked: card.entry.pinned
                onToggled: card.pageState.setPinned(card.entry.pinKey, checked)
            }
            Switch {
                objectName: "extensionPrivate"
                visible: card.entry.canPrivate
                text: card.t("ext_allow_in_private")
                checked: card.entry.allowedInPrivate
                onToggled: card.pageState.setAllowedInPrivate(card.entry.id, checked)
            }
            Button {
                objectName: "extensionRemove"
                Layout.fillWidth: true
                visible: card.entry.removable
                text: Catalog.text("bookmark", "ext_remove")
                onClicked: card.removeRequested(card.entry.id, card.entry.name)
            }
        }
    }
}
