pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Corvane.I18n
import Corvane.Ui

// The customise sheet's bottom row: the set button, shown while a staged entry waits to be set or
// a download runs (then half the row), and the add-photo button beside it or alone.
Item {
    id: row

    property bool isDownloading: false
    property real downloadProgress: 0
    property bool unappliedSelection: false
    property bool dark: true
    readonly property var theme: row.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property int mode: 0
    property bool pickingPhoto: false
    readonly property color accent: ThemeColorService.accent
    readonly property color onAccent: ThemeColorService.textOn(row.accent)
    // The accent as the add-photo button's symbol and text, where it reads on the button.
    readonly property color accentInk: ThemeColorService.readableOn(row.accent, row.theme.chip)
    readonly property bool selectionShown: row.unappliedSelection || row.isDownloading
    signal commitRequested()
    signal addPhotoRequested()

    function t(key) { return Catalog.text("themes", key) }

    implicitHeight: 50

    Button {
        id: setButton
        objectName: "setBackground"
        // Slides open to half the row (less the gap) and closed again, in 200 ms.
        width: row.selectionShown ? (row.width - 8) / 2 : 0
        Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        height: 50
        visible: width > 0.5
        enabled: !row.isDownloading && !row.pickingPhoto
        padding: 0
        text: row.isDownloading ? row.t("bg_downloading")
              : row.t(row.mode === 1 ? "bg_set_for_light" : row.mode === 2 ? "bg_set_for_dark" : "bg_set_background")
        onClicked: row.commitRequested()

        background: Item {
            // A soft glow of the accent under the button.
            DropShadow {
                objectName: "setShadow"
                anchors.fill: fill
                source: fill
                color: Qt.alpha(row.accent, 0.35)
                radius: 12
                samples: 25
                verticalOffset: 4
            }
            Rectangle {
                id: fill
                objectName: "setFill"
                anchors.fill: parent
                radius: 14
                color: Qt.alpha(row.accent, setButton.enabled ? 1 : 0.6)
                Behavior on color { ColorAnimation { duration: 200 } }
            }
        }
        contentItem: Item {
            clip: true
            Row {
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 16)
                spacing: 8
                Item {
                    width: 18
                    height: 18
                    anchors.verticalCenter: parent.verticalCenter
                    ProgressRing {
                        objectName: "setProgressRing"
                        anchors.fill: parent
                        visible: row.isDownloading
                        progress: row.downloadProgress
                        indeterminate: !(row.downloadProgress > 0)
                        color: row.onAccent
                    }
                    GlyphIcon {
                        objectName: "setCheckIcon"
                        anchors.centerIn: parent
                        visible: !row.isDownloading
                        glyph: PlatformGlyphs.stock("check_circle")
                        size: 18
                        color: row.onAccent
                    }
                }
                Label {
                    id: setLabel
                    objectName: "setLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, setButton.width - 16 - 26)
                    text: setButton.text
                    font.pixelSize: 13
                    font.bold: true
                    color: row.onAccent
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
    }

    Button {
        id: addPhoto
        objectName: "addPhoto"
        x: setButton.visible ? setButton.width + Math.min(8, setButton.width) : 0
        width: row.width - x
        height: 50
        enabled: !row.pickingPhoto
        padding: 0
        text: row.t("bg_add_photo")
        onClicked: row.addPhotoRequested()

        background: Rectangle {
            radius: 14
            color: row.theme.chip
            border.width: 1
            border.color: row.theme.outline
        }
        contentItem: Item {
            clip: true
            Row {
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 16)
                spacing: 8
                Item {
                    width: 20
                    height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    ProgressRing {
                        objectName: "addPhotoSpinner"
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        visible: row.pickingPhoto
                        indeterminate: true
                        color: row.accentInk
                    }
                    GlyphIcon {
                        objectName: "addPhotoIcon"
                        anchors.centerIn: parent
                        visible: !row.pickingPhoto
                        glyph: PlatformGlyphs.stock("add_photo_alternate")
                        size: 20
                        color: row.accentInk
                    }
                }
                Label {
                    objectName: "addPhotoLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, addPhoto.width - 16 - 28)
                    text: addPhoto.text
                    // Smaller beside the set button than alone.
                    font.pixelSize: setButton.visible ? 13 : 15
                    font.weight: Font.DemiBold
                    color: row.accentInk
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
    }
}
