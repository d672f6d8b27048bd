#include "audio/logging.h"
Q_LOGGING_CATEGORY(lcAudio, "corvane.audio", QtInfoMsg)
