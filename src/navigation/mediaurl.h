#pragma once

#include <QString>

namespace corvane::navigation {

// The web domains of the sites whose post links the start screen sends to the quick downloader.
// Site recognition is a plain substring test of the lower-cased link, so each is written as it
// appears in a link; they are settings, not rules.
struct MediaSiteDomains {
    QString youtube = QStringLiteral("youtube.com");
    QString youtubeShort = QStringLiteral("youtu.be");
    QString tiktok = QStringLiteral("tiktok.com");
    QString tiktokShortA = QStringLiteral("vm.tiktok.com");
    QString tiktokShortB = QStringLiteral("vt.tiktok.com");
    QString instagram = QStringLiteral("instagram.com");
    QString x = QStringLiteral("x.com");
    QString twitter = QStringLiteral("twitter.com");
    QString facebook = QStringLiteral("facebook.com");
    QString facebookWatch = QStringLiteral("fb.watch");
    QString pinterest = QStringLiteral("pinterest.com");
    QString pinterestShort = QStringLiteral("pin.it");
    QString reddit = QStringLiteral("reddit.com");
    QString redditVideo = QStringLiteral("v.redd.it");
    QString vimeo = QStringLiteral("vimeo.com");
    QString dailymotion = QStringLiteral("dailymotion.com");
    QString twitch = QStringLiteral("twitch.tv");
    QString snapchat = QStringLiteral("snapchat.com");
    QString threads = QStringLiteral("threads.net");

    // The process-wide table (the defaults above until someone sets another).
    static MediaSiteDomains &configured();
};

// A link to one media post (a reel, a pin, a tweet with a video...): true sends it to the quick
// downloader rather than the browser. Video-site watch pages are not posts: they open in the browser.
bool isMediaUrl(const QString &text, const MediaSiteDomains &domains = MediaSiteDomains::configured());

} // namespace corvane::navigation
