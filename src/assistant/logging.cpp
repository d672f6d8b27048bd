/*
 * Defines the assistant's log category; debug messages stay off by default.
 */
#include "assistant/logging.h"

Q_LOGGING_CATEGORY(lcAssistant, "corvane.assistant", QtInfoMsg)
