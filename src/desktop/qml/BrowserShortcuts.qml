pragma ComponentBehavior: Bound
import QtQuick
import QtQml.Models
import Corvane.Desktop

// The user's key bindings over every screen of the window. A key reaches an activator only after
// the focused control declined it (a text field keeps its own editing keys); holding a key down
// fires once. The layer also hosts the translate sheet.
Item {
    id: root
    objectName: "browserShortcuts"

    readonly property alias state: layer

    BrowserShortcutsState { id: layer }

    // The translate sheet, opened over whatever screen shows, one at a time.
    property var openTranslateSheet: null
    Connections {
        target: TranslateSheetHost
        function onSheetRequested(controller) {
            if (root.openTranslateSheet)
                return
            // Made on first use, so the layer itself needs none of the sheet's modules.
            const component = Qt.createComponent("qrc:/Corvane/Desktop/qml/TranslateSheet.qml")
            const sheet = component.createObject(root, {controller: controller})
            if (!sheet) {
                console.warn(component.errorString())
                return
            }
            root.openTranslateSheet = sheet
            // Bound to the layer: when the layer goes, the sheet goes with it.
            sheet.closed.connect(root, function() {
                root.openTranslateSheet = null
                sheet.destroy()
            })
            sheet.open()
        }
    }

    // The page save's format dialog, made on first use.
    property var savePageDialog: null
    Connections {
        target: PageSaver
        function onDialogRequested() {
            if (!root.savePageDialog) {
                const component = Qt.createComponent("qrc:/Corvane/Desktop/qml/SavePageDialog.qml")
                root.savePageDialog = component.createObject(root)
                if (!root.savePageDialog) {
                    console.warn(component.errorString())
                    return
                }
            }
            root.savePageDialog.open()
        }
    }

    Instantiator {
        model: layer.activators
        delegate: Shortcut {
            required property var modelData
            sequences: modelData.sequences
            autoRepeat: false
            context: Qt.WindowShortcut
            onActivated: layer.trigger(modelData.action)
        }
    }
}
