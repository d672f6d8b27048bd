pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// The shared colours every screen uses. The functions read the theme's revision, so a binding
// that calls one is evaluated again when the accent or high contrast changes. (It reaches the C++
// face through ThemeColorService: importing its own module from a second singleton would make
// the two depend on each other.)
QtObject {
    readonly property color primary: ThemeColorService.osselColors.primary
    // Named "on…", it takes no binding in its declaration (see ThemeColorService.onAccent).
    property color onPrimary
    readonly property color primaryInk: ThemeColorService.osselColors.onPrimary
    onPrimaryInkChanged: onPrimary = primaryInk
    Component.onCompleted: onPrimary = primaryInk
    readonly property color primaryDark: ThemeColorService.osselColors.primaryDark
    readonly property color primaryLight: ThemeColorService.osselColors.primaryLight
    readonly property color primaryGlow: ThemeColorService.osselColors.primaryGlow
    readonly property color primarySoft: ThemeColorService.osselColors.primarySoft
    readonly property real dividerThickness: ThemeColorService.osselColors.dividerThickness
    readonly property real strokeWidth: ThemeColorService.osselColors.strokeWidth
    readonly property color bottomNavDark: ThemeColorService.osselColors.bottomNavDark
    readonly property color scaffoldDark: ThemeColorService.osselColors.scaffoldDark
    readonly property color cardDark: ThemeColorService.osselColors.cardDark

    function textSecondary(dark) { return ThemeColorService.osselColors.textSecondary(dark, ThemeColorService.osselColors.revision) }
    function textHint(dark) { return ThemeColorService.osselColors.textHint(dark, ThemeColorService.osselColors.revision) }
    function divider(dark) { return ThemeColorService.osselColors.divider(dark, ThemeColorService.osselColors.revision) }
    function cardStroke(dark) { return ThemeColorService.osselColors.cardStroke(dark, ThemeColorService.osselColors.revision) }
    function bodyText(dark) { return ThemeColorService.osselColors.bodyText(dark, ThemeColorService.osselColors.revision) }
}
