/*
 * Recognises redirect answers and builds the request that follows one. nextRedirectHop reads the
 * status only to choose the method, so callers check isRedirect first. Neither function keeps
 * state: a chain is followed by passing each returned hop back in, and limiting its length is the
 * caller's part.
 */
#include "platform/httpredirect.h"

namespace corvane::platform {

namespace {

bool sameName(const QByteArray &a, const char *b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool isHttp(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
           && !url.host().isEmpty();
}

} // namespace

bool isRedirect(int status, const QByteArray &location)
{
    return (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) && !location.isEmpty();
}

std::optional<RedirectHop> nextRedirectHop(const RedirectHop &current, int status, const QByteArray &location)
{
    const QUrl &from = current.url;
    // Location may be relative, so the checks below use the resolved address: "/b" keeps the
    // current scheme, host and port.
    const QUrl to = from.resolved(QUrl::fromEncoded(location));
    if (!isHttp(to) || (from.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https")))
        return std::nullopt;
    RedirectHop next{to, current.method, current.body, {}};
    // What browsers do.
    if (status == 303 || ((status == 301 || status == 302) && next.method == "POST")) {
        // HEAD stays HEAD, since GET would ask for a body.
        if (next.method != "HEAD")
            next.method = "GET";
        next.body.clear();
    }
    // Credentials belong to the origin they were meant for: another scheme, host or port is
    // another server (a second service on the same machine is not the first one).
    const int fromPort = from.port(from.scheme() == QLatin1String("https") ? 443 : 80);
    // A missing port counts as the scheme's default, so https without a port and https with 443
    // are one origin.
    const int toPort = to.port(to.scheme() == QLatin1String("https") ? 443 : 80);
    const bool sameOrigin = from.scheme() == to.scheme() && from.host().compare(to.host(), Qt::CaseInsensitive) == 0
                            && fromPort == toPort;
    for (const auto &header : current.headers) {
        if (!sameOrigin
            && (sameName(header.first, "Authorization") || sameName(header.first, "Cookie")
                || sameName(header.first, "Proxy-Authorization")))
            continue;
        // Once the body is dropped, these headers would describe content that is not sent.
        if (next.body.isEmpty() && (sameName(header.first, "Content-Type") || sameName(header.first, "Content-Length")))
            continue;
        next.headers.append(header);
    }
    return next;
}

} // namespace corvane::platform
