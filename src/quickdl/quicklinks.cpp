/*
 * Classifies a link by its text: what kind of input it is, which downloader or browser path it
 * takes, and how its site is named and drawn. Two ways of matching run through the code. Some
 * tests compare the parsed host with a list of domains, while others look for substrings in the
 * whole text, where a site mentioned in a query counts too. The names given by getPlatformFromUrl
 * and identifyPlatform become, once lower-cased, the keys of the icon and colour tables. Only
 * constant tables are shared, so the calls need no particular order.
 */
#include "quickdl/quicklinks.h"

#include "downloads/youtubedownloadservice.h"
#include "extractors/multiplatformdownloadservice.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <array>

namespace corvane::quickdl {

using extractors::MultiPlatformDownloadService;

namespace {

const QString kVideoSiteHost = QStringLiteral("youtube.com");
const QString kVideoSiteShortHost = QStringLiteral("youtu.be");
const QString kSearchHost = QStringLiteral("www.google.com");

// Gives the host in lower case, or empty text. No scheme is added here: QUrl reads
// "youtube.com/watch" as a path without a host, so callers find no site for a link that lacks its
// scheme.
QString lowerHost(const QString &link)
{
    const QUrl url(link.trimmed());
    return url.isValid() ? url.host().toLower() : QString();
}

// True for the domain itself and for its subdomains; both arguments must already be lower case.
// The added dot keeps look-alikes apart: for "x.com", "m.x.com" passes and "notx.com" does not.
bool hostIsOrUnder(const QString &host, const QString &domain)
{
    return host == domain || host.endsWith(u'.' + domain);
}

// A case-sensitive substring search, so callers pass lower-cased text and the needles must be
// lower case as well. An empty list gives false.
bool containsAny(const QString &text, const QStringList &needles)
{
    for (const QString &needle : needles)
        if (text.contains(needle))
            return true;
    return false;
}

// Substrings that let isUrl accept a link at once. They are compared with the normalised,
// lower-cased link, so an entry with a capital letter would never match.
const QStringList &mediaLinkSubstrings()
{
    static const QStringList list{
        // Instagram posts, reels and stories.
        QStringLiteral("instagram.com/p/"),
        QStringLiteral("instagram.com/reel/"),
        QStringLiteral("instagram.com/stories/"),
        // TikTok user paths, /t/ links and the two short-link hosts.
        QStringLiteral("tiktok.com/@"),
        QStringLiteral("tiktok.com/t/"),
        QStringLiteral("vm.tiktok.com/"),
        QStringLiteral("vt.tiktok.com/"),
        // The video site.
        QStringLiteral("youtube.com/watch"),
        QStringLiteral("youtube.com/playlist"),
        QStringLiteral("youtube.com/shorts/"),
        QStringLiteral("youtu.be/"),
        // Facebook.
        QStringLiteral("facebook.com/watch"),
        QStringLiteral("facebook.com/video.php"),
        QStringLiteral("facebook.com/reel/"),
        QStringLiteral("facebook.com/share/"),
        QStringLiteral("facebook.com/story.php"),
        QStringLiteral("fb.watch/"),
        QStringLiteral("twitter.com/"),
        QStringLiteral("x.com/"),
        QStringLiteral("/status/"),
        QStringLiteral("pinterest.com/pin/"),
        QStringLiteral("pin.it/"),
        QStringLiteral("reddit.com/r/"),
        QStringLiteral("/comments/"),
        QStringLiteral("redd.it/"),
        QStringLiteral("linkedin.com/posts/"),
        QStringLiteral("threads.net/"),
        QStringLiteral("threads.com/"),
        QStringLiteral("vimeo.com/"),
        QStringLiteral("dailymotion.com/video/"),
        QStringLiteral("dai.ly/"),
        QStringLiteral("douyin.com/"),
        QStringLiteral("v.douyin.com/"),
        QStringLiteral("iesdouyin.com/"),
        QStringLiteral("ixigua.com/"),
        QStringLiteral("m.ixigua.com/"),
        QStringLiteral("bilibili.com/video/"),
        QStringLiteral("b23.tv/"),
        QStringLiteral("streamable.com/"),
        QStringLiteral("imgur.com/"),
        QStringLiteral("soundcloud.com/"),
        QStringLiteral("rumble.com/"),
        QStringLiteral("kick.com/"),
        QStringLiteral("vk.com/"),
        QStringLiteral("vkvideo.ru/"),
        QStringLiteral("rutube.ru/"),
        QStringLiteral("weibo.com/"),
        QStringLiteral("weibo.cn/"),
        QStringLiteral("flickr.com/"),
        QStringLiteral("newgrounds.com/"),
        QStringLiteral("coub.com/"),
        QStringLiteral("odysee.com/"),
    };
    return list;
}

const QList<QRegularExpression> &homePagePatterns()
{
    static const QList<QRegularExpression> list = [] {
        QList<QRegularExpression> out;
        // These are pieces of regular expressions, so each dot is escaped; a bare dot would match
        // any character.
        const char *hosts[] = {"youtube\\.com", "instagram\\.com", "facebook\\.com", "tiktok\\.com", "(?:twitter|x)\\.com",
                               "threads\\.(?:net|com)", "pinterest\\.com", "reddit\\.com", "linkedin\\.com", "douyin\\.com",
                               "bilibili\\.com", "vimeo\\.com", "dailymotion\\.com", "soundcloud\\.com", "streamable\\.com",
                               "imgur\\.com", "rumble\\.com"};
        for (const char *host : hosts)
            out << QRegularExpression(QStringLiteral("^https?://(?:www\\.)?") + QLatin1String(host) + QStringLiteral("/?$"));
        out << QRegularExpression(QStringLiteral("^https?://v\\.douyin\\.com/?$"));
        return out;
    }();
    return list;
}

// shouldUseServerExtractor compares these through hostIsOrUnder, so an entry covers its subdomains
// too: "facebook.com" takes in "m.facebook.com".
const QStringList &backendFirstHosts()
{
    static const QStringList list{QStringLiteral("instagram.com"), QStringLiteral("facebook.com"), QStringLiteral("fb.watch"),
                                  QStringLiteral("fb.com"), QStringLiteral("tiktok.com"), QStringLiteral("vm.tiktok.com"),
                                  QStringLiteral("vt.tiktok.com"), QStringLiteral("pinterest.com"), QStringLiteral("pin.it"),
                                  QStringLiteral("twitter.com"), QStringLiteral("x.com")};
    return list;
}

// isStoryUrl spells out the same three kinds of path in its own pattern, so a new kind has to be
// added in both places.
const QStringList &browserOnlyStoryPatterns()
{
    static const QStringList list{QStringLiteral("x.com/i/spaces/"), QStringLiteral("x.com/i/broadcasts/"),
                                  QStringLiteral("x.com/i/communities/"), QStringLiteral("twitter.com/i/spaces/"),
                                  QStringLiteral("twitter.com/i/broadcasts/"), QStringLiteral("twitter.com/i/communities/")};
    return list;
}

// One row of a site table: the result and the domains that lead to it. An initializer_list does
// not own its elements. They live as long as the table here because each row is initialised
// directly inside a static array; rows returned from a helper function would be left pointing at
// dead elements.
struct Site {
    const char *key;
    std::initializer_list<const char *> domains;
};

} // namespace

// Accepts a single word that normalises to a strict http or https address with a dot in its host,
// and that is either a known media link or not a home page.
bool QuickLinks::isUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Whitespace inside means prose or several links. It is tested on the typed text, before
    // normalizeUrl works on it.
    for (const QChar c : trimmed)
        if (c.isSpace())
            return false;
    const QString normalized = MultiPlatformDownloadService::normalizeUrl(trimmed);
    const QUrl url(normalized, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Asking for a dot turns away single-label hosts such as "localhost".
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || !url.host().contains(u'.'))
        return false;
    // A known media substring settles the matter before the home-page test is asked.
    if (containsAny(normalized.toLower(), mediaLinkSubstrings()))
        return true;
    return !isHomePageUrl(normalized);
}

