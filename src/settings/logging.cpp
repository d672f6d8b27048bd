#include "settings/logging.h"
Q_LOGGING_CATEGORY(lcSettings, "corvane.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettingsSites, "corvane.settings.sites", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettingsAudit, "corvane.settings.audit", QtInfoMsg)
