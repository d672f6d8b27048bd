pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Webview
import Corvane.Browser
import Corvane.Media

// The web area of the browser page: every tab's view, the active one shown, and the overlay layer
// above them. The tab strip and the toolbar are laid out around it by the chrome.
Item {
    id: root
    required property PlatformBrowserPageState state

    Item {
        id: webArea
        anchors.fill: parent

        Repeater {
            model: root.state.tabs
            delegate: Item {
                id: slot
                required property BrowserTab tab
                required property int index
                width: webArea.width
                height: webArea.height
                visible: slot.index === root.state.currentIndex

                // A tab restored from the store has no view until it is first shown.
                Repeater {
                    model: slot.tab.controller !== null ? 1 : 0
                    delegate: TabWebView {
                        width: slot.width
                        height: slot.height
                        controller: slot.tab.controller
                    }
                }
            }
        }
    }

    PageErrorOverlay {
        objectName: "pageErrorOverlay"
        anchors.fill: webArea
        controller: root.state.activeTab ? root.state.activeTab.controller : null
    }

    // The media pill and the direct-download sheet, once the page has its downloads coordinator.
    Item {
        id: mediaLayer
        objectName: "mediaLayer"
        anchors.fill: webArea
        readonly property PageDownloadCoordinator coordinator: root.state.mediaDownloads

        Repeater {
            model: mediaLayer.coordinator !== null ? 1 : 0
            delegate: Item {
                width: mediaLayer.width
                height: mediaLayer.height
                MediaDetectionPill {
                    objectName: "mediaPill"
                    controller: mediaLayer.coordinator.pill
                }
                DirectDownloadSheet {
                    objectName: "directDownloadSheet"
                    coordinator: mediaLayer.coordinator
                }
            }
        }
    }
}
