pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Desktop
import Corvane.I18n
import Corvane.Ui

// The help centre: the searchable questions and, on the second tab, the offline help chat. The
// search belongs to the page and filters only the questions.
Page {
    id: page
    objectName: "faqPage"

    readonly property alias state: faq
    readonly property color accent: ThemeColorService.accent
    readonly property bool dark: Holders.theme ? Holders.theme.dark : false
    // The theme's text colours: the style's palette does not follow the dark theme.
    readonly property color textColor: ScreenTheme.colors.text
    readonly property color secondaryTextColor: ScreenTheme.colors.textSecondary
    function f(key) { return Catalog.text("faq", key) }
    function close() {
        if (page.StackView.view && page.StackView.view.currentItem === page)
            page.StackView.view.pop()
    }

    FAQPageState { id: faq }
    // The texts searched are those shown: filter again when the language changes.
    Connections {
        target: Catalog
        function onChanged() { faq.filterQuestions(search.text) }
    }

    header: ColumnLayout {
        spacing: 8
        RowLayout {
            Layout.topMargin: 8
            Layout.leftMargin: 8
            Layout.rightMargin: 16
            ToolButton {
                objectName: "backButton"
                contentItem: GlyphIcon { glyph: PlatformGlyphs.back; size: 22; color: page.textColor }
                onClicked: page.close()
            }
            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                Label { text: page.f("help_center_title"); font.pixelSize: 22; font.bold: true; elide: Text.ElideRight; Layout.fillWidth: true }
                Label { text: page.f("help_center_subtitle"); font.pixelSize: 14; opacity: 0.7; elide: Text.ElideRight; Layout.fillWidth: true }
            }
        }
        IconTextField {
            id: search
            objectName: "faqSearch"
            placeholderText: page.f("search_placeholder")
            placeholderTextColor: page.secondaryTextColor
            startPadding: 40
            endPadding: 40
            implicitHeight: 50
            Layout.fillWidth: true
            Layout.maximumWidth: 760
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            onTextChanged: faq.filterQuestions(search.text)
            onAccepted: search.focus = false
            GlyphIcon {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                glyph: PlatformGlyphs.search
                size: 20
                color: page.secondaryTextColor
            }
            ToolButton {
                objectName: "faqSearchClear"
                visible: search.text.length > 0
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 18; color: page.secondaryTextColor }
                onClicked: {
                    search.clear()
                    search.focus = false
                }
            }
        }
        TabBar {
            id: tabs
            objectName: "faqTabs"
            currentIndex: pages.currentIndex
            // As wide as the search field and the questions, not the whole window.
            Layout.fillWidth: true
            Layout.maximumWidth: 760
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            // The chosen tab's label and line are drawn in the accent: as text on the bar it keeps its
            // contrast, on the bar's hover shade as well (lighter than the bar in the dark theme, darker
            // in the light one, so it holds on the bar too).
            Material.accent: ThemeColorService.readableOn(page.accent, Qt.tint(tabs.Material.backgroundColor, tabs.Material.rippleColor))
            TabButton { objectName: "faqTab"; text: page.f("faq_tab"); font.pixelSize: 16; font.bold: true }
            TabButton { objectName: "chatTab"; text: page.f("ai_assistant_tab"); font.pixelSize: 16; font.bold: true }
        }
    }

    PageSwipeView {
        id: pages
        objectName: "faqPages"
        anchors.fill: parent
        currentIndex: tabs.currentIndex
        clip: true

        Item {
            ListView {
                id: list
                objectName: "faqList"
                visible: faq.filteredFAQs.length > 0
                width: Math.min(parent.width - 32, 760)
                height: parent.height
                anchors.horizontalCenter: parent.horizontalCenter
                topMargin: 12
                spacing: 12
                model: faq.filteredFAQs
                delegate: Frame {
                    id: card
                    required property var modelData
                    required property int index
                    property bool expanded: false
                    objectName: "faqItem_" + card.index
                    width: ListView.view.width
                    background: Rectangle { radius: 12; color: ThemeColorService.colorsFor(page.dark).card; border.color: ThemeColorService.colorsFor(page.dark).hairline }
                    ColumnLayout {
                        width: parent.width
                        ItemDelegate {
                            objectName: "faqQuestion"
                            Layout.fillWidth: true
                            onClicked: card.expanded = !card.expanded
                            contentItem: RowLayout {
                                Label {
                                    textFormat: Text.PlainText
                                    text: page.f(card.modelData.questionKey)
                                    font.pixelSize: 16
                                    font.weight: Font.DemiBold
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                }
                                Label {
                                    text: card.expanded ? "\u25B2" : "\u25BC"
                                    color: card.expanded ? page.accent : page.textColor
                                }
                            }
                        }
                        Label {
                            objectName: "faqAnswer"
                            visible: card.expanded
                            text: page.f(card.modelData.answerKey)
                            textFormat: Text.PlainText
                            font.pixelSize: 15
                            lineHeight: 1.5
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                            Layout.margins: 12
                        }
                    }
                }
            }
            ColumnLayout {
                objectName: "faqNoResults"
                visible: faq.filteredFAQs.length === 0
                anchors.centerIn: parent
                spacing: 8
                GlyphIcon { glyph: PlatformGlyphs.search; size: 48; opacity: 0.5; Layout.alignment: Qt.AlignHCenter }
                Label { text: page.f("no_results_found"); font.pixelSize: 18; font.weight: Font.Medium; Layout.alignment: Qt.AlignHCenter }
                Label {
                    text: page.f("try_different_keywords")
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Layout.maximumWidth: 320
                    Layout.alignment: Qt.AlignHCenter
                }
                AccentButton {
                    objectName: "askAssistant"
                    text: page.f("ask_ai_assistant")
                    Layout.alignment: Qt.AlignHCenter
                    onClicked: pages.currentIndex = 1
                }
            }
        }

        // The chat is made when its tab shows, and goes with it.
        Loader {
            active: SwipeView.isCurrentItem
            source: "qrc:/Corvane/Desktop/qml/AIChatBot.qml"
            onLoaded: {
                item.accent = Qt.binding(function() { return page.accent })
                item.dark = Qt.binding(function() { return page.dark })
            }
        }
    }
}
