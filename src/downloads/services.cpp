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

std::optional<bool> currentReachability()
{
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return std::nullopt;
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Unknown:
        return std::nullopt;
    case QNetworkInformation::Reachability::Disconnected:
        return false;
    default:
        return true;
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
        m_lastAny = currentReachability();
        connect(info, &QNetworkInformation::reachabilityChanged, this, [this] {
            const std::optional<bool> now = currentReachability();
            if (!now || now == m_lastAny)
                return;
            m_lastAny = now;
            emit anyConnectionChanged(*now);
        });
    }
}

std::optional<bool> NetworkInformationConnectivity::hasAnyConnection() const
{
    return currentReachability();
}

std::optional<bool> NetworkInformationConnectivity::hasWifiOrEthernet() const
{
    return currentMedium();
}

} // namespace corvane::downloads
