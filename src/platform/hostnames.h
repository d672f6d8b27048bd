#pragma once

#include <QString>

class QUrl;

namespace corvane::platform {

// Host names as cookie stores and request headers write them: the ASCII form of an international
// name ("xn--bcher-kva.de" for "bücher.de", also when it was typed in A-labels) in lower case, and an
// IPv6 literal in brackets ("[::1]"). A leading dot, as in a domain cookie's domain, is kept.
QString asciiHost(const QString &host);
QString asciiHost(const QUrl &url);

} // namespace corvane::platform
