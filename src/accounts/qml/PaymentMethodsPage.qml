pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Accounts

// "Payment methods": the privacy note, one tile per saved card (name and subtitle, never the
// number) or the empty state, and the add button; a tile opens the editor, its bin asks before
// removing. Opened only behind the sensitive-action gate.
SubPage {
    id: page
    objectName: "paymentMethodsPage"
    title: page.p("pm_title")
    function p(key) { return Catalog.text("payment_methods", key) }

    PaymentMethodsPageState {
        id: state
        Component.onCompleted: state.load()
    }

    headerActions: [
        ToolButton {
            objectName: "removeAllCards"
            visible: state.cards.length > 0
            Material.foreground: ThemeColorService.readableOn(ThemeColorService.destructive, page.pageColor)
            text: page.p("pm_clear_all")
            icon.source: ""
            onClicked: clearDialog.open()
        }
    ]

    SettingCard {
        objectName: "cardsPrivacy"
        fill: page.cardColor
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12
            SettingsIcon { Layout.alignment: Qt.AlignTop; name: "lock_rounded"; color: ThemeColorService.accent }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label { text: page.p("pm_privacy_title"); textFormat: Text.PlainText; font.bold: true; color: page.textColor }
                Label {
                    Layout.fillWidth: true
                    text: page.p("pm_privacy_body")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: page.captionColor
                }
            }
        }
    }

    ColumnLayout {
        objectName: "cardsEmpty"
        visible: state.loaded && state.cards.length === 0
        Layout.fillWidth: true
        Layout.topMargin: 32
        Layout.bottomMargin: 16
        spacing: 8
        SettingsIcon { Layout.alignment: Qt.AlignHCenter; name: "credit_card_off_rounded"; size: 48; color: page.captionColor }
        Label { Layout.alignment: Qt.AlignHCenter; text: page.p("pm_empty_title"); textFormat: Text.PlainText; font.bold: true; color: page.textColor }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: page.p("pm_empty_body")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: page.captionColor
        }
    }

    SettingCard {
        visible: state.cards.length > 0
        fill: page.cardColor
        Repeater {
            model: state.cards
            delegate: ColumnLayout {
                id: row
                required property var modelData
                required property int index
                Layout.fillWidth: true
                spacing: 0
                Divider { visible: row.index > 0; dark: page.dark }
                Tile {
                    objectName: "cardRow"
                    dark: page.dark
                    iconName: "credit_card_rounded"
                    title: row.modelData.label
                    subtitle: row.modelData.subtitle
                    onClicked: editor.edit(row.modelData.id)
                    ToolButton {
                        objectName: "removeCard"
                        ToolTip.visible: hovered
                        ToolTip.text: page.p("pm_remove")
                        contentItem: SettingsIcon { name: "delete_outline_rounded"; color: ThemeColorService.readableOn(ThemeColorService.destructive, page.cardColor) }
                        onClicked: removeDialog.ask(row.modelData.id)
                    }
                }
            }
        }
    }

    AccentButton {
        objectName: "addCard"
        Layout.fillWidth: true
        Layout.topMargin: 8
        Layout.preferredHeight: 52
        icon.source: ""
        text: page.p("pm_add")
        onClicked: editor.edit("")
    }

    CardEditorSheet {
        id: editor
        dark: page.dark
        cardColor: page.cardColor
        textColor: page.textColor
    }

    Dialog {
        id: removeDialog
        objectName: "removeCardDialog"
        property string cardId
        function ask(id) {
            removeDialog.cardId = id
            removeDialog.open()
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: Math.min(420, parent ? parent.width - 48 : 420)
        title: page.p("pm_confirm_remove_title")
        Label {
            objectName: "removeCardText"
            width: removeDialog.availableWidth
            text: removeDialog.cardId !== "" ? state.removeText(removeDialog.cardId) : ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
        }
        footer: DialogButtonBox {
            DialogButton { text: page.p("pm_cancel"); onClicked: removeDialog.close() }
            DestructiveButton {
                objectName: "confirmRemoveCard"
                text: page.p("pm_remove")
                onClicked: {
                    removeDialog.close()
                    state.remove(removeDialog.cardId)
                }
            }
        }
    }

    Dialog {
        id: clearDialog
        objectName: "removeAllCardsDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: Math.min(420, parent ? parent.width - 48 : 420)
        title: page.p("pm_confirm_clear_title")
        Label {
            width: clearDialog.availableWidth
            text: page.p("pm_confirm_clear_body")
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
        }
        footer: DialogButtonBox {
            DialogButton { text: page.p("pm_cancel"); onClicked: clearDialog.close() }
            DestructiveButton {
                objectName: "confirmRemoveAllCards"
                text: page.p("pm_clear_all")
                onClicked: {
                    clearDialog.close()
                    state.removeAll()
                }
            }
        }
    }
}
