#pragma once
#include <QLoggingCategory>
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
Q_DECLARE_LOGGING_CATEGORY(lcSettingsSites)
Q_DECLARE_LOGGING_CATEGORY(lcSettingsAudit)
