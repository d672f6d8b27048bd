/*
 * Defines the downloads log category, with debug messages off by default.
 */
#include "downloads/logging.h"
Q_LOGGING_CATEGORY(lcDownloads, "corvane.downloads", QtInfoMsg)
