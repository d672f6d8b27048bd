/*
 * Defines the category these screens log under, with debug messages off by default.
 */
#include "quickdl/logging.h"
Q_LOGGING_CATEGORY(lcQuickdl, "corvane.quickdl", QtInfoMsg)
