/*
 * Defines the i18n logging category, with debug messages off by default.
 */
#include "i18n/logging.h"
Q_LOGGING_CATEGORY(lcI18n, "corvane.i18n", QtInfoMsg)
