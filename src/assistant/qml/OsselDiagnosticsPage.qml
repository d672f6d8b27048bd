pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Assistant

// The assistant's diagnostics: one card per remote service it depends on, run on opening and again
// on request, so a user sees which endpoint or credential fails.
Page {
    id: page
    objectName: "osselDiagnosticsPage"
    signal closeRequested()
    onCloseRequested: if (page.StackView.view && page.StackView.view.currentItem === page) page.StackView.view.pop()

    readonly property bool dark: Holders.theme ? Holders.theme.dark : true
    readonly property color accent: ThemeColorService.accent
    readonly property color textColor: ThemeColorService.colorsFor(page.dark).text
    readonly property color muted: ThemeColorService.colorsFor(page.dark).textSecondary
    readonly property color cardColor: ThemeColorService.colorsFor(page.dark).card

    function t(key) { return Catalog.text("settings", key) }

    Component.onCompleted: Qt.callLater(function() { OsselDiagnosticsService.start() })

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton { text: "\u2190"; onClicked: page.closeRequested() }
            Label {
                Layout.fillWidth: true
                text: page.t("ossel_diag_title")
                font.bold: true
            }
            ToolButton {
                objectName: "diagRunAgain"
                text: "\u21BB"
                enabled: !OsselDiagnosticsService.running
                ToolTip.visible: hovered
                ToolTip.text: page.t("ossel_diag_run_again")
                onClicked: OsselDiagnosticsService.start()
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        ColumnLayout {
            id: column
            width: Math.min(page.width - 32, 760)
            x: (page.width - width) / 2
            y: 16
            spacing: 12

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: intro.implicitHeight + 28
                radius: 14
                color: ThemeColorService.faded(page.accent, 0.12)
                Label {
                    id: intro
                    x: 14; y: 14
                    width: parent.width - 28
                    wrapMode: Text.Wrap
                    color: page.textColor
                    text: page.t("ossel_diag_intro")
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: config.implicitHeight + 28
                radius: 14
                color: page.cardColor
                ColumnLayout {
                    id: config
                    x: 14; y: 14
                    width: parent.width - 28
                    Label { text: page.t("ossel_diag_config_title"); font.bold: true; color: page.textColor }
                    Repeater {
                        model: OsselDiagnosticsService.configuration
                        delegate: RowLayout {
                            id: configRow
                            required property var modelData
                            Label { textFormat: Text.PlainText; text: configRow.modelData[0]; color: page.muted; Layout.preferredWidth: 120 }
                            Label {
                                Layout.fillWidth: true
                                text: configRow.modelData[1]
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: page.textColor
                            }
                        }
                    }
                }
            }

            Repeater {
                model: OsselDiagnosticsService.results
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    objectName: "diagCard"
                    readonly property color mark: card.modelData.status === "ok" ? ThemeColorService.colorsFor(page.dark).successText
                                                : card.modelData.status === "failed" ? ThemeColorService.colorsFor(page.dark).errorText : page.muted
                    Layout.fillWidth: true
                    implicitHeight: cardColumn.implicitHeight + 24
                    radius: 14
                    color: page.cardColor
                    border.color: ThemeColorService.faded(card.mark, 0.3)
                    ColumnLayout {
                        id: cardColumn
                        x: 12; y: 12
                        width: parent.width - 24
                        RowLayout {
                            BusyIndicator {
                                visible: card.modelData.status === "running"
                                implicitWidth: 18
                                implicitHeight: 18
                            }
                            // The check's mark from the icon font: a text sign drew thin strokes that read faint.
                            GlyphIcon {
                                objectName: "diagMark"
                                visible: card.modelData.status !== "running"
                                glyph: card.modelData.status === "ok" ? PlatformGlyphs.success : PlatformGlyphs.warning
                                size: 18
                                color: card.mark
                            }
                            Label {
                                text: card.modelData.name
                                textFormat: Text.PlainText
                                font.bold: true
                                color: page.textColor
                            }
                        }
                        Label {
                            objectName: "diagDetail"
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                            color: page.muted
                            text: card.modelData.detail
                        }
                        ScrollView {
                            visible: card.modelData.raw !== ""
                            Layout.fillWidth: true
                            Layout.maximumHeight: 160
                            TextArea {
                                readOnly: true
                                selectByMouse: true
                                font.family: "monospace"
                                textFormat: TextEdit.PlainText
                                text: card.modelData.raw
                            }
                        }
                        Button {
                            visible: card.modelData.raw !== ""
                            flat: true
                            text: page.t("ossel_diag_copy")
                            onClicked: OsselDiagnosticsService.copyRaw(card.modelData.raw)
                        }
                    }
                }
            }
        }
    }
}
