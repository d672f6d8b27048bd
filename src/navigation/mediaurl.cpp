/*
 * Tells links to single media posts apart from other text by running an ordered list of substring
 * rules over a normalised copy of the text. Each rule pairs a test with the answer it gives, and
 * the tests run one by one until one succeeds. The domains come from the table passed in, by
 * default the process-wide one, so a change to that table affects later calls.
 */
#include "navigation/mediaurl.h"

#include <functional>

namespace corvane::navigation {

MediaSiteDomains &MediaSiteDomains::configured()
{
    static MediaSiteDomains domains;
    return domains;
}

bool isMediaUrl(const QString &text, const MediaSiteDomains &d)
{
    // The table's domains are compared as they stand, so an entry with a capital letter could not
    // match this lower-cased copy.
    QString t = text.trimmed().toLower();
    if (t.isEmpty())
        return false;
    if (!t.startsWith(QLatin1StringView("http://")) && !t.startsWith(QLatin1StringView("https://")))
        t.prepend(QLatin1StringView("https://"));
    const auto has = [&t](const QString &part) { return t.contains(part); };
    const auto path = [&has](const QString &domain, const char *suffix) { return has(domain + QLatin1StringView(suffix)); };

    // The false rules stand first so that a watch link carrying a post's address in its query
    // still gives false. The pin rule measures the text with its scheme: with https, a bare
    // pinterest.com and /pin/ that is 8 + 13 + 5 = 26 characters, so at least 10 more must be
    // there.
    struct Rule {
        // The tests refer to locals of this call, so a rule must not outlive it.
        std::function<bool()> matches;
        bool result;
    };
    // In order; the first rule that matches decides.
    const Rule rules[] = {
        {[&] { return path(d.youtube, "/watch"); }, false},
        {[&] { return path(d.youtube, "/shorts/"); }, false},
        {[&] { return path(d.youtubeShort, "/"); }, false},
        {[&] { return has(d.tiktokShortA); }, true},
        {[&] { return has(d.tiktokShortB); }, true},
        {[&] { return path(d.tiktok, "/t/"); }, true},
        {[&] { return path(d.tiktok, "/@") && has(QStringLiteral("/video/")); }, true},
        {[&] { return path(d.instagram, "/p/"); }, true},
        {[&] { return path(d.instagram, "/reel"); }, true},
        {[&] { return path(d.instagram, "/stories/"); }, true},
        {[&] { return path(d.instagram, "/tv/"); }, true},
        {[&] { return (path(d.x, "/") || path(d.twitter, "/")) && has(QStringLiteral("/status/")); }, true},
        {[&] { return has(d.facebookWatch); }, true},
        {[&] { return path(d.facebook, "/watch"); }, true},
        {[&] { return path(d.facebook, "/reel"); }, true},
        {[&] { return path(d.facebook, "/share/v/"); }, true},
        {[&] { return path(d.facebook, "/share/r/"); }, true},
        {[&] { return path(d.facebook, "/") && has(QStringLiteral("/videos/")); }, true},
        {[&] { return path(d.pinterestShort, "/"); }, true},
        {[&] { return path(d.pinterest, "/pin/") && t.size() >= 36; }, true},
        {[&] { return has(d.redditVideo); }, true},
        {[&] { return has(d.reddit) && has(QStringLiteral("/comments/")); }, true},
        {[&] { return path(d.vimeo, "/"); }, true},
        {[&] { return path(d.dailymotion, "/video"); }, true},
        {[&] { return path(d.twitch, "/videos/"); }, true},
        {[&] { return path(d.twitch, "/clip/"); }, true},
        {[&] { return path(d.snapchat, "/p/"); }, true},
        {[&] { return path(d.threads, "/") && has(QStringLiteral("/post/")); }, true},
    };
    for (const Rule &rule : rules)
        if (rule.matches())
            return rule.result;
    return false;
}

} // namespace corvane::navigation
