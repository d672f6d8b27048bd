#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace corvane::platform {

// The one table of remote services and their base URLs. Each service client registers its default
// at start-up (from its settings) with setDefault() and builds every request URL with url(), so
// tests point any service at a loopback fake with setBaseUrl() before the client runs.
class ServiceHosts {
public:
    static ServiceHosts &instance();

    // Sets the base URL unless one is already set (an override made earlier, by a test, wins).
    void setDefault(const QString &service, const QUrl &base);
    void setBaseUrl(const QString &service, const QUrl &base);
    bool contains(const QString &service) const { return m_bases.contains(service); }
    // Empty for a service nobody registered.
    QUrl baseUrl(const QString &service) const { return m_bases.value(service); }
    QStringList services() const { return m_bases.keys(); }
    void clear() { m_bases.clear(); }

    // path below the service's base, keeping the base's own path ("https://h/api" + "download"
    // gives "https://h/api/download"); empty when the service is unknown.
    QUrl url(const QString &service, const QString &path, const QUrlQuery &query = {}) const;

private:
    QHash<QString, QUrl> m_bases;
};

} // namespace corvane::platform
