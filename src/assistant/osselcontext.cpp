#include "assistant/osselcontext.h"

#include "i18n/settingsstrings.h"

namespace corvane::assistant {

QString osselText(const OptionalContext &context, const QString &key)
{
    if (!context)
        return key;
    return i18n::SettingsStrings::getForLocale(context->locale, key);
}

QString osselText(const OptionalContext &context, const QString &key, const QString &fallback)
{
    const QString text = osselText(context, key);
    return text == key ? fallback : text;
}

} // namespace corvane::assistant
