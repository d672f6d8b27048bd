#pragma once

#include <QString>

namespace corvane::platform {

// How the address bar writes a host: in Unicode only when every label passes the confusable and
// mixed-script rules of Unicode's security mechanisms (ICU's spoof checker at the highly restrictive
// level, no invisible characters or mixed digit systems, and no label that is a whole-script
// look-alike of a Latin one, like Cyrillic "аррӏе"), otherwise in its ASCII (xn--) form. An ASCII
// host and an IP literal come back in lower case as they are.
QString displayHost(const QString &host);

// The Unicode form passes those rules.
bool isSafeUnicodeHost(const QString &unicodeHost);

} // namespace corvane::platform
