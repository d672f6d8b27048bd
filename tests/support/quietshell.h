#pragma once

#include "shell/applockgate.h"
#include "shell/shellslots.h"
#include "support/quietpins.h"

#include <QQmlEngine>

namespace corvane::testsupport {

// Whether a lock screen of the quiet shell shows: one for the test's process.
inline shell::AppLockStatus &quietLockStatus()
{
    static shell::AppLockStatus status{nullptr};
    return status;
}

// The places of the quiet shell's root element: one for the test's process.
inline shell::ShellSlots &quietShellSlots()
{
    static shell::ShellSlots places{nullptr};
    return places;
}

// For tests whose views show the shell's root element: the lock screen checks the quiet PIN gate and
// sets the quiet lock status (a test that sets a PIN attaches its own AppLockViews after this), and
// the root element shows the quiet shell slots (a test that fills them attaches its own).
inline void attachQuietShell(QQmlEngine &engine)
{
    shell::attachAppLock(engine, {.pins = quietPins(), .status = quietLockStatus()});
    shell::attachShellSlots(engine, {.shellSlots = quietShellSlots()});
}

} // namespace corvane::testsupport
