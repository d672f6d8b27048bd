pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Shell

// One onboarding page: its illustration, title, body and feature tags, at most 540 wide; scrolls
// when it is taller than the space.
Flickable {
    id: page

    required property int pageIndex
    required property string titleKey
    required property string bodyKey
    required property var tagKeys
    required property string artName
    required property color accent
    required property bool dark
    required property color titleColor
    required property color bodyColor

    required property real s
    required property real artHeight
    // The onboarding's clock (ms) the illustration moves to.
    property double clock: 0

    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight)
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    ColumnLayout {
        id: column
        width: Math.min(page.width - 48, 540)
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(0, (page.height - implicitHeight) / 2)
        spacing: 0

        OnboardingArt {
            Layout.fillWidth: true
            Layout.preferredHeight: page.artHeight
            name: page.artName
            // The pages of the swipe view all count as visible, on screen or not.
            onScreen: page.SwipeView.view ? page.SwipeView.isCurrentItem : true
            clock: page.clock
            accent: page.accent
            dark: page.dark
        }

        Text {
            objectName: "pageTitle"
            Layout.topMargin: 30 * page.s
            Layout.fillWidth: true
            text: Catalog.text("onboarding", page.titleKey)
            textFormat: Text.PlainText
            color: page.titleColor
            font.pixelSize: 27 * page.s
            font.weight: Font.ExtraBold
            wrapMode: Text.Wrap
        }

        Text {
            Layout.topMargin: 12 * page.s
            Layout.maximumWidth: 400
            Layout.fillWidth: true
            text: Catalog.text("onboarding", page.bodyKey)
            textFormat: Text.PlainText
            color: page.bodyColor
            font.pixelSize: 15 * page.s
            lineHeight: 1.55
            wrapMode: Text.Wrap
        }

        Flow {
            Layout.topMargin: 18 * page.s
            Layout.fillWidth: true
            visible: page.tagKeys.length > 0
            spacing: 16 * page.s

            Repeater {
                model: page.tagKeys
                delegate: Row {
                    required property string modelData
                    spacing: 7 * page.s
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 4.5 * page.s
                        height: width
                        radius: width / 2
                        color: page.accent
                    }
                    Text {
                        text: Catalog.text("onboarding", modelData)
                        textFormat: Text.PlainText
                        color: page.bodyColor
                        font.pixelSize: 12.5 * page.s
                    }
                }
            }
        }
    }
}
