pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Webview

// Shown over the web area while the active view has a recorded page error.
Rectangle {
    id: root
    required property WebViewController controller

    objectName: "pageErrorOverlay"
    visible: root.controller !== null && root.controller.hasPageError
    // The theme's own page colour, as its labels take the theme's text colour.
    color: Material.background

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        spacing: 12

        Label {
            Layout.fillWidth: true
            text: root.controller ? root.controller.pageErrorTitle : ""
            textFormat: Text.PlainText
            font.pixelSize: 20
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            text: root.controller ? root.controller.pageErrorText : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            opacity: 0.7
        }
        RowLayout {
            spacing: 8
            Button {
                objectName: "pageErrorReload"
                text: Catalog.text("browser_extra", "err_btn_retry")
                onClicked: root.controller.retryAfterError()
            }
            Button {
                objectName: "pageErrorContinueHttp"
                text: Catalog.text("browser_extra", "https_fallback_continue")
                visible: root.controller !== null && root.controller.pageErrorKind === WebView.HttpsUnavailable
                onClicked: root.controller.continueOverHttp()
            }
            Button {
                text: Catalog.text("browser_extra", "err_btn_back")
                visible: root.controller !== null && root.controller.canGoBack
                onClicked: root.controller.goBack()
            }
        }
    }
}
