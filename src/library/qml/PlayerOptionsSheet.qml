pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Library

// The player's options: move the playing file to the locked folder, auto mix, the queue and the
// file's information, under a header with the file's name.
ResponsiveBottomSheet {
    id: sheet
    objectName: "playerOptionsSheet"
    required property AudioPlayerScreenState player
    property color accent: ThemeColorService.accent
    property bool dark: true
    readonly property color foreground: ThemeColorService.colorsFor(sheet.dark).text
    readonly property color muted: ThemeColorService.colorsFor(sheet.dark).textSecondary
    // The file the sheet is about, read when it opens.
    property string subject: ""
    signal queueRequested()
    backgroundColor: ThemeColorService.colorsFor(sheet.dark).card
    onAboutToShow: sheet.subject = sheet.player.optionsSubject()

    function chrome(key) { return Catalog.text("audio_player_chrome", key) }

    PlayerQueueModel { id: queueModel }

    component Entry: ItemDelegate {
        id: entry
        property int glyph: 0
        property color iconColor: sheet.foreground
        property string title: ""
        property string subtitle: ""
        property color subtitleColor: sheet.muted
        property bool chevron: false
        property Item trailing: null
        width: parent ? parent.width : 0
        height: 60
        contentItem: RowLayout {
            spacing: 14
            PlayerIcon { codePoint: entry.glyph; size: 22; color: entry.iconColor }
            Column {
                Layout.fillWidth: true
                Label {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: entry.title
                    elide: Text.ElideRight
                    font.weight: Font.DemiBold
                    color: sheet.foreground
                }
                Label {
                    width: parent.width
                    visible: entry.subtitle.length > 0
                    text: entry.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: entry.subtitleColor
                }
            }
            PlayerIcon { visible: entry.chevron; codePoint: 0xe5cc; size: 20; color: sheet.muted } // chevron_right
        }
    }

    Column {
        width: parent.width
        Item { width: 1; height: 8 }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 4
            radius: 2
            color: ThemeColorService.faded(sheet.foreground, 0.3)
        }
        Item { width: 1; height: 12 }
        RowLayout {
            x: 16
            width: parent.width - 32
            spacing: 12
            Rectangle {
                id: subjectBadge
                implicitWidth: 44
                implicitHeight: 44
                radius: 10
                color: Qt.tint(sheet.backgroundColor, ThemeColorService.faded(sheet.accent, 0.2))
                PlayerIcon { anchors.centerIn: parent; codePoint: 0xe405; size: 22; color: ThemeColorService.readableOn(sheet.accent, subjectBadge.color) } // music_note
            }
            Label {
                objectName: "optionsSubject"
                Layout.fillWidth: true
                text: sheet.player.subjectName(sheet.subject)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.bold: true
                color: sheet.foreground
            }
        }
        Item { width: 1; height: 12 }
        Rectangle { width: parent.width; height: 1; color: ThemeColorService.faded(sheet.foreground, 0.1) }
        Entry {
            objectName: "optionMoveToLocked"
            glyph: 0xe897 // lock
            iconColor: ThemeColorService.accent
            title: Catalog.text("gallery", "move_to_locked")
            subtitle: sheet.chrome("locked_protected")
            subtitleColor: ScreenTheme.colors.successText
            chevron: true
            onClicked: {
                sheet.finish(undefined)
                sheet.player.moveToLocked()
            }
        }
        Entry {
            id: autoMixEntry
            objectName: "optionAutoMix"
            glyph: 0xe429 // tune
            iconColor: sheet.player.autoMix ? ScreenTheme.colors.successText : sheet.muted
            title: sheet.chrome("auto_mix")
            onClicked: sheet.player.setAutoMix(!sheet.player.autoMix)
            Switch {
                objectName: "autoMixSwitch"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                checked: sheet.player.autoMix
                onToggled: sheet.player.setAutoMix(checked)
            }
        }
        Entry {
            objectName: "optionQueue"
            glyph: 0xe03d // queue_music
            title: sheet.chrome("queue_title")
            subtitle: queueModel.countText
            chevron: true
            onClicked: {
                sheet.finish(undefined)
                sheet.queueRequested()
            }
        }
        Entry {
            objectName: "optionFileInfo"
            glyph: 0xe88e // info
            title: sheet.chrome("file_info")
            subtitle: sheet.player.fileInfoText(sheet.subject)
            onClicked: sheet.finish(undefined)
        }
        Item { width: 1; height: 12 }
    }
}
