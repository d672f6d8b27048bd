#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QUrl>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcZone)
Q_DECLARE_LOGGING_CATEGORY(lcNavigator)

namespace corvane::platform {

// The program's log line: time, level, category and function (so messages need no hand-typed
// "Class::method:" prefix). main() calls this first; QT_MESSAGE_PATTERN still overrides it.
void installMessagePattern();
QString messagePattern();

// A URL as logs and failure reports may show it: no query, fragment or user info (they carry
// tokens, signatures and passwords); a data: URL keeps only its scheme.
QString redactUrlForLog(const QUrl &url);
QString redactUrlForLog(const QString &url);
// Every URL inside free text (error strings from Qt quote the whole URL) redacted the same way.
QString redactUrlsInText(const QString &text);
// The text with every data: URL inside it cut to "data:…": a picture that failed to load is named,
// not printed. Text without one comes back as it is.
QString withoutInlineData(const QString &text);

} // namespace corvane::platform
