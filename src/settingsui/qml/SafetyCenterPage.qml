pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// The safety centre: the privacy and security switches with the protection score on the first
// page, the block audit on the second; two pills and a swipe move between them.
Page {
    id: page
    objectName: "safetyCenterPage"
    readonly property bool dark: Holders.theme ? Holders.theme.dark : false
    readonly property color cardColor: SettingsKit.cardFill(page.dark)
    readonly property color textColor: SettingsKit.primaryText(page.dark)
    readonly property color mutedColor: SettingsKit.secondaryText(page.dark, SettingsKit.revision)
    readonly property color accent: ThemeColorService.accent
    readonly property alias state: safety
    readonly property alias pager: pager
    signal closeRequested()
    function s(key) { return Catalog.text("settings", key) }
    function b(key) { return Catalog.text("browser_extra", key) }
    function close() {
        page.closeRequested()
        const view = page.StackView.view
        if (view && view.currentItem === page && view.depth > 1)
            view.pop()
    }

    padding: 0
    background: Rectangle { color: SettingsKit.pageBackground(page.dark) }

    // Back from the locked folder: a PIN set up there lets the lock go on.
    property bool awaitingLockedFolder: false
    StackView.onActivated: {
        if (page.awaitingLockedFolder) {
            page.awaitingLockedFolder = false
            safety.recheckAppLock()
        }
    }

    component SafetySwitch: ItemDelegate {
        id: card
        property string iconName
        property string title
        property string description
        property bool isOn
        signal toggled(bool value)
        Layout.fillWidth: true
        padding: 14
        onClicked: card.toggled(!card.isOn)
        background: Rectangle { radius: 14; color: page.cardColor }
        contentItem: RowLayout {
            spacing: 12
            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 36
                implicitHeight: 36
                radius: 10
                color: SettingsKit.alpha(page.accent, page.dark ? 0.2 : 0.12)
                SettingsIcon { anchors.centerIn: parent; name: card.iconName; size: 20; color: ScreenTheme.accentText }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Label { Layout.fillWidth: true; text: card.title; textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 15; font.weight: Font.DemiBold; color: page.textColor }
                Label { Layout.fillWidth: true; text: card.description; textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 12; color: page.mutedColor }
            }
            Switch {
                id: toggle
                objectName: "safetySwitch"
                checked: card.isOn
                Material.accent: page.accent
                onToggled: {
                    const value = toggle.checked
                    toggle.checked = Qt.binding(() => card.isOn)
                    card.toggled(value)
                }
            }
        }
    }
    component Caption: Label {
        Layout.topMargin: 10
        Layout.leftMargin: 4
        textFormat: Text.PlainText
        font.capitalization: Font.AllUppercase
        font.pixelSize: 11
        font.weight: Font.Bold
        font.letterSpacing: 0.6
        color: ScreenTheme.colors.textSecondary
    }

    PrefSwitchState {
        id: musicLookups
        setting: "musicLookups"
    }

    SafetyCenterPageState {
        id: safety
        onAppLockSetupAsked: appLockDialog.open()
    }

    header: ColumnLayout {
        spacing: 0
        SubAppBar {
            Layout.fillWidth: true
            title: page.s("safety_center_title")
            foreground: page.textColor
            backgroundColor: SettingsKit.pageBackground(page.dark)
            onBackRequested: page.close()
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 8
            height: 36
            spacing: 8
            Repeater {
                model: [page.b("safety_tab_controls"), page.b("safety_tab_audit")]
                delegate: ItemDelegate {
                    id: pill
                    focusPolicy: Qt.StrongFocus
                    required property string modelData
                    required property int index
                    objectName: "safetyPill" + pill.index
                    readonly property bool selected: pager.currentIndex === pill.index
                    height: 36
                    horizontalPadding: 18
                    background: Rectangle {
                        radius: 18
                        color: pill.selected ? ThemeColorService.accentFill : SettingsKit.alpha(page.accent, 0.12)
                    }
                    contentItem: Label {
                        text: pill.modelData
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: pill.selected ? ThemeColorService.onAccent : page.textColor
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: pager.setCurrentIndex(pill.index)
                }
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: safety.loading
        running: visible
        Material.accent: page.accent
    }

    PageSwipeView {
        id: pager
        objectName: "safetyPager"
        anchors.fill: parent
        visible: !safety.loading
        clip: true

        Flickable {
            id: controls
            objectName: "safetyControls"
            contentHeight: column.implicitHeight + 48
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                x: Math.max(16, (controls.width - 760) / 2)
                y: 8
                width: controls.width - 2 * x
                spacing: 10

                // The score: a ring filled to score / scoreTotal.
                Rectangle {
                    objectName: "scoreCard"
                    Layout.fillWidth: true
                    implicitHeight: scoreRow.implicitHeight + 36
                    radius: 18
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: ThemeColorService.accentFill }
                        GradientStop { position: 1; color: ThemeColorService.accentDark }
                    }
                    RowLayout {
                        id: scoreRow
                        anchors.fill: parent
                        anchors.margins: 18
                        spacing: 16
                        Item {
                            implicitWidth: 64
                            implicitHeight: 64
                            Canvas {
                                id: ring
                                anchors.fill: parent
                                readonly property real share: Math.max(0, Math.min(1, safety.score / safety.scoreTotal))
                                readonly property color tint: ThemeColorService.onAccent
                                onShareChanged: requestPaint()
                                onTintChanged: requestPaint()
                                onPaint: {
                                    const ctx = getContext("2d")
                                    ctx.reset()
                                    ctx.lineWidth = 6
                                    ctx.strokeStyle = ThemeColorService.faded(ring.tint, 0.25)
                                    ctx.beginPath()
                                    ctx.arc(32, 32, 28, 0, 2 * Math.PI)
                                    ctx.stroke()
                                    ctx.strokeStyle = ring.tint
                                    ctx.lineCap = "round"
                                    ctx.beginPath()
                                    ctx.arc(32, 32, 28, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * ring.share)
                                    ctx.stroke()
                                }
                            }
                            Label {
                                objectName: "scoreNumber"
                                anchors.centerIn: parent
                                text: String(safety.score)
                                font.pixelSize: 20
                                font.weight: Font.Bold
                                color: ThemeColorService.onAccent
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Label { Layout.fillWidth: true; text: page.s("safety_center_score_title"); textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 16; font.weight: Font.Bold; color: ThemeColorService.onAccent }
                            Label {
                                Layout.fillWidth: true
                                text: Catalog.text("settings", "safety_center_score_desc", {n: String(safety.score), t: String(safety.scoreTotal)})
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: 12
                                color: ThemeColorService.onAccent
                            }
                        }
                    }
                }

                Caption { text: page.s("safety_center_privacy_section") }
                SafetySwitch {
                    objectName: "adBlockSwitch"
                    iconName: "shield_rounded"
                    title: page.s("safety_ad_block_title")
                    description: page.s("safety_ad_block_desc")
                    isOn: safety.adBlock
                    onToggled: value => safety.setAdBlock(value)
                }
                SafetySwitch {
                    iconName: "fingerprint_rounded"
                    title: page.s("safety_fingerprint_title")
                    description: page.s("safety_fingerprint_desc")
                    isOn: safety.fingerprint
                    onToggled: value => safety.setFingerprint(value)
                }
                SafetySwitch {
                    iconName: "link_off_rounded"
                    title: page.s("safety_clean_links_title")
                    description: page.s("safety_clean_links_desc")
                    isOn: safety.cleanLinks
                    onToggled: value => safety.setCleanLinks(value)
                }
                SafetySwitch {
                    iconName: "notifications_off_rounded"
                    title: page.b("safety_block_notifications_title")
                    description: page.b("safety_block_notifications_desc")
                    isOn: safety.blockNotificationPrompts
                    onToggled: value => safety.setPref("blockNotificationPrompts", value)
                }
                // Cookies: allow, block third-party, block all.
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: cookies.implicitHeight + 28
                    radius: 14
                    color: page.cardColor
                    ColumnLayout {
                        id: cookies
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 14
                        spacing: 8
                        RowLayout {
                            spacing: 12
                            Rectangle {
                                implicitWidth: 36
                                implicitHeight: 36
                                radius: 10
                                color: SettingsKit.alpha(page.accent, page.dark ? 0.2 : 0.12)
                                SettingsIcon { anchors.centerIn: parent; name: "cookie_rounded"; size: 20; color: ScreenTheme.accentText }
                            }
                            Label { Layout.fillWidth: true; text: page.s("safety_cookies_title"); textFormat: Text.PlainText; font.pixelSize: 15; font.weight: Font.DemiBold; color: page.textColor }
                        }
                        Label { Layout.fillWidth: true; text: page.s("safety_cookies_desc"); textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 12; color: page.mutedColor }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            Repeater {
                                model: [page.s("safety_cookies_opt_allow"), page.s("safety_cookies_opt_block_3p"), page.s("safety_cookies_opt_block_all")]
                                delegate: ItemDelegate {
                                    id: choice
                                    focusPolicy: Qt.StrongFocus
                                    required property string modelData
                                    required property int index
                                    objectName: "cookieChoice" + choice.index
                                    readonly property bool selected: safety.cookieMode === choice.index
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    padding: 8
                                    background: Rectangle { radius: 10; color: choice.selected ? ThemeColorService.accentFill : SettingsKit.alpha(page.accent, 0.1) }
                                    contentItem: Label {
                                        text: choice.modelData
                                        textFormat: Text.PlainText
                                        horizontalAlignment: Text.AlignHCenter
                                        wrapMode: Text.Wrap
                                        font.pixelSize: 12
                                        font.weight: Font.DemiBold
                                        color: choice.selected ? ThemeColorService.onAccent : page.textColor
                                    }
                                    onClicked: safety.setCookieMode(choice.index)
                                }
                            }
                        }
                    }
                }

                Caption { text: page.s("safety_center_security_section") }
                SafetySwitch {
                    objectName: "httpsOnlySwitch"
                    iconName: "lock_rounded"
                    title: page.s("safety_https_title")
                    description: page.s("safety_https_desc")
                    isOn: safety.httpsOnly
                    onToggled: value => safety.setHttpsOnly(value)
                }
                SafetySwitch {
                    objectName: "safeBrowsingSwitch"
                    iconName: "warning_amber_rounded"
                    title: page.s("safety_safe_browsing_title")
                    description: page.s("safety_safe_browsing_desc")
                    isOn: safety.safeBrowsing
                    onToggled: value => safety.setPref("safeBrowsing", value)
                }
                SafetySwitch {
                    iconName: "block_rounded"
                    title: page.s("safety_popups_title")
                    description: page.s("safety_popups_desc")
                    isOn: safety.blockPopups
                    onToggled: value => safety.setPref("blockPopups", value)
                }
                SafetySwitch {
                    iconName: "https_rounded"
                    title: page.s("block_mixed_content")
                    description: page.s("block_mixed_content_sub")
                    isOn: safety.blockMixedContent
                    onToggled: value => safety.setPref("blockMixedContent", value)
                }
                SafetySwitch {
                    iconName: "visibility_off_rounded"
                    title: page.s("do_not_track")
                    description: page.s("do_not_track_sub")
                    isOn: safety.doNotTrack
                    onToggled: value => safety.setPref("doNotTrack", value)
                }
                SafetySwitch {
                    iconName: "shield_moon_rounded"
                    title: page.b("strict_downloads_title")
                    description: page.b("strict_downloads_sub")
                    isOn: safety.strictDownloads
                    onToggled: value => safety.setPref("strictDownloadsEnabled", value)
                }

                Caption { text: page.s("safety_center_data_section") }
                SafetySwitch {
                    objectName: "appLockSwitch"
                    iconName: "lock_person_rounded"
                    title: page.b("safety_app_lock_title")
                    description: page.b("safety_app_lock_desc")
                    isOn: safety.appLock
                    onToggled: value => safety.setAppLock(value)
                }
                SafetySwitch {
                    iconName: "auto_delete_rounded"
                    title: page.s("safety_clear_on_exit_title")
                    description: page.s("safety_clear_on_exit_desc")
                    isOn: safety.clearOnExit
                    onToggled: value => safety.setPref("clearOnExit", value)
                }
                ItemDelegate {
                    focusPolicy: Qt.StrongFocus
                    objectName: "clearBrowsingDataAction"
                    Layout.fillWidth: true
                    padding: 14
                    background: Rectangle { radius: 14; color: page.cardColor }
                    onClicked: clearDialog.open()
                    contentItem: RowLayout {
                        spacing: 12
                        Rectangle {
                            implicitWidth: 36
                            implicitHeight: 36
                            radius: 10
                            color: SettingsKit.alpha(page.accent, page.dark ? 0.2 : 0.12)
                            SettingsIcon { anchors.centerIn: parent; name: "delete_sweep_rounded"; size: 20; color: page.accent }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 3
                            Label { Layout.fillWidth: true; text: page.s("clear_browsing_data"); textFormat: Text.PlainText; font.pixelSize: 15; font.weight: Font.DemiBold; color: page.textColor }
                            Label { Layout.fillWidth: true; text: page.b("safety_clear_data_confirm"); textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 12; color: page.mutedColor }
                        }
                        SettingsIcon { name: "chevron_right_rounded"; size: 16; color: SettingsKit.chevron(page.dark, SettingsKit.revision) }
                    }
                }
                SafetySwitch {
                    objectName: "musicLookupsSwitch"
                    iconName: "headphones_rounded"
                    title: page.b("music_lookups_title")
                    description: page.b("music_lookups_desc")
                    isOn: musicLookups.value
                    onToggled: value => musicLookups.flip(value)
                }
                SafetySwitch {
                    objectName: "lockedPrivateTabsSwitch"
                    iconName: "shield_moon_rounded"
                    title: page.s("locked_incognito_tabs")
                    description: page.s("locked_incognito_tabs_sub")
                    isOn: safety.lockedPrivateTabs
                    onToggled: value => safety.setPref("lockIncognitoTabs", value)
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 6
                    spacing: 10
                    SettingsIcon { Layout.alignment: Qt.AlignTop; name: "info_outline_rounded"; size: 18; color: page.mutedColor }
                    Label { Layout.fillWidth: true; text: page.s("safety_center_education"); textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 12; color: page.mutedColor }
                }
            }
        }

        // The second page: the block audit, live while the safety centre is open.
        SafetyAuditView {
            dark: page.dark
            cardColor: page.cardColor
            textColor: page.textColor
            mutedColor: page.mutedColor
        }
    }

    Dialog {
        id: appLockDialog
        objectName: "appLockDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: Math.min(parent ? parent.width - 48 : 400, 400)
        title: page.b("safety_app_lock_title")
        background: Rectangle { radius: 20; color: page.cardColor }
        contentItem: Label { text: page.b("safety_app_lock_unavailable"); textFormat: Text.PlainText; wrapMode: Text.Wrap; color: page.textColor }
        footer: DialogButtonBox {
            background: Item {}
            DialogButton { objectName: "appLockCancel"; text: page.s("cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            AccentButton { objectName: "appLockSetUp"; text: page.b("safety_app_lock_setup_cta"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: {
            page.awaitingLockedFolder = true
            SettingsNav.push(page, "qrc:/Corvane/Storage/qml/LockedFolderPage.qml", {})
        }
    }

    Dialog {
        id: clearDialog
        objectName: "safetyClearDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: Math.min(parent ? parent.width - 48 : 400, 400)
        title: page.s("clear_browsing_data")
        background: Rectangle { radius: 20; color: page.cardColor }
        contentItem: Label { text: page.b("safety_clear_data_confirm"); textFormat: Text.PlainText; wrapMode: Text.Wrap; color: page.textColor }
        footer: DialogButtonBox {
            background: Item {}
            DialogButton { text: page.s("cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            DialogButton { objectName: "safetyClearConfirm"; text: page.s("clear"); Material.foreground: page.accent; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: safety.clearBrowsingData()
    }
}
