/*
 * Defines the log category of this module, with debug messages off by default.
 */
#include "downloadsui/logging.h"

Q_LOGGING_CATEGORY(lcDownloadsUi, "corvane.downloadsui", QtInfoMsg)
