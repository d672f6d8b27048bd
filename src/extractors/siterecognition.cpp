// Site recognition: link normalisation, hosts, site keys and the predicates that sort links before
// anything is fetched. Pure functions of their text.

#include "extractors/multiplatformdownloadservice.h"
#include "extractors/sitehosts.h"

#include <QRegularExpression>
#include <QUrl>

namespace corvane::extractors {

namespace {

QString withoutWww(QString host)
{
    static const QRegularExpression www(QStringLiteral("^www\\."));
    return host.remove(www);
}

} // namespace

QString MultiPlatformDownloadService::normalizeUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    const QString candidate = trimmed.startsWith(QLatin1String("http://")) || trimmed.startsWith(QLatin1String("https://"))
                                  ? trimmed
                                  : QStringLiteral("https://") + trimmed;
    const QUrl parsed(candidate);
    if (parsed.isValid() && !parsed.host().trimmed().isEmpty())
        return candidate;
    return trimmed;
}

QString MultiPlatformDownloadService::hostFor(const QString &url)
{
    const QUrl parsed(normalizeUrl(url));
    if (!parsed.isValid())
        return {};
    return withoutWww(parsed.host().toLower());
}

bool MultiPlatformDownloadService::hostMatches(const QString &host, const QStringList &table)
{
    if (host.isEmpty())
        return false;
    for (const QString &entry : table) {
        if (entry.endsWith(QLatin1Char('.'))) {
            if (host.contains(entry))
                return true;
        } else if (host == entry || host.endsWith(QLatin1Char('.') + entry)) {
            return true;
        }
    }
    return false;
}

QString MultiPlatformDownloadService::platform(const QString &url)
{
    const QString host = hostFor(normalizeUrl(url).toLower());
    for (const SiteHosts::KeyRule &rule : SiteHosts::siteKeyRules()) {
        if (host.contains(rule.hostText))
            return rule.key;
    }
    if (hostMatches(host, SiteHosts::tubeHosts()))
        return QStringLiteral("tube");
    if (hostMatches(host, SiteHosts::newsHosts()))
        return QStringLiteral("news");
    return QStringLiteral("generic");
}

bool MultiPlatformDownloadService::isLikelyDirectMediaUrl(const QString &url)
{
    static const QRegularExpression media(QStringLiteral(
        "\\.(mp4|m3u8|mpd|webm|mov|m4v|mp3|m4a|aac|ogg|wav|flac|jpg|jpeg|png|webp|gif|pdf|zip|rar|apk|dmg|docx?|xlsx?|pptx?)$"));
    QString text = normalizeUrl(url).toLower();
    const qsizetype query = text.indexOf(QLatin1Char('?'));
    if (query >= 0)
        text.truncate(query);
    return media.match(text).hasMatch();
}

bool MultiPlatformDownloadService::isDirectExtractorPlatformUrl(const QString &url)
{
    const QString host = hostFor(url);
    return hostMatches(host, SiteHosts::directExtractorHosts()) || hostMatches(host, SiteHosts::tubeHosts())
           || hostMatches(host, SiteHosts::newsHosts());
}

bool MultiPlatformDownloadService::shouldUseInAppExtractor(const QString &url)
{
    return isDirectExtractorPlatformUrl(url) || isLikelyDirectMediaUrl(url);
}

bool MultiPlatformDownloadService::isBrowserDetectedPlatformUrl(const QString &url)
{
    return hostMatches(hostFor(url), SiteHosts::browserDetectedHosts());
}

bool MultiPlatformDownloadService::shouldPreferBrowserDetection(const QString &url)
{
    return isBrowserDetectedPlatformUrl(url) && !shouldUseInAppExtractor(url);
}

bool MultiPlatformDownloadService::isPlatformHomepage(const QString &url)
{
    if (url.isEmpty())
        return false;
    const QUrl parsed(normalizeUrl(url));
    if (!parsed.isValid() || parsed.host().trimmed().isEmpty())
        return false;
    static const QRegularExpression trailingSlashes(QStringLiteral("/+$"));
    if (!parsed.path().remove(trailingSlashes).isEmpty())
        return false;
    const QString host = withoutWww(parsed.host().toLower());
    if (hostMatches(host, SiteHosts::tubeHosts()) || hostMatches(host, SiteHosts::newsHosts()))
        return true;
    const QString marker = QLatin1String(SiteHosts::kPeerTubeMarker);
    for (const QString &entry : SiteHosts::homepageHosts()) {
        if (entry == marker) {
            if (host.contains(marker + QLatin1Char('.')))
                return true;
        } else if (host == entry || host.endsWith(QLatin1Char('.') + entry)) {
            return true;
        }
    }
    return false;
}

} // namespace corvane::extractors
