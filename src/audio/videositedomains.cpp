#include "audio/videositedomains.h"

#include <QUrl>

namespace corvane::audio::VideoSiteDomains {

bool isSiteHost(const QString &host)
{
    const QString lower = host.toLower();
    return lower.contains(kTable.mainDomain) || lower == kTable.shortLinkDomain
           || lower.endsWith(QLatin1Char('.') + kTable.mainDomain);
}

QString watchUrl(const QString &videoId)
{
    return QStringLiteral("https://") + kTable.watchHost + QStringLiteral("/watch?v=")
           + QString::fromLatin1(QUrl::toPercentEncoding(videoId.trimmed()));
}

} // namespace corvane::audio::VideoSiteDomains
