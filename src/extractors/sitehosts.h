#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane::extractors {

// The hosts the extraction service knows, in one place: the five host tables that site recognition
// reads, the ordered site-key rules, and the fixed addresses the site extractors and the two-stream
// downloads send with their requests. Entries are lower case; an entry ending in "." is a label
// prefix (it matches any host that contains it), any other entry matches the host itself and its
// sub-domains (see MultiPlatformDownloadService::hostMatches). A new site extractor adds its hosts
// here and its key to the rules.
namespace SiteHosts {

// Sites with an extractor of their own, plus the PeerTube label prefixes, the broadcaster whose key
// is "bbc" and one news network that is in newsHosts() too.
const QStringList &directExtractorHosts();
// Adult video sites (site key "tube").
const QStringList &tubeHosts();
// News, business and sports media (site key "news").
const QStringList &newsHosts();
// Sites whose pages are left to the in-app browser's media detection.
const QStringList &browserDetectedHosts();
// Hosts whose bare home page is recognised; holds kPeerTubeMarker, which matches differently.
const QStringList &homepageHosts();

// The entry of homepageHosts() that matches any host containing it followed by a dot.
inline constexpr auto kPeerTubeMarker = "peertube";

// One site-key rule: the first rule whose host text the host contains (as a substring) decides.
struct KeyRule {
    QString hostText;
    QString key;
};
const QList<KeyRule> &siteKeyRules();

// The site's home page that Bilibili's requests and media downloads carry as Referer.
inline constexpr auto kBilibiliReferer = "https://www.bilibili.com/";

// The hosts the site extractors address beside the page itself: API, player, CDN, mobile and
// short-link hosts. Home pages are "https://<host>/".
inline constexpr auto kOdyseeHost = "odysee.com";
inline constexpr auto kOdyseePlayerCdn = "player.odycdn.com";
inline constexpr auto kCoubHost = "coub.com";
inline constexpr auto kRedgifsHost = "redgifs.com";
inline constexpr auto kRedgifsApiHost = "api.redgifs.com";
inline constexpr auto kStreamableHost = "streamable.com";
inline constexpr auto kStreamableApiHost = "api.streamable.com";
inline constexpr auto kImgurHost = "imgur.com";
inline constexpr auto kImgurMediaHost = "i.imgur.com";
inline constexpr auto kFlickrHost = "www.flickr.com";
inline constexpr auto kNewgroundsHost = "www.newgrounds.com";
inline constexpr auto kSoundcloudHost = "soundcloud.com";
inline constexpr auto kSoundcloudApiHost = "api-v2.soundcloud.com";
inline constexpr auto kSoundcloudAssetDomain = "sndcdn.com";
inline constexpr auto kKickHost = "kick.com";
inline constexpr auto kNaverTvHost = "tv.naver.com";
inline constexpr auto kWeiboHost = "weibo.com";
inline constexpr auto kWeiboMobileHost = "m.weibo.cn";
inline constexpr auto kWeiboShortHost = "t.cn";
inline constexpr auto kBitchuteHost = "www.bitchute.com";
inline constexpr auto kBitchuteDomain = "bitchute.com";
inline constexpr auto kRumbleHost = "rumble.com";
inline constexpr auto kRutubeHost = "rutube.ru";
// VK's desktop domains (main, video, second national), each with its mobile host "m.<domain>".
inline constexpr const char *kVkDomains[] = {"vk.com", "vkvideo.ru", "vk.ru"};
inline constexpr auto kVkMobileMarker = "m.vk";
inline constexpr auto kVkHost = "vk.com";
inline constexpr auto kTwitchDomain = "twitch.tv";
inline constexpr auto kTwitchClipHost = "clips.twitch.tv";
inline constexpr auto kTwitchGqlHost = "gql.twitch.tv";
inline constexpr auto kDouyinHost = "www.douyin.com";
inline constexpr auto kBilibiliShortHost = "b23.tv";
inline constexpr auto kBilibiliApiHost = "api.bilibili.com";
inline constexpr auto kDailymotionHost = "www.dailymotion.com";
inline constexpr auto kDailymotionShortHost = "dai.ly";
inline constexpr auto kVimeoHost = "vimeo.com";
inline constexpr auto kVimeoPlayerHost = "player.vimeo.com";
inline constexpr auto kRedditDomain = "reddit.com";
inline constexpr auto kRedditShortHost = "redd.it";

// Every fixed request host above, for tests that stand in for the sites.
const QStringList &requestHosts();

// Fallback titles and log prefixes of the site extractors. A fallback title is the form an
// extractor writes off the thread, where the catalogs are not read; fallbackTitles() words it
// where the extraction returns.
namespace Text {
inline constexpr auto kTubePrefix = "[MPDS/tube] ";
inline constexpr auto kNewsPrefix = "[MPDS/news] ";
inline constexpr auto kPeertubeTitle = "PeerTube Video";
inline constexpr auto kPeertubePrefix = "[MPDS/peertube] ";
inline constexpr auto kOdyseeTitle = "Odysee Video";
inline constexpr auto kOdyseePrefix = "[MPDS/odysee] ";
inline constexpr auto kCoubTitle = "Coub Video";
inline constexpr auto kCoubPrefix = "[MPDS/coub] ";
inline constexpr auto kRedgifsTitle = "RedGifs Video";
inline constexpr auto kRedgifsPrefix = "[MPDS/redgifs] ";
inline constexpr auto kStreamableTitle = "Streamable Video";
inline constexpr auto kStreamablePrefix = "[MPDS/streamable] ";
inline constexpr auto kImgurVideoTitle = "Imgur Video";
inline constexpr auto kImgurImageTitle = "Imgur Image";
inline constexpr auto kImgurPagePrefix = "[MPDS/imgur/og] ";
inline constexpr auto kImgurPrefix = "[MPDS/imgur] ";
inline constexpr auto kFlickrVideoTitle = "Flickr Media";
inline constexpr auto kFlickrImageTitle = "Flickr Image";
inline constexpr auto kFlickrPrefix = "[MPDS/flickr] ";
inline constexpr auto kNewgroundsVideoTitle = "Newgrounds";
inline constexpr auto kNewgroundsAudioTitle = "Newgrounds Audio";
inline constexpr auto kNewgroundsPrefix = "[MPDS/newgrounds] ";
inline constexpr auto kSoundcloudTitle = "SoundCloud Track";
inline constexpr auto kSoundcloudPrefix = "[MPDS/soundcloud] ";
inline constexpr auto kKickTitle = "Kick Clip";
inline constexpr auto kKickPrefix = "[MPDS/kick] ";
inline constexpr auto kNaverTitle = "Naver Video";
inline constexpr auto kNaverPrefix = "[MPDS/naver] ";
inline constexpr auto kWeiboTitle = "Weibo Video";
inline constexpr auto kWeiboMobilePrefix = "[MPDS/weibo/mobile-json] ";
inline constexpr auto kWeiboPrefix = "[MPDS/weibo] ";
inline constexpr auto kBitchuteTitle = "BitChute Video";
inline constexpr auto kBitchutePrefix = "[MPDS/bitchute] ";
inline constexpr auto kRumbleTitle = "Rumble Video";
inline constexpr auto kRumblePrefix = "[MPDS/rumble] ";
inline constexpr auto kRutubeTitle = "Rutube Video";
inline constexpr auto kRutubePrefix = "[MPDS/rutube] ";
inline constexpr auto kVkTitle = "VK Video";
inline constexpr auto kVkPrefix = "[MPDS/vk] ";
inline constexpr auto kTwitchTitle = "Twitch Clip";
inline constexpr auto kTwitchPrefix = "[MPDS/twitch] ";
inline constexpr auto kDouyinTitle = "Douyin Video";
inline constexpr auto kDouyinPrefix = "[MPDS/douyin] ";
inline constexpr auto kBilibiliTitle = "Bilibili Video";
inline constexpr auto kBilibiliPrefix = "[MPDS/bilibili] ";
inline constexpr auto kDailymotionTitle = "Dailymotion Video";
inline constexpr auto kDailymotionPrefix = "[MPDS/dailymotion] ";
inline constexpr auto kVimeoTitle = "Vimeo Video";
inline constexpr auto kVimeoPrefix = "[MPDS/vimeo] ";
inline constexpr auto kRedditTitle = "Reddit Video";
inline constexpr auto kRedditPrefix = "[MPDS/reddit] ";
} // namespace Text

// How a fallback title of Text is shown: the site's name, a brand kept as it is in every language,
// in the quick downloader catalog's phrase for what the media is ("{site} Video" is "{site}-Video"
// in German, "فيديو {site}" in Arabic). A phrase is a word of the language, so it goes through the
// catalog; a title that is the brand alone ("Newgrounds") has no phrase and stays as it is.
struct FallbackTitle {
    const char *written;
    const char *site;
    const char *phraseKey;
};
const QList<FallbackTitle> &fallbackTitles();

} // namespace SiteHosts

} // namespace corvane::extractors
