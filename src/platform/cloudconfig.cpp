/*
 * Turns the build's CORVANE_CLOUD_* macros into a CloudConfig and the default REST hosts, and
 * derives the web SDK's settings and the hosting origin from a config.
 */
#include "platform/cloudconfig.h"

#include "platform/servicehosts.h"

#include "cloudbuildconfig.h"

namespace corvane::platform {

QJsonObject CloudConfig::webConfig() const
{
    return QJsonObject{{QStringLiteral("apiKey"), apiKey},
                       {QStringLiteral("authDomain"), authDomain},
                       {QStringLiteral("projectId"), projectId},
                       {QStringLiteral("appId"), appId}};
}

QString CloudConfig::hostingOrigin() const
{
    // An empty domain gives an empty origin, not a bare scheme; lower case gives one spelling, as
    // host names ignore case.
    return authDomain.isEmpty() ? QString() : QStringLiteral("https://") + authDomain.toLower();
}

CloudConfig CloudConfig::fromBuild()
{
    CloudConfig config;
    config.apiKey = QStringLiteral(CORVANE_CLOUD_API_KEY);
    config.authDomain = QStringLiteral(CORVANE_CLOUD_AUTH_DOMAIN);
    config.projectId = QStringLiteral(CORVANE_CLOUD_PROJECT_ID);
    config.appId = QStringLiteral(CORVANE_CLOUD_APP_ID);
    config.scriptHost = QUrl(QStringLiteral(CORVANE_CLOUD_SCRIPT_HOST));
    return config;
}

void CloudConfig::registerDefaultHosts()
{
    ServiceHosts &hosts = ServiceHosts::instance();
    hosts.setDefault(authService, QUrl(QStringLiteral(CORVANE_CLOUD_AUTH_HOST)));
    hosts.setDefault(tokenService, QUrl(QStringLiteral(CORVANE_CLOUD_TOKEN_HOST)));
    // While this service has no address, RestCloudDocs::send answers UNAVAILABLE before it asks
    // for a token.
    hosts.setDefault(docsService, QUrl(QStringLiteral(CORVANE_CLOUD_DOCS_HOST)));
}

} // namespace corvane::platform
