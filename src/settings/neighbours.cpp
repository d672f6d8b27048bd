#include "settings/neighbours.h"

#include "platform/servicehosts.h"
#include "settings/searchengine.h"

#include <QUrl>
#include <QUrlQuery>

namespace corvane::settings {

namespace {

SettingsNeighbours g_neighbours;

} // namespace

QString faviconServiceUrl(const QString &host, int size)
{
    auto &hosts = platform::ServiceHosts::instance();
    hosts.setDefault(QStringLiteral("favicons"), QUrl(QStringLiteral("https://www.google.com")));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("domain"), host);
    query.addQueryItem(QStringLiteral("sz"), QString::number(size));
    return hosts.url(QStringLiteral("favicons"), QStringLiteral("s2/favicons"), query).toString(QUrl::FullyEncoded);
}

QString CustomEngineEntry::logoUrl() const
{
    if (faviconUrl && !faviconUrl->isEmpty())
        return *faviconUrl;
    const QUrl url(searchUrl);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return faviconServiceUrl(url.host(), 64);
}

QString CustomEngineEntry::search(const QString &query) const
{
    const QString filled = QString(searchUrl).replace(QLatin1StringView("%s"), encodeUriComponent(query));
    const QUrl url(filled, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https")))
        return {};
    return filled;
}

SettingsNeighbours &SettingsNeighbours::current() { return g_neighbours; }

void SettingsNeighbours::install(const SettingsNeighbours &neighbours) { g_neighbours = neighbours; }

} // namespace corvane::settings
