/*
 * Recognises an extension id by its length and letter range, and takes one from a host by checking
 * and cutting off a fixed suffix.
 */
#include "platform/extensionids.h"

namespace corvane::platform {

bool isExtensionId(QStringView text)
{
    if (text.size() != kExtensionIdLength)
        return false;
    for (const QChar c : text) {
        if (c < u'a' || c > u'p')
            return false;
    }
    return true;
}

std::optional<QString> extensionIdOfHost(QStringView host)
{
    constexpr QLatin1StringView suffix(".localhost");
    if (host.size() != kExtensionIdLength + suffix.size() || !host.endsWith(suffix, Qt::CaseInsensitive))
        return std::nullopt;
    // Lower-cased before the check, which refuses capitals, so a host written in capitals still
    // gives its id.
    const QString id = host.left(kExtensionIdLength).toString().toLower();
    if (!isExtensionId(id))
        return std::nullopt;
    return id;
}

} // namespace corvane::platform
