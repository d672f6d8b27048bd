#pragma once

#include <QLatin1StringView>
#include <QString>

// The video site's names as the audio side uses them, in one table: resolver
// keys, the stream request headers, host-like artists in lyrics lookups, the watch link of
// a video-site track and the artist shown for one without.
namespace corvane::audio::VideoSiteDomains {

struct Table {
    QLatin1StringView mainDomain;      // the web site's domain
    QLatin1StringView shortLinkDomain; // the short-link host
    QLatin1StringView streamDomain;    // the hosts that serve its media streams
    QLatin1StringView imageDomain;     // the hosts that serve its pictures
    QLatin1StringView watchHost;       // the host of its watch pages
};

inline constexpr Table kTable{QLatin1StringView("youtube.com"), QLatin1StringView("youtu.be"),
                              QLatin1StringView("googlevideo.com"), QLatin1StringView("ytimg.com"),
                              QLatin1StringView("www.youtube.com")};

// https://<watch host>/watch?v=<id>
QString watchUrl(const QString &videoId);

} // namespace corvane::audio::VideoSiteDomains
