#include "downloads/services.h"

#include "downloads/filenames.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkInformation>
#include <QSet>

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

bool canExecuteCode(const QString &path)
{
    static const QSet<QString> runnable = {
        QStringLiteral(".exe"), QStringLiteral(".msi"),  QStringLiteral(".msp"),     QStringLiteral(".bat"),
        QStringLiteral(".cmd"), QStringLiteral(".com"),  QStringLiteral(".scr"),     QStringLiteral(".pif"),
        QStringLiteral(".ps1"), QStringLiteral(".psm1"), QStringLiteral(".vbs"),     QStringLiteral(".vbe"),
        QStringLiteral(".js"),  QStringLiteral(".jse"),  QStringLiteral(".wsf"),     QStringLiteral(".wsh"),
        QStringLiteral(".hta"), QStringLiteral(".cpl"),  QStringLiteral(".msc"),     QStringLiteral(".lnk"),
        QStringLiteral(".reg"), QStringLiteral(".jar"),  QStringLiteral(".sh"),      QStringLiteral(".bash"),
        QStringLiteral(".zsh"), QStringLiteral(".csh"),  QStringLiteral(".py"),      QStringLiteral(".pyw"),
        QStringLiteral(".pl"),  QStringLiteral(".rb"),   QStringLiteral(".php"),     QStringLiteral(".run"),
        QStringLiteral(".bin"), QStringLiteral(".elf"),  QStringLiteral(".appimage"), QStringLiteral(".desktop"),
        QStringLiteral(".deb"), QStringLiteral(".rpm"),  QStringLiteral(".apk"),     QStringLiteral(".dmg"),
        QStringLiteral(".pkg"), QStringLiteral(".app"),  QStringLiteral(".command"), QStringLiteral(".action"),
        QStringLiteral(".workflow"), QStringLiteral(".html"), QStringLiteral(".htm"), QStringLiteral(".svg"),
        QStringLiteral(".xhtml"), QStringLiteral(".url"), QStringLiteral(".scpt"), QStringLiteral(".applescript"),
    };
    const QFileInfo info(path);
    if (runnable.contains(FileNames::extensionOf(info.fileName()).toLower()))
        return true;
    if (info.isExecutable())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    // Scripts with an interpreter line, ELF programs and Windows programs, whatever their names.
    return head.startsWith("#!") || head.startsWith("\x7f" "ELF") || head.startsWith("MZ");
}

} // namespace corvane::downloads
