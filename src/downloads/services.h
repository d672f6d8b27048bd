#pragma once

#include "platform/required.h"

#include <QNetworkInformation>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace corvane::downloads {

// The storage service as the engine sees it: every finished temporary file is handed to saveFile,
// which copies it into the product folder for its type; the engine then deletes the temporary file.
class IFileSaver {
public:
    virtual ~IFileSaver() = default;
    virtual bool isReady() const = 0;
    virtual QCoro::Task<void> initialize() = 0;
    // The saved path, or none when the source is missing or the copy failed.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString sourcePath, QString wantedName, bool isAudio) = 0;
};

// Where failure reports go. The engine never waits for it; it must never throw.
class IFailureReporter {
public:
    virtual ~IFailureReporter() = default;
    virtual void report(const QString &error, const QVariantMap &meta, const QString &platform,
                        const QString &url) = 0;
};

// Whether a Wi-Fi or Ethernet connection exists, and whether any connection at all does, with word
// when either changes. A backend that cannot tell answers none, and its users then go ahead anyway.
class IConnectivity : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<bool> hasWifiOrEthernet() const = 0;
    virtual std::optional<bool> hasAnyConnection() const { return std::nullopt; }

signals:
    void changed(bool wifiOrEthernet);
    void anyConnectionChanged(bool online);
};

// The system's connection state through QNetworkInformation (its transport medium).
class NetworkInformationConnectivity : public IConnectivity {
    Q_OBJECT
public:
    // Where the link's medium is read (none when it cannot tell). What a medium means for
    // downloads stays decided here.
    using MediumSource = platform::Required<std::optional<QNetworkInformation::TransportMedium>()>;
    // The system's network information: its transport medium.
    static std::optional<QNetworkInformation::TransportMedium> systemMedium();

    explicit NetworkInformationConnectivity(MediumSource medium, QObject *parent = nullptr);
    std::optional<bool> hasWifiOrEthernet() const override;
    std::optional<bool> hasAnyConnection() const override;

private:
    std::optional<bool> currentMedium() const;

    const MediumSource m_medium;
    std::optional<bool> m_last;
    std::optional<bool> m_lastAny;
};

} // namespace corvane::downloads
