pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Shell

// The first-launch onboarding: eight pages over the animated ribbons, the page dots, the main
// button, Skip and the version line.
Page {
    id: splash
    objectName: "splashScreen"

    property bool dark: true
    signal finished()

    readonly property color pageColor: splash.dark ? "#08080C" : "#FCFBFC"
    readonly property color titleColor: splash.dark ? "white" : "#120E11"
    readonly property color bodyColor: splash.dark ? "#C5BEC4" : "#4A444A"
    readonly property color accent: ThemeColorService.accent

    padding: 0
    background: Rectangle { color: splashState.checking ? "#08080C" : splash.pageColor }

    SplashScreenState {
        id: splashState
        onFinished: splash.finished()
        onAdvanceRequested: pager.incrementCurrentIndex()
    }

    Item {
        anchors.fill: parent
        visible: !splashState.checking

        RibbonBackground {
            anchors.fill: parent
            dark: splash.dark
            accent: splash.accent
        }

        // Accent glow from the top right.
        Rectangle {
            anchors.fill: parent
            gradient: null
            color: "transparent"
            Rectangle {
                x: parent.width * 0.85 - width / 2
                y: -height * 0.45
                width: Math.max(parent.width, parent.height) * 1.1
                height: width
                radius: width / 2
                opacity: 1
                gradient: Gradient {
                    GradientStop { position: 0.0; color: Qt.rgba(splash.accent.r, splash.accent.g, splash.accent.b, splash.dark ? 0.16 : 0.14) }
                    GradientStop { position: 1.0; color: "transparent" }
                }
            }
        }

        // Shade towards the bottom.
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.42; color: Qt.rgba(splash.pageColor.r, splash.pageColor.g, splash.pageColor.b, 0) }
                GradientStop { position: 1.0; color: Qt.rgba(splash.pageColor.r, splash.pageColor.g, splash.pageColor.b, 0.68) }
            }
        }

        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.topMargin: Insets.top
            anchors.bottomMargin: 16
            spacing: 12
            opacity: 0

            NumberAnimation on opacity { from: 0; to: 1; duration: 780; running: true }

            Button {
                objectName: "skipButton"
                Layout.alignment: Qt.AlignRight
                Layout.rightMargin: 16
                flat: true
                enabled: !splashState.busy
                text: ShellText.get("ob_skip", ShellText.revision)
                onClicked: splashState.skip()
            }

            SwipeView {
                id: pager
                objectName: "pager"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                currentIndex: splashState.page
                onCurrentIndexChanged: splashState.page = pager.currentIndex
                Component.onCompleted: pager.contentItem.highlightMoveDuration = 380

                Repeater {
                    model: splashState.pageCount
                    delegate: OnboardingPage {
                        required property int index
                        objectName: "onboardingPage" + index
                        pageIndex: index
                        titleKey: splashState.titleKey(index)
                        bodyKey: splashState.bodyKey(index)
                        tagKeys: splashState.tagKeys(index)
                        artName: splashState.artName(index)
                        accent: splash.accent
                        dark: splash.dark
                        titleColor: splash.titleColor
                        bodyColor: splash.bodyColor
                        s: splashState.pageScaleFor(pager.height)
                        artHeight: splashState.artHeightFor(pager.height)
                    }
                }
            }

            Dots {
                objectName: "dots"
                Layout.alignment: Qt.AlignHCenter
                count: splashState.pageCount
                current: splashState.page
                accent: splash.accent
                dark: splash.dark
            }

            Button {
                id: cta
                objectName: "ctaButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.min(splash.width - 48, 440)
                Layout.preferredHeight: 54
                enabled: !splashState.busy
                text: splashState.busy ? "" : ShellText.get(splashState.ctaKey, ShellText.revision)
                palette.buttonText: "white"
                font.pixelSize: 16
                font.weight: Font.DemiBold
                background: Rectangle {
                    radius: 16
                    color: splash.accent
                }
                onClicked: splashState.onCta()

                BusyIndicator {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    running: splashState.busy
                    visible: splashState.busy
                }
            }

            Text {
                objectName: "versionLine"
                Layout.alignment: Qt.AlignHCenter
                opacity: 0.55
                color: splash.bodyColor
                font.pixelSize: 12
                textFormat: Text.PlainText
                text: splashState.version === "" ? ""
                      : ShellText.get("ob_version", ShellText.revision).replace(/\{version\}/g, splashState.version)
            }
        }
    }
}
