pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// Search: the built-in engines, the user's own engines (added and removed here) and the AI
// answer services; one of them is the choice.
SubPage {
    id: page
    objectName: "searchSettingsPage"
    title: page.s("search_label")
    readonly property color accent: OsselColors.primary
    readonly property alias state: search
    function s(key) { return Catalog.text("settings", key) }
    function e(key) { return Catalog.text("search_engine", key) }

    SearchSettingsState { id: search }

    SubLabel { text: page.s("search_engine"); color: page.captionColor }
    Repeater {
        model: search.engines
        delegate: RadioCard {
            required property var modelData
            objectName: "engine_" + modelData.id
            dark: page.dark
            cardColor: page.cardColor
            titleColor: page.textColor
            subtitleColor: page.captionColor
            logo: modelData.logo
            title: modelData.name
            selected: modelData.selected
            onClicked: search.chooseEngine(modelData.id)
        }
    }

    RowLayout {
        Layout.topMargin: 40
        Layout.fillWidth: true
        SubLabel { Layout.fillWidth: true; text: page.e("custom_engines"); color: page.captionColor }
        Button {
            objectName: "addEngine"
            flat: true
            contentItem: Row {
                spacing: 4
                SettingsIcon { name: "add_rounded"; size: 18; color: ThemeColorService.readableOn(page.accent, page.pageColor, ThemeColorService.revision) }
                Label { text: page.e("add_engine"); textFormat: Text.PlainText; color: ThemeColorService.readableOn(page.accent, page.pageColor, ThemeColorService.revision); font.weight: Font.DemiBold }
            }
            onClicked: addSheet.open()
        }
    }
    Label {
        objectName: "customEnginesHint"
        visible: search.customEngines.length === 0
        Layout.leftMargin: 4
        text: page.e("engine_url_hint")
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: ScreenTheme.colors.textSecondary
    }
    Repeater {
        model: search.customEngines
        delegate: Rectangle {
            id: row
            required property var modelData
            objectName: "customEngine_" + row.modelData.id
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            implicitHeight: 52
            radius: 12
            color: page.cardColor
            border.width: row.modelData.stored ? 2 : 1
            border.color: row.modelData.selected ? page.accent : ThemeColorService.colorsFor(page.dark).cardStroke
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 4
                spacing: 12
                ItemDelegate {
                    focusPolicy: Qt.StrongFocus
                    objectName: "chooseCustomEngine"
                    Layout.fillWidth: true
                    background: Item {}
                    onClicked: search.chooseEngine(row.modelData.id)
                    contentItem: RowLayout {
                        spacing: 12
                        Item {
                            implicitWidth: 26
                            implicitHeight: 26
                            Image {
                                id: customLogo
                                anchors.fill: parent
                                source: row.modelData.logo
                                visible: status === Image.Ready
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                            }
                            SettingsIcon { anchors.centerIn: parent; visible: customLogo.status === Image.Error; name: "search_rounded"; size: 24; color: ScreenTheme.colors.textSecondary }
                        }
                        Label { Layout.fillWidth: true; text: row.modelData.name; textFormat: Text.PlainText; elide: Text.ElideRight; font.pixelSize: 15; font.weight: Font.Medium; color: page.textColor }
                    }
                }
                SettingsIcon { visible: row.modelData.selected; name: "check_circle_rounded"; size: 20; color: page.accent }
                ToolButton {
                    objectName: "removeCustomEngine"
                    ToolTip.visible: hovered
                    ToolTip.text: page.e("engine_delete")
                    Accessible.name: page.e("engine_delete")
                    contentItem: SettingsIcon { name: "delete_outline_rounded"; size: 20; color: ScreenTheme.colors.errorText }
                    onClicked: {
                        removeDialog.engineId = row.modelData.id
                        removeDialog.engineName = row.modelData.name
                        removeDialog.open()
                    }
                }
            }
        }
    }

    SubLabel { Layout.topMargin: 20; text: page.s("ai_extensions"); color: page.captionColor }
    Label {
        Layout.leftMargin: 4
        Layout.bottomMargin: 8
        Layout.fillWidth: true
        text: page.s("ai_extensions_desc")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: page.captionColor
    }
    Repeater {
        model: search.aiProviders
        delegate: RadioCard {
            required property var modelData
            objectName: "ai_" + modelData.id
            dark: page.dark
            cardColor: page.cardColor
            titleColor: page.textColor
            subtitleColor: page.captionColor
            logo: modelData.logo
            title: modelData.name
            subtitle: modelData.description
            selected: modelData.selected
            onClicked: search.chooseAiProvider(modelData.id)
        }
    }

    Dialog {
        id: removeDialog
        objectName: "removeEngineDialog"
        property string engineId
        property string engineName
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: Math.min(parent ? parent.width - 48 : 400, 400)
        title: page.e("engine_delete_confirm")
        background: Rectangle { radius: 16; color: page.cardColor }
        contentItem: Label { text: removeDialog.engineName; textFormat: Text.PlainText; wrapMode: Text.Wrap; color: page.textColor }
        footer: DialogButtonBox {
            background: Item {}
            DialogButton { text: page.e("engine_cancel"); Material.foreground: page.accent; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            DialogButton { objectName: "removeEngineConfirm"; text: page.e("engine_delete"); Material.foreground: ThemeColorService.readableOn(ThemeColorService.destructive, page.cardColor); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: search.removeEngine(removeDialog.engineId)
    }

    ResponsiveBottomSheet {
        id: addSheet
        objectName: "addEngineSheet"
        property string error
        backgroundColor: page.pageColor
        onOpened: {
            addSheet.error = ""
            nameField.clear()
            urlField.clear()
            iconField.clear()
        }

        component EngineField: ColumnLayout {
            id: engineField
            property string label
            property string hint
            property alias text: input.text
            property alias field: input
            property int hints: Qt.ImhNoPredictiveText
            Layout.fillWidth: true
            spacing: 4
            function clear() { input.clear() }
            Label { text: engineField.label; textFormat: Text.PlainText; font.pixelSize: 12; font.weight: Font.DemiBold; color: ScreenTheme.colors.textSecondary }
            TextField {
                id: input
                Layout.fillWidth: true
                placeholderText: engineField.hint
                placeholderTextColor: ScreenTheme.colors.textHint
                // The field and its hint lead whatever their script (an address in a right-to-left sheet).
                horizontalAlignment: TextInput.AlignLeft
                inputMethodHints: engineField.hints
                font.pixelSize: 14
                color: page.textColor
                background: Rectangle { radius: 10; color: page.cardColor; border.width: 1; border.color: ScreenTheme.colors.textSecondary }
            }
        }

        ColumnLayout {
            x: 20
            width: parent.width - 40
            spacing: 0
            RowLayout {
                Layout.topMargin: 24
                Layout.fillWidth: true
                Label { Layout.fillWidth: true; text: page.e("add_engine"); textFormat: Text.PlainText; font.pixelSize: 17; font.bold: true; color: page.textColor }
                Button { flat: true; text: page.e("engine_cancel"); onClicked: addSheet.close() }
            }
            EngineField { id: nameField; objectName: "engineName"; Layout.topMargin: 16; label: page.e("engine_name"); hint: page.e("engine_name_hint") }
            EngineField { id: urlField; objectName: "engineUrl"; Layout.topMargin: 10; label: page.e("engine_url"); hint: page.e("engine_url_hint"); hints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText }
            EngineField { id: iconField; objectName: "engineIcon"; Layout.topMargin: 10; label: page.e("engine_favicon_hint"); hint: "https://…"; hints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText }
            Label {
                objectName: "engineError"
                visible: addSheet.error.length > 0
                Layout.topMargin: 8
                Layout.fillWidth: true
                text: addSheet.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: ScreenTheme.colors.errorText
            }
            AccentButton {
                objectName: "engineSave"
                Layout.topMargin: 16
                Layout.bottomMargin: 24
                Layout.fillWidth: true
                text: page.e("engine_save")
                font.pixelSize: 15
                font.weight: Font.DemiBold
                onClicked: {
                    addSheet.error = search.saveEngine(nameField.text, urlField.text, iconField.text)
                    if (addSheet.error.length === 0)
                        addSheet.close()
                }
            }
        }
    }
}
