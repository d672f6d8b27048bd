/*
 * Builds a watch link from the trimmed, percent-encoded id, so " a&b " ends in v=a%26b.
 */
#include "audio/videositedomains.h"

#include <QUrl>

namespace corvane::audio::VideoSiteDomains {

QString watchUrl(const QString &videoId)
{
    return QStringLiteral("https://") + kTable.watchHost + QStringLiteral("/watch?v=")
           + QString::fromLatin1(QUrl::toPercentEncoding(videoId.trimmed()));
}

} // namespace corvane::audio::VideoSiteDomains
