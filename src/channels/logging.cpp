/*
 * Sets up the channels' logging category, silent below info level by default.
 */
#include "channels/logging.h"
Q_LOGGING_CATEGORY(lcChannels, "corvane.channels", QtInfoMsg)
