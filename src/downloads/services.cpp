#include "downloads/services.h"

#include <QFile>
#include <QNetworkInformation>

#include <utility>

namespace corvane::downloads {

namespace {

// Whether a medium is Wi-Fi or Ethernet; none when it is not known.
std::optional<bool> wifiOrEthernet(const std::optional<QNetworkInformation::TransportMedium> &medium)
{
    if (!medium)
        return std::nullopt;
    switch (*medium) {
    case QNetworkInformation::TransportMedium::WiFi:
    case QNetworkInformation::TransportMedium::Ethernet:
        return true;
    case QNetworkInformation::TransportMedium::Unknown:
        return std::nullopt;
    default:
        return false;
    }
}

// Whether the kernel's route tables lead anywhere but this machine: a route through an interface
// other than loopback. None when neither table can be read.
std::optional<bool> routeOffThisMachine()
{
    bool read = false;
    // The IPv4 table names the interface first (after a header line), the IPv6 one last.
    for (const auto &[table, first] : {std::pair{"/proc/net/route", true}, std::pair{"/proc/net/ipv6_route", false}}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        read = true;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (qsizetype i = first ? 1 : 0; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
            if (fields.size() < 2)
                continue;
            const QByteArray device = first ? fields.first() : fields.last();
            if (device != "lo")
                return true;
        }
    }
    return read ? std::optional<bool>(false) : std::nullopt;
}

std::optional<bool> currentReachability()
{
    QNetworkInformation *info = QNetworkInformation::instance();
    // Without a network service to ask (no backend, or one that does not know), the route tables
    // still tell a machine that has no network at all.
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return routeOffThisMachine();
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Unknown:
        return routeOffThisMachine();
    case QNetworkInformation::Reachability::Disconnected:
        return false;
    default:
        return true;
    }
}

} // namespace

std::optional<QNetworkInformation::TransportMedium> NetworkInformationConnectivity::systemMedium()
{
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::TransportMedium))
        return std::nullopt;
    return info->transportMedium();
}

std::optional<bool> NetworkInformationConnectivity::currentMedium() const { return wifiOrEthernet(m_medium()); }

NetworkInformationConnectivity::NetworkInformationConnectivity(MediumSource medium, QObject *parent)
    : IConnectivity(parent)
    , m_medium(std::move(medium))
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
