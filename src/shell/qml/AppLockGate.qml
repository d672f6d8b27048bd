pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Shell
import Corvane.Ui

// Covers the whole app, its pop-ups included, while it is locked. The app below stays mounted but
// gets neither input nor keyboard focus until the lock is lifted.
Item {
    id: gate

    default property alias content: inner.data
    property bool dark: false

    readonly property color mainText: ThemeColorService.colorsFor(gate.dark).text
    readonly property color secondaryText: SettingsStyle.secondaryText(gate.dark, SettingsStyle.revision)
    readonly property color accent: ThemeColorService.accent

    AppLockGateState {
        id: lock
        onPinRejected: pinField.shake()
    }

    Item {
        id: inner
        objectName: "lockedContent"
        anchors.fill: parent
        enabled: !lock.locked
    }

    // A modal pop-up above every other pop-up, so dialogs and sheets are covered too.
    Popup {
        id: layer
        x: 0
        y: 0
        width: gate.width
        height: gate.height
        z: 10000
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        dim: false
        focus: true
        padding: 0
        closePolicy: Popup.NoAutoClose
        // Shown once the gate is in a window (a pop-up needs one).
        visible: lock.locked && gate.Window.window !== null
        enter: null
        exit: null

        background: Rectangle {
            color: SettingsStyle.pageBackground(gate.dark)
        }

        contentItem: FocusScope {
            objectName: "lockLayer"
            focus: true
            // Every key stays here while locked.
            Keys.onPressed: (event) => { event.accepted = true }

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                onWheel: (wheel) => { wheel.accepted = true }
            }

            ColumnLayout {
                anchors.centerIn: parent
                spacing: 0
                width: Math.min(parent.width - 48, 360)

                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    width: 88
                    height: 88
                    radius: 44
                    color: ThemeColorService.faded(gate.accent, 0.12)

                    LockSymbol {
                        anchors.centerIn: parent
                        size: 42
                        color: gate.accent
                        pin: lock.showPinEntry
                    }
                }

                Text {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 20
                    text: Catalog.text("browser_extra", "app_lock_locked_title")
                    color: gate.mainText
                    font.pixelSize: 20
                    font.weight: Font.ExtraBold
                }

                Text {
                    objectName: "lockSubtitle"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 6
                    text: lock.showPinEntry ? Catalog.text("locked_folder", "enter_pin")
                                            : Catalog.text("browser_extra", "app_lock_locked_sub")
                    color: gate.secondaryText
                    font.pixelSize: 14
                }

                PinField {
                    id: pinField
                    objectName: "pinField"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 24
                    visible: lock.showPinEntry
                    dark: gate.dark
                    accent: gate.accent
                    onCompleted: (digits) => lock.onPinCompleted(digits)
                }

                Label {
                    objectName: "pinMessage"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 12
                    visible: lock.showPinEntry && text.length > 0
                    text: lock.pinMessage
                    color: ThemeColorService.readableOn(ThemeColorService.destructive, SettingsStyle.pageBackground(gate.dark))
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    Layout.maximumWidth: parent.width
                }

                AccentButton {
                    objectName: "unlockButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 24
                    Layout.preferredWidth: 220
                    Layout.preferredHeight: 48
                    visible: !lock.showPinEntry
                    enabled: !lock.authInProgress
                    text: Catalog.text("browser_extra", "app_lock_unlock_button")
                    onClicked: lock.unlock()
                }

                Button {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 8
                    flat: true
                    visible: !lock.showPinEntry && lock.biometricSupported && lock.hasPin
                    text: Catalog.text("locked_folder", "enter_pin")
                    onClicked: lock.enterPin()
                }

                Button {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 8
                    flat: true
                    visible: lock.showPinEntry && lock.biometricSupported
                    enabled: !lock.authInProgress
                    text: Catalog.text("browser_extra", "app_lock_unlock_button")
                    onClicked: lock.backToPrompt()
                }
            }
        }

        onOpened: pinField.focusInput()
    }

    Connections {
        target: lock
        function onChanged() {
            if (lock.showPinEntry)
                pinField.focusInput()
        }
    }
}
