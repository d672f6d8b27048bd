/*
 * Defines the lcShell category, whose debug messages stay off by default.
 */
#include "shell/logging.h"
Q_LOGGING_CATEGORY(lcShell, "corvane.shell", QtInfoMsg)
