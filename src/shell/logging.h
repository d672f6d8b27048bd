/*
 * Declares the shell's logging categories for use across source files.
 */
#pragma once
#include <QLoggingCategory>
Q_DECLARE_LOGGING_CATEGORY(lcShell)
Q_DECLARE_LOGGING_CATEGORY(lcShellZone)
