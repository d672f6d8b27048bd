/*
 * Normalises host names to one comparable spelling and sorts hosts into loopback, local network or
 * neither. It works on the text alone and looks no name up. isLocalNetworkHost hands address
 * literals to isLocalNetworkAddress and judges other names by their form.
 */
#include "platform/hostnames.h"

#include <QHostAddress>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace corvane::platform {

QString asciiHost(const QString &host)
{
    QString h = host.trimmed();
    QString dot;
    // The dot is set aside so that the address parser and toAce see a bare name; each return puts
    // it back.
    if (h.startsWith(QLatin1Char('.'))) {
        dot = QStringLiteral(".");
        h.remove(0, 1);
    }
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    if (h.contains(QLatin1Char(':'))) {
        // The canonical text of the address, so "::0001" and "::1" are one host.
        const QHostAddress address(h);
        if (address.protocol() == QAbstractSocket::IPv6Protocol)
            return dot + QLatin1Char('[') + address.toString().toLower() + QLatin1Char(']');
        // Text with a colon that is no IPv6 address, such as "Example.org:80", is just
        // lower-cased.
        return dot + h.toLower();
    }
    const QByteArray ace = QUrl::toAce(h);
    // toAce gives an empty result for a name it cannot convert, which then stays as typed but in
    // lower case.
    return dot + (ace.isEmpty() ? h.toLower() : QString::fromLatin1(ace).toLower());
}

QString asciiHost(const QUrl &url)
{
    return asciiHost(url.host());
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1StringView("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const bool bracketed = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'));
    QHostAddress address;
    // setAddress fails for anything but an address literal, so other names answer false.
    return address.setAddress(bracketed ? host.mid(1, host.size() - 2) : host) && address.isLoopback();
}

bool isLocalNetworkAddress(const QHostAddress &address)
{
    if (address.isLoopback() || address.isLinkLocal())
        return true;
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return address.isUniqueLocalUnicast() || address.isSiteLocal();
    static const std::pair<QHostAddress, int> privateRanges[] = {
        {QHostAddress(QStringLiteral("10.0.0.0")), 8},
        {QHostAddress(QStringLiteral("172.16.0.0")), 12},
        {QHostAddress(QStringLiteral("192.168.0.0")), 16},
    };
    return std::any_of(std::begin(privateRanges), std::end(privateRanges),
                       [&address](const auto &range) { return address.isInSubnet(range.first, range.second); });
}

bool isLocalNetworkHost(const QString &host)
{
    QString h = host.trimmed().toLower();
    // "printer.local." names the same host as "printer.local", and the suffix tests below need the
    // dot gone.
    if (h.endsWith(QLatin1Char('.')))
        h.chop(1);
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    if (h.isEmpty())
        return true;
    // Literals must be settled before the name rules: "2001:db8::1" has no dot and would pass as a
    // name of one label.
    if (const QHostAddress address(h); !address.isNull())
        return isLocalNetworkAddress(address);
    return h == QLatin1String("localhost") || h.endsWith(QLatin1String(".localhost")) || h.endsWith(QLatin1String(".local"))
           || !h.contains(QLatin1Char('.'));
}

} // namespace corvane::platform
