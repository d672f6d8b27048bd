#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace corvane::platform {

// The one table of remote services and their base URLs. Each service client registers its default
// at start-up (from its settings) with setDefault() and builds every request URL with url(), so
// tests point any service at a loopback fake with setBaseUrl() before the client runs.
//
// A run that must stay on this machine (a test of the built program) names a loopback base in
// CORVANE_SERVICE_BASE: every default then goes there instead, while bases set with setBaseUrl()
// still win.
class ServiceHosts {
public:
    static ServiceHosts &instance();
    // base when it is an http(s) URL on a loopback address (127.0.0.0/8, ::1, localhost); else
    // empty, so that no setting can send the services' requests off this machine.
    static QUrl loopbackBase(const QString &base);

    // Sets the base URL unless one is already set (an override made earlier, by a test, wins).
    void setDefault(const QString &service, const QUrl &base);
    void setBaseUrl(const QString &service, const QUrl &base);
    // Every default, those registered already and those to come, is replaced by base; bases set
    // with setBaseUrl() stay. It outlives clear().
    void redirectDefaults(const QUrl &base);
    bool contains(const QString &service) const { return m_bases.contains(service); }
    // Empty for a service nobody registered.
    QUrl baseUrl(const QString &service) const { return m_bases.value(service); }
    QStringList services() const { return m_bases.keys(); }
    void clear()
    {
        m_bases.clear();
        m_chosen.clear();
    }

    // path below the service's base, keeping the base's own path ("https://h/api" + "download"
    // gives "https://h/api/download"); empty when the service is unknown.
    QUrl url(const QString &service, const QString &path, const QUrlQuery &query = {}) const;

private:
    QHash<QString, QUrl> m_bases;
    QSet<QString> m_chosen; // set with setBaseUrl(): a redirect leaves them
    QUrl m_redirect;
};

} // namespace corvane::platform
