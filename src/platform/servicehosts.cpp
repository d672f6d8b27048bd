#include "platform/servicehosts.h"

namespace corvane::platform {

ServiceHosts &ServiceHosts::instance()
{
    static ServiceHosts hosts;
    return hosts;
}

void ServiceHosts::setDefault(const QString &service, const QUrl &base)
{
    if (!m_bases.contains(service))
        m_bases.insert(service, base);
}

void ServiceHosts::setBaseUrl(const QString &service, const QUrl &base) { m_bases.insert(service, base); }

QUrl ServiceHosts::url(const QString &service, const QString &path, const QUrlQuery &query) const
{
    const auto it = m_bases.constFind(service);
    if (it == m_bases.constEnd() || !it->isValid())
        return {};
    QUrl url = *it;
    QString joined = url.path();
    if (!joined.endsWith(QLatin1Char('/')))
        joined += QLatin1Char('/');
    joined += path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
    url.setPath(joined);
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

} // namespace corvane::platform
