/*
 * Defines the extension runtime's log category, with debug messages off by default.
 */
#include "extensions/logging.h"
Q_LOGGING_CATEGORY(lcExtRuntime, "corvane.extensions", QtInfoMsg)
