#pragma once

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcExtractors)

namespace corvane::extractors {

// One debug line of the extraction service ("[MPDS]..." and the sites' prefixes), written with links
// already passed through platform::redactUrlForLog. A plain function, since the logging macros
// cannot be used inside coroutines here.
void logLine(const QString &line);

} // namespace corvane::extractors
