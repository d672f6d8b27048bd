#include "accounts/logging.h"
Q_LOGGING_CATEGORY(lcAccounts, "corvane.accounts", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSync, "corvane.accounts.sync", QtInfoMsg)
