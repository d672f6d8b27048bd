#pragma once

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QQmlNetworkAccessManagerFactory>

namespace corvane::settingsuitest {

// Image loads of the settings windows (engine icons) go to a closed local port instead of the network.
class LocalOnlyNetwork : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override
    {
        auto *manager = new QNetworkAccessManager(parent);
        manager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
        return manager;
    }
};

} // namespace corvane::settingsuitest
