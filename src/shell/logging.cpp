#include "shell/logging.h"
Q_LOGGING_CATEGORY(lcShell, "corvane.shell", QtInfoMsg)
Q_LOGGING_CATEGORY(lcShellZone, "corvane.shell.zone", QtInfoMsg)
