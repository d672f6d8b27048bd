#include "downloads/services.h"

#include <QNetworkInformation>

namespace corvane::downloads {

namespace {

std::optional<bool> currentMedium()
{
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::TransportMedium))
        return std::nullopt;
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::WiFi:
    case QNetworkInformation::TransportMedium::Ethernet:
        return true;
    case QNetworkInformation::TransportMedium::Unknown:
        return std::nullopt;
    default:
        return false;
    }
}

} // namespace

NetworkInformationConnectivity::NetworkInformationConnectivity(QObject *parent) : IConnectivity(parent)
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::TransportMedium);
    if (QNetworkInformation *info = QNetworkInformation::instance()) {
        m_last = currentMedium();
        connect(info, &QNetworkInformation::transportMediumChanged, this, [this] {
            const std::optional<bool> now = currentMedium();
            if (!now || now == m_last)
                return; // a change that repeats the previous state is not news
            m_last = now;
            emit changed(*now);
        });
    }
}

std::optional<bool> NetworkInformationConnectivity::hasWifiOrEthernet() const
{
    return currentMedium();
}

} // namespace corvane::downloads
