pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Shell
import Corvane.Ui

// Stands in for the main navigation until it is part of the build (ShellSlots.mainNavigation).
Page {
    objectName: "mainNavigation"

    Label {
        anchors.centerIn: parent
        text: "Corvane"
        font.pixelSize: 28
        font.weight: Font.Bold
    }
}
