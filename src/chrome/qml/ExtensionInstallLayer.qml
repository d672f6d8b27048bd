pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Browser
import Corvane.Extensions
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The browser page's extension installs on screen: the confirmation sheet of an add-on or a user
// script, the permission review, the progress cards, the installed pill, the installed-extensions
// sheet, and a store page's install banner with its progress, failure and unsupported dialogs.
// The page state decides; this layer shows what it asks for and answers it.
Item {
    id: installs

    property PlatformBrowserPageState page: null
    property bool dark: false
    readonly property var theme: installs.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property real bottomInset: 0
    signal messageRequested(string text, int durationMs, color colour)
    signal messagesCleared()
    signal extensionsPageRequested()

    readonly property color addonOrange: installs.theme.addonMark

    Connections {
        target: installs.page
        function onInstallSheetRequested(id, title, subtitle, addon) {
            const sheet = confirmSheet.createObject(installs, {title: title, subtitle: subtitle, addon: addon, dark: installs.dark})
            sheet.answered.connect(function(yes) {
                if (installs.page)
                    installs.page.extensionInstalls.answerInstallSheet(id, yes)
                sheet.destroy()
            })
            sheet.open()
        }
        function onPermissionReviewRequested(id, name, version, rows, iconUrl) {
            // The review sheet's file is read the first time an extension asks for permissions.
            if (installs.reviewSheet === null)
                installs.reviewSheet = Qt.createComponent("qrc:/Corvane/Extensions/qml/ExtensionPermissionReviewSheet.qml")
            const sheet = installs.reviewSheet.createObject(installs, {name: name, version: version, rows: rows, iconUrl: iconUrl,
                                                                 dark: installs.dark})
            sheet.answered.connect(function(yes) {
                if (installs.page)
                    installs.page.extensionInstalls.answerInstallSheet(id, yes)
                sheet.destroy()
            })
            sheet.open()
        }
        function onExtensionMessageRequested(text, durationMs, colour) { installs.messageRequested(text, durationMs, colour) }
        function onMessageBarsCleared() { installs.messagesCleared() }
        function onExtensionsPageRequested() { installs.extensionsPageRequested() }
        function onInstalledExtensionsSheetRequested(rows) {
            const sheet = installedSheetSlot.ensure()
            sheet.rows = rows
            sheet.open()
        }
        function onStoreInstallFailed(id, name, message) {
            const dialog = failureDialogSlot.ensure()
            dialog.storeId = id
            dialog.storeName = name
            dialog.message = message
            dialog.open()
        }
        function onStoreExtensionUnsupported(title, message) {
            const dialog = unsupportedDialogSlot.ensure()
            dialog.title = title
            dialog.message = message
            dialog.open()
        }
    }

    // The confirmation before an add-on or a user script installs.
    Component {
        id: confirmSheet
        ResponsiveBottomSheet {
            id: sheet
            objectName: "extensionInstallSheet"
            property string title
            property string subtitle
            property bool addon
            property bool dark
            readonly property var theme: sheet.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
            property bool answeredOnce: false
            signal answered(bool yes)
            function answer(yes) {
                if (sheet.answeredOnce)
                    return
                sheet.answeredOnce = true
                sheet.answered(yes)
                sheet.close()
            }
            readonly property color tint: sheet.addon ? sheet.theme.addonMark : ThemeColorService.accent
            backgroundColor: sheet.theme.card
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            onClosed: sheet.answer(false)
            ColumnLayout {
                width: parent.width
                spacing: 14
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 10
                    width: 40; height: 4; radius: 2
                    color: sheet.theme.divider
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    spacing: 12
                    Rectangle {
                        width: 44; height: 44; radius: 12
                        color: Qt.alpha(sheet.tint, sheet.addon ? 0.14 : 0.12)
                        Text {
                            anchors.centerIn: parent
                            text: sheet.addon ? PlatformGlyphs.stock("extension").text : PlatformGlyphs.code.text
                            font.family: sheet.addon ? PlatformGlyphs.stock("extension").family : PlatformGlyphs.code.family
                            font.pixelSize: 24
                            color: sheet.tint
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "installSheetTitle"
                            Layout.fillWidth: true
                            text: sheet.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            color: sheet.theme.text
                        }
                        Label {
                            Layout.fillWidth: true
                            text: sheet.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            color: sheet.theme.textSecondary
                        }
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    implicitHeight: note.implicitHeight + 20
                    radius: 12
                    color: sheet.theme.chip
                    Label {
                        id: note
                        anchors.fill: parent
                        anchors.margins: 10
                        wrapMode: Text.Wrap
                        text: sheet.addon ? Catalog.text("browser_extra", "ext_library_manifest_note")
                                          : Catalog.text("browser_extra", "ext_script_runs_note")
                        color: sheet.theme.text
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.bottomMargin: 20
                    spacing: 12
                    Button {
                        objectName: "installSheetCancel"
                        Layout.fillWidth: true
                        flat: true
                        text: Catalog.text("browser_extra", "btn_cancel")
                        onClicked: sheet.answer(false)
                    }
                    AccentButton {
                        id: installButton
                        objectName: "installSheetInstall"
                        Layout.fillWidth: true
                        text: Catalog.text("browser_extra", "btn_install")
                        fill: sheet.addon ? sheet.tint : ThemeColorService.accentFill
                        background: Rectangle { radius: 8; color: installButton.fill }
                        onClicked: sheet.answer(true)
                    }
                }
            }
        }
    }
    property Component reviewSheet: null

    // One progress card per confirmed install, 56 below the top.
    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 56
        spacing: 8
        Repeater {
            model: installs.page ? installs.page.extensionInstalls.installCards : []
            delegate: Rectangle {
                id: installCard
                required property var modelData
                objectName: "extensionInstallCard"
                width: parent ? parent.width : 0
                height: 48
                radius: 14
                color: Qt.alpha(installs.theme.card, 0.96)
                border.color: installs.theme.divider
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    spacing: 10
                    BusyIndicator {
                        implicitWidth: 18
                        implicitHeight: 18
                        running: true
                        Material.accent: installCard.modelData.addon ? installs.addonOrange : ThemeColorService.accent
                    }
                    Label {
                        Layout.fillWidth: true
                        text: Catalog.text("browser_extra", "crx_installing_short")
                        color: installs.theme.text
                    }
                }
            }
        }
    }

    // The installed pill, 16 above the bottom, gone after its time or with its action.
    Rectangle {
        id: pill
        objectName: "extensionInstalledPill"
        visible: installs.page !== null && installs.page.extensionInstalls.installedPillText !== ""
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.bottomMargin: 16 + installs.bottomInset
        height: 52
        radius: 16
        color: ThemeColorService.success
        // Its texts in the colour that reads on its green.
        readonly property color onPill: ThemeColorService.textOn(pill.color)
        opacity: visible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 6
            spacing: 10
            Text {
                text: PlatformGlyphs.success.text
                font.family: PlatformGlyphs.success.family
                font.pixelSize: 20
                color: pill.onPill
            }
            Label {
                objectName: "extensionInstalledPillText"
                Layout.fillWidth: true
                text: installs.page ? installs.page.extensionInstalls.installedPillText : ""
                textFormat: Text.PlainText
                color: pill.onPill
                font.pixelSize: 14
                font.weight: Font.DemiBold
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            Button {
                objectName: "extensionInstalledPillManage"
                flat: true
                text: Catalog.text("browser_extra", "ext_manage_short")
                Material.foreground: pill.onPill
                onClicked: installs.page.extensionInstalls.manageFromInstalledPill()
            }
        }
    }

    // The installed-extensions sheet: one row per extension, its popup, options page or website.
    LazyPopup {
        id: installedSheetSlot
        ResponsiveBottomSheet {
            id: installedSheet
            objectName: "installedExtensionsSheet"
            property var rows: []
            backgroundColor: installs.theme.card
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            // Every action closes the sheet first and runs after the frame, if the page is still there.
            function act(id, action) {
                installedSheet.close()
                const page = installs.page
                Qt.callLater(function() {
                    if (page && page.mounted)
                        page.extensionInstalls.runInstalledExtensionAction(id, action)
                })
            }
            // The body is made the first time the sheet opens.
            property bool made: false
            onAboutToShow: installedSheet.made = true
            Repeater {
                model: installedSheet.made ? 1 : 0
                delegate: ColumnLayout {
                    width: installedSheet.contentItem.width
                    spacing: 8
                    Rectangle {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 10
                        width: 40; height: 4; radius: 2
                        color: installs.theme.divider
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 18
                        Layout.rightMargin: 18
                        spacing: 10
                        Label {
                            Layout.fillWidth: true
                            text: Catalog.text("browser_extra", "ext_section_title")
                            font.pixelSize: 18
                            font.weight: Font.Bold
                            color: installs.theme.text
                        }
                        Label {
                            objectName: "installedSheetCount"
                            text: installedSheet.rows.length
                            color: ThemeColorService.accent
                        }
                    }
                    Repeater {
                        model: installedSheet.rows
                        delegate: ItemDelegate {
                            id: row
                            required property var modelData
                            objectName: "installedExtensionRow"
                            Layout.fillWidth: true
                            enabled: row.modelData.primary !== ""
                            onClicked: installedSheet.act(row.modelData.id, row.modelData.primary)
                            contentItem: RowLayout {
                                spacing: 12
                                Rectangle {
                                    width: 44; height: 44; radius: 12
                                    color: Qt.alpha(ThemeColorService.accent, 0.12)
                                    Image {
                                        id: rowIcon
                                        anchors.fill: parent
                                        fillMode: Image.PreserveAspectCrop
                                        source: row.modelData.iconSource
                                        visible: status === Image.Ready
                                    }
                                    Text {
                                        anchors.centerIn: parent
                                        visible: rowIcon.status !== Image.Ready
                                        text: PlatformGlyphs.stock("extension").text
                                        font.family: PlatformGlyphs.stock("extension").family
                                        font.pixelSize: 24
                                        color: ThemeColorService.accent
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Label {
                                        Layout.fillWidth: true
                                        text: row.modelData.name
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        color: installs.theme.text
                                    }
                                    Label {
                                        textFormat: Text.PlainText
                                        objectName: "installedExtensionStatus"
                                        Layout.fillWidth: true
                                        text: "● " + row.modelData.status
                                        elide: Text.ElideRight
                                        font.pixelSize: 12
                                        color: ThemeColorService.readableOn(ThemeColorService.success, installs.theme.card)
                                    }
                                }
                                ToolButton {
                                    visible: row.modelData.trailing === "options"
                                    text: PlatformGlyphs.tune.text
                                    font.family: PlatformGlyphs.tune.family
                                    onClicked: installedSheet.act(row.modelData.id, "options")
                                }
                                Text {
                                    id: trailingGlyph
                                    readonly property var glyph: row.modelData.trailing === "check" ? PlatformGlyphs.check : PlatformGlyphs.chevronRight
                                    transform: Scale {
                                        origin.x: trailingGlyph.width / 2
                                        xScale: trailingGlyph.glyph.pointsAlongText && trailingGlyph.LayoutMirroring.enabled ? -1 : 1
                                    }
                                    textFormat: Text.PlainText
                                    visible: row.modelData.trailing !== "options"
                                    text: trailingGlyph.glyph.text
                                    font.family: PlatformGlyphs.check.family
                                    font.pixelSize: 20
                                    color: row.modelData.trailing === "check" ? ThemeColorService.readableOn(ThemeColorService.success, installs.theme.card) : installs.theme.textSecondary
                                }
                            }
                        }
                    }
                    AccentButton {
                        objectName: "installedSheetManage"
                        Layout.fillWidth: true
                        Layout.margins: 18
                        text: PlatformGlyphs.tune.text + "  " + Catalog.text("browser_extra", "ext_manage")
                        onClicked: {
                            installedSheet.close()
                            Qt.callLater(function() {
                                if (installs.page && installs.page.mounted)
                                    installs.extensionsPageRequested()
                            })
                        }
                    }
                }
            }
        }
    }

    // A store page's install offer, across the bottom.
    Rectangle {
        id: banner
        objectName: "storeInstallBanner"
        readonly property var detail: installs.page ? installs.page.extensionInstalls.storeBanner : ({})
        visible: banner.detail.id !== undefined && !pill.visible
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.bottomMargin: 16 + installs.bottomInset
        height: 56
        radius: 28
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: ThemeColorService.accent }
            GradientStop { position: 1; color: ThemeColorService.accentDark }
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 8
            Text {
                text: PlatformGlyphs.stock("extension").text
                font.family: PlatformGlyphs.stock("extension").family
                font.pixelSize: 22
                color: ThemeColorService.textOn(ThemeColorService.accent)
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    text: Catalog.text("browser_extra", "crx_install_banner")
                    color: ThemeColorService.textOn(ThemeColorService.accent)
                    font.weight: Font.DemiBold
                }
                Label {
                    Layout.fillWidth: true
                    text: banner.detail.name || Catalog.text("browser_extra", "ext_unnamed")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: ThemeColorService.textOn(ThemeColorService.accent)
                    font.pixelSize: 12
                }
                TapHandler { onTapped: installs.page.extensionInstalls.installFromStoreBanner() }
            }
            Button {
                objectName: "storeBannerAdd"
                text: Catalog.text("browser_extra", "ext_add_short")
                onClicked: installs.page.extensionInstalls.installFromStoreBanner()
            }
            ToolButton {
                text: PlatformGlyphs.refresh.text
                font.family: PlatformGlyphs.refresh.family
                ToolTip.text: Catalog.text("desktop_menu", "reload_page")
                ToolTip.visible: hovered
                onClicked: installs.page.navigation.reload()
            }
            ToolButton {
                objectName: "storeBannerClose"
                text: PlatformGlyphs.close.text
                font.family: PlatformGlyphs.close.family
                ToolTip.text: Catalog.text("audio_player_chrome", "dismiss")
                ToolTip.visible: hovered
                onClicked: installs.page.extensionInstalls.dismissStoreBanner()
            }
        }
    }

    // The store install's progress: the ring, its percentage, the size line and Cancel.
    // The progress dialog is made when the first store install shows it.
    readonly property bool storeProgressShown: installs.page !== null && installs.page.extensionInstalls.storeProgressShown
    onStoreProgressShownChanged: if (installs.storeProgressShown) progressDialogSlot.ensure()
    LazyPopup {
        id: progressDialogSlot
        Dialog {
            id: progressDialog
            objectName: "storeInstallProgress"
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
            closePolicy: Popup.NoAutoClose
            visible: installs.page !== null && installs.page.extensionInstalls.storeProgressShown
            readonly property real fraction: installs.page ? installs.page.extensionInstalls.storeProgressFraction : -1
            RowLayout {
                spacing: 14
                Item {
                    width: 44
                    height: 44
                    BusyIndicator {
                        anchors.fill: parent
                        running: progressDialog.fraction < 0
                        visible: running
                    }
                    ProgressBar {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        visible: progressDialog.fraction >= 0
                        value: Math.max(0, progressDialog.fraction)
                    }
                    Label {
                        objectName: "storeInstallPercent"
                        anchors.centerIn: parent
                        visible: progressDialog.fraction >= 0
                        text: Math.round(Math.min(100, Math.max(0, progressDialog.fraction * 100))) + "%"
                        font.pixelSize: 11
                    }
                }
                ColumnLayout {
                    Label { text: Catalog.text("browser_extra", "crx_installing_extension") }
                    Label {
                        objectName: "storeInstallSize"
                        visible: text !== ""
                        text: installs.page ? installs.page.extensionInstalls.storeProgressSizeLine : ""
                        font.pixelSize: 12
                        color: installs.theme.textSecondary
                    }
                }
            }
            footer: DialogButtonBox {
                DialogButton {
                    objectName: "storeInstallCancel"
                    text: Catalog.text("browser_extra", "btn_cancel")
                    onClicked: installs.page.extensionInstalls.cancelStoreInstall()
                }
            }
        }
    }

    LazyPopup {
        id: failureDialogSlot
        Dialog {
            id: failureDialog
            objectName: "storeInstallFailure"
            property string storeId
            property string storeName
            property string message
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
            focus: true
            title: Catalog.text("browser_extra", "crx_install_failed")
            // A wrapped text in a layout of its own width: sized inside the dialog, it loops.
            ColumnLayout {
                width: Math.min(installs.width - 96, 420)
                Label {
                    objectName: "storeInstallFailureText"
                    Layout.fillWidth: true
                    text: failureDialog.message
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
            }
            footer: DialogButtonBox {
                DialogButton {
                    text: Catalog.text("browser_extra", "crx_try_userscript")
                    onClicked: {
                        failureDialog.close()
                        installs.page.extensionInstalls.searchUserScriptInstead(failureDialog.storeName)
                    }
                }
                DialogButton {
                    text: Catalog.text("browser_extra", "btn_close")
                    onClicked: failureDialog.close()
                }
                AccentButton {
                    text: Catalog.text("browser_extra", "btn_retry")
                    onClicked: {
                        failureDialog.close()
                        installs.page.extensionInstalls.retryStoreInstall(failureDialog.storeId, failureDialog.storeName)
                    }
                }
            }
        }
    }

    LazyPopup {
        id: unsupportedDialogSlot
        Dialog {
            id: unsupportedDialog
            objectName: "storeExtensionUnsupported"
            property string message
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
            focus: true
            Label {
                objectName: "storeExtensionUnsupportedText"
                width: Math.min(installs.width - 96, 420)
                text: unsupportedDialog.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
            footer: DialogButtonBox {
                DialogButton {
                    text: Catalog.text("browser_extra", "btn_got_it")
                    onClicked: unsupportedDialog.close()
                }
            }
        }
    }
}
