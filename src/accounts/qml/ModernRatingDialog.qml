pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Accounts
import Corvane.Ui

// The rating prompt: the logo, "Enjoying Corvane?", five stars and "Not now" / "Submit" (enabled
// once a star is chosen). A tap outside does not close it.
Dialog {
    id: dialog
    objectName: "ratingDialog"
    property int rating: 0
    property string productName: "Corvane"
    function r(key) { return Catalog.text("rating_dialog", key) }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
    closePolicy: Popup.NoAutoClose
    width: 300
    scale: 0.9
    opacity: 0
    onOpened: {
        dialog.rating = 0
        entry.start()
    }
    ParallelAnimation {
        id: entry
        NumberAnimation { target: dialog; property: "scale"; to: 1; duration: 300; easing.type: Easing.OutBack }
        NumberAnimation { target: dialog; property: "opacity"; to: 1; duration: 300 }
    }
    onClosed: {
        dialog.scale = 0.9
        dialog.opacity = 0
    }

    contentItem: ColumnLayout {
        spacing: 10
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 84
            implicitHeight: 84
            radius: 42
            color: ThemeColorService.faded(Material.accent, 0.12)
            Image {
                anchors.centerIn: parent
                width: 60
                height: 60
                fillMode: Image.PreserveAspectFit
                source: ScreenTheme.logoFor(ScreenTheme.dark)
            }
        }
        Label {
            objectName: "ratingTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: dialog.r("rating_title").split("%app_name%").join(dialog.productName)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 20
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: dialog.r("rating_subtitle")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            opacity: 0.7
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 4
            Repeater {
                model: 5
                delegate: Label {
                    id: star
                    required property int index
                    objectName: "ratingStar" + star.index
                    readonly property bool lit: star.index < dialog.rating
                    text: star.lit ? "\u2605" : "\u2606"
                    color: star.lit ? ScreenTheme.colors.warning : ScreenTheme.colors.textSecondary
                    font.pixelSize: star.lit ? 32 : 28
                    Behavior on font.pixelSize { NumberAnimation { duration: 200 } }
                    Behavior on color { ColorAnimation { duration: 200 } }
                    TapHandler { onTapped: dialog.rating = star.index + 1 }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Button {
                objectName: "ratingNotNow"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                flat: true
                text: dialog.r("rating_btn_not_now")
                onClicked: {
                    dialog.close()
                    RatingDialogManager.dismiss()
                }
            }
            AccentButton {
                objectName: "ratingSubmit"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                enabled: dialog.rating >= 1
                text: dialog.r("rating_btn_submit")
                onClicked: {
                    dialog.close()
                    RatingDialogManager.submit(dialog.rating)
                }
            }
        }
    }
}
