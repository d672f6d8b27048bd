#pragma once

#include <QString>

class QUrl;

namespace corvane::platform {

// The origin of an address as a key to compare and store: "scheme://host:port", the port always
// written, the scheme's own default (http and ws 80, https and wss 443) when the address names
// none, so "https://a.test" and "https://a.test:443" are one origin. A scheme without a default
// port and no port of its own gets ":-1". Scheme and host in lower case. Saved passwords keep
// their origin in this form.
QString originKey(const QUrl &url);

} // namespace corvane::platform
