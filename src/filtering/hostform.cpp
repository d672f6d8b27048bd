/*
 * Strips final dots, converts a name with non-ASCII characters through QUrl::toAce and lowers the
 * result; the address overload feeds its encoded host through the same steps.
 */
#include "filtering/hostform.h"

#include <QUrl>

#include <algorithm>

namespace corvane::filtering {

QString hostForm(QStringView name)
{
    // "example.com.." becomes "example.com"; a name of dots alone becomes empty.
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() >= 0x80; })) {
        if (const QByteArray ace = QUrl::toAce(name.toString()); !ace.isEmpty())
            return QString::fromLatin1(ace).toLower();
    }
    return name.toString().toLower();
}

QString hostForm(const QUrl &url) { return hostForm(url.host(QUrl::FullyEncoded)); }

} // namespace corvane::filtering
