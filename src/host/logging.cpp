/*
 * Defines the host's log category, which by default lets through info and above.
 */
#include "host/logging.h"
Q_LOGGING_CATEGORY(lcHost, "corvane.host", QtInfoMsg)
