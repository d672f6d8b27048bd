/*
 * Defines the log category the storage code writes to, enabled from info level up by default.
 */
#include "storage/logging.h"
Q_LOGGING_CATEGORY(lcStorage, "corvane.storage", QtInfoMsg)
