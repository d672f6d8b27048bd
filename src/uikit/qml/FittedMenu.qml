import QtQuick
import QtQuick.Controls

// A menu as wide as its widest entry, and never narrower than the style makes a menu: a long entry
// (a long translation, "Move to Locked Folder") is shown whole instead of cut short. It stays
// inside its window.
Menu {
    id: menu
    width: {
        let widest = menu.implicitBackgroundWidth + menu.leftInset + menu.rightInset
        for (let i = 0; i < menu.count; ++i) {
            const entry = menu.itemAt(i)
            if (entry && entry.visible)
                widest = Math.max(widest, entry.implicitWidth + menu.leftPadding + menu.rightPadding)
        }
        const window = menu.parent ? menu.parent.Window.window : null
        return window ? Math.min(widest, window.width - 16) : widest
    }
}
