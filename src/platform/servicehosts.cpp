/*
 * Maps service names to base URLs and joins request paths onto them. Bases come from defaults or
 * from explicit choices, and m_chosen remembers which are explicit so that a redirect replaces
 * only the defaults.
 */
#include "platform/servicehosts.h"

#include "platform/hostnames.h"
#include "platform/logging.h"


namespace corvane::platform {

ServiceHosts &ServiceHosts::instance()
{
    // The environment is read once, on the first call; later changes to the variable have no
    // effect.
    static ServiceHosts hosts = [] {
        ServiceHosts made;
        const QString setting = qEnvironmentVariable("CORVANE_SERVICE_BASE");
        if (!setting.isEmpty()) {
            const QUrl base = loopbackBase(setting);
            if (base.isEmpty())
                qCWarning(lcPlatform).noquote() << "CORVANE_SERVICE_BASE is not an address on this machine; ignored:" << setting;
            else
                made.redirectDefaults(base);
        }
        return made;
    }();
    return hosts;
}

QUrl ServiceHosts::loopbackBase(const QString &base)
{
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || !url.userInfo().isEmpty())
        return {};
    return isLoopbackHost(url.host()) ? url : QUrl();
}

void ServiceHosts::setDefault(const QString &service, const QUrl &base)
{
    if (!m_bases.contains(service))
        m_bases.insert(service, m_redirect.isEmpty() ? base : m_redirect);
}

void ServiceHosts::setBaseUrl(const QString &service, const QUrl &base)
{
    m_bases.insert(service, base);
    m_chosen.insert(service);
}

void ServiceHosts::redirectDefaults(const QUrl &base)
{
    // Kept as well as applied, so that setDefault() can use it for services registered later.
    m_redirect = base;
    for (auto it = m_bases.begin(); it != m_bases.end(); ++it)
        if (!m_chosen.contains(it.key()))
            it.value() = base;
}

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
    // setPath() takes decoded text: pass paths unescaped, since "%20" would go out as "%2520".
    url.setPath(joined);
    // A given query replaces the base's own; an empty one leaves it in place.
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

} // namespace corvane::platform
