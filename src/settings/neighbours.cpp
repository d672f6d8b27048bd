/*
 * Turns a user's search engine entry into an icon address and a checked search address, and keeps
 * the one process-wide table that SettingsNeighbours::current() hands out.
 */
#include "settings/neighbours.h"

#include "platform/servicehosts.h"
#include "settings/searchengine.h"

#include <QUrl>
#include <QUrlQuery>

namespace corvane::settings {

namespace {

std::optional<SettingsNeighbours> g_neighbours;

} // namespace

QString siteIconPage(const QString &host)
{
    if (host.trimmed().isEmpty())
        return {};
    QUrl page;
    page.setScheme(QStringLiteral("https"));
    page.setHost(host.trimmed());
    page.setPath(QStringLiteral("/"));
    return page.isValid() ? page.toString() : QString();
}

QString CustomEngineEntry::logoUrl() const
{
    if (faviconUrl && !faviconUrl->isEmpty())
        return *faviconUrl;
    return letterTile(name);
}

QString CustomEngineEntry::search(const QString &query) const
{
    const QString filled = QString(searchUrl).replace(QLatin1StringView("%s"), encodeUriComponent(query));
    // The check runs on the filled text, so a "%s" standing in the host is judged with its query
    // in place. "?q=%s" and "a b" give "?q=a%20b".
    const QUrl url(filled, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https")))
        return {};
    return filled;
}

const SettingsNeighbours &SettingsNeighbours::none()
{
    static const SettingsNeighbours empty;
    return empty;
}

const SettingsNeighbours &SettingsNeighbours::current() { return g_neighbours ? *g_neighbours : none(); }

// emplace, since the table's const pointers rule out assignment. A reference from current() must
// not be kept past uninstall(), which destroys the table.
void SettingsNeighbours::install(const SettingsNeighbours &neighbours) { g_neighbours.emplace(neighbours); }

void SettingsNeighbours::uninstall() { g_neighbours.reset(); }

} // namespace corvane::settings
