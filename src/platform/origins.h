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

// The origin of an address as the web writes it (an Origin or Referer header, a blob: address's
// origin, an extension message's sender): "scheme://host", with ":port" only for a port other
// than the scheme's default (the same defaults as above), so "https://a.test:443/x" gives
// "https://a.test". Scheme and host in lower case, user info left out. Empty for an address
// without a host (file:, data:, about:, one that does not parse).
QString webOrigin(const QUrl &url);
// Whether two addresses have one origin by webOrigin (false when either has none).
bool sameOrigin(const QUrl &a, const QUrl &b);

} // namespace corvane::platform
