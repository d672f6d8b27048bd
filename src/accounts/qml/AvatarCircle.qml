pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Accounts
import Corvane.Navigation
import Corvane.Ui

// The current account's avatar: the Google photo clipped to a circle (the initials circle when it
// cannot load), the provider's initials or Apple logo, or the anonymous identity's emoji.
Item {
    id: avatar

    property real diameter: 84
    readonly property int kind: BrowserAccountService.type
    readonly property string photo: BrowserAccountService.photoUrl
    readonly property bool showsPhoto: avatar.kind === BrowserAccountService.Google && avatar.photo !== ""
                                       && image.status === Image.Ready
    readonly property color circleColor: avatar.kind === BrowserAccountService.Apple ? ScreenTheme.colors.accountMark
                                         : avatar.kind === BrowserAccountService.Google ? ScreenTheme.colors.accountAccent
                                         : BrowserAccountService.anonColor

    implicitWidth: avatar.diameter
    implicitHeight: avatar.diameter

    RoundShadow {
        objectName: "avatarShadow"
        width: circle.width
        height: circle.height
        y: avatar.diameter * 0.08
        visible: !avatar.showsPhoto
        radius: avatar.diameter * 0.25
        color: ThemeColorService.faded(avatar.circleColor, 0.35)
    }
    Rectangle {
        id: circle
        anchors.fill: parent
        radius: width / 2
        visible: !avatar.showsPhoto
        gradient: Gradient {
            GradientStop { position: 0; color: ThemeColorService.faded(avatar.circleColor, 0.85) }
            GradientStop { position: 1; color: avatar.circleColor }
        }
        Text {
            objectName: "avatarText"
            anchors.centerIn: parent
            visible: avatar.kind !== BrowserAccountService.Apple
                     && !(avatar.kind === BrowserAccountService.Anonymous && BrowserAccountService.anonEmoji === "")
            text: avatar.kind === BrowserAccountService.Anonymous ? BrowserAccountService.anonEmoji
                                                                  : BrowserAccountService.initials
            color: ThemeColorService.textOn(avatar.circleColor)
            font.bold: avatar.kind !== BrowserAccountService.Anonymous
            font.pixelSize: avatar.diameter * (avatar.kind === BrowserAccountService.Anonymous ? 0.44 : 0.38)
            textFormat: Text.PlainText
        }
        GlyphIcon {
            anchors.centerIn: parent
            visible: avatar.kind === BrowserAccountService.Apple
                     || (avatar.kind === BrowserAccountService.Anonymous && BrowserAccountService.anonEmoji === "")
            glyph: AccountGlyphs.glyph(avatar.kind === BrowserAccountService.Apple ? "apple" : "person")
            size: avatar.diameter * 0.5
            color: ThemeColorService.textOn(avatar.circleColor)
        }
    }
    Image {
        id: image
        anchors.fill: parent
        visible: avatar.showsPhoto
        source: avatar.kind === BrowserAccountService.Google ? avatar.photo : ""
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: avatar.diameter * 2
        asynchronous: true
        layer.enabled: avatar.showsPhoto
        layer.effect: RoundedMask { radius: avatar.diameter / 2 }
    }
}
