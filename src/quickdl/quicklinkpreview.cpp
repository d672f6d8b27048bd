/*
 * Builds the preview of a link from its text. The metadata path normalises the link to a host, and
 * that host decides both the title and the platform name. The picture address is worked out
 * separately, by searching the whole text. The platform name then serves as the key by which the
 * glyph and the colour are looked up in QuickLinks. Nothing is kept between calls, so they may
 * come in any order.
 */
#include "quickdl/quicklinkpreview.h"

#include "downloads/youtubedownloadservice.h"
#include "extractors/multiplatformdownloadservice.h"
#include "i18n/catalogregistry.h"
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
    // The lower-cased copy only decides which site it is. The post code and the video id are cut
    // from the link as given, because their letter case matters.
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
        // Nine is the length of "youtu.be/", so "youtu.be/AbC?t=5" gives "AbC". The short form
        // wins when the text also holds a watch address.
        id = link.mid(shortAt + 9).section(u'?', 0, 0);
    } else {
        // The leading ? or & keeps a parameter that merely ends in v from matching:
        // "watch?list=1&v=AbC&t=3" gives "AbC".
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
    // Only the host goes on to identifyPlatform, so a site that is merely named in the path or
    // query does not become the platform.
    const QString domain = previewHost(link);
    return {{QStringLiteral("domain"), domain},
            {QStringLiteral("title"), generateSimpleTitle(link)},
            {QStringLiteral("platform"), QuickLinks::identifyPlatform(domain)}};
}

QString QuickLinkPreview::generateSimpleTitle(const QString &link)
{
    const QString host = previewHost(link).toLower();
    if (host.isEmpty())
        return i18n::catalogText(QStringLiteral("quick_download"), QStringLiteral("link_preview_untitled"));
    const auto has = [&host](std::initializer_list<const char *> domains) {
        for (const char *d : domains)
            if (host.contains(QLatin1String(d)))
                return true;
        return false;
    };
    // The site's name stays as the site writes it; the kind of post is worded by the catalog.
    const auto titled = [](const char *kind, const QString &site) {
        return i18n::catalogText(QStringLiteral("quick_download"), QLatin1String(kind), {{QStringLiteral("site"), site}});
    };
    if (has({"instagram.com"}))
        return titled(link.contains(u"/reel/") ? "preview_title_reel" : "preview_title_post", QStringLiteral("Instagram"));
    if (has({"tiktok.com"}))
        return titled("preview_title_video", QStringLiteral("TikTok"));
    if (has({"youtube.com", "youtu.be"}))
        return titled(downloads::YoutubeDownloadService::isYouTubePlaylistUrl(link) ? "preview_title_playlist" : "preview_title_video",
                      QStringLiteral("YouTube"));
    if (has({"facebook.com", "fb.watch"}))
        return titled("preview_title_post", QStringLiteral("Facebook"));
    if (has({"twitter.com", "x.com"}))
        return titled("preview_title_post", QStringLiteral("X"));
    if (has({"threads.net", "threads.com"}))
        return titled("preview_title_post", QStringLiteral("Threads"));
    if (has({"reddit.com", "redd.it"}))
        return titled("preview_title_post", QStringLiteral("Reddit"));
    if (has({"douyin.com", "iesdouyin.com", "ixigua.com"}))
        return titled("preview_title_video", QStringLiteral("Douyin"));
    if (has({"bilibili.com", "b23.tv"}))
        return titled("preview_title_video", QStringLiteral("Bilibili"));
    if (has({"pinterest.com", "pin.it"}))
        return titled("preview_title_pin", QStringLiteral("Pinterest"));
    return titled("preview_title_content", previewHost(link).section(u'.', 0, 0));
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
        // A stock icon that comes back without text would leave a blank space, so the link glyph
        // takes its place.
        if (glyph.text.isEmpty())
            glyph = uikit::PlatformGlyphs::link();
    }
    return QVariant::fromValue(glyph);
}

QString QuickLinkPreview::platformColor(const QString &name)
{
    // The number is read as alpha, red, green and blue, so instagram's 0xFFE1306C becomes
    // "#ffe1306c".
    return QColor::fromRgba(QuickLinks::getColorForPlatform(name)).name(QColor::HexArgb);
}

} // namespace corvane::quickdl
