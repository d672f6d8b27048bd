/*
 * Defines the navigation log category, with debug output off by default.
 */
#include "navigation/logging.h"
Q_LOGGING_CATEGORY(lcNavigation, "corvane.navigation", QtInfoMsg)
