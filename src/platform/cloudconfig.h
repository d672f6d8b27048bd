#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

namespace corvane::platform {

// The cloud project this build talks to: the web configuration (API key, authentication domain,
// project and web app ids, as the vendor's console gives them) and the vendor's script host. Each
// value is a build setting (CMake cache variables CORVANE_CLOUD_*); the REST hosts are entries of
// ServiceHosts, so tests point them at the loopback fake. An empty API key or project id means the
// build has no cloud project: every cloud operation then does nothing.
struct CloudConfig {
    QString apiKey;
    QString authDomain;
    QString projectId;
    QString appId;
    // Where the sign-in start page loads the vendor's web SDK from.
    QUrl scriptHost;

    // ServiceHosts entries of the three REST services.
    static inline const QString authService = QStringLiteral("cloud_auth");
    static inline const QString tokenService = QStringLiteral("cloud_token");
    static inline const QString docsService = QStringLiteral("cloud_docs");

    bool isSetUp() const { return !apiKey.isEmpty() && !projectId.isEmpty(); }
    // {"apiKey", "authDomain", "projectId", "appId"}: what the start page hands the web SDK.
    QJsonObject webConfig() const;
    // https and the authentication domain, default port: where the hosted sign-in pages live.
    QString hostingOrigin() const;

    // The values this build was configured with.
    static CloudConfig fromBuild();
    // Registers the vendor's REST hosts as the defaults of the three services.
    static void registerDefaultHosts();
};

} // namespace corvane::platform
