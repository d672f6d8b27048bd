pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Navigation
import Corvane.Quickdl

// The card that slides up over every screen while the quick downloader service holds an offer: a
// link, a text to search or an image to search. Its dimming layer takes no input, so every tap
// beside the card reaches the app below.
Item {
    id: root
    objectName: "floatingQuickDownloaderRoot"

    readonly property var service: overlay.service
    readonly property bool shown: !!root.service && root.service.isVisible
                                  && (root.service.contentKind !== "url" || root.service.hasPendingUrl)
    readonly property bool dark: Holders.theme ? Holders.theme.dark : false
    readonly property var theme: ThemeColorService.colorsFor(root.dark)
    // The accent as symbols and text on the card.
    readonly property color accent: ThemeColorService.readableOn(ThemeColorService.accent, root.theme.elevated)
    readonly property color textColor: root.theme.text

    function f(key) { return Catalog.text("floating", key) }

    FloatingQuickDownloaderState {
        id: overlay
        service: QuickDownloaderOffer.service
        // The start-up check runs once, as soon as the service is there.
        property bool checked: false
        onServiceChanged: if (service && !checked) { checked = true; Qt.callLater(overlay.startupCheck) }
        Component.onCompleted: if (service && !checked) { checked = true; Qt.callLater(overlay.startupCheck) }
    }
    Component.onDestruction: overlay.dispose()

    // The card animates in each time it comes up.
    property real progress: 0
    onShownChanged: {
        root.makeCard()
        if (root.shown) {
            root.progress = 0
            slideIn.restart()
        } else {
            slideIn.stop()
            root.progress = 0
        }
    }
    NumberAnimation {
        id: slideIn
        target: root
        property: "progress"
        from: 0
        to: 1
        duration: 300
    }

    Rectangle {
        objectName: "floatingDim"
        anchors.fill: parent
        visible: root.shown
        color: root.theme.scrim
        opacity: root.progress
    }

    // A filled chip is the kit's accent button: its fill, lettered in the ink that reads on it.
    component ActionButton: AccentButton {
        id: action
        property var glyph
        property bool filled: false
        readonly property color textColor: action.filled ? action.ink : root.theme.text
        accented: action.filled
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: 44
        contentItem: RowLayout {
            spacing: 6
            Item { Layout.fillWidth: true }
            GlyphIcon { glyph: action.glyph; color: action.textColor; size: 18 }
            Label { text: action.text; color: action.textColor; font.bold: action.filled }
            Item { Layout.fillWidth: true }
        }
        background: Rectangle {
            radius: 12
            color: action.filled ? action.fill : root.theme.overlay
        }
    }

    // The card is made the first time an offer shows, and kept: a start with no offer pays nothing
    // for it.
    property Item cardItem: null
    function makeCard() {
        if (root.shown && root.cardItem === null)
            root.cardItem = cardComponent.createObject(root)
    }
    Component.onCompleted: root.makeCard()

    Component {
        id: cardComponent
        Rectangle {
            id: card
            objectName: root.service && root.service.contentKind === "url"
                        ? "floating_share_card" : "floating_search_card"
            visible: root.shown
            width: overlay.cardWidth(root.width)
            x: (root.width - width) / 2
            readonly property real restY: root.height - height - 16
            y: restY + height * 0.2 * Math.pow(1 - root.progress, 4)
            opacity: 1 - Math.pow(1 - root.progress, 2)
            height: body.implicitHeight + 32
            radius: 20
            color: root.theme.elevated
            border.color: root.theme.outline

            readonly property string link: root.service ? root.service.pendingUrl : ""
            readonly property bool quick: overlay.isQuickDownloadable(card.link)
            readonly property string kind: root.service ? root.service.contentKind : "url"
            readonly property bool localImage: card.kind === "imageFile"
            readonly property string image: root.service ? root.service.pendingImage : ""
            readonly property string text: root.service ? root.service.pendingText : ""

            ColumnLayout {
                id: body
                x: 16; y: 16
                width: card.width - 32
                spacing: 12

                // Link card.
                ColumnLayout {
                    visible: card.kind === "url"
                    Layout.fillWidth: true
                    spacing: 10
                    RowLayout {
                        Layout.fillWidth: true
                        Rectangle { width: 32; height: 4; radius: 2; color: root.theme.handle }
                        Label {
                            objectName: "floatingTitle"
                            Layout.fillWidth: true
                            text: card.quick ? Catalog.text("quick_download", "dialog_title") : root.f("fqd_shared_link_title")
                            font.bold: true
                            font.pixelSize: 16
                            color: root.textColor
                        }
                        RoundButton {
                            objectName: "floatingClose"
                            flat: true
                            contentItem: GlyphIcon { glyph: PlatformGlyphs.close; color: root.textColor }
                            onClicked: overlay.close()
                        }
                    }
                    RowLayout {
                        visible: !card.quick
                        Layout.fillWidth: true
                        // The globe, not the site's icon: a link offered here is the user's, and its
                        // host goes to nobody before they choose what to do with it.
                        Item {
                            width: 20; height: 20
                            GlyphIcon {
                                anchors.centerIn: parent
                                glyph: PlatformGlyphs.globe
                                color: root.accent
                                size: 18
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            text: overlay.extractDomain(card.link) || card.link
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: root.textColor
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: linkRow.implicitHeight + 16
                        radius: 10
                        color: root.theme.overlay
                        RowLayout {
                            id: linkRow
                            anchors.fill: parent
                            anchors.margins: 8
                            GlyphIcon { glyph: PlatformGlyphs.link; color: root.accent; size: 18 }
                            Label {
                                objectName: "floatingLink"
                                Layout.fillWidth: true
                                text: overlay.formatUrl(card.link)
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: root.textColor
                            }
                        }
                    }
                    RowLayout {
                        visible: card.quick
                        Layout.fillWidth: true
                        ActionButton {
                            objectName: "floatingBrowser"
                            glyph: PlatformGlyphs.globe
                            text: root.f("fqd_btn_browser")
                            onClicked: overlay.openInBrowser(card.link)
                        }
                        ActionButton {
                            objectName: "floatingSave"
                            glyph: PlatformGlyphs.bookmark
                            text: root.f("fqd_btn_save")
                            onClicked: overlay.storeLink(card.link)
                        }
                    }
                    RowLayout {
                        visible: card.quick
                        Layout.fillWidth: true
                        ActionButton {
                            objectName: "floatingDownload"
                            filled: true
                            glyph: PlatformGlyphs.download
                            text: root.f("fqd_btn_download")
                            onClicked: overlay.navigateToQuickDownload(card.link)
                        }
                        ActionButton {
                            objectName: "floatingAudio"
                            filled: true
                            glyph: PlatformGlyphs.audio
                            text: root.f("fqd_btn_audio")
                            onClicked: overlay.openQuickDownloadAudio(card.link)
                        }
                    }
                    RowLayout {
                        visible: !card.quick
                        Layout.fillWidth: true
                        ActionButton {
                            objectName: "floatingOpenBrowser"
                            filled: true
                            glyph: PlatformGlyphs.globe
                            text: root.f("fqd_btn_open_browser")
                            onClicked: overlay.openInBrowser(card.link)
                        }
                        ActionButton {
                            objectName: "floatingSaveShared"
                            filled: true
                            glyph: PlatformGlyphs.bookmark
                            text: root.f("fqd_btn_save")
                            onClicked: overlay.storeLink(card.link)
                        }
                    }
                }

                // Text card.
                ColumnLayout {
                    visible: card.kind === "searchText"
                    Layout.fillWidth: true
                    spacing: 10
                    RowLayout {
                        Layout.fillWidth: true
                        GlyphIcon { glyph: PlatformGlyphs.search; color: root.accent }
                        Label {
                            Layout.fillWidth: true
                            text: root.f("fqd_text_search_title")
                            font.bold: true
                            color: root.textColor
                        }
                        RoundButton {
                            flat: true
                            contentItem: GlyphIcon { glyph: PlatformGlyphs.close; color: root.textColor }
                            onClicked: overlay.close()
                        }
                    }
                    Label {
                        objectName: "floatingQuote"
                        Layout.fillWidth: true
                        text: overlay.quoteText(card.text)
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        color: root.textColor
                    }
                    ActionButton {
                        objectName: "floatingSearchText"
                        filled: true
                        glyph: PlatformGlyphs.search
                        text: root.f("fqd_btn_search_google")
                        onClicked: overlay.searchText(card.text)
                    }
                    ActionButton {
                        objectName: "floatingCopyText"
                        glyph: PlatformGlyphs.copy
                        text: root.f("fqd_btn_copy_text")
                        onClicked: overlay.copyText(card.text)
                    }
                }

                // Image card.
                ColumnLayout {
                    visible: card.kind === "imageUrl" || card.kind === "imageFile"
                    Layout.fillWidth: true
                    spacing: 10
                    RowLayout {
                        Layout.fillWidth: true
                        GlyphIcon { glyph: PlatformGlyphs.image; color: root.accent }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Label { text: root.f("fqd_image_search_title"); font.bold: true; color: root.textColor }
                            Label {
                                text: card.localImage ? root.f("fqd_image_search_sub_local") : root.f("fqd_image_search_sub_remote")
                                font.pixelSize: 12
                                color: root.textColor
                                opacity: 0.7
                            }
                        }
                        RoundButton {
                            flat: true
                            contentItem: GlyphIcon { glyph: PlatformGlyphs.close; color: root.textColor }
                            onClicked: overlay.close()
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                        visible: card.image.length > 0
                        Layout.preferredHeight: card.localImage ? (preview.status === Image.Error ? 80 : 120) : 100
                        clip: true
                        Image {
                            id: preview
                            anchors.fill: parent
                            fillMode: Image.PreserveAspectCrop
                            source: card.image.length === 0 || card.image.startsWith("blob:") ? ""
                                    : card.localImage ? "file://" + card.image : card.image
                        }
                        Rectangle {
                            id: placeholder
                            // The accent's tint on the card, and the accent where it reads on that tint.
                            readonly property color ink: ThemeColorService.readableOn(ThemeColorService.accent, Qt.tint(root.theme.elevated, placeholder.color))
                            anchors.fill: parent
                            visible: preview.status !== Image.Ready
                            radius: 10
                            color: ThemeColorService.faded(ThemeColorService.accent, root.dark ? 0.25 : 0.15)
                            ColumnLayout {
                                anchors.centerIn: parent
                                GlyphIcon {
                                    Layout.alignment: Qt.AlignHCenter
                                    glyph: card.localImage ? PlatformGlyphs.image : PlatformGlyphs.playCircle
                                    color: placeholder.ink
                                    size: 28
                                }
                                Label {
                                    visible: !card.localImage
                                    text: root.f("fqd_media_placeholder")
                                    font.bold: true
                                    font.pixelSize: 11
                                    color: placeholder.ink
                                }
                            }
                        }
                    }
                    ActionButton {
                        objectName: "floatingLens"
                        glyph: PlatformGlyphs.search
                        text: root.f("fqd_btn_google_lens")
                        onClicked: overlay.searchWithLens(card.image, card.localImage)
                    }
                    ActionButton {
                        objectName: "floatingImages"
                        glyph: PlatformGlyphs.image
                        text: card.localImage ? root.f("fqd_btn_google_images") : root.f("fqd_btn_reverse_search")
                        onClicked: overlay.searchImages(card.image, card.localImage)
                    }
                }
            }
        }
    }
}
