/*
 * Keeps the service's knowledge of hosts, site keys and fallback titles as constant tables and
 * hands it out as Qt lists. Each accessor builds its list once, on the first call, in a
 * function-local static, so later callers share one read-only list whose reference stays valid
 * until the program's statics are destroyed. The host arrays carry their length in their type, and
 * filled() checks them during the build, before toList() reads them at run time. A host may sit in
 * several tables, so adding or removing a site usually means looking at more than one.
 */
#include "extractors/sitehosts.h"

#include <array>
#include <cstddef>

namespace corvane::extractors::SiteHosts {

namespace {

// The tables are fixed in kind and size; a missing entry leaves a null at the end of its array.
template <std::size_t N>
constexpr bool filled(const std::array<const char *, N> &entries)
{
    // Brace initialisation fills an array from the front and sets the remaining slots to null, so
    // a declared length that is too large shows up here. Being constexpr, the loop can run inside
    // the static_asserts and costs nothing at run time.
    for (const char *entry : entries) {
        if (!entry)
            return false;
    }
    return true;
}

template <std::size_t N>
QStringList toList(const std::array<const char *, N> &entries)
{
    // The entries are plain ASCII, so Latin-1 conversion is exact. A null entry would turn into an
    // empty string in the list, which the static_assert after each table rules out. Table order is
    // kept.
    QStringList list;
    list.reserve(qsizetype(N));
    for (const char *entry : entries)
        list.append(QString::fromLatin1(entry));
    return list;
}

// The length in the type must change together with the entries. The short-link and sub-domain
// entries v.douyin.com and on.soundcloud.com have no key rule of their own; they get their key
// because they contain douyin.com and soundcloud.com. The two aljazeera entries match no rule in
// kRules.
constexpr std::array<const char *, 43> kDirectExtractor = {
    "reddit.com",
    "redd.it",
    "vimeo.com",
    "dailymotion.com",
    "dai.ly",
    "bilibili.com",
    "b23.tv",
    "douyin.com",
    "v.douyin.com",
    "iesdouyin.com",
    "toutiao.com",
    "ixigua.com",
    "xigua.com",
    "twitch.tv",
    "clips.twitch.tv",
    "vk.com",
    "vkvideo.ru",
    "vk.ru",
    "rutube.ru",
    "rumble.com",
    "bitchute.com",
    "weibo.com",
    "weibo.cn",
    "streamable.com",
    "imgur.com",
    "soundcloud.com",
    "on.soundcloud.com",
    "flickr.com",
    "newgrounds.com",
    "kick.com",
    "tv.naver.com",
    "blog.naver.com",
    "redgifs.com",
    "coub.com",
    "odysee.com",
    "lbry.tv",
    "peertube.",
    "framatube.",
    "bbc.com",
    "bbc.co.uk",
    "bbci.co.uk",
    "aljazeera.com",
    "aljazeera.net",
};
// With 43 declared and only 42 entries written, the last slot is null and the build stops here. A
// 44th entry already fails at the array, which has no room for it.
static_assert(filled(kDirectExtractor));

constexpr std::array<const char *, 53> kTube = {
    "pornhub.com",
    "xvideos.com",
    "xnxx.com",
    "xhamster.com",
    "redtube.com",
    "youporn.com",
    "tube8.com",
    "spankbang.com",
    "eporner.com",
    "txxx.com",
    "hclips.com",
    "tnaflix.com",
    "empflix.com",
    "drtuber.com",
    "sunporno.com",
    "porntrex.com",
    "hqporner.com",
    "youjizz.com",
    "motherless.com",
    "beeg.com",
    "thumbzilla.com",
    "4tube.com",
    "porntube.com",
    "fux.com",
    "pornerbros.com",
    "vporn.com",
    "nuvid.com",
    "alphaporno.com",
    "anysex.com",
    "bravotube.net",
    "gotporn.com",
    "hdzog.com",
    "hotmovs.com",
    "iceporn.com",
    "pornhd.com",
    "pornone.com",
    "porndig.com",
    "proporn.com",
    "sexvid.xxx",
    "shooshtime.com",
    "slutload.com",
    "tubepornclassic.com",
    "upornia.com",
    "vjav.com",
    "voyeurhit.com",
    "xbabe.com",
    "xcafe.com",
    "zbporn.com",
    "3movs.com",
    "pornhat.com",
    "perfectgirls.net",
    "xxxymovies.com",
    "tubegalore.com",
};
static_assert(filled(kTube));

// Where only part of a domain is news, the entry names the sub-domain: news.sky.com matches itself
// and hosts below it, but not sky.com. The same holds for abcnews.go.com and g1.globo.com.
// Shortening such an entry would pull in the rest of the domain.
constexpr std::array<const char *, 66> kNews = {
    // United States
    "cnn.com",
    "foxnews.com",
    "nbcnews.com",
    "cbsnews.com",
    "abcnews.go.com",
    "nytimes.com",
    "washingtonpost.com",
    "usatoday.com",
    "npr.org",
    "apnews.com",
    // Business
    "reuters.com",
    "bloomberg.com",
    "cnbc.com",
    "wsj.com",
    "ft.com",
    "forbes.com",
    "businessinsider.com",
    // International and European
    "aljazeera.com",
    "aljazeera.net",
    "dw.com",
    "france24.com",
    "euronews.com",
    "theguardian.com",
    "news.sky.com",
    "independent.co.uk",
    "telegraph.co.uk",
    "dailymail.co.uk",
    "thesun.co.uk",
    "mirror.co.uk",
    "lemonde.fr",
    "lefigaro.fr",
    "spiegel.de",
    "bild.de",
    "zdf.de",
    "tagesschau.de",
    "elpais.com",
    "elmundo.es",
    "corriere.it",
    "repubblica.it",
    // Sports
    "marca.com",
    "gazzetta.it",
    "lequipe.fr",
    "espn.com",
    "skysports.com",
    "nbcsports.com",
    "cbssports.com",
    "foxsports.com",
    "bleacherreport.com",
    "goal.com",
    // Asia, Oceania, the Americas
    "ndtv.com",
    "hindustantimes.com",
    "indiatoday.in",
    "abc.net.au",
    "smh.com.au",
    "cbc.ca",
    "globalnews.ca",
    "nhk.or.jp",
    "scmp.com",
    "straitstimes.com",
    "g1.globo.com",
    "clarin.com",
    "infobae.com",
    // The two news portals that browserDetectedHosts() lists as well
    "yahoo.com",
    "yahoo.co.jp",
    "msn.com",
    "microsoftstart.com",
};
static_assert(filled(kNews));

// A text as short as "x.com" works here because entries without a final dot match whole labels. As
// a substring rule in kRules it would also hit xnxx.com. The entries ending in a dot are looser:
// "mastodon." matches any host containing that text, whatever follows the dot, so such a prefix
// has to be distinctive.
constexpr std::array<const char *, 133> kBrowserDetected = {
    // Social networks and messengers
    "facebook.com",
    "fb.watch",
    "instagram.com",
    "twitter.com",
    "x.com",
    "threads.net",
    "linkedin.com",
    "snapchat.com",
    "t.me",
    // Short-video and music apps
    "tiktok.com",
    "likee.video",
    "kwai.com",
    "spotify.com",
    "deezer.com",
    // Federated social networks (the last four are label prefixes of instance hosts)
    "mastodon.social",
    "bsky.app",
    "truthsocial.com",
    "gab.com",
    "mastodon.",
    "mstdn.",
    "misskey.",
    "pixelfed.",
    // Fan and live-streaming platforms
    "onlyfans.com",
    "fansly.com",
    "patreon.com",
    "afreecatv.com",
    "trovo.live",
    "bigo.tv",
    // Art, creator and stock-media sites
    "deviantart.com",
    "artstation.com",
    "behance.net",
    "pixiv.net",
    "dribbble.com",
    "shutterstock.com",
    "gettyimages.com",
    "pexels.com",
    // Hosted video-player services
    "jwplayer.com",
    "wistia.com",
    "brightcove.com",
    "vidyard.com",
    "kaltura.com",
    // Two news portals (in newsHosts() too, so they are extracted in the app)
    "yahoo.com",
    "yahoo.co.jp",
    "msn.com",
    "microsoftstart.com",
    // Regional streaming and music services
    "hotstar.com",
    "zee5.com",
    "sonyliv.com",
    "jiocinema.com",
    "iq.com",
    "youku.com",
    "mgtv.com",
    "viu.com",
    "gaana.com",
    "jiosaavn.com",
    // Anime streaming (the last entry is a label prefix)
    "crunchyroll.com",
    "funimation.com",
    "hidive.com",
    "9anime.to",
    "aniwave.to",
    "aniwatch.to",
    "hianime.to",
    "zoro.to",
    "animepahe.ru",
    "animixplay.to",
    "kissanime.ru",
    "animedao.to",
    "animefreak.tv",
    "animeheaven.me",
    "animekisa.tv",
    "animesuge.to",
    "4anime.to",
    "animeflv.net",
    "jkanime.net",
    "animefire.plus",
    "betteranime.net",
    "animesaturn.tv",
    "animeunity.to",
    "animeworld.tv",
    "voiranime.com",
    "anime-sama.fr",
    "neko-sama.fr",
    "wakanim.tv",
    "animationdigitalnetwork.fr",
    "animelab.com",
    "anitaku.to",
    "kickassanime.am",
    "animeowl.net",
    "animension.to",
    "yugenanime.tv",
    "allanime.to",
    "marin.moe",
    "tenshi.moe",
    "123anime.info",
    "chia-anime.me",
    "animeland.tv",
    "animeultima.to",
    "masterani.me",
    "anime1.me",
    "myself-bbs.com",
    "agefans.tv",
    "yhdmp.cc",
    "animedrive.hu",
    "otakudesu.cloud",
    "samehadaku.email",
    "kuronime.tv",
    "animevietsub.tv",
    "animehay.tv",
    "vuighe.net",
    "aniplay.it",
    "animeav1.com",
    "latanime.org",
    "animeyt.es",
    "monoschinos2.com",
    "tioanime.com",
    "animelatinohd.com",
    "animeonline.ninja",
    "animesonline.cc",
    "goyabu.com",
    "animesvision.biz",
    "anroll.net",
    "animeshouse.net",
    "animefenix.tv",
    "animeid.tv",
    "animekai.to",
    "aniworld.to",
    "anicrush.to",
    "animez.org",
    "kaido.to",
    "anix.to",
    "animeflix.live",
    "miruro.tv",
    "gogoanime.",
};
static_assert(filled(kBrowserDetected));

// Overlaps kDirectExtractor without being a copy of it. The short-link hosts redd.it, dai.ly and
// b23.tv are only in that table, while giphy.com and youtube.com are only in this one, so a new
// site has to be considered for each separately. The PeerTube entry uses the shared constant, so
// the list and any code comparing against kPeerTubeMarker keep the same text.
constexpr std::array<const char *, 49> kHomepage = {
    // Named media sites (all but the GIF host have an extractor)
    "reddit.com",
    "vimeo.com",
    "dailymotion.com",
    "bilibili.com",
    "douyin.com",
    "iesdouyin.com",
    "toutiao.com",
    "ixigua.com",
    "twitch.tv",
    "vk.com",
    "vkvideo.ru",
    "vk.ru",
    "rutube.ru",
    "rumble.com",
    "bitchute.com",
    "weibo.com",
    "weibo.cn",
    "streamable.com",
    "imgur.com",
    "soundcloud.com",
    "flickr.com",
    "newgrounds.com",
    "kick.com",
    "tv.naver.com",
    "redgifs.com",
    "coub.com",
    "odysee.com",
    "lbry.tv",
    "framatube.org",
    "giphy.com",
    // PeerTube instances
    kPeerTubeMarker,
    // Video sites, social networks and messengers
    "youtube.com",
    "youtu.be",
    "facebook.com",
    "instagram.com",
    "twitter.com",
    "x.com",
    "tiktok.com",
    "threads.net",
    "pinterest.com",
    "linkedin.com",
    "snapchat.com",
    "tumblr.com",
    "telegram.org",
    "t.me",
    "whatsapp.com",
    "discord.com",
    // The broadcaster
    "bbc.com",
    "bbc.co.uk",
};
static_assert(filled(kHomepage));

// Holds bare pointers to string literals so that the table can be constexpr; siteKeyRules() copies
// the rows into KeyRule, whose QString members own their text.
struct Rule {
    const char *hostText;
    const char *key;
};

// Order matters because hosts are searched for these texts as substrings and the first hit
// decides. The host clips.twitch.tv contains both "twitch.tv" and "clips.twitch.tv"; the two rows
// share a key, so their order makes no difference now, but giving the clip host a key of its own
// would require its row to come first. Several rows may share one key, as the five for "douyin"
// do. The PeerTube texts have no dot and match anywhere in a host.
constexpr Rule kRules[] = {
    {"reddit.com", "reddit"},
    {"redd.it", "reddit"},
    {"vimeo.com", "vimeo"},
    {"dailymotion.com", "dailymotion"},
    {"dai.ly", "dailymotion"},
    {"bilibili.com", "bilibili"},
    {"b23.tv", "bilibili"},
    {"douyin.com", "douyin"},
    {"iesdouyin.com", "douyin"},
    {"toutiao.com", "douyin"},
    {"ixigua.com", "douyin"},
    {"xigua.com", "douyin"},
    {"twitch.tv", "twitch"},
    {"clips.twitch.tv", "twitch"},
    {"vk.com", "vk"},
    {"vkvideo.ru", "vk"},
    {"vk.ru", "vk"},
    {"rutube.ru", "rutube"},
    {"rumble.com", "rumble"},
    {"bitchute.com", "bitchute"},
    {"weibo.com", "weibo"},
    {"weibo.cn", "weibo"},
    {"streamable.com", "streamable"},
    {"imgur.com", "imgur"},
    {"soundcloud.com", "soundcloud"},
    {"flickr.com", "flickr"},
    {"newgrounds.com", "newgrounds"},
    {"kick.com", "kick"},
    {"tv.naver.com", "naver"},
    {"blog.naver.com", "naver"},
    {"redgifs.com", "redgifs"},
    {"coub.com", "coub"},
    {"odysee.com", "odysee"},
    {"lbry.tv", "odysee"},
    {"peertube", "peertube"},
    {"framatube", "peertube"},
    {"bbc.com", "bbc"},
    {"bbc.co.uk", "bbc"},
    {"bbci.co.uk", "bbc"},
};

} // namespace

const QStringList &requestHosts()
{
    // Written by hand, not derived from the constants, so a new API, player or mobile host needs a
    // line here as well. The three "m." literals are the entries of kVkDomains with that prefix:
    // "vk.ru" gives "m.vk.ru". A domain added there needs its mobile form added here. Page hosts
    // such as kCoubHost are not listed.
    static const QStringList list = {
        QString::fromLatin1(kOdyseePlayerCdn),
        QString::fromLatin1(kRedgifsApiHost),
        QString::fromLatin1(kStreamableApiHost),
        QString::fromLatin1(kImgurMediaHost),
        QString::fromLatin1(kSoundcloudApiHost),
        QString::fromLatin1(kWeiboMobileHost),
        QString::fromLatin1(kWeiboShortHost),
        QStringLiteral("m.vk.com"),
        QStringLiteral("m.vkvideo.ru"),
        QStringLiteral("m.vk.ru"),
        QString::fromLatin1(kTwitchGqlHost),
        QString::fromLatin1(kBilibiliApiHost),
        QString::fromLatin1(kVimeoPlayerHost),
        QStringLiteral("v.redd.it"),
        QStringLiteral("i.redd.it"),
    };
    return list;
}

// This accessor and the four after it follow one pattern. C++ guarantees that a function-local
// static is initialised once even if several threads make the first call together, and building it
// on demand avoids depending on the initialisation order of other source files.
const QStringList &directExtractorHosts()
{
    static const QStringList list = toList(kDirectExtractor);
    return list;
}

const QStringList &tubeHosts()
{
    static const QStringList list = toList(kTube);
    return list;
}

const QStringList &newsHosts()
{
    static const QStringList list = toList(kNews);
    return list;
}

const QStringList &browserDetectedHosts()
{
    static const QStringList list = toList(kBrowserDetected);
    return list;
}

const QStringList &homepageHosts()
{
    static const QStringList list = toList(kHomepage);
    return list;
}

const QList<KeyRule> &siteKeyRules()
{
    // The lambda runs once and lets the finished list be const. It appends in table order, which
    // must be kept because the first matching rule wins.
    static const QList<KeyRule> rules = [] {
        QList<KeyRule> out;
        for (const Rule &rule : kRules)
            out.append({QString::fromLatin1(rule.hostText), QString::fromLatin1(rule.key)});
        return out;
    }();
    return rules;
}

const QList<FallbackTitle> &fallbackTitles()
{
    // Rows are identified by the written title, so those texts must stay distinct, as they are
    // now. Using the Text constants keeps a reworded title and its row together. For example,
    // "Kick Clip" leads to the brand "Kick" and the key "preview_title_clip". The key follows the
    // kind of media and not the last word of the title: "Flickr Media" takes the video phrase. The
    // rows hold pointers to string literals, which live as long as the program, so copying a row
    // is cheap and leaves nothing to free.
    static const QList<FallbackTitle> titles = {
        {Text::kPeertubeTitle, "PeerTube", "preview_title_video"},
        {Text::kOdyseeTitle, "Odysee", "preview_title_video"},
        {Text::kCoubTitle, "Coub", "preview_title_video"},
        {Text::kRedgifsTitle, "RedGifs", "preview_title_video"},
        {Text::kStreamableTitle, "Streamable", "preview_title_video"},
        {Text::kImgurVideoTitle, "Imgur", "preview_title_video"},
        {Text::kImgurImageTitle, "Imgur", "preview_title_image"},
        // The page's video (or animation) when it names none.
        {Text::kFlickrVideoTitle, "Flickr", "preview_title_video"},
        {Text::kFlickrImageTitle, "Flickr", "preview_title_image"},
        {Text::kNewgroundsAudioTitle, "Newgrounds", "preview_title_audio"},
        {Text::kSoundcloudTitle, "SoundCloud", "preview_title_track"},
        {Text::kKickTitle, "Kick", "preview_title_clip"},
        {Text::kNaverTitle, "Naver", "preview_title_video"},
        {Text::kWeiboTitle, "Weibo", "preview_title_video"},
        {Text::kBitchuteTitle, "BitChute", "preview_title_video"},
        {Text::kRumbleTitle, "Rumble", "preview_title_video"},
        {Text::kRutubeTitle, "Rutube", "preview_title_video"},
        {Text::kVkTitle, "VK", "preview_title_video"},
        {Text::kTwitchTitle, "Twitch", "preview_title_clip"},
        {Text::kDouyinTitle, "Douyin", "preview_title_video"},
        {Text::kBilibiliTitle, "Bilibili", "preview_title_video"},
        {Text::kDailymotionTitle, "Dailymotion", "preview_title_video"},
        {Text::kVimeoTitle, "Vimeo", "preview_title_video"},
        {Text::kRedditTitle, "Reddit", "preview_title_video"},
    };
    return titles;
}

} // namespace corvane::extractors::SiteHosts
