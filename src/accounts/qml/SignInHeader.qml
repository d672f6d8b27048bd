pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui

// The sign-in view's header: the product logo with the title and subtitle, side by side when the
// content area is at least 620 wide, else the logo above centred texts.
Rectangle {
    id: header

    property bool dark: false
    property color accent: ScreenTheme.colors.accountAccent
    property color cardColor: ThemeColorService.colorsFor(header.dark).card
    property color textColor: ScreenTheme.colors.text
    property color secondaryColor: ScreenTheme.colors.textSecondary
    readonly property real padding: 20
    readonly property real contentWidth: header.width - 2 * header.padding
    readonly property bool sideBySide: header.contentWidth >= 620

    objectName: "signInHeader"
    Layout.fillWidth: true
    implicitHeight: layout.implicitHeight + 2 * header.padding
    radius: 22
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: ThemeColorService.faded(header.accent, header.dark ? 0.35 : 0.18) }
        GradientStop { position: 0.5; color: ThemeColorService.faded(ScreenTheme.colors.accountAccent, header.dark ? 0.22 : 0.10) }
        GradientStop { position: 1; color: header.cardColor }
    }

    GridLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: header.padding
        columns: header.sideBySide ? 2 : 1
        columnSpacing: 18
        rowSpacing: 12
        Image {
            objectName: "signInLogo"
            Layout.alignment: header.sideBySide ? Qt.AlignVCenter : Qt.AlignHCenter
            // The light logo on a dark card.
            source: ScreenTheme.logoFor(header.dark)
            sourceSize.width: 72
            sourceSize.height: 72
            Layout.preferredWidth: 72
            Layout.preferredHeight: 72
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            Label {
                objectName: "signInTitle"
                Layout.fillWidth: true
                horizontalAlignment: header.sideBySide ? Text.AlignLeft : Text.AlignHCenter
                text: Catalog.text("account", "account_signin_title")
                font.pixelSize: 24
                font.bold: true
                wrapMode: Text.WordWrap
                color: header.textColor
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: header.sideBySide ? Text.AlignLeft : Text.AlignHCenter
                text: Catalog.text("account", "account_signin_subtitle_v2")
                wrapMode: Text.WordWrap
                color: header.secondaryColor
            }
        }
    }
}
