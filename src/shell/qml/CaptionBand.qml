pragma ComponentBehavior: Bound
import QtQuick
import Corvane.I18n
import Corvane.Shell
import Corvane.Ui

// The window's own caption band: 44 pixels at the top (Insets.top) with the minimise,
// maximise-or-restore and close buttons in its top-right corner. The band keeps its strip for
// itself: every screen lies below it, pushed or not, so nothing a screen draws can sit under the
// caption buttons, whose presses the host answers before the screen sees them.
Item {
    id: band

    default property alias content: holder.data

    Rectangle {
        anchors.fill: parent
        color: ScreenTheme.colors.captionBand
    }

    Item {
        id: holder
        objectName: "captionBandContent"
        anchors.fill: parent
        anchors.topMargin: Insets.top
    }

    Row {
        objectName: "captionControls"
        anchors.top: parent.top
        anchors.right: parent.right
        height: Insets.top
        z: 100

        CaptionButton {
            label: Catalog.text("browser_extra", "window_minimize")
            symbol: "minimize"
            onPressed: WindowChrome.minimize()
        }
        CaptionButton {
            label: Catalog.text("browser_extra", "window_maximize_restore")
            symbol: "square"
            onPressed: WindowChrome.toggleMaximize()
        }
        CaptionButton {
            label: Catalog.text("browser_extra", "btn_close")
            symbol: "close"
            onPressed: WindowChrome.close()
        }
    }
}
