/*
 * Defines the library's logging category, which by default drops debug messages.
 */
#include "library/logging.h"
Q_LOGGING_CATEGORY(lcLibrary, "corvane.library", QtInfoMsg)
