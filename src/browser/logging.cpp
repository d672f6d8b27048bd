/*
 * Defines the browser's log category, with debug messages off by default.
 */
#include "browser/logging.h"
Q_LOGGING_CATEGORY(lcBrowser, "corvane.browser", QtInfoMsg)
