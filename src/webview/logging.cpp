/*
 * Defines the web view's log category, quiet below info level by default.
 */
#include "webview/logging.h"
Q_LOGGING_CATEGORY(lcWebview, "corvane.webview", QtInfoMsg)
