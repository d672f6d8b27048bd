pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// Four PIN boxes over a hidden digit input; reports the digits when the fourth is typed and is
// cleared in every case. shake() is the wrong-PIN signal.
Item {
    id: field

    property bool dark: false
    property color accent: ThemeColorService.accent
    signal completed(string digits)

    function shake() { shakeAnimation.restart() }
    function focusInput() { input.forceActiveFocus() }

    width: 240
    height: 48

    TextInput {
        id: input
        objectName: "pinInput"
        width: 1
        height: 1
        opacity: 0
        maximumLength: 4
        inputMethodHints: Qt.ImhDigitsOnly
        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,4}/ }
        focus: field.visible
        onTextChanged: {
            if (input.text.length === 4) {
                const digits = input.text
                input.text = ""
                field.completed(digits)
            }
        }
    }

    Row {
        id: boxes
        spacing: (field.width - 4 * 44) / 3

        Repeater {
            model: 4
            delegate: Rectangle {
                required property int index
                width: 44
                height: 48
                radius: 8
                color: "transparent"
                border.width: 1.5
                border.color: index === input.text.length || index < input.text.length
                              ? field.accent
                              : ThemeColorService.colorsFor(field.dark).inactiveMark

                Text {
                    anchors.centerIn: parent
                    text: index < input.text.length ? "●" : ""
                    color: ThemeColorService.colorsFor(field.dark).text
                    font.pixelSize: 18
                }
            }
        }

        SequentialAnimation on x {
            id: shakeAnimation
            running: false
            loops: 1
            NumberAnimation { to: -10; duration: 50 }
            NumberAnimation { to: 10; duration: 80 }
            NumberAnimation { to: -6; duration: 70 }
            NumberAnimation { to: 0; duration: 60 }
        }
    }

    TapHandler { onTapped: input.forceActiveFocus() }
}
