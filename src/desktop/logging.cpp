/*
 * Defines the desktop log category, with debug messages off by default.
 */
#include "desktop/logging.h"

Q_LOGGING_CATEGORY(lcDesktop, "corvane.desktop", QtInfoMsg)
