pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Accounts
import Corvane.Navigation
import Corvane.Ui

// A remembered account's avatar: its Google photo in a circle, else a circle in the provider's
// colour with the Apple logo or the profile's initials.
Item {
    id: avatar

    required property var profile
    property real size: 38
    readonly property bool apple: avatar.profile.isApple === true
    readonly property string photo: avatar.profile.isGoogle ? avatar.profile.photo : ""
    readonly property bool showsPhoto: avatar.photo !== "" && image.status === Image.Ready

    implicitWidth: avatar.size
    implicitHeight: avatar.size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: !avatar.showsPhoto
        gradient: Gradient {
            GradientStop { position: 0; color: avatar.apple ? ScreenTheme.colors.accountMarkLight : ScreenTheme.colors.accountAccentLight }
            GradientStop { position: 1; color: avatar.apple ? ScreenTheme.colors.accountMark : ScreenTheme.colors.accountAccent }
        }
        Text {
            objectName: "profileInitials"
            anchors.centerIn: parent
            visible: !avatar.apple
            text: avatar.profile.initials
            color: ThemeColorService.textOn(avatar.apple ? ScreenTheme.colors.accountMark : ScreenTheme.colors.accountAccent)
            font.bold: true
            font.pixelSize: avatar.size * 0.4
            textFormat: Text.PlainText
        }
        GlyphIcon {
            anchors.centerIn: parent
            visible: avatar.apple
            glyph: AccountGlyphs.glyph("apple")
            size: avatar.size * 0.52
            color: ThemeColorService.textOn(avatar.apple ? ScreenTheme.colors.accountMark : ScreenTheme.colors.accountAccent)
        }
    }
    Image {
        id: image
        anchors.fill: parent
        visible: avatar.showsPhoto
        source: avatar.photo
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: avatar.size * 2
        asynchronous: true
        layer.enabled: avatar.showsPhoto
        layer.effect: RoundedMask { radius: avatar.size / 2 }
    }
}
