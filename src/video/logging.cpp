/*
 * Defines the module's log category, with debug messages off by default.
 */
#include "video/logging.h"
Q_LOGGING_CATEGORY(lcVideo, "corvane.video", QtInfoMsg)
