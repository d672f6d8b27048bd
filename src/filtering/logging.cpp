#include "filtering/logging.h"
Q_LOGGING_CATEGORY(lcFiltering, "corvane.filtering", QtInfoMsg)
