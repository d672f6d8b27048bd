#pragma once

#include <QString>

namespace corvane::chrome {

// The word for "Beta" in a language (a language code; region and script are ignored, deprecated
// codes such as "iw" count as their current ones); "Beta" for a language without its own.
QString betaTag(const QString &language);
// The label, " · " and the beta word of the app's language: the extensions entries use it.
QString withBetaTag(const QString &label);

} // namespace corvane::chrome
