pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// What private tabs protect and what they do not; shown once, the first time a private tab opens.
// Its button, a drag down or a tap outside closes it, and each counts as seen. show() opens it
// only when it is still to be shown; done() follows its closing.
ResponsiveBottomSheet {
    id: sheet
    objectName: "incognitoIntroSheet"
    readonly property bool dark: Holders.theme ? Holders.theme.dark : false
    readonly property color accent: ThemeColorService.accent
    readonly property color textColor: ThemeColorService.colorsFor(sheet.dark).text
    readonly property color bodyColor: ThemeColorService.colorsFor(sheet.dark).textSecondary
    property bool shownOnce: false
    function s(key) { return Catalog.text("settings", key) }
    // True when the sheet opened.
    function show() {
        if (!intro.shouldShow())
            return false
        sheet.shownOnce = true
        sheet.open()
        return true
    }

    // The share of the window's height the sheet takes: 65 % when it opens, then wherever its
    // handle is dragged between 45 % and 92 %; its content scrolls within it.
    property real extent: 0.65
    readonly property real minimumExtent: 0.45
    readonly property real maximumExtent: 0.92

    backgroundColor: ThemeColorService.colorsFor(sheet.dark).card
    height: Math.round(sheet.windowHeight * sheet.extent)
    onAboutToShow: sheet.extent = 0.65
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // It opens over the new private tab, whose address field keeps the keyboard: the user types
    // on while it shows, and Escape, which the sheet without the focus never sees, closes it.
    focus: false
    Shortcut {
        sequence: "Escape"
        enabled: sheet.opened
        onActivated: sheet.close()
    }
    onClosed: if (sheet.shownOnce) intro.markSeen()

    IncognitoIntroState { id: intro }

    component InfoRow: RowLayout {
        id: row
        property string iconName
        property color tone
        property string title
        property string body
        Layout.fillWidth: true
        Layout.topMargin: 14
        spacing: 12
        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 34
            implicitHeight: 34
            radius: 17
            color: SettingsKit.alpha(row.tone, 0.14)
            SettingsIcon { anchors.centerIn: parent; name: row.iconName; size: 18; color: row.tone }
        }
        ColumnLayout {
            // The texts take the row's width beside the icon, not their own one-line width: their
            // lines wrap once, at that width, and the row is laid out in one pass.
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            spacing: 2
            Label { Layout.fillWidth: true; text: row.title; textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 14; font.weight: Font.Bold; color: sheet.textColor }
            Label { Layout.fillWidth: true; text: row.body; textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 13; color: sheet.bodyColor }
        }
    }

    ColumnLayout {
        id: content
        x: 24
        width: parent.width - 48
        spacing: 0

        // The grab handle: it drags the sheet between its limits, and a drag that pulls it down
        // past the lower one closes it.
        Item {
            objectName: "incognitoHandle"
            Layout.fillWidth: true
            implicitHeight: 28
            Rectangle {
                anchors.centerIn: parent
                width: 40
                height: 4
                radius: 2
                color: ThemeColorService.colorsFor(sheet.dark).inactiveMark
            }
            DragHandler {
                id: drag
                property real startExtent: 0.65
                readonly property real pulled: drag.startExtent - drag.translation.y / Math.max(1, sheet.windowHeight)
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                onActiveChanged: {
                    if (drag.active)
                        drag.startExtent = sheet.extent
                    else if (drag.pulled < sheet.minimumExtent)
                        sheet.close()
                }
                onTranslationChanged: if (drag.active)
                    sheet.extent = Math.max(sheet.minimumExtent, Math.min(sheet.maximumExtent, drag.pulled))
            }
        }
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            implicitWidth: 64
            implicitHeight: 64
            radius: 32
            color: SettingsKit.alpha(sheet.accent, sheet.dark ? 0.18 : 0.1)
            border.width: 1.5
            border.color: SettingsKit.alpha(sheet.accent, 0.35)
            SettingsIcon { anchors.centerIn: parent; name: "visibility_off_rounded"; size: 30; color: sheet.accent }
        }
        Label {
            Layout.topMargin: 14
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: sheet.s("incognito_intro_title")
            textFormat: Text.PlainText
            font.pixelSize: 22
            font.weight: Font.Bold
            color: sheet.textColor
        }
        Label {
            Layout.topMargin: 6
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: sheet.s("incognito_intro_subtitle")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: sheet.bodyColor
        }
        InfoRow { iconName: "check_rounded"; tone: ThemeColorService.colorsFor(sheet.dark).successText; title: sheet.s("incognito_intro_does_title"); body: sheet.s("incognito_intro_does_body") }
        InfoRow { iconName: "close_rounded"; tone: ThemeColorService.colorsFor(sheet.dark).errorText; title: sheet.s("incognito_intro_doesnt_title"); body: sheet.s("incognito_intro_doesnt_body") }
        InfoRow { iconName: "lock_outline_rounded"; tone: sheet.accent; title: sheet.s("incognito_intro_extra_title"); body: sheet.s("incognito_intro_extra_body") }
        AccentButton {
            objectName: "incognitoGotIt"
            Layout.topMargin: 20
            Layout.bottomMargin: 24
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            text: sheet.s("incognito_intro_cta")
            font.weight: Font.DemiBold
            onClicked: sheet.close()
        }
    }
}