bool QuickLinks::looksLikeNavigableText(const QString &text)
{
    // Blank text needs a test of its own, since toSafeBrowserUrl would turn it into the search
    // site's start page. Plain words do pass, because they become a web search address.
    if (text.trimmed().isEmpty())
        return false;
    const QUrl address(toSafeBrowserUrl(text));
    const QString scheme = address.scheme();
    return (scheme == u"http" || scheme == u"https") && !address.host().isEmpty();
}

bool QuickLinks::isHomePageUrl(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Lower-cased because the patterns are written in lower case and match case-sensitively.
    const QString t = MultiPlatformDownloadService::normalizeUrl(text).toLower();
    for (const QRegularExpression &pattern : homePagePatterns())
        if (pattern.match(t).hasMatch())
            return true;
    return MultiPlatformDownloadService::isPlatformHomepage(t);
}

// A loose test of what was typed: neither scheme nor host is needed, so "file.torrent" counts.
// Query and fragment are cut off first, so "file.torrent?k=1#top" counts as well.
bool QuickLinks::isTorrentInput(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t.startsWith(u"magnet:"))
        return true;
    return t.section(u'?', 0, 0).section(u'#', 0, 0).endsWith(u".torrent");
}

bool QuickLinks::isOpenableTorrentLink(const QString &text)
{
    const QString t = text.trimmed();
    // "magnet:" is seven characters long, so the link must have something after it.
    if (t.startsWith(u"magnet:", Qt::CaseInsensitive))
        return t.size() > 7;
    const QUrl url(t, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The path excludes query and fragment, so unlike in isTorrentInput nothing has to be cut off
    // before the ending is compared.
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty()
           && url.path().toLower().endsWith(u".torrent");
}

bool QuickLinks::isVideoSiteLink(const QString &link)
{
    const QString lower = link.toLower();
    return lower.contains(kVideoSiteHost) || lower.contains(kVideoSiteShortHost);
}

// The list parameter is accepted without a look at the host, so it would match on another site
// too. isQuickDownloadable therefore confirms the video site's host before it asks here.
bool QuickLinks::isOfferableVideoSiteLink(const QString &link)
{
    const QString lower = link.toLower();
    static const QRegularExpression listParam(QStringLiteral("[?&]list=[A-Za-z0-9_-]+"));
    return lower.contains(kVideoSiteHost + QStringLiteral("/watch")) || lower.contains(kVideoSiteHost + QStringLiteral("/shorts/"))
           || lower.contains(kVideoSiteHost + QStringLiteral("/playlist")) || lower.contains(kVideoSiteShortHost + u'/')
           || listParam.match(link).hasMatch();
}

bool QuickLinks::isQuickDownloadable(const QString &link)
{
    const QUrl url(MultiPlatformDownloadService::normalizeUrl(link));
    QString host = url.isValid() ? url.host().toLower() : QString();
    if (host.startsWith(u"www."))
        host = host.mid(4);
    // Refused before anything else, so the in-app extractor test at the end is never asked about a
    // search page.
    if (hostIsOrUnder(host, QStringLiteral("google.com")))
        return false;
    // For these hosts the answer is final: a channel page ends here with false and does not reach
    // the extractor test.
    if (hostIsOrUnder(host, kVideoSiteHost) || hostIsOrUnder(host, kVideoSiteShortHost))
        return isOfferableVideoSiteLink(link);
    static const QStringList social{QStringLiteral("instagram.com"), QStringLiteral("facebook.com"),
                                    QStringLiteral("twitter.com"), QStringLiteral("x.com"),
                                    QStringLiteral("pinterest.com"), QStringLiteral("pin.it"),
                                    QStringLiteral("threads.net"), QStringLiteral("tiktok.com")};
    for (const QString &domain : social)
        if (hostIsOrUnder(host, domain))
            return true;
    // An invalid link has an empty host, matches none of the domains above and is decided by this
    // test alone.
    return MultiPlatformDownloadService::shouldUseInAppExtractor(link);
}

bool QuickLinks::shouldUseServerExtractor(const QString &link)
{
    // This looks at the whole text, so a link on a listed host that mentions the video site in its
    // query is refused as well.
    if (isVideoSiteLink(link))
        return false;
    const QString host = lowerHost(link);
    if (host.isEmpty())
        return false;
    for (const QString &domain : backendFirstHosts())
        if (hostIsOrUnder(host, domain))
            return true;
    return false;
}

bool QuickLinks::isThreadsUrl(const QString &link)
{
    return containsAny(link.toLower(), {QStringLiteral("threads.net"), QStringLiteral("threads.com")});
}

// Threads links count whatever the download service prefers for them.
bool QuickLinks::isBrowserDetectionOnlyUrl(const QString &link)
{
    return MultiPlatformDownloadService::shouldPreferBrowserDetection(link) || isThreadsUrl(link);
}

bool QuickLinks::isBrowserOnlyStoryUrl(const QString &link)
{
    return containsAny(link.toLower(), browserOnlyStoryPatterns());
}

// Looks at the host alone, so one of these names in a path or query does not restrict a link.
// Without a scheme there is no host, and the answer is false.
bool QuickLinks::isRestrictedUrl(const QString &link)
{
    return containsAny(lowerHost(link), {QStringLiteral("music.apple.com"), QStringLiteral("itunes.apple.com"),
                                         QStringLiteral("tv.apple.com"), QStringLiteral("podcasts.apple.com")});
}

// Naming the video site is not enough: the link also needs one of the four path forms, or the
// download service must recognise it as a playlist.
bool QuickLinks::isDownloadableYouTubeUrl(const QString &link)
{
    if (!isVideoSiteLink(link))
        return false;
    const QString lower = link.toLower();
    if (containsAny(lower, {kVideoSiteHost + QStringLiteral("/watch"), kVideoSiteHost + QStringLiteral("/shorts/"),
                            kVideoSiteHost + QStringLiteral("/playlist"), kVideoSiteShortHost + u'/'}))
        return true;
    return downloads::YoutubeDownloadService::isYouTubePlaylistUrl(link);
}

// Expects the key from getPlatformFromUrl, where this site is "x (twitter)"; the "twitter" tag
// from platformLabelForUrl does not match.
bool QuickLinks::isMainPlatform(const QString &platformKey)
{
    static const QStringList main{QStringLiteral("youtube"), QStringLiteral("tiktok"), QStringLiteral("facebook"),
                                  QStringLiteral("instagram"), QStringLiteral("x (twitter)"), QStringLiteral("pinterest")};
    return main.contains(platformKey.toLower());
}

bool QuickLinks::isStoryUrl(const QString &link)
{
    static const QRegularExpression story(QStringLiteral(
        "instagram\\.com/stories|instagram\\.com/s/[a-z0-9_-]|facebook\\.com/stories|facebook\\.com/story\\.php"
        "|m\\.facebook\\.com/story|fb\\.com/story|tiktok\\.com/@[^/]+/story/|tiktok\\.com/note/|tiktok\\.com/story/"
        "|(?:x|twitter)\\.com/i/(?:spaces|broadcasts|communities)/"));
    return story.match(link.toLower()).hasMatch();
}

bool QuickLinks::isQuickDownloaderSupported(const QString &link)
{
    // Stories have to go first: the broad "tiktok.com/" in the pattern below would otherwise
    // accept "tiktok.com/@a/story/1".
    if (isStoryUrl(link))
        return false;
    if (isVideoSiteLink(link))
        return isDownloadableYouTubeUrl(link);
    // The short name x.com must stand at the start or follow "//" or a dot, so
    // "notx.com/a/status/1" is not taken for it.
    static const QRegularExpression supported(QStringLiteral(
        "tiktok\\.com/|instagram\\.com/(?:p|reel|reels|tv)/|facebook\\.com/(?:watch|reel/|video\\.php|share/)|fb\\.watch/"
        "|facebook\\.com/[^/]+/videos/|(?:^|//|\\.)(?:x|twitter)\\.com/[^/]+/status/|pinterest\\.com/pin/|pin\\.it/"));
    return supported.match(link.toLower()).hasMatch();
}

QString QuickLinks::toSafeBrowserUrl(const QString &text)
{
    const QString t = text.trimmed();
    // Encodes the whole text as one query value: "a b&c" becomes "a%20b%26c", so a typed & cannot
    // begin a second parameter.
    const auto search = [&t] {
        return QStringLiteral("https://") + kSearchHost + QStringLiteral("/search?q=")
               + QString::fromLatin1(QUrl::toPercentEncoding(t, "!*'()"));
    };
    if (t.isEmpty())
        return QStringLiteral("https://") + kSearchHost;
    if (t.startsWith(u"http://") || t.startsWith(u"https://")) {
        const QUrl url(t);
        return url.isValid() && !url.host().trimmed().isEmpty() ? t : search();
    }
    static const QRegularExpression hostLike(
        QStringLiteral("^[a-zA-Z0-9][a-zA-Z0-9-]*(?:\\.[a-zA-Z0-9][a-zA-Z0-9-]*)+([/?#].*)?$"));
    if (!t.contains(u' ') && hostLike.match(t).hasMatch()) {
        const QString candidate = QStringLiteral("https://") + t;
        const QUrl url(candidate);
        if (url.isValid() && !url.host().trimmed().isEmpty() && url.host().contains(u'.'))
            return candidate;
    }
    return search();
}

// Compares domains with the parsed host, so "web" is the answer for a link without a scheme as
// well as for an unlisted site.
QString QuickLinks::getPlatformFromUrl(const QString &url)
{
    static const std::array<Site, 19> sites{{
        {"instagram", {"instagram.com"}},
        {"youtube", {"youtube.com", "youtu.be"}},
        {"tiktok", {"tiktok.com", "vm.tiktok.com", "vt.tiktok.com"}},
        {"facebook", {"facebook.com", "fb.watch", "fb.com"}},
        {"x (twitter)", {"twitter.com", "x.com"}},
        {"pinterest", {"pinterest.com", "pin.it"}},
        {"threads", {"threads.net", "threads.com"}},
        {"snapchat", {"snapchat.com"}},
        {"vimeo", {"vimeo.com"}},
        {"linkedin", {"linkedin.com"}},
        {"reddit", {"reddit.com", "redd.it"}},
        {"douyin", {"douyin.com", "iesdouyin.com", "toutiao.com", "ixigua.com", "xiguavideo.net"}},
        {"bilibili", {"bilibili.com", "b23.tv"}},
        {"dailymotion", {"dailymotion.com", "dai.ly"}},
        {"soundcloud", {"soundcloud.com"}},
        {"streamable", {"streamable.com"}},
        {"imgur", {"imgur.com"}},
        {"rumble", {"rumble.com"}},
        {"kick", {"kick.com"}},
    }};
    const QString host = lowerHost(url);
    if (!host.isEmpty())
        for (const Site &site : sites)
            for (const char *domain : site.domains)
                if (hostIsOrUnder(host, QLatin1String(domain)))
                    return QLatin1String(site.key);
    return QStringLiteral("web");
}

// Searches the whole text, so it also works on a link without a scheme; when several sites are
// mentioned, table order decides. "pinterest." has no ending so that country domains such as
// "pinterest.de" match.
QString QuickLinks::platformLabelForUrl(const QString &url)
{
    static const std::array<Site, 6> tags{{
        {"youtube", {"youtube.com", "youtu.be"}},
        {"tiktok", {"tiktok.com"}},
        {"instagram", {"instagram.com"}},
        {"facebook", {"facebook.com", "fb.com", "fb.watch"}},
        {"twitter", {"twitter.com", "x.com"}},
        {"pinterest", {"pinterest."}},
    }};
    const QString lower = url.toLower();
    for (const Site &tag : tags)
        for (const char *domain : tag.domains)
            if (lower.contains(QLatin1String(domain)))
                return QLatin1String(tag.key);
    return QStringLiteral("unknown");
}

// The names double as lookup keys: lower-cased, "X (Twitter)" is the key of the icon and colour
// tables. A name changed only here would lose its own glyph and colour.
QString QuickLinks::identifyPlatform(const QString &domain)
{
    static const std::array<Site, 13> names{{
        {"Instagram", {"instagram.com"}},
        {"TikTok", {"tiktok.com"}},
        {"YouTube", {"youtube.com", "youtu.be"}},
        {"Facebook", {"facebook.com", "fb.watch"}},
        {"X (Twitter)", {"twitter.com", "x.com"}},
        {"Pinterest", {"pinterest.com", "pin.it"}},
        {"Threads", {"threads.net", "threads.com"}},
        {"Snapchat", {"snapchat.com"}},
        {"Reddit", {"reddit.com", "redd.it"}},
        {"Douyin", {"douyin.com", "iesdouyin.com", "ixigua.com"}},
        {"Bilibili", {"bilibili.com", "b23.tv"}},
        {"Vimeo", {"vimeo.com"}},
        {"SoundCloud", {"soundcloud.com"}},
    }};
    for (const Site &name : names)
        for (const char *d : name.domains)
            if (domain.contains(QLatin1String(d)))
                return QLatin1String(name.key);
    return QStringLiteral("Web");
}

// The brand flag tells platformIcon which half to read: a brand has a code point and no icon name,
// the others have a name and code point 0.
QuickLinks::Icon QuickLinks::getIconForPlatform(const QString &name)
{
    static const QHash<QString, char32_t> brands{
        {QStringLiteral("instagram"), 0xf16d}, {QStringLiteral("youtube"), 0xf167}, {QStringLiteral("tiktok"), 0xe07b}, {QStringLiteral("facebook"), 0xf09a}, {QStringLiteral("x (twitter)"), 0xe61b}, {QStringLiteral("pinterest"), 0xf0d2}, {QStringLiteral("snapchat"), 0xf2ab}, {QStringLiteral("vimeo"), 0xf40a}, {QStringLiteral("linkedin"), 0xf08c}, {QStringLiteral("reddit"), 0xf1a1}, {QStringLiteral("threads"), 0xe618}, {QStringLiteral("douyin"), 0xe07b}, {QStringLiteral("soundcloud"), 0xf1be}};
    const QString key = name.toLower();
    if (const auto it = brands.constFind(key); it != brands.constEnd())
        return {true, *it, {}};
    if (key == u"bilibili")
        return {false, 0, QStringLiteral("play_circle_outline")};
    if (key == u"dailymotion")
        return {false, 0, QStringLiteral("ondemand_video")};
    return {false, 0, QStringLiteral("link")};
}

// The result is ARGB with the alpha in the top byte. A name without an entry, such as
// "dailymotion" or "web", gets the fallback colour.
quint32 QuickLinks::getColorForPlatform(const QString &name)
{
    static const QHash<QString, quint32> colours{
        {QStringLiteral("instagram"), 0xFFE1306C}, {QStringLiteral("youtube"), 0xFFFF0000}, {QStringLiteral("tiktok"), 0xFF000000}, {QStringLiteral("facebook"), 0xFF1877F2}, {QStringLiteral("x (twitter)"), 0xFF14171A}, {QStringLiteral("pinterest"), 0xFFE60023}, {QStringLiteral("snapchat"), 0xFFFFFC00}, {QStringLiteral("vimeo"), 0xFF1AB7EA}, {QStringLiteral("linkedin"), 0xFF0077B5}, {QStringLiteral("reddit"), 0xFFFF4500}, {QStringLiteral("threads"), 0xFF101010}, {QStringLiteral("douyin"), 0xFF000000}, {QStringLiteral("bilibili"), 0xFF00A1D6}, {QStringLiteral("soundcloud"), 0xFFFF5500}};
    return colours.value(name.toLower(), 0xFF6366F1);
}

} // namespace corvane::quickdl
