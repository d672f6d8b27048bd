#include "chrome/logging.h"
Q_LOGGING_CATEGORY(lcChrome, "corvane.chrome", QtInfoMsg)
