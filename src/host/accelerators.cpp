/*
 * Holds the accelerator table and the two searches over it, from a key press to its row and from
 * an identifier to its command name. Both walk the same static list, so a new row serves both,
 * provided its identifier lies within the range constants in the header.
 */
#include "host/accelerators.h"

namespace corvane::host {

namespace {
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
} // namespace

const QList<Accelerator> &accelerators()
{
    static const QList<Accelerator> table{
        {kCtrl, Qt::Key_T, 41001, QLatin1StringView("new_tab")},
        {kCtrlShift, Qt::Key_N, 41002, QLatin1StringView("new_incognito_tab")},
        {kCtrlShift, Qt::Key_T, 41003, QLatin1StringView("reopen_closed_tab")},
        {kCtrl, Qt::Key_L, 41004, QLatin1StringView("focus_address")},
        {kCtrl, Qt::Key_W, 41005, QLatin1StringView("close_tab")},
        {kCtrlShift, Qt::Key_W, 41006, QLatin1StringView("close_window")},
        {kCtrl, Qt::Key_R, 41007, QLatin1StringView("reload_page")},
        {kNone, Qt::Key_F5, 41007, QLatin1StringView("reload_page")},
        {kCtrl, Qt::Key_F, 41008, QLatin1StringView("find_in_page")},
        {kCtrl, Qt::Key_S, 41009, QLatin1StringView("save_page")},
        {kCtrl, Qt::Key_D, 41010, QLatin1StringView("bookmark_page")},
        {kCtrl, Qt::Key_J, 41011, QLatin1StringView("downloads")},
        {kCtrl, Qt::Key_H, 41012, QLatin1StringView("history")},
        {kCtrlShift, Qt::Key_B, 41013, QLatin1StringView("bookmarks")},
        {kCtrl, Qt::Key_Tab, 41014, QLatin1StringView("next_tab")},
        {kCtrlShift, Qt::Key_Tab, 41015, QLatin1StringView("previous_tab")},
        {kAlt, Qt::Key_Left, 41016, QLatin1StringView("back")},
        {kAlt, Qt::Key_Right, 41017, QLatin1StringView("forward")},
        {kNone, Qt::Key_F1, 41018, QLatin1StringView("faq")},
    };
    return table;
}

std::optional<Accelerator> matchAccelerator(int key, Qt::KeyboardModifiers modifiers)
{
    // Other flags, such as the keypad's, are masked off, or they would make the exact comparison
    // below fail.
    Qt::KeyboardModifiers mods = modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    // Shift is added here because the key code already implies it: Ctrl with Backtab becomes
    // Ctrl+Shift+Tab and finds 41015, previous_tab.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        mods |= Qt::ShiftModifier;
    }
    for (const Accelerator &a : accelerators()) {
        // Modifiers are compared whole, so Ctrl+Shift+T can't stop at the Ctrl+T row, whichever
        // comes first.
        if (a.key == key && a.modifiers == mods)
            return a;
    }
    return std::nullopt;
}

std::optional<QLatin1StringView> commandForId(quint32 id)
{
    if (id < kFirstCommandId || id > kLastCommandId)
        return std::nullopt;
    // The first row with the identifier decides. 41007 stands on two rows, which must keep the
    // same command name.
    for (const Accelerator &a : accelerators()) {
        if (a.id == id)
            return a.command;
    }
    return std::nullopt;
}

} // namespace corvane::host
