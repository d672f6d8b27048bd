#pragma once

#include "i18n/applocale.h"

#include <QString>

#include <optional>

namespace corvane::assistant {

// What a screen gives the assistant for its texts: the interface language. Absent before the app's
// screens exist (then replies fall back to the key itself or to the built-in English text).
struct OsselContext {
    i18n::AppLocale locale;
};
using OptionalContext = std::optional<OsselContext>;

// The settings catalog's text of key in the context's language; the key itself without a context.
QString osselText(const OptionalContext &context, const QString &key);
// As above, with the English fallback when the catalog gives the key back.
QString osselText(const OptionalContext &context, const QString &key, const QString &fallback);

} // namespace corvane::assistant
