/*
 * Looks texts up in the settings catalog; osselWords hands over to osselText whenever there is a
 * context, so they differ only without one.
 */
#include "assistant/osselcontext.h"

#include "i18n/settingsstrings.h"

namespace corvane::assistant {

QString osselText(const OptionalContext &context, const QString &key)
{
    if (!context)
        return key;
    return i18n::SettingsStrings::getForLocale(context->locale, key);
}

QString osselWords(const OptionalContext &context, const QString &key)
{
    return context ? osselText(context, key) : i18n::SettingsStrings::get(key);
}

} // namespace corvane::assistant
