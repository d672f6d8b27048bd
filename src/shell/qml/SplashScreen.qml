pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Shell
import Corvane.Ui

// The first-launch onboarding: eight pages over the animated ribbons, the page dots, the main
// button, Skip and the version line.
Page {
    id: splash
    objectName: "splashScreen"

    property bool dark: true
    signal finished()

    readonly property color pageColor: ThemeColorService.colorsFor(splash.dark).splashGround
    readonly property color titleColor: ThemeColorService.colorsFor(splash.dark).text
    readonly property color bodyColor: ThemeColorService.colorsFor(splash.dark).textSecondary
    readonly property color accent: ThemeColorService.accent

    padding: 0
    // Past the check the ribbons' texture holds the page colour too, so the page is not filled twice.
    background: Rectangle {
        visible: splashState.checking
        color: ThemeColorService.colorsFor(true).splashGround
    }

    SplashScreenState {
        id: splashState
        onFinished: splash.finished()
        onAdvanceRequested: pager.incrementCurrentIndex()
    }

    // A key, a pointer moving or pressing anywhere on the screen, or a page change wakes the
    // ribbons from their rest.
    Keys.onPressed: (event) => {
        ribbons.wake()
        event.accepted = false
    }

    Item {
        anchors.fill: parent
        visible: !splashState.checking

        HoverHandler {
            id: hover
            objectName: "wakeOnHover"
            // The window sends hover events under a pointer that stands still as the content
            // moves below it: only a pointer that moved wakes the ribbons.
            property point seen: Qt.point(-1, -1)
            onPointChanged: {
                const at = hover.point.scenePosition
                if (at.x === hover.seen.x && at.y === hover.seen.y)
                    return
                hover.seen = Qt.point(at.x, at.y)
                ribbons.wake()
            }
        }
        PointHandler {
            objectName: "wakeOnPress"
            onActiveChanged: ribbons.wake()
            onPointChanged: ribbons.wake()
        }

        RibbonBackground {
            id: ribbons
            objectName: "onboardingRibbons"
            anchors.fill: parent
            dark: splash.dark
            accent: splash.accent
            base: splash.pageColor

            // Accent glow from the top right; the page colour deepening towards the bottom.
            glow: ThemeColorService.faded(splash.accent, splash.dark ? 0.16 : 0.14)
            shade: ThemeColorService.faded(splash.pageColor, 0.68)
        }

        ColumnLayout {
            id: content
            objectName: "welcomeContent"
            anchors.fill: parent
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
                text: Catalog.text("onboarding", "ob_skip")
                onClicked: splashState.skip()
            }

            PageSwipeView {
                id: pager
                objectName: "pager"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                currentIndex: splashState.page
                onCurrentIndexChanged: {
                    splashState.page = pager.currentIndex
                    ribbons.wake()
                }
                moveDuration: 380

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
                        clock: ribbons.clock
                    }
                }
            }

            Dots {
                objectName: "dots"
                Layout.alignment: Qt.AlignHCenter
                count: splashState.pageCount
                current: splashState.page
                // The current page's pill reads on the page whatever accent the user chose.
                accent: ThemeColorService.readableOn(splash.accent, splash.pageColor)
                dark: splash.dark
            }

            AccentButton {
                id: cta
                objectName: "ctaButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.min(splash.width - 48, 440)
                Layout.preferredHeight: 54
                enabled: !splashState.busy
                text: splashState.busy ? "" : Catalog.text("onboarding", splashState.ctaKey)
                font.pixelSize: 16
                font.weight: Font.DemiBold
                onClicked: splashState.onCta()

                // Turning in the button's ink: the style's accent would vanish into the fill.
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    Material.accent: cta.ink
                    running: splashState.busy
                    visible: splashState.busy
                }
            }

            Text {
                objectName: "versionLine"
                Layout.alignment: Qt.AlignHCenter
                color: splash.bodyColor
                font.pixelSize: 12
                textFormat: Text.PlainText
                text: splashState.version === "" ? ""
                      : Catalog.text("onboarding", "ob_version", {version: splashState.version})
            }
        }
    }
}
