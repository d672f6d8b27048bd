#pragma once

#include <QString>

namespace corvane::quickdl {

// What the quick downloader reads from a link before it asks anyone: whether the text is a link
// worth analysing, a site's bare home page, a torrent, which site it belongs to and how that site
// is named, drawn and routed. Pure functions over the text; the site tables are ours.
class QuickLinks {
public:
    // Input kinds.
    static bool isUrl(const QString &text);
    static bool looksLikeNavigableText(const QString &text);
    static bool isHomePageUrl(const QString &text);
    static bool isTorrentInput(const QString &text);
    // Only magnet: links and http(s) links to .torrent files are handed to another program.
    static bool isOpenableTorrentLink(const QString &text);

    // Routing.
    // Mentions the video site's main or short-link domain anywhere.
    static bool isVideoSiteLink(const QString &link);
    // A video-site link with a video or a playlist (a watch, shorts, playlist or short link, or a
    // list parameter); channel and home pages are not.
    static bool isOfferableVideoSiteLink(const QString &link);
    // The floating overlay offers the quick downloader's four actions for this link: a video-site
    // video, a post of the six social sites, or a page the in-app extractors serve; never a search page.
    static bool isQuickDownloadable(const QString &link);
    static bool shouldUseServerExtractor(const QString &link);
    static bool isThreadsUrl(const QString &link);
    static bool isBrowserDetectionOnlyUrl(const QString &link);
    static bool isBrowserOnlyStoryUrl(const QString &link);
    static bool isRestrictedUrl(const QString &link);
    static bool isDownloadableYouTubeUrl(const QString &link);
    static bool isMainPlatform(const QString &platformKey);
    static bool isQuickDownloaderSupported(const QString &link);
    static bool isStoryUrl(const QString &link);

    // The address the browser opens for what the user typed: a link, a host name with https://, or
    // a web search; always http(s) with a host.
    static QString toSafeBrowserUrl(const QString &text);

    // Names of a link's site.
    static QString getPlatformFromUrl(const QString &url);  // "youtube", "x (twitter)", ... or "web"
    static QString platformLabelForUrl(const QString &url); // report tag, "unknown" when none
    static QString identifyPlatform(const QString &domain); // display name, "Web" when none
    // A brand glyph of the icon font by code point, or a rounded Material icon by name.
    struct Icon {
        bool brand = false;
        char32_t codePoint = 0;
        QString materialName;
        bool operator==(const Icon &) const = default;
    };
    static Icon getIconForPlatform(const QString &name);
    static quint32 getColorForPlatform(const QString &name);
};

} // namespace corvane::quickdl
