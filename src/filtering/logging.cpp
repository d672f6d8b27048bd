/*
 * Defines both logging categories; messages below info are off by default.
 */
#include "filtering/logging.h"
Q_LOGGING_CATEGORY(lcFiltering, "corvane.filtering", QtInfoMsg)
Q_LOGGING_CATEGORY(lcExtensions, "corvane.filtering.extensions", QtInfoMsg)
