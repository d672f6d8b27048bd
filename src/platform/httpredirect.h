#pragma once

#include "platform/httpclient.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace corvane::platform {

// One request of a chain of redirects: where it goes, how, and with what.
struct RedirectHop {
    QUrl url;
    QByteArray method;
    QByteArray body;
    HttpHeaders headers;
};

// The redirect rules of the HTTP client, in one place for the client and for callers that follow
// redirects one hop at a time themselves (maxRedirects = 0) to judge each address first.
//
// Whether an answer is a redirect the client follows: 301, 302, 303, 307 or 308 with a Location.
bool isRedirect(int status, const QByteArray &location);
// The next hop of a redirect from current. 303 always, and 301/302 after a POST, continue as GET
// without a body; Authorization, Cookie and Proxy-Authorization stay behind when the origin (scheme,
// host or port) changes. None when the target is not http(s), or leaves https for another scheme.
std::optional<RedirectHop> nextRedirectHop(const RedirectHop &current, int status, const QByteArray &location);

} // namespace corvane::platform
