pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui

// The app bar of a settings sub-page: a back arrow that closes the page and the title. It starts
// below the window's caption band.
ToolBar {
    id: bar
    property string title
    property color foreground: ScreenTheme.colors.onTopBar
    property color backgroundColor: ScreenTheme.colors.topBar
    // Buttons at the end of the bar.
    property alias actions: actionRow.data
    signal backRequested()

    background: Rectangle { color: bar.backgroundColor }

    RowLayout {
        anchors.fill: parent
        spacing: 4
        ToolButton {
            objectName: "backButton"
            Accessible.name: Catalog.text("settings", "close")
            contentItem: SettingsIcon { name: "arrow_back_rounded"; size: 22; color: bar.foreground }
            onClicked: bar.backRequested()
        }
        Label {
            objectName: "pageTitle"
            Layout.fillWidth: true
            text: bar.title
            // On the leading side whatever the title's script (a site's host in a right-to-left screen).
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 18
            font.weight: Font.Bold
            color: bar.foreground
        }
        Row { id: actionRow }
    }
}
