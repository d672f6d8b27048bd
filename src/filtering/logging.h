#pragma once
#include <QLoggingCategory>
Q_DECLARE_LOGGING_CATEGORY(lcFiltering)
// Extension and user-script installation, the store and its sync.
Q_DECLARE_LOGGING_CATEGORY(lcExtensions)
