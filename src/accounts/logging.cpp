#include "accounts/logging.h"
Q_LOGGING_CATEGORY(lcAccounts, "corvane.accounts", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSync, "corvane.accounts.sync", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPersonalData, "corvane.accounts.data", QtInfoMsg)
