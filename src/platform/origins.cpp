#include "platform/origins.h"

#include <QUrl>

namespace corvane::platform {

QString originKey(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    int defaultPort = -1;
    if (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("ws"))
        defaultPort = 80;
    else if (scheme == QLatin1StringView("https") || scheme == QLatin1StringView("wss"))
        defaultPort = 443;
    return scheme + QLatin1StringView("://") + url.host().toLower() + u':' + QString::number(url.port(defaultPort));
}

} // namespace corvane::platform
