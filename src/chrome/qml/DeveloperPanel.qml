pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The developer panel: the page's state in sections, copy all, the detection buttons, and the
// developer section (metrics, every intercept, a script run in the page).
ResponsiveBottomSheet {
    id: panel
    objectName: "developerPanel"
    required property DeveloperPanelState panelState
    property bool dark: true
    readonly property var theme: panel.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    readonly property color textColour: panel.theme.text
    readonly property color subtle: panel.theme.textSecondary

    function show() {
        if (panel.panelState.open())
            panel.open()
    }
    function t(key) { return Catalog.text("browser_extra", key) }

    backgroundColor: panel.theme.card
    constraintMaxHeight: (parent ? parent.height : 800) * 0.78

    component Row2: RowLayout {
        id: line
        required property var modelData
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        Label { Layout.preferredWidth: 110; text: line.modelData.label; font.pixelSize: 12; font.weight: Font.DemiBold; color: panel.subtle; textFormat: Text.PlainText; elide: Text.ElideRight }
        TextEdit {
            Layout.fillWidth: true
            text: line.modelData.value
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            textFormat: TextEdit.PlainText
            font.family: line.modelData.mono ? "monospace" : "Inter"
            font.pixelSize: line.modelData.mono ? 12 : 13
            color: panel.textColour
        }
    }
    component Title: Label {
        Layout.leftMargin: 20
        Layout.topMargin: 8
        font.pixelSize: 11
        font.weight: Font.ExtraBold
        font.letterSpacing: 0.6
        color: ThemeColorService.accent
    }

    ColumnLayout {
        width: panel.width
        spacing: 6
        Item { Layout.preferredHeight: 4 }
        Rectangle { Layout.alignment: Qt.AlignHCenter; width: 38; height: 4; radius: 2; color: panel.subtle }
        RowLayout {
            Layout.leftMargin: 20
            Layout.rightMargin: 12
            GlyphIcon { glyph: PlatformGlyphs.stock("bug_report"); size: 20; color: ThemeColorService.accent }
            Label { Layout.fillWidth: true; text: panel.t("debug_information"); font.bold: true; font.pixelSize: 16; color: panel.textColour }
            ToolButton {
                objectName: "debugCopyAll"
                contentItem: GlyphIcon { glyph: PlatformGlyphs.copy; size: 20; color: panel.textColour }
                ToolTip.visible: hovered
                ToolTip.text: panel.t("dev_panel_copy_all")
                onClicked: panel.panelState.copyAll()
            }
            ToolButton {
                contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 20; color: panel.textColour }
                ToolTip.visible: hovered
                ToolTip.text: panel.t("ext_sheet_close")
                onClicked: panel.close()
            }
        }
        Repeater {
            model: panel.panelState.sections
            delegate: ColumnLayout {
                id: sec
                required property var modelData
                Layout.fillWidth: true
                Title { text: sec.modelData.title.toUpperCase() }
                Repeater { model: sec.modelData.rows; delegate: Row2 {} }
            }
        }

        Title { text: panel.t("dev_mode_section_title").toUpperCase() }
        RowLayout {
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            ColumnLayout {
                Layout.fillWidth: true
                Label { text: panel.t("dev_mode_toggle_label"); color: panel.textColour }
                Label { Layout.fillWidth: true; text: panel.t("dev_mode_toggle_subtitle"); font.pixelSize: 12; color: panel.subtle; wrapMode: Text.Wrap }
            }
            Switch {
                objectName: "devModeSwitch"
                checked: panel.panelState.developerMode
                onToggled: panel.panelState.developerMode = checked
            }
        }
        ColumnLayout {
            visible: panel.panelState.developerMode
            Layout.fillWidth: true
            AccentButton {
                id: openDevTools
                objectName: "openDevTools"
                Layout.leftMargin: 20
                text: panel.t("dev_panel_open_devtools")
                contentItem: RowLayout {
                    GlyphIcon { glyph: PlatformGlyphs.stock("code"); size: 18; color: openDevTools.ink }
                    Label { text: panel.t("dev_panel_open_devtools"); color: openDevTools.ink }
                }
                onClicked: {
                    panel.close()
                    panel.panelState.openDevTools()
                }
            }
            Button {
                Layout.leftMargin: 20
                flat: true
                text: panel.t("dev_mode_refresh_metrics")
                onClicked: panel.panelState.refreshMetrics()
            }
            Repeater { model: panel.panelState.metricRows; delegate: Row2 {} }
            Title { text: panel.t("dev_mode_full_intercepts_title") }
            Repeater { model: panel.panelState.allIntercepts; delegate: Row2 {} }
            Title { text: panel.t("dev_mode_run_js_label") }
            ThemeTextArea {
                id: scriptField
                objectName: "devScriptInput"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.minimumHeight: 48
                Layout.maximumHeight: 110
                text: panel.panelState.scriptInput
                onTextChanged: panel.panelState.scriptInput = scriptField.text
                placeholderText: panel.t("dev_mode_run_js_hint")
                font.family: "monospace"
                wrapMode: TextEdit.Wrap
            }
            AccentButton {
                objectName: "devRunScript"
                Layout.alignment: Qt.AlignRight
                Layout.rightMargin: 20
                text: panel.t("dev_mode_run_js_button")
                onClicked: panel.panelState.runScript(scriptField.text)
            }
            TextEdit {
                objectName: "devLastResult"
                visible: panel.panelState.lastResult !== ""
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                text: panel.panelState.lastResult
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                font.family: "monospace"
                color: panel.textColour
                wrapMode: TextEdit.WrapAnywhere
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 16
            Button {
                Layout.fillWidth: true
                text: panel.t("debug_reset_detection_state")
                onClicked: {
                    panel.close()
                    panel.panelState.resetDetection()
                }
            }
            AccentButton {
                Layout.fillWidth: true
                text: panel.t("debug_reinject_detection")
                onClicked: {
                    panel.close()
                    panel.panelState.reinjectDetection()
                }
            }
        }
    }
}
