pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// The support request: its category and the issue, filled in with the version and platform;
// "Contact Us" hands it to the mail program.
SubPage {
    id: page
    objectName: "supportRequestPage"
    property string category
    property string issueText
    title: page.s("contact_us")
    readonly property color accent: ThemeColorService.accent
    function s(key) { return Catalog.text("settings", key) }

    SupportRequestState { id: support }

    Rectangle {
        Layout.alignment: Qt.AlignLeft
        implicitWidth: categoryLabel.implicitWidth + 24
        implicitHeight: 32
        radius: 16
        color: SettingsKit.alpha(page.accent, 0.14)
        Label {
            id: categoryLabel
            objectName: "supportCategory"
            anchors.centerIn: parent
            text: page.category
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: page.accent
        }
    }
    TextArea {
        id: issue
        objectName: "supportIssue"
        Layout.topMargin: 12
        Layout.fillWidth: true
        Layout.minimumHeight: 220
        text: page.issueText
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        color: page.textColor
        background: Rectangle { radius: 14; color: page.cardColor }
        // Tab goes on to the next control, as in any form, instead of typing a tab into the text.
        Keys.onTabPressed: event => {
            const back = (event.modifiers & Qt.ShiftModifier) !== 0
            issue.nextItemInFocusChain(!back).forceActiveFocus(back ? Qt.BacktabFocusReason : Qt.TabFocusReason)
        }
        Keys.onBacktabPressed: issue.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
    }
    AccentButton {
        objectName: "supportSend"
        Layout.topMargin: 16
        Layout.fillWidth: true
        Layout.preferredHeight: 46
        text: page.s("contact_us")
        font.weight: Font.DemiBold
        onClicked: if (support.send(page.category, issue.text)) page.close()
    }
}
