/*
 * Writes extraction debug lines, which stay hidden until logging rules enable debug.
 */
#include "extractors/logging.h"

Q_LOGGING_CATEGORY(lcExtractors, "corvane.extractors", QtInfoMsg)

namespace corvane::extractors {

void logLine(const QString &line) { qCDebug(lcExtractors).noquote() << line; }

} // namespace corvane::extractors
