#include "settings/neighbours.h"

#include "platform/servicehosts.h"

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

SettingsNeighbours &SettingsNeighbours::current() { return g_neighbours; }

void SettingsNeighbours::install(const SettingsNeighbours &neighbours) { g_neighbours = neighbours; }

} // namespace corvane::settings
