#include "media/logging.h"
Q_LOGGING_CATEGORY(lcMedia, "corvane.media", QtInfoMsg)
