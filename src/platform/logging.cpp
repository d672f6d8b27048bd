#include "platform/logging.h"
Q_LOGGING_CATEGORY(lcPlatform, "corvane.platform", QtInfoMsg)
