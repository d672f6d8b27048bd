pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Accounts

// The sheet that adds or edits a card: six fields (the number, month and year take digits only),
// the one error of the first failing check, and the save button that shows a ring while storing.
ResponsiveBottomSheet {
    id: sheet
    objectName: "cardEditorSheet"
    property bool dark: false
    property color cardColor: ScreenTheme.colors.card
    property color textColor: ScreenTheme.colors.text
    function p(key) { return Catalog.text("payment_methods", key) }

    // The sheet opens once the card is read (a saved card's number only after the check passed).
    function edit(id) {
        editor.cardId = id
        editor.readFields()
    }

    backgroundColor: sheet.cardColor

    CardEditorSheetState {
        id: editor
        onSaved: sheet.finish(true)
        onFieldsRead: fields => {
            nickname.text = fields.nickname
            holder.text = fields.holderName
            number.text = fields.number
            month.text = fields.expMonth
            year.text = fields.expYear
            zip.text = fields.billingZip
            sheet.open()
        }
    }

    // One labelled one-line field; no field asks the platform for suggestions.
    component Field: ColumnLayout {
        id: field
        required property string label
        property string hint
        property alias text: input.text
        property alias input: input
        Layout.fillWidth: true
        spacing: 4
        Label { text: field.label; textFormat: Text.PlainText; font.pixelSize: 12; color: sheet.textColor }
        ThemeTextField {
            id: input
            Layout.fillWidth: true
            placeholderText: field.hint
            // A name or a number in Latin letters leads the field in a right-to-left sheet too.
            horizontalAlignment: TextInput.AlignLeft
            font.pixelSize: 15
            selectByMouse: true
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 10
        Label {
            Layout.margins: 16
            Layout.bottomMargin: 0
            text: sheet.p(editor.cardId === "" ? "pm_add_title" : "pm_edit_title")
            textFormat: Text.PlainText
            font.pixelSize: 18
            font.bold: true
            color: sheet.textColor
        }
        ColumnLayout {
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.fillWidth: true
            spacing: 10
            Field { id: nickname; objectName: "cardNickname"; label: sheet.p("pm_nickname"); hint: sheet.p("pm_nickname_hint") }
            Field { id: holder; objectName: "cardHolder"; label: sheet.p("pm_holder"); hint: sheet.p("pm_holder_hint") }
            Field {
                id: number
                objectName: "cardNumber"
                label: sheet.p("pm_number")
                hint: sheet.p("pm_number_hint")
                input.maximumLength: 23
                input.inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData
                input.validator: RegularExpressionValidator { regularExpression: /[0-9 ]*/ }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Field {
                    id: month
                    objectName: "cardMonth"
                    label: sheet.p("pm_exp_month")
                    input.maximumLength: 2
                    input.inputMethodHints: Qt.ImhDigitsOnly
                    input.validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                }
                Field {
                    id: year
                    objectName: "cardYear"
                    label: sheet.p("pm_exp_year")
                    input.maximumLength: 4
                    input.inputMethodHints: Qt.ImhDigitsOnly
                    input.validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                }
            }
            Field { id: zip; objectName: "cardZip"; label: sheet.p("pm_zip"); hint: sheet.p("pm_zip_hint") }
            Label {
                objectName: "cardError"
                Layout.fillWidth: true
                visible: editor.errorText !== ""
                text: editor.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: ThemeColorService.readableOn(ThemeColorService.destructive, sheet.cardColor)
            }
            AccentButton {
                objectName: "saveCard"
                Layout.fillWidth: true
                Layout.preferredHeight: 50
                enabled: !editor.saving
                text: editor.saving ? "" : sheet.p("pm_save")
                onClicked: editor.save(nickname.text, holder.text, number.text, month.text, year.text, zip.text)
                BusyIndicator { anchors.centerIn: parent; height: 24; width: 24; visible: editor.saving; running: visible }
            }
            Button {
                objectName: "cancelCard"
                Layout.fillWidth: true
                Layout.bottomMargin: 16
                flat: true
                text: sheet.p("pm_cancel")
                onClicked: sheet.close()
            }
        }
    }
}
