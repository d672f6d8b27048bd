// Feeds an answer to each site extractor's own steps: the first byte picks the site from the table
// below, the rest is what every request of that extraction is answered with (the page, the API's
// JSON, the player's configuration, the playlist), sent by a server on 127.0.0.1 that the HTTP
// client's test host map puts behind every host the extractors know. The extractor runs as the
// program runs it, its page parses included, to its result or its "nothing", under the site
// client's body cap; a result must carry only web addresses.
#include "answering.h"
#include "quietlog.h"

#include "extractors/multiplatformdownloadservice.h"
#include "extractors/siteclient.h"
#include "extractors/sitehosts.h"

#include "platform/ffmpegrunner.h"
#include "platform/httpclient.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>

using namespace corvane::extractors;
using corvane::fuzzing::Answering;
using Service = MultiPlatformDownloadService;
using Step = QCoro::Task<Service::Extraction> (Service::*)(QString);

namespace {

struct Site {
    Step step;
    const char *page;
};

// Every extractor the dispatch knows, with a page of its own site.
const Site kSites[] = {
    {&Service::news, "https://www.cnn.com/video/1"},
    {&Service::peertube, "https://peertube.example.org/w/abc"},
    {&Service::odysee, "https://odysee.com/@a:1/b:2"},
    {&Service::coub, "https://coub.com/view/abc"},
    {&Service::redgifs, "https://www.redgifs.com/watch/abc"},
    {&Service::streamable, "https://streamable.com/abc"},
    {&Service::imgur, "https://imgur.com/gallery/abc"},
    {&Service::flickr, "https://www.flickr.com/photos/a/1"},
    {&Service::newgrounds, "https://www.newgrounds.com/portal/view/1"},
    {&Service::soundcloud, "https://soundcloud.com/artist/night-drive"},
    {&Service::kick, "https://kick.com/streamer/clips/clip_1"},
    {&Service::naver, "https://tv.naver.com/v/1"},
    {&Service::weibo, "https://weibo.com/1234567890/5012345678901234"},
    {&Service::bitchute, "https://www.bitchute.com/video/abc/"},
    {&Service::rumble, "https://rumble.com/v1abc-night.html"},
    {&Service::rutube, "https://rutube.ru/video/abc123def/"},
    {&Service::vk, "https://vk.com/video-1_2"},
    {&Service::twitch, "https://clips.twitch.tv/BraveClip-abc_1"},
    {&Service::douyin, "https://www.douyin.com/video/7000000000000000001"},
    {&Service::bilibili, "https://www.bilibili.com/video/BV1ab411c7de?p=1"},
    {&Service::dailymotion, "https://www.dailymotion.com/video/x8abcd1"},
    {&Service::vimeo, "https://vimeo.com/76979871"},
    {&Service::reddit, "https://www.reddit.com/r/a/comments/b1c2/clip/"},
    {&Service::generic, "https://www.example.com/videos/1"},
};
constexpr size_t kSiteCount = sizeof(kSites) / sizeof(kSites[0]);

Answering &answering()
{
    static Answering *server = [] {
        auto *made = new Answering;
        QStringList hosts = SiteHosts::requestHosts();
        for (const QStringList *table : {&SiteHosts::directExtractorHosts(), &SiteHosts::tubeHosts(), &SiteHosts::newsHosts()}) {
            for (const QString &entry : *table) {
                if (!entry.endsWith(QLatin1Char('.')) && entry.contains(QLatin1Char('.')))
                    hosts << entry << QStringLiteral("www.") + entry;
            }
        }
        for (const Site &site : kSites)
            hosts << QUrl(QString::fromLatin1(site.page)).host();
        for (const QString &host : hosts)
            corvane::platform::HttpClient::mapTestHost(host, made->port());
        return made;
    }();
    return *server;
}

bool isWebAddress(const QString &text)
{
    const QUrl url(text);
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > size_t(SiteClient::kBodyLimit))
        return 0;
    Answering &server = answering();
    const Site &site = kSites[data[0] % kSiteCount];
    server.body = QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    static const corvane::platform::FfmpegRunner ffmpeg;
    Service service(ffmpeg);
    const Service::Extraction found = corvane::fuzzing::waitFor((service.*site.step)(QString::fromLatin1(site.page)));
    const QString url = found ? found->text(QStringLiteral("url")) : QString();
    if (!url.isEmpty() && !isWebAddress(url))
        __builtin_trap(); // a result leads to the web, never to a local file or a script
    service.dispose();
    return 0;
}
