#pragma once

#include <QLatin1StringView>
#include <QList>
#include <Qt>

#include <optional>

namespace corvane::host {

// One keyboard accelerator of the main window: the key with its exact modifiers, the command
// identifier and the command name sent to the application module on the desktop-commands channel.
struct Accelerator {
    Qt::KeyboardModifiers modifiers;
    Qt::Key key;
    quint16 id;
    QLatin1StringView command;
};

inline constexpr quint16 kFirstCommandId = 41001;
inline constexpr quint16 kLastCommandId = 41018;

// The 19 accelerators in table order; Ctrl+R and F5 share one identifier.
const QList<Accelerator> &accelerators();

// The accelerator a key press matches. Control, Shift and Alt must match exactly (as Windows
// accelerators do); keypad and other modifiers are ignored. Qt reports Shift+Tab as Backtab, so
// Ctrl+Shift+Tab arrives as Key_Backtab and is matched as the Ctrl+Shift+Tab entry.
std::optional<Accelerator> matchAccelerator(int key, Qt::KeyboardModifiers modifiers);

// The command name of an identifier from 41001 to 41018; nothing for any other value.
std::optional<QLatin1StringView> commandForId(quint32 id);

} // namespace corvane::host
