#include "platform/hostnames.h"

#include <QHostAddress>
#include <QUrl>

namespace corvane::platform {

QString asciiHost(const QString &host)
{
    QString h = host.trimmed();
    QString dot;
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
        return dot + h.toLower();
    }
    const QByteArray ace = QUrl::toAce(h);
    return dot + (ace.isEmpty() ? h.toLower() : QString::fromLatin1(ace).toLower());
}

QString asciiHost(const QUrl &url)
{
    return asciiHost(url.host());
}

} // namespace corvane::platform
