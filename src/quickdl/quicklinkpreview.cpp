#include "quickdl/quicklinkpreview.h"

#include "downloads/youtubedownloadservice.h"
#include "extractors/multiplatformdownloadservice.h"
#include "uikit/platformglyphs.h"
#include "quickdl/quicklinks.h"

#include <QColor>
#include <QRegularExpression>
#include <QUrl>

namespace corvane::quickdl {

namespace {

// The host of a link as the preview names it: the first "www." taken out.
QString previewHost(const QString &link)
{
    const QUrl url(extractors::MultiPlatformDownloadService::normalizeUrl(link));
    QString host = url.isValid() ? url.host() : QString();
    const qsizetype www = host.indexOf(QStringLiteral("www."));
    if (www >= 0)
        host.remove(www, 4);
    return host;
}

} // namespace

std::optional<QString> QuickLinkPreview::extractPreviewImage(const QString &link)
{
    const QString lower = link.toLower();
    if (lower.contains(u"instagram.com/p/") || lower.contains(u"instagram.com/reel/")) {
        static const QRegularExpression code(QStringLiteral("/(?:p|reel)/([A-Za-z0-9_-]+)"));
        if (const auto m = code.match(link); m.hasMatch())
            return QStringLiteral("https://www.instagram.com/p/") + m.captured(1) + QStringLiteral("/media/?size=l");
    }
    const qsizetype shortAt = lower.indexOf(u"youtu.be/");
    if (!lower.contains(u"youtube.com/watch") && shortAt < 0)
        return std::nullopt;
    QString id;
    if (shortAt >= 0) {
        id = link.mid(shortAt + 9).section(u'?', 0, 0);
    } else {
        static const QRegularExpression v(QStringLiteral("[?&]v=([^&]*)"));
        if (const auto m = v.match(link); m.hasMatch())
            id = m.captured(1);
    }
    if (id.isEmpty())
        return std::nullopt;
    return QStringLiteral("https://img.youtube.com/vi/") + id + QStringLiteral("/maxresdefault.jpg");
}

QVariantMap QuickLinkPreview::extractLinkMetadata(const QString &link)
{
    const QString domain = previewHost(link);
    return {{QStringLiteral("domain"), domain},
            {QStringLiteral("title"), generateSimpleTitle(link)},
            {QStringLiteral("platform"), QuickLinks::identifyPlatform(domain)}};
}

QString QuickLinkPreview::generateSimpleTitle(const QString &link)
{
    const QString host = previewHost(link).toLower();
    if (host.isEmpty())
        return QStringLiteral("Media Content");
    const auto has = [&host](std::initializer_list<const char *> domains) {
        for (const char *d : domains)
            if (host.contains(QLatin1String(d)))
                return true;
        return false;
    };
    if (has({"instagram.com"}))
        return link.contains(u"/reel/") ? QStringLiteral("Instagram Reel") : QStringLiteral("Instagram Post");
    if (has({"tiktok.com"}))
        return QStringLiteral("TikTok Video");
    if (has({"youtube.com", "youtu.be"}))
        return downloads::YoutubeDownloadService::isYouTubePlaylistUrl(link) ? QStringLiteral("YouTube Playlist")
                                                                             : QStringLiteral("YouTube Video");
    if (has({"facebook.com", "fb.watch"}))
        return QStringLiteral("Facebook Post");
    if (has({"twitter.com", "x.com"}))
        return QStringLiteral("X Post");
    if (has({"threads.net", "threads.com"}))
        return QStringLiteral("Threads Post");
    if (has({"reddit.com", "redd.it"}))
        return QStringLiteral("Reddit Post");
    if (has({"douyin.com", "iesdouyin.com", "ixigua.com"}))
        return QStringLiteral("Douyin Video");
    if (has({"bilibili.com", "b23.tv"}))
        return QStringLiteral("Bilibili Video");
    if (has({"pinterest.com", "pin.it"}))
        return QStringLiteral("Pinterest Pin");
    return previewHost(link).section(u'.', 0, 0) + QStringLiteral(" Content");
}

QVariant QuickLinkPreview::platformIcon(const QString &name)
{
    const QuickLinks::Icon icon = QuickLinks::getIconForPlatform(name);
    uikit::Glyph glyph;
    if (icon.brand) {
        glyph.text = QString::fromUcs4(&icon.codePoint, 1);
        glyph.family = uikit::PlatformGlyphs::brandsFamily();
    } else {
        glyph = uikit::PlatformGlyphs::stock(icon.materialName);
        if (glyph.text.isEmpty())
            glyph = uikit::PlatformGlyphs::link();
    }
    return QVariant::fromValue(glyph);
}

QString QuickLinkPreview::platformColor(const QString &name)
{
    return QColor::fromRgba(QuickLinks::getColorForPlatform(name)).name(QColor::HexArgb);
}

} // namespace corvane::quickdl
