#pragma once

#include "i18n/applocale.h"

#include <QString>

#include <optional>

namespace corvane::assistant {

// What a screen gives the assistant for its texts: the interface language. Absent before the app's
// screens exist (then replies are the key itself, or the app's language for osselWords).
struct OsselContext {
    i18n::AppLocale locale;
};
using OptionalContext = std::optional<OsselContext>;

// The settings catalog's text of key in the context's language; the key itself without a context.
QString osselText(const OptionalContext &context, const QString &key);
// The settings catalog's text of key in the context's language, or in the app's without one.
QString osselWords(const OptionalContext &context, const QString &key);

} // namespace corvane::assistant
