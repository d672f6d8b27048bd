/*
 * Builds two text forms of an address's origin from one table of default ports; sameOrigin
 * compares the form that leaves the default port out.
 */
#include "platform/origins.h"

#include <QUrl>

namespace corvane::platform {

namespace {

// Matches lower-case schemes only, so callers lower them first. -1 is also what QUrl::port() gives
// for no port.
int defaultPort(const QString &scheme)
{
    if (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("ws"))
        return 80;
    if (scheme == QLatin1StringView("https") || scheme == QLatin1StringView("wss"))
        return 443;
    return -1;
}

} // namespace

QString originKey(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme + QLatin1StringView("://") + url.host().toLower() + u':' + QString::number(url.port(defaultPort(scheme)));
}

QString webOrigin(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return {};
    // Written by QUrl: an IPv6 address in brackets, an international name in its ASCII form.
    const QString scheme = url.scheme().toLower();
    QUrl origin;
    origin.setScheme(scheme);
    origin.setHost(url.host().toLower());
    const int port = url.port();
    if (port != -1 && port != defaultPort(scheme))
        origin.setPort(port);
    return origin.toString(QUrl::FullyEncoded);
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const QString origin = webOrigin(a);
    // Without the empty check, two addresses without a host, such as two file: ones, would count
    // as one origin.
    return !origin.isEmpty() && origin == webOrigin(b);
}

} // namespace corvane::platform
